/*
 * Implements the framed edit in three paths. Focus, mouse-over and enabled changes go through
 * UpdateHotState and UpdateColors, which pick the background and ask for a frame repaint.
 * Non-client messages paint the frame and the optional drop button (WMNCPaint into PaintFrameTo),
 * reserve the button strip (WMNCCalcSize) and route clicks on it to DropDown (WMNCHitTest and
 * Dispatch). Property setters either redraw the frame, repaint the non-client area, or recreate
 * the window when CreateParams reads the setting as a window style. RegisterRzEditClasses
 * publishes the properties under the names a frame controller pushes by.
 */
#include "RzEdit.h"

#include "ScopeGuards.h"
#include "TypeRegistry.h"
#include "WinApi.h"

// GetVersion keeps the major version in the low byte of its low word and the minor version in the
// high byte, so only 4.0 answers true.
bool IsOldEditSystem() {
    const DWORD version = GetVersion();
    return LOBYTE(LOWORD(version)) == 4 && HIBYTE(LOWORD(version)) == 0;
}

// The style set is copied, changed (csSetCaption out, csCaptureMouse in) and written back as a
// whole.
TRzCustomEdit::TRzCustomEdit(TComponent* owner) : TCustomMaskEdit(owner) {
    TControlStyle style = ControlStyle();
    style.Exclude(csSetCaption);
    style.Include(csCaptureMouse);
    SetControlStyle(style);
}

TRzCustomEdit::~TRzCustomEdit() = default;

void TRzCustomEdit::BeforeDestruction() {
    // Unregistered before the window goes.
    if (frameController_) {
        // The controller is left holding no pointer to this edit, and the null keeps Notification
        // and later setters from calling through it.
        frameController_->UnregisterControl(this);
        frameController_->RemoveFreeNotification(this);
        frameController_ = nullptr;
    }
    inherited::BeforeDestruction();
}

void TRzCustomEdit::Loaded() {
    // UpdateColors does nothing while csLoading is set, so the state colours are first applied
    // here. UpdateHotState(false, false) also clears inControl_ and ends in UpdateColors.
    inherited::Loaded();
    UpdateColors();
    UpdateHotState(false, false);
}

void TRzCustomEdit::Notification(TComponent* component, TOperation operation) {
    inherited::Notification(component, operation);
    if (operation == opRemove && component == frameController_)
        frameController_ = nullptr;
}

// ---- Colours ------------------------------------------------------------------------------------

void TRzCustomEdit::SetColor(TColor value) {
    // Example: normal and focus colours both clWindow; setting clYellow moves both to clYellow.
    // Had focus been clAqua, it would have stayed clAqua.
    if (value == Color())
        return;
    // While UpdateColors runs, only the shown colour changes; normalColor_ keeps the colour the
    // user set.
    if (!updatingColor_) {
        if (focusColor_ == normalColor_)
            focusColor_ = value;
        normalColor_ = value;
    }
    TControl::SetColor(value);
    // The frame and its clearing bevel are painted in Color(), so they must be repainted along
    // with the background.
    if (frameVisible_ && !UsingXPThemes())
        RepaintNonClient();
}

void TRzCustomEdit::UpdateColors() {
    // Disabled wins over focused, and focused over normal.
    if (ComponentState() & csLoading)
        return;
    // With updatingColor_ set for this scope, the SetColor calls below do not overwrite
    // normalColor_ or focusColor_.
    TScopedFlag scope(updatingColor_);
    if (!Enabled())
        SetColor(disabledColor_);
    else if (inControl_)
        SetColor(focusColor_);
    else
        SetColor(normalColor_);
}

void TRzCustomEdit::ChangeDisabledColor(TColor value) {
    // A new colour is only shown now if the control is in the state that uses it; otherwise it
    // waits for the next state change.
    disabledColor_ = value;
    if (!Enabled())
        UpdateColors();
}

void TRzCustomEdit::ChangeFocusColor(TColor value) {
    focusColor_ = value;
    if (inControl_)
        UpdateColors();
}

