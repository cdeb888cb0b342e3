/*
 * Skins one window's frame by subclassing it: the caption, borders and caption buttons are painted
 * from the skin's border and button pictures, and an optional menu bar is drawn into the frame.
 * AttachWindow reads the styles and decides whether the frame is skinned, and SM_START runs Start.
 * Start resizes the window so its client area keeps its size, skins the child controls and sets a
 * shaped region. Refresh, ReloadSkin and Unskin redo or undo that work. Messages pass through
 * HandleMessage's three stages (AnyWindowMessage, SkinnedWindowMessage, FrameMessage), and the MDI
 * client's messages go to ClientMessage through TClientHook. State, placement_ (0 normal, 1
 * maximised, 2 minimised), the button indexes current_ and pressed_, and the frame cache are
 * shared by all of these.
 */
#include "AppSkinForm.h"

#include "AppSkinData.h"
#include "SkinControl.h"
#include "SkinControlMatch.h"
#include "AppSkinMenu.h"
#include "SkinImageDraw.h"
#include "SkinManage.h"

#include "Forms.h"
#include "Grids.h"
#include "Menus.h"

#include <algorithm>
#include <optional>

using namespace skinrules;

namespace {

// Id of the timer that runs while the window is active and polls the cursor to end the hot look of
// caption buttons, menu-bar items and the hot skinner; WM_TIMER handles a tick only when it has
// this id and hoverTimer_ is set.
constexpr UINT_PTR HoverTimerId = 0x5EF1;
// Milliseconds between hover polls, so a hot button goes back to normal at most about a quarter
// second after the mouse leaves it.
constexpr UINT HoverInterval = 250;
// Makes the system send WM_NCCALCSIZE again and recompute the frame, without moving, sizing,
// reordering or activating the window.
constexpr UINT FrameChanged = SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
constexpr UINT SM_QUERYFRAME = 0xBC4D;  // answered SM_MAGIC when lParam is SM_MAGIC, else 1
constexpr LPARAM AltHeld = 0x20000000;  // key data: the Alt key is down

// The point packed in a mouse message's lParam.
POINT PointOf(LPARAM lParam) { return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

// The frame of a border strip to draw: frame 1 when the window is active or the strip has one
// frame; frame 2 when it is inactive and the strip has two or more. For example, FrameCount 2 and
// inactive gives 2; FrameCount 1 and inactive gives 1.
int FrameFor(bool active, int frameCount) { return active || frameCount < 2 ? 1 : 2; }

// The window rectangle in screen coordinates. If GetWindowRect fails it stays all zero, and the
// width and height checks in BuildRegion and PaintFrame then stop.
RECT WindowBox(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

}  // namespace

// The MDI client of a skinned frame: no scroll bars under the skin unless asked, and a full redraw
// on request.
class TAppSkinForm::TClientHook : public TWindowSubclass {
public:
    // Nothing is hooked here; AttachWindow attaches the hook to the frame's MDIClient child.
    explicit TClientHook(TAppSkinForm* owner) : owner_(owner) {}

protected:
    // Every message of the MDI client goes to the owner's ClientMessage, which calls the client's
    // previous procedure itself.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        return owner_->ClientMessage(message, wParam, lParam);
    }
    // Lets TAppSkinForm reach the hook's non-public members, such as CallPrevious used in
    // ClientMessage.
    friend class TAppSkinForm;

private:
    TAppSkinForm* owner_;
};

// Creates the skinner list and the menu painter; no window is touched until AttachWindow.
TAppSkinForm::TAppSkinForm(TSkinManage* manager, TSkinData* data, TCustomForm* form)
    : manager_(manager), data_(data), form_(form), skinners_(std::make_unique<TSkinnerList>()),
      painter_(std::make_unique<TSkinMenuPainter>(manager, data)) {}

// Order matters: the form hook goes first so form messages stop reaching this object, then the
// skinners are cleared. Unskin runs only while still attached and the window is not past
// WM_NCDESTROY. The client hook is released after Unskin has detached it, and a region is freed
// only if it is still ours.
TAppSkinForm::~TAppSkinForm() {
    UnhookFormProcedure();
    HotSkinner = nullptr;
    skinners_->Clear();
    if (Attached() && State != fsDead) Unskin();
    client_.reset();
    RemoveRegion();
    if (sysMenuPopup_) sysMenuPopup_->Free();
    menuBar_.reset();
}

// Returns false when already attached or when subclassing fails. The styles are read once here,
// and a skinned frame (ncSkinned_) depends on the xcMainMenu bit of SkinControls.
bool TAppSkinForm::AttachWindow(HWND window) {
    if (Attached() || !Attach(window)) return false;
    const auto style = static_cast<std::uint32_t>(GetWindowLongW(window, GWL_STYLE));
    const auto exStyle = static_cast<std::uint32_t>(GetWindowLongW(window, GWL_EXSTYLE));
    className_ = WindowClassName(window);
    ncSkinned_ = (data_->SkinControls & SkinBit(xcMainMenu)) != 0;
    rightToLeft_ = (exStyle & ExStyleLeftScrollBar) != 0;
    isChild_ = (style & StyleChild) != 0;
    boxes_ = BoxesOf(style, false);
    ReadPlacement();
    // A child of class MDIClient marks an MDI frame: the manager records the frame and its client,
    // and the client gets its own hook.
    if (HWND client = FindWindowExW(window, nullptr, L"MDIClient", nullptr)) {
        Kind = wkMDIFrame;
        manager_->MDIClient = client;
        manager_->MainWindow = window;
        client_ = std::make_unique<TClientHook>(this);
        client_->Attach(client);
    }
    // With the xoMDIChildBorder option an MDI child keeps the system's frame.
    if ((exStyle & ExStyleMDIChild) != 0) {
        Kind = wkMDIChild;
        if ((data_->Options & SkinBit(xoMDIChildBorder)) != 0) ncSkinned_ = false;
    }
    borderKind_ = BorderKindOf(style, exStyle, className_);
    widenForCaption_ = WidensForCaption(className_);
    // A skinned menu bar is made only for a window that is not an MDI child and has both a menu
    // and a caption.
    if (ncSkinned_ && Kind != wkMDIChild && GetMenu(window) && borderKind_ != bkNoCaption) {
        menuBar_ = std::make_unique<TAppSkinMenu>(window, data_, painter_.get(), manager_);
        menuBar_->RightToLeft = rightToLeft_;
    }
    // In the manager's OneShot mode, a visible captioned top-level window loses WS_VISIBLE
    // directly, with no show message, so it is not drawn until ShowAfterSetUp in Start sets the
    // bit again.
    if (manager_->OneShot && !isChild_ && ncSkinned_ && (style & WS_CAPTION) == WS_CAPTION &&
        (style & WS_VISIBLE) != 0) {
        SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(style & ~WS_VISIBLE));
        hiddenForSetUp_ = true;
    }
    // Kept so that ClientMessage can restore MenuUpdate after the last MDI child is destroyed,
    // since WM_MDICREATE turns it off.
    savedMenuUpdate_ = data_->MenuUpdate;
    // The form's colour is saved for Unskin, which restores it unless the window is being
    // destroyed.
    if (form_) {
        // The form's client area takes the skin's face colour, like the skinned controls on it.
        form_->SetAutoScroll(false);
        savedColor_ = form_->Color();
        colorSaved_ = true;
        form_->SetColor(data_->ButtonFace);
    }
    // A skinned frame stays fsAttached until Start resizes it; an unskinned one has no resizing
    // step, so it counts as skinned at once.
    if (ncSkinned_) {
        ComputeFrame();
        HookFormProcedure();
    } else {
        State = fsSkinned;
    }
    // An MDI child that is already maximised when attached switches the manager into maximised
    // mode.
    if (Kind == wkMDIChild && placement_ == 1 && !manager_->MDIMaximized) manager_->SetMDIMaximized(true);
    return true;
}

// Chains into the class library's WindowProc; the saved procedure receives every message that
// FormProcedure does not consume.
void TAppSkinForm::HookFormProcedure() {
    if (!form_ || formHooked_) return;
    savedWindowProc_ = form_->WindowProc;
    form_->WindowProc = Event<&TAppSkinForm::FormProcedure>(this);
    formHooked_ = true;
}

// formHooked_ is cleared first, so a second call returns early.
void TAppSkinForm::UnhookFormProcedure() {
    if (!formHooked_) return;
    formHooked_ = false;
    // A hook set over this one later keeps calling it; only this one's own place is given back.
    if (form_->WindowProc == Event<&TAppSkinForm::FormProcedure>(this)) form_->WindowProc = savedWindowProc_;
}

// Answers SM_REFRESHFORM and SM_QUERYFRAME itself; the other messages go to the saved procedure,
// around which some cases do extra work.
void TAppSkinForm::FormProcedure(TMessage& m) {
    switch (m.Msg) {
    case SM_REFRESHFORM:
        Refresh();
        return;
    case SM_QUERYFRAME: m.Result = m.LParam == SM_MAGIC ? SM_MAGIC : 1; return;
    // The form handles the key first; only when it leaves Result at 0 does DialogChar try a
    // menu-bar accelerator or the main form.
    case CM_DIALOGCHAR:
        savedWindowProc_(m);
        if (m.Result == 0) DialogChar(m);
        return;
    // A title set through the form reaches the system's procedure without passing the window's.
    case WM_SETTEXT:
    case WM_SETICON:
        WithoutCaptionStyle([&] { savedWindowProc_(m); });
        return;
    // MenuUpdate is off while the form handles the menu change and is restored even if an
    // exception is thrown. Afterwards the bar is rebuilt once, and only if updates were on, Start
    // has run and the window still has a menu.
    case CM_MENUCHANGED: {
        const bool update = data_->MenuUpdate;
        data_->MenuUpdate = false;
        try {
            savedWindowProc_(m);
        } catch (...) {
            data_->MenuUpdate = update;
            throw;
        }
        data_->MenuUpdate = update;
        if (menuBar_ && update && started_ && GetMenu(Window())) {
            menuBar_->Rebuild(menuBar_->Menu());
            PaintNow();
        }
        return;
    }
    default: break;
    }
    savedWindowProc_(m);
}

