/*
 * Skins edit and combo-box windows by running code around their own message handling:
 * BeforeMessage and AfterMessage wrap the window's default processing, and PaintSkin draws only
 * the border or button over what the control painted itself. For an edit, the two handlers note
 * whether a WM_NCPAINT arrived during a client paint, so the border is not drawn twice; a spin
 * child found while painting gets its own skinner, which the edit's skinner owns and frees.
 * Attaching a combo box reads its style: a non-simple combo has its top child subclassed, so that
 * child's paints and clicks reach EditMessage, while a simple combo's child list gets a scroll-bar
 * skinner. ButtonFrameNow picks the button frame, and PaintSkin draws the frame, the button cell
 * and the centred extra image in that frame.
 */
#include "SkinEditCombo.h"

#include "Encoding.h"

#include "AppSkinForm.h"
#include "SkinBitmapUtils.h"
#include "SkinImageDraw.h"
#include "SkinManage.h"
#include "SkinRangeControls.h"

#include "TypeRegistry.h"

#include <algorithm>

using namespace skinrules;

namespace {

String LowerClass(HWND window) { return LowerCase(WindowClassName(window)); }

}  // namespace

// ---- Edit ----

TSkinEdit::~TSkinEdit() {
    // The pointer is cleared first, then the spin skinner is taken off the form's skinner list
    // before Free, so the form keeps no pointer to the freed object.
    if (UpDown) {
        TSkinControl* spin = UpDown;
        UpDown = nullptr;
        if (Form) Form->Skinners().Remove(spin);
        spin->Free();
    }
}

// A WM_PAINT with no DC in WParam is the edit's own paint; the flags open a round in which
// AfterMessage learns whether a WM_NCPAINT drew the border meanwhile.
bool TSkinEdit::BeforeMessage(TMessage& m) {
    if (m.Msg == WM_PAINT && !m.WParam) {
        clientPainting_ = true;
        borderPainted_ = false;
    }
    return TSkinControl::BeforeMessage(m);
}

void TSkinEdit::AfterMessage(TMessage& m) {
    switch (m.Msg) {
    case WM_PAINT: {
        // The border is skipped only for a DC-less paint during which WM_NCPAINT already drew it;
        // a paint into a given DC (WParam set) has the border drawn into that DC. Both flags are
        // reset in every case.
        const bool drawn = !m.WParam && clientPainting_ && borderPainted_;
        clientPainting_ = borderPainted_ = false;
        if (!drawn) PaintWindow(reinterpret_cast<HDC>(m.WParam));
        break;
    }
    case WM_NCPAINT:
        PaintWindow(nullptr);
        // The border counts as done only while a client paint is in progress, so a WM_NCPAINT on
        // its own never suppresses the next paint's border.
        if (clientPainting_) borderPainted_ = true;
        break;
    case WM_PRINT: PrintBorder(reinterpret_cast<HDC>(m.WParam)); break;
    case SM_PRINTEDIT:
        // The engine's own request: the edit painted into the DC it gives, acknowledged.
        if (m.LParam != SM_MAGIC) {
            TSkinControl::AfterMessage(m);
            break;
        }
        // With a DC in WParam, the default WM_PAINT handling draws the edit's contents into that
        // DC before the request is answered.
        if (m.WParam) {
            TMessage paint{WM_PAINT, m.WParam, 0, 0};
            CallDefault(paint);
        }
        m.Result = SM_MAGIC;
        break;
    default: TSkinControl::AfterMessage(m); break;
    }
}

// Refreshes WindowRect from the live window and draws in window coordinates, with the origin at
// the window's top-left. It uses the caller's DC when one is given, otherwise it borrows the
// window DC, and it releases only a DC it borrowed.
void TSkinEdit::PrintBorder(HDC given) {
    if (!Handle) return;
    RECT w{}, c{};
    GetWindowRect(Handle, &w);
    GetClientRect(Handle, &c);
    WindowRect = TRect(w.left, w.top, w.right, w.bottom);
    RECT r{0, 0, w.right - w.left, w.bottom - w.top};
    HDC dc = given ? given : GetWindowDC(Handle);
    if (!dc) return;
    try {
        // The inner ring, one pixel in and drawn with the DC's current brush, appears only when
        // the window is at least 2 pixels wider and taller than its client. For example, a 100x20
        // window with a 96x16 client has 4 pixels to spare each way, so both rings are drawn.
        if (r.right - c.right >= 2 && r.bottom - c.bottom >= 2) {
            RECT inner = r;
            InflateRect(&inner, -1, -1);
            FrameRect(dc, &inner, static_cast<HBRUSH>(GetCurrentObject(dc, OBJ_BRUSH)));
        }
        FrameLines(dc, r, {SkinData->ButtonShadow});
    } catch (...) {
    }
    if (!given) ReleaseDC(Handle, dc);
}

