// The cell drawing routines every grid shares: text in a cell (aligned, wrapped, shortened, upward),
// an image in a cell, and whether a text needs a tip; the shared bitmap they draw through.
#include "DBGridEh.h"

#include "Encoding.h"

#include <algorithm>
#include <utility>
#include <vector>

// ---- Cell drawing routines --------------------------------------------------------------------------

namespace {
// Holds the bitmap while `users` is above zero: AcquireSharedBitmap makes it when the count goes
// from 0 to 1, and ReleaseSharedBitmap drops it when the count falls back to 0.
struct SharedBitmap {
    std::unique_ptr<TBitmap> bitmap;
    int users = 0;
};
// A function-local static, so it is built on the first call and every grid reaches the same
// instance.
SharedBitmap& Shared() {
    static SharedBitmap shared;
    return shared;
}

// Maps the cell alignment to the horizontal text flag; taLeftJustify and any other value fall to
// tfLeft.
TTextFormat AlignmentFormat(TAlignment alignment) {
    switch (alignment) {
    case taRightJustify: return TTextFormat{tfRight};
    case taCenter: return TTextFormat{tfCenter};
    default: return TTextFormat{tfLeft};
    }
}

// Draws `text` wrapped into `rect` of `canvas` (the word-wrap method).
void DrawWrapped(TCanvas* canvas, TRect rect, bool fillRect, int dx, int dy, const String& text, TAlignment alignment,
                 TTextLayout layout, bool endEllipsis, bool rightToLeft) {
    if (fillRect) canvas->FillRect(rect);
    // The text box is inset by dx on the left and right and by dy at the top only; the bottom edge
    // stays where it is.
    TRect r{rect.Left + dx, rect.Top + dy, rect.Right - dx, rect.Bottom};
    TTextFormat format = AlignmentFormat(alignment) + TTextFormat{tfWordBreak, tfNoPrefix};
    if (endEllipsis) format.Include(tfEndEllipsis);
    if (rightToLeft) format.Include(tfRtlReading);
    // For centre and bottom layouts the text is first measured with tfCalcRect on a copy, so `r`
    // keeps its width. The top is never moved above the dy inset, so text taller than the cell
    // starts at the top. Example: Top 0, Bottom 20, dy 2, text height 10 gives Top = max(2, 5) = 5
    // centred, and max(2, 8) = 8 at the bottom.
    if (layout != tlTop) {
        TRect measure = r;
        canvas->TextRect(measure, text, format + TTextFormat{tfCalcRect});
        const int textHeight = measure.Height();
        if (layout == tlCenter)
            r.Top = std::max(r.Top, (rect.Top + rect.Bottom - textHeight) / 2);
        else
            r.Top = std::max(r.Top, rect.Bottom - dy - textHeight);
    }
    // With a horizontal inset the box reaches one pixel below the cell.
    if (dx > 0) r.Bottom += 1;
    // A clear brush keeps TextRect from painting a background over what FillRect or the caller
    // already drew; the caller's brush style is put back afterwards.
    const TBrushStyle saved = canvas->Brush()->Style();
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextRect(r, text, format);
    canvas->Brush()->SetStyle(saved);
}

// `scopes` counts the live TCellColourMemo objects, `dc` is the device the answers were given for,
// and `answers` pairs each colour asked about with whether the device showed it exactly. The pairs
// are searched in order.
struct ExactColourAnswers {
    int scopes = 0;
    HDC dc = nullptr;
    std::vector<std::pair<COLORREF, bool>> answers;
};

ExactColourAnswers& ColourAnswers() {
    static ExactColourAnswers answers;
    return answers;
}

// A colour counts as exact when GetNearestColor gives back the same COLORREF. Outside any memo
// scope the device is asked every time. Inside one, answers are cached, and a different device
// context empties the cache first.
bool ExactBrushColour(TCanvas* canvas) {
    const COLORREF wanted = static_cast<COLORREF>(ColorToRGB(canvas->Brush()->Color()));
    const HDC dc = canvas->Handle();
    ExactColourAnswers& memo = ColourAnswers();
    if (memo.scopes == 0) return GetNearestColor(dc, wanted) == wanted;
    if (memo.dc != dc) {
        memo.dc = dc;
        memo.answers.clear();
    }
    for (const auto& [colour, exact] : memo.answers)
        if (colour == wanted) return exact;
    const bool exact = GetNearestColor(dc, wanted) == wanted;
    memo.answers.emplace_back(wanted, exact);
    return exact;
}

}  // namespace

// Nested memos share one cache; only the count grows.
TCellColourMemo::TCellColourMemo() { ++ColourAnswers().scopes; }

