// The window half of the edit tools: face painter and cache, placement on the monitor, the
// edit-button control, the size grip, the pop-up list boxes and the calendar drop-down.
#include "ToolCtrlsEhControls.h"

#include "Encoding.h"
#include "Forms.h"
#include "ScopeGuards.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>

namespace {

// The system's check-box bitmap (OBM_CHECKBOXES, named by winuser.h only with OEMRESOURCE).
constexpr WORD kObmCheckBoxes = 32759;
// A held button repeats after this delay, then at this interval.
constexpr unsigned kRepeatDelayMs = 400;
// A held button calls OnDown once on the press, then again at 400 ms and every 100 ms after that:
// 500, 600 and so on. RaiseDown arms the timer with the delay, and TimerTick switches it to this
// interval on its first tick.
constexpr unsigned kRepeatIntervalMs = 100;

// Only the start-up trace in ToolCtrlsEhInitialization writes to this channel.
TLogChannel logGrid("grid");

// Shared state for start-up, finalization and the measuring functions. initCount counts nested
// start-ups. A zero width or size means "not measured yet", so DefaultFlatButtonWidth and
// CheckBoxSize measure on each call until start-up stores their results. cache is null before the
// first start-up and after the last finalization.
struct ToolCtrlsGlobals {
    int initCount = 0;
    int flatButtonWidth = 0;
    TSize checkBoxSize;
    std::unique_ptr<TButtonsBitmapCache> cache;
};

// A function-local static, built on first use, so any function here can reach the globals even
// before ToolCtrlsEhInitialization has run.
ToolCtrlsGlobals& Globals() {
    static ToolCtrlsGlobals globals;
    return globals;
}

// The flag is set before the call, so later callers never register the classes again. The date
// classes cover the month calendar; the standard classes cover the list box and scroll bar windows
// created below.
void InitCommonControlsOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&init);
}

// A brush is created and deleted on each call. ColorToRGB turns system colours such as clBtnFace
// into real RGB values first.
void FillSolid(HDC dc, const TRect& r, TColor color) {
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(color)));
    RECT rect = ToWinRect(r);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// FrameRect draws a one-pixel border just inside `r` with a brush made for this call only.
void FrameSolid(HDC dc, const TRect& r, TColor color) {
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(color)));
    RECT rect = ToWinRect(r);
    FrameRect(dc, &rect, brush);
    DeleteObject(brush);
}

void Edge(HDC dc, const TRect& r, UINT edge, UINT flags) {
    RECT rect = ToWinRect(r);
    DrawEdge(dc, &rect, edge, flags);
}

// A negative `d` shrinks the rectangle: Inflated({0,0,10,10}, -1) gives {1,1,9,9}.
TRect Inflated(const TRect& r, int d) { return TRect{r.Left - d, r.Top - d, r.Right + d, r.Bottom + d}; }

// The marks of the ellipsis, plus and minus faces, in `color`, shifted by (dx, dy).
void DrawMarks(HDC dc, const TRect& face, TEditButtonDrawKindEh kind, int dx, int dy, TColor color) {
    // The inner size leaves two pixels per side for the button's edge. Example for the ellipsis
    // with a face 16 wide: innerWidth is 12, so dot is 2 and gap is 2, total is 10, and the first
    // dot starts at Left + 3.
    const int innerWidth = face.Width() - 4;
    const int innerHeight = face.Height() - 4;
    if (kind == bdkEllipsis) {
        const int dot = innerWidth > 7 ? 2 : 1;
        const int gap = innerWidth < 12 ? 1 : 2;
        const int total = 3 * dot + 2 * gap;
        const int x0 = face.Left + (face.Width() - total) / 2 + dx;
        const int y0 = face.Top + (face.Height() - dot) / 2 + dy;
        for (int i = 0; i < 3; ++i) FillSolid(dc, Bounds(x0 + i * (dot + gap), y0, dot, dot), color);
        return;
    }
    // Every kind other than the ellipsis gets the horizontal bar; only bdkPlus adds the vertical
    // one of the same size. Example, a 16 by 16 face: inner 12, length 12*4/7 = 6, thickness 2,
    // bar at Left + 5 and Top + 7.
    const int length = std::max(1, std::min(innerWidth, innerHeight) * 4 / 7);
    const int thickness = std::max(1, length / 3);
    const int cx = face.Left + (face.Width() - length) / 2 + dx;
    const int cy = face.Top + (face.Height() - thickness) / 2 + dy;
    FillSolid(dc, Bounds(cx, cy, length, thickness), color);
    if (kind == bdkPlus) {
        const int vx = face.Left + (face.Width() - thickness) / 2 + dx;
        const int vy = face.Top + (face.Height() - length) / 2 + dy;
        FillSolid(dc, Bounds(vx, vy, thickness, length), color);
    }
}

}  // namespace

// ---- Face painter ---------------------------------------------------------------------------------