// Walks the direct children in Z order and attaches the first one whose lower-cased class is the
// up-down class or contains "spin" or "updown". Only one spin is taken, and the destructor frees
// it through UpDown.
void TSkinEdit::FindSpin() {
    for (HWND child = GetTopWindow(Handle); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const String name = LowerClass(child);
        if (name == "msctls_updown32" || name.find("spin") != String::npos || name.find("updown") != String::npos) {
            UpDown = AttachUpDown(child, SkinData, Form, true, false);
            return;
        }
    }
}

void TSkinEdit::PaintSkin(HDC dc, const TRect& rect) {
    // The search runs only while the skin enables spin skinning and no spin is attached yet, so it
    // repeats on every paint until one is found.
    if ((SkinData->SkinControls & SkinBit(xcSpin)) != 0 && !UpDown) FindSpin();
    RECT c{};
    GetClientRect(Handle, &c);
    // rect covers the whole window; a client as wide or as tall as that leaves no border to draw
    // in.
    if (c.right >= rect.Width() || c.bottom >= rect.Height()) return;  // no border: the system's look
    RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
    // The edit may have clipped a DC it was given to its client area.
    const int saved = SaveDC(dc);
    SelectClipRgn(dc, nullptr);
    // The frames stay in the border: a frame over the client's edge would paint over the caret's
    // end pixels while it shows, and its next blink would leave them inverted.
    POINT origin{0, 0};
    ClientToScreen(Handle, &origin);
    RECT window{};
    GetWindowRect(Handle, &window);
    // The border thickness is the smaller of the client's offsets from the window's left and top
    // edges. A client 2 pixels in on both sides gives 2, which draws the shadow colour and one
    // white ring.
    const int border = std::min(origin.x - window.left, origin.y - window.top);
    if (border >= 3) FrameLines(dc, r, {SkinData->ButtonShadow, clWhite, clWhite});
    else if (border == 2) FrameLines(dc, r, {SkinData->ButtonShadow, clWhite});
    else FrameLines(dc, r, {SkinData->ButtonShadow});
    // Restores the clip region and the rest of the caller's DC state saved above.
    RestoreDC(dc, saved);
}

// ---- Combo box ----

class TSkinComBox::TEditHook : public TWindowSubclass {
public:
    explicit TEditHook(TSkinComBox* owner) : owner_(owner) {}

protected:
    // The edit's previous window procedure handles the message first. The owner is then told which
    // message it was, so the combo's repaint follows the edit's own paint; the edit's result is
    // returned unchanged.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        const LRESULT result = CallPrevious(message, wParam, lParam);
        owner_->EditMessage(message);
        return result;
    }

private:
    // Not owned: the owner holds this hook in editHook_ and drops it in ReleaseEdit, which its
    // destructor calls.
    TSkinComBox* owner_;
};

// cbSize must be set before the COMBOBOXINFO queries made through ComboBoxInfoOf.
TSkinComBox::TSkinComBox(TComponent* owner) : TSkinControl(owner) { Info.cbSize = sizeof Info; }

TSkinComBox::~TSkinComBox() { ReleaseEdit(); }

// Drops the edit hook and frees the owned list scroll-bar skinner. The pointer is cleared first,
// so a second call (Unskin followed by the destructor) leaves the bar alone.
void TSkinComBox::ReleaseEdit() {
    editHook_.reset();
    if (ListScrollBar) {
        TSkinControl* bar = ListScrollBar;
        ListScrollBar = nullptr;
        if (Form) Form->Skinners().Remove(bar);
        bar->Free();
    }
}

void TSkinComBox::AttachControl(TAppSkinForm* form, TSkinData* skinData, bool changeColor, TCanvas* canvas) {
    // The Attached guard stops a second attach from hooking the edit again or creating another
    // scroll-bar skinner.
    if (Attached) return;
    TSkinControl::AttachControl(form, skinData, changeColor, canvas);
    AfterAttach();
}

void TSkinComBox::AttachWindow(HWND window, TSkinData* skinData, TAppSkinForm* form, TCanvas* canvas) {
    if (Attached) return;
    TSkinControl::AttachWindow(window, skinData, form, canvas);
    AfterAttach();
}