// Alt must be down without Shift or Ctrl (GetKeyState is negative while a key is down). The posted
// WM_NCLBUTTONDOWN with HTMENU reaches NCButtonDown, which opens the item. The item's rect is
// relative to the window, so the box's screen origin is added plus one pixel: a window at (100,
// 50) and an item at left 8, top 30 give the point (109, 81).
bool TAppSkinForm::DialogChar(TMessage& m) {
    const bool altOnly = (m.LParam & AltHeld) != 0 && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0;
    if (menuBar_ && started_ && altOnly) {
        const int index = menuBar_->ItemByAccelerator(static_cast<wchar_t>(m.WParam));
        if (index >= 0) {
            // Opened as a press on the item, once this key's messages are done.
            const RECT& r = menuBar_->Item(index).Rect;
            const RECT box = WindowBox(Window());
            PostMessageW(Window(), WM_NCLBUTTONDOWN, HTMENU, MAKELPARAM(box.left + r.left + 1, box.top + r.top + 1));
            m.Result = 1;
            return true;
        }
    }
    // Otherwise the key goes to the main form (for an MDI child, the MDI frame's form) so that its
    // accelerators work. The form itself is excluded, which keeps it from sending to itself; the
    // result is true when the main form consumed the key.
    TCustomForm* main = Application ? Application->MainForm() : nullptr;
    if (Kind == wkMDIChild && manager_->MainWindow)
        if (auto* frame = dynamic_cast<TCustomForm*>(manager_->FindControl(manager_->MainWindow))) main = frame;
    if (!main || main == form_) return false;
    m.Result = main->Perform(CM_DIALOGCHAR, m.WParam, m.LParam);
    return m.Result != 0;
}

// Clears the hot pointer when its skinner is gone, so later hover ticks do not touch it.
void TAppSkinForm::SkinnerGone(TSkinControl* skinner) {
    if (HotSkinner == skinner) HotSkinner = nullptr;
}

// Called on each hover tick. The hot skinner stays hot while the cursor is inside its window.
// Otherwise HotSkinner is cleared before LoseHot, so anything LoseHot triggers already sees no hot
// skinner.
void TAppSkinForm::CheckHotSkinner() {
    TSkinControl* hot = HotSkinner;
    if (!hot) return;
    POINT p{};
    GetCursorPos(&p);
    RECT r{};
    if (hot->Handle && IsWindow(hot->Handle) && GetWindowRect(hot->Handle, &r) && PtInRect(&r, p)) return;
    HotSkinner = nullptr;
    hot->LoseHot();
}

// Resets the sizes, the picture cache and the buttons; an empty skin or a captionless window keeps
// a zero frame. Side strips hold their frames side by side and top and bottom strips hold them
// stacked. So a left image 16 pixels wide with 2 frames gives a left border of 8, and a top image
// 60 high with 2 frames gives a caption of 30.
void TAppSkinForm::ComputeFrame() {
    frame_ = {};
    cache_ = TFrameCache();
    buttons_.clear();
    current_ = pressed_ = -1;
    if (data_->SkinEmpty() || borderKind_ == bkNoCaption) return;
    auto size = [](const TDataSkinBorder& f, bool vertical) {
        if (f.Image->Empty()) return 0;
        return vertical ? f.Image->Height() / std::max(f.FrameCount, 1) : f.Image->Width() / std::max(f.FrameCount, 1);
    };
    frame_.Left = size(*data_->Frames[0], false);
    frame_.Right = size(*data_->Frames[1], false);
    frame_.Caption = size(*data_->Frames[2], true);
    frame_.Bottom = size(*data_->Frames[3], true);
    // For an MDI child the menu band pads a short skinned caption up to the system's caption plus
    // frame height: a metric sum of 27 and a skin caption of 20 give a MenuBar of 7.
    if (Kind == wkMDIChild) {
        const int platform = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CXFRAME);
        frame_.MenuBar = frame_.Caption < platform ? platform - frame_.Caption : 0;
    } else if (menuBar_ || GetMenu(Window())) {
        frame_.MenuBar = GetSystemMetrics(SM_CYMENU);
    }
    MakeButtons();
}

// One TWinSysButton per skin caption button, in the skin's order; current_ and pressed_ are
// indexes into this list. The icon picture written by RenderIcon goes into the skin's element
// itself, which other windows using this skin data also see.
void TAppSkinForm::MakeButtons() {
    buttons_.clear();
    current_ = pressed_ = -1;
    for (auto& b : data_->SysButtons) {
        // A skin without a picture for the icon button gets the window's icon as its picture.
        if ((b->Action == 3 || b->Action == 11) && b->Image->Empty() && RenderIcon(b->Image)) b->FrameCount = 1;
        TWinSysButton button;
        button.Data = b.get();
        buttons_.push_back(button);
    }
}

// Looks for the window's small icon, then its big icon, then the class's small and big icons; the
// result is null when none is set.
HICON TAppSkinForm::WindowIcon() const {
    HWND window = Window();
    auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
    if (!icon) icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0));
    if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM));
    if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
    return icon;
}

// A 24-bit picture of the system's small-icon size. The background is filled with SkinKeyColour,
// the colour the frame drawing and region code treat as transparent. GdiFlush makes sure the
// drawing has finished before the bitmap's pixels are used.
bool TAppSkinForm::RenderIcon(TBitmap* picture) const {
    HICON icon = WindowIcon();
    if (!icon) return false;
    const int w = GetSystemMetrics(SM_CXSMICON), h = GetSystemMetrics(SM_CYSMICON);
    picture->SetPixelFormat(pf24bit);
    picture->SetSize(w, h);
    HDC dc = picture->Canvas()->Handle();
    RECT all{0, 0, w, h};
    HBRUSH magenta = CreateSolidBrush(SkinKeyColour);
    FillRect(dc, &all, magenta);
    DeleteObject(magenta);
    DrawIconEx(dc, 0, 0, icon, w, h, 0, nullptr, DI_NORMAL);
    GdiFlush();
    return true;
}

// placement_ becomes 1 when maximised, 2 when minimised and 0 otherwise; it is left as it was if
// GetWindowPlacement fails.
void TAppSkinForm::ReadPlacement() {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    if (!GetWindowPlacement(Window(), &wp)) return;
    if (IsZoomed(Window())) placement_ = 1;
    else if (IsIconic(Window())) placement_ = 2;
    else placement_ = 0;
}

// Runs once, on SM_START. The system frame's size is measured before the skinned frame is applied,
// and Unskin uses it to give the window back its size. For example, an 800 x 600 window with a 784
// x 561 client area gives platformWidth_ 16 and platformHeight_ 39.
void TAppSkinForm::Start() {
    if (started_) return;
    started_ = true;
    HWND window = Window();
    ShowAfterSetUp();
    RECT w = WindowBox(window), c{};
    GetClientRect(window, &c);
    platformWidth_ = (w.right - w.left) - (c.right - c.left);
    platformHeight_ = (w.bottom - w.top) - (c.bottom - c.top);
    SkinChildControls(*this);
    // The form's TMainMenu is found by matching its handle with the window's current menu; the bar
    // is rebuilt from it, or from null when none matches.
    if (menuBar_) {
        // The menu leaves the window; the client area keeps the size it had with it.
        TMainMenu* menu = nullptr;
        HMENU handle = GetMenu(window);
        if (form_)
            for (int i = 0; i < form_->ComponentCount() && !menu; ++i)
                if (auto* m = dynamic_cast<TMainMenu*>(form_->Components(i)))
                    if (m->HandleAllocated() && m->Handle() == handle) menu = m;
        menuBar_->Rebuild(menu);
    }
    // The resize happens only while the window is still fsAttached with a skinned frame. A
    // maximised MDI child asks the client and the frame to repaint instead of resizing. A
    // top-level window is resized unless minimised, and gets its region here only when it is in
    // normal placement; a maximised one gets it in the next WM_SIZE.
    if (State == fsAttached && ncSkinned_) {
        ReadPlacement();
        if (Kind == wkMDIChild) {
            if (placement_ == 1) {
                if (manager_->MDIClient) PostMessageW(manager_->MDIClient, SM_REDRAWCLIENT, 0, 0);
                if (manager_->MainWindow) PostMessageW(manager_->MainWindow, SM_PAINTFRAME, 0, 0);
            } else if (placement_ == 0) {
                State = fsResizing;
                ResizeForSkin(false, &c);
                State = fsSkinned;
                BuildRegion();
            }
        } else if (!isChild_ && borderKind_ != bkNoCaption && placement_ != 2) {
            State = fsResizing;
            ResizeForSkin(false, &c);
            State = fsSkinned;
            if (placement_ == 0) BuildRegion();
        }
    }
    // From here PaintNow paints, and WithoutCaptionStyle hides the caption style; SM_SKINREADY
    // with SM_MAGIC tells the window that the skin is in place.
    State = fsSkinned;
    SendMessageW(window, SM_SKINREADY, 0, SM_MAGIC);
    // The form's menus are prepared once; Unskin and NCDestroy undo this.
    if (form_ && !menusPrepared_) {
        painter_->PrepareFormMenus(form_, true);
        menusPrepared_ = true;
    }
    // The hover timer starts only for an active window; NCActivate starts and stops it later.
    if (active_ && !hoverTimer_) hoverTimer_ = SetTimer(window, HoverTimerId, HoverInterval, nullptr) != 0;
    PaintNow();
    // A window shown before the start was painted inside the system's frame; the skinned frame moved
    // its client area while the system kept the old pixels, so the whole client is painted again.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Undoes the hiding in AttachWindow by setting WS_VISIBLE directly; it does nothing when the
// window was not hidden.
void TAppSkinForm::ShowAfterSetUp() {
    if (!hiddenForSetUp_) return;
    hiddenForSetUp_ = false;
    HWND window = Window();
    SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) | WS_VISIBLE);
    // Nothing of it was painted while it was hidden.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// Sizes the window so its client area stays the same: the new size is the client size plus the
