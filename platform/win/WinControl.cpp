// TWinControl: window creation and destruction, bounds, children and alignment, showing, focus and
// tab order.
#include "Controls.h"

#include "FormReader.h"
#include "Forms.h"
#include "ControlsInternal.h"

#include <commctrl.h>

#include <algorithm>

using namespace controls_internal;

// ---- TWinControl ------------------------------------------------------------------------------------

TWinControl::TCreationScope::TCreationScope(TWinControl* control) : previous_(tCreating) {
    // Points tCreating at this control for as long as the scope lives; the destructor puts back
    // the value saved in previous_, so scopes can nest and each exit restores the outer one.
    tCreating = control;
}

TWinControl::TCreationScope::~TCreationScope() {
    tCreating = previous_;
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner), brush_(std::make_unique<TBrush>()) {
    // The brush starts with the control's colour so that erasing and CNCtlColor paint correctly
    // before any CM_COLORCHANGED arrives.
    brush_->SetColor(Color());
}

TWinControl::~TWinControl() {
    // Focus is dropped first, so that the form no longer refers to a control that is going away.
    if (Parent())
        RemoveFocus(true);
    if (handle_) {
        // Freed without Free: the window no longer reaches this half-destroyed object and runs
        // its default procedure while it is destroyed (the children's windows go with it).
        HWND window = handle_;
        DetachHandle();
        DestroyWindow(window);
    }
    // Children that nobody freed yet go with their parent.
    while (!controls_.empty()) {
        TControl* child = controls_.back();
        RemoveControl(child);
        child->Free();
    }
    if (Parent())
        Parent()->RemoveControl(this);
}

void TWinControl::BeforeDestruction() {
    // This runs while the object is still whole, so virtual calls such as DestroyWnd reach the
    // derived class. In the destructor they would only reach this one. After this, the
    // destructor's handle_ branch no longer runs.
    inherited::BeforeDestruction();
    if (Parent())
        RemoveFocus(true);
    if (handle_)
        DestroyHandle();
}

void TWinControl::ReadState(TReader& reader) {
    // Alignment is held off while properties stream in. The catch re-enables it before rethrowing
    // so the disable count stays balanced. EnableAlign then realigns once if anything asked for it
    // during reading.
    DisableAlign();
    try {
        inherited::ReadState(reader);
    } catch (...) {
        EnableAlign();
        throw;
    }
    EnableAlign();
}

void TWinControl::Loaded() {
    inherited::Loaded();
    // First the tab positions stored in tabOrder_ during loading are applied. Then the alignment
    // deferred by csLoading runs. Last, showing is updated, which UpdateControlState skipped while
    // loading.
    FixupTabList();
    Realign();
    UpdateControlState();
}

HWND TWinControl::Handle() {
    // The window is made lazily on first request, ancestors included.
    HandleNeeded();
    return handle_;
}

void TWinControl::HandleNeeded() {
    if (handle_)
        return;
    if (Parent())
        Parent()->HandleNeeded();
    CreateHandle();
}

void TWinControl::RecreateWnd() {
    if (handle_)
        Perform(CM_RECREATEWND);
}

void TWinControl::SetParentWindow(HWND value) {
    // A host window applies only to controls without a Parent().
    if (Parent() || parentWindow_ == value)
        return;
    // When a window exists and both the old and the new host are non-null, the window is moved in
    // place. Attaching the first host or clearing it instead destroys the window.
    // UpdateControlState then recreates it only when a host (or a form root) remains.
    if (handle_ && parentWindow_ && value) {
        ::SetParent(handle_, value);
        parentWindow_ = value;
        return;
    }
    DestroyHandle();
    parentWindow_ = value;
    UpdateControlState();
}

void TWinControl::AttachHandle(HWND window) {
    handle_ = window;
    // AttachHandle clears the fallback procedure left by an earlier DetachHandle, links the window
    // to this control and stores the object pointer on the window. If storing the pointer fails,
    // the failure is only logged.
    RemovePropW(window, kDefProcProperty);
    LinkWindow(window, this);
    if (!SetPropW(window, ControlProperty(), this))
        VLOG_ERROR(LogControls, "SetProp on the window of %s failed: %s", ControlDisplayName(this).c_str(),
                   LastErrorText(GetLastError()).c_str());
}

