// The Windows-free drawing types: rounding of MulDivRound, rectangles, sets, colours and their names,
// the change rules of the font description, and the platform's bitmap as Windows-free units see it.
#include "GraphicsTypes.h"

#include "BmpTestData.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>
#include <string>

namespace {

// Checks the drawing value types without a windowing system. MulDivRound must round and return -1
// for results beyond an int or a zero divisor. Rectangles are half-open, font-style sets support
// algebra, the colour name table is checked and system colours resolve to RGB. Font descriptions
// notify only on real changes, and bitmaps load, copy and reject data. CountingFont counts
// OnChange events and GlyphsChanged calls and reports any pixels per inch, so size and height
// conversions can be checked at several densities. Table rows run under SCOPED_TRACE with their
// names.
TEST(GraphicsTypesMulDiv, RoundsHalfAwayFromZeroAndRefusesWhatDoesNotFit) {
    // The rows compute a*b/c with a product wider than an int: 100000*100000 overflows an int, yet
    // the result 100000 fits. For example, 8*96/72 = 10.67 rounds to 11. The sign follows the
    // usual rules for both operands.
    const struct {
        const char* name;
        int a, b, c;
        int expected;
    } rows[] = {
        {"exact", 6, 4, 3, 8},
        {"below half rounds down", 9, 1, 4, 2},        // 2.25
        {"half rounds up", 5, 1, 2, 3},                // 2.5
        {"negative half rounds away from zero", -5, 1, 2, -3},
        {"negative divisor", 5, 1, -2, -3},
        {"both negative", -5, 1, -2, 3},
        {"negative below half", -9, 1, 4, -2},         // -2.25
        {"8 points at 96 pixels per inch", 8, 96, 72, 11},  // 10.67
        {"product beyond an int", 100000, 100000, 100000, 100000},
        {"largest result", INT_MAX, 2, 2, INT_MAX},
        {"result beyond an int", INT_MAX, 2, 1, -1},
        {"result below an int", INT_MIN, 2, 1, -1},
        {"division by zero", 7, 3, 0, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MulDivRound(row.a, row.b, row.c), row.expected);
    }
}

TEST(GraphicsTypesRect, RightAndBottomEdgesLieOutside) {
    // Bounds takes a width and height, so the right edge is 10+5 = 15 and the bottom is 20+3 = 23.
    // Both lie outside, which makes (14,22) the last pixel inside.
    const TRect r = Bounds(10, 20, 5, 3);
    EXPECT_EQ(r, Rect(10, 20, 15, 23));
    EXPECT_EQ(r.Width(), 5);
    EXPECT_EQ(r.Height(), 3);
    const struct {
        const char* name;
        TPoint point;
        bool inside;
    } points[] = {
        {"top left", Point(10, 20), true},        {"last pixel", Point(14, 22), true},
        {"right edge", Point(15, 20), false},     {"bottom edge", Point(10, 23), false},
        {"left of it", Point(9, 21), false},      {"above it", Point(12, 19), false},
    };
    for (const auto& row : points) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.Contains(row.point), row.inside);
    }

    // A rectangle with zero or negative width or height is empty, including one turned over. An
    // empty rectangle does not even contain its own top-left corner.
    const struct {
        const char* name;
        TRect rect;
        bool empty;
    } rects[] = {
        {"one pixel", Rect(0, 0, 1, 1), false}, {"no width", Rect(4, 0, 4, 9), true},
        {"no height", Rect(0, 4, 9, 4), true},  {"turned over", Rect(9, 9, 2, 2), true},
    };
    for (const auto& row : rects) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.rect.IsEmpty(), row.empty);
        if (row.empty) {
            EXPECT_FALSE(row.rect.Contains(Point(row.rect.Left, row.rect.Top)));
        }
    }
}

TEST(GraphicsTypesSet, OperatorsWorkOnTheMembers) {
    // '+' is union, '-' difference and '*' intersection. Bits gives one bit per member, as 1u <<
    // fsStrikeOut shows, and FromBits reverses it.
    const TFontStyles boldItalic{fsBold, fsItalic};
    const TFontStyles italicUnderline{fsItalic, fsUnderline};
    EXPECT_EQ(boldItalic + italicUnderline, (TFontStyles{fsBold, fsItalic, fsUnderline}));
    EXPECT_EQ(boldItalic - italicUnderline, TFontStyles{fsBold});
    EXPECT_EQ(boldItalic * italicUnderline, TFontStyles{fsItalic});
    EXPECT_TRUE((boldItalic * TFontStyles{fsStrikeOut}).Empty());
    EXPECT_EQ(TFontStyles::FromBits(boldItalic.Bits()), boldItalic);

    TFontStyles s;
    // Include and Exclude return the set, so they chain. Including a member twice, or excluding
    // one that is absent, changes nothing.
    s.Include(fsStrikeOut).Include(fsStrikeOut);
    EXPECT_EQ(s.Bits(), 1u << fsStrikeOut);
    s.Exclude(fsBold).Exclude(fsStrikeOut);
    EXPECT_TRUE(s.Empty());
}