void DrawEditButtonFace(TCanvas* canvas, const TRect& rect, const TButtonBitmapKeyEh& key) {
    // Paints straight onto the canvas handle. GetButtonBitmap calls it once per key to fill a
    // cached bitmap.
    HDC dc = canvas->Handle();
    if (key.Kind == bdkCheckBox) {
        UINT state = DFCS_BUTTONCHECK;
        if (key.CheckState == 1) state |= DFCS_CHECKED;
        // State 2 replaces the flags built so far with the three-state checked look; the enabled,
        // pressed and flat flags below are still added to it.
        if (key.CheckState == 2) state = DFCS_BUTTON3STATE | DFCS_CHECKED;
        if (!key.Enabled) state |= DFCS_INACTIVE;
        if (key.Pressed) state |= DFCS_PUSHED;
        if (key.Flat) state |= DFCS_FLAT;
        RECT r = ToWinRect(rect);
        DrawFrameControl(dc, &r, DFC_BUTTON, state);
        // A flat check box gets a one-pixel frame over the system drawing: face colour when
        // active, shadow colour otherwise.
        if (key.Flat) FrameSolid(dc, rect, key.Active ? clBtnFace : clBtnShadow);
        return;
    }
    // A flat face is drawn larger and clipped, then finished with a thin edge when active.
    TRect face = rect;
    // saved is used only on the flat path; RestoreDC below runs only when Flat is set.
    int saved = 0;
    if (key.Flat) {
        saved = SaveDC(dc);
        // Active keeps a one-pixel ring outside the clip for the edge drawn at the end; inactive
        // clips to the whole rectangle. The face is then grown by 1 or 2 so its 3D border falls
        // outside the clip. Example, rect {0,0,16,16} active: clip {1,1,15,15}, face
        // {-1,-1,17,17}.
        IntersectClipRect(dc, rect.Left + (key.Active ? 1 : 0), rect.Top + (key.Active ? 1 : 0),
                          rect.Right - (key.Active ? 1 : 0), rect.Bottom - (key.Active ? 1 : 0));
        face = Inflated(rect, key.Active ? 1 : 2);
    }
    if (key.Kind == bdkDropDown || key.Kind == bdkUpDown) {
        // Half 0 is the upper arrow and 1 the lower. PaintEditButtonFace sets it, and because it
        // is part of the key each half gets its own cached bitmap.
        UINT state = key.Kind == bdkDropDown ? DFCS_SCROLLCOMBOBOX : (key.Half == 0 ? DFCS_SCROLLUP : DFCS_SCROLLDOWN);
        if (key.Pressed) state |= DFCS_PUSHED;
        if (key.Flat) state |= DFCS_FLAT;
        if (!key.Enabled) state |= DFCS_INACTIVE;
        RECT r = ToWinRect(face);
        DrawFrameControl(dc, &r, DFC_SCROLL, state);
    } else {
        if (key.Flat)
            FillSolid(dc, face, clBtnFace);
        else
            Edge(dc, face, key.Pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
        // A pressed face moves its marks one pixel right and down.
        const int shift = key.Pressed ? 1 : 0;
        // A disabled face is embossed: a highlight copy one pixel lower right, then the shadow
        // copy on top of it.
        if (!key.Enabled) {
            DrawMarks(dc, face, key.Kind, shift + 1, shift + 1, clBtnHighlight);
            DrawMarks(dc, face, key.Kind, shift, shift, clBtnShadow);
        } else {
            DrawMarks(dc, face, key.Kind, shift, shift, clBtnText);
        }
    }
    if (key.Flat) {
        RestoreDC(dc, saved);
        // The edge goes on after the clip is restored, so it covers the full rectangle, including
        // the ring left free above.
        if (key.Active) Edge(dc, rect, key.Pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
}

TButtonsBitmapCache::~TButtonsBitmapCache() = default;

// Linear search by key equality. Width and Height are part of the key, so each size gets its own
// bitmap. Each TBitmap lives behind a unique pointer, so a returned pointer survives later growth
// of entries_ and stays valid until Clear or destruction.
TBitmap* TButtonsBitmapCache::GetButtonBitmap(const TButtonBitmapKeyEh& key) {
    for (Entry& entry : entries_)
        if (entry.Key == key) return entry.Bitmap.get();
    Entry entry{key, std::make_unique<TBitmap>()};
    // Negative sizes become 0. An empty bitmap is not painted but is still cached and counted.
    entry.Bitmap->SetSize(std::max(key.Width, 0), std::max(key.Height, 0));
    if (key.Width > 0 && key.Height > 0) {
        FillSolid(entry.Bitmap->Canvas()->Handle(), Rect(0, 0, key.Width, key.Height), clBtnFace);
        DrawEditButtonFace(entry.Bitmap->Canvas(), Rect(0, 0, key.Width, key.Height), key);
    }
    // painted_ counts cache misses: each new face drawn.
    ++painted_;
    entries_.push_back(std::move(entry));
    return entries_.back().Bitmap.get();
}

// Drops every bitmap, so pointers returned before this call must not be used afterwards.
void TButtonsBitmapCache::Clear() { entries_.clear(); }

// Null before the first ToolCtrlsEhInitialization and after the matching last
// ToolCtrlsEhFinalization.
TButtonsBitmapCache* ButtonsBitmapCache() { return Globals().cache.get(); }

namespace {

// The key is taken by value and its size set to the target rectangle, so the bitmap found has
// exactly that size and StretchBlt copies it one to one. With no global cache, a local one paints
// the face and is thrown away on return.
void PaintCachedFace(HDC dc, const TRect& r, TButtonBitmapKeyEh key) {
    key.Width = std::max(0, r.Width());
    key.Height = std::max(0, r.Height());
    if (key.Width == 0 || key.Height == 0) return;
    TButtonsBitmapCache* cache = ButtonsBitmapCache();
    std::unique_ptr<TButtonsBitmapCache> local;
    if (!cache) {  // before start-up: paint without keeping the face
        local = std::make_unique<TButtonsBitmapCache>();
        cache = local.get();
    }
    TBitmap* bitmap = cache->GetButtonBitmap(key);
    StretchBlt(dc, r.Left, r.Top, r.Width(), r.Height(), bitmap->Canvas()->Handle(), 0, 0, key.Width, key.Height,
               SRCCOPY);
}

}  // namespace

// Builds the cache key from the arguments, then fits the face to its kind: check boxes are
// squared, up-down buttons split into two halves. checkState is clamped, so -1 draws as 0 and 5 as
// 2.
void PaintEditButtonFace(HDC dc, const TRect& rect, TColor frameColor, int checkState, bool enabled, bool active,
                         bool flat, int pressedButton, TEditButtonDrawKindEh kind) {
    TButtonBitmapKeyEh key;
    key.Kind = kind;
    key.Flat = flat;
    key.Active = active;
    key.Enabled = enabled;
    key.CheckState = static_cast<std::uint8_t>(std::clamp(checkState, 0, 2));
    TRect r = rect;
    // The check box is squared and centred along the longer side. Example: 20 wide by 14 high
    // gives d = 6, so Left moves 3 and Right moves 3, leaving 14 by 14. With d = 5 the left side
    // takes 2 and the right side 3.
    if (kind == bdkCheckBox) {
        const int w = r.Width(), h = r.Height();
        if (w > h) {
            const int d = w - h;
            r.Left += d / 2;
            r.Right -= d - d / 2;
        } else if (h > w) {
            const int d = h - w;
            r.Top += d / 2;
            r.Bottom -= d - d / 2;
        }
        // A flat check box is shrunk by one pixel for the ring drawn after the face: a sunken edge
        // when active, a frameColor frame otherwise.
        if (flat) r = Inflated(r, -1);
        key.Pressed = pressedButton != 0;
        PaintCachedFace(dc, r, key);
        if (flat) {
            r = Inflated(r, 1);
            if (active)
                Edge(dc, r, BDR_SUNKENOUTER, BF_RECT);
            else
                FrameSolid(dc, r, frameColor);
        }
        return;
    }
    // Only a flat, inactive button keeps a one-pixel ring, filled with frameColor at the end. A
    // flat, active face fills the whole rectangle and draws its own edge inside
    // DrawEditButtonFace.
    const bool framed = flat && !active;
    if (framed) r = Inflated(r, -1);
    // pressedButton 1 presses the upper half and 2 the lower. Example, height 17: half is 8, the
    // halves cover rows 0 to 7 and 9 to 16, and the odd middle row 8 is filled with frameColor.
    if (kind == bdkUpDown) {
        const int half = r.Height() / 2;
        key.Half = 0;
        key.Pressed = pressedButton == 1;
        PaintCachedFace(dc, TRect{r.Left, r.Top, r.Right, r.Top + half}, key);
        key.Half = 1;
        key.Pressed = pressedButton == 2;
        PaintCachedFace(dc, TRect{r.Left, r.Bottom - half, r.Right, r.Bottom}, key);
        if (r.Height() % 2 == 1) FillSolid(dc, TRect{r.Left, r.Top + half, r.Right, r.Top + half + 1}, frameColor);
    } else {
        key.Pressed = pressedButton != 0;
        PaintCachedFace(dc, r, key);
    }
    if (framed) FrameSolid(dc, rect, frameColor);
}

// Returns the stored width after start-up; before that it measures on every call. The font height
// times two thirds is rounded and made odd, then capped at the scroll-bar width. Examples:
// tmHeight 16 gives 10.67, rounded to 11 and kept; tmHeight 15 gives 10, raised to 11.
int DefaultFlatButtonWidth() {
    ToolCtrlsGlobals& g = Globals();
    if (g.flatButtonWidth > 0) return g.flatButtonWidth;
    const TEXTMETRICW metrics = TTextMeasure(nullptr).Metrics();
    int width = static_cast<int>(std::lround(metrics.tmHeight * 2.0 / 3.0));
    if (width % 2 == 0) ++width;
    return std::min(width, GetSystemMetrics(SM_CXVSCROLL));
}

// Falls back to 13 by 13 when the bitmap cannot be loaded or queried. Otherwise the bitmap is read
// as 4 columns by 3 rows of boxes, and one cell is the size.
TSize CheckBoxSize() {
    ToolCtrlsGlobals& g = Globals();
    if (g.checkBoxSize.cx > 0) return g.checkBoxSize;
    TSize size{13, 13};
    if (HBITMAP bitmap = LoadBitmapW(nullptr, MAKEINTRESOURCEW(kObmCheckBoxes))) {
        BITMAP info{};
        if (GetObjectW(bitmap, sizeof info, &info)) size = TSize{info.bmWidth / 4, info.bmHeight / 3};
        DeleteObject(bitmap);
    }
    return size;
}

// elapsed is the caller's gap in milliseconds between the two clicks. Both the time limit and the
// pixel limits are inclusive, and the limits are the current system settings.
bool IsDblClickMsg(TPoint first, TPoint second, DWORD elapsed) {
    return elapsed <= GetDoubleClickTime() && std::abs(first.X - second.X) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
           std::abs(first.Y - second.Y) <= GetSystemMetrics(SM_CYDOUBLECLK);
}

// Takes max(|dx|, |dy|) unit steps from `from`. It colours only the pixels whose x + y parity
// matches the start, so the start pixel is always drawn and straight lines come out one dot on,
// one off.
void DrawDottedLine(TCanvas* canvas, TPoint from, TPoint to, TColor color) {
    const int dx = to.X > from.X ? 1 : (to.X < from.X ? -1 : 0);
    const int dy = to.Y > from.Y ? 1 : (to.Y < from.Y ? -1 : 0);
    const int steps = std::max(std::abs(to.X - from.X), std::abs(to.Y - from.Y));
    for (int i = 0; i <= steps; ++i) {
        const int x = from.X + dx * i;
        const int y = from.Y + dy * i;
        if (((x + y) & 1) == ((from.X + from.Y) & 1)) canvas->Pixels[x][y] = color;
    }
}

// ---- Tree lines ------------------------------------------------------------------------------------

namespace {

// The dots of a horizontal or vertical line from `from` to `to` (both included) on the pixels
// whose x + y is even.
void DrawCheckerLine(TCanvas* canvas, TPoint from, TPoint to, TColor color) {
    // An empty range draws nothing. Parity here is absolute (even x + y), not tied to `from`, so
    // the dots of neighbouring cells share one pattern.
    if (from.X > to.X || from.Y > to.Y) return;
    for (int x = from.X; x <= to.X; ++x)
        for (int y = from.Y; y <= to.Y; ++y)
            if (((x + y) & 1) == 0) canvas->Pixels[x][y] = color;
}

}  // namespace

// Clears the cell to the window colour, then draws the dotted arms from the centre and, for boxed
// kinds, the box with its plus or minus.
void PaintTreeLineEh(TCanvas* canvas, const TRect& rect, TTreeLineKindEh kind) {
    canvas->Brush()->SetColor(clWindow);
    canvas->FillRect(rect);
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    const TColor line = clBtnShadow;
    const int cx = rect.Left + rect.Width() / 2;
    const int cy = rect.Top + rect.Height() / 2;
    // Kinds up to tlkPlusFirst in enum order are boxed. First kinds have no upward line, Last
    // kinds no downward line, and tlkPassing has no arm to the right.
    const bool boxed = kind <= tlkPlusFirst;
    const bool up = kind != tlkMinusFirst && kind != tlkPlusFirst && kind != tlkFirst;
    const bool down = kind != tlkMinusLast && kind != tlkPlusLast && kind != tlkLast;
    const bool right = kind != tlkPassing;
    // Half the box: 4 (a 9-pixel box), less in a cell too small for it; 0 without a box.
    const int half = boxed ? std::max(1, std::min(4, (std::min(rect.Width(), rect.Height()) - 1) / 2)) : 0;
    const int gap = boxed ? half + 1 : 0;
    if (up) DrawCheckerLine(canvas, Point(cx, rect.Top), Point(cx, cy - gap), line);
    if (down) DrawCheckerLine(canvas, Point(cx, cy + gap), Point(cx, rect.Bottom - 1), line);
    if (right) DrawCheckerLine(canvas, Point(cx + gap, cy), Point(rect.Right - 1, cy), line);
    if (!boxed) return;
    canvas->Brush()->SetColor(line);
    canvas->FrameRect(TRect{cx - half, cy - half, cx + half + 1, cy + half + 1});
    // With half 4, arm is 2: the sign spans cx-2 to cx+2, the frame sits at cx+4, and cx+3 stays
    // white. With half 2 or less, no sign is drawn.
    const int arm = half - 2;  // the sign leaves one pixel of white inside the frame
    if (arm < 1) return;
    canvas->FillRect(TRect{cx - arm, cy, cx + arm + 1, cy + 1});
    // Kinds from tlkPlusMiddle onward in enum order add the vertical stroke that turns the minus
    // into a plus.
    if (kind >= tlkPlusMiddle) canvas->FillRect(TRect{cx, cy - arm, cx + 1, cy + arm + 1});
}

// ---- Placement ------------------------------------------------------------------------------------

void PlaceDropDownWindowAtRect(const TRect& screenRect, TWinControl* dropDown, TDropDownAlign align, TPoint& pos) {
    // Works in the work area of the monitor nearest the edit rectangle. If the monitor info cannot
    // be read, it falls back to the primary screen size.
    RECT r = ToWinRect(screenRect);
    HMONITOR monitor = MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    TRect work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (monitor && GetMonitorInfoW(monitor, &info)) work = FromWinRect(info.rcWork);
    // CalcDropDownPlacement gives the position, a possibly reduced size and two side requests. The
    // horizontal scroll-bar height is passed as its extra measure.
    const TDropDownPlacementEh p = CalcDropDownPlacement(screenRect, work, dropDown->Width(), dropDown->Height(), align,
                                                         GetSystemMetrics(SM_CYVSCROLL));
    // Resizes only on a real change. For a popup list box, SetBounds then snaps the height to
    // whole rows, which can differ from p.Height.
    if (p.Height != dropDown->Height() || p.Width != dropDown->Width())
        dropDown->SetBounds(dropDown->Left(), dropDown->Top(), p.Width, p.Height);
    // The side request comes first, then the grip request. A popup list box turns each one into
    // TSizeGripEh::MovePopup, so the grip ends up in the corner away from the edit.
    dropDown->Perform(WM_DROPDOWN_PLACE_EH, static_cast<WPARAM>(p.SideRequest), kDropDownPlaceMark);
    dropDown->Perform(WM_DROPDOWN_PLACE_EH, static_cast<WPARAM>(p.GripRequest), kDropDownPlaceMark);
    pos = p.Pos;
    // A list keeps whole rows and may end up lower than asked: above its edit it still sits on it.
    if (p.SideRequest == 2) pos.Y = screenRect.Top - dropDown->Height();
}

// BoundsRect is in the parent's client coordinates and is turned into screen coordinates here.
// Without a parent, the bounds are used as they stand.
void PlaceDropDownWindow(TControl* edit, TWinControl* dropDown, TDropDownAlign align, TPoint& pos) {
    TRect r = edit->BoundsRect();
    if (edit->Parent()) {
        const TPoint topLeft = edit->Parent()->ClientToScreen(TPoint{r.Left, r.Top});
        r = Bounds(topLeft.X, topLeft.Y, r.Width(), r.Height());
    }
    PlaceDropDownWindowAtRect(r, dropDown, align, pos);
}

// ---- Pop-up frames --------------------------------------------------------------------------------

void InsetNonClientEh(TMessage& m, int width) {
    // lParam: the rectangle, or rgrc[0] first of the NCCALCSIZE_PARAMS.
    if (m.LParam) InflateRect(reinterpret_cast<RECT*>(m.LParam), -width, -width);
}

// Draws in the whole-window DC, whose origin is the window's top-left, so the window rectangle is
// moved to start at 0,0. It runs after the default non-client paint, so the edge covers it.
void PaintWindowEdgeEh(HWND window, UINT edge) {
    HDC dc = GetWindowDC(window);
    if (!dc) return;
    RECT r;
    GetWindowRect(window, &r);
    OffsetRect(&r, -r.left, -r.top);
    DrawEdge(dc, &r, edge, BF_RECT);
    ReleaseDC(window, dc);
}

// ---- TEditButtonControlEh -------------------------------------------------------------------------

TEditButtonControlEh::TEditButtonControlEh(TComponent* owner) : TSpeedButton(owner) {
    // csOpaque tells the framework that Paint covers the whole control.
    SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
}

TEditButtonControlEh::~TEditButtonControlEh() = default;

// Repaints only on a real change; SetActive does the same.
void TEditButtonControlEh::SetStyle(TEditButtonStyleEh value) {
    if (value == style_) return;
    style_ = value;
    Invalidate();
}

void TEditButtonControlEh::SetActive(bool value) {
    if (value == active_) return;
    active_ = value;
    Invalidate();
}

// Group index 1 with AllowAllUp off holds the speed button down. hitButton_ is set to 1 if it was
// 0, so the held face has a half to draw.
void TEditButtonControlEh::SetAlwaysDown(bool value) {
    if (value) {
        SetGroupIndex(1);
        SetAllowAllUp(false);
        SetDown(true);
        if (hitButton_ == 0) hitButton_ = 1;
    } else {
        SetAllowAllUp(true);
        SetDown(false);
        SetGroupIndex(0);
    }
    Invalidate();
}

// Clears the press and the shown-down state, stops repeating and gives up mouse capture if held,
// for callers that end a press without a mouse-up.
void TEditButtonControlEh::ReleaseButton() {
    pressed_ = false;
    down_ = false;
    StopTimer();
    if (MouseCapture()) SetMouseCapture(false);
    Invalidate();
}

// suppressClick_ is true only inside MouseUp's call to the base class, after an up-down press
// released off its half, so only that one click is dropped.
void TEditButtonControlEh::Click() {
    if (suppressClick_) return;
    TSpeedButton::Click();
}

// Only the up-down style has a second half, from Height/2 down. With height 17, y = 8 gives 2 and
// y = 7 gives 1.
int TEditButtonControlEh::ButtonAt(int y) const {
    if (style_ == ebsUpDownEh && y >= Height() / 2) return 2;
    return 1;
}

// OnDown learns whether the upper half is hit and may clear autoRepeat to stop repeating; handled
// is not read here. The timer is made once, owned by the button. It is armed only when idle, so
// the calls from TimerTick do not reset its interval.
void TEditButtonControlEh::RaiseDown() {
    bool autoRepeat = style_ == ebsUpDownEh;
    bool handled = false;
    if (OnDown) OnDown(this, hitButton_ == 1, autoRepeat, handled);
    if (!autoRepeat) {
        StopTimer();
        return;
    }
    if (!timer_) {
        timer_ = New<TTimer>(this);
        timer_->SetEnabled(false);
        timer_->OnTimer = Event<&TEditButtonControlEh::TimerTick>(this);
    }
    if (!timer_->Enabled()) {
        timer_->SetInterval(kRepeatDelayMs);
        timer_->SetEnabled(true);
    }
}

// While the pointer is off the pressed half, down_ is false: ticks do nothing, but the timer keeps
// running, and repeating resumes when the pointer comes back.
void TEditButtonControlEh::TimerTick(TObject*) {
    if (!pressed_ || !down_) return;
    if (timer_->Interval() == kRepeatDelayMs) timer_->SetInterval(kRepeatIntervalMs);
    RaiseDown();
}

void TEditButtonControlEh::StopTimer() {
    if (timer_) timer_->SetEnabled(false);
}

// The base class runs first. Right presses and disabled buttons stop there. The press state is set
// before RaiseDown, so the OnDown handler and the repaint see it.
void TEditButtonControlEh::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TSpeedButton::MouseDown(button, shift, x, y);
    if (button != mbLeft || !Enabled()) return;
    pressed_ = true;
    suppressClick_ = false;
    hitButton_ = ButtonAt(y);
    down_ = true;
    Invalidate();
    RaiseDown();
}

// A held (AlwaysDown) button ignores movement. Otherwise the face shows down only while the
// pointer stays over the half that was pressed.
void TEditButtonControlEh::MouseMove(TShiftState shift, int x, int y) {
    TSpeedButton::MouseMove(shift, x, y);
    if (!pressed_ || AlwaysDown()) return;
    // Off the pressed half (or off the button) it shows up again.
    const bool inside = x >= 0 && y >= 0 && x < Width() && y < Height() && ButtonAt(y) == hitButton_;
    if (inside != down_) {
        down_ = inside;
        Invalidate();
    }
}

// The state is cleared before the base class runs, because the base class may call Click, which
// reads suppressClick_. hitButton_ becomes 0 when the release is outside the button. The base
// MouseUp runs for every mouse button.
void TEditButtonControlEh::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft && pressed_) {
        pressed_ = false;
        if (style_ == ebsUpDownEh && !down_) suppressClick_ = true;
        down_ = false;
        hitButton_ = (x >= 0 && y >= 0 && x < Width() && y < Height()) ? ButtonAt(y) : 0;
        StopTimer();
        Invalidate();
    }
    TSpeedButton::MouseUp(button, shift, x, y);
    suppressClick_ = false;
}

