/*
 * Implements the calculator windows around TCalculatorEngineEh. TCalculatorEh reads its buttons
 * and display label from a form description after construction and rescales them in Loaded. Every
 * button click and key goes through PressCalcKey, and Changed then copies the engine's display and
 * equals caption into the label and the last button. TPopupCalculatorEh turns the same control
 * into a popup with its own two-pixel frame that the mouse never activates. It tells the owning
 * editor through CloseUp when Enter, =, Escape or a delayed close message ends editing.
 * RegisterCalculatorEhClasses runs before the form is read, so the description's class, property
 * and handler names resolve.
 */
#include "CalculatorEhControls.h"

#include "Clipbrd.h"
#include "ExtCtrls.h"
#include "FormReader.h"
#include "TypeRegistry.h"
#include "WinApi.h"

namespace {

// The key of each button's Tag (1..23); entry 0 belongs to no button.
constexpr char32_t kKeys[24] = {0,    U'7', U'8', U'9', U'/', U'S', U'C', U'4', U'5', U'6', U'*', U'%',
                                U'A', U'1', U'2', U'3', U'-', U'R', 8,    U'0', U'I', U'.', U'+', U'='};

}  // namespace

// The static flag makes every call after the first return at once, so each calculator's
// AfterConstruction can call it.
void RegisterCalculatorEhClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    // The standard control sets are registered first, since the description also uses their
    // classes.
    RegisterControlsClasses();
    RegisterStdCtrlsClasses();
    RegisterExtCtrlsClasses();
    RegisterButtonsClasses();
    RegisterClasses<TSpeedButtonEh, TCalculatorEh, TPopupCalculatorEh>();
    RegisterProperties<TSpeedButtonEh>()
        .Bool("Active", &TSpeedButtonEh::Active, &TSpeedButtonEh::SetActive)
        .Enum("Style", &TSpeedButtonEh::Style, &TSpeedButtonEh::SetStyle,
              {"ebsDropDownEh", "ebsEllipsisEh", "ebsGlyphEh", "ebsUpDownEh", "ebsPlusEh", "ebsMinusEh"});
    // ClientWidth and ClientHeight map to the calculator's own setters, so reading them resizes
    // through AutoSizeToClient; the handler is registered by name so the buttons' click entries in
    // the description bind to SpeedButtonClick.
    RegisterProperties<TCalculatorEh>()
        .Enum("BorderStyle", &TCalculatorEh::BorderStyle, &TCalculatorEh::SetBorderStyle,
              {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"})
        .Int("ClientWidth", &TCalculatorEh::CalcClientWidth, &TCalculatorEh::SetCalcClientWidth)
        .Int("ClientHeight", &TCalculatorEh::CalcClientHeight, &TCalculatorEh::SetCalcClientHeight)
        .Int("PixelsPerInch", &TCalculatorEh::PixelsPerInch, &TCalculatorEh::SetPixelsPerInch)
        .Int("TextHeight", &TCalculatorEh::StoredTextHeight, &TCalculatorEh::SetStoredTextHeight)
        .Handler<&TCalculatorEh::SpeedButtonClick>("SpeedButtonClick");
}

// ---- TCalculatorEh --------------------------------------------------------------------------------

TCalculatorEh::TCalculatorEh(TComponent* owner) : TCustomControl(owner) {
    SetColor(clBtnFace);
    // Starts from the font's pixels per inch; a stored value read from the description replaces
    // it, and Loaded compares it with the screen's.
    pixelsPerInch_ = Font()->PixelsPerInch();
    // Sizes to the default client size of 184 by 127 before any border style is known.
    SetBounds(0, 0, clientWidth_, clientHeight_);
}

void TCalculatorEh::AfterConstruction() {
    TCustomControl::AfterConstruction();
    RegisterCalculatorEhClasses();
    // The description is looked up by the class's own name; when it is missing, EResNotFound is
    // thrown instead of leaving a calculator with no buttons.
    const std::optional<String> text = FindFormResource(TCalculatorEh::StaticClass()->name);
    if (!text) throw EResNotFound("Resource TCalculatorEh not found");
    ReadForm(this, *text, TCalculatorEh::StaticClass()->name);
}

void TCalculatorEh::Loaded() {
    TCustomControl::Loaded();
    // The description was made at 96 pixels per inch with a text height of 13: a screen that
    // differs scales the font, then the controls by the text height the font has now.
    const int screenPpi = Font()->PixelsPerInch();
    // Example: stored 96 and screen 144 turn a font height of 12 into 12*144/96 = 18; either value
    // being 0 skips the scaling.
    if (pixelsPerInch_ > 0 && screenPpi > 0 && screenPpi != pixelsPerInch_)
        Font()->SetHeight(MulDiv(Font()->Height(), screenPpi, pixelsPerInch_));
    // Positions scale by the ratio of the height of "0" in the font as it is now to the stored
    // text height; e.g. stored 13, now 20: a button at left 26 moves to 26*20/13 = 40.
    if (textHeight_ > 0) {
        const int now = TTextMeasure(Font()).Extent("0").cy;
        if (now > 0 && now != textHeight_) {
            for (int i = 0; i < ControlCount(); ++i) {
                TControl* control = Controls(i);
                control->SetBounds(MulDiv(control->Left(), now, textHeight_), MulDiv(control->Top(), now, textHeight_),
                                   MulDiv(control->Width(), now, textHeight_),
                                   MulDiv(control->Height(), now, textHeight_));
            }
            // The client size scales by the same ratio; AutoSizeToClient below applies it.
            clientWidth_ = MulDiv(clientWidth_, now, textHeight_);
            clientHeight_ = MulDiv(clientHeight_, now, textHeight_);
        }
    }
    // Buttons are slotted by tag, so the vector follows tag order whatever the component order;
    // tags outside 1..23 are left out, and a later button with the same tag replaces an earlier
    // one.
    buttons_.assign(23, nullptr);
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* component = Components(i);
        if (auto* button = dynamic_cast<TSpeedButtonEh*>(component)) {
            button->SetStyle(ebsGlyphEh);
            button->SetActive(true);
            const auto tag = static_cast<int>(button->Tag());
            if (tag >= 1 && tag <= 23) buttons_[static_cast<std::size_t>(tag - 1)] = button;
        }
        if (auto* label = dynamic_cast<TLabel*>(component); label && label->Name() == "TextBox") textBox_ = label;
    }
    // Unfilled slots are removed, so EqualButton returns whichever button ends up last.
    std::erase(buttons_, nullptr);
    // The calculator's flat setting is taken from the first button as it was loaded.
    flat_ = !buttons_.empty() && buttons_.front()->Flat();
    AutoSizeToClient();
    // Pushes the engine's current display and equals caption into the label and the last button.
    Changed();
}

