/*
 * Implements the drawing layer on GDI: fonts, pens and brushes that build their GDI handles lazily
 * and drop them on change; a canvas that selects those tools into its DC only when a drawing call
 * needs them; DIB-section bitmaps read from and written to BMP data; JPEG pictures decoded through
 * libjpeg into a bitmap; a picture holder that picks its graphic by file extension; and text
 * measuring on a per-thread screen-compatible DC. Tool changes travel through OnChange, so the
 * canvas deselects a tool before the tool frees its old handle at the end of its scope. Bitmaps
 * keep their pixels bottom-up in memory, while ScanLine and pixel reads count rows from the top.
 * System colours are cached until ForgetSystemColors clears them.
 */
#include "Graphics.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <string>
#include <utility>

#include <mutex>
#include <unordered_map>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// Largest picture made or loaded: far beyond any the program draws, small enough that a lying
// header cannot exhaust memory.
constexpr std::int64_t kMaxImageBytes = std::int64_t{256} << 20;

// ColorToRGB first resolves system colours; the mask then keeps only the red, green and blue
// bytes, so a colour with anything in its high byte still gives a plain COLORREF.
COLORREF ColorRef(TColor color) {
    return static_cast<COLORREF>(ColorToRGB(color)) & 0x00FFFFFF;
}

// Frees a GDI object at the end of a scope (after listeners had the chance to let go of it).
struct DeleteLater {
    HGDIOBJ object;
    // Runs when the enclosing body ends, after its Changed call has let listeners deselect the
    // object; a null handle means there is nothing to free.
    ~DeleteLater() {
        if (object) DeleteObject(object);
    }
};

// A memory DC with one bitmap selected, for the scope.
class MemoryDC {
public:
    // Throws EOutOfMemory when no DC can be made. The bitmap first in the DC is kept in previous_
    // so the destructor can put it back before DeleteDC, which releases `bitmap` for other DCs or
    // for deletion.
    explicit MemoryDC(HBITMAP bitmap) : dc_(CreateCompatibleDC(nullptr)) {
        if (!dc_) throw EOutOfMemory("Cannot create a memory device context (error " + std::to_string(GetLastError()) + ")");
        previous_ = SelectObject(dc_, bitmap);
    }
    ~MemoryDC() {
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    operator HDC() const { return dc_; }

private:
    HDC dc_;
    HGDIOBJ previous_ = nullptr;
};

// Asked once per process and cached; a DC that reports zero or less gives 96.
int ScreenPixelsPerInch() {
    static const int ppi = [] {
        const int value = GetDeviceCaps(ScreenCompatibleDC(), LOGPIXELSY);
        return value > 0 ? value : 96;
    }();
    return ppi;
}

}  // namespace

// The system colours of GraphicsTypes.h carry the COLOR_* indices.
static_assert([] {
    constexpr struct {
        TColor color;
        int index;
    } colors[] = {
        {clScrollBar, COLOR_SCROLLBAR}, {clBackground, COLOR_BACKGROUND}, {clActiveCaption, COLOR_ACTIVECAPTION},
        {clInactiveCaption, COLOR_INACTIVECAPTION}, {clMenu, COLOR_MENU}, {clWindow, COLOR_WINDOW},
        {clWindowFrame, COLOR_WINDOWFRAME}, {clMenuText, COLOR_MENUTEXT}, {clWindowText, COLOR_WINDOWTEXT},
        {clCaptionText, COLOR_CAPTIONTEXT}, {clActiveBorder, COLOR_ACTIVEBORDER},
        {clInactiveBorder, COLOR_INACTIVEBORDER}, {clAppWorkSpace, COLOR_APPWORKSPACE},
        {clHighlight, COLOR_HIGHLIGHT}, {clHighlightText, COLOR_HIGHLIGHTTEXT}, {clBtnFace, COLOR_BTNFACE},
        {clBtnShadow, COLOR_BTNSHADOW}, {clGrayText, COLOR_GRAYTEXT}, {clBtnText, COLOR_BTNTEXT},
        {clInactiveCaptionText, COLOR_INACTIVECAPTIONTEXT}, {clBtnHighlight, COLOR_BTNHIGHLIGHT},
        {cl3DDkShadow, COLOR_3DDKSHADOW}, {cl3DLight, COLOR_3DLIGHT}, {clInfoText, COLOR_INFOTEXT},
        {clInfoBk, COLOR_INFOBK}, {clHotLight, COLOR_HOTLIGHT}, {clGradientActiveCaption, COLOR_GRADIENTACTIVECAPTION},
        {clGradientInactiveCaption, COLOR_GRADIENTINACTIVECAPTION}, {clMenuHighlight, COLOR_MENUHILIGHT},
        {clMenuBar, COLOR_MENUBAR},
    };
    // Every pair must equal clSystemColor | index, because ColorToRGB takes the COLOR_* index
    // straight from the low byte of a system colour.
    for (const auto& c : colors)
        if (c.color != (clSystemColor | c.index)) return false;
    return true;
}());

namespace {

// The system colours as last asked, bit 32 set when known. GetSysColor can be a call into another
// process, and a painted grid asks for a few colours hundreds of times; the system announces every
// change with WM_SYSCOLORCHANGE, on which the window procedures call ForgetSystemColors.
constexpr int kSystemColorCount = COLOR_MENUBAR + 1;
// A slot of zero means not yet asked. Bit 32 tells a cached black, whose colour bits are all zero,
// apart from an empty slot.
std::array<std::atomic<std::uint64_t>, kSystemColorCount> gSystemColors{};
constexpr std::uint64_t kKnownColor = std::uint64_t{1} << 32;

}  // namespace

// Non-negative colours are already RGB and come back unchanged. A negative colour is a system
// colour whose low byte is the index. Indices past the table go to GetSysColor on every call.
// Relaxed atomics are enough because each slot is one self-contained value: two threads racing on
// it at worst both ask the system.
TColor ColorToRGB(TColor color) {
    if (color >= 0) return color;
    const int index = color & 0xFF;
    if (index >= kSystemColorCount) return static_cast<TColor>(GetSysColor(index));
    std::uint64_t known = gSystemColors[index].load(std::memory_order_relaxed);
    if (!(known & kKnownColor)) {
        known = GetSysColor(index) | kKnownColor;
        gSystemColors[index].store(known, std::memory_order_relaxed);
    }
    return static_cast<TColor>(known & 0xFFFFFFFF);
}

// After this, the next ColorToRGB of each system colour asks GetSysColor again and refills its
// slot.
void ForgetSystemColors() {
    for (auto& color : gSystemColors) color.store(0, std::memory_order_relaxed);
}

// ---- Drawing tools --------------------------------------------------------------------------------

namespace {

// The UI face of a Chinese, Japanese or Korean system (by its ANSI code page), or null elsewhere.
// There a control's own font, when the form gives it none, is that face at 9 points, as in the
// system's dialogs: the Latin-only default would take its Far-East characters from a fallback
// face, in another look and at a size no bitmap strike has.
const wchar_t* FarEastUIFace() {
    // Chosen by the ANSI code page alone; any other code page gives null, which keeps the default
    // face and 8 points.
    switch (GetACP()) {
    case 936: return L"\x5B8B\x4F53";                          // Song (Simplified Chinese)
    case 950: return L"\x65B0\x7D30\x660E\x9AD4";            // New Ming (Traditional Chinese)
    case 932: return L"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF";  // MS P Gothic
    case 949: return L"\xAD74\xB9BC";                          // Gulim
    default: return nullptr;
    }
}

// A negative LOGFONT height asks for the character height in pixels. For example 8 points at 96
// pixels per inch is 8 × 96 / 72, about 10.7 pixels, so the height comes out near -11.
int DefaultFontHeight() { return -MulDivRound(FarEastUIFace() ? 9 : 8, ScreenPixelsPerInch(), 72); }

}  // namespace

// The height is already set through DefaultFontHeight; only the face name changes on a Far-East
// system.
TFont::TFont() : TCustomFont(DefaultFontHeight()) {
    if (const wchar_t* face = FarEastUIFace()) name_ = FromWide(face);
}

TFont::~TFont() {
    DestroyHandle();
}

// Deletes without the DeleteLater ordering, which the destructor can afford because no listener is
// told of the change.
void TFont::DestroyHandle() {
    if (handle_) DeleteObject(handle_);
    handle_ = nullptr;
}

// The old font stays alive until the listeners (a canvas that has it selected) let go of it.
void TFont::GlyphsChanged() {
    // Clearing handle_ makes the next Handle() build a font from the current fields.
    DeleteLater old{handle_};
    handle_ = nullptr;
    Changed();
}

// Built lazily from the fields and cached until a change clears handle_, which is why a const
// method may set it. Throws EOutOfMemory when GDI cannot create the font.
HFONT TFont::Handle() const {
    if (handle_) return handle_;
    LOGFONTW font{};
    font.lfHeight = height_;
    font.lfWeight = style_.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = style_.Contains(fsItalic);
    font.lfUnderline = style_.Contains(fsUnderline);
    font.lfStrikeOut = style_.Contains(fsStrikeOut);
    font.lfCharSet = charset_;
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = pitch_ == fpFixed ? FIXED_PITCH : pitch_ == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
    // The face name field holds 31 units; a cut never leaves half a surrogate pair.
    const std::wstring face = ToWide(name_);
    // Example: a 40-unit name keeps 31 units; if the 31st of them (index 30) is a high surrogate,
    // the length drops to 30 so the pair is left out whole.
    std::size_t length = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
    if (length < face.size() && length > 0 && IS_HIGH_SURROGATE(face[length - 1])) --length;
    std::copy_n(face.data(), length, font.lfFaceName);
    font.lfFaceName[length] = L'\0';
    handle_ = CreateFontIndirectW(&font);
    if (!handle_)
        throw EOutOfMemory("Cannot create the font \"" + name_ + "\" (error " + std::to_string(GetLastError()) + ")");
    return handle_;
}