// Glyph style without Flat uses the speed button's own painting. Flat glyphs are painted one pixel
// in, then ringed with an edge when active or with the parent's colour otherwise. Other styles go
// through the cached faces, pressing hitButton_, or at least 1, while down.
void TEditButtonControlEh::Paint() {
    TCanvas* canvas = Canvas();
    const TRect r = Rect(0, 0, Width(), Height());
    const TColor frame = Parent() ? Parent()->Color() : clBtnFace;
    if (style_ == ebsGlyphEh) {
        if (!Flat()) {
            TSpeedButton::Paint();
            return;
        }
        HDC dc = canvas->Handle();
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, 1, 1, r.Right - 1, r.Bottom - 1);
        PaintTo(*canvas);
        RestoreDC(dc, saved);
        if (active_)
            Edge(dc, r, Down() ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        else
            FrameSolid(dc, r, frame);
        return;
    }
    PaintEditButtonFace(canvas->Handle(), r, frame, 0, Enabled(), active_, Flat(), Down() ? std::max(hitButton_, 1) : 0,
                        EditButtonDrawKind(style_));
}

// The button is owned and parented by the edit control, starts at 0,0 with size 10 by 17, and is
// visible at once.
TEditButtonControlEh* MakeEditButtonControl(TWinControl* editControl) {
    auto* button = New<TEditButtonControlEh>(editControl);
    button->SetParent(editControl);
    button->SetBounds(0, 0, 10, 17);
    button->SetVisible(true);
    return button;
}

