/*
 * Skins three common controls: the track bar through the control's own custom-draw notifications,
 * and the up-down and progress controls by painting the whole control into an off-screen 24-bit
 * bitmap and copying it in one blit. Mouse messages on the up-down set or clear the pressed and
 * hot bits in ButtonState and repaint at once through PaintNow, so the drawn state follows the
 * mouse without waiting for WM_PAINT. The progress bar is laid out horizontally and turned
 * afterwards when it is vertical. AttachUpDown gives other skinners an up-down skinner that they
 * own and must free themselves.
 */
#include "SkinRangeControls.h"

#include "AppSkinForm.h"
#include "SkinBitmapUtils.h"
#include "SkinImageDraw.h"
#include "SkinManage.h"

#include "Messages.h"

#include <commctrl.h>

#include <algorithm>

using namespace skinrules;

namespace {

// True only when the element exists and its image holds pixels; a missing element and an empty
// image count alike.
bool HasPicture(const TSkinElement& e) { return e && !e->Image->Empty(); }

void FillRectColour(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

}  // namespace

// Buddy and Horizontal are set before AttachWindow, so the skinner already knows its layout when
// it first paints.
TSkinControl* AttachUpDown(HWND window, TSkinData* skinData, TAppSkinForm* form, bool buddy, bool horizontal) {
    auto* skinner = new TSkinUpDown(nullptr);
    skinner->AfterConstruction();
    skinner->Buddy = buddy;
    skinner->Horizontal = horizontal;
    skinner->AttachWindow(window, skinData, form, nullptr);
    // The caller owns it, not the form skinner's list.
    if (form) form->Skinners().Remove(skinner);
    return skinner;
}

// ---- Track bar ----

void TSkinTrackBar::AttachControl(TAppSkinForm* form, TSkinData* skinData, bool changeColor, TCanvas* canvas) {
    TSkinControl::AttachControl(form, skinData, changeColor, canvas);
    // The redraw also covers the frame and erases, so the new skin replaces everything the control
    // painted before.
    RefreshSkin();
}

void TSkinTrackBar::RefreshSkin() {
    if (Handle) RedrawWindow(Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

// Returning false means the message is handled here with m.Result set. Returning true passes it
// on. Notifications other than custom draw are passed on without reaching the base class.
bool TSkinTrackBar::BeforeMessage(TMessage& m) {
    // The engine's ready signal (SM_SKINREADY) has CN_NOTIFY's number and carries no NMHDR.
    const NMHDR* header = m.Msg == WM_NOTIFY || m.Msg == CN_NOTIFY ? ReflectedNotifyHeader(m) : nullptr;
    if (header) {
        if (header->code == static_cast<UINT>(NM_CUSTOMDRAW)) {
            m.Result = CustomDraw(*reinterpret_cast<NMCUSTOMDRAW*>(m.LParam));
            return false;
        }
        return true;
    }
    return TSkinControl::BeforeMessage(m);
}

// The prepaint stage asks for per-part notifications. The thumb is always drawn here, from the
// skin or as a plain rectangle. Tick marks are left to the control. The channel is left to the
// control only when the skin has no channel image.
LRESULT TSkinTrackBar::CustomDraw(NMCUSTOMDRAW& draw) {
    if (draw.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (draw.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
    switch (draw.dwItemSpec) {
    case TBCD_TICS: return CDRF_DODEFAULT;
    case TBCD_THUMB: DrawThumb(draw.hdc); return CDRF_SKIPDEFAULT;
    case TBCD_CHANNEL: return DrawChannel(draw.hdc) ? CDRF_SKIPDEFAULT : CDRF_DODEFAULT;
    default: return CDRF_DODEFAULT;
    }
}

void TSkinTrackBar::DrawThumb(HDC dc) {
    if (!Handle || !IsWindow(Handle)) return;
    RECT r{};
    SendMessageW(Handle, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&r));
    const bool vertical = (Style() & TBS_VERT) != 0;
    // A vertical bar uses the vertical thumb only when it has a picture. Otherwise it falls back
    // to the horizontal strip.
    TDataSkinObject* strip = vertical && HasPicture(SkinData->TrackThumbVert) ? SkinData->TrackThumbVert.get()
                                                                                : SkinData->TrackThumbHorz.get();
    if (strip && !strip->Image->Empty()) {
        DrawFrame(dc, TRect(r.left, r.top, r.right, r.bottom), strip->Image, true, 5, 2);
        return;
    }
    // Fallback thumb: a white rectangle outlined in ButtonShadow. The old pen and brush are
    // selected back before the pen is deleted.
    HPEN pen = CreatePen(PS_SOLID, 1, static_cast<COLORREF>(ColorToRGB(SkinData->ButtonShadow)));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// Draws a three-part image: both ends are copied at their own size and the middle is stretched
// between them. Returns false when there is no image, so the control draws its default channel.
bool TSkinTrackBar::DrawChannel(HDC dc) {
    RECT r{};
    SendMessageW(Handle, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&r));
    RECT client{};
    GetClientRect(Handle, &client);
    const bool vertical = (Style() & TBS_VERT) != 0;
    TDataSkinObject* e = vertical ? SkinData->TrackVert.get() : SkinData->Track.get();
    if (!e || e->Image->Empty()) return false;
    TBitmap* image = e->Image;
    HDC src = image->Canvas()->Handle();
    const int iw = image->Width(), ih = image->Height();
    SetStretchBltMode(dc, COLORONCOLOR);
    if (vertical) {
        const RECT v{r.top, r.left, r.bottom, r.right};  // the channel's axes swapped
        const int width = v.right - v.left, height = v.bottom - v.top;
        const int x = v.left + std::max((width - iw) / 2, 0);
        // Each end is capped so the two together never exceed the image. For example, with ih 10,
        // TopHeight 6 and BottomHeight 6, top is 6 and bottom is min(6, 4) = 4, leaving a source
        // middle of max(0, 1) = 1 row.
        const int top = std::min(e->TopHeight, ih), bottom = std::min(e->BottomHeight, ih - top);
        const int w = std::min(iw, width);
        BitBlt(dc, x, v.top, w, top, src, 0, 0, SRCCOPY);
        BitBlt(dc, x, v.bottom - bottom, w, bottom, src, 0, ih - bottom, SRCCOPY);
        // The source extent is at least 1, so a fully used image still gives StretchBlt a
        // non-empty source.
        StretchBlt(dc, x, v.top + top, w, std::max(height - top - bottom, 0), src, 0, top, w,
                   std::max(ih - top - bottom, 1), SRCCOPY);
        return true;
    }
    const int width = r.right - r.left, height = r.bottom - r.top;
    // Centres the image on the channel. For example, a 4-pixel channel at top 20 with a 10-pixel
    // image gives y = 20 + (4 - 10) / 2 = 17.
    int y = r.top + (height - ih) / 2;
    // The upper bound is raised to client.top when the image is taller than the client area, so
    // the clamp's low bound never exceeds its high bound and the image starts at the client top.
    y = std::clamp(y, static_cast<int>(client.top), std::max<int>(client.bottom - ih, client.top));
    const int left = std::min(e->LeftWidth, iw), right = std::min(e->RightWidth, iw - left);
    BitBlt(dc, r.left, y, left, ih, src, 0, 0, SRCCOPY);
    BitBlt(dc, r.right - right, y, right, ih, src, iw - right, 0, SRCCOPY);
    StretchBlt(dc, r.left + left, y, std::max(width - left - right, 0), ih, src, left, 0,
               std::max(iw - left - right, 1), ih, SRCCOPY);
    return true;
}

// ---- Up-down ----

void TSkinUpDown::PaintNow() {
    // Paints straight into a window DC instead of invalidating. Any exception from PaintSkin is
    // swallowed, so the DC is always released.
    if (!Handle || !IsWindow(Handle)) return;
    HDC dc = GetDC(Handle);
    if (!dc) return;
    RECT c{};
    GetClientRect(Handle, &c);
    try {
        PaintSkin(dc, TRect(0, 0, c.right, c.bottom));
    } catch (...) {
    }
    ReleaseDC(Handle, dc);
}

bool TSkinUpDown::BeforeMessage(TMessage& m) {
    switch (m.Msg) {
    case WM_PAINT: PaintMessage(m); return false;
    // A window attached without a VCL control is filled white here. Either way the erase is
    // reported done, because PaintSkin covers the whole client area.
    case WM_ERASEBKGND:
        if (!Control) {
            RECT c{};
            GetClientRect(Handle, &c);
            FillRectColour(reinterpret_cast<HDC>(m.WParam), c, RGB(255, 255, 255));
        }
        m.Result = 1;
        return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The pressed bit is set after the control's default handling of the press, and cleared
        // before its handling of the release. Each case then repaints at once.
        CallDefault(m);
        ButtonState |= bsPressed;
        PaintNow();
        return false;
    case WM_LBUTTONUP:
        ButtonState &= ~bsPressed;
        CallDefault(m);
        PaintNow();
        return false;
    default: return TSkinControl::BeforeMessage(m);
    }
}

void TSkinUpDown::AfterMessage(TMessage& m) {
    switch (m.Msg) {
    case WM_MOUSEMOVE:
        ButtonState |= bsHot;
        // Asks for WM_MOUSELEAVE, which clears the hot bit again.
        TrackMouseLeave(Handle);
        PaintNow();
        break;
    case WM_MOUSELEAVE:
        ButtonState &= ~bsHot;
        PaintNow();
        break;
    default: TSkinControl::AfterMessage(m); break;
    }
}

// arrow is 0 up, 1 down, 2 left or 3 right, as the fallback triangles show. Arrows 0 and 1 take
// the vertical element and 2 and 3 the horizontal one.
void TSkinUpDown::PaintHalf(HDC dc, const TRect& r, int arrow, int state) {
    TDataSkinObject* e = arrow <= 1 ? SkinData->UpDownVert.get() : SkinData->UpDownHorz.get();
    if (e && !e->Image->Empty()) {
        // Frames 1-4: the up (left) arrow's states; 5-8: the down (right) arrow's.
        const int frame = state + (arrow % 2 == 1 ? 4 : 0);
        // For example, the down arrow (1) in state 2 uses frame 6.
        DrawFitted(dc, r, e->Image, false, e->Tile == 1, e->Trans == 1, e->FrameCount, frame, e->Margins());
        auto* border = dynamic_cast<TDataSkinBorder*>(e);
        TBitmap* glyphs = border ? border->Image2 : nullptr;
        // The optional glyph strip holds four frames, one per arrow, picked by arrow + 1.
        if (glyphs && !glyphs->Empty()) DrawCentred(dc, r, glyphs, true, 4, arrow + 1);
        return;
    }
    // Fallback: states 2 and 4 are drawn sunk, in ButtonShadow rather than ButtonFace.
    const bool down = state == 2 || state == 4;
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(down ? SkinData->ButtonShadow : SkinData->ButtonFace)));
    HPEN pen = CreatePen(PS_SOLID, 1, static_cast<COLORREF>(ColorToRGB(SkinData->ButtonDkShadow)));
    HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
    Rectangle(dc, r.Left, r.Top, r.Right, r.Bottom);
    // A small triangle pointing the arrow's way.
    const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    POINT p[3];
    switch (arrow) {
    case 0: p[0] = {cx - 3, cy + 1}; p[1] = {cx + 3, cy + 1}; p[2] = {cx, cy - 2}; break;
    case 1: p[0] = {cx - 3, cy - 1}; p[1] = {cx + 3, cy - 1}; p[2] = {cx, cy + 2}; break;
    case 2: p[0] = {cx + 1, cy - 3}; p[1] = {cx + 1, cy + 3}; p[2] = {cx - 2, cy}; break;
    default: p[0] = {cx - 1, cy - 3}; p[1] = {cx - 1, cy + 3}; p[2] = {cx + 2, cy}; break;
    }
    HBRUSH dark = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(SkinData->ButtonDkShadow)));
    SelectObject(dc, dark);
    Polygon(dc, p, 3);
    // Restoring the original brush also deselects the dark brush, so all three objects can be
    // deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(dark);
    DeleteObject(pen);
}