// Adopts the given font as this object's handle, so the destructor will delete it, and reads the
// fields back from it so a later change rebuilds a matching font. The same handle does nothing; a
// null or non-font handle throws before anything changes.
void TFont::SetHandle(HFONT font) {
    if (font == handle_) return;
    LOGFONTW description{};
    if (!font || GetObjectW(font, sizeof description, &description) != static_cast<int>(sizeof description))
        throw EInvalidGraphicOperation("TFont.SetHandle: the handle is not a font");
    DeleteLater old{handle_};
    handle_ = font;
    name_ = FromWide(description.lfFaceName);
    height_ = description.lfHeight;
    TFontStyles style;
    // Only weights from FW_BOLD up read back as bold, so a semibold font becomes a normal one
    // here.
    if (description.lfWeight >= FW_BOLD) style.Include(fsBold);
    if (description.lfItalic) style.Include(fsItalic);
    if (description.lfUnderline) style.Include(fsUnderline);
    if (description.lfStrikeOut) style.Include(fsStrikeOut);
    style_ = style;
    charset_ = description.lfCharSet;
    // The low two bits carry the pitch; the family bits are not kept.
    const int pitch = description.lfPitchAndFamily & 3;
    pitch_ = pitch == FIXED_PITCH ? fpFixed : pitch == VARIABLE_PITCH ? fpVariable : fpDefault;
    Changed();
}

int TFont::PixelsPerInch() const {
    return ScreenPixelsPerInch();
}

std::unique_ptr<TCustomFont> NewFont() {
    return std::make_unique<TFont>();
}

// Throws EInvalidGraphicOperation for a TCustomFont of any other class, so GDI code can count on a
// font with a handle.
const TFont& PlatformFont(const TCustomFont& font) {
    if (auto* platformFont = dynamic_cast<const TFont*>(&font)) return *platformFont;
    throw EInvalidGraphicOperation("The font \"" + font.Name() + "\" is not a platform font");
}

TPen::~TPen() {
    if (handle_) DeleteObject(handle_);
}

// Clearing handle_ makes the next Handle() create a pen from the current colour, width and style.
void TPen::HandleChanged() {
    DeleteLater old{handle_};
    handle_ = nullptr;
    Changed();
}

// The mode is not part of the GDI pen but is applied with SetROP2 when the canvas selects the pen,
// so when only the mode differs the handle is kept and only listeners are told. Sources that are
// not pens go to the inherited Assign.
void TPen::Assign(TPersistent* source) {
    auto* pen = dynamic_cast<TPen*>(source);
    if (!pen) return inherited::Assign(source);
    if (pen == this) return;
    const bool sameHandle = color_ == pen->color_ && width_ == pen->width_ && style_ == pen->style_;
    if (sameHandle && mode_ == pen->mode_) return;
    color_ = pen->color_;
    width_ = pen->width_;
    style_ = pen->style_;
    mode_ = pen->mode_;
    if (sameHandle)
        Changed();
    else
        HandleChanged();
}

// Created only when first asked for, then cached until HandleChanged.
HPEN TPen::Handle() const {
    if (!handle_) {
        // The TPenStyle ordinals are the PS_* codes (psClear is PS_NULL).
        handle_ = CreatePen(static_cast<int>(style_), width_, ColorRef(color_));
        if (!handle_) throw EOutOfMemory("Cannot create a pen (error " + std::to_string(GetLastError()) + ")");
    }
    return handle_;
}

void TPen::SetColor(TColor color) {
    if (color == color_) return;
    color_ = color;
    HandleChanged();
}

// Widths below 1 become 1, so 0 or a negative width gives a one-pixel pen.
void TPen::SetWidth(int width) {
    width = std::max(width, 1);
    if (width == width_) return;
    width_ = width;
    HandleChanged();
}

void TPen::SetStyle(TPenStyle style) {
    if (style == style_) return;
    style_ = style;
    HandleChanged();
}

// Keeps the handle: the new mode takes effect when the canvas next selects the pen and calls
// SetROP2.
void TPen::SetMode(TPenMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    Changed();
}

// Indexed by the mode's ordinal, so TPenMode must list its values in this order; ordinal 4, for
// example, gives R2_COPYPEN.
int TPen::Rop2() const {
    static constexpr int codes[] = {
        R2_BLACK,      R2_WHITE,      R2_NOP,         R2_NOT,        R2_COPYPEN,  R2_NOTCOPYPEN,
        R2_MERGEPENNOT, R2_MASKPENNOT, R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN, R2_NOTMERGEPEN,
        R2_MASKPEN,    R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN,
    };
    return codes[mode_];
}

namespace {

// Solid and clear brushes are shared by colour for the program's life: a grid paints a few colours
// in every cell, and each brush made and freed is a call into the system. Past kSharedBrushLimit
// colours a brush makes its own again.
constexpr std::size_t kSharedBrushLimit = 256;

// The key puts the GDI style in the high 32 bits and the colour in the low 32, so a solid and a
// hollow brush of one colour are separate entries. Returns null when a new colour would pass the
// limit or creation fails, and the caller then makes a brush of its own. Cached brushes are never
// deleted.
HBRUSH SharedBrush(const LOGBRUSH& description) {
    static std::mutex lock;
    static std::unordered_map<std::uint64_t, HBRUSH> brushes;
    const std::uint64_t key = (std::uint64_t{description.lbStyle} << 32) | description.lbColor;
    std::lock_guard<std::mutex> hold(lock);
    if (auto it = brushes.find(key); it != brushes.end()) return it->second;
    if (brushes.size() >= kSharedBrushLimit) return nullptr;
    HBRUSH brush = CreateBrushIndirect(&description);
    if (brush) brushes.emplace(key, brush);
    return brush;
}

}  // namespace

// A shared handle belongs to the table and is left alone.
TBrush::~TBrush() {
    if (handle_ && !sharedHandle_) DeleteObject(handle_);
}

// A shared handle is passed to DeleteLater as null so the table's brush survives.
void TBrush::HandleChanged() {
    DeleteLater old{sharedHandle_ ? nullptr : handle_};
    handle_ = nullptr;
    sharedHandle_ = false;
    Changed();
}

void TBrush::Assign(TPersistent* source) {
    auto* brush = dynamic_cast<TBrush*>(source);
    if (!brush) return inherited::Assign(source);
    // Nothing changes, and no event fires, when colour and style already match.
    if (brush == this || (color_ == brush->color_ && style_ == brush->style_)) return;
    color_ = brush->color_;
    style_ = brush->style_;
    HandleChanged();
}

// Solid and clear brushes come from the shared table; hatched ones are always made here.
// sharedHandle_ records which, so the destructor and HandleChanged know whether to delete. The
// hatch index is the style's distance from bsHorizontal, so the hatched styles must follow the
// HS_* order. Throws EOutOfMemory on failure.
HBRUSH TBrush::Handle() const {
    if (!handle_) {
        LOGBRUSH description{};
        description.lbColor = ColorRef(color_);
        if (style_ == bsSolid) {
            description.lbStyle = BS_SOLID;
        } else if (style_ == bsClear) {
            description.lbStyle = BS_HOLLOW;
        } else {
            description.lbStyle = BS_HATCHED;
            description.lbHatch = static_cast<ULONG_PTR>(style_ - bsHorizontal);  // HS_HORIZONTAL onwards
        }
        if (style_ == bsSolid || style_ == bsClear) handle_ = SharedBrush(description);
        sharedHandle_ = handle_ != nullptr;
        if (!handle_) handle_ = CreateBrushIndirect(&description);
        if (!handle_) throw EOutOfMemory("Cannot create a brush (error " + std::to_string(GetLastError()) + ")");
    }
    return handle_;
}

// Any colour set on a clear brush turns it solid, even the colour it already had; on other styles
// the same colour is a no-op.
void TBrush::SetColor(TColor color) {
    if (color == color_ && style_ != bsClear) return;
    color_ = color;
    if (style_ == bsClear) style_ = bsSolid;
    HandleChanged();
}

void TBrush::SetStyle(TBrushStyle style) {
    if (style == style_) return;
    style_ = style;
    HandleChanged();
}

// ---- Canvas ---------------------------------------------------------------------------------------

TCanvasPixels::Pixel::operator TColor() const {
    // The proxy reads and writes through the canvas, so `Pixels[x][y]` works both ways.
    return canvas_->GetPixelColor(x_, y_);
}

TCanvasPixels::Pixel& TCanvasPixels::Pixel::operator=(TColor color) {
    canvas_->SetPixelColor(x_, y_, color);
    return *this;
}

TCanvas::TCanvas()
    : font_(std::make_unique<TFont>()), pen_(std::make_unique<TPen>()), brush_(std::make_unique<TBrush>()) {
    // Each tool tells the canvas of its changes, so the canvas can take the tool out of its DC
    // before the tool frees the old GDI object.
    font_->OnChange = Event<&TCanvas::FontChanged>(this);
    pen_->OnChange = Event<&TCanvas::PenChanged>(this);
    brush_->OnChange = Event<&TCanvas::BrushChanged>(this);
}