void TSkinComBox::AfterAttach() {
    if (!Handle) return;
    WndStyle = GetWindowLongPtrW(Handle, GWL_STYLE);
    ListScrollBar = nullptr;
    // The low two style bits give the combo type. Every type except simple treats its top child,
    // if there is one, as the edit; a simple combo skins its list instead.
    if ((WndStyle & 3) != CBS_SIMPLE) {
        EditWnd = GetTopWindow(Handle);
        if (EditWnd) {
            editHook_ = std::make_unique<TEditHook>(this);
            // If subclassing fails, the hook is discarded and the edit runs unwatched.
            if (!editHook_->Attach(EditWnd)) editHook_.reset();
        }
        return;
    }
    if (!ComboBoxInfoOf(Handle, Info)) return;
    ListWnd = Info.hwndList;
    // Only a list that is a child window and not a top-level popup is given a scroll-bar skinner.
    if (ListWnd && (GetWindowLongPtrW(ListWnd, GWL_STYLE) & WS_CHILD) && !IsTopLevelPopup(ListWnd)) {
        // A null result from the registry leaves the list unskinned.
        if (TComponent* bar = CreateComponent("TSkinScrollbarH", nullptr)) {
            ListScrollBar = static_cast<TSkinControl*>(bar);
            ListScrollBar->AttachWindow(ListWnd, SkinData, Form, Canvas);
            if (Form) Form->Skinners().Remove(ListScrollBar);  // this skinner owns it
        }
    }
}

void TSkinComBox::Unskin() {
    ReleaseEdit();
    TSkinControl::Unskin();
}

// Called after the edit has handled the message. A paint of the edit repaints the combo's skin,
// and mouse presses in the edit show the button pressed, as a click on the combo itself would.
void TSkinComBox::EditMessage(UINT message) {
    switch (message) {
    case WM_PAINT: PaintWindow(nullptr); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        ButtonState |= bsPressed;
        Redraw();
        break;
    case WM_LBUTTONUP:
        ButtonState &= ~bsPressed;
        Redraw();
        break;
    default: break;
    }
}

bool TSkinComBox::BeforeMessage(TMessage& m) {
    HDC dc = reinterpret_cast<HDC>(m.WParam);
    if (m.Msg == WM_ERASEBKGND && dc && EditWnd && IsWindowVisible(EditWnd)) {
        // The combo's erase leaves its edit alone: the edit's text stays on the screen, whichever
        // of the two is painted last.
        eraseSaved_ = SaveDC(dc);
        RECT r{};
        GetWindowRect(EditWnd, &r);
        // The edit's screen rectangle is mapped into the combo's client coordinates before it is
        // cut out of the erase DC's clip region.
        MapWindowPoints(nullptr, Handle, reinterpret_cast<POINT*>(&r), 2);
        ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
    }
    const bool goOn = TSkinControl::BeforeMessage(m);
    // When the base class reports that processing stops, the saved DC state is restored at once
    // instead of in the WM_ERASEBKGND branch of AfterMessage.
    if (!goOn) RestoreErase(dc);
    return goOn;
}

void TSkinComBox::RestoreErase(HDC dc) {
    // SaveDC returns 0 on failure, so 0 means nothing is pending. The field is reset either way,
    // so the next erase starts without a saved state.
    if (eraseSaved_ && dc) RestoreDC(dc, eraseSaved_);
    eraseSaved_ = 0;
}

void TSkinComBox::AfterMessage(TMessage& m) {
    switch (m.Msg) {
    // An owner-drawn item paint can cover the button, so the skin is drawn again.
    case WM_DRAWITEM: Redraw(); break;
    case WM_NCPAINT:
        // The client is painted again after the system's own erase of this round: a paint made
        // here at once would be erased by it, the text with it.
        InvalidateRect(Handle, nullptr, TRUE);
        break;
    case WM_ERASEBKGND:
        // Wine erases a combo box with an edit after its paint: the skin goes on again.
        PaintWindow(reinterpret_cast<HDC>(m.WParam));
        // After repainting, the clip the edit was excluded from is put back as it was before
        // BeforeMessage.
        RestoreErase(reinterpret_cast<HDC>(m.WParam));
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        ButtonState |= bsPressed;
        Redraw();
        break;
    case WM_LBUTTONUP:
        ButtonState &= ~bsPressed;
        Redraw();
        break;
    case CM_MOUSEENTER:
        // Entering only sets the hot bit without redrawing; leaving clears it and redraws.
        if (WindowEnabled) ButtonState |= bsHot;
        break;
    case CM_MOUSELEAVE:
        if (WindowEnabled) {
            ButtonState &= ~bsHot;
            Redraw();
        }
        break;
    default: TSkinControl::AfterMessage(m); break;
    }
}