// ---- TSizeGripEh ----------------------------------------------------------------------------------

TSizeGripEh::TSizeGripEh(TComponent* owner) : TCustomControl(owner) {
    // Starts as a square of one scroll-bar width by one scroll-bar height, in the face colour.
    SetBounds(0, 0, GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYVSCROLL));
    SetColor(clBtnFace);
    UpdateCursor();
}

void TSizeGripEh::UpdateCursor() {
    // Top-left and bottom-right corners size along one diagonal, the other two along the other.
    SetCursor(corner_ == gcTopLeft || corner_ == gcBottomRight ? crSizeNWSE : crSizeNESW);
}

// The window is recreated so that CreateWnd rebuilds the triangle region for the new corner; then
// the grip moves to that corner.
void TSizeGripEh::SetCorner(TGripCornerEh value) {
    if (value == corner_) return;
    corner_ = value;
    UpdateCursor();
    if (HandleAllocated()) RecreateWnd();
    UpdatePosition();
}

void TSizeGripEh::SetTriangleWindow(bool value) {
    if (value == triangleWindow_) return;
    triangleWindow_ = value;
    UpdateRegion();
    Invalidate();
}

// Request 0 sends the grip to a left corner, 1 to a right corner, 2 to a top corner and 3 to a
// bottom corner; the other axis is kept and other values change nothing. PlaceDropDownWindowAtRect
// places the list above its edit when its side request is 2, which moves the grip to the top.
void TSizeGripEh::MovePopup(int request) {
    TGripCornerEh corner = corner_;
    switch (request) {
    case 0:
        if (corner == gcTopRight) corner = gcTopLeft;
        if (corner == gcBottomRight) corner = gcBottomLeft;
        break;
    case 1:
        if (corner == gcTopLeft) corner = gcTopRight;
        if (corner == gcBottomLeft) corner = gcBottomRight;
        break;
    case 2:
        if (corner == gcBottomRight) corner = gcTopRight;
        if (corner == gcBottomLeft) corner = gcTopLeft;
        break;
    case 3:
        if (corner == gcTopRight) corner = gcBottomRight;
        if (corner == gcTopLeft) corner = gcBottomLeft;
        break;
    default: break;
    }
    SetCorner(corner);
}

// Puts the grip in its corner of the parent's client area, keeping its size. Without a parent it
// stays where it is.
void TSizeGripEh::UpdatePosition() {
    TWinControl* parent = Parent();
    if (!parent) return;
    const TRect client = parent->ClientRect();
    const int w = Width(), h = Height();
    const int x = (corner_ == gcTopLeft || corner_ == gcBottomLeft) ? 0 : client.Right - w;
    const int y = (corner_ == gcTopLeft || corner_ == gcTopRight) ? 0 : client.Bottom - h;
    SetBounds(x, y, w, h);
}

void TSizeGripEh::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    // WS_CLIPSIBLINGS stops siblings painting over the grip, such as the MRU box's scroll bar.
    params.Style |= WS_CLIPSIBLINGS;
}

void TSizeGripEh::CreateWnd() {
    TCustomControl::CreateWnd();
    UpdateRegion();
}

