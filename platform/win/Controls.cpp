/*
 * Implements the base control, its canvases, the graphic and custom controls, and the registration
 * of their published properties. Perform runs a message through the replaceable WindowProc, which
 * starts as WndProc. WndProc filters mouse messages for double clicks, automatic drags and button
 * state, then Dispatch picks a named handler by message number and leaves everything else to
 * DefaultHandler, which keeps the text in text_ at this level. Setters store a field and then
 * announce the change with a CM_* message, so a subclass reacts by overriding that handler.
 * Handlers that raise user events hold a TBusyGuard and return early once the control has been
 * freed under them.
 */
#include "Controls.h"

#include "FormReader.h"
#include "Forms.h"
#include "ControlsInternal.h"
#include "TypeRegistry.h"

#include <algorithm>

using namespace controls_internal;

// ---- TControl ---------------------------------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner), font_(std::make_unique<TFont>()) {
    // Font changes come back through FontChanged, which clears ParentFont unless the change was
    // copied from the parent.
    WindowProc = Event<&TControl::WndProc>(this);
    font_->OnChange = Event<&TControl::FontChanged>(this);
}

TControl::~TControl() {
    // Each guard on the busy chain that watches this control is marked, so handlers still on the
    // stack see Destroyed() and stop touching the control.
    for (TBusyGuard* guard = tBusy; guard; guard = guard->previous_)
        if (guard->control_ == this)
            guard->destroyed_ = true;
    // Takes the control off the deferred-free list, so a later pass never meets a pointer to an
    // object that is already gone.
    EraseValue(PendingFrees(), this);
    // The global capture and mouse-over pointers must not outlive the control; the window capture
    // is released too.
    if (gCaptureControl == this) {
        gCaptureControl = nullptr;
        ReleaseCapture();
    }
    if (gMouseControl == this)
        gMouseControl = nullptr;
    // A drag this control started or waits on is dropped without any end-of-drag event.
    ForgetDragControl(this);
    if (parent_)
        parent_->RemoveControl(this);
    // beforeDestructionDone_ is set only in BeforeDestruction, so a plain delete that skipped it
    // is logged here.
    if (!beforeDestructionDone_)
        VLOG_WARN(LogControls, "%s freed without Free (its BeforeDestruction did not run)",
                  ControlDisplayName(this).c_str());
}

void TControl::BeforeDestruction() {
    inherited::BeforeDestruction();
    ForgetDragControl(this);  // a drag of this control ends without a word
    beforeDestructionDone_ = true;
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
    TMessage m{msg, wParam, lParam, 0};
    // While the guard lives the control counts as busy, so FreeWhenIdle defers freeing it.
    TBusyGuard guard(this);
    const TWndMethod proc = WindowProc;  // this control may be freed while it runs
    proc(m);
    return m.Result;
}

void TControl::WndProc(TMessage& m) {
    // The range covers the move, left, right and middle button messages; WM_MOUSEWHEEL lies above
    // it and is not filtered here.
    if (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MBUTTONDBLCLK) {
        NoteMousePoint(this, m.LParam);
        // Without csDoubleClicks, a second quick press arrives as a plain press, for example
        // WM_LBUTTONDBLCLK becomes WM_LBUTTONDOWN, so the control sees down, up, down, up.
        if (!controlStyle_.Contains(csDoubleClicks)) {
            switch (m.Msg) {
            case WM_LBUTTONDBLCLK: m.Msg = WM_LBUTTONDOWN; break;
            case WM_RBUTTONDBLCLK: m.Msg = WM_RBUTTONDOWN; break;
            case WM_MBUTTONDBLCLK: m.Msg = WM_MBUTTONDOWN; break;
            }
        }
        // An automatic drag waits for the mouse to move; the press itself is not the control's.
        if ((m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) && dragMode_ == dmAutomatic &&
            !(ComponentState() & csDesigning) && !Dragging()) {
            // Not immediate, so the drag waits for the default threshold; the return skips
            // Dispatch, so no MouseDown or click state is recorded.
            BeginDrag(false);
            return;
        }
        switch (m.Msg) {
        case WM_MOUSEMOVE: SetMouseControl(this); break;
        case WM_LBUTTONDOWN:
        // csLButtonDown is tracked so WMCancelMode can end a press that is still held.
        case WM_LBUTTONDBLCLK: controlState_.Include(csLButtonDown); break;
        case WM_LBUTTONUP: controlState_.Exclude(csLButtonDown); break;
        }
        // Messages that a running drag takes never reach Dispatch.
        if (DragMessage(m))
            return;
    } else if (m.Msg == WM_CANCELMODE) {
        // Cancel mode goes to the drag first, and it still reaches Dispatch and WMCancelMode
        // afterwards.
        DragMessage(m);
    }
    Dispatch(m);
}