void TCalculatorEh::SetBorderStyle(TFormBorderStyle value) {
    if (value == borderStyle_) return;
    borderStyle_ = value;
    AutoSizeToClient();
    // The border is a window style set in CreateParams, so an existing window has to be recreated
    // to show the change.
    if (HandleAllocated()) RecreateWnd();
}

void TCalculatorEh::SetCalcClientWidth(int value) {
    // Negative sizes are clamped to 0.
    clientWidth_ = std::max(0, value);
    AutoSizeToClient();
}

void TCalculatorEh::SetCalcClientHeight(int value) {
    clientHeight_ = std::max(0, value);
    AutoSizeToClient();
}

void TCalculatorEh::SetPixelsPerInch(int value) {
    // Any nonzero value up to 35, negatives included, is ignored; 0 turns the font scaling in
    // Loaded off.
    if (value != 0 && value <= 35) return;
    // While loading, a value is ignored when the current one is 0, so a calculator whose value is
    // 0 keeps it.
    if ((ComponentState() & csLoading) && pixelsPerInch_ == 0) return;
    pixelsPerInch_ = value;
}

void TCalculatorEh::AutoSizeToClient() {
    // Example: bsSingle has a frame of 1, so the default client of 184 by 127 gives 186 by 129;
    // the popup's frame of 2 gives 188 by 131.
    SetBounds(Left(), Top(), clientWidth_ + 2 * FrameWidth(), clientHeight_ + 2 * FrameWidth());
}

void TCalculatorEh::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    // Only bsSingle adds a window border here; every other style gets none.
    if (borderStyle_ == bsSingle) params.Style |= WS_BORDER;
}

// Tags outside 1..23 map to 0.
char32_t TCalculatorEh::KeyOfTag(int tag) { return tag >= 1 && tag <= 23 ? kKeys[tag] : 0; }

void TCalculatorEh::SpeedButtonClick(TObject* sender) {
    // Only speed buttons reach the engine, and the key comes from the button's tag, not from its
    // caption.
    if (auto* button = dynamic_cast<TSpeedButton*>(sender)) PressCalcKey(KeyOfTag(static_cast<int>(button->Tag())));
}