TEST(GraphicsTypesColor, NamesAreUniqueAndSystemColoursResolveToRgb) {
    std::set<std::string> names;
    std::set<std::int64_t> systemColors;
    // The name set catches duplicates. Negative values are system colours whose low byte is the
    // index, and ColorToRGB must turn each one into 0..0xFFFFFF.
    for (const TIdentMapEntry& entry : ColorIdents()) {
        SCOPED_TRACE(entry.Name);
        EXPECT_TRUE(names.insert(entry.Name).second) << "named twice";
        EXPECT_EQ(std::string(entry.Name).substr(0, 2), "cl");
        const auto color = static_cast<TColor>(entry.Value);
        EXPECT_EQ(static_cast<std::int64_t>(color), entry.Value);  // fits a TColor
        if (color < 0) {
            systemColors.insert(color & 0xFF);
            EXPECT_GE(ColorToRGB(color), 0);
            EXPECT_LE(ColorToRGB(color), 0xFFFFFF);
        } else {
            EXPECT_EQ(ColorToRGB(color), color);  // plain, clNone and clDefault stay
        }
    }
    // Every system colour index but 25 (which has no colour) has its name.
    EXPECT_EQ(systemColors.size(), 30u);
    EXPECT_EQ(systemColors.count(25), 0u);
    EXPECT_EQ(*systemColors.rbegin(), 30);

#ifndef _WIN32
    // Without a system to ask, the classic scheme answers.
    const struct {
        TColor color;
        TColor rgb;
    } classic[] = {{clWindow, clWhite}, {clWindowText, clBlack}, {clBtnFace, 0xC8D0D4},
                   {clHighlight, 0x6A240A}, {clInfoBk, 0xE1FFFF}, {cl3DDkShadow, 0x404040}};
    for (const auto& row : classic) {
        SCOPED_TRACE(row.color & 0xFF);
        EXPECT_EQ(ColorToRGB(row.color), row.rgb);
    }
#endif
}

// A font description that counts its notifications and can stand for another screen.
class CountingFont : public TCustomFont {
public:
    // The base is given height -11, which reads back as size 8 at 96 ppi. Binding OnChange to
    // Count makes every change notification increment changes.
    explicit CountingFont(int ppi = 96) : TCustomFont(-11), ppi_(ppi) {
        OnChange = Event<&CountingFont::Count>(this);
    }
    // Overriding PixelsPerInch lets the same font convert between size and height at other
    // densities.
    int PixelsPerInch() const override { return ppi_; }

    int changes = 0;
    int glyphChanges = 0;

protected:
    // Counts the call and then passes it on, so the base class still does its own handling.
    void GlyphsChanged() override {
        ++glyphChanges;
        TCustomFont::GlyphsChanged();
    }

private:
    void Count(TObject*) { ++changes; }
    int ppi_;
};

