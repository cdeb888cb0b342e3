// The program's own skins as the build draws and packs them: they unpack whole, and their ini
// names a bitmap for every element the skin engine reads.
#include "../TestDataPaths.h"
#include "SkinArchive.h"
#include "SkinArt.h"
#include "SkinIni.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct TLoaded {
    TSkinReader Reader;
    TQuickIni Ini;
};

void LoadSkin(const char* file, TLoaded& skin) {
    TMemoryStream archive;
    archive.LoadFromFile(String(TestSkinFolder()) + "/" + file);
    ASSERT_TRUE(skin.Reader.LoadSkin(&archive));
    TMemoryStream ini;
    String name;
    skin.Reader.FindEntry(".ini", &ini, name);
    ASSERT_EQ(name, "skin.ini");
    skin.Ini.LoadFromStream(&ini);
}

TEST(OwnSkin, UnpacksWholeAndNamesEveryElement) {
    for (const char* file : {"calm.skn", "probe.skn"}) {
        SCOPED_TRACE(file);
        TLoaded skin;
        LoadSkin(file, skin);
        EXPECT_EQ(skin.Reader.Header[0], 20000);
        std::int64_t sum = 0;
        for (std::int32_t size : skin.Reader.Sizes) sum += size;
        EXPECT_EQ(sum, skin.Reader.Data->Size());
        EXPECT_EQ(skin.Reader.Count, static_cast<int>(skinart::Elements().size()) + 1);

        for (const skinart::TElement& e : skinart::Elements()) {
            SCOPED_TRACE(e.Section);
            const String value = skin.Ini.ReadString(e.Section, e.ImageKey, "");
            ASSERT_EQ(value, e.File);
            ASSERT_EQ(value.substr(value.size() - 4), ".bmp");
            TMemoryStream bitmap;
            skin.Reader.GetEntry(value, &bitmap);
            ASSERT_GT(bitmap.Size(), 54);
            const auto* b = static_cast<const std::uint8_t*>(bitmap.Memory());
            EXPECT_EQ(b[0], 'B');
            EXPECT_EQ(b[28], 24) << "bits per pixel";
            const int width = b[18] | b[19] << 8, height = b[22] | b[23] << 8;
            EXPECT_EQ(width, e.Stacked ? e.CellWidth : e.CellWidth * e.Frames);
            EXPECT_EQ(height, e.Stacked ? e.CellHeight * e.Frames : e.CellHeight);
        }
        // The colour table and the caption font.
        for (const char* key : {"WindowText", "ButtonFace", "Scrollbar", "HilightText", "Hilight", "Menubar", "Menu",
                                "MenuText", "ButtonText", "ButtonHilight", "Buttonlight", "ButtonShadow",
                                "ButtonDkShadow", "MenuBarText", "TitleTextActive", "TitleTextNoActive"})
            EXPECT_NE(skin.Ini.ReadInteger("Colours", key, -1), -1) << key;
        EXPECT_EQ(skin.Ini.ReadInteger("Fonts", "FontHeight", 0), 14);
    }
}

TEST(OwnSkin, ProbeFramesAreDistinctFlatColours) {
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i < skinart::Elements().size(); ++i)
        for (int f = 1; f <= skinart::Elements()[i].Frames; ++f) {
            const std::uint32_t c = skinart::ProbeColour(static_cast<int>(i), f);
            EXPECT_NE(c, 0xFF00FFu);
            EXPECT_TRUE(seen.insert(c).second) << i << " " << f;
        }

    TLoaded skin;
    LoadSkin("probe.skn", skin);
    // The first pixel row of the buttons strip (bottom-up: the last row in the file) holds the
    // five frames' colours, one after the other.
    std::size_t index = 0;
    while (String(skinart::Elements()[index].File) != "buttons.bmp") ++index;
    const skinart::TElement& e = skinart::Elements()[index];
    TMemoryStream bitmap;
    skin.Reader.GetEntry("buttons.bmp", &bitmap);
    const auto* b = static_cast<const std::uint8_t*>(bitmap.Memory());
    for (int f = 1; f <= e.Frames; ++f) {
        const std::uint8_t* px = b + 54 + 3 * (e.CellWidth * (f - 1) + e.CellWidth / 2);
        const std::uint32_t rgb = static_cast<std::uint32_t>(px[2]) << 16 | px[1] << 8 | px[0];
        EXPECT_EQ(rgb, skinart::ProbeColour(static_cast<int>(index), f)) << f;
    }
}

// A pixel of a 24-bit bottom-up bitmap of the skin, as 0xRRGGBB, (0, 0) the top left.
struct TSkinPicture {
    TMemoryStream Bytes;
    int Width = 0, Height = 0;
    TSkinPicture(TLoaded& skin, const char* file) {
        skin.Reader.GetEntry(file, &Bytes);
        const auto* b = static_cast<const std::uint8_t*>(Bytes.Memory());
        Width = b[18] | b[19] << 8;
        Height = b[22] | b[23] << 8;
    }
    std::uint32_t At(int x, int y) const {
        const auto* b = static_cast<const std::uint8_t*>(Bytes.Memory());
        const int stride = (Width * 3 + 3) & ~3;
        const std::uint8_t* px = b + 54 + stride * (Height - 1 - y) + 3 * x;
        return static_cast<std::uint32_t>(px[2]) << 16 | px[1] << 8 | px[0];
    }
};

// The calm skin's rounded top corners are in the side pictures, which reach the window's corners
// (the top picture is drawn between the sides); a plain menu item's frame is one flat colour, so
// no line runs through the items' texts.
TEST(OwnSkin, CalmCornersInTheSidesAndPlainMenuItems) {
    TLoaded skin;
    LoadSkin("calm.skn", skin);
    const TSkinPicture left(skin, "frame-left.bmp"), right(skin, "frame-right.bmp"), top(skin, "frame-top.bmp");
    constexpr std::uint32_t magenta = 0xFF00FF;
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        const int l = frame * left.Width / 2, r = (frame + 1) * right.Width / 2 - 1;
        EXPECT_EQ(left.At(l, 0), magenta);
        EXPECT_EQ(left.At(l + 2, 0), magenta);
        EXPECT_EQ(left.At(l, 2), magenta);
        EXPECT_NE(left.At(l + 3, 0), magenta);
        EXPECT_NE(left.At(l + 1, 2), magenta);
        EXPECT_NE(left.At(l, 3), magenta);
        EXPECT_EQ(right.At(r, 0), magenta);
        EXPECT_EQ(right.At(r - 2, 0), magenta);
        EXPECT_NE(right.At(r - 3, 0), magenta);
    }
    for (int y = 0; y < top.Height; ++y)
        for (int x = 0; x < top.Width; ++x) ASSERT_NE(top.At(x, y), magenta) << x << "," << y;

    const TSkinPicture item(skin, "menuitem.bmp");
    const int cell = item.Width / 5;
    for (int y = 0; y < item.Height; ++y)
        for (int x = 0; x < cell; ++x) ASSERT_EQ(item.At(x, y), item.At(0, 0)) << x << "," << y;
}

}  // namespace