// The cache is emptied only when the outermost memo ends.
TCellColourMemo::~TCellColourMemo() {
    ExactColourAnswers& memo = ColourAnswers();
    if (--memo.scopes > 0) return;
    memo.dc = nullptr;
    memo.answers.clear();
}

// The post-increment test makes the bitmap only for the first user. Later users get the same
// pointer, at whatever size the previous user left it.
TBitmap* AcquireSharedBitmap() {
    SharedBitmap& shared = Shared();
    if (shared.users++ == 0) shared.bitmap = std::make_unique<TBitmap>();
    return shared.bitmap.get();
}

// A release with no users is ignored, so the count never goes below zero.
void ReleaseSharedBitmap() {
    SharedBitmap& shared = Shared();
    if (shared.users == 0) return;
    if (--shared.users == 0) shared.bitmap.reset();
}

int SharedBitmapUsers() { return Shared().users; }

// Starting from an empty rect, tfCalcRect widens `r` to the single-line text's extent, measured by
// the same call that draws rather than by TextWidth.
int MeasureTextWidth(TCanvas* canvas, const String& text) {
    TRect r{0, 0, 0, 0};
    canvas->TextRect(r, text, TTextFormat{tfCalcRect, tfNoPrefix, tfSingleLine});
    return r.Width();
}

// Passes the canvas's TextWidth as the measure to the other ShortenTextToWidth overload.
String ShortenTextToWidth(const String& text, TCanvas* canvas, int maxWidth) {
    return ShortenTextToWidth(text, [canvas](const String& t) { return canvas->TextWidth(t); }, maxWidth);
}

void DrawCellText(TCanvas* canvas, const TRect& rect, bool fillRect, int dx, int dy, const String& text,
                  TAlignment alignment, TTextLayout layout, bool multiLine, bool endEllipsis, bool rightToLeft) {
    // When the device cannot show the brush colour exactly, the text is drawn on the shared bitmap
    // and copied across. On this path the background is always filled and the text always goes
    // through DrawWrapped, whatever `fillRect` and `multiLine` say.
    if (!ExactBrushColour(canvas)) {
        // Through the shared bitmap, so the background is the brush's own dithering.
        TBitmap* bitmap = AcquireSharedBitmap();
        try {
            // The bitmap only grows and keeps the largest size asked for so far. Example: a 100x18
            // bitmap and an 80x20 cell give 100x20.
            const int w = std::max(bitmap->Width(), rect.Width());
            const int h = std::max(bitmap->Height(), rect.Height());
            if (w != bitmap->Width() || h != bitmap->Height()) bitmap->SetSize(w, h);
            TCanvas* b = bitmap->Canvas();
            b->SetFont(canvas->Font());
            b->Brush()->Assign(canvas->Brush());
            const TRect local{0, 0, rect.Width(), rect.Height()};
            b->FillRect(local);
            DrawWrapped(b, local, false, dx, dy, text, alignment, layout, endEllipsis, rightToLeft);
            // Only the cell-sized top-left part of the bitmap is copied.
            canvas->CopyRect(rect, b, local);
        } catch (...) {
            ReleaseSharedBitmap();
            throw;
        }
        ReleaseSharedBitmap();
        return;
    }
    if (multiLine) {
        DrawWrapped(canvas, rect, fillRect, dx, dy, text, alignment, layout, endEllipsis, rightToLeft);
        return;
    }
    String shown = text;
    // The width left for the text is the cell width less the left inset.
    if (endEllipsis) shown = ShortenTextToWidth(text, canvas, rect.Width() - dx);
    const TFontStyles style = canvas->Font()->Style();
    // Centred or right-justified bold or italic text is measured through MeasureTextWidth;
    // everything else uses TextWidth.
    const bool measured = alignment != taLeftJustify && (style.Contains(fsBold) || style.Contains(fsItalic));
    // Left-justified text at the top needs no measuring: a cell is measured only where it places the text.
    const auto width = [&] { return measured ? MeasureTextWidth(canvas, shown) : canvas->TextWidth(shown); };
    // Plain right-justified text is placed by its right end, which the DC finds while it draws.
    const bool placedByRightEnd = alignment == taRightJustify && !measured;
    int x;
    switch (alignment) {
    // Example: with Right 100 and a measured width 40, x = 57. When placed by its right end, x =
    // 97 and TA_RIGHT makes that the text's right edge.
    case taRightJustify: x = placedByRightEnd ? rect.Right - 3 : rect.Right - width() - 3; break;
    // Example: Left 10, Right 110, width 40 gives x = 10 + 50 - 20 = 40.
    case taCenter: x = rect.Left + (rect.Right - rect.Left) / 2 - width() / 2; break;
    default: x = rect.Left + dx; break;
    }
    int y = rect.Top + dy;
    if (layout == tlCenter || layout == tlBottom) {
        // Empty text is measured as "W", so it gets the font's line height.
        const int textHeight = canvas->TextHeight(shown.empty() ? String("W") : shown);
        // The text moves only when it fits below the top inset; otherwise it stays at Top + dy.
        // Example: Top 0, Bottom 20, dy 2, height 14 fits (14 < 18), giving y = 3 centred or y = 6
        // at the bottom.
        if (textHeight < rect.Height() - dy) {
            if (layout == tlCenter) y = (rect.Top + rect.Bottom - textHeight) / 2;
            if (layout == tlBottom) y = rect.Bottom - textHeight;
        }
    }
    const TBrushStyle saved = canvas->Brush()->Style();
    if (!fillRect) canvas->Brush()->SetStyle(bsClear);
    if (placedByRightEnd) {
        const HDC dc = canvas->Handle();
        // The device's previous alignment is restored straight after, so later drawing on the same
        // DC is not right-anchored.
        const UINT oldAlign = SetTextAlign(dc, TA_RIGHT | TA_TOP | TA_NOUPDATECP);
        canvas->TextRect(rect, x, y, shown);
        SetTextAlign(dc, oldAlign);
    } else {
        canvas->TextRect(rect, x, y, shown);
    }
    canvas->Brush()->SetStyle(saved);
}

