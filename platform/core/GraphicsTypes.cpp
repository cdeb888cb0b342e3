/*
 * Provides the platform-neutral half of the graphics types: an integer rounding helper for
 * scaling, identifier tables for colours and character sets, font property registration, and the
 * font and picture classes' change tracking and stream and file loading. Outside Windows it also
 * supplies fixed system colours and description-only fonts and bitmaps that keep data without
 * drawing. Font setters that change the font's shape call GlyphsChanged, while a colour change
 * calls only Changed. Pictures are read whole into a byte vector, checked against a size cap, then
 * handed to LoadFromData, and saving goes through SaveToData.
 */
#include "GraphicsTypes.h"

#include "Streams.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

// Computes a*b/c rounded half away from zero, using a 64-bit product so a*b cannot overflow; -1
// comes back when c is zero or the quotient does not fit in int.
int MulDivRound(int a, int b, int c) {
    if (c == 0) return -1;
    const long long product = static_cast<long long>(a) * b;
    // Division truncates toward zero. For 8*96/72 the product is 768, q is 10 and r is 48; 96 >=
    // 72 rounds q up to 11.
    long long q = product / c;
    const long long r = product % c;
    // A remainder of at least half of |c| moves q one step away from zero, in the direction of the
    // true quotient's sign. For -5*1/2, q is -2 and r is -1; 2 >= 2 gives -3.
    if (std::llabs(r) * 2 >= std::llabs(static_cast<long long>(c))) q += ((product < 0) != (c < 0)) ? -1 : 1;
    if (q > INT_MAX || q < INT_MIN) return -1;
    return static_cast<int>(q);
}

// ---- Colours --------------------------------------------------------------------------------------

#ifndef _WIN32
// The Windows build asks the system (Graphics.cpp); here the classic scheme answers.
TColor ColorToRGB(TColor color) {
    // Non-negative values are already RGB and pass through unchanged; only negative values name a
    // system colour.
    if (color >= 0) return color;
    // Only the low byte picks the entry, and any index without a case, such as 25, falls to black.
    switch (color & 0xFF) {
    case 0: return 0xC8D0D4;   // scroll bar
    case 1: return 0xA56E3A;   // desktop
    case 2: return 0x6A240A;   // active caption
    case 3: return 0x808080;   // inactive caption
    case 4: return 0xC8D0D4;   // menu
    case 5: return clWhite;    // window
    case 6: return clBlack;    // window frame
    case 7: return clBlack;    // menu text
    case 8: return clBlack;    // window text
    case 9: return clWhite;    // caption text
    case 10: return 0xC8D0D4;  // active border
    case 11: return 0xC8D0D4;  // inactive border
    case 12: return 0x808080;  // application work space
    case 13: return 0x6A240A;  // highlight (10, 36, 106)
    case 14: return clWhite;   // highlight text
    case 15: return 0xC8D0D4;  // button face (212, 208, 200)
    case 16: return 0x808080;  // button shadow
    case 17: return 0x808080;  // grey text
    case 18: return clBlack;   // button text
    case 19: return 0xC8D0D4;  // inactive caption text
    case 20: return clWhite;   // button highlight
    case 21: return 0x404040;  // 3-D dark shadow
    case 22: return 0xC8D0D4;  // 3-D light
    case 23: return clBlack;   // tool-tip text
    case 24: return 0xE1FFFF;  // tool-tip background
    case 26: return 0x800000;  // hot-tracked item
    case 27: return 0xF0CAA6;  // active caption gradient
    case 28: return 0xC0C0C0;  // inactive caption gradient
    case 29: return 0x6A240A;  // menu highlight
    case 30: return 0xC8D0D4;  // menu bar
    default: return clBlack;
    }
}

// Does nothing, because this scheme keeps no cached system colours.
void ForgetSystemColors() {}  // the classic scheme does not change
#endif

