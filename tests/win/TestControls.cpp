/*
 * Implements the window-test controls and the helpers the window tests share. The button and the
 * edit wrap the system BUTTON and EDIT classes, and the panel and the shape fill themselves with
 * their colour. The helpers start the forms layer once, swap in a fresh Application whose message
 * box records each box, drive a modal form from a thread timer, post keystrokes, fill the
 * clipboard and pump the queue. TModalDriver reaches its static Tick callback only through a
 * file-level pointer, so one driver at a time is served.
 */
#include "TestControls.h"

#include "Encoding.h"
#include "SkinManage.h"
#include "TypeRegistry.h"

#include <algorithm>

// ---- TTestButton ------------------------------------------------------------------------------------

TTestButton::TTestButton(TComponent* owner) : TWinControl(owner) {
    SetControlStyle({csSetCaption, csDoubleClicks});
    SetTabStop(true);
    SetBounds(0, 0, 75, 25);
}

void TTestButton::Click() {
    // A modal result other than mrNone is handed to the parent form before the inherited click
    // runs; with mrNone the form is left untouched.
    if (modalResult_ != mrNone)
        if (TCustomForm* form = GetParentForm(this))
            form->SetModalResult(modalResult_);
    inherited::Click();
}

void TTestButton::CreateParams(TCreateParams& params) {
    inherited::CreateParams(params);
    CreateSubClass(params, L"BUTTON");
    // The style is chosen only when the window is created; nothing here restyles an existing
    // window when active_ later changes.
    params.Style |= active_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TTestButton::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CN_COMMAND:
        // Every reflected command returns without reaching the inherited Dispatch; only BN_CLICKED
        // turns into Click.
        if (HIWORD(m.WParam) == BN_CLICKED)
            Click();
        return;
    case CM_DIALOGKEY:
        // Enter clicks only while the button is active, and Escape only a Cancel button. Both need
        // no Shift, Ctrl or Alt held and a focusable button; Result 1 marks the key as used.
        if (((m.WParam == VK_RETURN && active_) || (m.WParam == VK_ESCAPE && cancel_)) &&
            KeyDataToShiftState(m.LParam).Empty() && CanFocus()) {
            Click();
            m.Result = 1;
            return;
        }
        break;
    case CM_FOCUSCHANGED: {
        auto* focused = reinterpret_cast<TWinControl*>(m.LParam);
        // For example, with Default button A and focus moving to button B, A becomes inactive and
        // B active, so Enter clicks B; focus on an edit makes A active again.
        active_ = focused == this || (default_ && !dynamic_cast<TTestButton*>(focused));
        return;
    }
    default:
        break;
    }
    inherited::Dispatch(m);
}

// ---- TTestEdit --------------------------------------------------------------------------------------

TTestEdit::TTestEdit(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
    SetBounds(0, 0, 120, 21);
    SetColor(clWindow);
}

void TTestEdit::CreateParams(TCreateParams& params) {
    inherited::CreateParams(params);
    CreateSubClass(params, L"EDIT");
    params.Style |= ES_AUTOHSCROLL;
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

// ---- TTestPanel, TTestShape -------------------------------------------------------------------------

TTestPanel::TTestPanel(TComponent* owner) : TCustomControl(owner) {
    SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
    SetBounds(0, 0, 185, 41);
}

void TTestPanel::Loaded() {
    inherited::Loaded();
    loaded_ = true;
}

void TTestPanel::Paint() {
    ++paints_;
    // Tests read this DC and paints_ to check which canvas Paint drew on and how often.
    lastDC_ = Canvas()->Handle();
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
}

TTestShape::TTestShape(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 20, 20);
}

void TTestShape::Paint() {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
}

// ---- Support ----------------------------------------------------------------------------------------

void StartWindowTests() {
    // The static flag makes every later call a no-op.
    static bool started = false;
    if (started)
        return;
    started = true;
    // Windows of these tests stay unskinned; tests of the skin switch it on.
    SetSkinEngineEnabled(false);
    FormsInitialization();
    RegisterClasses<TTestButton, TTestEdit, TTestPanel, TTestShape>();
    RegisterProperties<TTestButton>()
        .Bool("Default", &TTestButton::Default, &TTestButton::SetDefault)
        .Bool("Cancel", &TTestButton::Cancel, &TTestButton::SetCancel)
        .Int("ModalResult", &TTestButton::ModalResult, &TTestButton::SetModalResult);
}