void TControl::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_LBUTTONDOWN: return WMButtonDown(m, mbLeft, false);
    case WM_LBUTTONDBLCLK: return WMButtonDown(m, mbLeft, true);
    case WM_RBUTTONDOWN: return WMButtonDown(m, mbRight, false);
    case WM_RBUTTONDBLCLK: return WMButtonDown(m, mbRight, true);
    case WM_MBUTTONDOWN: return WMButtonDown(m, mbMiddle, false);
    case WM_MBUTTONDBLCLK: return WMButtonDown(m, mbMiddle, true);
    case WM_LBUTTONUP: return WMButtonUp(m, mbLeft);
    case WM_RBUTTONUP: return WMButtonUp(m, mbRight);
    case WM_MBUTTONUP: return WMButtonUp(m, mbMiddle);
    case WM_MOUSEMOVE: return WMMouseMove(m);
    case WM_MOUSEWHEEL: return WMMouseWheel(m);
    case WM_CANCELMODE: return WMCancelMode(m);
    case CM_ENABLEDCHANGED: return CMEnabledChanged(m);
    case CM_VISIBLECHANGED: return CMVisibleChanged(m);
    case CM_FONTCHANGED: return CMFontChanged(m);
    case CM_COLORCHANGED: return CMColorChanged(m);
    case CM_PARENTFONTCHANGED: return CMParentFontChanged(m);
    case CM_PARENTCOLORCHANGED: return CMParentColorChanged(m);
    case CM_PARENTSHOWHINTCHANGED: return CMParentShowHintChanged(m);
    case CM_TEXTCHANGED: return CMTextChanged(m);
    case CM_MOUSEENTER: return CMMouseEnter(m);
    case CM_MOUSELEAVE: return CMMouseLeave(m);
    case CM_HITTEST: return CMHitTest(m);
    case CM_MOUSEWHEEL: return CMMouseWheel(m);
    case CM_CANCELMODE: return CMCancelMode(m);
    case CM_HINTSHOW: return CMHintShow(m);
    default:
        // Unhandled class-library messages that are not on the quiet list are logged as errors,
        // then still get the default handling.
        if (IsClassLibraryMessage(m.Msg) && !IsQuietNotification(m.Msg))
            VLOG_ERROR(LogControls, "%s: unhandled %s (wParam 0x%llx, lParam 0x%llx)",
                       ControlDisplayName(this).c_str(), MessageName(m.Msg).c_str(),
                       static_cast<unsigned long long>(m.WParam), static_cast<unsigned long long>(m.LParam));
        DefaultHandler(m);
    }
}

// At this level only the three text messages have a default; all others leave Result as Perform
// set it, 0.
void TControl::DefaultHandler(TMessage& m) {
    switch (m.Msg) {
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_SETTEXT:
        DefaultTextHandler(m);
        break;
    default:
        break;
    }
}

void TControl::DefaultTextHandler(TMessage& m) {
    switch (m.Msg) {
    case WM_GETTEXTLENGTH:
        // The count is in UTF-16 units and leaves out the terminator.
        m.Result = static_cast<LRESULT>(ToWide(text_).size());
        break;
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<wchar_t*>(m.LParam);
        const std::size_t size = m.WParam;
        if (!buffer || size == 0) {
            m.Result = 0;
            break;
        }
        const std::wstring wide = ToWide(text_);
        // WParam is the buffer size including the NUL, so at most size-1 units are copied. For
        // example, "Hello" into size 4 copies "Hel", writes a NUL and returns 3.
        const std::size_t count = std::min(wide.size(), size - 1);
        std::copy_n(wide.data(), count, buffer);
        buffer[count] = L'\0';
        m.Result = static_cast<LRESULT>(count);
        break;
    }
    case WM_SETTEXT: {
        const auto* text = reinterpret_cast<const wchar_t*>(m.LParam);
        // SetTextBuf turns a null buffer into an empty string before it gets here.
        text_ = FromWide(text);
        m.Result = TRUE;
        break;
    }
    }
}