TEST(GraphicsTypesFont, SettersNotifyOnlyOnANewValueAndOnlyColourKeepsTheGlyphs) {
    const struct {
        const char* name;
        std::function<void(TCustomFont&)> set;
        bool glyphs;
    } rows[] = {
        {"color", [](TCustomFont& f) { f.SetColor(clRed); }, false},
        {"name", [](TCustomFont& f) { f.SetName("Arial"); }, true},
        {"height", [](TCustomFont& f) { f.SetHeight(-20); }, true},
        {"size", [](TCustomFont& f) { f.SetSize(12); }, true},
        {"style", [](TCustomFont& f) { f.SetStyle({fsBold}); }, true},
        {"charset", [](TCustomFont& f) { f.SetCharset(134); }, true},
        {"pitch", [](TCustomFont& f) { f.SetPitch(fpFixed); }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a fresh font, so counts begin at zero. Each value differs from the
        // default, otherwise the first call would not notify either.
        CountingFont font;
        row.set(font);
        EXPECT_EQ(font.changes, 1);
        EXPECT_EQ(font.glyphChanges, row.glyphs ? 1 : 0);
        row.set(font);  // the current value: nothing happens
        EXPECT_EQ(font.changes, 1);
    }
}

TEST(GraphicsTypesFont, AssignNotifiesOnceAndNotAtAllWhenNothingDiffers) {
    CountingFont source;
    source.SetName("Tahoma");
    source.SetStyle({fsItalic, fsUnderline});
    source.SetColor(clNavy);

    CountingFont font;
    // Assign copies name, style and colour with a single notification, and the glyphs count as
    // changed once.
    font.Assign(&source);
    EXPECT_EQ(font.changes, 1);
    EXPECT_EQ(font.glyphChanges, 1);
    EXPECT_EQ(font.Name(), "Tahoma");
    EXPECT_EQ(font.Style(), (TFontStyles{fsItalic, fsUnderline}));
    EXPECT_EQ(font.Color(), clNavy);

    // Assigning equal values, or the font to itself, raises no notification.
    font.Assign(&source);
    font.Assign(&font);
    EXPECT_EQ(font.changes, 1);

    source.SetColor(clMaroon);  // colour alone: the glyphs stay
    font.Assign(&source);
    EXPECT_EQ(font.changes, 2);
    EXPECT_EQ(font.glyphChanges, 1);
    EXPECT_EQ(font.Color(), clMaroon);

    // Assign(nullptr) throws EConvertError and leaves the previous settings in place.
    EXPECT_THROW(font.Assign(nullptr), EConvertError);
    EXPECT_EQ(font.Name(), "Tahoma");
}

TEST(GraphicsTypesFont, SizeRoundTripsThroughTheHeightAtThePixelsPerInch) {
    CountingFont font;
    EXPECT_EQ(font.Size(), 8);
    EXPECT_EQ(font.Height(), -11);
    for (int ppi : {96, 120, 144}) {
        CountingFont scaled(ppi);
        for (int size = 1; size <= 72; ++size) {
            SCOPED_TRACE(std::to_string(ppi) + " ppi, " + std::to_string(size) + " pt");
            scaled.SetSize(size);
            // Height is the negative pixel count -MulDivRound(size, ppi, 72), and Size must read
            // back exactly for every size from 1 to 72 at each density.
            EXPECT_EQ(scaled.Height(), -MulDivRound(size, ppi, 72));
            EXPECT_EQ(scaled.Size(), size);
        }
    }
}

TEST(GraphicsTypesBitmap, LoadsAFileCopiesAndRefusesBadDataUnchanged) {
    std::unique_ptr<TGraphic> bitmap = NewBitmap();
    int changes = 0;
    struct Counter {
        int* count;
        void Changed(TObject*) { ++*count; }
    } counter{&changes};
    // Counter stands in for an object method so that OnChange can be counted through an Event
    // binding.
    bitmap->OnChange = Event<&Counter::Changed>(&counter);
    EXPECT_TRUE(bitmap->Empty());

    const std::vector<std::uint8_t> file = bmptest::BmpFile(6, 3, 0x00FF00u);
    bitmap->LoadFromData(file);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(bitmap->Width(), 6);
    EXPECT_EQ(bitmap->Height(), 3);

    struct Bad {
        const char* name;
        std::vector<std::uint8_t> data;
    };
    // In the BMP layout the info header starts at byte 14 with its own size, and the width begins
    // at byte 18. Because the width of 6 fits in one byte, zeroing byte 18 makes the width zero.
    std::vector<std::uint8_t> zeroWidth = file;
    zeroWidth[18] = 0;
    std::vector<std::uint8_t> oddHeader = file;
    oddHeader[14] = 20;
    const Bad bad[] = {{"not a bitmap", std::vector<std::uint8_t>(64, 'x')},
                       {"header cut short", std::vector<std::uint8_t>(file.begin(), file.begin() + 20)},
                       {"zero width", zeroWidth},
                       {"unknown header size", oddHeader}};
    // Every refused load throws EInvalidGraphic and leaves the previous picture, and the change
    // count, as they were.
    for (const Bad& row : bad) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(bitmap->LoadFromData(row.data), EInvalidGraphic);
        EXPECT_EQ(bitmap->Width(), 6);
        EXPECT_EQ(bitmap->Height(), 3);
    }
    EXPECT_EQ(changes, 1);

    std::unique_ptr<TGraphic> copy = NewBitmap();
    copy->Assign(bitmap.get());
    EXPECT_EQ(copy->Width(), 6);
    EXPECT_EQ(copy->Height(), 3);
    // A copy made by Assign and a Clone both save the same bytes, and the clone is not marked
    // modified. Unlike a font, a bitmap given Assign(nullptr) becomes empty instead of throwing.
    EXPECT_EQ(copy->SaveToData(), bitmap->SaveToData());
    std::unique_ptr<TGraphic> clone = bitmap->Clone();
    EXPECT_EQ(clone->SaveToData(), bitmap->SaveToData());
    EXPECT_FALSE(clone->Modified());
    copy->Assign(nullptr);
    EXPECT_TRUE(copy->Empty());

    // No data is the empty picture.
    bitmap->LoadFromData({});
    EXPECT_TRUE(bitmap->Empty());
    EXPECT_TRUE(bitmap->SaveToData().empty());
    EXPECT_EQ(changes, 2);
}

}  // namespace