// A changed tool leaves the DC before its old GDI object is freed.
void TCanvas::FontChanged(TObject*) {
    DeselectFont();
}

void TCanvas::PenChanged(TObject*) {
    DeselectPen();
}

void TCanvas::BrushChanged(TObject*) {
    // A shared brush outlives the change, so it may stay in the DC. Only brushSelected_ is
    // cleared; ourBrushInDC_ stays true so DeselectBrush can still put the original brush back
    // later.
    if (brushSelected_ && selectedBrushShared_) {
        brushSelected_ = false;  // selecting the next brush replaces it
        return;
    }
    DeselectBrush();
}

TCanvas::~TCanvas() {
    // Puts the DC's original tools back before the tools themselves are freed.
    SetHandle(nullptr);
}

// CreateHandle lets a subclass supply its DC on first use, as the bitmap canvas does. Throws
// EInvalidOperation when there is still no DC.
HDC TCanvas::Handle() {
    if (!handle_) CreateHandle();
    if (!handle_) throw EInvalidOperation("Canvas does not allow drawing");
    return handle_;
}

void TCanvas::SetHandle(HDC dc) {
    // Refresh returns the old DC its original tools; the remembered originals are then forgotten
    // because they belong to that old DC.
    if (dc == handle_) return;
    if (handle_) Refresh();
    originalFont_ = originalPen_ = originalBrush_ = nullptr;
    handle_ = dc;
}

void TCanvas::Refresh() {
    DeselectFont();
    DeselectPen();
    DeselectBrush();
}

void TCanvas::RequireFont() {
    // Handle() comes first so a lazily made DC exists. Only the first selection since the DC was
    // set records the original, so after any number of font changes the DC still gets its own font
    // back. The text colour follows the font on every selection.
    HDC dc = Handle();
    if (fontSelected_) return;
    HGDIOBJ previous = SelectObject(dc, font_->Handle());
    if (!originalFont_) originalFont_ = previous;
    SetTextColor(dc, ColorRef(font_->Color()));
    fontSelected_ = true;
}

void TCanvas::RequirePen() {
    HDC dc = Handle();
    if (penSelected_) return;
    HGDIOBJ previous = SelectObject(dc, pen_->Handle());
    if (!originalPen_) originalPen_ = previous;
    // The pen mode reaches the DC here, on each selection.
    SetROP2(dc, pen_->Rop2());
    penSelected_ = true;
}

void TCanvas::RequireBrush() {
    HDC dc = Handle();
    if (brushSelected_) return;
    HBRUSH brush = brush_->Handle();
    if (brush_->Style() != bsSolid && brush_->Style() != bsClear) UnrealizeObject(brush);  // a hatch's origin
    HGDIOBJ previous = SelectObject(dc, brush);
    if (!originalBrush_) originalBrush_ = previous;
    ourBrushInDC_ = true;
    selectedBrushShared_ = brush_->HandleIsShared();
    // The background colour comes from the brush; only a solid brush paints opaque backgrounds
    // behind text and hatches.
    SetBkColor(dc, ColorRef(brush_->Color()));
    SetBkMode(dc, brush_->Style() == bsSolid ? OPAQUE : TRANSPARENT);
    brushSelected_ = true;
}

void TCanvas::DeselectFont() {
    // Restores only when something is selected, a DC exists and an original was recorded; the flag
    // is cleared in every case.
    if (fontSelected_ && handle_ && originalFont_) SelectObject(handle_, originalFont_);
    fontSelected_ = false;
}

void TCanvas::DeselectPen() {
    if (penSelected_ && handle_ && originalPen_) SelectObject(handle_, originalPen_);
    penSelected_ = false;
}

void TCanvas::DeselectBrush() {
    // Tested on ourBrushInDC_ rather than brushSelected_, because a shared brush can stay in the
    // DC after BrushChanged cleared brushSelected_.
    if (ourBrushInDC_ && handle_ && originalBrush_) SelectObject(handle_, originalBrush_);
    brushSelected_ = false;
    ourBrushInDC_ = false;
}

TPoint TCanvas::PenPos() {
    // With a DC, GDI's current position is the answer; without one, the last position this canvas
    // moved to.
    if (handle_) {
        POINT p{};
        if (GetCurrentPositionEx(handle_, &p)) return TPoint{p.x, p.y};
    }
    return penPos_;
}

void TCanvas::MoveTo(int x, int y) {
    MoveToEx(Handle(), x, y, nullptr);
    penPos_ = TPoint{x, y};
}

void TCanvas::LineTo(int x, int y) {
    // RequirePen also makes the DC, so handle_ is valid for the call below.
    RequirePen();
    ::LineTo(handle_, x, y);
    penPos_ = TPoint{x, y};
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    RequirePen();
    RequireBrush();
    ::Rectangle(handle_, x1, y1, x2, y2);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    RequirePen();
    RequireBrush();
    ::Ellipse(handle_, x1, y1, x2, y2);
}

void TCanvas::FillRect(const TRect& r) {
    // PATCOPY paints the rectangle with the selected brush only, without the pen's outline.
    RequireBrush();
    // What FillRect does with the brush already selected, in one call instead of three.
    PatBlt(handle_, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top, PATCOPY);
}

void TCanvas::FrameRect(const TRect& r) {
    RequireBrush();
    // The frame is painted with the brush, not the pen.
    const RECT rc = ToWinRect(r);
    ::FrameRect(handle_, &rc, brush_->Handle());
}

namespace {

std::vector<POINT> ToWinPoints(std::span<const TPoint> points) {
    std::vector<POINT> result;
    result.reserve(points.size());
    for (const TPoint& p : points) result.push_back(POINT{p.X, p.Y});
    return result;
}

}  // namespace

// An empty list returns before touching the DC, so it needs no DC at all.
void TCanvas::Polygon(std::span<const TPoint> points) {
    if (points.empty()) return;
    RequirePen();
    RequireBrush();
    const std::vector<POINT> winPoints = ToWinPoints(points);
    ::Polygon(handle_, winPoints.data(), static_cast<int>(winPoints.size()));
}

void TCanvas::Polyline(std::span<const TPoint> points) {
    if (points.empty()) return;
    RequirePen();
    const std::vector<POINT> winPoints = ToWinPoints(points);
    ::Polyline(handle_, winPoints.data(), static_cast<int>(winPoints.size()));
}

void TCanvas::DrawFocusRect(const TRect& r) {
    // The DC needs to exist before GDI can draw into it; RequireBrush makes it.
    RequireBrush();
    const RECT rc = ToWinRect(r);
    ::DrawFocusRect(handle_, &rc);
}

void TCanvas::TextOut(int x, int y, const String& text) {
    RequireFont();
    RequireBrush();
    const std::wstring wide = ToWide(text);
    ExtTextOutW(handle_, x, y, 0, nullptr, wide.c_str(), static_cast<UINT>(wide.size()), nullptr);
    SIZE size{};
    GetTextExtentPoint32W(handle_, wide.c_str(), static_cast<int>(wide.size()), &size);
    // Leaves the pen position at the right end of the text so the next TextOut can continue there;
    // "abc" measuring 18 pixels drawn at x = 10 leaves it at x = 28.
    MoveTo(x + size.cx, y);
}

void TCanvas::TextRect(const TRect& r, int x, int y, const String& text) {
    RequireFont();
    RequireBrush();
    UINT options = ETO_CLIPPED;
    // Text is clipped to r; unless the brush is clear, the whole of r is also filled with the
    // background colour.
    if (brush_->Style() != bsClear) options |= ETO_OPAQUE;
    const RECT rc = ToWinRect(r);
    const std::wstring wide = ToWide(text);
    ExtTextOutW(handle_, x, y, options, &rc, wide.c_str(), static_cast<UINT>(wide.size()), nullptr);
}

void TCanvas::TextRect(TRect& r, const String& text, TTextFormat format) {
    static constexpr struct {
        TTextFormats format;
        UINT flag;
    } flags[] = {
        {tfBottom, DT_BOTTOM},         {tfCalcRect, DT_CALCRECT},           {tfCenter, DT_CENTER},
        {tfEditControl, DT_EDITCONTROL}, {tfEndEllipsis, DT_END_ELLIPSIS},  {tfPathEllipsis, DT_PATH_ELLIPSIS},
        {tfExpandTabs, DT_EXPANDTABS}, {tfExternalLeading, DT_EXTERNALLEADING}, {tfLeft, DT_LEFT},
        {tfNoClip, DT_NOCLIP},         {tfNoPrefix, DT_NOPREFIX},           {tfRight, DT_RIGHT},
        {tfRtlReading, DT_RTLREADING}, {tfSingleLine, DT_SINGLELINE},       {tfTop, DT_TOP},
        {tfVerticalCenter, DT_VCENTER}, {tfWordBreak, DT_WORDBREAK},        {tfHidePrefix, DT_HIDEPREFIX},
        {tfWordEllipsis, DT_WORD_ELLIPSIS},
    };
    // Each TTextFormat element sets its DT_* flag. With tfCalcRect DrawText only measures, and r
    // receives the measured rectangle.
    UINT drawFlags = 0;
    for (const auto& f : flags)
        if (format.Contains(f.format)) drawFlags |= f.flag;
    RequireFont();
    RequireBrush();
    RECT rc = ToWinRect(r);
    const std::wstring wide = ToWide(text);
    DrawTextW(handle_, wide.c_str(), static_cast<int>(wide.size()), &rc, drawFlags);
    if (format.Contains(tfCalcRect)) r = FromWinRect(rc);
}