TScopedApplication::TScopedApplication(int answer) : previous_(Application), answer_(answer) {
    StartWindowTests();
    DrainMessages();
    Application = New<TApplication>(nullptr);
    // The lambda reads answer_ at call time, so SetAnswer affects later boxes. It captures this,
    // so the destructor must restore the previous function.
    previousBox_ = SetMessageBoxFunction([this](HWND owner, const String& text, const String& caption, UINT flags) {
        Boxes.push_back({owner, text, caption, flags});
        return answer_;
    });
}

TScopedApplication::~TScopedApplication() {
    DrainMessages();
    Application->Free();
    Application = previous_;
    SetMessageBoxFunction(std::move(previousBox_));
    DrainMessages();
}

namespace {
TModalDriver* gModalDriver = nullptr;

struct TModalSearch {
    const String* marker;
    TCustomForm* form;
};

BOOL CALLBACK FindMarkedForm(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<TModalSearch*>(data);
    auto* form = dynamic_cast<TCustomForm*>(FindControl(window));
    // Returning TRUE continues the enumeration; FALSE stops it at the first visible form holding
    // the marker.
    if (!IsWindowVisible(window) || !form || !form->FindComponent(*search->marker))
        return TRUE;
    search->form = form;
    return FALSE;
}
}  // namespace

TModalDriver::TModalDriver(const String& marker, std::function<void(TCustomForm*)> action)
    : marker_(marker), action_(std::move(action)) {
    gModalDriver = this;
    // This is a thread timer firing every 20 ms. The static Tick finds the instance only through
    // gModalDriver, so a second driver replaces the first.
    timer_ = SetTimer(nullptr, 0, 20, &TModalDriver::Tick);
}

TModalDriver::~TModalDriver() {
    if (timer_)
        KillTimer(nullptr, timer_);
    gModalDriver = nullptr;
}

void CALLBACK TModalDriver::Tick(HWND, UINT, UINT_PTR, DWORD) {
    TModalDriver* driver = gModalDriver;
    if (!driver || driver->ran_)
        return;
    TModalSearch search{&driver->marker_, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), &FindMarkedForm, reinterpret_cast<LPARAM>(&search));
    if (search.form) {
        driver->ran_ = true;
        // The timer is killed before action_ runs, so a nested message loop inside the action gets
        // no further ticks.
        KillTimer(nullptr, driver->timer_);
        driver->timer_ = 0;
        driver->action_(search.form);
    } else if (++driver->ticks_ > 250 && Application) {
        KillTimer(nullptr, driver->timer_);
        driver->timer_ = 0;
        Application->Terminate();
    }
}

void PostKeyDown(HWND window, WORD key) {
    BYTE state[256];
    GetKeyboardState(state);
    // Clearing Shift and Ctrl in the thread's key state makes handlers that read it see a plain
    // key; lParam 1 is a repeat count of one.
    state[VK_SHIFT] = 0;
    state[VK_CONTROL] = 0;
    SetKeyboardState(state);
    PostMessageW(window, WM_KEYDOWN, key, 1);
}

void PostChars(HWND window, const String& text) {
    // A character outside the basic plane is posted as two surrogate units.
    for (wchar_t unit : Utf8ToUtf16(text))
        PostMessageW(window, WM_CHAR, unit, 1);
}

bool PutTextOnClipboard(HWND owner, const String& text) {
    if (!OpenClipboard(owner))
        return false;
    EmptyClipboard();
    const std::wstring wide = ToWide(text);
    // The extra unit holds the terminating null that CF_UNICODETEXT needs.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
    std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, static_cast<wchar_t*>(GlobalLock(block)));
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
    return true;
}

void DrainMessages() {
    MSG msg;
    // The 100000 cap bounds the loop if dispatching keeps posting; WM_QUIT is removed and dropped
    // rather than dispatched.
    for (int i = 0; i < 100000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT)
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        FreeIdleControls();
    }
}

