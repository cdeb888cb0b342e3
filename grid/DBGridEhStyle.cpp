// The grids' shared style: selection colours, listening for system colour changes through a
// utility window and repainting every registered grid.
#include "DBGridEh.h"

#include <algorithm>

// ---- TDBGridEhStyle -------------------------------------------------------------------------------

namespace {
const wchar_t* kStyleWindowClass = L"TDBGridEhStyleWindow";
}

TDBGridEhStyle::TDBGridEhStyle() {
    // The window class is registered once per process; later styles reuse it.
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &TDBGridEhStyle::UtilityWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kStyleWindowClass;
        RegisterClassW(&wc);
        registered = true;
    }
    // A hidden top-level window (not a message-only one: those get no broadcasts).
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kStyleWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    // The object pointer lets the static window procedure reach this style. Without a window the
    // style still works but does not hear colour changes.
    if (window_)
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    else
        VLOG_ERROR(LogGrid, "style window not created (%lu)", GetLastError());
    ReadScreenColors();
}

TDBGridEhStyle::~TDBGridEhStyle() {
    // Each registered grid is told before the list is cleared, so no grid keeps a pointer to this
    // style.
    for (TCustomDBGridEh* grid : grids_) grid->StyleDestroyed();
    grids_.clear();
    if (window_) {
        // Clearing the pointer first sends messages arriving during DestroyWindow to DefWindowProc
        // rather than to a half-destroyed object.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

LRESULT CALLBACK TDBGridEhStyle::UtilityWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* style = reinterpret_cast<TDBGridEhStyle*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages sent before the pointer is stored, such as those during CreateWindowExW, go to the
    // default procedure.
    if (!style) return DefWindowProcW(window, msg, wParam, lParam);
    return style->WndProc(msg, wParam, lParam);
}

LRESULT TDBGridEhStyle::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SYSCOLORCHANGE) {
        try {
            ReadScreenColors();
        } catch (...) {
            // An exception is reported through the application instead of leaving the window
            // procedure.
            if (Application) Application->HandleException(this);
        }
        return 0;
    }
    return DefWindowProcW(window_, msg, wParam, lParam);
}

void TDBGridEhStyle::ReadScreenColors() {
    // NUMCOLORS on a screen-compatible DC: -1 on displays with more than 256 colours, which
    // RichDisplay tests.
    numColors_ = GetDeviceCaps(ScreenCompatibleDC(), NUMCOLORS);
}

void TDBGridEhStyle::RegisterGrid(TCustomDBGridEh* grid) {
    // Null and already-registered grids are ignored, so a grid appears at most once.
    if (!grid || IsGridRegistered(grid)) return;
    grids_.push_back(grid);
}

// Removes every occurrence; an unregistered grid leaves the list unchanged.
void TDBGridEhStyle::UnregisterGrid(TCustomDBGridEh* grid) { std::erase(grids_, grid); }

bool TDBGridEhStyle::IsGridRegistered(TCustomDBGridEh* grid) const {
    return std::find(grids_.begin(), grids_.end(), grid) != grids_.end();
}

void TDBGridEhStyle::StyleChanged() {
    for (TCustomDBGridEh* grid : grids_) grid->RelayoutColumns();
}

void TDBGridEhStyle::SetLuminateSelection(bool value) {
    // Only a real change relays out the registered grids.
    if (value == luminateSelection_) return;
    luminateSelection_ = value;
    StyleChanged();
}

void TDBGridEhStyle::SetDrawFocusFrame(bool value) {
    if (value == drawFocusFrame_) return;
    drawFocusFrame_ = value;
    StyleChanged();
}

namespace {
TColor NearestScreenColor(TColor color) {
    return static_cast<TColor>(GetNearestColor(ScreenCompatibleDC(), static_cast<COLORREF>(ColorToRGB(color))));
}
}  // namespace

bool TDBGridEhStyle::GetDataCellHighlightColors(const TDataCellHighlightQueryEh& query, TColor& background,
                                                TColor& fontColor) {
    // The caller's query is copied and filled with this style's selection and display flags, so
    // the caller's values for them do not count.
    TDataCellHighlightQueryEh q = query;
    q.LuminateSelection = luminateSelection_;
    q.RichDisplay = RichDisplay();
    const TColor before = background;
    if (!DataCellHighlight(q, background, fontColor)) return false;
    // Only a background DataCellHighlight actually changed is matched to the nearest screen
    // colour; the three system colours are kept as they are. For example, a blended selection
    // colour is matched, while clHighlight stays clHighlight.
    if (background != before && background != clBtnShadow && background != clHighlight && background != clBtnFace)
        background = NearestScreenColor(background);
    return true;
}

void TDBGridEhStyle::GetFixedCellHighlightColors(TCellKindEh kind, TRowKindEh rowKind, bool selectionActive,
                                                 TColor& background, TColor& fontColor) {
    // Passes this style's selection and display flags along with the caller's cell kind.
    FixedCellHighlight(kind, rowKind, selectionActive, luminateSelection_, RichDisplay(), background, fontColor);
}
