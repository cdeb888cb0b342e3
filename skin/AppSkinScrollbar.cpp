/*
 * Lays skinned overlay windows over native scroll bars, and a skinned button over a date-time
 * picker's drop-down button. A TWScrollbar reads its bar's rectangle, thumb and enabled state,
 * using GetScrollBarInfo for a window's bars or GetScrollInfo for a scroll-bar control. It keeps a
 * sibling child window exactly over that bar, paints the skin's track, arrows, thumb and grip
 * off-screen, and hands presses to the control, whose own tracking runs inside the sent message
 * before the overlay is placed again. HotZone and Pressing are shared between the mouse handlers
 * and painting, and they pick the frames drawn. The skinner classes own their overlays through
 * unique_ptr, create them on attach and call Place or Hide from the control's messages so the
 * overlays follow the bar. Nothing is skinned unless user32 exports GetScrollBarInfo.
 */
#include "AppSkinScrollbar.h"

#include "Encoding.h"

#include "AppSkinData.h"
#include "AppSkinForm.h"
#include "SkinBitmapUtils.h"
#include "SkinImageDraw.h"
#include "SkinManage.h"
#include "SkinSmallControls.h"

#include "TypeRegistry.h"

#include <commctrl.h>

#include <algorithm>

using namespace skinrules;