void TControl::SetParent(TWinControl* parent) {
    if (parent_ == parent)
        return;
    // The walk up from the new parent catches a cycle at any depth, not only a direct child.
    if (parent == this)
        throw EInvalidOperation("A control cannot have itself as its parent");
    for (TWinControl* p = parent; p; p = p->Parent())
        if (p == this)
            throw EInvalidOperation("A control cannot have one of its children as its parent");
    if (parent_)
        parent_->RemoveControl(this);
    if (parent)
        parent->InsertControl(this);
}

// Only a windowed parent is accepted; any other component is ignored without an error.
void TControl::SetParentComponent(TComponent* parent) {
    if (auto* win = dynamic_cast<TWinControl*>(parent))
        SetParent(win);
}

TComponent* TControl::GetParentComponent() const {
    return parent_;
}

void TControl::Loaded() {
    inherited::Loaded();
}

void TControl::ReadState(TReader& reader) {
    // csReadingState is cleared on both the normal path and the exception path.
    controlState_.Include(csReadingState);
    try {
        inherited::ReadState(reader);
    } catch (...) {
        controlState_.Exclude(csReadingState);
        throw;
    }
    controlState_.Exclude(csReadingState);
    // After reading, the parent's colour, font and show-hint are pulled in once; each handler does
    // nothing if its Parent* flag was turned off while reading.
    if (parent_) {
        Perform(CM_PARENTCOLORCHANGED);
        Perform(CM_PARENTFONTCHANGED);
        Perform(CM_PARENTSHOWHINTCHANGED);
    }
}

void TControl::Notification(TComponent* component, TOperation operation) {
    inherited::Notification(component, operation);
    // SetPopupMenu asked for a free notification, so the pointer is cleared before the menu's
    // memory goes away.
    if (operation == opRemove && component == popupMenu_)
        popupMenu_ = nullptr;
}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (left == left_ && top == top_ && width == width_ && height == height_)
        return;
    // The old rectangle is invalidated before the move and the new one after it (Invalidate), so
    // both areas repaint.
    InvalidateRectInParent(BoundsRect());
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Invalidate();
    RequestAlign();
    // OnResize does not fire while the component is loading.
    if (!(ComponentState() & csLoading))
        Resize();
}

// In the base class the client area is the whole size at origin 0; windowed controls override
// this.
TRect TControl::ClientRect() {
    return Rect(0, 0, width_, height_);
}

void TControl::SetClientWidth(int value) {
    // Keeps the frame, the difference between width and client width, fixed. For example, width
    // 100, client 90 and wanted 50 give 100-90+50 = 60. Here client equals width, so the result is
    // just value.
    SetWidth(width_ - ClientRect().Right + value);
}

void TControl::SetClientHeight(int value) {
    SetHeight(height_ - ClientRect().Bottom + value);
}

TPoint TControl::ClientOrigin() {
    if (!parent_)
        throw EInvalidOperation("Control '" + Name() + "' has no parent window");
    // Recurses up the parent chain, adding each offset; it throws when the chain ends without a
    // parent.
    TPoint origin = parent_->ClientOrigin();
    return Point(origin.X + left_, origin.Y + top_);
}

TPoint TControl::ClientToScreen(TPoint point) {
    const TPoint origin = ClientOrigin();
    return Point(point.X + origin.X, point.Y + origin.Y);
}

TPoint TControl::ScreenToClient(TPoint point) {
    const TPoint origin = ClientOrigin();
    return Point(point.X - origin.X, point.Y - origin.Y);
}

void TControl::SetAlign(TAlign value) {
    if (align_ == value)
        return;
    align_ = value;
    RequestAlign();
}