// skinned frame (SkinWindowSize). When `client` is null, the current client rect is used.
void TAppSkinForm::ResizeForSkin(bool refresh, const RECT* client) {
    HWND window = Window();
    // A maximised top-level window is moved to the skinned maximised place in screen coordinates.
    // An MDI child keeps its rectangle, and only its frame is recalculated.
    if (placement_ == 1) {
        // Maximised before the skin came: it takes the maximised place of the skinned frame.
        MINMAXINFO info{};
        RECT now{};
        GetWindowRect(window, &now);
        info.ptMaxPosition = {now.left, now.top};
        info.ptMaxSize = {now.right - now.left, now.bottom - now.top};
        if (Kind != wkMDIChild) SkinnedMaximizedPlace(info, true);
        SetWindowPos(window, nullptr, info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxSize.x, info.ptMaxSize.y,
                     SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    RECT c{};
    if (client) c = *client;
    else GetClientRect(window, &c);
    TPointI size = SkinWindowSize(c.right - c.left, c.bottom - c.top, frame_);
    // For classes that widen for their caption (not on refresh), the title is measured in the
    // caption font. When the window is narrower than the title's margins plus the text, it grows
    // and its children move right by half the growth. For example, a width of 200 needing 260
    // moves the children 30 pixels and sets the width to 260.
    if (widenForCaption_ && !refresh && data_->CaptionFont) {
        const String text = [&] {
            wchar_t buffer[512] = {};
            GetWindowTextW(window, buffer, 512);
            return FromWide(buffer);
        }();
        const std::wstring wide = ToWide(text);
        HDC dc = GetDC(window);
        HGDIOBJ old = SelectObject(dc, data_->CaptionFont->Handle());
        SIZE extent{};
        GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
        SelectObject(dc, old);
        ReleaseDC(window, dc);
        const int needed = data_->Title->LeftWidth + extent.cx + data_->Title->RightWidth;
        if (size.X < needed) {
            const int shift = (needed - size.X) / 2;
            for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                RECT r = WindowBox(child);
                MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
                SetWindowPos(child, nullptr, r.left + shift, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            size.X = needed;
        }
    }
    SetWindowPos(window, nullptr, 0, 0, size.X, size.Y,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TAppSkinForm::RemoveRegion() {
    if (region_) DeleteObject(region_);
    region_ = nullptr;
}

// Builds the window's shape. With no transparent border picture the region is the whole rectangle.
// Otherwise it is the interior plus, for each side, either the fitted picture without its
// key-colour pixels or the side's full rectangle. Nothing happens for a minimised or maximised MDI
// child, or while the window has no size.
void TAppSkinForm::BuildRegion() {
    HWND window = Window();
    if (State == fsDestroying || State == fsDead || !window) return;
    if (Kind == wkMDIChild && placement_ != 0) return;
    const RECT box = WindowBox(window);
    const int width = box.right - box.left, height = box.bottom - box.top;
    if (width <= 0 || height <= 0) return;
    RemoveRegion();
    bool anyTransparent = false;
    for (auto& f : data_->Frames) anyTransparent = anyTransparent || (f->Trans == 1 && !f->Image->Empty());
    HRGN region = nullptr;
    if (!anyTransparent) {
        region = CreateRectRgn(0, 0, width, height);
    } else {
        region = CreateRectRgn(frame_.Left, frame_.Caption, width - frame_.Right, height - frame_.Bottom);
        if (borderKind_ != bkNoCaption) {
            const RECT sides[4] = {{0, 0, frame_.Left, height},
                                   {width - frame_.Right, 0, width, height},
                                   {frame_.Left, 0, width - frame_.Right, frame_.Caption},
                                   {frame_.Left, height - frame_.Bottom, width - frame_.Right, height}};
            // The left and right strips are tested against the window's height (at least 1); the
            // top and bottom strips against their own height (at least 2). Strips below that get
            // plain rectangles.
            const int minimum[4] = {1, 1, 2, 2};
            for (int i = 0; i < 4; ++i) {
                const RECT& s = sides[i];
                const int w = s.right - s.left, h = s.bottom - s.top;
                if (w <= 0 || h <= 0) continue;
                const TDataSkinBorder& f = *data_->Frames[i];
                HRGN part = nullptr;
                const bool big = (i < 2 ? height : h) >= minimum[i];
                if (f.Trans == 1 && !f.Image->Empty() && big) {
                    std::unique_ptr<TBitmap> picture(FitFrame(TRect(0, 0, w, h), f.Image, f.Margins(), i >= 2,
                                                              f.Tile != 1, f.FrameCount, 1, true));
                    // Pixels of SkinKeyColour in the fitted picture are left out of the side's
                    // part of the region.
                    part = RegionFromImage(picture.get(), s.left, s.top, 1, 1, 1, SkinKeyColour);
                } else {
                    part = CreateRectRgn(s.left, s.top, s.right, s.bottom);
                }
                if (part) {
                    CombineRgn(region, region, part, RGN_OR);
                    DeleteObject(part);
                }
            }
        }
    }
    // Once set, the region belongs to the system; only a refused one is ours to free.
    if (!SetWindowRgn(window, region, TRUE)) region_ = region;
}

// When the mode ends, the placement and frame are read again, and the system recomputes the
// non-client area with the skinned sizes.
void TAppSkinForm::SetMaximizedChildMode(bool on) {
    childMaxMode_ = on;
    if (!on) {
        ReadPlacement();
        ComputeFrame();
        SetWindowPos(Window(), nullptr, 0, 0, 0, 0, FrameChanged);
    }
}

void TAppSkinForm::ReloadSkin() {
    // The buttons pointed into the skin's caption-button list, which the new skin replaced: they
    // are made again from the new list at once, and the frame is painted with the new pictures
    // (the refresh that follows fits the frame's sizes to the new skin).
    if (pressed_ >= 0 && GetCapture() == Window()) ReleaseCapture();
    buttons_.clear();
    current_ = pressed_ = -1;
    cache_ = TFrameCache();
    // Without a skinned frame, a skin or a caption, the button list stays empty, so ButtonAt finds
    // nothing and no button is painted.
    if (!ncSkinned_ || data_->SkinEmpty() || borderKind_ == bkNoCaption) return;
    MakeButtons();
    PaintNow();
}

// The form, any form among its components and the fixed cells of its grids take the skin's face
// colour; only the form's direct components are visited.
void TAppSkinForm::Recolour() {
    if (!form_) return;
    form_->SetColor(data_->ButtonFace);
    for (int i = 0; i < form_->ComponentCount(); ++i) {
        TComponent* c = form_->Components(i);
        if (auto* sub = dynamic_cast<TCustomForm*>(c)) sub->SetColor(data_->ButtonFace);
        else if (auto* grid = dynamic_cast<TCustomGrid*>(c)) grid->SetFixedColor(data_->ButtonFace);
    }
}

// fsRefreshing keeps PaintNow painting and WithoutCaptionStyle hiding the caption while the frame
// is recomputed. ResizeForSkin(true) keeps the client size and skips widening for the caption.
void TAppSkinForm::Refresh() {
    if (!Attached()) return;
    Recolour();
    State = fsRefreshing;
    if (ncSkinned_) {
        ComputeFrame();
        ResizeForSkin(true);
        // One pixel taller and back: the window and its aligned controls lay themselves out again
        // for the frame of the skin as it is now, even when the window's size did not change.
        HWND window = Window();
        const RECT box = WindowBox(window);
        const int width = box.right - box.left, height = box.bottom - box.top;
        const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
        SetWindowPos(window, nullptr, 0, 0, width, height + 1, flags);
        SetWindowPos(window, nullptr, 0, 0, width, height, flags);
        BuildRegion();
    }
    skinners_->RefreshAll();
    SendMessageW(Window(), SM_SKINREADY, 0, SM_MAGIC);
    State = fsSkinned;
    RedrawWindow(Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// While the window is being destroyed it is not shown, its menus are not changed back and its
// colour is not restored. The timer, capture, skinners and hooks are removed, and Detach runs
// before the size is restored, so the restoring SetWindowPos calls are handled by the window's own
// procedure.
void TAppSkinForm::Unskin() {
    HWND window = Window();
    if (!window) return;
    const bool destroying = State == fsDestroying;
    if (destroying) hiddenForSetUp_ = false;
    else ShowAfterSetUp();
    if (hoverTimer_) KillTimer(window, HoverTimerId);
    hoverTimer_ = false;
    if (pressed_ >= 0 && GetCapture() == window) ReleaseCapture();
    pressed_ = current_ = -1;
    HotSkinner = nullptr;
    skinners_->Clear();
    if (menusPrepared_ && !destroying && form_) painter_->PrepareFormMenus(form_, false);
    menusPrepared_ = false;
    if (colorSaved_ && !destroying && form_) form_->SetColor(savedColor_);
    colorSaved_ = false;
    if (client_) client_->Detach();
    UnhookFormProcedure();
    Detach();
    if (!ncSkinned_ || destroying) return;
    if (menuBar_ && started_) menuBar_->Restore();
    if (!isChild_ || Kind == wkMDIChild) {
        // The window gives back the skinned frame and takes the system's frame measured at Start.
        // For example, with an 816 x 640 window, skinned left, right and bottom of 4, a caption of
        // 30, no menu band, and a platform size of 16 and 39, the result is 824 x 645.
        if (placement_ == 0 && started_) {
            const RECT box = WindowBox(window);
            const int width = box.right - box.left - frame_.Left - frame_.Right + platformWidth_;
            const int height = box.bottom - box.top - frame_.Caption - frame_.Bottom - frame_.MenuBar + platformHeight_;
            SetWindowPos(window, nullptr, 0, 0, width, height, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            SetWindowPos(window, nullptr, 0, 0, 0, 0, FrameChanged);
        }
    }
    // With a null region the window is rectangular again; the system frees the region it owned.
    SetWindowRgn(window, nullptr, TRUE);
}

// Screen point to window-relative point (origin at the window's top-left corner), the coordinates
// in which caption buttons and menu-bar items are laid out.
POINT TAppSkinForm::ToWindow(POINT p) const {
    const RECT box = WindowBox(Window());
    return {p.x - box.left, p.y - box.top};
}

// The facts CaptionButtonVisible decides with; a maximised child only counts for an MDI frame that
// has a menu band to show its buttons in.
TCaptionFacts TAppSkinForm::CaptionFacts() const {
    TCaptionFacts facts;
    facts.Maximized = placement_ == 1;
    facts.Active = active_;
    facts.Boxes = boxes_;
    facts.DialogFrame = borderKind_ == bkDialog;
    facts.DialogFrameNotWidened = borderKind_ == bkDialog && !widenForCaption_;
    facts.MDIFrameWithMaximizedChild = Kind == wkMDIFrame && manager_->MDIMaximized && frame_.MenuBar > 0;
    return facts;
}

// Where the title starts: after the skin's room for the window icon, or where the icon would be
// when the caption shows none (a dialog frame), so that no empty slot opens before the text.
int TAppSkinForm::TitleStart() {
    const TDataSkinTitle& t = *data_->Title;
    const TCaptionFacts facts = CaptionFacts();
    HWND window = Window();
    auto ask = [window](int code, int action) {
        return static_cast<int>(SendMessageW(window, SM_ASKVISIBLE, static_cast<WPARAM>(code), action));
    };
    int iconX = -1;
    for (const TWinSysButton& b : buttons_) {
        const TDataSkinSysButton& d = *b.Data;
        // Only icon buttons (actions 3 and 11) aligned left (Align 0) count. If one is visible,
        // the title starts at the skin's left width; otherwise it starts two pixels past the
        // leftmost hidden icon's x, but not beyond that width. For example, LeftWidth 30 and a
        // hidden icon at Xcoord 6 give 8.
        if ((d.Action != 3 && d.Action != 11) || d.Align != 0) continue;
        if (CaptionButtonVisible(d.Visibility, d.Visibility1, d.Action, facts, ask)) return t.LeftWidth;
        iconX = iconX < 0 ? d.Xcoord : std::min(iconX, d.Xcoord);
    }
    return iconX >= 0 ? std::min(t.LeftWidth, iconX + 2) : t.LeftWidth;
}

// A button is visible when its visibility rule passes and its picture is not empty. It is one
// frame wide and the full picture high. CaptionButtonOrigin places it using titleLeft_ and
// titleRight_, which DrawTitle sets, so PaintFrame calls DrawTitle first.
void TAppSkinForm::LayoutButtons(int width) {
    const TCaptionFacts facts = CaptionFacts();
    TCaptionGeometry g;
    g.WindowWidth = width;
    g.TitleLeft = titleLeft_;
    g.TitleRight = titleRight_;
    g.RightToLeft = rightToLeft_;
    g.Frame = frame_;
    if (data_->MenuBar) g.MenuBarLeftWidth = data_->MenuBar->LeftWidth;
    HWND window = Window();
    auto ask = [window](int code, int action) {
        return static_cast<int>(SendMessageW(window, SM_ASKVISIBLE, static_cast<WPARAM>(code), action));
    };
    for (TWinSysButton& b : buttons_) {
        const TDataSkinSysButton& d = *b.Data;
        b.Visible = CaptionButtonVisible(d.Visibility, d.Visibility1, d.Action, facts, ask) && !d.Image->Empty();
        const int w = d.Image->Width() / std::max(d.FrameCount, 1), h = d.Image->Height();
        const TPointI at = CaptionButtonOrigin(d.Align, d.Xcoord, d.Ycoord, w, h, g);
        b.Rect = {at.X, at.Y, at.X + w, at.Y + h};
    }
}

// The first visible button containing the window-relative point, or -1; where buttons overlap, the
// earlier skin entry wins.
int TAppSkinForm::ButtonAt(POINT p) const {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const TWinSysButton& b = buttons_[i];
        if (b.Visible && PtInRect(&b.Rect, p)) return static_cast<int>(i);
    }
    return -1;
}

// titleLeft_ and titleRight_ are set even when there is no text, since LayoutButtons reads them
// afterwards. The text colour is the title element's own when given, otherwise the skin's title
// colour for the activation state.
void TAppSkinForm::DrawTitle(HDC dc, int width) {
    const TDataSkinTitle& t = *data_->Title;
    titleLeft_ = TitleStart();
    titleRight_ = width - t.RightWidth;
    wchar_t text[512] = {};
    const int length = GetWindowTextW(Window(), text, 512);
    if (length <= 0 || titleRight_ <= titleLeft_) return;
    TColor colour = active_ ? t.ActiveText : t.InActiveText;
    if (colour == SkinColourNotGiven) colour = active_ ? data_->TitleTextActive : data_->TitleTextNoActive;
    // A minimised window's caption lies on the face colour: the button text colour reads there.
    if (placement_ == 2) colour = data_->ButtonText;
    HGDIOBJ old = data_->CaptionFont ? SelectObject(dc, data_->CaptionFont->Handle()) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(colour)));
    // The title is centred vertically in a band as high as the caption, moved down by the title's
    // top margin.
    RECT r{titleLeft_, t.TopHeight, titleRight_, frame_.Caption + t.TopHeight};
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    format |= t.TextAlignment == 1 ? DT_CENTER : t.TextAlignment == 2 ? DT_RIGHT : DT_LEFT;
    DrawTextW(dc, text, length, &r, format);
    if (old) SelectObject(dc, old);
}

// Nothing is drawn for an unskinned or captionless frame, a maximised MDI child or an empty skin.
// A minimised window is filled with the face colour; otherwise the left, right and bottom strips
// come from the picture cache.
void TAppSkinForm::PaintFrame(HDC dc) {
    if (!ncSkinned_ || borderKind_ == bkNoCaption || MaximizedChild() || data_->SkinEmpty()) return;
    const RECT box = WindowBox(Window());
    const int width = box.right - box.left, height = box.bottom - box.top;
    if (width <= 0 || height <= 0) return;
    if (placement_ == 2) {
        RECT all{0, 0, width, height};
        FillRect(dc, &all, data_->FaceBrush);
    } else {
        FillFrameCache(width, height);
        const TRect sides[3] = {TRect(0, 0, frame_.Left, height), TRect(width - frame_.Right, 0, width, height),
                                TRect(frame_.Left, height - frame_.Bottom, width - frame_.Right, height)};
        for (int i = 0; i < 3; ++i)
            if (TBitmap* b = cache_.Sides[i].get(); b && !b->Empty())
                BitBlt(dc, sides[i].Left, sides[i].Top, b->Width(), b->Height(), b->Canvas()->Handle(), 0, 0, SRCCOPY);
    }
    // The MDI frame notices on paint that its active child is maximised and switches the manager
    // to maximised mode.
    if (Kind == wkMDIFrame && !manager_->MDIMaximized && ActiveChildMaximized()) manager_->SetMDIMaximized(true);
    if (frame_.Caption > 0) {
        // The caption is composed off screen, in a bitmap kept from paint to paint.
        if (!cache_.Composed) {
            cache_.Composed = std::make_unique<TBitmap>();
            cache_.Composed->SetPixelFormat(pf24bit);
        }
        // The caption bitmap is kept between paints but resized to the current width.
        cache_.Composed->SetSize(width, frame_.Caption);
        HDC cdc = cache_.Composed->Canvas()->Handle();
        RECT all{0, 0, width, frame_.Caption};
        if (placement_ == 2) {
            FillRect(cdc, &all, data_->FaceBrush);
        } else {
            // White shows through where a side or the top picture is absent or empty.
            if (!cache_.Sides[0] || !cache_.Sides[1] || !cache_.Caption || cache_.Caption->Empty())
                FillRect(cdc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            // The caption's ends are the tops of the sides; its middle the fitted top frame.
            if (TBitmap* l = cache_.Sides[0].get(); l && !l->Empty())
                BitBlt(cdc, 0, 0, l->Width(), frame_.Caption, l->Canvas()->Handle(), 0, 0, SRCCOPY);
            if (TBitmap* r = cache_.Sides[1].get(); r && !r->Empty())
                BitBlt(cdc, width - frame_.Right, 0, r->Width(), frame_.Caption, r->Canvas()->Handle(), 0, 0, SRCCOPY);
        }
        if (TBitmap* t = cache_.Caption.get(); t && !t->Empty() && placement_ != 2)
            BitBlt(cdc, frame_.Left, 0, t->Width(), t->Height(), t->Canvas()->Handle(), 0, 0, SRCCOPY);
        DrawTitle(cdc, width);
        LayoutButtons(width);
        // Buttons with Visibility 100 belong to the menu band and are drawn there instead of in
        // the caption.
        for (const TWinSysButton& b : buttons_)
            if (b.Visible && b.Data->Visibility != 100) DrawCaptionButton(cdc, b);
        GdiFlush();
        BitBlt(dc, 0, 0, width, frame_.Caption, cdc, 0, 0, SRCCOPY);
    }
    // The menu band sits below the caption between the side borders; without a started menu bar it
    // is filled with the face colour.
    if (frame_.MenuBar > 0 && placement_ != 2) {
        RECT strip{frame_.Left, frame_.Caption, width - frame_.Right, frame_.Caption + frame_.MenuBar};
        if (menuBar_ && started_) menuBar_->Paint(dc, strip, active_);
        else FillRect(dc, &strip, data_->FaceBrush);
        // The maximised child's buttons at the strip's end.
        for (const TWinSysButton& b : buttons_)
            if (b.Visible && b.Data->Visibility == 100) DrawCaptionButton(dc, b);
    }
}

// Icon buttons draw the window's live icon scaled to their rectangle when it has one. Other
// buttons draw a frame of the skin picture: 1 normal, 2 pressed, 3 hot. A menu-band button shows
// frame 4 when hot, and an inactive window's button shows frame 4 when the picture has at least
// four; the frame is capped at the picture's frame count.
void TAppSkinForm::DrawCaptionButton(HDC dc, const TWinSysButton& b) {
    const TDataSkinSysButton& d = *b.Data;
    if (d.Action == 3 || d.Action == 11) {
        if (HICON icon = WindowIcon()) {
            DrawIconEx(dc, b.Rect.left, b.Rect.top, icon, b.Rect.right - b.Rect.left, b.Rect.bottom - b.Rect.top, 0,
                       nullptr, DI_NORMAL);
            return;
        }
    }
    // A minimised window's minimise button restores it: it shows the skin's restore picture.
    const TDataSkinSysButton* shown = &d;
    // The restore picture is taken from a button with action 1 or 22, Visibility 1 and a picture;
    // the last such entry wins.
    if (placement_ == 2 && (d.Action == 2 || d.Action == 23))
        for (const auto& other : data_->SysButtons)
            if ((other->Action == 1 || other->Action == 22) && other->Visibility == 1 && !other->Image->Empty())
                shown = other.get();
    int frame = b.State;
    if (d.Visibility == 100) {
        if (frame == 3) frame = 4;
    } else if (!active_ && d.FrameCount >= 4) {
        frame = 4;
    }
    DrawFrame(dc, TRect(b.Rect.left, b.Rect.top, b.Rect.right, b.Rect.bottom), shown->Image, true,
              shown->FrameCount, std::min(frame, shown->FrameCount));
}

// WM_MDIGETACTIVE goes to the client's previous procedure; its result is the active child
// (non-zero when one exists), and lParam receives whether that child is maximised.
bool TAppSkinForm::ActiveChildMaximized() const {
    if (Kind != wkMDIFrame || !client_ || !client_->Attached()) return false;
    BOOL maximized = FALSE;
    const bool any = client_->CallPrevious(WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)) != 0;
    return any && maximized;
}

// The cache is rebuilt only when the size or activation changed or there is no caption picture
// yet. Cache slots 0, 1 and 2 hold the left, right and bottom frames (skin frames 0, 1 and 3). The
// side strips run the full height, so their tops form the caption's ends.
void TAppSkinForm::FillFrameCache(int width, int height) {
    if (cache_.Width == width && cache_.Height == height && cache_.Active == active_ && cache_.Caption) return;
    cache_.Width = width;
    cache_.Height = height;
    cache_.Active = active_;
    const TRect sides[3] = {TRect(0, 0, frame_.Left, height), TRect(width - frame_.Right, 0, width, height),
                            TRect(frame_.Left, height - frame_.Bottom, width - frame_.Right, height)};
    const int element[3] = {0, 1, 3};
    for (int i = 0; i < 3; ++i) {
        const TDataSkinBorder& f = *data_->Frames[element[i]];
        cache_.Sides[i].reset(f.Image->Empty() ? nullptr
                                               : FitFrame(TRect(0, 0, sides[i].Width(), sides[i].Height()), f.Image,
                                                          f.Margins(), element[i] == 3, f.Tile != 1, f.FrameCount,
                                                          FrameFor(active_, f.FrameCount), f.Trans == 1));
    }
    const TDataSkinBorder& top = *data_->Frames[2];
    // An empty bitmap stands for "no top picture", so cache_.Caption is not null and the early
    // return above still applies.
    cache_.Caption.reset(top.Image->Empty() || frame_.Caption <= 0
                             ? new TBitmap
                             : FitFrame(TRect(0, 0, width - frame_.Left - frame_.Right, frame_.Caption), top.Image,
                                        top.Margins(), true, top.Tile != 1, top.FrameCount,
                                        FrameFor(active_, top.FrameCount), top.Trans == 1));
}

// Paints straight into the window DC, outside WM_NCPAINT's update region. Nothing is painted
// before Start, during resizing or destruction, or while the window is hidden.
void TAppSkinForm::PaintNow() {
    if (State != fsSkinned && State != fsRefreshing) return;
    HWND window = Window();
    if (!window || !IsWindowVisible(window)) return;
    HDC dc = GetWindowDC(window);
    if (!dc) return;
    PaintFrame(dc);
    ReleaseDC(window, dc);
}

// Out-of-range indexes are ignored, and the frame repaints only when the state changes.
void TAppSkinForm::SetButtonState(int index, int state) {
    if (index < 0 || index >= static_cast<int>(buttons_.size())) return;
    if (buttons_[static_cast<std::size_t>(index)].State == state) return;
    buttons_[static_cast<std::size_t>(index)].State = state;
    PaintNow();
}

// A hot button goes back to normal (1); a pressed button keeps its look, since the capture decides
// it.
void TAppSkinForm::Leave() {
    if (current_ < 0 || pressed_ >= 0) return;
    const int was = current_;
    current_ = -1;
    SetButtonState(was, 1);
}

// Rebuilt for each showing from the window's system menu, as an owner-drawn popup. Each item's tag
// holds its command id (0 for a separator), which SystemMenuClick posts. The images index the menu
// glyphs: restore 0, maximise 1, minimise 2, close 3. Size, move, minimise, maximise and restore
// are disabled when the placement or the window's boxes rule them out.
void TAppSkinForm::BuildSystemMenuCopy() {
    HMENU system = GetSystemMenu(Window(), FALSE);
    if (sysMenuPopup_) sysMenuPopup_->Free();
    sysMenuPopup_ = New<TPopupMenu>(nullptr);
    sysMenuPopup_->SetTag(33333);
    sysMenuPopup_->SetImages(data_->MenuGlyphs);
    sysMenuPopup_->SetOwnerDraw(true);
    const int count = system ? GetMenuItemCount(system) : 0;
    for (int i = 0; i < count; ++i) {
        const TSkinMenuEntry entry = MenuEntryAt(system, static_cast<UINT>(i), true);
        const UINT id = GetMenuItemID(system, i);
        auto* item = New<TMenuItem>(sysMenuPopup_);
        item->SetCaption(entry.ShortCut.empty() ? entry.Caption : entry.Caption + "\t" + entry.ShortCut);
        item->SetTag(static_cast<std::intptr_t>(entry.IsLine() ? 0 : id));
        bool enabled = entry.Enabled;
        int image = -1;
        switch (id) {
        case SC_SIZE:
        case SC_MOVE: enabled = enabled && placement_ != 1; break;
        case SC_MINIMIZE:
            image = 2;
            enabled = enabled && placement_ != 2 && (boxes_ & BoxMinimize) != 0;
            break;
        case SC_MAXIMIZE:
            image = 1;
            enabled = enabled && placement_ != 1 && (boxes_ & BoxMaximize) != 0;
            break;
        case SC_CLOSE: image = 3; break;
        case SC_RESTORE:
            image = 0;
            enabled = enabled && placement_ != 0;
            break;
        default: break;
        }
        item->SetEnabled(enabled);
        item->SetChecked(entry.Checked);
        item->SetImageIndex(image);
        item->OnClick = Event<&TAppSkinForm::SystemMenuClick>(this);
        item->OnDrawItem = Event<&TSkinMenuPainter::DrawItem>(painter_.get());
        item->OnMeasureItem = Event<&TSkinMenuPainter::MeasureItem>(painter_.get());
        sysMenuPopup_->Items()->Add(item);
    }
}

// The command is posted, so it runs after the popup has closed; separators and a detached window
// post nothing.
void TAppSkinForm::SystemMenuClick(TObject* sender) {
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (item && item->Tag() != 0 && Attached())
        PostMessageW(Window(), WM_SYSCOMMAND, static_cast<WPARAM>(item->Tag()), 0);
}

// lastMenuTime_ is taken after Popup returns, so a call within the double-click time of that shows
// no menu; from the icon it closes the window. MenuKind is 2 while the popup runs and goes back to
// 0 when the manager has no popup left.
void TAppSkinForm::ShowSystemMenu(POINT p, bool fromIcon) {
    const DWORD now = GetTickCount();
    if (lastMenuTime_ != 0 && now - lastMenuTime_ <= GetDoubleClickTime()) {
        // A second click on the icon within the double-click time closes the window.
        if (fromIcon) PostMessageW(Window(), WM_CLOSE, 0, 0);
        return;
    }
    BuildSystemMenuCopy();
    if (sysMenuPopup_->Items()->Count() == 0) return;
    manager_->MenuKind = 2;
    sysMenuPopup_->Popup(p.x, p.y);
    if (manager_->PopupCount() == 0) manager_->MenuKind = 0;
    lastMenuTime_ = GetTickCount();
}

// CaptionButtonCommand maps the action and the placement to a command. placement_ is set before
// the posted command runs, so the next paint already uses the new placement. The child commands go
// to the active MDI child, and custom actions post SM_CUSTOMACTION with the action number.
void TAppSkinForm::RunButton(int index, POINT screenPoint) {
    HWND window = Window();
    const TDataSkinSysButton& d = *buttons_[static_cast<std::size_t>(index)].Data;
    auto childCommand = [this](WPARAM command) {
        if (!manager_->MDIClient) return;
        auto child = reinterpret_cast<HWND>(SendMessageW(manager_->MDIClient, WM_MDIGETACTIVE, 0, 0));
        if (child) SendMessageW(child, WM_SYSCOMMAND, command, 0);
    };
    switch (CaptionButtonCommand(d.Action, placement_)) {
    case ccClose: {
        // Close runs only when the system menu has an enabled Close item; GetMenuState returns -1
        // when there is none.
        HMENU menu = GetSystemMenu(window, FALSE);
        const UINT state = menu ? GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) : static_cast<UINT>(-1);
        if (state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED)) == 0) {
            if (hoverTimer_) KillTimer(window, HoverTimerId);
            hoverTimer_ = false;
            PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        break;
    }
    case ccMaximize:
        if (Kind == wkMDIChild) manager_->SetMDIMaximized(true);
        placement_ = 1;
        PostMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        break;
    case ccMinimize:
        placement_ = 2;
        PostMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        break;
    case ccRestore:
        placement_ = 0;
        PostMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
        break;
    case ccSystemMenu: ShowSystemMenu({screenPoint.x + 1, screenPoint.y + 1}, true); break;
    case ccChildMinimize: childCommand(SC_MINIMIZE); break;
    case ccChildRestore: childCommand(SC_RESTORE); break;
    case ccChildClose: childCommand(SC_CLOSE); break;
    case ccCustom: PostMessageW(window, SM_CUSTOMACTION, static_cast<WPARAM>(d.Action), 0); break;
    case ccNone: break;
    }
}

// After the menu opens, the window may have been unskinned. barHot_ is then set again from the
// item under the cursor, but only while the window is active.
void TAppSkinForm::OpenMenuBar(int index) {
    if (!menuBar_ || index < 0) return;
    barHot_ = -1;
    menuBar_->OpenFrom(index);
    if (!Attached()) return;
    POINT p{};
    GetCursorPos(&p);
    barHot_ = active_ ? menuBar_->ItemAt(ToWindow(p)) : -1;
    if (barHot_ >= 0) menuBar_->SetItemState(barHot_, 3);
}

// Runs the previous procedure with the caption style hidden and returns its result.
LRESULT TAppSkinForm::WithoutCaptionStyle(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    WithoutCaptionStyle([&] { result = CallPrevious(message, wParam, lParam); });
    return result;
}

// The system's own handling of a new title or icon paints the system's caption when the window has
// the caption style: the style is off meanwhile, and the skin paints the caption afterwards.
template <typename Handle>
void TAppSkinForm::WithoutCaptionStyle(Handle handle) {
    // The style is hidden only while skinned or refreshing, with a skinned frame, not as a
    // maximised MDI child, and when the full caption style is set. Afterwards only the caption
    // bits are added back (also on an exception), keeping any other style change made meanwhile.
    HWND window = Window();
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    const bool hide = (State == fsSkinned || State == fsRefreshing) && ncSkinned_ && !MaximizedChild() &&
                      (style & WS_CAPTION) == WS_CAPTION;
    if (hide) SetWindowLongW(window, GWL_STYLE, style & ~WS_CAPTION);
    try {
        handle();
    } catch (...) {
        if (hide) SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) | (style & WS_CAPTION));
        throw;
    }
    if (hide) {
        SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) | (style & WS_CAPTION));
        PaintNow();
    }
}