void TCalculatorEh::PressCalcKey(char32_t key) {
    // In the error state only "C" acts (the engine's rule): Ctrl+C copies no "Error".
    if (key == 3 && engine_.Status() == TCalculatorEngineEh::csError)
        return;
    // Ctrl+C and Ctrl+V arrive from KeyPress as the control characters 3 and 22.
    if (key == 3)
        Copy();
    else if (key == 22)
        Paste();
    else
        engine_.PressKey(key);
    // Runs after every key that returns normally; a paste that throws skips it, and the engine's
    // display is unchanged then.
    Changed();
}

void TCalculatorEh::Changed() {
    if (TSpeedButton* equal = EqualButton()) {
        const String caption = engine_.EqualCaption();
        // Each text is assigned only when it differs from what is already shown.
        if (equal->Text() != caption) equal->SetText(caption);
    }
    if (textBox_ && textBox_->Caption() != engine_.Display()) textBox_->SetCaption(engine_.Display());
}

void TCalculatorEh::SetDisplayValue(double value) {
    engine_.SetDisplayValue(value);
    Changed();
}

void TCalculatorEh::Clear() {
    engine_.Clear();
    Changed();
}

void TCalculatorEh::Copy() {
    // The window is the clipboard owner when it exists, otherwise none; when the clipboard cannot
    // be opened nothing is copied.
    if (!OpenClipboard(HandleAllocated() ? Handle() : nullptr)) return;
    EmptyClipboard();
    const std::wstring text = ToWide(engine_.Display());
    // The buffer holds the text plus its terminating zero, which CF_UNICODETEXT needs.
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t))) {
        auto* data = static_cast<wchar_t*>(GlobalLock(memory));
        std::copy(text.c_str(), text.c_str() + text.size() + 1, data);
        GlobalUnlock(memory);
        // Once SetClipboardData succeeds the clipboard owns the memory; when it fails the memory
        // is freed here.
        if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
    }
    CloseClipboard();
}

void TCalculatorEh::Paste() {
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) return;
    engine_.Paste(ClipboardText(HandleAllocated() ? Handle() : nullptr));  // text that is no number raises; the display stays
}

void TCalculatorEh::SetFlat(bool value) {
    if (value == flat_) return;
    flat_ = value;
    for (TSpeedButton* button : buttons_) button->SetFlat(value);
}

void TCalculatorEh::Paint() {
    Canvas()->Brush()->SetColor(Color());
    // Fills the whole client area with the control's color.
    Canvas()->FillRect(ClientRect());
}

void TCalculatorEh::KeyDown(WORD& key, TShiftState shift) {
    TCustomControl::KeyDown(key, shift);
    // Delete clears like the C key; setting key to 0 marks it handled.
    if (key == VK_DELETE) {
        PressCalcKey(U'C');
        key = 0;
    }
}

void TCalculatorEh::KeyPress(wchar_t& key) {
    TCustomControl::KeyPress(key);
    // A key a base handler has already consumed (set to 0) is skipped.
    if (key == 0) return;
    // Escape calls Clear directly rather than going through the engine, so unlike the engine's own
    // Escape key it also leaves the error state.
    if (key == 27)
        Clear();
    else
        PressCalcKey(static_cast<char32_t>(key));
    // Every key is consumed, whether the engine knows it or not.
    key = 0;
}

bool TCalculatorEh::DoMouseWheelDown(TShiftState, TPoint) {
    // Each wheel notch lowers the shown value by 1, e.g. 2.5 becomes 1.5; nothing happens in the
    // error state, and returning true marks the wheel handled.
    if (engine_.Status() != TCalculatorEngineEh::csError) SetDisplayValue(engine_.DisplayValue() - 1);
    return true;
}

bool TCalculatorEh::DoMouseWheelUp(TShiftState, TPoint) {
    if (engine_.Status() != TCalculatorEngineEh::csError) SetDisplayValue(engine_.DisplayValue() + 1);
    return true;
}

void TCalculatorEh::Dispatch(TMessage& m) {
    if (m.Msg == WM_GETDLGCODE) {
        // Asks the dialog manager to pass arrow keys and characters to the control instead of
        // using them for navigation.
        m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    }
    TCustomControl::Dispatch(m);
}

// ---- TPopupCalculatorEh ---------------------------------------------------------------------------

TPopupCalculatorEh::TPopupCalculatorEh(TComponent* owner) : TCalculatorEh(owner) {
    // Starts hidden and out of the tab order.
    SetVisible(false);
    SetTabStop(false);
}