void TRzCustomEdit::ChangeFlatButtonColor(TColor value) {
    if (value == flatButtonColor_)
        return;
    flatButtonColor_ = value;
    // Without the drop button nothing painted uses this colour, so there is nothing to repaint.
    if (dropButtonVisible_)
        RepaintNonClient();
}

// ---- Frame --------------------------------------------------------------------------------------

void TRzCustomEdit::ChangeFrameColor(TColor value) {
    if (value == frameColor_)
        return;
    frameColor_ = value;
    RedrawFrame();
}

void TRzCustomEdit::ChangeFrameHotColor(TColor value) {
    if (value == frameHotColor_)
        return;
    frameHotColor_ = value;
    RedrawFrame();
}

void TRzCustomEdit::ChangeFrameHotStyle(TFrameStyle value) {
    if (value == frameHotStyle_)
        return;
    frameHotStyle_ = value;
    RedrawFrame();
}

void TRzCustomEdit::ChangeFrameSides(TSides value) {
    if (value == frameSides_)
        return;
    frameSides_ = value;
    RedrawFrame();
}

void TRzCustomEdit::ChangeFrameStyle(TFrameStyle value) {
    if (value == frameStyle_)
        return;
    frameStyle_ = value;
    RedrawFrame();
}

void TRzCustomEdit::ChangeFrameHotTrack(bool value) {
    if (value == frameHotTrack_)
        return;
    // Turning hot tracking on also makes the frame visible. Outside loading it resets the sides to
    // all four; during loading a stored FrameSides is kept.
    frameHotTrack_ = value;
    if (value) {
        ChangeFrameVisible(true);
        if (!(ComponentState() & csLoading))
            frameSides_ = sdAllSides;
    }
    RedrawFrame();
    Invalidate();
}

void TRzCustomEdit::ChangeFrameVisible(bool value) {
    if (value == frameVisible_)
        return;
    // The frame changes the non-client layout, so the window is made anew rather than repainted.
    frameVisible_ = value;
    if (HandleAllocated())
        RecreateWnd();
}

void TRzCustomEdit::ChangeFramingPreference(TFramingPreference value) {
    if (value == framingPreference_)
        return;
    framingPreference_ = value;
    // Only a switch to custom framing redraws here.
    if (value == fpCustomFraming)
        RedrawFrame();
}

void TRzCustomEdit::ChangeFrameController(TRzFrameController* value) {
    if (value == frameController_)
        return;
    // The old controller is released before the new one is registered, so the edit is never in two
    // controllers' lists.
    if (frameController_) {
        frameController_->UnregisterControl(this);
        frameController_->RemoveFreeNotification(this);
    }
    frameController_ = value;
    if (value) {
        value->RegisterControl(this);
        value->FreeNotification(this);
    }
}

bool TRzCustomEdit::UsingXPThemes() const {
    return framingPreference_ == fpXPThemes && ThemesEnabled();
}

void TRzCustomEdit::RedrawFrame() {
    // Without a window there is nothing to redraw; CreateParams and the first paint pick the
    // settings up later.
    if (!HandleAllocated())
        return;
    const RECT client = ToWinRect(ClientRect());
    // RDW_FRAME with RDW_INVALIDATE sends WM_NCPAINT, and RDW_UPDATENOW paints before returning.
    RedrawWindow(WindowHandle(), &client, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_INVALIDATE);
}

void TRzCustomEdit::RepaintNonClient() {
    if (HandleAllocated())
        SendMessageW(WindowHandle(), WM_NCPAINT, 1, 0);
}

void TRzCustomEdit::SetAlignment(TLeftRight value) {
    if (value == alignment_)
        return;
    alignment_ = value;
    if (HandleAllocated())
        RecreateWnd();
}

void TRzCustomEdit::ReadEditRect(TRect& rect) {
    rect = ClientRect();
}

void TRzCustomEdit::RightAlignedText(String& text) {
    text = Text();
}