// Any MDI management message from WM_MDICREATE to WM_MDIREFRESHMENU (other than WM_MDIGETACTIVE),
// or WM_PARENTNOTIFY, posts a repaint of the frame.
LRESULT TAppSkinForm::ClientMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // A change of the children repaints the frame (asking for the active one changes nothing).
    if ((message >= WM_MDICREATE && message <= WM_MDIREFRESHMENU && message != WM_MDIGETACTIVE) ||
        message == WM_PARENTNOTIFY)
        PostMessageW(Window(), SM_PAINTFRAME, 0, 0);
    switch (message) {
    // Unless xoMDIScrollbar is set, the scroll styles are removed before the client computes its
    // area, so no scroll bars take room in it.
    case WM_NCCALCSIZE:
        if (ncSkinned_ && (data_->Options & SkinBit(xoMDIScrollbar)) == 0) {
            HWND client = client_->Window();
            const LONG style = GetWindowLongW(client, GWL_STYLE);
            if (style & (WS_HSCROLL | WS_VSCROLL)) SetWindowLongW(client, GWL_STYLE, style & ~(WS_HSCROLL | WS_VSCROLL));
        }
        break;
    // Menu updates are off while MDI children exist; they are restored when the last one is
    // destroyed.
    case WM_MDICREATE: data_->MenuUpdate = false; break;
    // After the child is gone, maximised mode follows the child that is active now; with no child
    // left, MenuUpdate returns and the bar is rebuilt.
    case WM_MDIDESTROY: {
        const LRESULT result = client_->CallPrevious(message, wParam, lParam);
        BOOL maximized = FALSE;
        const bool any = SendMessageW(client_->Window(), WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)) != 0;
        manager_->SetMDIMaximized(any && maximized);
        if (!any) {
            data_->MenuUpdate = savedMenuUpdate_;
            if (menuBar_ && started_) {
                menuBar_->Rebuild(menuBar_->Menu());
                PaintNow();
            }
        }
        return result;
    }
    // A new frame menu (wParam non-zero) is merged into the skinned bar after the client has set
    // it.
    case WM_MDISETMENU: {
        const LRESULT result = client_->CallPrevious(message, wParam, lParam);
        if (wParam && menuBar_ && started_) {
            menuBar_->Merge();
            PaintNow();
        }
        return result;
    }
    // Tiling or cascading ends maximised mode.
    case WM_MDITILE:
    case WM_MDICASCADE:
        if (manager_->MDIMaximized) manager_->SetMDIMaximized(false);
        break;
    case SM_REDRAWCLIENT:
        RedrawWindow(client_->Window(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        return 0;
    default: break;
    }
    return client_->CallPrevious(message, wParam, lParam);
}