namespace {

// Pairs each colour constant with its identifier. RegisterFontProperties attaches it to the Color
// property through ColorIdents.
constexpr TIdentMapEntry kColorIdentTable[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"}, {clMedGray, "clMedGray"},
    {clNone, "clNone"}, {clDefault, "clDefault"},
    {clScrollBar, "clScrollBar"}, {clBackground, "clBackground"}, {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"}, {clMenu, "clMenu"}, {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"}, {clMenuText, "clMenuText"}, {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"}, {clActiveBorder, "clActiveBorder"}, {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"}, {clBtnShadow, "clBtnShadow"}, {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"}, {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"}, {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"}, {clInfoBk, "clInfoBk"}, {clHotLight, "clHotLight"},
    {clGradientActiveCaption, "clGradientActiveCaption"}, {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clMenuHighlight, "clMenuHighlight"}, {clMenuBar, "clMenuBar"},
};

}  // namespace

// Hands out a view of the static table, so the span stays valid for the program's lifetime.
std::span<const TIdentMapEntry> ColorIdents() {
    return kColorIdentTable;
}

namespace {

// The character sets' numbers of the Windows build (its *_CHARSET constants).
constexpr TIdentMapEntry kCharsetIdents[] = {
    {0, "ANSI_CHARSET"},        {1, "DEFAULT_CHARSET"},     {2, "SYMBOL_CHARSET"},
    {128, "SHIFTJIS_CHARSET"},  {129, "HANGEUL_CHARSET"},   {134, "GB2312_CHARSET"},
    {136, "CHINESEBIG5_CHARSET"}, {255, "OEM_CHARSET"},     {77, "MAC_CHARSET"},
    {238, "EASTEUROPE_CHARSET"}, {204, "RUSSIAN_CHARSET"},  {161, "GREEK_CHARSET"},
    {162, "TURKISH_CHARSET"},
};

}  // namespace

void RegisterFontProperties() {
    // Guards against registering the font properties twice; every call after the first returns at
    // once.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterProperties<TCustomFont>()
        .Str("Name", &TCustomFont::Name, &TCustomFont::SetName)
        .Int("Height", &TCustomFont::Height, &TCustomFont::SetHeight)
        .Int("Size", &TCustomFont::Size, &TCustomFont::SetSize)
        .Int("Color", &TCustomFont::Color, &TCustomFont::SetColor)
        .Idents(ColorIdents())
        .Set("Style", [](TCustomFont& f) { return f.Style().Bits(); },
             [](TCustomFont& f, std::uint32_t bits) { f.SetStyle(TFontStyles::FromBits(bits)); },
             {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"})
        .Int("Charset", &TCustomFont::Charset, &TCustomFont::SetCharset)
        .Idents(kCharsetIdents)
        .Enum("Pitch", &TCustomFont::Pitch, &TCustomFont::SetPitch, {"fpDefault", "fpVariable", "fpFixed"});
}

// ---- Drawing tools --------------------------------------------------------------------------------

void TGraphicsObject::Changed() {
    // OnChange is optional, so a missing handler makes this a no-op.
    if (OnChange) OnChange(this);
}

// Only the height is set here; the other fields take their defaults from the class declaration.
TCustomFont::TCustomFont(int height) : height_(height) {}

#ifndef _WIN32
namespace {

// Without GDI a font is its description.
class TFontDescription final : public TCustomFont {
public:
    TFontDescription() : TCustomFont(-11) {}  // 8 points at 96 pixels per inch
};

}  // namespace

// The Windows build makes its TFont (Graphics.cpp).
std::unique_ptr<TCustomFont> NewFont() {
    // Outside Windows every new font is a TFontDescription, starting at height -11.
    return std::make_unique<TFontDescription>();
}
#endif

void TCustomFont::Assign(TPersistent* source) {
    // A source that is not a font goes to the inherited Assign, which decides how to handle it.
    auto* font = ClassCast<TCustomFont>(source);
    if (!font) return inherited::Assign(source);
    if (font == this) return;
    // Compares every field that affects glyph shape; colour is left out so a colour-only change
    // can raise the cheaper notification.
    const bool sameGlyphs = name_ == font->name_ && height_ == font->height_ && style_ == font->style_ &&
                            charset_ == font->charset_ && pitch_ == font->pitch_;
    // A font identical in every field raises no notification at all.
    if (sameGlyphs && color_ == font->color_) return;
    // All fields are copied before any notification, so a handler sees the finished font.
    color_ = font->color_;
    name_ = font->name_;
    height_ = font->height_;
    style_ = font->style_;
    charset_ = font->charset_;
    pitch_ = font->pitch_;
    // Changed when only the colour differed; GlyphsChanged when anything that shapes glyphs
    // differed.
    if (sameGlyphs)
        Changed();
    else
        GlyphsChanged();
}

void TCustomFont::SetColor(TColor color) {
    // Like the other setters, an equal value returns early so listeners are not notified without a
    // change.
    if (color == color_) return;
    color_ = color;
    Changed();
}

void TCustomFont::SetName(const String& name) {
    if (name == name_) return;
    name_ = name;
    GlyphsChanged();
}

void TCustomFont::SetHeight(int height) {
    if (height == height_) return;
    height_ = height;
    GlyphsChanged();
}

int TCustomFont::Size() const {
    // A negative height is the character height in pixels, so negating the scaled result gives
    // points: at 96 pixels per inch, -11 * 72 / 96 = -8.25 rounds to -8, giving size 8.
    return -MulDivRound(height_, 72, PixelsPerInch());
}

void TCustomFont::SetSize(int size) {
    // Goes through SetHeight so its equality check and GlyphsChanged apply: size 8 at 96 pixels
    // per inch becomes 8 * 96 / 72 = 10.67, rounded to 11, stored as height -11.
    SetHeight(-MulDivRound(size, PixelsPerInch(), 72));
}

void TCustomFont::SetStyle(TFontStyles style) {
    if (style == style_) return;
    style_ = style;
    GlyphsChanged();
}

void TCustomFont::SetCharset(TFontCharset charset) {
    if (charset == charset_) return;
    charset_ = charset;
    GlyphsChanged();
}

void TCustomFont::SetPitch(TFontPitch pitch) {
    if (pitch == pitch_) return;
    pitch_ = pitch;
    GlyphsChanged();
}

// ---- Pictures -------------------------------------------------------------------------------------

namespace {

// A picture file larger than this is refused before it is read (four times the largest image the
// Windows build makes).
constexpr std::int64_t kMaxPictureFileBytes = std::int64_t{1} << 30;

}  // namespace


void TGraphic::SetTransparent(bool transparent) {
    if (transparent == transparent_) return;
    transparent_ = transparent;
    Changed();
}

void TGraphic::Changed() {
    // The modified flag is set before the handler runs, so the handler already sees the picture as
    // modified.
    modified_ = true;
    if (OnChange) OnChange(this);
}

void TGraphic::LoadFromStream(TStream* stream) {
    // Reads from the current position to the end; a position past the end is clamped to zero bytes
    // rather than a negative size.
    const std::int64_t remaining = std::max<std::int64_t>(stream->Size() - stream->Position(), 0);
    // The cap is checked before the buffer is allocated, so an oversized stream never gets a
    // buffer.
    if (remaining > kMaxPictureFileBytes)
        throw EInvalidGraphic("Picture data of " + std::to_string(remaining) + " bytes is too large");
    std::vector<std::uint8_t> data(static_cast<std::size_t>(remaining));
    if (remaining > 0) stream->ReadBuffer(data.data(), remaining);
    // Zero remaining bytes still reach LoadFromData, which the bitmap description treats as an
    // empty picture.
    LoadFromData(data);
}

void TGraphic::SaveToStream(TStream* stream) const {
    const std::vector<std::uint8_t> data = SaveToData();
    if (!data.empty()) stream->WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
}

void TGraphic::LoadFromFile(const String& fileName) {
    // fmShareDenyWrite keeps other writers out while the picture is read.
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    try {
        LoadFromStream(&stream);
    } catch (const EInvalidGraphic& e) {
        throw EInvalidGraphic(fileName + ": " + e.Message);
    }
}

void TGraphic::SaveToFile(const String& fileName) const {
    const std::vector<std::uint8_t> data = SaveToData();  // before the file is truncated
    // fmCreate creates the file or truncates an existing one.
    TFileStream stream(fileName, fmCreate);
    if (!data.empty()) stream.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
}

#ifndef _WIN32
namespace {

std::uint32_t ReadLE(std::span<const std::uint8_t> data, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    // Walks from the highest byte down, shifting each in, so bytes 0x28 0 0 0 yield 40. The caller
    // must ensure at + bytes is within data and bytes is at most 4.
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | data[at + static_cast<std::size_t>(i)];
    return value;
}

// The size a .bmp file with an info header (or a later version) declares; EInvalidGraphic for
// anything else.
TSize BmpFileSize(std::span<const std::uint8_t> data) {
    auto invalid = [](const char* detail) { return EInvalidGraphic(String("Bitmap image is not valid: ") + detail); };
    // 54 bytes is the 14-byte file header plus the smallest, 40-byte, info header, which covers
    // every read below.
    if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') throw invalid("no bitmap file header");
    // The info header starts at offset 14 with its own size; a value under 40 means an older
    // header this parser does not read.
    if (ReadLE(data, 14, 4) < 40) throw invalid("unsupported header");
    const auto width = static_cast<std::int32_t>(ReadLE(data, 18, 4));
    const auto height = static_cast<std::int32_t>(ReadLE(data, 22, 4));
    // A negative height marks rows stored top-down, so its magnitude is used; INT32_MIN is refused
    // because its negation does not fit in int32.
    if (width <= 0 || height == 0 || height == INT32_MIN) throw invalid("bad size");
    return TSize{width, height < 0 ? -height : height};
}

// Without GDI a bitmap is its size and the bytes of the .bmp file it was loaded from (a size set by
// code has no bytes).
class TBitmapDescription final : public TGraphic {
public:
    void Assign(TPersistent* source) override {
        // A null source clears the bitmap, notifying only if it was not already empty.
        if (!source) {
            if (width_ == 0 && height_ == 0 && data_.empty()) return;
            width_ = height_ = 0;
            data_.clear();
            Changed();
            return;
        }
        auto* other = dynamic_cast<TBitmapDescription*>(source);
        // Sources of another class go to TGraphic::Assign.
        if (!other) return TGraphic::Assign(source);
        if (other == this) return;
        width_ = other->width_;
        height_ = other->height_;
        data_ = other->data_;
        transparent_ = other->transparent_;
        // Unlike the font, assigning an equal bitmap still raises Changed.
        Changed();
    }
    // A bitmap with either dimension zero counts as empty.
    bool Empty() const override { return width_ == 0 || height_ == 0; }
    int Width() const override { return width_; }
    void SetWidth(int width) override { SetSize(width, height_); }
    int Height() const override { return height_; }
    void SetHeight(int height) override { SetSize(width_, height); }
    void LoadFromData(std::span<const std::uint8_t> data) override {
        if (data.empty()) {  // an empty picture, as the Windows bitmap reads it
            width_ = height_ = 0;
            data_.clear();
            Changed();
            return;
        }
        // BmpFileSize throws before any field is touched, so a failed load leaves the previous
        // picture intact.
        const TSize size = BmpFileSize(data);
        width_ = size.cx;
        height_ = size.cy;
        data_.assign(data.begin(), data.end());
        Changed();
    }
    // Returns the loaded file bytes, which are empty for a size set by code, so saving such a
    // bitmap writes nothing.
    std::vector<std::uint8_t> SaveToData() const override { return data_; }
    std::unique_ptr<TGraphic> Clone() const override {
        auto copy = std::make_unique<TBitmapDescription>();
        // Assign takes a non-const pointer, hence the cast; Assign calls Changed, so the modified
        // flag is cleared afterwards to make the copy start unmodified.
        copy->Assign(const_cast<TBitmapDescription*>(this));
        copy->SetModified(false);
        return copy;
    }

protected:
    // Draws nothing: without GDI this bitmap has no pixels to paint.
    void Draw(TCanvas*, const TRect&) override {}

private:
    void SetSize(int width, int height) {
        // Negative dimensions are clamped to zero, which makes the bitmap empty.
        width = width < 0 ? 0 : width;
        height = height < 0 ? 0 : height;
        if (width == width_ && height == height_) return;
        width_ = width;
        height_ = height;
        // The stored file bytes no longer match the new size, so they are dropped.
        data_.clear();
        Changed();
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> data_;
};

}  // namespace

// The Windows build makes its TBitmap (Graphics.cpp).
std::unique_ptr<TGraphic> NewBitmap() {
    // Outside Windows every new bitmap is a TBitmapDescription, starting empty at 0 by 0.
    return std::make_unique<TBitmapDescription>();
}
#endif