void TRzCustomEdit::CreateParams(TCreateParams& params) {
    // ES_MULTILINE is removed so the edit stays single-line. The other bits follow the fields,
    // which is why their setters recreate the window.
    inherited::CreateParams(params);
    params.Style |= WS_CLIPCHILDREN;
    params.Style &= ~static_cast<DWORD>(ES_MULTILINE);
    if (alignment_ == taRightJustify)
        params.Style |= ES_RIGHT;
    if (charCase_ == ecUpperCase)
        params.Style |= ES_UPPERCASE;
    else if (charCase_ == ecLowerCase)
        params.Style |= ES_LOWERCASE;
    if (!hideSelection_)
        params.Style |= ES_NOHIDESEL;
    if (oemConvert_)
        params.Style |= ES_OEMCONVERT;
}

void TRzCustomEdit::SetCharCase(TEditCharCase value) {
    if (value == charCase_)
        return;
    // Example: text "abc" switched to ecUpperCase becomes "ABC" and is set. Text already in that
    // case is left as it is.
    charCase_ = value;
    // The window changes the case of what is typed; the text there now follows at once.
    if (value != ecNormal && !(ComponentState() & csLoading)) {
        const String text = EditText();
        std::wstring wide = ToWide(text);
        if (value == ecUpperCase)
            CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
        else
            CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
        const String changed = FromWide(wide.c_str(), wide.size());
        if (changed != text)
            SetText(changed);
    }
    RecreateWnd();
}

void TRzCustomEdit::SetHideSelection(bool value) {
    if (value == hideSelection_)
        return;
    hideSelection_ = value;
    RecreateWnd();
}

void TRzCustomEdit::SetOEMConvert(bool value) {
    if (value == oemConvert_)
        return;
    oemConvert_ = value;
    RecreateWnd();
}

void TRzCustomEdit::PaintFrameTo(TCanvas& canvas) {
    if (frameVisible_ && !UsingXPThemes()) {
        // The hot colour and style apply only with hot tracking on and while the edit is focused
        // or under the mouse.
        const bool hot = frameHotTrack_ && (inControl_ || overControl_);
        PaintStyledFrame(canvas, Width(), Height(), false, frameSides_, hot ? frameHotColor_ : frameColor_, Color(),
                         hot ? frameHotStyle_ : frameStyle_);
    }
    if (!dropButtonVisible_)
        return;
    TRect r = Rect(0, 0, Width(), Height());
    // The inset of 2 keeps the button and fill inside the two-pixel frame PaintStyledFrame draws.
    const int inset = ThemesEnabled() ? 1 : 2;
    r = Rect(r.Left + inset, r.Top + inset, r.Right - inset, r.Bottom - inset);
    canvas.IntersectClip(r);
    // The button strip is as wide as a vertical scroll bar, the same width WMNCCalcSize takes from
    // the client area.
    const int strip = GetSystemMetrics(SM_CXVSCROLL);
    const TRect button = Rect(r.Right - strip, r.Top, r.Right, r.Bottom);
    DrawDropButton(canvas, button);
    canvas.ExcludeClip(button);
    // The client area is the edit's own; the rest of the border's inside takes the background.
    if (HandleAllocated()) {
        RECT window, client;
        GetWindowRect(WindowHandle(), &window);
        GetClientRect(WindowHandle(), &client);
        POINT origin{0, 0};
        ::ClientToScreen(WindowHandle(), &origin);
        // Window-DC coordinates start at the window's top left. Example: window.left 100 and
        // client origin x 102 give dx 2, the client rectangle's offset within the window.
        const int dx = origin.x - window.left, dy = origin.y - window.top;
        canvas.ExcludeClip(Rect(client.left + dx, client.top + dy, client.right + dx, client.bottom + dy));
    }
    canvas.Brush()->SetColor(Color());
    // After the button and client area are clipped out, this fills only the gap between the frame
    // and the client area.
    canvas.FillRect(r);
}