// Each stage returns an optional answer, and the first answer wins. Plain child windows and
// unskinned frames get only the first stage. Before Start (fsAttached), or as a maximised MDI
// child, the third stage is skipped.
LRESULT TAppSkinForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (Kind == wkMDIChild) RepaintFrameAfter(message);
    if (const TAnswer answer = AnyWindowMessage(message, wParam, lParam)) return *answer;
    if (!ncSkinned_ || (isChild_ && Kind != wkMDIChild)) return CallPrevious(message, wParam, lParam);
    if (const TAnswer answer = SkinnedWindowMessage(message, wParam, lParam)) return *answer;
    if (MaximizedChild() || State == fsAttached) return CallPrevious(message, wParam, lParam);
    if (const TAnswer answer = FrameMessage(message, wParam, lParam)) return *answer;
    return CallPrevious(message, wParam, lParam);
}

void TAppSkinForm::RepaintFrameAfter(UINT message) {
    // The MDI machinery retitles the frame through the system's own procedure, which paints the
    // system caption; the frame paints its skin again afterwards.
    if (manager_->MainWindow &&
        (message == WM_SIZE || message == WM_SETTEXT || message == WM_MDIACTIVATE || message == WM_CHILDACTIVATE ||
         message == WM_WINDOWPOSCHANGED || message == WM_NCDESTROY))
        PostMessageW(manager_->MainWindow, SM_PAINTFRAME, 0, 0);
}