void TWinControl::DetachHandle() {
    if (!handle_)
        return;
    UnlinkWindow(handle_);
    RemovePropW(handle_, ControlProperty());
    // The window keeps its class procedure after losing its control, so the procedure it should
    // forward to from now on is left on the window. That is the original procedure, or
    // DefWindowProcW if none was recorded.
    SetPropW(handle_, kDefProcProperty, reinterpret_cast<HANDLE>(defWndProc_ ? defWndProc_ : DefWindowProcW));
    handle_ = nullptr;
    showing_ = false;
}

void TWinControl::CreateParams(TCreateParams& params) {
    // params is rebuilt from scratch on each call, starting from the saved caption text_, which
    // DestroyWnd captured.
    params = TCreateParams();
    params.Caption = text_;
    params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (ControlStyle().Contains(csAcceptsControls)) {
        // Containers clip their children when painting. WS_EX_CONTROLPARENT lets dialog tab
        // navigation descend into their child windows.
        params.Style |= WS_CLIPCHILDREN;
        params.ExStyle |= WS_EX_CONTROLPARENT;
    }
    if (!Enabled())
        params.Style |= WS_DISABLED;
    if (tabStop_)
        params.Style |= WS_TABSTOP;
    params.X = left_;
    params.Y = top_;
    params.Width = width_;
    params.Height = height_;
    // Calling Parent()->Handle() here creates the parent's window if it is still missing.
    params.WndParent = Parent() ? Parent()->Handle() : parentWindow_;
    params.WindowClass.cbSize = sizeof(WNDCLASSEXW);
    params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    // DefWindowProcW ends up in defWndProc_. RegisterWindowClass then installs ControlWndProc as
    // the class's actual procedure.
    params.WindowClass.lpfnWndProc = DefWindowProcW;
    params.WindowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    params.WindowClass.hbrBackground = nullptr;
    params.WindowClass.hInstance = ModuleInstance();
    params.WinClassName = ToWide(ClassName());
}

void TWinControl::CreateSubClass(TCreateParams& params, const wchar_t* controlClassName) {
    // The class is looked up in this module first, then among the system classes. If both lookups
    // fail, the common controls are initialised and only the system lookup is retried.
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    if (!GetClassInfoExW(ModuleInstance(), controlClassName, &info) &&
        !GetClassInfoExW(nullptr, controlClassName, &info)) {
        // The common controls register their classes on demand.
        INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES | ICC_DATE_CLASSES |
                                                                    ICC_USEREX_CLASSES | ICC_COOL_CLASSES |
                                                                    ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&init);
        if (!GetClassInfoExW(nullptr, controlClassName, &info))
            throw EInvalidOperation("Window class " + FromWide(controlClassName) + " not found");
    }
    // The cursor is saved because the assignment below overwrites the whole WNDCLASSEXW.
    const HCURSOR cursor = params.WindowClass.hCursor;
    // The copied lpfnWndProc is the existing class's procedure. CreateWnd records it as
    // defWndProc_, so messages this code does not handle still reach the original control.
    params.WindowClass = info;
    params.WindowClass.cbSize = sizeof(WNDCLASSEXW);
    params.WindowClass.hInstance = ModuleInstance();
    // The copy keeps this module's instance. It drops shared or own DC styles and CS_GLOBALCLASS.
    // Its names are cleared because RegisterWindowClass supplies the class name.
    params.WindowClass.style &= ~(CS_OWNDC | CS_CLASSDC | CS_PARENTDC | CS_GLOBALCLASS);
    params.WindowClass.lpszClassName = nullptr;
    params.WindowClass.lpszMenuName = nullptr;
    if (!params.WindowClass.hCursor)
        params.WindowClass.hCursor = cursor;
}