TSize TCanvas::TextExtent(const String& text) {
    // Measures with the canvas's own font, selected into its DC.
    RequireFont();
    const std::wstring wide = ToWide(text);
    SIZE size{};
    GetTextExtentPoint32W(handle_, wide.c_str(), static_cast<int>(wide.size()), &size);
    return TSize{size.cx, size.cy};
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
    // Drawing at natural size is stretching into a rectangle of the graphic's own size; a null or
    // empty graphic draws nothing.
    if (!graphic || graphic->Empty()) return;
    StretchDraw(Bounds(x, y, graphic->Width(), graphic->Height()), graphic);
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    // A monochrome source takes the DC's text and background colours.
    HDC dc = Handle();
    SetBkColor(dc, ColorRef(brush_->Color()));
    SetTextColor(dc, ColorRef(font_->Color()));
    graphic->Draw(this, r);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source) {
    RequireFont();
    RequireBrush();
    // Selecting the source's brush also makes the source DC, so a bitmap canvas that has not drawn
    // yet can be copied from. copyMode_ is the raster operation.
    canvas->RequireBrush();
    StretchBlt(handle_, dest.Left, dest.Top, dest.Width(), dest.Height(), canvas->handle_, source.Left, source.Top,
               source.Width(), source.Height(), static_cast<DWORD>(copyMode_));
}

TColor TCanvas::GetPixelColor(int x, int y) {
    return static_cast<TColor>(::GetPixel(Handle(), x, y));
}

void TCanvas::SetPixelColor(int x, int y, TColor color) {
    // RequirePen makes sure the DC exists before SetPixel.
    RequirePen();
    ::SetPixel(handle_, x, y, ColorRef(color));
}

TRect TCanvas::ClipRect() {
    RECT rc{};
    GetClipBox(Handle(), &rc);
    return FromWinRect(rc);
}

void TCanvas::IntersectClip(const TRect& r) {
    ::IntersectClipRect(Handle(), r.Left, r.Top, r.Right, r.Bottom);
}

void TCanvas::ExcludeClip(const TRect& r) {
    ::ExcludeClipRect(Handle(), r.Left, r.Top, r.Right, r.Bottom);
}

void TCanvas::SetClip(const TRect& r) {
    // SelectClipRgn keeps its own copy of the region, so it is deleted at once; the new clip
    // replaces any earlier one. Throws EOutOfMemory when the region cannot be made.
    HRGN region = CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
    if (!region) throw EOutOfMemory("Cannot create a clip region (error " + std::to_string(GetLastError()) + ")");
    SelectClipRgn(Handle(), region);
    DeleteObject(region);
}

void TCanvas::ResetClip() {
    // A null region removes clipping from the DC.
    SelectClipRgn(Handle(), nullptr);
}

// ---- TBitmap --------------------------------------------------------------------------------------

// A DIB section and what describes it; frees the section unless it was handed on.
struct TBitmap::Image {
    HBITMAP dib = nullptr;
    // Points into the section's memory and stays valid only while `dib` lives.
    std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    TPixelFormat format = pf24bit;
    std::vector<RGBQUAD> colors;

    Image() = default;
    Image(Image&& other) noexcept
        : dib(std::exchange(other.dib, nullptr)), bits(other.bits), width(other.width), height(other.height),
          format(other.format), colors(std::move(other.colors)) {}
    Image& operator=(Image&&) = delete;
    ~Image() {
        if (dib) DeleteObject(dib);
    }
};

// The bitmap's canvas: its DC is the bitmap's memory DC, made when first needed.
class TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap* bitmap) : bitmap_(bitmap) {}

protected:
    // The canvas draws into the bitmap's own memory DC; FreeContext takes it back through
    // SetHandle(nullptr).
    void CreateHandle() override { SetHandle(bitmap_->Context()); }

private:
    TBitmap* bitmap_;
};

namespace {

int BitsPerPixel(TPixelFormat format) {
    switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf24bit: return 24;
    case pf32bit: return 32;
    // Zero marks formats without a fixed bit count, such as pfDevice, which SupportedFormat maps
    // or rejects.
    default: return 0;
    }
}

std::int64_t RowBytes(std::int64_t width, int bitsPerPixel) {
    // Each row is padded to whole 32-bit words: 10 pixels at 24 bits give (240 + 31) / 32 × 4 = 32
    // bytes, 3 pixels at 1 bit give 4. Counting in 64 bits keeps huge widths from overflowing.
    return (width * bitsPerPixel + 31) / 32 * 4;
}

RGBQUAD Quad(int r, int g, int b) {
    // RGBQUAD stores blue, green, red, then a reserved byte.
    return RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0};
}

// The colour table a palette format starts with: black and white; the 16 standard colours; those
// 16, a 6x6x6 colour cube and 24 greys.
std::vector<RGBQUAD> DefaultColors(int bitsPerPixel) {
    // One bit gives 2 entries, four bits 16, eight bits 16 + 216 + 24 = 256. The cube steps by 51
    // from 0 to 255; the greys run from 10 to 240.
    if (bitsPerPixel == 1) return {Quad(0, 0, 0), Quad(255, 255, 255)};
    std::vector<RGBQUAD> colors = {
        Quad(0, 0, 0),       Quad(128, 0, 0),   Quad(0, 128, 0),   Quad(128, 128, 0),
        Quad(0, 0, 128),     Quad(128, 0, 128), Quad(0, 128, 128), Quad(192, 192, 192),
        Quad(128, 128, 128), Quad(255, 0, 0),   Quad(0, 255, 0),   Quad(255, 255, 0),
        Quad(0, 0, 255),     Quad(255, 0, 255), Quad(0, 255, 255), Quad(255, 255, 255),
    };
    if (bitsPerPixel == 4) return colors;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) colors.push_back(Quad(r * 51, g * 51, b * 51));
    for (int i = 1; i <= 24; ++i) colors.push_back(Quad(i * 10, i * 10, i * 10));
    return colors;
}

// Room for the header and the largest palette, for the DIB calls that want a BITMAPINFO.
struct BitmapInfo256 {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
};

[[noreturn]] void BadBitmap(const String& detail) {
    throw EInvalidGraphic("Bitmap image is not valid: " + detail);
}

TPixelFormat SupportedFormat(TPixelFormat format) {
    // pfDevice becomes pf24bit; any format with no bit count throws EInvalidGraphic.
    if (format == pfDevice) return pf24bit;
    if (BitsPerPixel(format) == 0)
        throw EInvalidGraphic("Pixel format " + std::to_string(static_cast<int>(format)) + " is not supported");
    return format;
}

}  // namespace

TBitmap::TBitmap() : canvas_(std::make_unique<TBitmapCanvas>(this)) {}

TBitmap::~TBitmap() {
    // The DC goes first so the section is no longer selected anywhere when it is deleted; GDI does
    // not delete a bitmap that is selected into a DC.
    FreeContext();
    canvas_.reset();
    if (dib_) DeleteObject(dib_);
}

namespace {

// Makes `image` a bottom-up DIB section of the given size and format (none for a zero size).
void MakeImageInto(TBitmap::Image& image, int width, int height, TPixelFormat format, std::vector<RGBQUAD> colors) {
    // Size and format are recorded even for an empty image, so a bitmap can be 0 pixels wide with
    // a format. The limit is checked before creation: 10000 × 10000 at 32 bits needs 400,000,000
    // bytes, over the 268,435,456 allowed, and throws.
    image.format = format;
    image.width = width;
    image.height = height;
    if (width <= 0 || height <= 0) return;
    const int bpp = BitsPerPixel(format);
    if (RowBytes(width, bpp) * height > kMaxImageBytes)
        throw EInvalidGraphic("A bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                              " pixels is too large");
    // Palette formats get the given table cut to 2^bpp entries, or the default table when none is
    // given; true-colour formats carry none. The positive biHeight makes the section bottom-up.
    if (bpp <= 8) {
        if (colors.empty()) colors = DefaultColors(bpp);
        colors.resize(std::min<std::size_t>(colors.size(), std::size_t{1} << bpp));
    } else {
        colors.clear();
    }
    BitmapInfo256 info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bpp);
    info.header.biCompression = BI_RGB;
    info.header.biClrUsed = static_cast<DWORD>(colors.size());
    std::copy(colors.begin(), colors.end(), info.colors);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib)
        throw EOutOfMemory("Cannot create a bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels (error " + std::to_string(GetLastError()) + ")");
    image.dib = dib;
    image.bits = static_cast<std::uint8_t*>(bits);
    image.colors = std::move(colors);
}

// Reads a BMP: a whole file (with BITMAPFILEHEADER), or a packed DIB as RT_BITMAP resources hold it.
class BmpReader {
public:
    // Only views the bytes; they must outlive the reader.
    BmpReader(std::span<const std::uint8_t> data) : data_(data) {}

