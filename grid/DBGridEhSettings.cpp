// A grid's settings objects: the scroll bars (with an external scroll-bar control) and the filter
// row's settings.
#include "DBGridEh.h"

// ---- Scroll-bar settings --------------------------------------------------------------------------

TDBGridEhScrollBar::TDBGridEhScrollBar(TCustomDBGridEh* grid, TScrollBarKindEh kind) : grid_(grid), kind_(kind) {}

// Detaching through SetExtScrollBar(nullptr) puts the external bar's saved window procedure back,
// so the bar stops sending its messages to this object once it is gone.
TDBGridEhScrollBar::~TDBGridEhScrollBar() { SetExtScrollBar(nullptr); }

// Copies only the tracking flag and the visible mode, and leaves the grid, the kind and the
// external bar alone. Any other TPersistent goes to the inherited Assign. The mode goes through
// the virtual setter, so a vertical bar also updates and relays out its grid.
void TDBGridEhScrollBar::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TDBGridEhScrollBar*>(source);
    if (!other) return inherited::Assign(source);
    tracking_ = other->tracking_;
    SetVisibleMode(other->visibleMode_);
}

void TDBGridEhScrollBar::SetVisible(bool value) {
    // true maps to sbAutoShowEh, not sbAlwaysShowEh. So SetVisible(Visible()) on a bar in
    // sbAlwaysShowEh leaves it in sbAutoShowEh.
    SetVisibleMode(value ? sbAutoShowEh : sbNeverShowEh);
    if (extScrollBar_) extScrollBar_->SetVisible(value);
}

void TDBGridEhScrollBar::SetVisibleMode(TScrollBarVisibleModeEh value) { visibleMode_ = value; }

void TVertDBGridEhScrollBar::SetVisibleMode(TScrollBarVisibleModeEh value) {
    // An unchanged mode returns early, so Assign or SetVisible with the same value does not relay
    // out the grid.
    if (value == visibleMode_) return;
    visibleMode_ = value;
    if (Grid()) {
        Grid()->UpdateVertScrollBar();
        Grid()->RelayoutColumns();
    }
}

void TDBGridEhScrollBar::SetExtScrollBar(TWinControl* value) {
    if (value == extScrollBar_) return;
    // At design time the control's window procedure is not hooked, so the check below and the
    // hooking are skipped.
    const bool designing = grid_ && (grid_->ComponentState() & csDesigning) != 0;
    // A control whose WindowProc data is not the control itself already routes its messages
    // through another object's method. Hooking it would chain onto that object, so the attach is
    // refused.
    if (value && !designing &&
        value->WindowProc.Data() != static_cast<void*>(static_cast<TControl*>(value)))
        throw Exception("Possible " + value->Name() + " already attached to the other control.");
    // The old bar gets its saved procedure back before the new one is hooked. Without this it
    // would keep calling into this object.
    if (extScrollBar_) {
        extScrollBar_->WindowProc = savedWndProc_;
        savedWndProc_ = nullptr;
    }
    extScrollBar_ = value;
    if (value) {
        // The grid is told when the control is freed, so it can clear the pointer before it
        // dangles.
        if (grid_) value->FreeNotification(grid_);
        if (!designing) {
            savedWndProc_ = value->WindowProc;
            value->WindowProc = Event<&TDBGridEhScrollBar::ScrollBarWndProc>(this);
        }
        // A newly attached bar takes the settings' visibility at once.
        value->SetVisible(Visible());
    }
    // No relayout while the grid is being destroyed or has no window yet. This covers the call
    // from the destructor.
    if (grid_ && !(grid_->ComponentState() & csDestroying) && grid_->HandleAllocated()) {
        if (kind_ == sbVerticalEh) grid_->UpdateVertScrollBar();
        grid_->RelayoutColumns();
    }
}

void TDBGridEhScrollBar::ScrollBarWndProc(TMessage& message) {
    // The bar stands in for the grid's own: its notification scrolls the grid, which then puts the
    // bar's thumb where the data are (never re-entered while the grid scrolls).
    if (grid_ && !forwarding_ && (message.Msg == CN_HSCROLL || message.Msg == CN_VSCROLL)) {
        forwarding_ = true;
        try {
            const int code = LOWORD(message.WParam);
            // The high word is read as a signed 16-bit position, which limits it to -32768..32767.
            int pos = static_cast<short>(HIWORD(message.WParam));
            // For thumb drags the 16-bit position is replaced by the control's 32-bit track
            // position, when the control has a window and the query succeeds.
            if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
                SCROLLINFO info{};
                info.cbSize = sizeof info;
                info.fMask = SIF_TRACKPOS;
                if (extScrollBar_ && extScrollBar_->HandleAllocated() &&
                    ::GetScrollInfo(extScrollBar_->WindowHandle(), SB_CTL, &info))
                    pos = info.nTrackPos;
            }
            grid_->ExternalScrollBarScroll(kind_, code, pos);
        } catch (...) {
            forwarding_ = false;
            throw;
        }
        forwarding_ = false;
        // A handled notification returns 0 and does not reach the control's own procedure.
        message.Result = 0;
        return;
    }
    // Every other message, and a scroll notification arriving while the grid is already scrolling,
    // goes on to the control's procedure.
    if (savedWndProc_) savedWndProc_(message);
}

bool TDBGridEhScrollBar::IsScrollBarVisible() {
    // With an external bar, only that control's Visible counts. Otherwise the grid's window style
    // bit (WS_VSCROLL or WS_HSCROLL) decides, and a grid without a window reports false.
    if (extScrollBar_) return extScrollBar_->Visible();
    if (!Visible() || !grid_ || !grid_->HandleAllocated()) return false;
    const LONG_PTR style = GetWindowLongPtrW(grid_->WindowHandle(), GWL_STYLE);
    return (style & (kind_ == sbVerticalEh ? WS_VSCROLL : WS_HSCROLL)) != 0;
}

bool TDBGridEhScrollBar::GetScrollInfo(SCROLLINFO& info) {
    // The caller fills cbSize and fMask. The query reads the external control (SB_CTL) or the
    // grid's own bar of this kind.
    if (extScrollBar_) return ::GetScrollInfo(extScrollBar_->Handle(), SB_CTL, &info) != 0;
    if (!grid_) return false;
    return ::GetScrollInfo(grid_->Handle(), kind_ == sbVerticalEh ? SB_VERT : SB_HORZ, &info) != 0;
}

// ---- TSTDBGridEhFilter ------------------------------------------------------------------------------

void TSTDBGridEhFilter::Assign(TPersistent* source) {
    // Copies the local flag and visibility but not the update count. Visibility goes through the
    // setter so the grid relays out its columns.
    auto* other = dynamic_cast<TSTDBGridEhFilter*>(source);
    if (!other) return inherited::Assign(source);
    local_ = other->local_;
    SetVisible(other->visible_);
}

void TSTDBGridEhFilter::SetVisible(bool value) {
    // Only a real change relays out the grid, and only if a grid is set.
    if (value == visible_) return;
    visible_ = value;
    if (grid_) grid_->RelayoutColumns();
}