// Without the triangle flag, the region is removed and the whole rectangle is live. Otherwise only
// the half at the corner is, for example (w,0), (w,h), (0,h) for bottom-right. The window owns a
// region it accepts, so the region is deleted here only when SetWindowRgn fails.
void TSizeGripEh::UpdateRegion() {
    if (!HandleAllocated()) return;
    if (!triangleWindow_) {
        SetWindowRgn(WindowHandle(), nullptr, TRUE);
        return;
    }
    const int w = Width(), h = Height();
    POINT points[3];
    switch (corner_) {
    case gcBottomRight: points[0] = {w, 0}; points[1] = {w, h}; points[2] = {0, h}; break;
    case gcBottomLeft: points[0] = {0, 0}; points[1] = {w, h}; points[2] = {0, h}; break;
    case gcTopLeft: points[0] = {0, 0}; points[1] = {w, 0}; points[2] = {0, h}; break;
    case gcTopRight: points[0] = {0, 0}; points[1] = {w, 0}; points[2] = {w, h}; break;
    }
    HRGN region = CreatePolygonRgn(points, 3, WINDING);
    if (region && !SetWindowRgn(WindowHandle(), region, TRUE)) DeleteObject(region);
}

void TSizeGripEh::Paint() {
    TCanvas* canvas = Canvas();
    const int w = Width(), h = Height();
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(Rect(0, 0, w, h));
    // Ridges parallel to the triangle's long side: per 4 pixels one light line, two dark, one face.
    const TColor colors[4] = {clBtnHighlight, clBtnShadow, clBtnShadow, clBtnFace};
    // Line k runs from (w-k, h) to (w, h-k) before mirroring. k = 1 is highlight, 2 and 3 are
    // shadow, 4 is face, and 5 starts over. The loop runs until the lines pass the far corner.
    for (int k = 1; k < std::max(w, h) + 4; ++k) {
        canvas->Pen()->SetColor(colors[(k - 1) % 4]);
        // Bottom-right orientation, mirrored for the other corners.
        TPoint a{w - k, h}, b{w, h - k};
        auto mirror = [&](TPoint p) {
            if (corner_ == gcBottomLeft || corner_ == gcTopLeft) p.X = w - p.X;
            if (corner_ == gcTopRight || corner_ == gcTopLeft) p.Y = h - p.Y;
            return p;
        };
        const TPoint points[2] = {mirror(a), mirror(b)};
        canvas->Polyline(points);
    }
}

// Keeps the screen cursor and the parent's bounds, outer size and client size at the press. Every
// move is then measured from these, not from the last move.
void TSizeGripEh::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    TWinControl* parent = Parent();
    if (button != mbLeft || !parent) return;
    POINT cursor;
    GetCursorPos(&cursor);
    pressPos_ = TPoint{cursor.x, cursor.y};
    parentBounds_ = parent->BoundsRect();
    parentOuter_ = TSize{parent->Width(), parent->Height()};
    const TRect client = parent->ClientRect();
    parentClient_ = TSize{client.Width(), client.Height()};
    dragging_ = true;
}

// Moves only the edges at the grip's corner, within the work area. The client is kept at least as
// large as the grip: a left grip's Left stays at or below Right - frameX - Width(), and a right
// grip's Right stays at or above Left + frameX + Width().
void TSizeGripEh::MouseMove(TShiftState shift, int x, int y) {
    TCustomControl::MouseMove(shift, x, y);
    TWinControl* parent = Parent();
    if (!dragging_ || !parent) return;
    if (!shift.Contains(ssLeft)) {  // the release went elsewhere
        dragging_ = false;
        return;
    }
    POINT cursor;
    GetCursorPos(&cursor);
    const int dx = cursor.x - pressPos_.X;
    const int dy = cursor.y - pressPos_.Y;
    RECT workArea{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    const int frameX = parentOuter_.cx - parentClient_.cx;
    const int frameY = parentOuter_.cy - parentClient_.cy;
    TRect b = parentBounds_;
    const bool left = corner_ == gcTopLeft || corner_ == gcBottomLeft;
    const bool top = corner_ == gcTopLeft || corner_ == gcTopRight;
    if (left) {
        b.Left = std::max<int>(workArea.left, std::min(parentBounds_.Left + dx, parentBounds_.Right - frameX - Width()));
    } else {
        b.Right = std::min<int>(workArea.right, std::max(parentBounds_.Left + frameX + parentClient_.cx + dx,
                                                         parentBounds_.Left + frameX + Width()));
    }
    if (top) {
        b.Top = std::max<int>(workArea.top, std::min(parentBounds_.Top + dy, parentBounds_.Bottom - frameY - Height()));
    } else {
        b.Bottom = std::min<int>(workArea.bottom, std::max(parentBounds_.Top + frameY + parentClient_.cy + dy,
                                                           parentBounds_.Top + frameY + Height()));
    }
    // A list box parent may snap its height to whole rows, so it can end shorter than b asks.
    // OnParentSizeChanged fires only when the client rectangle really changed.
    const TRect before = parent->ClientRect();
    parent->SetBounds(b.Left, b.Top, b.Width(), b.Height());
    // A list of whole rows snaps its height from the top down: dragged by a top corner, its bottom
    // edge (on its edit) stays where it was.
    if (top && parent->Top() + parent->Height() != b.Bottom)
        parent->SetBounds(parent->Left(), b.Bottom - parent->Height(), parent->Width(), parent->Height());
    const TRect after = parent->ClientRect();
    if (!(before == after) && OnParentSizeChanged) OnParentSizeChanged(this);
    UpdatePosition();
}

// Cancel-mode messages, and capture moving to another window, end the drag even when no mouse-up
// arrives here.
void TSizeGripEh::Dispatch(TMessage& message) {
    if (message.Msg == WM_CANCELMODE || message.Msg == CM_CANCELMODE ||
        (message.Msg == WM_CAPTURECHANGED && HandleAllocated() &&
         reinterpret_cast<HWND>(message.LParam) != WindowHandle()))
        dragging_ = false;
    TCustomControl::Dispatch(message);
}

void TSizeGripEh::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // The drag ends on any button release.
    dragging_ = false;
    TCustomControl::MouseUp(button, shift, x, y);
}

// ---- TPopupListboxEh ------------------------------------------------------------------------------

TPopupListboxEh::TPopupListboxEh(TComponent* owner)
    : TWinControl(owner), TickCount([] { return static_cast<std::uint32_t>(GetTickCount()); }),
      items_(std::make_unique<TStringList>()) {
    // The list follows changes to its own strings; the destructor clears this hook again before
    // items_ goes.
    items_->OnChange = Event<&TPopupListboxEh::ItemsListChanged>(this);
    SetVisible(false);
}

TPopupListboxEh::~TPopupListboxEh() { items_->OnChange = nullptr; }

void TPopupListboxEh::AfterConstruction() {
    TWinControl::AfterConstruction();
    // The grip is made here, not in the constructor, then the list is sized to 120 wide and rows_
    // rows high.
    grip_ = New<TSizeGripEh>(this);
    grip_->SetParent(this);
    SetBounds(0, 0, 120, ListBoxHeightForRows(rows_, BorderHeight(), itemHeight_));
}

void TPopupListboxEh::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    // A LISTBOX popup, not a child, with fixed owner-drawn rows. External items use LBS_NODATA, a
    // virtual list that knows only the count; own items keep strings. These styles are fixed at
    // creation, which is why SetExternalItems recreates the window when the mode changes.
    CreateSubClass(params, L"LISTBOX");
    params.Style &= ~static_cast<DWORD>(WS_CHILD | WS_TABSTOP);
    params.Style |= WS_POPUP | WS_CLIPCHILDREN | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                    LBS_OWNERDRAWFIXED;
    params.Style |= externalItems_ ? static_cast<DWORD>(LBS_NODATA) : static_cast<DWORD>(LBS_HASSTRINGS);
    // With ctl3D_ the border is drawn in the non-client area by WMNCPaint instead of WS_BORDER.
    if (!ctl3D_) params.Style |= WS_BORDER;
    params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    params.WindowClass.style |= CS_SAVEBITS;
    params.WndParent = ParentWindow();
}

void TPopupListboxEh::CreateWnd() {
    TWinControl::CreateWnd();
    // The list never takes the focus (its editor keeps it), yet paints as the focused list would:
    // its current row with the focus rectangle.
    SendMessageW(WindowHandle(), WM_SETFOCUS, 0, 0);
    // Runs after the window exists: row height, rows, grip corner and layout are all pushed to the
    // new handle.
    SendMessageW(WindowHandle(), LB_SETITEMHEIGHT, 0, itemHeight_);
    ItemsChanged();
    if (grip_) grip_->UpdatePosition();
    LayoutChanged();
}

