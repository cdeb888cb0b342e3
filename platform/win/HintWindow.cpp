/*
 * Shows one line of text in a top-most pop-up that neither takes activation nor catches the mouse.
 * The window class is registered once, and the window is made on the first ActivateHint. After
 * creation the object's address goes into the window's user data, and the window procedure is
 * swapped for WindowProc, which hands painting to Paint and answers hit tests as transparent. Font
 * gives the set font, or else makes the system status font once; the destructor frees that font.
 * CalcHintRect and Paint both use Font, so the measured box fits the painted text.
 */
#include "HintWindow.h"

#include <string>

namespace {

const wchar_t kClassName[] = L"THintWindow";

bool RegisterHintClass() {
    // The lambda runs once per process, so every THintWindow shares one registration; a class
    // already registered under the name counts as success.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_SAVEBITS | CS_DROPSHADOW;
        // The class starts with the default procedure; ActivateHint swaps in WindowProc once the
        // window exists.
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

}  // namespace

THintWindow::THintWindow() = default;

THintWindow::~THintWindow() {
    // Only font_ is deleted, because textFont_ belongs to whoever set it.
    if (window_) DestroyWindow(window_);
    if (font_) DeleteObject(font_);
}

void THintWindow::SetTextFont(HFONT font, COLORREF color) {
    textFont_ = font;
    textColor_ = color;
    if (window_) InvalidateRect(window_, nullptr, TRUE);
}

HFONT THintWindow::Font() const {
    if (textFont_) return textFont_;
    // The created font is cached in the mutable font_. When the metrics cannot be read, the stock
    // GUI font is answered and nothing is cached, so the next call tries again.
    if (!font_) {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
            font_ = CreateFontIndirectW(&metrics.lfStatusFont);
    }
    return font_ ? font_ : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

TRect THintWindow::CalcHintRect(const String& text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font());
    const std::wstring wide = ToWide(text);
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT only measures: r grows to the text's extent and nothing is drawn.
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // For a 100 x 15 pixel extent the box is 0,0,106,19: a margin on each side, and two more
    // pixels in width.
    return TRect{0, 0, r.right + 2 * kMargin + 2, r.bottom + 2 * kMargin};
}

void THintWindow::ActivateHint(const TRect& screenRect, const String& text) {
    if (!window_) {
        if (!RegisterHintClass()) return;
        // Layered and transparent: the mouse passes through to the window beneath.
        window_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TRANSPARENT,
                                  kClassName, L"", WS_POPUP | WS_BORDER, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        if (!window_) return;
        // User data is set before the procedure is swapped, so WindowProc finds this object from
        // its first message.
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&THintWindow::WindowProc));
        // A layered window is not shown until its attributes are set; alpha 255 keeps it fully
        // opaque.
        SetLayeredWindowAttributes(window_, 0, 255, LWA_ALPHA);
    }
    text_ = text;
    bounds_ = screenRect;
    SetWindowTextW(window_, ToWide(text).c_str());
    // HWND_TOPMOST with SWP_NOACTIVATE puts the window above others without taking activation from
    // the active window.
    SetWindowPos(window_, HWND_TOPMOST, screenRect.Left, screenRect.Top, screenRect.Width(), screenRect.Height(),
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(window_, nullptr, TRUE);
}

void THintWindow::ReleaseHandle() {
    // The window and its text stay, so the next ActivateHint only moves and shows it.
    if (window_ && IsWindowVisible(window_)) ShowWindow(window_, SW_HIDE);
}

bool THintWindow::Showing() const { return window_ && IsWindowVisible(window_); }

void THintWindow::Paint(HDC dc) {
    RECT client;
    GetClientRect(window_, &client);
    // Paint fills the whole background itself, which is why WM_ERASEBKGND is answered as handled.
    HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_INFOBK));
    FillRect(dc, &client, back);
    DeleteObject(back);
    HGDIOBJ old = SelectObject(dc, Font());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, textColor_ != CLR_INVALID ? textColor_ : GetSysColor(COLOR_INFOTEXT));
    const std::wstring wide = ToWide(text_);
    RECT r = client;
    r.left += kMargin;
    r.top += kMargin;
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r, DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
}

LRESULT CALLBACK THintWindow::WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<THintWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (msg) {
    // HTTRANSPARENT passes mouse messages on to the window beneath.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (self) self->Paint(dc);
        EndPaint(window, &ps);
        return 0;
    }
    // WM_PRINTCLIENT carries the target DC in wParam, so the same Paint draws into it.
    case WM_PRINTCLIENT:
        if (self) self->Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    default: return DefWindowProcW(window, msg, wParam, lParam);
    }
}