    // Every offset is checked against the data size before it is read, and any fault throws
    // EInvalidGraphic through BadBitmap before the image is touched. The header is then turned
    // into a DIB section and the rows are copied into it.
    void Read(TBitmap::Image& image, bool withFileHeader) {
        const std::int64_t size = static_cast<std::int64_t>(data_.size());
        std::int64_t pos = 0;
        std::int64_t bitsOffset = -1;
        if (withFileHeader) {
            // The file header is 14 bytes; its bytes 10 to 13 hold the offset of the pixel data.
            if (size < 14) BadBitmap("the file header is truncated (" + std::to_string(size) + " bytes)");
            if (data_[0] != 'B' || data_[1] != 'M') BadBitmap("the \"BM\" signature is missing");
            bitsOffset = U32(10);
            pos = 14;
        }
        if (size < pos + 4) BadBitmap("the info header is truncated");
        const std::uint32_t headerSize = U32(pos);
        // Only the Windows info headers of 40, 52, 56, 108 and 124 bytes are read; the fields used
        // all lie in their first 40 bytes.
        if (headerSize == 12) BadBitmap("OS/2 bitmaps are not supported");
        if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
            BadBitmap("unknown info header size " + std::to_string(headerSize));
        if (size < pos + headerSize) BadBitmap("the info header is truncated");
        const std::int32_t width = I32(pos + 4);
        const std::int32_t height = I32(pos + 8);
        const std::uint16_t planes = U16(pos + 12);
        const std::uint16_t bpp = U16(pos + 14);
        const std::uint32_t compression = U32(pos + 16);
        const std::uint32_t colorsUsed = U32(pos + 32);
        if (width <= 0) BadBitmap("width " + std::to_string(width) + " is not positive");
        if (height == 0) BadBitmap("height is 0");
        // A negative height marks top-down rows; rows is its magnitude either way.
        const std::int64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
        if (planes != 1) BadBitmap(std::to_string(planes) + " planes");
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
            BadBitmap(std::to_string(bpp) + " bits per pixel are not supported");
        // BI_BITFIELDS is accepted only at 32 bits; every other compression is refused.
        const bool bitfields = compression == BI_BITFIELDS && bpp == 32;
        if (compression != BI_RGB && !bitfields)
            BadBitmap("compression " + std::to_string(compression) + " with " + std::to_string(bpp) +
                      " bits per pixel is not supported");
        const std::int64_t rowBytes = RowBytes(width, bpp);
        // Rows are limited on their own first: a row of the widest possible image is under 2^34
        // bytes, so with rows at most 2^28 the product below cannot overflow 64 bits.
        if (rows > kMaxImageBytes || rowBytes * rows > kMaxImageBytes)
            BadBitmap(std::to_string(width) + " x " + std::to_string(rows) + " pixels is too large");

        std::int64_t tableStart = pos + headerSize;
        std::uint32_t masks[4] = {0, 0, 0, 0};
        // With a 40-byte header the three masks follow it and push the colour table 12 bytes on;
        // larger headers hold the masks inside, at offset 40, and the alpha mask at 52 only from
        // 56-byte headers up. A missing alpha mask stays 0.
        if (bitfields) {
            if (headerSize == 40) {
                if (size < tableStart + 12) BadBitmap("the colour masks are truncated");
                tableStart += 12;
            }
            for (int i = 0; i < 3; ++i) masks[i] = U32(pos + 40 + 4 * i);
            if (headerSize >= 56) masks[3] = U32(pos + 52);
        }
        // A palette image has colorsUsed entries, or 2^bpp when that is 0: 8 bits with 0 means 256
        // entries, 1024 bytes. More than 2^bpp is refused. True-colour images read no table.
        const std::int64_t tableCount = bpp <= 8 ? (colorsUsed ? colorsUsed : (1u << bpp)) : 0;
        if (tableCount > (std::int64_t{1} << std::min<int>(bpp, 8)) && bpp <= 8)
            BadBitmap(std::to_string(colorsUsed) + " colours for " + std::to_string(bpp) + " bits per pixel");
        const std::int64_t tableEnd = tableStart + tableCount * 4;
        if (tableEnd > size) BadBitmap("the colour table is truncated");
        // A file's pixel offset may not point back into the headers or the table.
        if (withFileHeader) {
            if (bitsOffset < tableEnd) BadBitmap("the pixel data offset " + std::to_string(bitsOffset) +
                                                 " lies inside the headers");
        } else {
            // A packed DIB may still carry a colour table of a true-colour picture before its pixels.
            bitsOffset = tableEnd + (bpp > 8 ? std::int64_t{colorsUsed} * 4 : 0);
        }
        const std::int64_t needed = rowBytes * rows;
        // Written as a subtraction so a huge offset cannot overflow the sum.
        if (bitsOffset > size || size - bitsOffset < needed)
            BadBitmap("the pixel data is truncated (" + std::to_string(std::max<std::int64_t>(size - bitsOffset, 0)) +
                      " of " + std::to_string(needed) + " bytes)");

        std::vector<RGBQUAD> colors;
        // The reserved byte of each entry is not kept; it is stored as 0.
        for (std::int64_t i = 0; i < tableCount; ++i) {
            const std::uint8_t* q = data_.data() + tableStart + 4 * i;
            colors.push_back(RGBQUAD{q[0], q[1], q[2], 0});
        }
        const TPixelFormat format = bpp == 1 ? pf1bit : bpp == 4 ? pf4bit : bpp == 8 ? pf8bit : bpp == 24 ? pf24bit : pf32bit;
        // The section gets the file's own palette, so the copied indices keep their meaning.
        MakeImageInto(image, width, static_cast<int>(rows), format, colors);
        const bool topDown = height < 0;
        for (std::int64_t row = 0; row < rows; ++row) {
            // The DIB is bottom-up: its memory row `row` is picture row rows-1-row.
            const std::uint8_t* source = data_.data() + bitsOffset + rowBytes * (topDown ? rows - 1 - row : row);
            std::uint8_t* dest = image.bits + rowBytes * row;
            // Bitfield pixels are rebuilt as plain BGRA; other rows are copied as they are. Both
            // use rowBytes, which at 32 bits is exactly 4 × width.
            if (bitfields)
                UnpackBitfields(source, dest, width, masks);
            else
                std::memcpy(dest, source, static_cast<std::size_t>(rowBytes));
        }
    }

private:
    // Little-endian reads; the callers have already checked that the bytes exist.
    std::uint16_t U16(std::int64_t at) const { return static_cast<std::uint16_t>(data_[at] | data_[at + 1] << 8); }
    std::uint32_t U32(std::int64_t at) const {
        return static_cast<std::uint32_t>(data_[at]) | static_cast<std::uint32_t>(data_[at + 1]) << 8 |
               static_cast<std::uint32_t>(data_[at + 2]) << 16 | static_cast<std::uint32_t>(data_[at + 3]) << 24;
    }
    std::int32_t I32(std::int64_t at) const { return static_cast<std::int32_t>(U32(at)); }

    // Scales a channel of any width to 8 bits: mask 0x7C00 gives 5 bits, so 31 becomes 255 and 16
    // becomes 131; a 10-bit channel is shifted right by 2; an empty mask gives 0.
    static std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask) {
        if (mask == 0) return 0;
        const int shift = std::countr_zero(mask);
        const int bits = std::popcount(mask);
        const std::uint32_t value = (pixel & mask) >> shift;
        if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
        return static_cast<std::uint8_t>(value * 255 / ((1u << bits) - 1));
    }

    // Writes blue, green, red and alpha from masks 2, 1, 0 and 3, the order of a 32-bit BI_RGB
    // pixel.
    static void UnpackBitfields(const std::uint8_t* source, std::uint8_t* dest, int width, const std::uint32_t masks[4]) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* s = source + 4 * x;
            const std::uint32_t pixel = static_cast<std::uint32_t>(s[0]) | static_cast<std::uint32_t>(s[1]) << 8 |
                                        static_cast<std::uint32_t>(s[2]) << 16 | static_cast<std::uint32_t>(s[3]) << 24;
            std::uint8_t* d = dest + 4 * x;
            d[0] = Channel(pixel, masks[2]);
            d[1] = Channel(pixel, masks[1]);
            d[2] = Channel(pixel, masks[0]);
            d[3] = Channel(pixel, masks[3]);
        }
    }

    std::span<const std::uint8_t> data_;
};

}  // namespace

// The memory DC is made once and kept until FreeContext; the canvas draws into it. The DC's own
// default bitmap is remembered so Replace and FreeContext can put it back when the section leaves.
HDC TBitmap::Context() {
    if (!context_) {
        HDC dc = CreateCompatibleDC(nullptr);
        if (!dc) throw EOutOfMemory("Cannot create a memory device context (error " + std::to_string(GetLastError()) + ")");
        contextDefaultBitmap_ = GetCurrentObject(dc, OBJ_BITMAP);
        if (dib_) SelectObject(dc, dib_);
        context_ = dc;
    }
    return context_;
}

void TBitmap::FreeContext() {
    if (!context_) return;
    // The canvas lets go first so it restores its original tools into the DC before the DC is
    // deleted.
    canvas_->SetHandle(nullptr);
    SelectObject(context_, contextDefaultBitmap_);
    DeleteDC(context_);
    context_ = nullptr;
}