// First stage: every skinned window, whether its frame is skinned or not.
TAppSkinForm::TAnswer TAppSkinForm::AnyWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Before Start the non-client paint is swallowed; afterwards it goes on to the later stages.
    case WM_NCPAINT: return State == fsAttached ? TAnswer(0) : std::nullopt;
    case WM_NCDESTROY: return NCDestroy(wParam, lParam);
    // Before the start the window keeps its own frame: let it change activation, paint nothing.
    case WM_NCACTIVATE: return State == fsAttached && Kind != wkMDIChild ? TAnswer(TRUE) : std::nullopt;
    case 0x00AE: return 0;  // WM_NCUAHDRAWCAPTION
    case SM_START: Start(); return 0;
    case SM_ISSKINNED: return 1;
    case SM_RESKINCONTROL:
        // The window in wParam gets a new skinner only once this window is skinned.
        if (State == fsSkinned || State == fsRefreshing) ReplaceSkinner(*this, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_INITMENUPOPUP:
        // HIWORD of lParam is non-zero for the window menu: MenuKind 2 for it, 1 for other popups;
        // the message still goes on.
        if (manager_) manager_->MenuKind = HIWORD(lParam) ? 2 : 1;
        return std::nullopt;
    case WM_ERASEBKGND: return EraseBackground(wParam, lParam);
    case WM_CTLCOLORBTN: return ButtonColour(wParam, lParam);
    case WM_CTLCOLORSTATIC: return StaticColour(wParam, lParam);
    case SM_PAINTFRAMETO:
        // Paints the frame into the DC in wParam only when lParam is SM_MAGIC, and answers
        // SM_MAGIC.
        if (lParam != SM_MAGIC) return std::nullopt;
        PaintFrame(reinterpret_cast<HDC>(wParam));
        return SM_MAGIC;
    default: return std::nullopt;
    }
}