namespace {

void RegisterWindowClass(const TCreateParams& params) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    const HINSTANCE instance = params.WindowClass.hInstance;
    // A class already registered under this name with ControlWndProc is reused as it is. One
    // registered with any other procedure is unregistered and registered again.
    if (GetClassInfoExW(instance, params.WinClassName.c_str(), &existing)) {
        if (existing.lpfnWndProc == ControlWndProc)
            return;
        UnregisterClassW(params.WinClassName.c_str(), instance);
    }
    WNDCLASSEXW windowClass = params.WindowClass;
    windowClass.cbSize = sizeof windowClass;
    // Every window of the class goes through ControlWndProc. The class's original procedure
    // survives only in defWndProc_.
    windowClass.lpfnWndProc = ControlWndProc;
    windowClass.lpszClassName = params.WinClassName.c_str();
    if (!RegisterClassExW(&windowClass))
        throw EInvalidOperation("Cannot register the window class " + FromWide(params.WinClassName.c_str()) +
                                ": " + LastErrorText(GetLastError()));
}

}  // namespace

void TWinControl::CreateWnd() {
    TCreateParams params;
    CreateParams(params);
    // A child window cannot exist without a parent window, so a child style without WndParent
    // fails before anything is registered.
    if ((params.Style & WS_CHILD) && !params.WndParent)
        throw EInvalidOperation("Control '" + Name() + "' has no parent window");
    if (!ControlStyle().Contains(csDoubleClicks))
        params.WindowClass.style &= ~CS_DBLCLKS;
    // This is recorded before RegisterWindowClass, because the registered class's procedure is
    // replaced by ControlWndProc.
    defWndProc_ = params.WindowClass.lpfnWndProc ? params.WindowClass.lpfnWndProc : DefWindowProcW;
    RegisterWindowClass(params);
    CreateWindowHandle(params);
    if (!handle_)
        throw EInvalidOperation("Error creating window of " + ControlDisplayName(this));
    // The window now holds the caption. text_ is filled again from Text() only when DestroyWnd
    // runs.
    text_.clear();
    // Bounds are read back from the window, so the fields match what the system actually applied.
    UpdateBounds();
    // WM_SETFONT's lParam of 1 asks the control to redraw with the font.
    Perform(WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), 1);
}

void TWinControl::CreateWindowHandle(const TCreateParams& params) {
    const std::wstring caption = ToWide(params.Caption);
    HMENU id = nullptr;
    if (params.Style & WS_CHILD) {
        // A child window's control ID travels in the hMenu argument. It is allocated once and kept
        // across recreation, so WMMeasureItem's GetDlgItem lookup keeps finding the same ID.
        if (!controlId_)
            controlId_ = NextControlId();
        id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId_));
    }
    HWND window;
    {
        // While the scope is open, tCreating names this control, so messages sent during
        // CreateWindowExW can reach it before handle_ is set. A window that received such messages
        // is already attached when the call returns.
        TCreationScope scope(this);
        window = CreateWindowExW(params.ExStyle, params.WinClassName.c_str(), caption.c_str(), params.Style, params.X,
                                 params.Y, params.Width, params.Height, params.WndParent, id,
                                 params.WindowClass.hInstance, params.Param);
    }
    if (!window) {
        // The error code is read at once, before any other call can overwrite it.
        const DWORD error = GetLastError();
        handle_ = nullptr;
        throw EInvalidOperation("Error creating window of " + ControlDisplayName(this) + ": " + LastErrorText(error));
    }
    if (handle_ != window)
        AttachHandle(window);  // the window sent no message while it was made
}