// Refreshes the style, enabled and focus fields on each call, and updates Info when the query
// succeeds; PaintSkin then reads the button rectangle from Info. Pressed (the local flag, the
// system button state or an open list) comes first, then focus on the combo or its edit, or hover,
// then disabled, but only with a ComboButton of style 1. A disabled combo with another button
// style therefore shows frame 1.
int TSkinComBox::ButtonFrameNow() {
    WndStyle = GetWindowLongPtrW(Handle, GWL_STYLE);
    WndExStyle = GetWindowLongPtrW(Handle, GWL_EXSTYLE);
    bool pressed = (ButtonState & bsPressed) != 0;
    if (ComboBoxInfoOf(Handle, Info) && (Info.stateButton & STATE_SYSTEM_PRESSED)) pressed = true;
    if (SendMessageW(Handle, CB_GETDROPPEDSTATE, 0, 0)) pressed = true;
    WindowEnabled = (WndStyle & WS_DISABLED) == 0;
    Focused = GetFocus() == Handle || (EditWnd && GetFocus() == EditWnd);
    const bool buttonMode = SkinData->ComboButton && SkinData->ComboButton->Style == 1;
    if (pressed) return 2;
    if (Focused || (ButtonState & bsHot)) return 4;
    if (buttonMode && !WindowEnabled) return 3;
    return 1;
}

void TSkinComBox::PaintSkin(HDC dc, const TRect& rect) {
    TDataSkinObject* button = SkinData->ComboButton.get();
    // Nothing is drawn without a button image or with an empty rectangle.
    if (!button || button->Image->Empty() || rect.Width() <= 0 || rect.Height() <= 0) return;
    const int state = ButtonFrameNow();
    const bool leftButton = (WndExStyle & WS_EX_LEFTSCROLLBAR) != 0;
    const int buttonWidth = GetSystemMetrics(SM_CXHSCROLL);
    // The default button rectangle comes from the rect size and the system scroll-bar width, on
    // the left under WS_EX_LEFTSCROLLBAR. The system's button rectangle from Info replaces it
    // whenever that rectangle has a width.
    TRectI b = ComboButtonRect(rect.Width(), rect.Height(), buttonWidth, leftButton);
    if (Info.rcButton.right > Info.rcButton.left) {
        // A right-hand button's left edge is clamped to 0 and keeps its width. For example,
        // rcButton left -2 and right 15 becomes 0..17.
        const int x = leftButton ? Info.rcButton.left : std::max<int>(Info.rcButton.left, 0);
        b = {x, Info.rcButton.top, x + (Info.rcButton.right - Info.rcButton.left), Info.rcButton.bottom};
    }
    // Style 1 makes the button at least one scroll thumb tall, frames the whole control in the
    // shadow colour and draws the button cell, with no extra image.
    if (button->Style == 1) {
        b.Bottom = std::max(b.Bottom, b.Top + GetSystemMetrics(SM_CYVTHUMB));
        RECT all{rect.Left, rect.Top, rect.Right, rect.Bottom};
        FrameLines(dc, all, {SkinData->ButtonShadow});
        DrawFrameCell(dc, TRect(b.Left, b.Top, b.Right, b.Bottom), button->FrameCount, state, button->Image);
        return;
    }
    if (button->Style == 2) {
        // Style 2 draws the whole control from one element: the SunkEdge when the button is on the
        // left and SunkEdge exists, otherwise the button element.
        TDataSkinObject* whole = leftButton && SkinData->SunkEdge ? SkinData->SunkEdge.get() : button;
        DrawElement(dc, rect, whole->FrameCount, state, whole);
    } else {
        // Other styles draw the sunk edge over the whole control first, then the button cell on
        // top.
        if (SkinData->SunkEdge) DrawElement(dc, rect, SkinData->SunkEdge->FrameCount, state, SkinData->SunkEdge.get());
        DrawFrameCell(dc, TRect(b.Left, b.Top, b.Right, b.Bottom), button->FrameCount, state, button->Image);
    }
    TDataSkinObject* extra = SkinData->ExtraImages.get();
    // The extra image is drawn centred on the button in the same state frame, with its key colour
    // left out.
    if (extra && !extra->Image->Empty())
        DrawCentred(dc, TRect(b.Left, b.Top, b.Right, b.Bottom), extra->Image, true, extra->FrameCount, state);
}