void TSkinUpDown::PaintSkin(HDC dc, const TRect& rect) {
    TRect r = rect;
    // With a buddy, the whole area is first whitened. The drawn part is then pulled in until it
    // sits at least three pixels inside the parent's client edges. For example, a top gap of 1
    // moves r.Top down by 2; a gap of 3 or more changes nothing.
    if (Buddy) {
        RECT all{rect.Left, rect.Top, rect.Right, rect.Bottom};
        FillRectColour(dc, all, RGB(255, 255, 255));
        // Three pixels off the edit's top, right and bottom edges.
        if (HWND parent = GetParent(Handle)) {
            RECT mine{}, edit{};
            GetWindowRect(Handle, &mine);
            GetClientRect(parent, &edit);
            MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&edit), 2);
            r.Top += std::max(0, 3 - static_cast<int>(mine.top - edit.top));
            r.Right -= std::max(0, 3 - static_cast<int>(edit.right - mine.right));
            r.Bottom -= std::max(0, 3 - static_cast<int>(edit.bottom - mine.bottom));
        }
    }
    if (r.Width() <= 0 || r.Height() <= 0) return;
    TBitmap buffer;
    buffer.SetPixelFormat(pf24bit);
    buffer.SetSize(r.Width(), r.Height());
    HDC bdc = buffer.Canvas()->Handle();
    const TRect all(0, 0, r.Width(), r.Height());
    FillColor(bdc, all, SkinData->ButtonFace);
    const bool disabled = (Style() & WS_DISABLED) != 0;
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(Handle, &cursor);
    // Moves the cursor from client coordinates into the trimmed buffer's coordinates, so hit tests
    // match the halves drawn in it.
    cursor.x -= r.Left - rect.Left;
    cursor.y -= r.Top - rect.Top;
    const bool horizontal = Horizontal || (Style() & UDS_HORZ) != 0;
    const bool pressed = (ButtonState & bsPressed) != 0, hot = (ButtonState & bsHot) != 0;
    TRect first = all, second = all;
    // The first half gets the smaller share of an odd size: a 15-pixel height splits 7 and 8.
    if (horizontal) first.Right = second.Left = all.Width() / 2;
    else first.Bottom = second.Top = all.Height() / 2;
    auto under = [&](const TRect& h) {
        return cursor.x >= h.Left && cursor.x < h.Right && cursor.y >= h.Top && cursor.y < h.Bottom;
    };
    PaintHalf(bdc, first, horizontal ? 2 : 0, UpDownHalfState(disabled, under(first), pressed, hot));
    PaintHalf(bdc, second, horizontal ? 3 : 1, UpDownHalfState(disabled, under(second), pressed, hot));
    // Ensures the queued GDI drawing into the buffer is finished before it is copied.
    GdiFlush();
    BitBlt(dc, r.Left, r.Top, r.Width(), r.Height(), bdc, 0, 0, SRCCOPY);
}