void TBitmap::Replace(Image&& image) {
    // The new section, or the default bitmap for an empty image, goes into the DC before the old
    // section is deleted, since GDI keeps a selected bitmap. `image` is left without a section, so
    // its destructor frees nothing.
    if (context_) SelectObject(context_, image.dib ? static_cast<HGDIOBJ>(image.dib) : contextDefaultBitmap_);
    HBITMAP old = dib_;
    dib_ = std::exchange(image.dib, nullptr);
    bits_ = image.bits;
    width_ = image.width;
    height_ = image.height;
    format_ = image.format;
    colors_ = std::move(image.colors);
    if (old) DeleteObject(old);
}

TBitmap::Image TBitmap::CopyImage() const {
    Image image;
    MakeImageInto(image, width_, height_, format_, colors_);
    if (image.dib) {
        // GdiFlush makes GDI finish drawing queued for the section before its bytes are copied.
        GdiFlush();
        std::memcpy(image.bits, bits_, static_cast<std::size_t>(RowBytes(width_, BitsPerPixel(format_)) * height_));
    }
    return image;
}

void TBitmap::Assign(TPersistent* source) {
    // A null source empties the bitmap, with no event when it is already empty. Another TBitmap
    // gives a copy of its pixels, palette and transparency settings; other classes go to the
    // inherited Assign.
    if (!source) {
        if (!dib_ && width_ == 0 && height_ == 0) return;
        Replace(Image{});
        Changed();
        return;
    }
    auto* bitmap = dynamic_cast<TBitmap*>(source);
    if (!bitmap) return inherited::Assign(source);
    if (bitmap == this) return;
    Replace(bitmap->CopyImage());
    format_ = bitmap->format_;
    transparent_ = bitmap->transparent_;
    transparentColor_ = bitmap->transparentColor_;
    transparentMode_ = bitmap->transparentMode_;
    Changed();
}

std::unique_ptr<TGraphic> TBitmap::Clone() const {
    auto copy = std::make_unique<TBitmap>();
    // The copy starts unmodified whatever the state of this bitmap.
    copy->Assign(const_cast<TBitmap*>(this));
    copy->SetModified(false);
    return copy;
}

std::unique_ptr<TGraphic> NewBitmap() {
    return std::make_unique<TBitmap>();
}

HBITMAP TBitmap::Handle() {
    // The section leaves the memory DC so the caller can select it elsewhere; the canvas loses its
    // DC and gets one again on its next drawing call. The bitmap still owns the handle.
    FreeContext();
    return dib_;
}

void TBitmap::SetHandle(HBITMAP bitmap) {
    // Takes ownership: the pixels are converted into a new section and the given handle is
    // deleted, so the caller must not use it afterwards. Depths other than 1, 4, 8 and 32 become
    // pf24bit. A null handle empties the bitmap.
    if (bitmap == dib_) return;
    if (!bitmap) {
        Replace(Image{});
        Changed();
        return;
    }
    BITMAP description{};
    if (!GetObjectW(bitmap, sizeof description, &description))
        throw EInvalidGraphicOperation("TBitmap.SetHandle: the handle is not a bitmap");
    const int bpp = description.bmBitsPixel * description.bmPlanes;
    const TPixelFormat format = bpp == 1 ? pf1bit : bpp == 4 ? pf4bit : bpp == 8 ? pf8bit : bpp == 32 ? pf32bit : pf24bit;
    const int width = description.bmWidth;
    const int height = description.bmHeight < 0 ? -description.bmHeight : description.bmHeight;
    Image image;
    if (width > 0 && height > 0) {
        // GetDIBits converts any bitmap, and gives the colour table of a palette format.
        BitmapInfo256 info{};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = width;
        info.header.biHeight = height;
        info.header.biPlanes = 1;
        info.header.biBitCount = static_cast<WORD>(BitsPerPixel(format));
        info.header.biCompression = BI_RGB;
        // The limit is checked before the pixel buffer is allocated.
        if (RowBytes(width, BitsPerPixel(format)) * height > kMaxImageBytes)
            throw EInvalidGraphic("A bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                                  " pixels is too large");
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(RowBytes(width, BitsPerPixel(format)) * height));
        const int copied = GetDIBits(ScreenCompatibleDC(), bitmap, 0, static_cast<UINT>(height), pixels.data(),
                                     reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
        // A short read throws before the given bitmap is deleted or this one changed.
        if (copied != height)
            throw EInvalidGraphicOperation("TBitmap.SetHandle: cannot read the bitmap (error " +
                                           std::to_string(GetLastError()) + ")");
        std::vector<RGBQUAD> colors;
        if (BitsPerPixel(format) <= 8) {
            // biClrUsed of 0 means the full 2^bpp table.
            const std::size_t count = info.header.biClrUsed ? info.header.biClrUsed : std::size_t{1} << BitsPerPixel(format);
            colors.assign(info.colors, info.colors + std::min<std::size_t>(count, 256));
        }
        MakeImageInto(image, width, height, format, colors);
        std::memcpy(image.bits, pixels.data(), pixels.size());
    } else {
        MakeImageInto(image, width, height, format, {});
    }
    DeleteObject(bitmap);
    Replace(std::move(image));
    Changed();
}

void TBitmap::SetSize(int width, int height) {
    // Negative sizes become 0, and an unchanged size does nothing. The new section is filled with
    // the canvas brush's colour and the overlap of the old one is copied to its top left: 100 × 50
    // grown to 80 × 60 keeps an 80 × 50 area, with 10 brush-coloured rows below. Format and
    // palette stay.
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_) return;
    Image image;
    MakeImageInto(image, width, height, format_, colors_);
    if (image.dib) {
        MemoryDC dc(image.dib);
        HBRUSH fill = CreateSolidBrush(ColorRef(canvas_->Brush()->Color()));
        const RECT all{0, 0, width, height};
        ::FillRect(dc, &all, fill);
        DeleteObject(fill);
        // Context() holds the old section, which is the copy's source.
        if (dib_) BitBlt(dc, 0, 0, std::min(width, width_), std::min(height, height_), Context(), 0, 0, SRCCOPY);
    }
    Replace(std::move(image));
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    // The new section gets the default palette of its format, and BitBlt has GDI convert the old
    // pixels into it.
    format = SupportedFormat(format);
    if (format == format_) return;
    Image image;
    MakeImageInto(image, width_, height_, format, {});
    if (image.dib && dib_) {
        MemoryDC dc(image.dib);
        BitBlt(dc, 0, 0, width_, height_, Context(), 0, 0, SRCCOPY);
    }
    Replace(std::move(image));
    Changed();
}