void TRzCustomEdit::DrawDropButton(TCanvas& canvas, const TRect& rect) {
    const bool down = dropButtonState_ == bsDown;
    const bool hot = inControl_ || overControl_;
    canvas.Brush()->SetColor(clBtnFace);
    // Non-flat buttons are drawn by the system as a combo box button, pushed and flat while down,
    // inactive while disabled.
    if (!flatButtons_) {
        RECT r = ToWinRect(rect);
        UINT state = DFCS_SCROLLCOMBOBOX;
        if (down)
            state |= DFCS_PUSHED | DFCS_FLAT;
        if (!Enabled())
            state |= DFCS_INACTIVE;
        DrawFrameControl(canvas.Handle(), &r, DFC_SCROLL, state);
        return;
    }
    TRect inside = rect;
    if (hot) {
        canvas.Brush()->SetColor(flatButtonColor_);
        // With the button-face colour the flat button gets a one-pixel bevel (sunken while down).
        // Another colour gets a border derived from it, fsStatus while down and fsPopup while up.
        if (flatButtonColor_ == clBtnFace)
            inside = down ? PaintBevel(canvas, rect, clBtnShadow, clBtnHighlight, sdAllSides, 1)
                          : PaintBevel(canvas, rect, clBtnHighlight, clBtnShadow, sdAllSides, 1);
        else
            inside = PaintColorBorder(canvas, rect, flatButtonColor_, down ? fsStatus : fsPopup);
        canvas.FillRect(inside);
        PaintComboArrow(canvas, rect, TArrowKind::Plain, Enabled(), down);
    } else {
        // Away from focus and mouse the button takes the edit's own background, so only the arrow
        // shows.
        canvas.Brush()->SetColor(inControl_ ? focusColor_ : normalColor_);
        canvas.FillRect(rect);
        PaintComboArrow(canvas, rect, TArrowKind::Plain, Enabled(), false);
    }
}

// ---- State --------------------------------------------------------------------------------------

void TRzCustomEdit::UpdateHotState(bool over, bool value) {
    // `over` picks which flag `value` sets: mouse-over when true, focus when false.
    if (over)
        overControl_ = value;
    else
        inControl_ = value;
    if (dropButtonVisible_) {
        // No repaint happens while the button is held down, so the pressed look is not replaced
        // mid-click.
        if ((flatButtons_ || frameHotTrack_ || ThemesEnabled()) && dropButtonState_ != bsDown && HandleAllocated()) {
            TRect r = ClientRect();
            // Without hot tracking only the button strip (scroll-bar width plus 2) needs
            // repainting; with it the frame changes too.
            if (!frameHotTrack_)
                r.Left = r.Right - GetSystemMetrics(SM_CXVSCROLL) - 2;
            const RECT area = ToWinRect(r);
            RedrawWindow(WindowHandle(), &area, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_NOERASE | RDW_INVALIDATE);
        }
    } else if (frameHotTrack_) {
        RedrawFrame();
    }
    // This is the single place that follows a state change with the matching background.
    UpdateColors();
}

void TRzCustomEdit::ChangeFlatButtons(bool value) {
    if (value == flatButtons_)
        return;
    flatButtons_ = value;
    RepaintNonClient();
}

void TRzCustomEdit::SetDropButtonVisible(bool value) {
    if (value == dropButtonVisible_)
        return;
    dropButtonVisible_ = value;
    if (HandleAllocated())
        RecreateWnd();
}

void TRzCustomEdit::SetDropButtonState(TButtonState value) {
    if (!dropButtonVisible_ || value == dropButtonState_)
        return;
    dropButtonState_ = value;
    RepaintNonClient();
}

void TRzCustomEdit::DropDown() {
    if (!dropButtonVisible_)
        return;
    // droppedDown_ stays set while the events run, so StopTracking called from a focus loss or
    // button-up meanwhile leaves the button down.
    TScopedFlag scope(droppedDown_);
    SetMouseCapture(true);
    SetDropButtonState(bsDown);
    DoDropDown();
    DoCloseUp();
    SetDropButtonState(bsUp);
}

void TRzCustomEdit::StopTracking() {
    // The button is only released here when no drop-down is in progress; DropDown releases it
    // itself.
    if (!droppedDown_)
        SetDropButtonState(bsUp);
    if (MouseCapture())
        SetMouseCapture(false);
}