void TWinControl::DestroyWnd() {
    // The current text is kept so that a recreated window gets the same caption through
    // CreateParams. This is skipped when the control itself is being destroyed.
    if (!(ComponentState() & csDestroying))
        text_ = Text();
    if (handle_ && Application)
        Application->RemoveHint(handle_);
    if (handle_)
        DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle() {
    // csDestroyingHandle tells WMDestroy that this destruction is deliberate, so it skips
    // capturing the text that DestroyWnd already saved.
    SetControlState(ControlState() + TControlState{csDestroyingHandle});
    HWND window = handle_;
    if (window && !DestroyWindow(window))
        VLOG_ERROR(LogControls, "DestroyWindow for %s failed: %s", ControlDisplayName(this).c_str(),
                   LastErrorText(GetLastError()).c_str());
    if (handle_ == window && handle_)
        DetachHandle();  // DestroyWindow failed: let go of it anyway
    handle_ = nullptr;
    showing_ = false;
    SetControlState(ControlState() - TControlState{csDestroyingHandle});
}

void TWinControl::CreateHandle() {
    if (handle_)
        return;
    CreateWnd();
    // A new window is placed in the Z order according to where this control sits in its parent's
    // controls_.
    SetZOrderPosition();
    if (Application)
        Application->HintChanged(this);
}

void TWinControl::DestroyHandle() {
    if (!handle_)
        return;
    // Child windows are destroyed before this one, so each child runs its own DestroyWnd and keeps
    // its text.
    for (std::size_t i = 0; i < controls_.size(); ++i)
        if (auto* win = dynamic_cast<TWinControl*>(controls_[i]))
            win->DestroyHandle();
    DestroyWnd();
}

// PrecedingWindow returns the first later sibling in controls_ that has a window, for use as
// SetWindowPos's insert-after argument. For example, with controls {A, B, C} where only C has a
// window, B is placed just behind C. If no later sibling has a window, the result is HWND_TOP.
HWND TWinControl::PrecedingWindow(TWinControl* control) const {
    auto it = std::find(controls_.begin(), controls_.end(), control);
    if (it == controls_.end())
        return HWND_TOP;
    for (++it; it != controls_.end(); ++it)
        if (auto* win = dynamic_cast<TWinControl*>(*it); win && win->handle_)
            return win->handle_;
    return HWND_TOP;
}

void TWinControl::SetZOrderPosition() {
    if (!Parent() || !handle_)
        return;
    SetWindowPos(handle_, Parent()->PrecedingWindow(this), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::UpdateBounds() {
    if (!handle_)
        return;
    RECT r;
    // For a minimised window, GetWindowRect would give the icon's rectangle, so the restored
    // rectangle from the placement is used instead.
    if (IsIconic(handle_)) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        GetWindowPlacement(handle_, &placement);
        r = placement.rcNormalPosition;
    } else {
        GetWindowRect(handle_, &r);
        if (GetWindowLongPtrW(handle_, GWL_STYLE) & WS_CHILD) {
            if (HWND parent = GetParent(handle_))
                MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        }
    }
    left_ = r.left;
    top_ = r.top;
    width_ = r.right - r.left;
    height_ = r.bottom - r.top;
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    // An unchanged rectangle returns early and does not request alignment.
    if (left == left_ && top == top_ && width == width_ && height == height_)
        return;
    if (handle_ && !IsIconic(handle_)) {
        // SetWindowPos makes the window's own WM_WINDOWPOSCHANGED and WM_SIZE handlers update the
        // fields and realign. handle_ is tested again because those handlers may have destroyed
        // the window.
        SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        if (handle_)
            UpdateBounds();
    } else {
        // This branch covers both a minimised window and a control with no window. The fields are
        // stored directly. A minimised window has only its restore rectangle changed. Without a
        // window no WM_SIZE will come, so a size change realigns the children here.
        const bool sized = width != width_ || height != height_;
        left_ = left;
        top_ = top;
        width_ = width;
        height_ = height;
        if (handle_) {
            WINDOWPLACEMENT placement{};
            placement.length = sizeof placement;
            GetWindowPlacement(handle_, &placement);
            placement.rcNormalPosition = RECT{left, top, left + width, top + height};
            SetWindowPlacement(handle_, &placement);
        } else if (sized) {
            Realign();
        }
    }
    RequestAlign();
}

TRect TWinControl::ClientRect() {
    if (handle_) {
        RECT r;
        GetClientRect(handle_, &r);
        return FromWinRect(r);
    }
    // Without a window, the client area is the full bounds starting at 0,0, with no non-client
    // part taken off.
    return Rect(0, 0, width_, height_);
}

TPoint TWinControl::ClientOrigin() {
    if (handle_) {
        POINT p{0, 0};
        ::ClientToScreen(handle_, &p);
        return Point(p.x, p.y);
    }
    // Without a window, the origin is the parent's client origin plus this control's left and top.
    // A parentless control returns left and top unchanged.
    if (Parent()) {
        const TPoint origin = Parent()->ClientOrigin();
        return Point(origin.X + left_, origin.Y + top_);
    }
    return Point(left_, top_);
}

void TWinControl::DefaultHandler(TMessage& m) {
    if (!handle_) {
        inherited::DefaultHandler(m);
        return;
    }
    // Unhandled messages go to the procedure recorded at creation, which is the wrapped class's
    // own procedure for subclassed standard controls.
    m.Result = CallWindowProcW(defWndProc_ ? defWndProc_ : DefWindowProcW, handle_, m.Msg, m.WParam, m.LParam);
}

void TWinControl::Invalidate() {
    // The request goes through a message so that handlers of CM_INVALIDATE can change how the
    // invalidation is done.
    Perform(CM_INVALIDATE);
}

void TWinControl::Update() {
    if (handle_)
        UpdateWindow(handle_);
}

void TWinControl::Repaint() {
    Invalidate();
    Update();
}

TControl* TWinControl::Controls(int index) const {
    if (index < 0 || index >= ControlCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return controls_[static_cast<std::size_t>(index)];
}

void TWinControl::InsertControl(TControl* control) {
    // A null control, or one that already belongs here, is ignored. This keeps controls_ and
    // tabList_ free of duplicates.
    if (!control || control->parent_ == this)
        return;
    controls_.push_back(control);
    control->parent_ = this;
    if (auto* win = dynamic_cast<TWinControl*>(control))
        tabList_.push_back(win);
    // While the child is being read from a stream, inheriting parent properties and alignment are
    // left for Loaded.
    if (!(control->ComponentState() & csReading)) {
        control->Perform(CM_PARENTCOLORCHANGED);
        control->Perform(CM_PARENTFONTCHANGED);
        control->Perform(CM_PARENTSHOWHINTCHANGED);
        if (auto* win = dynamic_cast<TWinControl*>(control))
            win->UpdateControlState();
        else
            control->Invalidate();
        AlignControl(control);
    }
    // CM_CONTROLCHANGE's lParam is 1 when a control is inserted; RemoveControl sends 0 when one is
    // removed.
    Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 1);
}

void TWinControl::RemoveControl(TControl* control) {
    if (!control || control->parent_ != this)
        return;
    // A windowed child gives up focus and its window. A graphic child has no window, so its area
    // in this control is repainted instead.
    if (auto* win = dynamic_cast<TWinControl*>(control)) {
        win->RemoveFocus(true);
        win->DestroyHandle();
    } else {
        control->InvalidateRectInParent(control->BoundsRect());
    }
    tabList_.erase(std::remove_if(tabList_.begin(), tabList_.end(),
                                  [control](TWinControl* w) { return static_cast<TControl*>(w) == control; }),
                   tabList_.end());
    EraseValue(controls_, control);
    control->parent_ = nullptr;
    // While this control itself is being destroyed, notification and realignment are skipped.
    if (!(ComponentState() & csDestroying)) {
        Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 0);
        Realign();
    }
}

bool TWinControl::ContainsControl(TControl* control) const {
    // The walk follows the parent chain upward, so a control counts as containing itself.
    for (; control; control = control->Parent())
        if (control == this)
            return true;
    return false;
}

TControl* TWinControl::ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls) {
    // pos is in this control's client coordinates. Children are searched from the back, so the
    // last one in controls_ wins where children overlap. For example, pos (50,30) over a child at
    // Left 40, Top 20 sends CM_HITTEST with the local point (10,10).
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* c = *it;
        if (!allowWinControls && dynamic_cast<TWinControl*>(c))
            continue;
        if (!c->Visible() || (!allowDisabled && !c->Enabled()))
            continue;
        const TPoint local = Point(pos.X - c->Left(), pos.Y - c->Top());
        if (c->BoundsRect().Contains(pos)) {
            if (c->Perform(CM_HITTEST, 0, PointToLParam(local.X, local.Y)) != 0)
                return c;
        }
    }
    return nullptr;
}