namespace {

TColor PixelOf(const std::uint8_t* bits, int width, int height, TPixelFormat format,
               const std::vector<RGBQUAD>& colors, int x, int y) {
    // x and y count from the top left, so the row is flipped for the bottom-up memory. Palette
    // pixels are packed from the high bits down: at 4 bits, x = 3 is bit 12, in byte 1, shift 8 -
    // 4 - 4 = 0, the low nibble. An index past the table reads as black.
    const int bpp = BitsPerPixel(format);
    const std::uint8_t* row = bits + RowBytes(width, bpp) * (height - 1 - y);
    RGBQUAD q{};
    if (bpp >= 24) {
        const std::uint8_t* p = row + x * (bpp / 8);
        q = RGBQUAD{p[0], p[1], p[2], 0};
    } else {
        const int bit = x * bpp;
        const unsigned index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        if (index < colors.size()) q = colors[index];
    }
    return static_cast<TColor>(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
}

}  // namespace

TColor TBitmap::TransparentColor() const {
    // tmFixed returns the stored colour; tmAuto takes the bottom-left pixel (y = height - 1 is
    // memory row 0), or clDefault while there is no picture.
    if (transparentMode_ == tmFixed) return transparentColor_;
    if (!dib_ || Empty()) return clDefault;
    GdiFlush();
    return PixelOf(bits_, width_, height_, format_, colors_, 0, height_ - 1);
}

void TBitmap::SetTransparentColor(TColor color) {
    // clDefault switches to automatic mode; any other colour fixes it.
    const TTransparentMode mode = color == clDefault ? tmAuto : tmFixed;
    if (color == transparentColor_ && mode == transparentMode_) return;
    transparentColor_ = color;
    transparentMode_ = mode;
    Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode mode) {
    if (mode == transparentMode_) return;
    // Switching to tmFixed freezes the colour tmAuto gives now.
    if (mode == tmAuto) transparentColor_ = clDefault;
    else transparentColor_ = TransparentColor();
    transparentMode_ = mode;
    Changed();
}

void* TBitmap::ScanLine(int row) {
    // Row 0 is the top of the picture, the last row in memory: with 10 rows, row 0 is memory row
    // 9, so going down the picture goes back through memory. GdiFlush makes queued drawing land
    // before the caller reads or writes. Throws out of range or when empty.
    if (!dib_ || row < 0 || row >= height_)
        throw EInvalidGraphicOperation("Scan line index out of range (" + std::to_string(row) + ")");
    GdiFlush();
    return bits_ + RowBytes(width_, BitsPerPixel(format_)) * (height_ - 1 - row);
}

void TBitmap::Draw(TCanvas* canvas, const TRect& r) {
    if (!dib_ || Empty()) return;
    HDC dest = canvas->Handle();
    HDC source = Context();
    // A transparent bitmap is keyed on TransparentColor; equal sizes use BitBlt with the canvas's
    // CopyMode; other sizes stretch, with the DC's stretch mode restored after. STRETCH_ANDSCANS
    // keeps black pixels of a monochrome image when it shrinks, STRETCH_DELETESCANS simply drops
    // rows.
    if (Transparent()) {
        GdiTransparentBlt(dest, r.Left, r.Top, r.Width(), r.Height(), source, 0, 0, width_, height_,
                          ColorRef(TransparentColor()));
    } else if (r.Width() == width_ && r.Height() == height_) {
        BitBlt(dest, r.Left, r.Top, width_, height_, source, 0, 0, static_cast<DWORD>(canvas->CopyMode()));
    } else {
        const int oldMode = SetStretchBltMode(dest, format_ == pf1bit ? STRETCH_ANDSCANS : STRETCH_DELETESCANS);
        StretchBlt(dest, r.Left, r.Top, r.Width(), r.Height(), source, 0, 0, width_, height_,
                   static_cast<DWORD>(canvas->CopyMode()));
        SetStretchBltMode(dest, oldMode);
    }
}

void TBitmap::LoadFromData(std::span<const std::uint8_t> data) {
    Image image;
    // Parsed into a local image, so bad data throws and leaves this bitmap as it was; empty data
    // empties it.
    if (!data.empty()) BmpReader(data).Read(image, true);
    Replace(std::move(image));
    Changed();
}

std::vector<std::uint8_t> TBitmap::SaveToData() const {
    // Writes a file header, a 40-byte info header, the palette and the rows as stored, bottom-up
    // and BI_RGB; bitfield files were unpacked on load, so they come out as plain 32-bit. Example:
    // 2 × 2 at 24 bits has 8-byte rows, 16 pixel bytes, offset 54, a 70-byte file.
    if (!dib_ || Empty()) return {};
    GdiFlush();
    const int bpp = BitsPerPixel(format_);
    const std::size_t pixelBytes = static_cast<std::size_t>(RowBytes(width_, bpp) * height_);
    const std::size_t tableBytes = bpp <= 8 ? colors_.size() * sizeof(RGBQUAD) : 0;
    const std::size_t offset = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + tableBytes;

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfSize = static_cast<DWORD>(offset + pixelBytes);
    file.bfOffBits = static_cast<DWORD>(offset);
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width_;
    info.biHeight = height_;
    info.biPlanes = 1;
    info.biBitCount = static_cast<WORD>(bpp);
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(pixelBytes);
    info.biClrUsed = bpp <= 8 ? static_cast<DWORD>(colors_.size()) : 0;

    std::vector<std::uint8_t> data(offset + pixelBytes);
    std::memcpy(data.data(), &file, sizeof file);
    std::memcpy(data.data() + sizeof file, &info, sizeof info);
    if (tableBytes) std::memcpy(data.data() + sizeof file + sizeof info, colors_.data(), tableBytes);
    std::memcpy(data.data() + offset, bits_, pixelBytes);
    return data;
}

void TBitmap::LoadFromResourceName(HINSTANCE instance, const String& name) {
    const std::wstring wideName = ToWide(name);
    // RT_BITMAP resources hold a packed DIB, so it is read without a file header. A missing
    // resource throws EResNotFound; parse errors are thrown again with the resource name in front.
    HRSRC resource = FindResourceW(instance, wideName.c_str(), RT_BITMAP);
    HGLOBAL loaded = resource ? LoadResource(instance, resource) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) throw EResNotFound("Resource " + name + " not found");
    const DWORD size = SizeofResource(instance, resource);
    Image image;
    try {
        BmpReader(std::span(static_cast<const std::uint8_t*>(bytes), size)).Read(image, false);
    } catch (const EInvalidGraphic& e) {
        throw EInvalidGraphic("Bitmap resource " + name + ": " + e.Message);
    }
    Replace(std::move(image));
    Changed();
}

// ---- TJPEGImage -----------------------------------------------------------------------------------

namespace {

// libjpeg reports errors by calling error_exit, which must not return: it jumps back to the step that
// called libjpeg. The steps own no C++ objects, so the jump skips no destructor.
struct JpegError {
    // Kept first so the err pointer libjpeg hands back can be cast to the whole JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

void JpegOutputMessage(j_common_ptr) {}  // warnings are not printed

// The whole picture is in memory; running out of it means the data is truncated.
void JpegInitSource(j_decompress_ptr) {}
// libjpeg asks for more input only after the buffer it was given is used up; since that buffer was
// all the data, the data ended early and this raises an error.
boolean JpegFillInput(j_decompress_ptr info) {
    ERREXIT(info, JERR_INPUT_EOF);
    return FALSE;
}
void JpegSkipInput(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    // A skip past the end is an error rather than a move past the buffer; counts of zero or less
    // are ignored.
    if (static_cast<std::size_t>(count) > info->src->bytes_in_buffer) ERREXIT(info, JERR_INPUT_EOF);
    info->src->next_input_byte += count;
    info->src->bytes_in_buffer -= static_cast<std::size_t>(count);
}
void JpegTermSource(j_decompress_ptr) {}

// Keeps libjpeg's state, error handler and source manager together so the pointers libjpeg holds
// into them stay valid; `created` tells the destructor whether jpeg_destroy_decompress is needed.
struct JpegDecoder {
    jpeg_decompress_struct info{};
    JpegError error{};
    jpeg_source_mgr source{};
    bool created = false;

    JpegDecoder() = default;
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;
    ~JpegDecoder() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

// Step 1: the header. False with error.message set on failure.
bool JpegReadHeader(JpegDecoder& decoder, const std::uint8_t* data, std::size_t size) {
    decoder.info.err = jpeg_std_error(&decoder.error.manager);
    decoder.error.manager.error_exit = JpegErrorExit;
    decoder.error.manager.output_message = JpegOutputMessage;
    // setjmp sits in each step because a longjmp may return only into a function still running; a
    // later error lands here and returns false.
    if (setjmp(decoder.error.jump)) return false;
    jpeg_create_decompress(&decoder.info);
    decoder.created = true;
    // Caps libjpeg's own memory at twice the image limit.
    decoder.info.mem->max_memory_to_use = static_cast<long>(kMaxImageBytes * 2);
    decoder.source.init_source = JpegInitSource;
    decoder.source.fill_input_buffer = JpegFillInput;
    decoder.source.skip_input_data = JpegSkipInput;
    decoder.source.resync_to_restart = jpeg_resync_to_restart;
    decoder.source.term_source = JpegTermSource;
    decoder.source.next_input_byte = data;
    decoder.source.bytes_in_buffer = size;
    decoder.info.src = &decoder.source;
    jpeg_read_header(&decoder.info, TRUE);
    return true;
}

// Step 2: the pixels, as BGR rows from `top` on, `step` bytes apart.
bool JpegReadPixels(JpegDecoder& decoder, std::uint8_t* top, std::ptrdiff_t step) {
    // This step's own jump point, since the one in JpegReadHeader has returned. Writes three bytes
    // per pixel; step is negative for a bottom-up bitmap.
    if (setjmp(decoder.error.jump)) return false;
    jpeg_decompress_struct& info = decoder.info;
    jpeg_start_decompress(&info);
    JSAMPARRAY line = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                info.output_width * static_cast<JDIMENSION>(info.output_components), 1);
    const bool grey = info.output_components == 1;
    while (info.output_scanline < info.output_height) {
        // y is read before jpeg_read_scanlines, which advances output_scanline.
        const JDIMENSION y = info.output_scanline;
        jpeg_read_scanlines(&info, line, 1);
        std::uint8_t* dest = top + static_cast<std::ptrdiff_t>(y) * step;
        const JSAMPLE* source = line[0];
        for (JDIMENSION x = 0; x < info.output_width; ++x, dest += 3) {
            if (grey) {
                // Grey is copied into all three bytes; colour is swapped from RGB to the bitmap's
                // BGR.
                dest[0] = dest[1] = dest[2] = source[x];
            } else {
                dest[0] = source[3 * x + 2];
                dest[1] = source[3 * x + 1];
                dest[2] = source[3 * x];
            }
        }
    }
    return true;
}

[[noreturn]] void BadJpeg(const String& detail) {
    throw EInvalidGraphic("JPEG image is not valid: " + detail);
}

}  // namespace

TJPEGImage::TJPEGImage() : bitmap_(std::make_unique<TBitmap>()) {}

TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::Assign(TPersistent* source) {
    auto* jpeg = dynamic_cast<TJPEGImage*>(source);
    if (!jpeg) return inherited::Assign(source);
    if (jpeg == this) return;
    // The compressed bytes and the decoded bitmap are both copied, so the copy needs no decoding.
    data_ = jpeg->data_;
    bitmap_->Assign(jpeg->bitmap_.get());
    grayscale_ = jpeg->grayscale_;
    transparent_ = jpeg->transparent_;
    Changed();
}

void TJPEGImage::AssignTo(TPersistent* dest) {
    if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
        // A TBitmap destination receives the decoded picture.
        bitmap->Assign(bitmap_.get());
        return;
    }
    inherited::AssignTo(dest);
}

std::unique_ptr<TGraphic> TJPEGImage::Clone() const {
    auto copy = std::make_unique<TJPEGImage>();
    copy->Assign(const_cast<TJPEGImage*>(this));
    copy->SetModified(false);
    return copy;
}

void TJPEGImage::SetWidth(int) {
    // The size comes from the compressed data and cannot be set.
    throw EInvalidGraphicOperation("Cannot change the size of a JPEG image");
}

void TJPEGImage::SetHeight(int) {
    throw EInvalidGraphicOperation("Cannot change the size of a JPEG image");
}