void TRzCustomEdit::DoMouseEnter() {
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TRzCustomEdit::DoMouseLeave() {
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TRzCustomEdit::DoDropDown() {
    if (OnDropDown)
        OnDropDown(this);
}

void TRzCustomEdit::DoCloseUp() {
    if (OnCloseUp)
        OnCloseUp(this);
}

void TRzCustomEdit::ValidateError() {
    // A handler that fills the message turns the validation error into that message with a beep,
    // and the inherited handling is skipped. An empty message falls through to it.
    if (OnValidateError) {
        String message;
        OnValidateError(this, message);
        if (!message.empty()) {
            MessageBeep(0);
            throw EDBEditError(message);
        }
    }
    inherited::ValidateError();
}

// ---- Keys and messages --------------------------------------------------------------------------

void TRzCustomEdit::KeyPress(wchar_t& key) {
    // The posted Tab keydown goes to this window, so focus moves as if Tab had been pressed.
    if (tabOnEnter_ && key == L'\r') {
        // Focus moves on as for Tab; the key goes through the form's key handling.
        key = 0;
        if (HandleAllocated())
            PostMessageW(WindowHandle(), WM_KEYDOWN, VK_TAB, 0);
        return;
    }
    // On the old edit system, Enter in a right-aligned edit is swallowed.
    if (alignment_ == taRightJustify && key == L'\r' && IsOldEditSystem()) {
        key = 0;
        return;
    }
    inherited::KeyPress(key);
}

void TRzCustomEdit::KeyDown(WORD& key, TShiftState shift) {
    inherited::KeyDown(key, shift);
    // The shift state must be exactly Alt, so Ctrl+Alt+Down does not drop down. The inherited
    // handling runs first and still sees the key.
    if (dropButtonVisible_ && key == VK_DOWN && shift == TShiftState{ssAlt}) {
        DropDown();
        key = 0;
    }
}

void TRzCustomEdit::CMEnter(TMessage& m) {
    // The state is updated before the inherited enter handling, so the focus colour is already
    // set.
    UpdateHotState(false, true);
    inherited::CMEnter(m);
    // GetKeyState is negative while the left button is held, so select-all happens only when the
    // focus did not come by a mouse click.
    if (autoSelect_ && GetKeyState(VK_LBUTTON) >= 0 && HandleAllocated())
        SelectAll();
}

void TRzCustomEdit::CMExit(TMessage& m) {
    inherited::CMExit(m);
    UpdateHotState(false, false);
}

void TRzCustomEdit::CMMouseEnter(TMessage& m) {
    inherited::CMMouseEnter(m);
    if (ComponentState() & csDesigning)
        return;
    UpdateHotState(true, true);
    DoMouseEnter();
}

void TRzCustomEdit::CMMouseLeave(TMessage& m) {
    inherited::CMMouseLeave(m);
    if (ComponentState() & csDesigning)
        return;
    UpdateHotState(true, false);
    DoMouseLeave();
}

void TRzCustomEdit::CMEnabledChanged(TMessage& m) {
    inherited::CMEnabledChanged(m);
    RepaintNonClient();
    UpdateColors();
}

void TRzCustomEdit::CMParentColorChanged(TMessage& m) {
    inherited::CMParentColorChanged(m);
    if (frameVisible_ && !UsingXPThemes())
        RedrawFrame();
}

void TRzCustomEdit::WMNCPaint(TMessage& m) {
    // The default handler draws the standard border first; the custom frame is painted over it.
    DefaultHandler(m);
    if (!HandleAllocated() || (!frameVisible_ && !dropButtonVisible_))
        return;
    HWND window = WindowHandle();
    HDC dc = GetWindowDC(window);
    TCanvas canvas;
    canvas.SetHandle(dc);
    // The canvas is detached and the DC released on both the normal and the exception path, so no
    // window DC is leaked.
    try {
        PaintFrameTo(canvas);
    } catch (...) {
        canvas.SetHandle(nullptr);
        ReleaseDC(window, dc);
        throw;
    }
    canvas.SetHandle(nullptr);
    ReleaseDC(window, dc);
    m.Result = 0;
}

void TRzCustomEdit::WMNCCalcSize(TMessage& m) {
    if (dropButtonVisible_ && m.LParam) {
        auto* rect = reinterpret_cast<RECT*>(m.LParam);  // the first rectangle in both forms
        // Example: a scroll-bar width of 17 narrows the client area by 17, or by 16 with themes.
        // This happens before the default handler subtracts the border.
        rect->right -= GetSystemMetrics(SM_CXVSCROLL) - (ThemesEnabled() ? 1 : 0);
    }
    DefaultHandler(m);
}

void TRzCustomEdit::WMNCHitTest(TMessage& m) {
    DefaultHandler(m);
    // A point the default handler answers HTNOWHERE for is taken as the button. It is reported as
    // client so the mouse messages arrive here, with mouseOverButton_ set to route them.
    if (dropButtonVisible_ && m.Result == HTNOWHERE) {
        mouseOverButton_ = true;
        m.Result = HTCLIENT;
    } else {
        mouseOverButton_ = false;
    }
}

void TRzCustomEdit::WMButtonDownOnDropButton(TMessage& m) {
    if (!Focused())
        SetFocus();
    DropDown();
    m.Result = 0;
}

void TRzCustomEdit::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_NCPAINT: return WMNCPaint(m);
    case WM_NCCALCSIZE: return WMNCCalcSize(m);
    case WM_NCHITTEST: return WMNCHitTest(m);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A click on the button focuses the edit and drops down, and never reaches the edit's own
        // mouse handling.
        if (mouseOverButton_ && dropButtonVisible_)
            return WMButtonDownOnDropButton(m);
        inherited::Dispatch(m);
        // If the click did not bring the focus, the pressed state and mouse capture are released.
        if (m.Msg == WM_LBUTTONDOWN && !Focused())
            StopTracking();
        return;
    case WM_LBUTTONUP:
        StopTracking();
        return inherited::Dispatch(m);
    case WM_RBUTTONDOWN:
        // Right clicks on the button are swallowed.
        if (mouseOverButton_ && dropButtonVisible_) {
            m.Result = 0;
            return;
        }
        return inherited::Dispatch(m);
    case WM_SETCURSOR:
        if (mouseOverButton_ && dropButtonVisible_)
            m.LParam = MAKELPARAM(0, HIWORD(m.LParam));  // the arrow, not the text cursor
        return inherited::Dispatch(m);
    case WM_KILLFOCUS:
        inherited::Dispatch(m);
        StopTracking();
        return;
    case WM_SIZE:
        inherited::Dispatch(m);
        // The frame is drawn for the whole window size, so a resize needs it repainted.
        if (frameVisible_ && !UsingXPThemes())
            RedrawFrame();
        return;
    default:
        return inherited::Dispatch(m);
    }
}