void TPopupListboxEh::ItemsListChanged(TObject*) {
    // External items report their changes through SetExternalItems instead.
    if (!externalItems_) ItemsChanged();
}

void TPopupListboxEh::ItemsChanged() {
    if (!HandleAllocated()) return;
    HWND h = WindowHandle();
    // A virtual list needs only its count. Own strings are reloaded in full with redrawing off,
    // then everything is repainted.
    if (externalItems_) {
        SendMessageW(h, LB_SETCOUNT, static_cast<WPARAM>(externalItems_->Count()), 0);
    } else {
        SendMessageW(h, WM_SETREDRAW, FALSE, 0);
        SendMessageW(h, LB_RESETCONTENT, 0, 0);
        for (int i = 0; i < items_->Count(); ++i) {
            const std::wstring text = ToWide(items_->Get(i));
            SendMessageW(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        SendMessageW(h, WM_SETREDRAW, TRUE, 0);
    }
    InvalidateRect(h, nullptr, TRUE);
    LayoutChanged();
}

void TPopupListboxEh::SetExternalItems(TStrings* value) {
    if (value == externalItems_) return;
    // modeChanged is true only when switching between own and external items. Swapping one
    // external list for another just resets the count.
    const bool modeChanged = (value == nullptr) != (externalItems_ == nullptr);
    externalItems_ = value;
    if (modeChanged && HandleAllocated())
        RecreateWnd();
    else
        ItemsChanged();
}

int TPopupListboxEh::Count() const { return externalItems_ ? externalItems_->Count() : items_->Count(); }

String TPopupListboxEh::ItemText(int index) const {
    if (index < 0 || index >= Count()) return String();
    return externalItems_ ? externalItems_->Get(index) : items_->Get(index);
}

// -1 without a handle; with one, LB_GETCURSEL also gives -1 when no row is current.
int TPopupListboxEh::ItemIndex() const {
    if (!HandleAllocated()) return -1;
    return static_cast<int>(SendMessageW(WindowHandle(), LB_GETCURSEL, 0, 0));
}

void TPopupListboxEh::SetItemIndex(int value) {
    if (HandleAllocated()) SendMessageW(WindowHandle(), LB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

int TPopupListboxEh::TopIndex() const {
    return HandleAllocated() ? static_cast<int>(SendMessageW(WindowHandle(), LB_GETTOPINDEX, 0, 0)) : 0;
}

int TPopupListboxEh::ItemHeight() const { return itemHeight_; }

void TPopupListboxEh::SetItemHeight(int value) {
    // At least 1 pixel. SetRows then resizes the list, so it keeps the same number of rows at the
    // new height.
    itemHeight_ = std::max(1, value);
    if (HandleAllocated()) SendMessageW(WindowHandle(), LB_SETITEMHEIGHT, 0, itemHeight_);
    SetRows(rows_);
}

void TPopupListboxEh::SetRows(int value) {
    rows_ = std::max(1, value);
    SetBounds(Left(), Top(), Width(), ListBoxHeightForRows(rows_, BorderHeight(), itemHeight_));
}

// Every resize goes through here: the width and height are raised to at least a scroll bar's size,
// rows_ is recomputed from the height, and the height is snapped to exactly those rows.
void TPopupListboxEh::SetBounds(int left, int top, int width, int height) {
    width = std::max(width, GetSystemMetrics(SM_CXVSCROLL));
    height = std::max(height, GetSystemMetrics(SM_CYVSCROLL));
    rows_ = ListBoxRowsForHeight(height, BorderHeight(), itemHeight_);
    height = ListBoxHeightForRows(rows_, BorderHeight(), itemHeight_);
    TWinControl::SetBounds(left, top, width, height);
    if (grip_) grip_->UpdatePosition();
    LayoutChanged();
}

// The base handler runs first and may clear the key. Backspace, escape and printable characters
// feed the incremental search with the current tick count, and the key is zeroed whether or not a
// row matched, so it goes no further.
void TPopupListboxEh::KeyPress(wchar_t& key) {
    TWinControl::KeyPress(key);
    if (key == 0) return;
    const char32_t ch = static_cast<char32_t>(key);
    if (ch == kCharBackspace || ch == kCharEscape || ch >= 0x20) {
        if (search_.KeyTyped(ch, TickCount()) && !search_.Text().empty()) {
            // Searched here, also when the rows are virtual.
            TStrings* source = externalItems_ ? externalItems_ : items_.get();
            const int found = FindItemStartingWith(source, search_.Text());
            if (found >= 0) SetItemIndex(found);
        }
        key = 0;
    }
}

// The row under the pointer becomes current while no button is held. A repeated move to the same
// point is ignored. A nonzero high word from LB_ITEMFROMPOINT means the point is outside the
// client area.
void TPopupListboxEh::MouseMove(TShiftState shift, int x, int y) {
    TWinControl::MouseMove(shift, x, y);
    const bool buttons = shift.Contains(ssLeft) || shift.Contains(ssRight) || shift.Contains(ssMiddle);
    if (buttons || (lastMouse_ == TPoint{x, y}) || !HandleAllocated()) return;
    lastMouse_ = TPoint{x, y};
    const LRESULT hit = SendMessageW(WindowHandle(), LB_ITEMFROMPOINT, 0, MAKELPARAM(x, y));
    if (HIWORD(hit) == 0) {
        const int index = LOWORD(hit);
        if (index != ItemIndex()) SetItemIndex(index);
    }
}

void TPopupListboxEh::SetImages(TCustomImageList* value) {
    if (value == images_) return;
    images_ = value;
    if (HandleAllocated()) InvalidateRect(Handle(), nullptr, TRUE);
}

void TPopupListboxEh::DrawItem(int index, const TRect& rect, bool selected, HDC dc) {
    FillSolid(dc, rect, selected ? clHighlight : clWindow);
    int textLeft = rect.Left + 2;
    if (images_) {
        // The image index defaults to the row index; OnGetImageIndex may change it, and a negative
        // value draws no image. The text still starts after the image column.
        int image = index;
        if (OnGetImageIndex) OnGetImageIndex(this, index, image);
        if (image >= 0) {
            TCanvas canvas;
            // A temporary canvas borrows the item DC for the image list and lets go of it before
            // going out of scope.
            canvas.SetHandle(dc);
            const int top = rect.Top + std::max(0, (rect.Bottom - rect.Top - images_->Height()) / 2);
            // A selected row's image is blended with the highlight colour.
            if (selected && Enabled())
                ImageList_DrawEx(images_->Handle(), image, dc, rect.Left + 2, top, 0, 0, CLR_NONE, CLR_DEFAULT,
                                 ILD_TRANSPARENT | ILD_BLEND50);
            else
                images_->Draw(&canvas, rect.Left + 2, top, image, Enabled());
            canvas.SetHandle(nullptr);
        }
        textLeft += images_->Width() + 4;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(selected ? clHighlightText : clWindowText)));
    // The list's font is selected only for this row and the DC's previous font is put back
    // afterwards.
    HGDIOBJ oldFont = SelectObject(dc, Font()->Handle());
    const std::wstring text = ToWide(ItemText(index));
    RECT r = ToWinRect(TRect{textLeft, rect.Top, rect.Right, rect.Bottom});
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, oldFont);
}

void TPopupListboxEh::CNDrawItem(TMessage& m) {
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
    if (!item) return;
    // itemID is -1 when an empty list draws only its focus. reservedRight_ trims the row so it
    // does not run under the MRU box's scroll bar.
    if (item->itemID != static_cast<UINT>(-1)) {
        const int index = static_cast<int>(item->itemID);
        TRect r = FromWinRect(item->rcItem);
        r.Right = std::max(r.Left, r.Right - reservedRight_);
        DrawItem(index, r, (item->itemState & ODS_SELECTED) != 0, item->hDC);
        // With images the focus rectangle frames the text part only.
        if (images_) r.Left = std::min(r.Right, r.Left + images_->Width() + 4);
        const RECT focus = ToWinRect(r);
        if ((item->itemState & ODS_FOCUS) != 0) DrawFocusRect(item->hDC, &focus);
    }
    // A result of 1 tells the list box the item was drawn.
    m.Result = 1;
}

void TPopupListboxEh::WMNCCalcSize(TMessage& m) {
    DefaultHandler(m);
    // After the default sizing, the client shrinks by 2 pixels per side to leave room for the
    // raised edge painted in WMNCPaint.
    if (ctl3D_) InsetNonClientEh(m, 2);
}

void TPopupListboxEh::WMNCPaint(TMessage& m) {
    DefaultHandler(m);
    if (ctl3D_) PaintWindowEdgeEh(WindowHandle(), BDR_RAISEDOUTER | BDR_RAISEDINNER);
}

void TPopupListboxEh::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CN_DRAWITEM: return CNDrawItem(m);
    case WM_NCCALCSIZE: return WMNCCalcSize(m);
    case WM_NCPAINT: return WMNCPaint(m);
    case WM_DROPDOWN_PLACE_EH:
        if (grip_) grip_->MovePopup(static_cast<int>(m.WParam));
        return;
    case WM_MOUSEWHEEL: {
        const int delta = GET_WHEEL_DELTA_WPARAM(m.WParam);
        // One row per whole wheel notch, at least one: a delta of 240 moves 2 rows, a delta of 60
        // moves 1. A negative delta scrolls toward later rows. The top index never goes below 0.
        const int top = TopIndex() + (delta < 0 ? 1 : -1) * std::max(1, std::abs(delta) / WHEEL_DELTA);
        SendMessageW(WindowHandle(), LB_SETTOPINDEX, static_cast<WPARAM>(std::max(0, top)), 0);
        return;
    }
    default: return TWinControl::Dispatch(m);
    }
}