namespace {

// Window class name shared by every overlay; it is registered once, in RegisterOverlay.
constexpr wchar_t OverlayClass[] = L"TWScrollbar";
constexpr LONG StateInvisible = 0x8000;   // STATE_SYSTEM_INVISIBLE
constexpr LONG StateUnavailable = 0x0001; // STATE_SYSTEM_UNAVAILABLE

using TGetScrollBarInfo = BOOL(WINAPI*)(HWND, LONG, PSCROLLBARINFO);

// Resolves GetScrollBarInfo from user32 on first call and caches the pointer, which is null when
// the export is absent. Callers reach it only after HasScrollBarInfo has passed in AttachToWindow.
TGetScrollBarInfo ScrollBarInfoFunction() {
    static const auto function = reinterpret_cast<TGetScrollBarInfo>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetScrollBarInfo")));
    return function;
}

// Registers the overlay class once per process and caches the outcome. A class that already exists
// also counts as success. The class procedure is DefWindowProcW; each overlay is switched to
// Procedure after its GWLP_USERDATA is set.
bool RegisterOverlay() {
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.lpszClassName = OverlayClass;
        return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

// A skin element can be drawn only when it exists and has a non-empty image.
bool Usable(const TDataSkinObject* e) { return e && e->Image && !e->Image->Empty(); }

}  // namespace

bool HasScrollBarInfo() { return ScrollBarInfoFunction() != nullptr; }

// ---- TWScrollbar ----

TWScrollbar::TWScrollbar(TSkinData* data) : data_(data), arrowSize_(GetSystemMetrics(SM_CXHSCROLL)) {}

// Clearing GWLP_USERDATA first makes Procedure route the messages sent during destruction to
// DefWindowProcW instead of this half-destroyed object.
TWScrollbar::~TWScrollbar() {
    if (window_ && IsWindow(window_)) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

// Fails when already attached, when the target is gone, or when GetScrollBarInfo or the class is
// unavailable. The overlay is made a child of the target's parent, so it is a sibling laid over
// the bar.
bool TWScrollbar::AttachToWindow(HWND target, int mode) {
    if (window_ || !IsWindow(target) || !HasScrollBarInfo() || !RegisterOverlay()) return false;
    HWND parent = GetParent(target);
    if (!parent) return false;
    target_ = target;
    mode_ = mode;
    // A control bar takes its direction from its SBS_VERT style; the window modes name it
    // directly.
    vertical_ = mode == mdVertical ||
                (mode == mdControl && (GetWindowLongW(target, GWL_STYLE) & SBS_VERT) != 0);
    // Created with zero size and not visible; Place gives it the bar's rectangle and shows it.
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, OverlayClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window_) return false;
    // USERDATA must hold this pointer before the procedure is swapped in, because Procedure checks
    // it on every message.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Procedure));
    Place();
    return true;
}

// Reports false when the target is hidden or has no readable bar. The rectangle it returns is in
// screen coordinates.
bool TWScrollbar::ReadBar(RECT& bar, TThumb& thumb, bool& enabled) const {
    if (!IsWindow(target_) || (GetWindowLongW(target_, GWL_STYLE) & WS_VISIBLE) == 0) return false;
    if (mode_ == mdControl) {
        GetWindowRect(target_, &bar);
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
        if (!GetScrollInfo(target_, SB_CTL, &info)) return false;
        // The control's whole window is the bar, so the thumb is derived from its length, the
        // arrow length and the scroll range, page and position.
        const int length = vertical_ ? bar.bottom - bar.top : bar.right - bar.left;
        const int arrow = ScrollArrowLength(length, arrowSize_);
        thumb = ControlThumb(length, arrow, info.nMin, info.nMax, info.nPos, static_cast<int>(info.nPage));
        enabled = IsWindowEnabled(target_) != FALSE;
        return true;
    }
    SCROLLBARINFO info{};
    info.cbSize = sizeof info;
    // Only reached after AttachToWindow succeeded, so the function pointer is non-null here.
    if (!ScrollBarInfoFunction()(target_, mode_ == mdHorizontal ? OBJID_HSCROLL : OBJID_VSCROLL, &info)) return false;
    if ((info.rgstate[0] & StateInvisible) != 0) return false;
    // The bar's rectangle arrives in screen coordinates; an empty rectangle means the bar is not
    // laid out.
    bar = info.rcScrollBar;
    if (bar.right <= bar.left || bar.bottom <= bar.top) return false;
    // Wine marks only the arrows of a disabled bar (and nothing of a disabled window).
    enabled = (info.rgstate[0] & StateUnavailable) == 0 &&
              !((info.rgstate[1] & StateUnavailable) != 0 && (info.rgstate[5] & StateUnavailable) != 0) &&
              IsWindowEnabled(target_) != FALSE;
    // xyThumbTop and xyThumbBottom are offsets from the bar's start, which matches the overlay's
    // client coordinates.
    thumb.Start = info.xyThumbTop;
    thumb.End = info.xyThumbBottom;
    thumb.Shown = enabled && thumb.End > thumb.Start;
    return true;
}

void TWScrollbar::Hide() {
    if (window_) ShowWindow(window_, SW_HIDE);
    shown_ = false;
}

// Hides the overlay when there is no bar to follow. Otherwise it converts the screen rectangle
// into the parent's client coordinates, since the overlay is a child of that parent, then moves,
// shows and repaints it.
void TWScrollbar::Place() {
    RECT bar{};
    TThumb thumb;
    bool enabled = false;
    if (!window_ || !ReadBar(bar, thumb, enabled)) {
        Hide();
        return;
    }
    barLength_ = vertical_ ? bar.bottom - bar.top : bar.right - bar.left;
    // While a press is held, the thumb captured at the press stays in place, so painting can drag
    // it.
    if (!Pressing) thumb_ = thumb;
    MapWindowPoints(nullptr, GetParent(window_), reinterpret_cast<POINT*>(&bar), 2);
    // SetWindowPos puts the overlay just below the window given, so passing the window directly
    // above the target leaves the overlay directly above the target. If that window is the overlay
    // itself, the one above it is used instead.
    HWND above = GetWindow(target_, GW_HWNDPREV);
    if (above == window_) above = GetWindow(window_, GW_HWNDPREV);
    SetWindowPos(window_, above ? above : HWND_TOP, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    shown_ = true;
    Repaint();
}

// UpdateWindow paints at once rather than waiting for the message queue, so the overlay keeps up
// with scrolling done inside modal tracking.
void TWScrollbar::Repaint() {
    if (!window_ || !shown_) return;
    InvalidateRect(window_, nullptr, FALSE);
    UpdateWindow(window_);
}

// A hidden thumb is passed as the empty span 0 to 0, so only arrows and track can be hit.
int TWScrollbar::HitZone(POINT p) const {
    return ScrollHitZone(vertical_ ? p.y : p.x, barLength_, ScrollArrowLength(barLength_, arrowSize_),
                         thumb_.Shown ? thumb_.Start : 0, thumb_.Shown ? thumb_.End : 0);
}

// Reads the bar again on every paint and hides the overlay if the bar has gone. The image is built
// in a 24-bit off-screen bitmap and copied to `dc` in one BitBlt.
void TWScrollbar::PaintTo(HDC dc) {
    const TDataSkinObject* arrows = data_->ScrollbarArrows.get();
    if (!Usable(arrows)) return;
    RECT bar{};
    TThumb thumb;
    bool enabled = false;
    if (!ReadBar(bar, thumb, enabled)) {
        Hide();
        return;
    }
    const int w = bar.right - bar.left, h = bar.bottom - bar.top;
    barLength_ = vertical_ ? h : w;
    const int length = barLength_, thick = vertical_ ? w : h;
    // For a window's bar the control's tracking runs inside Press's SendMessage, so paints
    // arriving meanwhile move the pressed thumb by the cursor's offset from the press point,
    // measured along the bar.
    if (Pressing && HotZone == ZoneThumb && mode_ != mdControl) {
        POINT now{};
        GetCursorPos(&now);
        thumb = DragThumb(pressThumb_, vertical_ ? now.y - pressPoint_.y : now.x - pressPoint_.x, length, arrowSize_);
    }
    thumb_ = thumb;
    // Maps a span along the bar to a rectangle across its full thickness. For example, with a
    // vertical bar 17 wide, rect(17, 100) is (0, 17, 17, 100).
    auto rect = [&](int from, int to) { return vertical_ ? TRect(0, from, thick, to) : TRect(from, 0, to, thick); };

    TBitmap buffer;
    buffer.SetPixelFormat(pf24bit);
    buffer.SetSize(w, h);
    HDC b = buffer.Canvas()->Handle();
    // Fills the whole buffer with the skin's face colour first, so anything the skin images leave
    // uncovered still shows the face.
    HBRUSH face = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(data_->ButtonFace)));
    const RECT all{0, 0, w, h};
    FillRect(b, &all, face);
    DeleteObject(face);