// ---- Progress ----

bool TSkinProgress::BeforeMessage(TMessage& m) {
    switch (m.Msg) {
    case WM_PAINT:
        // Without a progress picture the control paints itself. The erase is still suppressed
        // below in every case.
        if (!HasPicture(SkinData->Progress)) return true;
        PaintMessage(m);
        m.Result = 0;
        return false;
    case WM_ERASEBKGND: m.Result = 1; return false;
    default: return TSkinControl::BeforeMessage(m);
    }
}

void TSkinProgress::PaintSkin(HDC dc, const TRect& rect) {
    TDataSkinObject* e = SkinData->Progress.get();
    if (!e || e->Image->Empty() || rect.Width() <= 0 || rect.Height() <= 0) return;
    const bool vertical = (Style() & PBS_VERTICAL) != 0;
    // A vertical bar is built lying down, with width and height swapped, and turned by RotateLeft
    // before the copy.
    const int width = vertical ? rect.Height() : rect.Width(), height = vertical ? rect.Width() : rect.Height();
    TBitmap bar;
    bar.SetPixelFormat(pf24bit);
    bar.SetSize(width, height);
    HDC bdc = bar.Canvas()->Handle();
    const TRect all(0, 0, width, height);
    FillColor(bdc, all, SkinData->ButtonFace);
    // Chunks whenever the element's Style asks for anything but the plain bar (the element then
    // holds one frame, the trough).
    const bool chunks = e->Style != 0;
    // Frame 1 is the empty trough across the whole bar.
    DrawFitted(bdc, all, e->Image, false, e->Tile == 1, e->Trans == 1, e->FrameCount, 1, e->Margins());
    const int position = static_cast<int>(SendMessageW(Handle, PBM_GETPOS, 0, 0));
    // PBM_GETRANGE with FALSE returns the range's upper limit.
    const int high = static_cast<int>(SendMessageW(Handle, PBM_GETRANGE, FALSE, 0));
    const int filled = ProgressFill(width, position, high);
    if (filled > 0) {
        TDataSkinObject* chunk = SkinData->ProgressChunk.get();
        if (!chunks) {
            // Plain style: frame 2 drawn over only the filled width.
            DrawFitted(bdc, TRect(0, 0, filled, height), e->Image, false, e->Tile == 1, e->Trans == 1, e->FrameCount,
                       2, e->Margins());
        } else if (chunk && !chunk->Image->Empty()) {
            // Fits one chunk frame, whose width is the chunk image width over its frame count (for
            // example, 30 pixels with 3 frames gives 10), to the bar's height. Copies of it are
            // laid side by side from x = 0.
            std::unique_ptr<TBitmap> piece(FitFrame(TRect(0, 0, chunk->Image->Width() / std::max(chunk->FrameCount, 1),
                                                          height),
                                                    chunk->Image, chunk->Margins(), false, chunk->Tile == 1,
                                                    chunk->FrameCount, 1));
            const int n = ProgressChunks(filled, piece->Width());
            for (int i = 0; i < n; ++i)
                BitBlt(bdc, i * piece->Width(), 0, piece->Width(), height, piece->Canvas()->Handle(), 0, 0, SRCCOPY);
        }
    }
    GdiFlush();
    if (vertical) RotateLeft(&bar);
    BitBlt(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), bar.Canvas()->Handle(), 0, 0, SRCCOPY);
}