namespace {

// The recently-used box's scroll bar: a plain vertical bar whose notifications scroll the box.
class TMRUScrollBarEh : public TWinControl {
    VESTREL_CLASS(TMRUScrollBarEh, TWinControl)
public:
    using TWinControl::TWinControl;

protected:
    void CreateParams(TCreateParams& params) override {
        TWinControl::CreateParams(params);
        CreateSubClass(params, L"SCROLLBAR");
        params.Style |= SBS_VERT;
        params.Style &= ~static_cast<DWORD>(WS_TABSTOP);
    }
    // Scroll notifications reflected to the bar are sent to its parent list as WM_VSCROLL. For
    // thumb drags the position is re-read with SIF_TRACKPOS, so the list follows the thumb.
    void Dispatch(TMessage& m) override {
        if (m.Msg == CN_VSCROLL) {
            if (TWinControl* list = Parent(); list && list->HandleAllocated()) {
                WPARAM wParam = m.WParam;
                const WORD code = LOWORD(wParam);
                if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
                    SCROLLINFO info{};
                    info.cbSize = sizeof info;
                    info.fMask = SIF_TRACKPOS;
                    if (GetScrollInfo(WindowHandle(), SB_CTL, &info))
                        wParam = MAKEWPARAM(code, static_cast<WORD>(info.nTrackPos));
                }
                SendMessageW(list->WindowHandle(), WM_VSCROLL, wParam, 0);
            }
            m.Result = 0;
            return;
        }
        TWinControl::Dispatch(m);
    }
};

}  // namespace

void TMRUListboxEh::AfterConstruction() {
    // The bar is made after the base class has built the grip. It stays hidden until LayoutChanged
    // finds more rows than fit.
    TPopupListboxEh::AfterConstruction();
    bar_ = New<TMRUScrollBarEh>(this);
    bar_->SetVisible(false);
    bar_->SetParent(this);
    LayoutChanged();
}

void TMRUListboxEh::CreateParams(TCreateParams& params) {
    TPopupListboxEh::CreateParams(params);
    // The native border and scroll bar are removed; bar_ takes the place of the scroll bar.
    params.Style &= ~static_cast<DWORD>(WS_BORDER | WS_VSCROLL);
}

bool TMRUListboxEh::ScrollBarShown() const { return bar_ && bar_->Visible(); }

void TMRUListboxEh::LayoutChanged() {
    // layingOut_ blocks re-entry, since SetBounds and SetVisible below can call back into
    // LayoutChanged.
    if (!bar_ || layingOut_ || !HandleAllocated()) return;
    TScopedFlag layingOut(layingOut_);
    const TRect client = ClientRect();
    // Example: a client 100 pixels high with 18-pixel rows shows 5 rows, so 6 or more items show
    // the bar.
    const int rowsShown = std::max(1, client.Height() / std::max(1, ItemHeight()));
    const bool show = Count() > rowsShown;
    TSizeGripEh* grip = SizeGrip();
    const bool gripRight = grip && grip->Visible() && (grip->Corner() == gcTopRight || grip->Corner() == gcBottomRight);
    if (show) {
        const int width = GetSystemMetrics(SM_CXVSCROLL);
        int top = client.Top, bottom = client.Bottom;
        // A grip in a right corner keeps its square free: the bar starts below a top-right grip or
        // ends above a bottom-right one.
        if (gripRight && grip->Corner() == gcTopRight) top += grip->Height();
        if (gripRight && grip->Corner() == gcBottomRight) bottom -= grip->Height();
        bar_->SetBounds(client.Right - width, top, width, std::max(0, bottom - top));
        reservedRight_ = width;
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        // Example: 20 items with 5 rows shown gives range 0 to 19, page 5, and the position at the
        // current top row.
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = Count() - 1;
        info.nPage = static_cast<UINT>(rowsShown);
        info.nPos = TopIndex();
        SetScrollInfo(bar_->Handle(), SB_CTL, &info, TRUE);
        bar_->SetVisible(true);
        // Beside the bar a right-hand grip is square; a left-hand one stays a triangle.
        if (grip) grip->SetTriangleWindow(!gripRight);
    } else {
        bar_->SetVisible(false);
        reservedRight_ = 0;
        if (grip) grip->SetTriangleWindow(true);
    }
    InvalidateRect(WindowHandle(), nullptr, TRUE);
}

void TMRUListboxEh::SyncScrollBar() {
    // Moves the thumb only when it differs from the list's top row.
    if (!ScrollBarShown() || layingOut_ || !bar_->HandleAllocated()) return;
    if (GetScrollPos(bar_->WindowHandle(), SB_CTL) != TopIndex())
        SetScrollPos(bar_->WindowHandle(), SB_CTL, TopIndex(), TRUE);
}

void TMRUListboxEh::Dispatch(TMessage& m) {
    // The list handles each message first; those that can move the top row then resync the thumb,
    // and a placement request redoes the layout for the grip's new corner.
    TPopupListboxEh::Dispatch(m);
    switch (m.Msg) {
    case WM_DROPDOWN_PLACE_EH: LayoutChanged(); break;
    case WM_VSCROLL:
    case WM_KEYDOWN:
    case WM_MOUSEWHEEL:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case LB_SETTOPINDEX:
    case LB_SETCURSEL: SyncScrollBar(); break;
    default: break;
    }
}