// fsDestroying comes first, so Unskin, BuildRegion and PaintNow do nothing meanwhile. The hooks
// and the timer are removed before the window's own WM_NCDESTROY handling, and fsDead follows it
// before the manager is told.
LRESULT TAppSkinForm::NCDestroy(WPARAM wParam, LPARAM lParam) {
    State = fsDestroying;
    // A form that lives on (its window made again) keeps no menu bound to this skinner's painter.
    if (menusPrepared_ && form_ && (form_->ComponentState() & csDestroying) == 0) painter_->PrepareFormMenus(form_, false);
    menusPrepared_ = false;
    UnhookFormProcedure();
    if (hoverTimer_) KillTimer(Window(), HoverTimerId);
    hoverTimer_ = false;
    if (client_) client_->Detach();
    const LRESULT result = CallPrevious(WM_NCDESTROY, wParam, lParam);
    State = fsDead;
    if (manager_) manager_->FormDied();
    return result;
}

// A window of another library (a message box, a file dialog) takes the skin's face colour for its
// client area and the backgrounds of its texts.
TAppSkinForm::TAnswer TAppSkinForm::EraseBackground(WPARAM wParam, LPARAM lParam) {
    // Applies only to windows without a form, and only when the skin has a face brush. The
    // previous erase runs first, then the client area is filled, and 1 reports the background as
    // erased.
    if (form_ || !data_->FaceBrush) return std::nullopt;
    CallPrevious(WM_ERASEBKGND, wParam, lParam);
    RECT client{};
    GetClientRect(Window(), &client);
    FillRect(reinterpret_cast<HDC>(wParam), &client, data_->FaceBrush);
    return 1;
}

// For windows without a form, button text is drawn without a background box; the brush is the
// previous procedure's.
LRESULT TAppSkinForm::ButtonColour(WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CallPrevious(WM_CTLCOLORBTN, wParam, lParam);
    if (!form_) SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
    return result;
}

// For windows without a form, static text gets the face brush as its background, matching the fill
// from EraseBackground.
LRESULT TAppSkinForm::StaticColour(WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CallPrevious(WM_CTLCOLORSTATIC, wParam, lParam);
    if (form_ || !data_->FaceBrush) return result;
    SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
    return reinterpret_cast<LRESULT>(data_->FaceBrush);
}

// Second stage: a window whose frame is skinned (not a plain child).
TAppSkinForm::TAnswer TAppSkinForm::SkinnedWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE: return Size(wParam, lParam);
    // Activation is recorded but the message goes on to the previous procedure.
    case WM_ACTIVATE: active_ = LOWORD(wParam) != WA_INACTIVE; return std::nullopt;
    // The placement is read after each position change, and the message is answered here, so the
    // third stage never sees it.
    case WM_WINDOWPOSCHANGED: ReadPlacement(); return CallPrevious(message, wParam, lParam);
    case WM_SETTEXT:
    case WM_SETICON: return WithoutCaptionStyle(message, wParam, lParam);
    case WM_SYSCOMMAND: return SysCommand(wParam, lParam);
    case WM_TIMER:
        // Only while the hover timer runs is a tick of its id ours; the window's own timers pass.
        if (wParam != HoverTimerId || !hoverTimer_) return std::nullopt;
        HoverTick();
        return 0;
    case WM_MOUSEMOVE: return CapturedMouseMove(PointOf(lParam));
    case WM_LBUTTONUP: return CapturedButtonUp(PointOf(lParam));
    case WM_CAPTURECHANGED: CaptureChanged(reinterpret_cast<HWND>(lParam)); return std::nullopt;
    default: return std::nullopt;
    }
}

// The placement follows the size type. The region is rebuilt unless the window is minimised, or is
// an MDI child that is not normal or is in maximised mode.
LRESULT TAppSkinForm::Size(WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CallPrevious(WM_SIZE, wParam, lParam);
    placement_ = wParam == SIZE_MAXIMIZED ? 1 : wParam == SIZE_MINIMIZED ? 2 : 0;
    const bool childOff = Kind == wkMDIChild && (manager_->MDIMaximized || placement_ != 0);
    if (placement_ != 2 && !childOff && (State == fsSkinned || State == fsRefreshing)) BuildRegion();
    return result;
}

LRESULT TAppSkinForm::SysCommand(WPARAM wParam, LPARAM lParam) {
    // The low four bits of the command are used by the system, so they are masked off before
    // comparing.
    const UINT command = static_cast<UINT>(wParam & 0xFFF0);
    if (menuBar_ && menuBar_->Suspended) return CallPrevious(WM_SYSCOMMAND, wParam, lParam);
    // SC_KEYMENU carries the key pressed with Alt in lParam, or 0. With 0 the first bar item
    // opens, and with a character the item whose accelerator matches; the answer is 1 when an item
    // opened. Space and '-' are left to the system-menu handling.
    if (command == SC_KEYMENU && lParam != ' ' && lParam != '-' && menuBar_ && !GetCapture() && menuBar_->Count() > 0) {
        const int index = lParam == 0 ? 0 : menuBar_->ItemByAccelerator(static_cast<wchar_t>(lParam));
        if (index >= 0) OpenMenuBar(index);
        return index >= 0 ? 1 : 0;
    }
    // Alt+Space shows the skinned system menu at the client area's top-left corner instead of the
    // system's.
    if (command == SC_KEYMENU && lParam == ' ') {
        POINT origin{0, 0};
        ClientToScreen(Window(), &origin);
        ShowSystemMenu(origin);
        return 0;
    }
    // The placement is set ahead of the system's handling; a restore also ends maximised mode for
    // an MDI child.
    if (command == SC_MINIMIZE) placement_ = 2;
    else if (command == SC_MAXIMIZE) placement_ = 1;
    else if (command == SC_RESTORE) {
        placement_ = 0;
        if (Kind == wkMDIChild && manager_->MDIMaximized) manager_->SetMDIMaximized(false);
    }
    return CallPrevious(WM_SYSCOMMAND, wParam, lParam);
}

// A hot button whose rect no longer holds the cursor goes back to normal. A hot bar item ends when
// the cursor leaves it, unless the bar's menu is being tracked.
void TAppSkinForm::HoverTick() {
    if (current_ >= 0 && pressed_ < 0) {
        POINT p{};
        GetCursorPos(&p);
        const POINT w = ToWindow(p);
        if (!PtInRect(&buttons_[static_cast<std::size_t>(current_)].Rect, w)) Leave();
    }
    if (barHot_ >= 0 && menuBar_ && !menuBar_->Tracking()) {
        POINT p{};
        GetCursorPos(&p);
        if (menuBar_->ItemAt(ToWindow(p)) != barHot_) {
            menuBar_->SetItemState(barHot_, 1);
            barHot_ = -1;
        }
    }
    CheckHotSkinner();
}

// The mouse captured by a pressed caption button: the button looks pressed while the mouse is on it.
TAppSkinForm::TAnswer TAppSkinForm::CapturedMouseMove(POINT client) {
    HWND window = Window();
    if (pressed_ < 0 || GetCapture() != window) return std::nullopt;
    ClientToScreen(window, &client);
    // While captured the point comes in client coordinates: it is turned into screen and then
    // window coordinates, and the button shows pressed (2) only while over itself.
    SetButtonState(pressed_, ButtonAt(ToWindow(client)) == pressed_ ? 2 : 1);
    return 0;
}

// Released over the pressed caption button, the button runs its action.
TAppSkinForm::TAnswer TAppSkinForm::CapturedButtonUp(POINT client) {
    HWND window = Window();
    if (pressed_ < 0 || GetCapture() != window) return std::nullopt;
    ClientToScreen(window, &client);
    const int index = pressed_;
    // pressed_ is cleared before ReleaseCapture, so the WM_CAPTURECHANGED that follows finds no
    // press to cancel.
    pressed_ = -1;
    ReleaseCapture();
    // Released over the same button, it turns hot (3) and runs its action; elsewhere it goes back
    // to normal.
    if (ButtonAt(ToWindow(client)) == index) {
        current_ = index;
        SetButtonState(index, 3);
        RunButton(index, client);
    } else {
        current_ = -1;
        SetButtonState(index, 1);
    }
    return 0;
}

// Capture taken by another window cancels the press, and the button goes back to normal.
void TAppSkinForm::CaptureChanged(HWND newCapture) {
    if (pressed_ < 0 || newCapture == Window()) return;
    const int index = pressed_;
    pressed_ = current_ = -1;
    SetButtonState(index, 1);
}