    const int arrow = ScrollArrowLength(length, arrowSize_);
    const TDataSkinObject* track = vertical_ ? data_->VertScroll.get() : data_->HorzScroll.get();
    // The track is drawn only when the bar is at least two arrows long; shorter bars show just
    // their arrows over the face.
    if (Usable(track) && length >= 2 * arrowSize_)
        DrawFitted(b, rect(arrow, length - arrow), track->Image, false, track->Tile == 1, track->Trans == 1,
                   track->FrameCount, enabled ? 1 : 3, track->Margins());
    for (int second = 0; second < 2; ++second) {
        const bool under = HotZone == (second ? ZoneSecondArrow : ZoneFirstArrow);
        // Each arrow's frame depends on its direction, on whether it is the second arrow, and on
        // whether it is under the hot zone and pressed.
        const int frame = ScrollArrowFrame(vertical_, second != 0, under, Pressing);
        DrawFrame(b, second ? rect(length - arrow, length) : rect(0, arrow), arrows->Image, arrows->Trans == 1,
                  arrows->FrameCount, frame);
    }
    const TDataSkinObject* thumbElement = vertical_ ? data_->VertScrollThumb.get() : data_->HorzScrollThumb.get();
    // The thumb is skipped when disabled, hidden, or extending past the bar's ends.
    if (enabled && thumb.Shown && thumb.Start >= 0 && thumb.End <= length) {
        const bool onThumb = HotZone == ZoneThumb;
        if (Usable(thumbElement))
            DrawFitted(b, rect(thumb.Start, thumb.End), thumbElement->Image, false, thumbElement->Tile == 1,
                       thumbElement->Trans == 1, thumbElement->FrameCount, onThumb ? (Pressing ? 2 : 3) : 1,
                       thumbElement->Margins());
        // The grip is square, sized from the height of the arrows image. It is drawn only when the
        // thumb is more than two pixels longer than that.
        const int grip = arrows->Image->Height();
        if (thumb.End - thumb.Start > grip + 2) {
            // Centres the grip on the thumb. For example, with thumb 20 to 60, grip 8 and
            // thickness 17: middle is 40, the grip spans 36 to 44 along the bar and 4 to 12 across
            // it.
            const int middle = (thumb.Start + thumb.End) / 2;
            const int across = (thick - grip) / 2;
            const TRect g = vertical_ ? TRect(across, middle - grip / 2, across + grip, middle - grip / 2 + grip)
                                      : TRect(middle - grip / 2, across, middle - grip / 2 + grip, across + grip);
            const int frame = (vertical_ ? 20 : 17) + (onThumb ? (Pressing ? 1 : 2) : 0);
            DrawFrame(b, g, arrows->Image, true, arrows->FrameCount, frame);
        }
    }
    // Completes batched GDI drawing into the bitmap before it is copied.
    GdiFlush();
    BitBlt(dc, 0, 0, w, h, b, 0, 0, SRCCOPY);
}