// Fills the list with the sorted matches for text. It hides the box and returns false when the
// copy reports it is not complete or nothing matched. Otherwise it sizes rows from the edit's font
// ("Wg" height plus 2) and shows at most list->Rows() rows, width pixels wide, below or above the
// edit, with no row current.
bool TMRUListboxEh::DropDownFor(TControl* edit, TMRUListEh* list, const String& text, int width) {
    TStrings* shown = Items();
    shown->BeginUpdate();
    shown->Clear();
    TStringList matching;
    const bool complete = list->CopyMatchingItems(&matching, text);
    matching.Sort();
    for (int i = 0; i < matching.Count(); ++i) shown->Add(matching.Get(i));
    shown->EndUpdate();
    if (!complete || shown->Count() == 0) {
        HideBox();
        return false;
    }
    SetFont(edit->Font());
    HandleNeeded();
    TTextMeasure measure(edit->Font());
    SetItemHeight(std::max(1, measure.Extent("Wg").cy + 2));
    SetRows(std::max(1, std::min(shown->Count(), list->Rows())));
    SetBounds(Left(), Top(), width, Height());
    SetItemIndex(-1);
    TPoint pos;
    PlaceDropDownWindow(edit, this, daLeft, pos);
    // Shown without activation, so the edit keeps the focus. The following SetBounds brings the
    // control's own bounds in line with the window.
    SetWindowPos(Handle(), HWND_TOP, pos.X, pos.Y, Width(), Height(), SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SetBounds(pos.X, pos.Y, Width(), Height());
    SetVisible(true);
    return true;
}

void TMRUListboxEh::HideBox() {
    if (!HandleAllocated()) {
        SetVisible(false);
        return;
    }
    // Mouse capture is released if the box holds it; then the box is hidden without activating
    // another window.
    if (GetCapture() == Handle()) ReleaseCapture();
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    SetVisible(false);
}

bool TMRUListboxEh::ListKey(WORD key, TShiftState shift) {
    // Up, Down, Page Up and Page Down without Alt, and Ctrl+Home or Ctrl+End, are forwarded to the
    // list box. The return value tells the caller whether the key was forwarded.
    const bool listKey = (!shift.Contains(ssAlt) && (key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT)) ||
                         (shift.Contains(ssCtrl) && (key == VK_HOME || key == VK_END));
    if (listKey) SendMessageW(Handle(), WM_KEYDOWN, key, 0);
    return listKey;
}

// ---- TPopupMonthCalendarEh ------------------------------------------------------------------------

TPopupMonthCalendarEh::TPopupMonthCalendarEh(TComponent* owner) : TWinControl(owner) {
    // The month-calendar class must be registered before the window is created; the repeat call in
    // CreateParams does nothing after the first one.
    InitCommonControlsOnce();
    SetVisible(false);
}

void TPopupMonthCalendarEh::CreateParams(TCreateParams& params) {
    InitCommonControlsOnce();
    TWinControl::CreateParams(params);
    CreateSubClass(params, MONTHCAL_CLASSW);
    // A popup tool window instead of a child control, saving the pixels beneath it while shown.
    params.Style &= ~static_cast<DWORD>(WS_CHILD | WS_TABSTOP);
    params.Style |= WS_POPUP;
    params.ExStyle = WS_EX_TOOLWINDOW;
    params.WindowClass.style |= CS_SAVEBITS;
    params.WndParent = ParentWindow();
}

void TPopupMonthCalendarEh::CreateWnd() {
    TWinControl::CreateWnd();
    // A date set before the window existed is applied now; then the window is sized to the
    // calendar's minimum rectangle.
    if (hasPendingDate_) SetDate(pendingDate_);
    AdjustSize();
}

void TPopupMonthCalendarEh::AdjustSize() {
    if (!HandleAllocated()) return;
    RECT r{};
    SendMessageW(WindowHandle(), MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&r));
    // Adds the border width on both sides, matching the non-client inset in WMNCCalcSize.
    SetBounds(Left(), Top(), r.right - r.left + 2 * BorderWidth(), r.bottom - r.top + 2 * BorderWidth());
}

TDateTime TPopupMonthCalendarEh::Date() const {
    // Without a handle, returns the last date set. With one, returns the control's selection as a
    // date with no time part.
    if (!HandleAllocated()) return pendingDate_;
    SYSTEMTIME st{};
    SendMessageW(const_cast<TPopupMonthCalendarEh*>(this)->WindowHandle(), MCM_GETCURSEL, 0,
                 reinterpret_cast<LPARAM>(&st));
    return EncodeDate(st.wYear, st.wMonth, st.wDay);
}

void TPopupMonthCalendarEh::SetDate(TDateTime value) {
    // Always stored, so a recreated window gets the same date back in CreateWnd.
    pendingDate_ = value;
    hasPendingDate_ = true;
    if (!HandleAllocated()) return;
    int year, month, day;
    DecodeDate(value, year, month, day);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    SendMessageW(WindowHandle(), MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&st));
}

// Null when the owner does not implement IInplaceEditHolderEh; CloseUp then does nothing.
IInplaceEditHolderEh* TPopupMonthCalendarEh::Holder() const { return dynamic_cast<IInplaceEditHolderEh*>(Owner()); }

void TPopupMonthCalendarEh::CloseUp(bool accept) {
    if (IInplaceEditHolderEh* holder = Holder()) holder->CloseUp(accept);
}

void TPopupMonthCalendarEh::KeyDown(WORD& key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    // Enter accepts and Escape cancels. The key is zeroed so the calendar does not also handle it.
    if (key == VK_RETURN) {
        key = 0;
        CloseUp(true);
    } else if (key == VK_ESCAPE) {
        key = 0;
        CloseUp(false);
    }
}

void TPopupMonthCalendarEh::WMLButtonUp(TMessage& m) {
    // The default handling runs first, so the clicked date is already selected. The calendar hit
    // test then closes with acceptance only on a date cell. The day-name row and title arrows are
    // excluded by name because the bit test alone also matches them.
    DefaultHandler(m);
    if (!HandleAllocated()) return;
    MCHITTESTINFO hit{};
    hit.cbSize = sizeof(MCHITTESTINFO);
    hit.pt = POINT{LParamX(m.LParam), LParamY(m.LParam)};
    const UINT what = static_cast<UINT>(SendMessageW(WindowHandle(), MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if ((what & MCHT_CALENDARDATE) != 0 && what != MCHT_CALENDARDAY && what != MCHT_TITLEBTNNEXT &&
        what != MCHT_TITLEBTNPREV)
        CloseUp(true);
}

void TPopupMonthCalendarEh::WMNCCalcSize(TMessage& m) {
    DefaultHandler(m);
    InsetNonClientEh(m, BorderWidth());
}

void TPopupMonthCalendarEh::WMNCPaint(TMessage& m) {
    DefaultHandler(m);
    PaintWindowEdgeEh(WindowHandle(), BDR_RAISEDOUTER | BDR_RAISEDINNER);
}

void TPopupMonthCalendarEh::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_LBUTTONUP: return WMLButtonUp(m);
    case WM_LBUTTONDOWN: {
        const TPoint p{LParamX(m.LParam), LParamY(m.LParam)};
        if (!ClientRect().Contains(p)) return CloseUp(false);  // a press outside (while captured)
        return TWinControl::Dispatch(m);
    }
    case WM_NCCALCSIZE: return WMNCCalcSize(m);
    case WM_NCPAINT: return WMNCPaint(m);
    case WM_GETDLGCODE:
        DefaultHandler(m);
        // Asks the dialog manager to pass arrows, Tab and characters to the calendar rather than
        // using them for navigation.
        m.Result |= DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
        return;
    case CM_WANTSPECIALKEY:
        // Enter and Escape close at once (accept or cancel) and are marked used; other special
        // keys go to the base class.
        if (m.WParam == VK_RETURN || m.WParam == VK_ESCAPE) {
            CloseUp(m.WParam == VK_RETURN);
            m.Result = 1;
            return;
        }
        return TWinControl::Dispatch(m);
    case WM_KILLFOCUS: {
        HWND next = reinterpret_cast<HWND>(m.WParam);
        // Closes only when the focus leaves for a window outside the calendar. The close is
        // posted, so it runs after the focus change finishes.
        if (!next || !IsChild(WindowHandle(), next)) PostMessageW(WindowHandle(), WM_DELAYED_CLOSEUP_EH, 0, 0);
        return TWinControl::Dispatch(m);
    }
    case WM_DELAYED_CLOSEUP_EH: return CloseUp(false);
    case WM_MOUSEWHEEL: {
        const int delta = GET_WHEEL_DELTA_WPARAM(m.WParam);
        // Each wheel message moves one day: a negative delta goes to the next day, a positive one
        // to the day before.
        SetDate(Date() + (delta < 0 ? 1 : -1));
        return;
    }
    default: return TWinControl::Dispatch(m);
    }
}

// ---- Start-up -------------------------------------------------------------------------------------

void ToolCtrlsEhInitialization() {
    ToolCtrlsGlobals& g = Globals();
    // Nested start-ups only count; the first does the work.
    if (g.initCount++ > 0) return;
    InitCommonControlsOnce();
    // The stored values are reset to zero first, so the measuring functions measure afresh instead
    // of returning an old result.
    g.flatButtonWidth = 0;
    g.flatButtonWidth = DefaultFlatButtonWidth();
    g.checkBoxSize = TSize();
    g.checkBoxSize = CheckBoxSize();
    g.cache = std::make_unique<TButtonsBitmapCache>();
    VLOG_TRACE(logGrid, "tools started: flat button width %d", g.flatButtonWidth);
}

void ToolCtrlsEhFinalization() {
    ToolCtrlsGlobals& g = Globals();
    // Surplus calls at zero are ignored. Only the last one frees the face cache; the measured
    // sizes stay.
    if (g.initCount == 0 || --g.initCount > 0) return;
    g.cache.reset();
}
