// The data grid's image lists, its cell text and image drawing routines (DBGridEhImages.cpp,
// DBGridEhDrawing.cpp) and its tip window (DBGridEhTips.cpp).
//
// Classes in this file:
//   TGridImagesEh            a small masked image list over the system's (indicator, sort markers)
//   TCellColourMemo          the exact-colour answers of one paint
//   TToolTipsWindow          the tip over a cell whose text does not fit, in the cell's font
#pragma once

#include "Controls.h"
#include "DBGridEhCore.h"
#include "DBGridEhLayoutCore.h"
#include "Grids.h"
#include "HintWindow.h"
#include "ImgList.h"

#include <commctrl.h>

#include <memory>
#include <vector>

class TCustomDBGridEh;

// ---- Images ---------------------------------------------------------------------------------------

class TGridImagesEh {
public:
    TGridImagesEh(int width, int height);
    ~TGridImagesEh();
    TGridImagesEh(const TGridImagesEh&) = delete;
    TGridImagesEh& operator=(const TGridImagesEh&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Count() const;
    // Adds (or, at `replaceIndex`, replaces) a bitmap whose `mask` colour is transparent.
    int AddMasked(HBITMAP bitmap, TColor mask);
    void ReplaceMasked(int index, HBITMAP bitmap, TColor mask);
    void Draw(TCanvas* canvas, int x, int y, int index) const;
    HIMAGELIST Handle() const { return list_; }

private:
    HIMAGELIST list_ = nullptr;
    int width_;
    int height_;
};

// ---- Cell drawing routines --------------------------------------------------------------------------

// The off-screen bitmap that every grid shares: made for the first user, freed with the last.
TBitmap* AcquireSharedBitmap();
void ReleaseSharedBitmap();
int SharedBitmapUsers();

void DrawCellText(TCanvas* canvas, const TRect& rect, bool fillRect, int dx, int dy, const String& text,
                  TAlignment alignment, TTextLayout layout, bool multiLine, bool endEllipsis, bool rightToLeft);
// While one lives, DrawCellText asks the device once per colour whether it shows the colour exactly
// (a paint keeps its device context and the bitmap in it; the answers go with the scope).
class TCellColourMemo {
public:
    TCellColourMemo();
    ~TCellColourMemo();
    TCellColourMemo(const TCellColourMemo&) = delete;
    TCellColourMemo& operator=(const TCellColourMemo&) = delete;
};
// Draws `text` reading upwards and answers the length it needs; `measureOnly` draws nothing.
int DrawCellTextUpward(TCanvas* canvas, const TRect& rect, bool fillRect, int dx, int dy, const String& text,
                       TAlignment alignment, TTextLayout layout, bool measureOnly);
// The text shortened with "..." (whole characters) until it fits `maxWidth` on the canvas.
String ShortenTextToWidth(const String& text, TCanvas* canvas, int maxWidth);
// A font turned by 90 degrees like `font` (the caller deletes it).
HFONT MakeUpwardFont(const TCustomFont* font);
// The logical font MakeUpwardFont makes.
LOGFONTW UpwardFontDescription(const TCustomFont* font);
// An image of `images` (or `bitmap` when there are none) in `rect`, clipped to it.
void DrawImageInCell(const TGridImagesEh* images, TBitmap* bitmap, TCanvas* canvas, TAlignment alignment, int dx,
                     int imageIndex, const TRect& rect);
// Whether `text` overflows its cell; answers the width and height it needs.
bool TextNeedsHint(TCanvas* canvas, const TRect& cell, int dx, int dy, const String& text, bool wordWrap,
                   UINT extraFlags, int& needWidth, int& needHeight);
int MeasureTextWidth(TCanvas* canvas, const String& text);
// Removes one queued `msg` of `window`; a WM_QUIT removed is posted again.
void DropQueuedMessage(HWND window, UINT msg);

// ---- Tool tips ------------------------------------------------------------------------------------

// The grid's tip window: the text of a cell that does not fit, in the cell's own font with the
// window text colour.
class TToolTipsWindow : public THintWindow {
public:
    TToolTipsWindow();
    ~TToolTipsWindow() override;
    // The font of the cell the next tip is for (nullptr: the system's tip font).
    void SetCellFont(const TCustomFont* font);
    TRect CalcHintRect(const String& text) override;

private:
    std::unique_ptr<TFont> font_;
    const TCustomFont* cellFont_ = nullptr;
};