void TWinControl::Broadcast(TMessage& message) {
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        controls_[i]->WindowProc(message);
        // Broadcast stops at the first child that sets a nonzero Result. NotifyControls, below,
        // always reaches every child.
        if (message.Result != 0)
            return;
    }
}

void TWinControl::NotifyControls(UINT msg) {
    TMessage m{msg, 0, 0, 0};
    for (std::size_t i = 0; i < controls_.size(); ++i)
        controls_[i]->WindowProc(m);
}

void TWinControl::EnableAlign() {
    // The disable count never goes below zero. A deferred alignment runs when the count returns to
    // zero.
    if (alignDisabled_ > 0)
        --alignDisabled_;
    if (alignDisabled_ == 0 && ControlState().Contains(csAlignmentNeeded))
        Realign();
}

void TWinControl::AlignControl(TControl* control) {
    // While the control is loading, being destroyed or has alignment disabled, the request is only
    // recorded as csAlignmentNeeded.
    if ((ComponentState() & (csLoading | csDestroying)) || alignDisabled_ > 0) {
        SetControlState(ControlState() + TControlState{csAlignmentNeeded});
        return;
    }
    // aligning_ blocks re-entry while children's SetBounds calls ask this control to realign.
    if (aligning_)
        return;
    aligning_ = true;
    try {
        TRect rect = ClientRect();
        AlignControls(control, rect);
    } catch (...) {
        aligning_ = false;
        throw;
    }
    aligning_ = false;
    // The flag is cleared only after a pass completes, so a pass that throws leaves the request
    // pending.
    SetControlState(ControlState() - TControlState{csAlignmentNeeded});
}