// Maximised, the system's sizes are those of its own frame: the skinned one is put just past the
// screen's edges instead, so the caption and its buttons show whole at the screen's top.
LRESULT TAppSkinForm::MaximizedPlace(WPARAM wParam, LPARAM lParam) {
    // The system's values are computed first, then replaced with the skinned place for windows
    // that are not MDI children.
    const LRESULT result = CallPrevious(WM_GETMINMAXINFO, wParam, lParam);
    if (auto* info = reinterpret_cast<MINMAXINFO*>(lParam); info && Kind != wkMDIChild) SkinnedMaximizedPlace(*info, false);
    return result;
}

// The place in the monitor's coordinates (as the system's maximised place is given), or the
// screen's.
void TAppSkinForm::SkinnedMaximizedPlace(MINMAXINFO& info, bool onScreen) {
    // The left, right and bottom edges go past the work area while the caption stays at its top.
    // For example, a work area of 0,0,1920,1040 on a monitor at 0,0, with left, right and bottom
    // of 4, gives the position (-4, 0) and the size 1928 x 1044.
    if (isChild_ || borderKind_ == bkNoCaption || data_->SkinEmpty()) return;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(Window(), MONITOR_DEFAULTTONEAREST), &monitor)) return;
    const RECT& work = monitor.rcWork;
    const POINT origin = onScreen ? POINT{0, 0} : POINT{monitor.rcMonitor.left, monitor.rcMonitor.top};
    info.ptMaxPosition = {work.left - origin.x - frame_.Left, work.top - origin.y};
    info.ptMaxSize = {work.right - work.left + frame_.Left + frame_.Right, work.bottom - work.top + frame_.Bottom};
}

// Third stage: the skinned frame of a started window (not a maximised MDI child).
TAppSkinForm::TAnswer TAppSkinForm::FrameMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCACTIVATE: return NCActivate(wParam, lParam);
    case WM_NCCALCSIZE: return NCCalcSize(wParam, lParam);
    case WM_GETMINMAXINFO: return MaximizedPlace(wParam, lParam);
    case WM_NCHITTEST: {
        const LRESULT code = CallPrevious(message, wParam, lParam);
        // The system's hit code is remapped for the skinned caption and menu band, using the
        // point's y relative to the window.
        return RemapHitTest(static_cast<int>(code), ToWindow(PointOf(lParam)).y, frame_, menuBar_ != nullptr);
    }
    case WM_NCPAINT:
    // Both the system's request and the manager's post repaint the whole frame, ignoring the
    // update region.
    case SM_PAINTFRAME: PaintNow(); return 0;
    case WM_NCMOUSEMOVE: return NCMouseMove(PointOf(lParam));
    case WM_NCLBUTTONDOWN: return NCButtonDown(wParam, lParam);
    case WM_NCLBUTTONUP: return NCButtonUp(PointOf(lParam));
    case WM_NCLBUTTONDBLCLK: return NCDoubleClick(wParam, PointOf(lParam));
    // wParam 0 means the item belongs to a menu; the bar answers only for its own items.
    case WM_MEASUREITEM:
        if (wParam == 0 && menuBar_ && menuBar_->MeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) return TRUE;
        return std::nullopt;
    case WM_DRAWITEM:
        if (wParam == 0 && menuBar_ && menuBar_->DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
        return std::nullopt;
    case WM_MENUSELECT:
        if (menuBar_) menuBar_->MenuSelect(wParam, lParam);
        return std::nullopt;
    // A right click on the caption shows the skinned system menu at the cursor; MDI children keep
    // the system's behaviour.
    case WM_NCRBUTTONDOWN:
        if (wParam != HTCAPTION || Kind == wkMDIChild) return std::nullopt;
        ShowSystemMenu(PointOf(lParam));
        return 0;
    default: return std::nullopt;
    }
}

// The hover timer follows activation; losing it clears the hot button and the hot skinner. The MDI
// client gets the same activation message. For an MDI child, the system's activation handling runs
// with the caption style hidden, so it paints no caption of its own; TRUE lets the change go
// ahead.
LRESULT TAppSkinForm::NCActivate(WPARAM wParam, LPARAM lParam) {
    HWND window = Window();
    active_ = wParam != 0;
    if (active_ && !hoverTimer_) hoverTimer_ = SetTimer(window, HoverTimerId, HoverInterval, nullptr) != 0;
    if (!active_ && hoverTimer_) {
        KillTimer(window, HoverTimerId);
        hoverTimer_ = false;
        Leave();
    }
    if (!active_ && HotSkinner) {
        TSkinControl* hot = HotSkinner;
        HotSkinner = nullptr;
        hot->LoseHot();
    }
    if (Kind == wkMDIFrame && client_ && client_->Attached())
        SendMessageW(client_->Window(), WM_NCACTIVATE, wParam, lParam);
    if (Kind == wkMDIChild) WithoutCaptionStyle(WM_NCACTIVATE, wParam, lParam);
    PaintNow();
    return TRUE;
}

LRESULT TAppSkinForm::NCCalcSize(WPARAM wParam, LPARAM lParam) {
    // With wParam false, lParam is a window rectangle that is replaced by the skinned client
    // rectangle; captionless windows get the system's answer.
    if (!wParam) {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (borderKind_ == bkNoCaption) return CallPrevious(WM_NCCALCSIZE, wParam, lParam);
        const TRectI c = SkinClientRect({r->left, r->top, r->right, r->bottom}, frame_);
        *r = {c.Left, c.Top, c.Right, c.Bottom};
        return 0;
    }
    auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
    const RECT proposed = p->rgrc[0];
    // The previous procedure still runs, then the client rectangle is computed again from the
    // proposed window rectangle; an MDI child that is not normal keeps the system's result.
    const LRESULT result = CallPrevious(WM_NCCALCSIZE, wParam, lParam);
    if (borderKind_ == bkNoCaption || (Kind == wkMDIChild && placement_ != 0)) return result;
    const TRectI c = SkinClientRect({proposed.left, proposed.top, proposed.right, proposed.bottom}, frame_);
    p->rgrc[0] = {c.Left, c.Top, c.Right, c.Bottom};
    // The new client rectangle is also given as the destination of the valid-rectangle pair that
    // WVR_VALIDRECTS tells the system to use.
    p->rgrc[1] = p->rgrc[0];
    return WVR_VALIDRECTS;
}

// The caption button or menu-bar item under the mouse turns hot (only while the window is active).
TAppSkinForm::TAnswer TAppSkinForm::NCMouseMove(POINT screen) {
    if (!active_) return std::nullopt;
    // Moving onto a different button ends the old hot button and makes the new one hot (3).
    const int index = ButtonAt(ToWindow(screen));
    if (index >= 0) {
        if (index != current_) {
            Leave();
            current_ = index;
            SetButtonState(index, 3);
        }
        return 0;
    }
    Leave();
    if (!menuBar_) return std::nullopt;
    const int item = menuBar_->ItemAt(ToWindow(screen));
    if (item != barHot_) {
        if (barHot_ >= 0) menuBar_->SetItemState(barHot_, 1);
        barHot_ = item;
        if (item >= 0) menuBar_->SetItemState(item, 3);
    }
    // The move is answered only over a bar item; other moves still reach the system.
    return item >= 0 ? TAnswer(0) : std::nullopt;
}

// A caption button is pressed (the mouse captured until its release) or a menu-bar item opens; a
// maximised active window is not dragged by its caption.
TAppSkinForm::TAnswer TAppSkinForm::NCButtonDown(WPARAM wParam, LPARAM lParam) {
    HWND window = Window();
    const POINT screen = PointOf(lParam);
    const int index = ButtonAt(ToWindow(screen));
    if (index >= 0) {
        if (!active_) SetForegroundWindow(window);
        if (current_ >= 0 && current_ != index) SetButtonState(current_, 1);
        current_ = pressed_ = index;
        SetCapture(window);
        SetButtonState(index, 2);
        return 0;
    }
    if (menuBar_) {
        const int item = menuBar_->ItemAt(ToWindow(screen));
        if (item >= 0) {
            if (!active_) SetForegroundWindow(window);
            OpenMenuBar(item);
            return 0;
        }
    }
    // The caption press is passed on as a menu hit, so the system starts no move of the maximised
    // window.
    if (placement_ == 1 && active_ && wParam == HTCAPTION) return CallPrevious(WM_NCLBUTTONDOWN, HTMENU, lParam);
    return std::nullopt;
}

// Only a release over the button that is pressed is answered: that button turns hot and runs its
// action.
TAppSkinForm::TAnswer TAppSkinForm::NCButtonUp(POINT screen) {
    const int index = ButtonAt(ToWindow(screen));
    if (index < 0 || index != pressed_) return std::nullopt;
    pressed_ = -1;
    if (GetCapture() == Window()) ReleaseCapture();
    SetButtonState(index, 3);
    RunButton(index, screen);
    return 0;
}

// A double click on a caption button is swallowed, and on an icon button it closes the window. On
// the caption, a maximised or minimised window is restored; a normal one is maximised when it has
// a maximise box.
TAppSkinForm::TAnswer TAppSkinForm::NCDoubleClick(WPARAM hitTest, POINT screen) {
    HWND window = Window();
    const int index = ButtonAt(ToWindow(screen));
    if (index >= 0) {
        const int action = buttons_[static_cast<std::size_t>(index)].Data->Action;
        if (action == 3 || action == 11) PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    }
    if (hitTest != HTCAPTION) return std::nullopt;
    // A minimised window comes back as it was; a window that cannot be maximised does what its
    // own procedure does.
    if (placement_ == 1 || placement_ == 2) PostMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    else if (boxes_ & BoxMaximize) PostMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    else return std::nullopt;
    return 0;
}