void TPopupCalculatorEh::CreateParams(TCreateParams& params) {
    TCalculatorEh::CreateParams(params);  // its own border is drawn in the non-client area
    // Removes the child, tab-stop and border styles so the window becomes a popup above its
    // parent.
    params.Style &= ~static_cast<DWORD>(WS_CHILD | WS_TABSTOP | WS_BORDER);
    params.Style |= WS_POPUP | WS_CLIPCHILDREN;
    // The tool-window style keeps it off the taskbar; CS_SAVEBITS lets the system restore what the
    // popup covers.
    params.ExStyle = WS_EX_TOOLWINDOW;
    params.WindowClass.style |= CS_SAVEBITS;
    // The parent window becomes the popup's owner.
    params.WndParent = ParentWindow();
}

void TPopupCalculatorEh::WMNCCalcSize(TMessage& m) {
    DefaultHandler(m);
    InsetNonClientEh(m, BorderWidth());
}

void TPopupCalculatorEh::WMNCPaint(TMessage& m) {
    DefaultHandler(m);
    // A dark frame, then a raised inner edge.
    HWND window = WindowHandle();
    HDC dc = GetWindowDC(window);
    if (!dc) return;
    RECT r;
    GetWindowRect(window, &r);
    // Moves the rectangle to window coordinates, since the window DC starts at the window's
    // top-left corner.
    OffsetRect(&r, -r.left, -r.top);
    HBRUSH frame = GetSysColorBrush(COLOR_3DDKSHADOW);
    FrameRect(dc, &r, frame);
    // The raised edge sits one pixel inside the dark frame and fills the second pixel of the
    // border.
    InflateRect(&r, -1, -1);
    DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
    ReleaseDC(window, dc);
}

Variant TPopupCalculatorEh::GetValue() {
    // An error gives Null instead of the 0 that DisplayValue would return.
    if (Engine().Status() == TCalculatorEngineEh::csError) return Null();
    return Variant(DisplayValue());
}

void TPopupCalculatorEh::SetValue(const Variant& value) {
    // Clearing first drops any pending operation, so the new value starts a fresh calculation;
    // Null or empty leaves "0".
    Clear();
    if (!VarIsNull(value) && !VarIsEmpty(value)) SetDisplayValue(value.AsDouble());
}

// Enter can close exactly when the equals button would read "Ok".
bool TPopupCalculatorEh::ReadEnterCanClose() { return Engine().EqualCaption() == "Ok"; }

void TPopupCalculatorEh::CloseUp(bool accept) {
    // Only an owner that implements IInplaceEditHolderEh is told; otherwise closing does nothing
    // here.
    if (auto* holder = dynamic_cast<IInplaceEditHolderEh*>(Owner())) holder->CloseUp(accept);
}

void TPopupCalculatorEh::PressCalcKey(char32_t key) {
    // With an operation pending, Enter or = goes to the engine to finish it, and the next press
    // closes. Example: 2, +, 3, Enter shows 5 and turns the caption to "Ok"; the next Enter
    // accepts.
    if ((key == U'\r' || key == U'=') && ReadEnterCanClose()) {
        CloseUp(true);
        return;
    }
    TCalculatorEh::PressCalcKey(key);
}

void TPopupCalculatorEh::KeyDown(WORD& key, TShiftState shift) {
    // Escape closes without accepting.
    if (key == VK_ESCAPE) {
        CloseUp(false);
        key = 0;
        return;
    }
    TCalculatorEh::KeyDown(key, shift);
}

void TPopupCalculatorEh::KeyPress(wchar_t& key) {
    // Checked before the base KeyPress so that a closing key is consumed here.
    if ((key == L'\r' || key == L'=') && ReadEnterCanClose()) {
        CloseUp(true);
        key = 0;
        return;
    }
    TCalculatorEh::KeyPress(key);
}

void TPopupCalculatorEh::Dispatch(TMessage& m) {
    switch (m.Msg) {
    // Mouse clicks never activate the popup, so it does not take the focus.
    case WM_MOUSEACTIVATE: m.Result = MA_NOACTIVATE; return;
    // A delayed close message closes without accepting.
    case WM_DELAYED_CLOSEUP_EH: CloseUp(false); return;
    case WM_NCCALCSIZE: return WMNCCalcSize(m);
    case WM_NCPAINT: return WMNCPaint(m);
    // Besides arrows and characters, Tab is also requested, which the base control leaves to the
    // dialog manager.
    case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS; return;
    default: TCalculatorEh::Dispatch(m);
    }
}