// Escapement and orientation are in tenths of a degree, so 900 turns the text 90 degrees to read
// bottom to top. Bold maps to weight 700 and anything else to 400.
LOGFONTW UpwardFontDescription(const TCustomFont* font) {
    LOGFONTW lf{};
    lf.lfHeight = font->Height();
    lf.lfWidth = 0;
    lf.lfEscapement = 900;
    lf.lfOrientation = 900;
    lf.lfWeight = font->Style().Contains(fsBold) ? 700 : 400;
    lf.lfItalic = font->Style().Contains(fsItalic);
    lf.lfUnderline = font->Style().Contains(fsUnderline);
    lf.lfStrikeOut = font->Style().Contains(fsStrikeOut);
    lf.lfCharSet = font->Charset();
    // Asks the font mapper to choose only TrueType fonts.
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = font->Pitch() == fpVariable ? VARIABLE_PITCH
                          : font->Pitch() == fpFixed  ? FIXED_PITCH
                                                      : DEFAULT_PITCH;
    // A face named "Default" in any letter case becomes the named face. At most LF_FACESIZE - 1
    // characters are copied, so the zeroed last element stays the terminator.
    const std::wstring name = ToWide(SameText(font->Name(), "Default") ? String("MS Sans Serif") : font->Name());
    wcsncpy(lf.lfFaceName, name.c_str(), LF_FACESIZE - 1);
    return lf;
}

// The returned handle belongs to the caller.
HFONT MakeUpwardFont(const TCustomFont* font) {
    const LOGFONTW lf = UpwardFontDescription(font);
    return CreateFontIndirectW(&lf);
}

int DrawCellTextUpward(TCanvas* canvas, const TRect& rect, bool fillRect, int dx, int dy, const String& text,
                       TAlignment alignment, TTextLayout layout, bool measureOnly) {
    // The canvas font is copied before the rotated handle goes in, and is restored on both the
    // normal and the exception path.
    auto saved = std::make_unique<TFont>();
    saved->Assign(canvas->Font());
    int length = 0;
    try {
        canvas->Font()->SetHandle(MakeUpwardFont(saved.get()));
        HDC dc = canvas->Handle();
        const TSize extent = canvas->TextExtent(text);
        length = extent.cx;
        // Italic text leans, which adds tmHeight * run / rise to the length. Example: height 16,
        // run 1, rise 4 adds 4. The first call only asks for the buffer size, and a zero rise is
        // skipped.
        if (saved->Style().Contains(fsItalic)) {
            const UINT size = GetOutlineTextMetricsW(dc, 0, nullptr);
            if (size > 0) {
                std::vector<unsigned char> buffer(size);
                auto* metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
                if (GetOutlineTextMetricsW(dc, size, metrics) && metrics->otmsCharSlopeRise != 0)
                    length += metrics->otmTextMetrics.tmHeight * metrics->otmsCharSlopeRun / metrics->otmsCharSlopeRise;
            }
        }
        if (!measureOnly) {
            const int textHeight = extent.cy;
            int x;
            switch (alignment) {
            // For turned text the line height lies across the cell, so it is what gets aligned
            // horizontally.
            case taRightJustify: x = rect.Right - textHeight; break;
            case taCenter: x = (rect.Left + rect.Right - textHeight) / 2; break;
            default: x = rect.Left + dx; break;
            }
            // Upwards: the bottom is where the text starts.
            int y;
            switch (layout) {
            // `y` is where the text starts, at its bottom end. Example: Top 0, Bottom 100, length
            // 40 centred gives y = 70. tlBottom ends the text dy below the top; tlTop and the
            // other layouts start it dy above the bottom.
            case tlCenter: y = (rect.Top + rect.Bottom + length) / 2; break;
            case tlBottom: y = rect.Top + length + dy; break;
            default: y = rect.Bottom - dy; break;
            }
            const TBrushStyle brush = canvas->Brush()->Style();
            if (!fillRect) canvas->Brush()->SetStyle(bsClear);
            canvas->TextRect(rect, x, y, text);
            canvas->Brush()->SetStyle(brush);
        }
    } catch (...) {
        canvas->SetFont(saved.get());
        throw;
    }
    canvas->SetFont(saved.get());
    return length;
}