void TControl::SetVisible(bool value) {
    if (visible_ == value)
        return;
    visible_ = value;
    // The change is announced before realignment; wParam carries the new value as 1 or 0.
    Perform(CM_VISIBLECHANGED, value ? 1 : 0);
    RequestAlign();
}

void TControl::SetEnabled(bool value) {
    if (enabled_ == value)
        return;
    enabled_ = value;
    Perform(CM_ENABLEDCHANGED);
}

void TControl::BringToFront() {
    SetZOrder(true);
}

void TControl::SendToBack() {
    SetZOrder(false);
}

void TControl::SetZOrder(bool topMost) {
    if (!parent_)
        return;
    // The end of the parent's controls_ list is the top of the order, and the front is the bottom.
    auto& list = parent_->controls_;
    auto it = std::find(list.begin(), list.end(), this);
    // A control missing from its parent's list is left alone.
    if (it == list.end())
        return;
    list.erase(it);
    if (topMost)
        list.push_back(this);
    else
        list.insert(list.begin(), this);
    Invalidate();
}

String TControl::Text() {
    // Reads through the message path so an override or a window can answer. The buffer holds one
    // extra unit for the NUL, and the copied count, not the asked length, bounds the result.
    const int length = GetTextLen();
    if (length <= 0)
        return String();
    std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetTextBuf(buffer.data(), length + 1);
    return FromWide(buffer.data(), static_cast<std::size_t>(std::max(copied, 0)));
}

void TControl::SetText(const String& value) {
    // Equal text sends no WM_SETTEXT and no CM_TEXTCHANGED.
    if (Text() == value)
        return;
    const std::wstring wide = ToWide(value);
    SetTextBuf(wide.c_str());
}

int TControl::GetTextLen() {
    return static_cast<int>(Perform(WM_GETTEXTLENGTH));
}

int TControl::GetTextBuf(wchar_t* buffer, int size) {
    return static_cast<int>(Perform(WM_GETTEXT, static_cast<WPARAM>(std::max(size, 0)),
                                    reinterpret_cast<LPARAM>(buffer)));
}

void TControl::SetTextBuf(const wchar_t* buffer) {
    Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(buffer ? buffer : L""));
    // CM_TEXTCHANGED follows only after the text has been stored.
    Perform(CM_TEXTCHANGED);
}

void TControl::FontChanged(TObject*) {
    // takingParentFont_ is true only while CMParentFontChanged copies the parent's font, so only
    // other font changes clear ParentFont.
    if (!takingParentFont_)
        parentFont_ = false;
    Perform(CM_FONTCHANGED);
}

