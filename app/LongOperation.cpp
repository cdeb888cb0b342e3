/*
 * Shows a progress window with a stop button during a long step, and keeps input from reaching
 * other windows while the step runs. The constructor sets the hourglass and starts the clock. Each
 * Step call creates the window once showAfterMs_ has passed, updates its text and bar, and pumps
 * the message queue, where the stop button, the window's close, Esc and WM_QUIT set stopAsked_.
 * The destructor destroys the window and frees its font, restores the cursor, and throws away
 * input queued meanwhile. The window is subclassed to WindowProc, which finds its TLongOperation
 * through GWLP_USERDATA.
 */
#include "LongOperation.h"

#include "Controls.h"
#include "Forms.h"
#include "Log.h"
#include "U_MainTexts.h"
#include "WinApi.h"

#include <commctrl.h>

namespace {

TLogChannel LogLongOperation("main");

constexpr wchar_t kWindowClass[] = L"VestrelLongOperation";
constexpr int kButtonId = 1;

bool IsKeyboardMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }
// Covers client-area mouse messages and the separate non-client range, so title-bar and border
// clicks are filtered too.
bool IsMouseMessage(UINT message) {
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

void RegisterWindowClass() {
    static bool registered = false;
    // The flag is set only when registration succeeds, so a failed registration is tried again on
    // the next call.
    if (registered) return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // DefWindowProcW answers until CreateProgressWindow subclasses the window to WindowProc.
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    registered = RegisterClassExW(&windowClass) != 0;
    if (!registered) VLOG_ERROR(LogLongOperation, "cannot register the progress window (error %lu)", GetLastError());
}

}  // namespace

void DiscardQueuedInput() {
    MSG msg;
    // Each pass also takes what the windowing system has delivered meanwhile.
    for (bool any = true; any;) {
        // The outer loop ends only after a pass in which none of the three ranges had a message
        // left.
        any = false;
        while (PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) any = true;
        while (PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) any = true;
        while (PeekMessageW(&msg, nullptr, WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK, PM_REMOVE)) any = true;
    }
}

TLongOperation::TLongOperation(HWND owner, String caption, DWORD showAfterMs)
    : owner_(owner), caption_(std::move(caption)), started_(GetTickCount()), showAfterMs_(showAfterMs) {
    Screen->SetCursor(crHourGlass);
}

TLongOperation::~TLongOperation() {
    if (window_) {
        // The owner is active again before its owned window goes, so the focus returns to it.
        DestroyWindow(window_);
        window_ = nullptr;
    }
    // The font is deleted only after the window and its children that were given it are destroyed.
    if (font_) DeleteObject(font_);
    Screen->SetCursor(crDefault);
    DiscardQueuedInput();
}

bool TLongOperation::IsOurs(HWND window) const {
    // Matches the progress window itself or any of its children, such as the stop button; false
    // while no window exists.
    return window_ && window && (window == window_ || IsChild(window_, window));
}

void TLongOperation::CreateProgressWindow() {
    RegisterWindowClass();
    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&init);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        font_ = CreateFontIndirectW(&metrics.lfMessageFont);
    constexpr int width = 380, height = 150, margin = 16;
    RECT frame{0, 0, width, height};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_DLGMODALFRAME;
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int outerWidth = frame.right - frame.left, outerHeight = frame.bottom - frame.top;
    // Centred on the owner's window, kept on its screen.
    RECT area{};
    if (owner_) GetWindowRect(owner_, &area);
    else SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Centres on the owner's rectangle, then clamps to the work area; e.g. a right edge of 1920,
    // an owner spanning 1700 to 1900 and outerWidth 390 give x = 1605, clamped to 1920 - 390 =
    // 1530.
    int x = (area.left + area.right - outerWidth) / 2, y = (area.top + area.bottom - outerHeight) / 2;
    x = std::max<int>(work.left, std::min<int>(x, work.right - outerWidth));
    y = std::max<int>(work.top, std::min<int>(y, work.bottom - outerHeight));
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    window_ = CreateWindowExW(exStyle, kWindowClass, ToWide(caption_).c_str(), style, x, y, outerWidth, outerHeight,
                              owner_, nullptr, instance, nullptr);
    // Without a window the text, bar and button are never made, and Step only pumps messages.
    if (!window_) {
        VLOG_ERROR(LogLongOperation, "cannot make the progress window (error %lu)", GetLastError());
        return;
    }
    text_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, margin, margin,
                            width - 2 * margin, 22, window_, nullptr, instance, nullptr);
    bar_ = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, margin, margin + 30, width - 2 * margin, 20,
                           window_, nullptr, instance, nullptr);
    button_ = CreateWindowExW(0, L"BUTTON", ToWide(MainTexts::StopButton).c_str(),
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, width - margin - 90,
                              height - margin - 28, 90, 28, window_, reinterpret_cast<HMENU>(kButtonId), instance,
                              nullptr);
    for (HWND child : {text_, button_})
        if (font_ && child) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    // The owner pointer is stored before the window procedure is swapped, so the first message
    // WindowProc sees already finds its object.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TLongOperation::WindowProc));
    // Shown without taking the focus: keys meant for the program's windows are not the window's.
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    UpdateWindow(window_);
}

LRESULT CALLBACK TLongOperation::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TLongOperation*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self) {
        switch (message) {
        case WM_COMMAND:
            // The click only sets the flag; the work sees it as the next Step returning false.
            if (LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED) self->stopAsked_ = true;
            return 0;
        case WM_CLOSE:
            // The window is not destroyed here; it stays until the destructor.
            self->stopAsked_ = true;
            return 0;
        case WM_SETCURSOR:
            // The stop button answers: the arrow over the window, the hourglass elsewhere.
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
            return TRUE;
        default:
            break;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void TLongOperation::PumpMessages() {
    MSG msg;
    // Paint, timer and other non-input messages are dispatched, so the program's windows keep
    // repainting during the step.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The program is asked to end: it ends after this step.
            PostQuitMessage(static_cast<int>(msg.wParam));
            stopAsked_ = true;
            return;
        }
        if (IsKeyboardMessage(msg.message) || IsMouseMessage(msg.message)) {
            // Esc ends the step wherever it was pressed and is never dispatched.
            if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
                stopAsked_ = true;
                continue;
            }
            // Keys and clicks for the program's other windows wait for no one: they are dropped.
            if (!IsOurs(msg.hwnd)) continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool TLongOperation::Step(const String& text, int done, int total) {
    // DWORD subtraction stays right across the tick counter's wraparound.
    if (!window_ && GetTickCount() - started_ >= showAfterMs_) CreateProgressWindow();
    if (window_) {
        SetWindowTextW(text_, ToWide(text).c_str());
        // The range is at least 1, so a total of 0 still gives the bar a valid range.
        SendMessageW(bar_, PBM_SETRANGE32, 0, std::max(total, 1));
        SendMessageW(bar_, PBM_SETPOS, done, 0);
    }
    PumpMessages();
    return !stopAsked_;
}