namespace {

// True when `a` goes before `b` among the controls of `align`.
bool InsertBefore(const TControl* a, const TControl* b, TAlign align) {
    switch (align) {
    case alTop: return a->Top() < b->Top();
    // alBottom and alRight compare far edges, so the control nearer the bottom or right edge is
    // placed first. For example, bottoms of 90 and 60 put the 90 one first.
    case alBottom: return a->Top() + a->Height() > b->Top() + b->Height();
    case alLeft: return a->Left() < b->Left();
    case alRight: return a->Left() + a->Width() > b->Left() + b->Width();
    default: return false;
    }
}

}  // namespace

void TWinControl::AlignControls(TControl* control, TRect& rect) {
    AdjustClientRect(rect);
    // Each pass takes its strip out of rect before the next pass, so top and bottom controls span
    // the full width. Left and right controls fit between them, and alClient gets what is left.
    static constexpr TAlign kOrder[] = {alTop, alBottom, alLeft, alRight, alClient};
    for (TAlign align : kOrder) {
        std::vector<TControl*> list;
        // The control that triggered alignment seeds the list. InsertBefore is strict, so it wins
        // ties: of two alTop controls both at Top 0, the triggering one goes above.
        if (control && control->Align() == align && control->Visible() && control->Parent() == this)
            list.push_back(control);
        for (TControl* c : controls_) {
            if (c == control || c->Align() != align || !c->Visible())
                continue;
            std::size_t j = 0;
            // The insertion sort is stable, so controls with equal positions keep their controls_
            // order.
            while (j < list.size() && !InsertBefore(c, list[j], align))
                ++j;
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(j), c);
        }
        for (TControl* c : list)
            DoPosition(c, align, rect);
    }
}

void TWinControl::DoPosition(TControl* control, TAlign align, TRect& rect) {
    // Width and height are clamped at zero once the strips have used up rect. For example, in a
    // 200x100 client, an alTop control of height 30 gets (0,0,200,30) and rect.Top becomes 30. An
    // alClient control then gets (0,30,200,70).
    const int width = std::max(rect.Width(), 0);
    const int height = std::max(rect.Height(), 0);
    switch (align) {
    case alTop:
        control->SetBounds(rect.Left, rect.Top, width, control->Height());
        // The strip advances by the height the control actually took after SetBounds, which can
        // differ from the height requested.
        rect.Top += control->Height();
        break;
    case alBottom:
        control->SetBounds(rect.Left, rect.Bottom - control->Height(), width, control->Height());
        rect.Bottom -= control->Height();
        break;
    case alLeft:
        control->SetBounds(rect.Left, rect.Top, control->Width(), height);
        rect.Left += control->Width();
        break;
    case alRight:
        control->SetBounds(rect.Right - control->Width(), rect.Top, control->Width(), height);
        rect.Right -= control->Width();
        break;
    // alClient does not shrink rect, so several alClient controls overlap.
    case alClient:
        control->SetBounds(rect.Left, rect.Top, width, height);
        break;
    default:
        break;
    }
}