void TControl::SetColor(TColor value) {
    // An explicit set clears ParentColor even when the colour is unchanged.
    if (color_ == value) {
        parentColor_ = false;
        return;
    }
    color_ = value;
    parentColor_ = false;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentFont(bool value) {
    if (parentFont_ == value)
        return;
    parentFont_ = value;
    // While reading, ReadState does this sync after the properties are all in, so it is skipped
    // here.
    if (value && parent_ && !(ComponentState() & csReading))
        Perform(CM_PARENTFONTCHANGED);
}

void TControl::SetParentColor(bool value) {
    if (parentColor_ == value)
        return;
    parentColor_ = value;
    if (value && parent_ && !(ComponentState() & csReading))
        Perform(CM_PARENTCOLORCHANGED);
}

void TControl::SetCursor(TCursor value) {
    if (cursor_ == value)
        return;
    cursor_ = value;
    Perform(CM_CURSORCHANGED);
}

void TControl::SetHint(const String& value) {
    if (hint_ == value)
        return;
    hint_ = value;
    // Only windowed controls are reported to the application's hint machinery.
    if (auto* win = dynamic_cast<TWinControl*>(this); win && Application)
        Application->HintChanged(win);
}

void TControl::SetShowHint(bool value) {
    // An explicit set clears ParentShowHint even when the value is unchanged.
    parentShowHint_ = false;
    if (showHint_ == value)
        return;
    showHint_ = value;
    if (auto* win = dynamic_cast<TWinControl*>(this); win && Application)
        Application->HintChanged(win);
    Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool value) {
    if (parentShowHint_ == value)
        return;
    parentShowHint_ = value;
    if (value && parent_ && !(ComponentState() & csReading))
        Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetPopupMenu(TComponent* value) {
    if (popupMenu_ == value)
        return;
    popupMenu_ = value;
    // Registers for the menu's free notification, which Notification answers.
    if (value)
        value->FreeNotification(this);
}

void TControl::Invalidate() {
    InvalidateRectInParent(BoundsRect());
}

void TControl::InvalidateRectInParent(const TRect& r) {
    // A graphic control draws on its parent's window, so the parent's handle is invalidated.
    // Nothing happens while hidden or while the parent has no window.
    if (!visible_ || !parent_ || !parent_->HandleAllocated())
        return;
    const RECT rect = ToWinRect(r);
    // The background is erased unless the control is csOpaque.
    InvalidateRect(parent_->WindowHandle(), &rect, !controlStyle_.Contains(csOpaque));
}

void TControl::Update() {
    // Flushes the parent's pending paint, which covers this control's area.
    if (parent_)
        parent_->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

void TControl::SetMouseCapture(bool value) {
    if (MouseCapture() == value)
        return;
    // Capture either moves to this control or is released entirely.
    SetCaptureControl(value ? this : nullptr);
}

void TControl::Click() {
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

bool TControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
    bool handled = false;
    // A handler that sets Handled takes the whole delta, and the accumulator is left untouched.
    if (OnMouseWheel)
        OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
    if (handled)
        return true;
    wheelAccumulator_ += wheelDelta;
    // Each full WHEEL_DELTA (120) gives one step. For example, 60 then 60 reaches 120 and gives
    // one up step, leaving 0, while -240 gives two down steps. The result is only the last step's
    // answer.
    while (std::abs(wheelAccumulator_) >= WHEEL_DELTA) {
        if (wheelAccumulator_ < 0) {
            wheelAccumulator_ += WHEEL_DELTA;
            handled = DoMouseWheelDown(shift, mousePos);
        } else {
            wheelAccumulator_ -= WHEEL_DELTA;
            handled = DoMouseWheelUp(shift, mousePos);
        }
    }
    return handled;
}

bool TControl::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
    bool handled = false;
    if (OnMouseWheelDown)
        OnMouseWheelDown(this, shift, mousePos, handled);
    return handled;
}

bool TControl::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
    bool handled = false;
    if (OnMouseWheelUp)
        OnMouseWheelUp(this, shift, mousePos, handled);
    return handled;
}

void TControl::Resize() {
    if (OnResize)
        OnResize(this);
}

void TControl::RequestAlign() {
    if (parent_)
        parent_->AlignControl(this);
}

HDC TControl::GetDeviceContext(HWND& window) {
    if (!parent_)
        throw EInvalidOperation("Control '" + Name() + "' has no parent window");
    // Takes the parent's DC, moves the origin to this control's top-left and clips to its size, so
    // drawing uses this control's coordinates.
    HDC dc = parent_->GetDeviceContext(window);
    SetViewportOrgEx(dc, left_, top_, nullptr);
    IntersectClipRect(dc, 0, 0, width_, height_);
    return dc;
}

void TControl::SendCancelMode(TControl* sender) {
    // Every form on the parent chain, not only the nearest one, gets SendCancelMode.
    for (TControl* control = this; control; control = control->parent_)
        if (auto* form = dynamic_cast<TCustomForm*>(control))
            form->SendCancelMode(sender);
}

void TControl::DoMouseDown(TMessage& m, TMouseButton button, TShiftState extra) {
    // extra adds ssDouble for double clicks; csNoStdEvents suppresses MouseDown entirely.
    if (!controlStyle_.Contains(csNoStdEvents))
        MouseDown(button, KeysToShiftState(m.WParam) + extra, LParamX(m.LParam), LParamY(m.LParam));
}

void TControl::DoMouseUp(TMessage& m, TMouseButton button) {
    if (!controlStyle_.Contains(csNoStdEvents))
        MouseUp(button, KeysToShiftState(m.WParam), LParamX(m.LParam), LParamY(m.LParam));
}

void TControl::WMButtonDown(TMessage& m, TMouseButton button, bool doubleClick) {
    TBusyGuard guard(this);
    // A left press first cancels the modes of the forms above, before default handling.
    if (button == mbLeft)
        SendCancelMode(this);
    DefaultHandler(m);
    // The default handler may have freed the control; the guard reports this.
    if (guard.Destroyed())
        return;
    if (button == mbLeft) {
        if (controlStyle_.Contains(csCaptureMouse))
            SetMouseCapture(true);
        if (controlStyle_.Contains(csClickEvents)) {
            // A double click fires DblClick at once; a single press only marks csClicked, so Click
            // waits for the release.
            if (doubleClick) {
                DblClick();
                if (guard.Destroyed())
                    return;
            } else {
                controlState_.Include(csClicked);
            }
        }
    }
    DoMouseDown(m, button, doubleClick ? TShiftState{ssDouble} : TShiftState{});
}

void TControl::WMButtonUp(TMessage& m, TMouseButton button) {
    TBusyGuard guard(this);
    DefaultHandler(m);
    if (guard.Destroyed())
        return;
    if (button == mbLeft) {
        if (controlStyle_.Contains(csCaptureMouse))
            SetMouseCapture(false);
        if (controlState_.Contains(csClicked)) {
            controlState_.Exclude(csClicked);
            // Click fires only on a release inside the client area. The (-1,-1) release from
            // WMCancelMode lies outside it, so it never clicks.
            if (ClientRect().Contains(Point(LParamX(m.LParam), LParamY(m.LParam)))) {
                Click();
                if (guard.Destroyed())
                    return;
            }
        }
    }
    DoMouseUp(m, button);
}

void TControl::WMMouseMove(TMessage& m) {
    DefaultHandler(m);
    if (!controlStyle_.Contains(csNoStdEvents))
        MouseMove(KeysToShiftState(m.WParam), LParamX(m.LParam), LParamY(m.LParam));
}

void TControl::WMMouseWheel(TMessage& m) {
    // The wheel travels as CM_MOUSEWHEEL, bubbling up the parents until one handles it; default
    // handling runs only when none did.
    m.Result = Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
    if (m.Result == 0)
        DefaultHandler(m);
}

void TControl::CMMouseWheel(TMessage& m) {
    const TShiftState shift = KeysToShiftState(LOWORD(m.WParam));
    // The high word is the signed delta; the short cast restores negatives, for example 0xFF88
    // gives -120.
    const int delta = static_cast<short>(HIWORD(m.WParam));
    const TPoint pos = Point(LParamX(m.LParam), LParamY(m.LParam));
    m.Result = 0;
    if (DoMouseWheel(shift, delta, pos))
        m.Result = 1;
    else if (parent_)
        m.Result = parent_->Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
}

void TControl::WMCancelMode(TMessage& m) {
    // With capture, a held left button is ended by a synthetic release at (-1,-1), which gives
    // MouseUp but no Click. Without capture the button state is just forgotten.
    if (MouseCapture()) {
        SetMouseCapture(false);
        if (controlState_.Contains(csLButtonDown))
            Perform(WM_LBUTTONUP, 0, PointToLParam(-1, -1));
    } else {
        controlState_.Exclude(csLButtonDown);
    }
    DefaultHandler(m);
}

void TControl::CMEnabledChanged(TMessage&) {
    Invalidate();
}

void TControl::CMVisibleChanged(TMessage&) {
    // A graphic control: its place in the parent is repainted.
    if (parent_ && parent_->HandleAllocated()) {
        const RECT rect = ToWinRect(BoundsRect());
        InvalidateRect(parent_->WindowHandle(), &rect, TRUE);
    }
}

void TControl::CMFontChanged(TMessage&) {
    Invalidate();
}

void TControl::CMColorChanged(TMessage&) {
    Invalidate();
}

void TControl::CMParentFontChanged(TMessage& m) {
    if (!parentFont_)
        return;
    // A non-zero wParam means lParam carries the font itself; otherwise the parent's font is used,
    // and nothing happens without either.
    TFont* source = m.WParam ? reinterpret_cast<TFont*>(m.LParam) : (parent_ ? parent_->Font() : nullptr);
    if (!source)
        return;
    // The flag stays up around Assign so FontChanged keeps ParentFont true; it is reset on
    // exception too.
    takingParentFont_ = true;
    try {
        font_->Assign(source);
    } catch (...) {
        takingParentFont_ = false;
        throw;
    }
    takingParentFont_ = false;
}

void TControl::CMParentColorChanged(TMessage& m) {
    if (!parentColor_)
        return;
    const TColor color = m.WParam ? static_cast<TColor>(m.LParam) : (parent_ ? parent_->Color() : color_);
    SetColor(color);
    // SetColor clears parentColor_, so it is set back after taking the inherited colour.
    parentColor_ = true;
}

void TControl::CMParentShowHintChanged(TMessage&) {
    if (parentShowHint_ && parent_) {
        SetShowHint(parent_->ShowHint());
        // SetShowHint clears parentShowHint_, so it is restored after copying.
        parentShowHint_ = true;
    }
}

// ---- Control canvases -------------------------------------------------------------------------------

TControlCanvas::~TControlCanvas() {
    // Releases a DC borrowed outside painting, if any.
    FreeHandle();
}

void TControlCanvas::SetControl(TControl* control) {
    if (control_ == control)
        return;
    // A DC borrowed for the old control is released before the canvas switches to another control.
    FreeHandle();
    control_ = control;
}

void TControlCanvas::CreateHandle() {
    if (!control_)
        return;
    HWND window = nullptr;
    HDC dc = control_->GetDeviceContext(window);
    if (!dc)
        return;
    // The window is kept with the DC so ReleaseDC gets the matching pair. The canvas is listed so
    // FreeDeviceContexts can find it.
    ownDC_ = dc;
    ownWindow_ = window;
    CanvasesWithDC().push_back(this);
    SetHandle(dc);
}

void TControlCanvas::FreeHandle() {
    if (!ownDC_)
        return;
    HDC dc = ownDC_;
    // The field is cleared and the canvas detached before the DC is released.
    ownDC_ = nullptr;
    SetHandle(nullptr);
    ReleaseDC(ownWindow_, dc);
    ownWindow_ = nullptr;
    EraseValue(CanvasesWithDC(), this);
}

void FreeDeviceContexts() {
    // Iterates over a copy, because FreeHandle erases each canvas from the list it came from.
    auto list = CanvasesWithDC();
    for (TControlCanvas* canvas : list)
        canvas->FreeHandle();
}

TGraphicControl::TGraphicControl(TComponent* owner)
    : TControl(owner), canvas_(std::make_unique<TControlCanvas>()) {
    canvas_->SetControl(this);
}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::Dispatch(TMessage& m) {
    if (m.Msg != WM_PAINT) {
        inherited::Dispatch(m);
        return;
    }
    // WM_PAINT brings the DC in wParam; without one nothing paints.
    auto dc = reinterpret_cast<HDC>(m.WParam);
    if (!dc)
        return;
    // A DC borrowed earlier is released first, so Paint draws only on the paint DC. The handle is
    // cleared afterwards, even on exception, because that DC belongs to the caller.
    canvas_->FreeHandle();
    canvas_->SetHandle(dc);
    try {
        Paint();
    } catch (...) {
        canvas_->SetHandle(nullptr);
        throw;
    }
    canvas_->SetHandle(nullptr);
}

TCustomControl::TCustomControl(TComponent* owner)
    : TWinControl(owner), canvas_(std::make_unique<TControlCanvas>()) {
    canvas_->SetControl(this);
    // csCustomPaint is added to the state the control already has.
    SetControlState(ControlState() + TControlState{csCustomPaint});
}

TCustomControl::~TCustomControl() = default;

void TCustomControl::PaintWindow(HDC dc) {
    // Same borrowing as the graphic control: Paint draws on the given DC only for its duration.
    canvas_->FreeHandle();
    canvas_->SetHandle(dc);
    try {
        Paint();
    } catch (...) {
        canvas_->SetHandle(nullptr);
        throw;
    }
    canvas_->SetHandle(nullptr);
}

void TCustomControl::DestroyWnd() {
    // The canvas's own DC belongs to this window, so it is released before the window goes.
    canvas_->FreeHandle();
    inherited::DestroyWnd();
}

// ---- Registration -----------------------------------------------------------------------------------

namespace {


// Names for the standard cursors, so forms can use identifiers for Cursor and DragCursor. crSize
// and crSizeAll share one value.
constexpr TIdentMapEntry kCursorIdents[] = {
    {crDefault, "crDefault"}, {crNone, "crNone"}, {crArrow, "crArrow"}, {crCross, "crCross"},
    {crIBeam, "crIBeam"}, {crSizeNESW, "crSizeNESW"}, {crSizeNS, "crSizeNS"}, {crSizeNWSE, "crSizeNWSE"},
    {crSizeWE, "crSizeWE"}, {crUpArrow, "crUpArrow"}, {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
    {crNoDrop, "crNoDrop"}, {crHSplit, "crHSplit"}, {crVSplit, "crVSplit"}, {crMultiDrag, "crMultiDrag"},
    {crSQLWait, "crSQLWait"}, {crNo, "crNo"}, {crAppStart, "crAppStart"}, {crHelp, "crHelp"},
    {crHandPoint, "crHandPoint"}, {crSizeAll, "crSizeAll"}, {crSize, "crSize"},
};

}  // namespace

void RegisterControlsClasses() {
    // The static flag makes repeat calls return at once.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterFontProperties();
    // Color, Cursor and DragCursor are stored as ints but also accept the identifiers attached
    // with Idents after each.
    RegisterProperties<TControl>()
        .Int("Left", &TControl::Left, &TControl::SetLeft)
        .Int("Top", &TControl::Top, &TControl::SetTop)
        .Int("Width", &TControl::Width, &TControl::SetWidth)
        .Int("Height", &TControl::Height, &TControl::SetHeight)
        .Enum("Align", &TControl::Align, &TControl::SetAlign,
              {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"})
        .Bool("Visible", &TControl::Visible, &TControl::SetVisible)
        .Bool("Enabled", &TControl::Enabled, &TControl::SetEnabled)
        .Str("Caption", &TControl::Caption, &TControl::SetCaption)
        .Str("Text", &TControl::Text, &TControl::SetText)
        .Int("Color", &TControl::Color, &TControl::SetColor)
        .Idents(ColorIdents())
        .Bool("ParentColor", &TControl::ParentColor, &TControl::SetParentColor)
        .Object("Font", &TControl::Font)
        .Bool("ParentFont", &TControl::ParentFont, &TControl::SetParentFont)
        .Int("Cursor", &TControl::Cursor, &TControl::SetCursor)
        .Idents(kCursorIdents)
        .Int("DragCursor", &TControl::DragCursor, &TControl::SetDragCursor)
        .Idents(kCursorIdents)
        .Enum("DragMode", &TControl::DragMode, &TControl::SetDragMode, {"dmManual", "dmAutomatic"})
        .Str("Hint", &TControl::Hint, &TControl::SetHint)
        .Bool("ShowHint", &TControl::ShowHint, &TControl::SetShowHint)
        .Bool("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint)
        .Component("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu)
        .Event("OnClick", &TControl::OnClick)
        .Event("OnDblClick", &TControl::OnDblClick)
        .Event("OnResize", &TControl::OnResize)
        .Event("OnMouseDown", &TControl::OnMouseDown)
        .Event("OnMouseMove", &TControl::OnMouseMove)
        .Event("OnMouseUp", &TControl::OnMouseUp)
        .Event("OnMouseWheel", &TControl::OnMouseWheel)
        .Event("OnMouseWheelDown", &TControl::OnMouseWheelDown)
        .Event("OnMouseWheelUp", &TControl::OnMouseWheelUp)
        .Event("OnDragOver", &TControl::OnDragOver)
        .Event("OnDragDrop", &TControl::OnDragDrop)
        .Event("OnEndDrag", &TControl::OnEndDrag);
    RegisterProperties<TWinControl>()
        .Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
        .Int("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder)
        .Event("OnEnter", &TWinControl::OnEnter)
        .Event("OnExit", &TWinControl::OnExit)
        .Event("OnKeyDown", &TWinControl::OnKeyDown)
        .Event("OnKeyUp", &TWinControl::OnKeyUp)
        .Event("OnKeyPress", &TWinControl::OnKeyPress);
}