// `images` takes precedence over `bitmap`. With neither, or a zero size, nothing is drawn.
void DrawImageInCell(const TGridImagesEh* images, TBitmap* bitmap, TCanvas* canvas, TAlignment alignment, int dx,
                     int imageIndex, const TRect& rect) {
    const int w = images ? images->Width() : (bitmap ? bitmap->Width() : 0);
    const int h = images ? images->Height() : (bitmap ? bitmap->Height() : 0);
    if (w <= 0 || h <= 0) return;
    int x;
    switch (alignment) {
    // dx is added in every alignment. Example: right-justified with Right 100, width 16, dx 2
    // gives x = 86.
    case taRightJustify: x = rect.Right - w + dx; break;
    case taCenter: x = (rect.Left + rect.Right - w) / 2 + dx; break;
    default: x = rect.Left + dx; break;
    }
    // Images are always centred vertically.
    const int y = (rect.Top + rect.Bottom - h) / 2;
    auto draw = [&] {
        if (images)
            images->Draw(canvas, x, y, imageIndex);
        else
            canvas->Draw(x, y, bitmap);
    };
    // An image lying wholly inside the cell is drawn without touching the clip region.
    if (x >= rect.Left && y >= rect.Top && x + w <= rect.Right && y + h <= rect.Bottom) {
        draw();
        return;
    }
    HDC dc = canvas->Handle();
    // GetClipRgn returns 1 only when the DC has a clip region. Otherwise, selecting nullptr
    // afterwards removes the clip. The saved region is deleted on both paths.
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    const bool hadClip = GetClipRgn(dc, saved) == 1;
    IntersectClipRect(dc, rect.Left, rect.Top, rect.Right, rect.Bottom);
    try {
        draw();
    } catch (...) {
        SelectClipRgn(dc, hadClip ? saved : nullptr);
        DeleteObject(saved);
        throw;
    }
    SelectClipRgn(dc, hadClip ? saved : nullptr);
    DeleteObject(saved);
}

bool TextNeedsHint(TCanvas* canvas, const TRect& cell, int dx, int dy, const String& text, bool wordWrap,
                   UINT extraFlags, int& needWidth, int& needHeight) {
    // The available width is at least 1 pixel. Example: a 60x20 cell with dx 2 and dy 2 gives a
    // box 56 wide; a tip is needed past width 56 or height 19.
    const int boxWidth = std::max(1, cell.Width() - dx - 2);
    RECT r{0, 0, boxWidth, 0};
    const std::wstring wide = ToWide(text);
    HDC dc = canvas->Handle();
    canvas->TextWidth("W");  // the canvas's font into the DC
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r,
              DT_CALCRECT | DT_NOPREFIX | (wordWrap ? DT_WORDBREAK : 0) | extraFlags);
    needWidth = r.right - r.left;
    needHeight = r.bottom - r.top;
    return needWidth > boxWidth || needHeight > cell.Height() - dy + 1;
}

// Only messages numbered exactly `msg` are looked at. A removed WM_QUIT is posted again with its
// exit code so the quit is not lost.
void DropQueuedMessage(HWND window, UINT msg) {
    MSG queued;
    if (PeekMessageW(&queued, window, msg, msg, PM_REMOVE) && queued.message == WM_QUIT)
        PostQuitMessage(static_cast<int>(queued.wParam));
}