// Takes a press or release on the overlay and sends it on to the control. lParam holds client
// coordinates as signed 16-bit values.
void TWScrollbar::Press(LPARAM lParam, bool down) {
    POINT client{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    POINT screen = client;
    ClientToScreen(window_, &screen);
    if (down) {
        pressPoint_ = screen;
        pressThumb_ = thumb_;
        // The zone is captured at the press, so painting shows which part is held.
        HotZone = HitZone(client);
        Pressing = true;
        Repaint();
    } else {
        Pressing = false;
    }
    // Releases any mouse capture this thread holds, so the control's tracking, started by the
    // message below, can take the mouse.
    ReleaseCapture();
    if (mode_ == mdControl) {
        const UINT message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        // A control gets a client-area press at the same point, because the overlay covers exactly
        // the control's window. The press is sent so that its tracking runs before SendMessageW
        // returns; the release is only posted.
        if (down) SendMessageW(target_, message, MK_LBUTTON, MAKELPARAM(client.x, client.y));
        else PostMessageW(target_, message, 0, MAKELPARAM(client.x, client.y));
    } else {
        // A window's bar gets a non-client press with the bar's hit code and screen coordinates.
        const WPARAM hit = mode_ == mdHorizontal ? HTHSCROLL : HTVSCROLL;
        const UINT message = down ? WM_NCLBUTTONDOWN : WM_NCLBUTTONUP;
        if (down) SendMessageW(target_, message, hit, MAKELPARAM(screen.x, screen.y));
        else PostMessageW(target_, message, hit, MAKELPARAM(screen.x, screen.y));
    }
    if (down) {
        // The control's own scroll tracking has run inside the call.
        Pressing = false;
        ReleaseCapture();
        // The tracking has finished, so the bar is read again to show the final position without
        // the pressed state.
        Place();
    } else if (mode_ == mdControl) {
        Repaint();
    }
}

LRESULT TWScrollbar::Message(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Returning 1 skips background erasing, because PaintTo covers every pixel.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window_, &ps);
        PaintTo(dc);
        EndPaint(window_, &ps);
        return 0;
    }
    case WM_MOUSEMOVE: {
        // A repaint happens only when the zone under the cursor changes, not on every move.
        const int zone = HitZone({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        // A leave notice is requested once and requested again after each WM_MOUSELEAVE.
        if (!tracking_) {
            TRACKMOUSEEVENT t{};
            t.cbSize = sizeof t;
            t.dwFlags = TME_LEAVE;
            t.hwndTrack = window_;
            tracking_ = TrackMouseEvent(&t) != FALSE;
        }
        if (zone != HotZone) {
            HotZone = zone;
            Repaint();
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        tracking_ = false;
        // While pressed, the hot zone is kept even when the cursor leaves the overlay.
        if (!Pressing) {
            HotZone = -1;
            Repaint();
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: Press(lParam, true); return 0;
    case WM_LBUTTONUP: Press(lParam, false); return 0;
    default: break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

// Finds the object through GWLP_USERDATA. Messages for a window that is not the object's own, or
// that arrive after the destructor cleared the pointer, go to DefWindowProcW.
LRESULT CALLBACK TWScrollbar::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TWScrollbar*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self || self->window_ != window) return DefWindowProcW(window, message, wParam, lParam);
    return self->Message(message, wParam, lParam);
}

// ---- TSkinScrollbar ----

TSkinScrollbar::~TSkinScrollbar() {
    // Destroys the overlay windows while this skinner is still fully alive.
    horz_.reset();
    vert_.reset();
}

// Does nothing when already attached or when GetScrollBarInfo is missing. The base attach must
// succeed and leave a control before any overlay is made.
void TSkinScrollbar::AttachControl(TAppSkinForm* form, TSkinData* skinData, bool changeColor, TCanvas* canvas) {
    if (Attached || !HasScrollBarInfo()) return;
    TSkinControl::AttachControl(form, skinData, changeColor, canvas);
    if (!Attached || !Control) return;
    const String border = LowerCase(GetEnumPropText(Control, "BorderStyle"));
    // Border lines are painted only for a bordered control that is not a TImageScrollBox, and
    // never in mode 1.
    PaintBorderLines = border != "bsnone" && String(Control->ClassName()) != "TImageScrollBox" && Mode != 1;
    // FixedColor is swapped for the skin's face colour only when it is an integer property with
    // both getter and setter. The old value is kept for Unskin.
    if (const TPropInfo* info = GetPropInfo(Control, "FixedColor");
        info && info->Kind == TPropKind::Integer && info->Get && info->Set) {
        savedFixedColor_ = static_cast<int>(GetOrdProp(Control, "FixedColor"));
        SetOrdProp(Control, "FixedColor", SkinData->ButtonFace);
        fixedColorChanged_ = true;
    }
    horz_ = std::make_unique<TWScrollbar>(skinData);
    vert_ = std::make_unique<TWScrollbar>(skinData);
    if (Handle) {
        horz_->AttachToWindow(Handle, TWScrollbar::mdHorizontal);
        vert_->AttachToWindow(Handle, TWScrollbar::mdVertical);
    }
    // Overlays of a hidden control are hidden at once, even if Place showed them.
    if (!Control->Visible()) {
        horz_->Hide();
        vert_->Hide();
    }
    // Invalidating the frame triggers WM_NCPAINT, where BeforeMessage draws the border lines.
    if (Handle && PaintBorderLines) RedrawWindow(Handle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void TSkinScrollbar::Unskin() {
    // FixedColor is restored only when the control is not being destroyed.
    if (fixedColorChanged_ && Control && (Control->ComponentState() & csDestroying) == 0)
        SetOrdProp(Control, "FixedColor", savedFixedColor_);
    fixedColorChanged_ = false;
    TSkinControl::Unskin();
    horz_.reset();
    vert_.reset();
}

void TSkinScrollbar::PlaceBars() {
    if (horz_) horz_->Place();
    if (vert_) vert_->Place();
}

// Draws in window coordinates starting at (0, 0), because `dc` is a window DC or a DC given for
// the frame.
void TSkinScrollbar::PaintBorder(HDC dc) {
    if (!dc || !SkinData) return;
    RECT w{};
    GetWindowRect(Handle, &w);
    FrameLines(dc, {0, 0, w.right - w.left, w.bottom - w.top}, {SkinData->ButtonShadow, SkinData->ButtonFace});
}

bool TSkinScrollbar::BeforeMessage(TMessage& m) {
    // The default non-client paint runs first, then the border lines are drawn over the control's
    // own frame.
    if (m.Msg == WM_NCPAINT && PaintBorderLines && Handle) {
        CallDefault(m);
        if (HDC dc = GetWindowDC(Handle)) {
            PaintBorder(dc);
            ReleaseDC(Handle, dc);
        }
        return false;
    }
    // Answers a frame-paint request that carries SM_MAGIC by drawing into the DC in WParam, and
    // returns SM_MAGIC.
    if (m.Msg == SM_PAINTFRAMETO && m.LParam == SM_MAGIC) {
        PaintBorder(reinterpret_cast<HDC>(m.WParam));
        m.Result = SM_MAGIC;
        return false;
    }
    return TSkinControl::BeforeMessage(m);
}

namespace {

// The bar a WM_HSCROLL or WM_VSCROLL is about, given the part the message's code names as its hot
// zone and placed again; nullptr for other messages.
TWScrollbar* FollowScrollCode(const TMessage& m, TWScrollbar* horz, TWScrollbar* vert) {
    // LOWORD of WParam is the SB_ scroll code; SB_ENDSCROLL clears the hot zone.
    if (m.Msg != WM_HSCROLL && m.Msg != WM_VSCROLL) return nullptr;
    TWScrollbar* bar = m.Msg == WM_HSCROLL ? horz : vert;
    bar->HotZone = LOWORD(m.WParam) == SB_ENDSCROLL ? -1 : static_cast<int>(LOWORD(m.WParam));
    bar->Place();
    return bar;
}

}  // namespace

void TSkinScrollbar::AfterMessage(TMessage& m) {
    // Without overlays, every message goes to the base skinner.
    if (!horz_ || !vert_) return TSkinControl::AfterMessage(m);
    if (TWScrollbar* bar = FollowScrollCode(m, horz_.get(), vert_.get())) {
        if (bar->Shown()) bar->Repaint();
        return;
    }
    switch (m.Msg) {
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
        PlaceBars();
        break;
    case WM_MOUSEWHEEL:
        // A wheel scroll may move the thumb without any press on the overlay, so both bars are
        // read again.
        for (TWScrollbar* bar : {horz_.get(), vert_.get()}) {
            bar->Place();
            if (bar->Shown()) bar->Repaint();
        }
        break;
    case CM_SHOWINGCHANGED:
        // A nonzero WParam means the control became visible, so the bars are placed again;
        // otherwise both are hidden.
        if (m.WParam) {
            PlaceBars();
        } else {
            horz_->Hide();
            vert_->Hide();
        }
        break;
    default: TSkinControl::AfterMessage(m); break;
    }
}

// Repaints the overlays that are shown. A bar that is hidden but whose WS_HSCROLL or WS_VSCROLL
// style is set is placed, which shows it once the bar exists.
void TSkinScrollbar::PaintSkin(HDC, const TRect&) {
    if (!horz_ || !vert_ || !Handle || !IsWindow(Handle)) return;
    const LONG_PTR style = GetWindowLongPtrW(Handle, GWL_STYLE);
    for (TWScrollbar* bar : {horz_.get(), vert_.get()}) {
        if (bar->Shown()) bar->Repaint();
        else if (style & (bar == horz_.get() ? WS_HSCROLL : WS_VSCROLL)) bar->Place();
    }
    if (!horz_->Shown() || !vert_->Shown()) return;
    // The square between the two bars.
    RECT h{}, v{}, w{};
    GetWindowRect(horz_->Handle(), &h);
    GetWindowRect(vert_->Handle(), &v);
    GetWindowRect(Handle, &w);
    // The corner takes the vertical bar's columns and the horizontal bar's rows, shifted into
    // window coordinates. For example, a window at (100, 100), vertical bar x 300 to 317 and
    // horizontal bar y 250 to 267 give the corner (200, 150) to (217, 167).
    RECT corner{v.left, h.top, v.right, h.bottom};
    OffsetRect(&corner, -w.left, -w.top);
    if (HDC dc = GetWindowDC(Handle)) {
        FillFace(dc, TRect(corner.left, corner.top, corner.right, corner.bottom));
        ReleaseDC(Handle, dc);
    }
}

// ---- TSkinListView ----

TSkinListView::~TSkinListView() {
    // With a form, the header skinner belongs to the form's skinner list; it is freed here only
    // when there is no form.
    if (header_ && !Form) header_->Free();
    header_ = nullptr;
}

void TSkinListView::AttachControl(TAppSkinForm* form, TSkinData* skinData, bool changeColor, TCanvas* canvas) {
    if (Attached) return;
    TSkinScrollbar::AttachControl(form, skinData, changeColor, canvas);
    if (!Attached || !Handle) return;
    auto headerWindow = reinterpret_cast<HWND>(SendMessageW(Handle, LVM_GETHEADER, 0, 0));
    // A header already skinned by the form is left alone.
    if (!headerWindow || (Form && Form->Skinners().ForWindow(headerWindow))) return;
    auto* header = New<TSkinHeader>(nullptr);
    header->AttachWindow(headerWindow, SkinData, Form, nullptr);
    // A header skinner that failed to attach is taken off the form's list before it is freed, and
    // header_ stays null.
    if (!header->Attached) {
        if (Form) Form->Skinners().Remove(header);
        header->Free();
        return;
    }
    header_ = header;
}

// ---- TSkinScrollbarH ----

TSkinScrollbarH::~TSkinScrollbarH() {
    horz_.reset();
    vert_.reset();
}

void TSkinScrollbarH::AttachWindow(HWND window, TSkinData* skinData, TAppSkinForm* form, TCanvas* canvas) {
    // Skins a foreign window's two bars. It refuses without GetScrollBarInfo or when already
    // attached.
    if (Attached || !HasScrollBarInfo()) return;
    TSkinControl::AttachWindow(window, skinData, form, canvas);
    if (!Attached) return;
    horz_ = std::make_unique<TWScrollbar>(skinData);
    vert_ = std::make_unique<TWScrollbar>(skinData);
    horz_->AttachToWindow(window, TWScrollbar::mdHorizontal);
    vert_->AttachToWindow(window, TWScrollbar::mdVertical);
    // Paints once at once, so the overlays and corner appear without waiting for a message.
    PaintSkin(nullptr, TRect());
}

void TSkinScrollbarH::Unskin() {
    // Overlays are destroyed before the base skinner detaches.
    horz_.reset();
    vert_.reset();
    TSkinControl::Unskin();
}

void TSkinScrollbarH::PlaceBars() {
    horz_->Place();
    vert_->Place();
}

void TSkinScrollbarH::PaintSkin(HDC, const TRect&) {
    if (!horz_ || !vert_) return;
    for (TWScrollbar* bar : {horz_.get(), vert_.get()})
        if (bar->Shown()) bar->Repaint();
    if (!horz_->Shown() || !vert_->Shown() || !Handle || !IsWindow(Handle)) return;
    // The square between the two bars.
    RECT h{}, v{};
    GetWindowRect(horz_->Handle(), &h);
    GetWindowRect(vert_->Handle(), &v);
    RECT corner{v.left, h.top, v.right, h.bottom};
    RECT w{};
    GetWindowRect(Handle, &w);
    OffsetRect(&corner, -w.left, -w.top);
    if (HDC dc = GetWindowDC(Handle)) {
        FillFace(dc, TRect(corner.left, corner.top, corner.right, corner.bottom));
        ReleaseDC(Handle, dc);
    }
}

void TSkinScrollbarH::AfterMessage(TMessage& m) {
    if (!horz_ || !vert_) return TSkinControl::AfterMessage(m);
    // Scroll messages are fully handled by placing the named bar again.
    if (FollowScrollCode(m, horz_.get(), vert_.get())) return;
    switch (m.Msg) {
    case WM_SIZE:
    // Changes of size, position, style or non-client paint place both bars again and refill the
    // corner square.
    case WM_NCPAINT:
    case WM_WINDOWPOSCHANGED:
    case WM_STYLECHANGED:
        PlaceBars();
        PaintSkin(nullptr, TRect());
        break;
    case WM_MOUSEWHEEL: PlaceBars(); break;
    case WM_SHOWWINDOW:
        // Only hiding is handled here; a window that is shown again is placed by later position or
        // paint messages.
        if (!m.WParam) {
            horz_->Hide();
            vert_->Hide();
        }
        break;
    default: TSkinControl::AfterMessage(m); break;
    }
}

// ---- TSkinScControl ----

TSkinScControl::~TSkinScControl() { bar_.reset(); }

void TSkinScControl::AttachControl(TAppSkinForm* form, TSkinData* skinData, bool changeColor, TCanvas* canvas) {
    // Skins a program control; AttachWindow below skins a foreign window. Both make the same
    // single overlay.
    if (Attached || !HasScrollBarInfo()) return;
    TSkinControl::AttachControl(form, skinData, changeColor, canvas);
    MakeBar();
}

void TSkinScControl::AttachWindow(HWND window, TSkinData* skinData, TAppSkinForm* form, TCanvas* canvas) {
    if (Attached || !HasScrollBarInfo()) return;
    TSkinControl::AttachWindow(window, skinData, form, canvas);
    MakeBar();
}

// Makes the overlay only after a successful attach with a window handle; the bar covers the whole
// control.
void TSkinScControl::MakeBar() {
    if (!Attached || !Handle) return;
    bar_ = std::make_unique<TWScrollbar>(SkinData);
    bar_->AttachToWindow(Handle, TWScrollbar::mdControl);
}

void TSkinScControl::Unskin() {
    bar_.reset();
    TSkinControl::Unskin();
}

void TSkinScControl::PaintSkin(HDC, const TRect&) {
    if (bar_ && bar_->Shown()) bar_->Repaint();
}

void TSkinScControl::AfterMessage(TMessage& m) {
    if (!bar_) {
        TSkinControl::AfterMessage(m);
        return;
    }
    switch (m.Msg) {
    case WM_WINDOWPOSCHANGED:
    case WM_NCPAINT:
    // These messages change the control's range or position, so the overlay reads the bar again.
    case SBM_SETSCROLLINFO:
    case SBM_SETPOS:
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: bar_->Place(); break;
    case WM_ENABLE:
        bar_->Place();
        TSkinControl::AfterMessage(m);
        break;
    case WM_SHOWWINDOW:
    case CM_SHOWINGCHANGED:
        // A nonzero WParam means shown, so the bar is placed again; otherwise the overlay is
        // hidden.
        if (m.WParam) bar_->Place();
        else bar_->Hide();
        break;
    default: TSkinControl::AfterMessage(m); break;
    }
}

// ---- TArrowButton ----

namespace {

constexpr wchar_t ArrowClass[] = L"TArrowButton";

// Registers the button class once per process, in the same way as RegisterOverlay.
bool RegisterArrow() {
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.lpszClassName = ArrowClass;
        return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

}  // namespace

// The button is sized from the system's scroll-arrow width.
TArrowButton::TArrowButton(TSkinData* data) : data_(data), arrowSize_(GetSystemMetrics(SM_CXHSCROLL)) {}

TArrowButton::~TArrowButton() {
    if (window_ && IsWindow(window_)) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

// Fails when already attached or when the picker is gone. The button is a visible child of the
// picker itself.
bool TArrowButton::Attach(HWND picker) {
    if (window_ || !IsWindow(picker) || !RegisterArrow()) return false;
    picker_ = picker;
    // WS_CLIPCHILDREN keeps the picker's own painting from drawing over the button.
    SetWindowLongW(picker, GWL_STYLE, GetWindowLongW(picker, GWL_STYLE) | WS_CLIPCHILDREN);
    window_ = CreateWindowExW(0, ArrowClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, picker, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    if (!window_) return false;
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Procedure));
    Place();
    return true;
}

// Sets the button against the picker's left side when it has WS_EX_LEFTSCROLLBAR, else against its
// right side. For example, width 120 and arrow size 17 give x = 120 - 17 - 4 = 99; the height is
// one pixel more than the arrow size.
void TArrowButton::Place() {
    if (!window_) return;
    RECT w{};
    GetWindowRect(picker_, &w);
    const bool left = (GetWindowLongW(picker_, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) != 0;
    const int x = left ? 2 : (w.right - w.left) - arrowSize_ - 4;
    SetWindowPos(window_, HWND_TOP, x, 0, arrowSize_, arrowSize_ + 1, SWP_NOACTIVATE);
    InvalidateRect(window_, nullptr, FALSE);
}

void TArrowButton::PaintTo(HDC dc) {
    RECT r{};
    GetClientRect(window_, &r);
    // Face colour first, so a missing combo-arrow image still leaves a plain button.
    HBRUSH face = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(data_->ButtonFace)));
    FillRect(dc, &r, face);
    DeleteObject(face);
    const TDataSkinObject* arrow = data_->ComboArrow.get();
    if (Usable(arrow))
        DrawFrame(dc, TRect(r.left, r.top, r.right, r.bottom), arrow->Image, false, arrow->FrameCount,
                  Hot ? 4 : 1);
}

LRESULT TArrowButton::Message(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window_, &ps);
        PaintTo(dc);
        EndPaint(window_, &ps);
        return 0;
    }
    case WM_MOUSEMOVE:
        // The button turns hot only when the picker is enabled; a leave notice is requested as it
        // turns hot.
        if (!Hot && IsWindowEnabled(picker_)) {
            Hot = true;
            TRACKMOUSEEVENT t{};
            t.cbSize = sizeof t;
            t.dwFlags = TME_LEAVE;
            t.hwndTrack = window_;
            TrackMouseEvent(&t);
            InvalidateRect(window_, nullptr, FALSE);
        }
        return 0;
    case WM_MOUSELEAVE:
        if (Hot) {
            Hot = false;
            InvalidateRect(window_, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONDOWN: {
        // Maps the press into the picker's client coordinates and posts a press and a release
        // there, so the picker's own button handles it.
        POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        MapWindowPoints(window_, picker_, &p, 1);
        PostMessageW(picker_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        PostMessageW(picker_, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        InvalidateRect(window_, nullptr, FALSE);
        return 0;
    }
    // The release only gives focus back to the picker.
    case WM_LBUTTONUP: SetFocus(picker_); return 0;
    default: break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

// Routes messages in the same way as TWScrollbar::Procedure.
LRESULT CALLBACK TArrowButton::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TArrowButton*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self || self->window_ != window) return DefWindowProcW(window, message, wParam, lParam);
    return self->Message(message, wParam, lParam);
}

// ---- TSkinDateTime ----

TSkinDateTime::~TSkinDateTime() { arrow_.reset(); }

void TSkinDateTime::AttachControl(TAppSkinForm* form, TSkinData* skinData, bool changeColor, TCanvas* canvas) {
    if (Attached) return;
    TSkinControl::AttachControl(form, skinData, changeColor, canvas);
    MakeArrow();
}

void TSkinDateTime::AttachWindow(HWND window, TSkinData* skinData, TAppSkinForm* form, TCanvas* canvas) {
    if (Attached) return;
    TSkinControl::AttachWindow(window, skinData, form, canvas);
    MakeArrow();
}

// Makes the button once the picker is attached, then invalidates the frame so the border is
// repainted.
void TSkinDateTime::MakeArrow() {
    if (!Attached || !Handle) return;
    arrow_ = std::make_unique<TArrowButton>(SkinData);
    arrow_->Attach(Handle);
    RedrawWindow(Handle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void TSkinDateTime::Unskin() {
    arrow_.reset();
    TSkinControl::Unskin();
}

void TSkinDateTime::PaintSkin(HDC dc, const TRect& rect) {
    if (!Handle || !dc) return;
    RECT c{};
    GetClientRect(Handle, &c);
    // When the client area fills the given rectangle, the picker has no border to draw.
    if (c.right == rect.Width() && c.bottom == rect.Height()) return;
    FrameLines(dc, {rect.Left, rect.Top, rect.Right, rect.Bottom}, {SkinData->ButtonShadow, clWhite});
}

void TSkinDateTime::AfterMessage(TMessage& m) {
    if (!arrow_) {
        TSkinControl::AfterMessage(m);
        return;
    }
    switch (m.Msg) {
    case WM_NCPAINT: PaintWindow(nullptr); break;
    case WM_PRINT:
        // WM_PRINT paints the border only when non-client content is requested, into the DC
        // carried in WParam.
        if (m.LParam & PRF_NONCLIENT) PaintWindow(reinterpret_cast<HDC>(m.WParam));
        break;
    case WM_PAINT: break;  // the border lies outside the client area
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
    // Size, position and style changes move the button to the picker's new edge.
    case WM_STYLECHANGED: arrow_->Place(); break;
    default: TSkinControl::AfterMessage(m); break;
    }
}