void TJPEGImage::SetTransparent(bool transparent) {
    // Passed on to the decoded bitmap, which does the drawing.
    bitmap_->SetTransparent(transparent);
    inherited::SetTransparent(transparent);
}

void TJPEGImage::LoadFromData(std::span<const std::uint8_t> data) {
    // Decodes into a new bitmap and changes members only after success, so a bad file throws and
    // leaves the old picture. Grey files decode as grey, three-component ones as RGB, and others
    // are refused; the size check counts 3 bytes per pixel.
    auto bitmap = std::make_unique<TBitmap>();
    bool grayscale = false;
    if (!data.empty()) {
        auto decoder = std::make_unique<JpegDecoder>();
        if (!JpegReadHeader(*decoder, data.data(), data.size())) BadJpeg(decoder->error.message);
        jpeg_decompress_struct& info = decoder->info;
        grayscale = info.jpeg_color_space == JCS_GRAYSCALE;
        if (grayscale)
            info.out_color_space = JCS_GRAYSCALE;
        else if (info.num_components == 3)
            info.out_color_space = JCS_RGB;
        else
            BadJpeg(std::to_string(info.num_components) + " colour components are not supported");
        if (static_cast<std::int64_t>(info.image_width) * info.image_height * 3 > kMaxImageBytes)
            BadJpeg(std::to_string(info.image_width) + " x " + std::to_string(info.image_height) + " pixels is too large");
        bitmap->SetSize(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
        auto* top = static_cast<std::uint8_t*>(bitmap->ScanLine(0));
        // ScanLine(1) minus ScanLine(0) is minus one row in a bottom-up bitmap; a one-row picture
        // needs no step, so 0 is used.
        const std::ptrdiff_t step = bitmap->Height() > 1 ? static_cast<std::uint8_t*>(bitmap->ScanLine(1)) - top : 0;
        if (!JpegReadPixels(*decoder, top, step)) BadJpeg(decoder->error.message);
    }
    data_.assign(data.begin(), data.end());
    bitmap->SetTransparent(Transparent());
    bitmap_ = std::move(bitmap);
    grayscale_ = grayscale;
    Changed();
}

void TJPEGImage::Draw(TCanvas* canvas, const TRect& r) {
    // Drawing goes through the decoded bitmap, with the canvas's colours set by StretchDraw.
    canvas->StretchDraw(r, bitmap_.get());
}

// ---- TPicture -------------------------------------------------------------------------------------

TPicture::TPicture() = default;

TPicture::~TPicture() = default;

void TPicture::Changed() {
    if (OnChange) OnChange(this);
}

// Hooks the graphic's OnChange so its edits reach the picture's listeners; a null graphic empties
// the picture.
void TPicture::Take(std::unique_ptr<TGraphic> graphic) {
    graphic_ = std::move(graphic);
    if (graphic_) graphic_->OnChange = Event<&TPicture::GraphicChanged>(this);
    Changed();
}

void TPicture::GraphicChanged(TObject*) {
    Changed();
}

void TPicture::SetGraphic(TGraphic* graphic) {
    // Stores a clone, so the caller keeps ownership of the graphic it passed.
    if (graphic == graphic_.get()) return;
    Take(graphic ? graphic->Clone() : nullptr);
}

TBitmap* TPicture::Bitmap() {
    // Any graphic that is not a bitmap, or none, is replaced by a new empty bitmap, losing the
    // current picture.
    if (!dynamic_cast<TBitmap*>(graphic_.get())) Take(std::make_unique<TBitmap>());
    return static_cast<TBitmap*>(graphic_.get());
}

void TPicture::Assign(TPersistent* source) {
    // A picture source gives a clone of its graphic, a graphic gives a clone of itself, null
    // empties; other sources go to the inherited Assign.
    if (!source) return SetGraphic(nullptr);
    if (auto* picture = dynamic_cast<TPicture*>(source)) return SetGraphic(picture->Graphic());
    if (auto* graphic = dynamic_cast<TGraphic*>(source)) return SetGraphic(graphic);
    inherited::Assign(source);
}

void TPicture::LoadFromFile(const String& fileName) {
    // The extension is lower-cased, so "Photo.JPG" gives ".jpg" and a TJPEGImage. The file is
    // loaded before Take, so a failure keeps the previous graphic.
    const String extension = LowerCase(ExtractFileExt(fileName));
    std::unique_ptr<TGraphic> graphic;
    if (extension == ".bmp")
        graphic = std::make_unique<TBitmap>();
    else if (extension == ".jpg" || extension == ".jpeg")
        graphic = std::make_unique<TJPEGImage>();
    else
        throw EInvalidGraphic("Unknown picture file extension (" + extension + "): " + fileName);
    graphic->LoadFromFile(fileName);
    graphic->SetModified(false);
    Take(std::move(graphic));
}

void TPicture::SaveToFile(const String& fileName) const {
    // Throws EInvalidGraphicOperation when there is no graphic.
    if (!graphic_) throw EInvalidGraphicOperation("Cannot save an empty picture to " + fileName);
    graphic_->SaveToFile(fileName);
}

// ---- Measuring ------------------------------------------------------------------------------------

HDC ScreenCompatibleDC() {
    // A pixel of the screen's format stays selected, so colour questions and compatible bitmaps
    // get the screen's answer (a bare memory DC is monochrome).
    struct TKeptDC {
        HDC dc = nullptr;
        HBITMAP pixel = nullptr;
        HGDIOBJ previous = nullptr;
        // When either object cannot be made nothing is selected, and ScreenCompatibleDC then
        // throws.
        TKeptDC() {
            HDC screen = GetDC(nullptr);
            dc = CreateCompatibleDC(screen);
            pixel = CreateCompatibleBitmap(screen, 1, 1);
            ReleaseDC(nullptr, screen);
            if (dc && pixel)
                previous = SelectObject(dc, pixel);
        }
        ~TKeptDC() {
            if (dc) {
                if (previous) SelectObject(dc, previous);
                DeleteDC(dc);
            }
            if (pixel) DeleteObject(pixel);
        }
    };
    // One per thread, freed when the thread ends, so no two threads share the DC. Creation is
    // tried once per thread; if it failed every later call throws.
    static thread_local TKeptDC kept;
    if (!kept.dc)
        throw EOutOfMemory("Cannot create a memory device context (error " + std::to_string(GetLastError()) + ")");
    return kept.dc;
}

// Selects the font into the thread's shared DC for this object's lifetime; a null font measures
// with whatever is selected. Measures that overlap on one thread must end in reverse order so each
// restores what it replaced.
TTextMeasure::TTextMeasure(const TFont* font) : dc_(ScreenCompatibleDC()) {
    if (font)
        previous_ = SelectObject(dc_, font->Handle());
}

TTextMeasure::~TTextMeasure() {
    if (previous_)
        SelectObject(dc_, previous_);
}

TEXTMETRICW TTextMeasure::Metrics() const {
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc_, &metrics);
    return metrics;
}

TSize TTextMeasure::Extent(const String& text) const {
    const std::wstring wide = ToWide(text);
    SIZE size{};
    GetTextExtentPoint32W(dc_, wide.c_str(), static_cast<int>(wide.size()), &size);
    return TSize{size.cx, size.cy};
}

int TTextMeasure::WrappedHeight(const String& text, int width) const {
    const std::wstring wide = ToWide(text);
    // Width is at least 1; DT_CALCRECT returns the wrapped height, and DT_NOPREFIX keeps & as
    // text.
    RECT r{0, 0, std::max(width, 1), 0};
    DrawTextW(dc_, wide.c_str(), static_cast<int>(wide.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return r.bottom - r.top;
}

// The right edge of what DrawText paints of `text` in `font` (single lines, as measured into
// `measured`). Some faces paint glyphs wider than they measure them (a bitmap strike whose advances
// differ from the outline's); a label sized by the measure alone would lose its last characters.
int PaintedRightEdge(HDC reference, HFONT font, const String& text, UINT flags, const TRect& measured) {
    const std::wstring wide = ToWide(text);
    const int height = std::max(measured.Bottom, 1);
    // Leaves room for overhang: measured 50 × 16 with 4 characters gives 50 + 16 × 4 / 2 + 16 = 98
    // pixels. The negative height makes the section top-down.
    const int width = measured.Right + height * static_cast<int>(wide.size()) / 2 + 16;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(reference, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(reference);
    int right = 0;
    if (bitmap && dc && bits) {
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        HGDIOBJ oldFont = SelectObject(dc, font);
        auto* pixels = static_cast<std::uint32_t*>(bits);
        // The section is filled white and the text drawn black, then columns are scanned from the
        // right for the first pixel that is not white; 0 comes back when nothing was painted or a
        // GDI object could not be made. GdiFlush before and after keeps fill, drawing and reading
        // in order.
        std::fill(pixels, pixels + std::size_t(width) * std::size_t(height), 0x00FFFFFFu);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        RECT r{0, 0, width, height};
        GdiFlush();
        DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r, flags);
        GdiFlush();
        for (int x = width - 1; x >= 0 && right == 0; --x)
            for (int y = 0; y < height; ++y)
                if ((pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] & 0x00FFFFFFu) != 0x00FFFFFFu) {
                    right = x + 1;
                    break;
                }
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBitmap);
    }
    if (dc)
        DeleteDC(dc);
    if (bitmap)
        DeleteObject(bitmap);
    return right;
}