// ---- Registration -----------------------------------------------------------------------------------

void RegisterRzEditClasses() {
    // The flag makes repeated calls do nothing. Mask and common classes are registered first,
    // since these properties build on them.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterMaskClasses();
    RegisterRzCommonClasses();
    RegisterComponentClass<TRzEdit>();
    using C = TRzCustomEdit;
    auto edit = RegisterProperties<C>();
    edit.Enum("Alignment", &C::Alignment, &C::SetAlignment, {"taLeftJustify", "taRightJustify"})
        .Int("Color", &C::GetColor, &C::SetColor)
        .Idents(ColorIdents())
        .Component("FrameController", &C::FrameController, &C::ChangeFrameController)
        .Bool("TabOnEnter", &C::TabOnEnter, &C::SetTabOnEnter)
        .Bool("AutoSelect", &C::AutoSelect, &C::SetAutoSelect)
        .Bool("AutoSize", &C::AutoSize, &C::SetAutoSize)
        .Enum("CharCase", &C::CharCase, &C::SetCharCase, {"ecNormal", "ecUpperCase", "ecLowerCase"})
        .Bool("HideSelection", &C::HideSelection, &C::SetHideSelection)
        .Bool("OEMConvert", &C::OEMConvert, &C::SetOEMConvert)
        .Event("OnMouseEnter", &C::OnMouseEnter)
        .Event("OnMouseLeave", &C::OnMouseLeave);
    // The frame properties carry the names TRzFrameController pushes by, including the older
    // FrameFlat and FrameFocusStyle read from descriptions.
    RegisterFrameProperties(edit);
    // Text is published only on TRzEdit and passes straight to the masked edit's text.
    RegisterProperties<TRzEdit>().Str("Text", [](TRzEdit& e) { return e.GetText(); }, &TRzEdit::SetText);
}