void TWinControl::UpdateShowing() {
    UpdateShowingTree(!Parent() || Parent()->Showing());
}

void TWinControl::UpdateShowingTree(bool parentShows) {
    // A control shows only when it is visible, its parent shows and it is not reading state.
    const bool show = Visible() && parentShows && !ControlState().Contains(csReadingState);
    if (show) {
        // When showing, the control creates its own window and shows its children before its own
        // CM_SHOWINGCHANGED. When hiding, it hides itself first and then descends only into
        // children still marked showing.
        if (!handle_)
            CreateHandle();
        for (std::size_t i = 0; i < controls_.size(); ++i)
            if (auto* win = dynamic_cast<TWinControl*>(controls_[i]))
                win->UpdateShowingTree(true);
    }
    if (handle_ && showing_ != show) {
        showing_ = show;
        try {
            Perform(CM_SHOWINGCHANGED, show ? 1 : 0);
        } catch (...) {
            // If the handler throws, showing_ is rolled back, so a later call sees the mismatch
            // again.
            showing_ = !show;
            throw;
        }
    }
    if (!show)
        for (std::size_t i = 0; i < controls_.size(); ++i)
            if (auto* win = dynamic_cast<TWinControl*>(controls_[i]); win && win->showing_)
                win->UpdateShowingTree(false);
}

void TWinControl::UpdateControlState() {
    if (ComponentState() & (csLoading | csDestroying))
        return;
    TWinControl* top = this;
    // The walk stops at the first ancestor that is not showing.
    while (top->Parent()) {
        top = top->Parent();
        if (!top->Showing())
            return;
    }
    // Showing updates happen only when the root is a form or a control with a host window. A tree
    // rooted in a plain parentless control gets no windows from here.
    if (dynamic_cast<TCustomForm*>(top) || top->parentWindow_)
        UpdateShowing();
}

void TWinControl::CMShowingChanged(TMessage&) {
    if (!handle_)
        return;
    // The window is only shown or hidden; SWP_NOMOVE and SWP_NOSIZE keep its position and size.
    SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE |
                     (showing_ ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TWinControl::CMVisibleChanged(TMessage&) {
    // Focus leaves before the control is hidden.
    if (!Visible() && Parent())
        RemoveFocus(false);
    UpdateControlState();
}

void TWinControl::CMEnabledChanged(TMessage& m) {
    if (!Enabled() && Parent())
        RemoveFocus(false);
    if (handle_)
        EnableWindow(handle_, Enabled());
    else
        inherited::CMEnabledChanged(m);
}

void TWinControl::CMFontChanged(TMessage& m) {
    inherited::CMFontChanged(m);
    if (handle_)
        Perform(WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), 0);
    NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMColorChanged(TMessage& m) {
    // The brush is updated before the inherited handler runs, so it already matches the new colour
    // when that handler runs.
    brush_->SetColor(Color());
    inherited::CMColorChanged(m);
    NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMRecreateWnd(TMessage&) {
    // Focus is read before the window goes, because Focused() needs a live handle. The window is
    // rebuilt only if the control should be showing; otherwise it waits for the next Handle()
    // call. Focus is restored only when a new window exists.
    const bool wasFocused = Focused();
    SetControlState(ControlState() + TControlState{csRecreating});
    try {
        DestroyHandle();
        UpdateControlState();
    } catch (...) {
        SetControlState(ControlState() - TControlState{csRecreating});
        throw;
    }
    SetControlState(ControlState() - TControlState{csRecreating});
    if (wasFocused && handle_)
        ::SetFocus(handle_);
}

void TWinControl::SetZOrder(bool topMost) {
    inherited::SetZOrder(topMost);
    if (handle_)
        SetWindowPos(handle_, topMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

HDC TWinControl::GetDeviceContext(HWND& window) {
    // The DC comes from GetDC on the window handed back through the out parameter.
    window = Handle();
    return GetDC(window);
}

// ---- Focus and tab order ----------------------------------------------------------------------------

bool TWinControl::Focused() const {
    // A control without a window is never focused.
    return handle_ && GetFocus() == handle_;
}

bool TWinControl::CanFocus() {
    TCustomForm* form = GetParentForm(this);
    if (!form)
        return false;
    // The walk checks every control from this one up to, but not including, the form. A control
    // outside any form cannot take focus.
    for (TWinControl* c = this; c != form; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return false;
    return true;
}

void TWinControl::SetFocus() {
    // Inside a form, the form moves focus. Under a host window only, the window is focused
    // directly. Otherwise ValidParentForm is called.
    if (TCustomForm* form = GetParentForm(this))
        form->FocusControl(this);
    else if (parentWindow_)
        ::SetFocus(Handle());
    else
        ValidParentForm(this);
}

void TWinControl::RemoveFocus(bool removing) {
    if (TCustomForm* form = GetParentForm(this))
        form->DefocusControl(this, removing);
}

void TWinControl::SetTabStop(bool value) {
    if (tabStop_ == value)
        return;
    tabStop_ = value;
    if (handle_) {
        // The live window style is changed as well, so dialog navigation sees the new value
        // without recreating the window.
        LONG_PTR style = GetWindowLongPtrW(handle_, GWL_STYLE);
        style = value ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
        SetWindowLongPtrW(handle_, GWL_STYLE, style);
    }
    Perform(CM_TABSTOPCHANGED);
}

int TWinControl::TabOrder() const {
    if (!Parent())
        return -1;
    const auto& list = Parent()->tabList_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int value) {
    // During loading, the value is only stored. The parent's Loaded applies it through
    // FixupTabList once all siblings exist.
    if (ComponentState() & csLoading)
        tabOrder_ = value;
    else
        UpdateTabOrder(value);
}

void TWinControl::UpdateTabOrder(int value) {
    if (!Parent())
        return;
    auto& list = Parent()->tabList_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end())
        return;
    const int count = static_cast<int>(list.size());
    // Out-of-range values move the control to the end. For example, with 4 entries a value of 9
    // becomes index 3, which after the erase is the list's end.
    if (value < 0 || value >= count)
        value = count - 1;
    list.erase(it);
    list.insert(list.begin() + value, this);
}

void TWinControl::FixupTabList() {
    const std::size_t count = tabList_.size();
    std::vector<TWinControl*> wanted(count, nullptr);
    // Each slot goes to the first child that claims it. Duplicate and out-of-range claims are
    // ignored, and those children keep their insertion position.
    for (TWinControl* c : tabList_)
        if (c->tabOrder_ >= 0 && static_cast<std::size_t>(c->tabOrder_) < count && !wanted[c->tabOrder_])
            wanted[static_cast<std::size_t>(c->tabOrder_)] = c;
    // Slots are filled in ascending order, so each move shifts only entries at or after its slot
    // and earlier placements stay put. For example, children claiming 2, 0 and 1 end up as the 0,
    // 1, 2 claimants. tabOrder_ is reset to -1 so the claims are not applied again.
    for (std::size_t i = 0; i < count; ++i)
        if (wanted[i]) {
            wanted[i]->UpdateTabOrder(static_cast<int>(i));
            wanted[i]->tabOrder_ = -1;
        }
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) {
    // The list is depth-first, with each windowed control followed by all its windowed
    // descendants.
    for (TWinControl* c : tabList_) {
        list.push_back(c);
        c->GetTabOrderList(list);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty())
        return nullptr;
    const int count = static_cast<int>(list.size());
    auto found = std::find(list.begin(), list.end(), current);
    int start = found == list.end() ? -1 : static_cast<int>(found - list.begin());
    // A current control not in the list starts at the end when going forward, so the first step
    // wraps to index 0. Going backward it starts at 0, so the first step goes to the last entry.
    if (start < 0)
        start = goForward ? count - 1 : 0;
    int i = start;
    // At most one full cycle is made, and current itself is tested last. For example, with 3
    // entries, a forward search from index 1 tests 2, then 0, then 1.
    do {
        if (goForward) {
            if (++i == count)
                i = 0;
        } else {
            if (i == 0)
                i = count;
            --i;
        }
        TWinControl* c = list[static_cast<std::size_t>(i)];
        if (c->CanFocus() && (!checkTabStop || c->TabStop()) && (!checkParent || c->Parent() == this))
            return c;
    } while (i != start);
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
    // When tab stops are ignored, only direct children of this control qualify.
    if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop))
        next->SetFocus();
}

