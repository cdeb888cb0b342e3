/*
 * Skins tool bars and the tool buttons that carry drop-down menus. For a tool bar, BeforeMessage
 * catches reflected custom-draw notifications and CustomDraw answers them. At the pre-paint stage
 * the skin's tool bar image is stretched over the client area. For each item, PaintToolBarButton
 * picks a button frame from the item state, draws it and may change the text colour.
 * TSkinMenuHolder, used by TSkinToolMenu and TSkinToolBar, holds a menu item read from a published
 * property of the control and has the form's menu painter prepare it. It undoes that on release,
 * unskin or destruction, and a free notification makes it forget a menu destroyed first.
 */
#include "SkinToolBar.h"

#include "AppSkinForm.h"
#include "AppSkinMenu.h"
#include "SkinImageDraw.h"
#include "SkinManage.h"

#include "Messages.h"

#include "Menus.h"

// Does nothing when there is no toolbar image or when the xoToolbarBK option bit is set. Otherwise
// it stretches the whole image over rect once, so the image scales rather than tiles.
void PaintToolBarBackground(TSkinData* skin, HDC dc, const TRect& rect) {
    if (!skin || !skin->Toolbar || skin->Toolbar->Image->Empty()) return;
    if ((skin->Options & SkinBit(xoToolbarBK)) != 0) return;
    TBitmap* g = skin->Toolbar->Image;
    // With HALFTONE stretching the brush origin has to be reset afterwards, which the next line
    // does.
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), g->Canvas()->Handle(), 0, 0, g->Width(),
               g->Height(), SRCCOPY);
}

// Maps custom-draw item state to a frame index of the button image, checked in priority order:
// selected gives 2, focused or hot gives 4, enabled default gives 1, anything else 0. For example,
// a button that is both hot and selected gets 2.
int ToolBarButtonFrame(UINT state) {
    if (state & CDIS_SELECTED) return 2;
    if (state & (CDIS_FOCUS | CDIS_HOT)) return 4;
    if ((state & (CDIS_GRAYED | CDIS_DISABLED)) == 0 && (state & CDIS_DEFAULT)) return 1;
    return 0;
}

// Returns false, leaving the control's own drawing, when there is no button image or the state
// maps to frame 0. textColour is overwritten only when the skin gives a second colour for the
// chosen frame.
bool PaintToolBarButton(TSkinData* skin, HDC dc, const TRect& rect, UINT itemState, COLORREF& textColour) {
    if (!skin || !skin->Buttons || skin->Buttons->Image->Empty()) return false;
    const int frame = ToolBarButtonFrame(itemState);
    if (frame == 0) return false;
    const TDataSkinButton& b = *skin->Buttons;
    if (frame == 1 && b.NormalColour2Given) textColour = static_cast<COLORREF>(ColorToRGB(b.NormalColour2));
    if (frame == 4 && b.MouseOverColour2Given) textColour = static_cast<COLORREF>(ColorToRGB(b.MouseOverColour2));
    if (frame == 2 && b.PressedColour2Given) textColour = static_cast<COLORREF>(ColorToRGB(b.PressedColour2));
    // Insets the rectangle by one pixel on every side, so 0,0,24,22 becomes 1,1,23,21.
    const TRect inner(rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1);
    DrawFitted(dc, inner, b.Image, false, false, b.Trans == 1, 5, frame, b.Margins());
    return true;
}

// ---- Menus held ----

TSkinMenuHolder::~TSkinMenuHolder() { ReleaseMenu(); }

// Releases the held menu first, then lets the base class unskin.
void TSkinMenuHolder::Unskin() {
    ReleaseMenu();
    TSkinControl::Unskin();
}

// Looks up the property name on Control: a TMenu yields its root Items and a TMenuItem is taken as
// it is. Nothing is held when the property gives neither or the form has no menu painter, though
// painter_ is still updated. With withItself, the painter's draw and measure handlers are set only
// where the item has none, so handlers set elsewhere are kept.
void TSkinMenuHolder::HoldMenu(const char* name, bool withItself) {
    // Any earlier menu is released first, so a second HoldMenu replaces the first rather than
    // stacking on it.
    ReleaseMenu();
    TObject* value = GetObjProp(Control, name, nullptr);
    TMenuItem* item = dynamic_cast<TMenuItem*>(value);
    if (auto* menu = dynamic_cast<TMenu*>(value)) item = menu->Items();
    painter_ = Form ? Form->MenuPainter() : nullptr;
    if (!item || !painter_) return;
    item_ = item;
    withItself_ = withItself;
    // The free notification lets Notification clear item_ if the menu is destroyed before this
    // holder.
    item_->FreeNotification(this);
    if (withItself_) {
        if (!item_->OnDrawItem) item_->OnDrawItem = Event<&TSkinMenuPainter::DrawItem>(painter_);
        if (!item_->OnMeasureItem) item_->OnMeasureItem = Event<&TSkinMenuPainter::MeasureItem>(painter_);
    }
    painter_->PrepareItems(item_, true, false, 0);
}

// item_ is cleared before any other step, so a repeated call finds nothing held. A menu that is
// already being destroyed is only detached, and its items are not prepared back.
void TSkinMenuHolder::ReleaseMenu() {
    if (!item_) return;
    TMenuItem* item = item_;
    item_ = nullptr;
    item->RemoveFreeNotification(this);
    if ((item->ComponentState() & csDestroying) != 0) return;
    painter_->PrepareItems(item, false, false, 0);
    // Only handlers still equal to the painter's own are cleared; handlers replaced after HoldMenu
    // stay.
    if (withItself_) {
        if (item->OnDrawItem == Event<&TSkinMenuPainter::DrawItem>(painter_)) item->OnDrawItem = nullptr;
        if (item->OnMeasureItem == Event<&TSkinMenuPainter::MeasureItem>(painter_)) item->OnMeasureItem = nullptr;
    }
}

// Clears item_ without calling ReleaseMenu, so an item being removed is not touched again later.
void TSkinMenuHolder::Notification(TComponent* component, TOperation operation) {
    TSkinControl::Notification(component, operation);
    if (operation == opRemove && component == item_) item_ = nullptr;
}

// Attaches only when not yet attached and BindOwner succeeds. If HoldMenu then finds no item in
// the MenuItem property, Attached stays false.
void TSkinToolMenu::AttachControl(TAppSkinForm* form, TSkinData* skinData, bool /*changeColor*/, TCanvas* canvas) {
    if (Attached || !BindOwner(form, skinData, canvas)) return;
    Register();
    HoldMenu("MenuItem", true);
    if (!HeldItem()) return;  // a button without a menu needs no skinner
    Attached = true;
    SkinState = ssAttached;
}

// ---- Tool bars ----

void TSkinToolBar::AttachControl(TAppSkinForm* form, TSkinData* skinData, bool changeColor, TCanvas* canvas) {
    // The base attach runs first. Only when it succeeded is the Menu property held, and without
    // the painter handlers on the root item.
    TSkinControl::AttachControl(form, skinData, changeColor, canvas);
    if (Attached) HoldMenu("Menu", false);
}

// Reflected custom-draw notifications are answered here and not passed on; every other message
// goes to the base class.
bool TSkinToolBar::BeforeMessage(TMessage& m) {
    if (m.Msg == CN_NOTIFY) {
        // The engine's ready signal (SM_SKINREADY) has the same number and carries no NMHDR.
        const NMHDR* header = ReflectedNotifyHeader(m);
        if (header && header->code == static_cast<UINT>(NM_CUSTOMDRAW)) {
            // The header checked above lies at the start of the NMTBCUSTOMDRAW that LParam points
            // to, so the whole structure is read from there.
            m.Result = CustomDraw(*reinterpret_cast<NMTBCUSTOMDRAW*>(m.LParam));
            return false;
        }
    }
    return TSkinControl::BeforeMessage(m);
}

// Answers each drawing stage. Pre-paint draws the background and asks for per-item notifications,
// item pre-paint draws skinned buttons, and every other stage gets the default reply.
LRESULT TSkinToolBar::CustomDraw(NMTBCUSTOMDRAW& draw) {
    NMCUSTOMDRAW& cd = draw.nmcd;
    switch (cd.dwDrawStage) {
    case CDDS_PREPAINT: {
        RECT c{};
        GetClientRect(Handle, &c);
        PaintToolBarBackground(SkinData, cd.hdc, TRect(c.left, c.top, c.right, c.bottom));
        return CDRF_NOTIFYITEMDRAW;
    }
    case CDDS_ITEMPREPAINT: {
        // Buttons are skinned only while the form is in the skinned state; the background stage
        // above does not check this.
        if (!Form || Form->State != TAppSkinForm::fsSkinned) return CDRF_DODEFAULT;
        COLORREF text = draw.clrText;
        const TRect r(cd.rc.left, cd.rc.top, cd.rc.right, cd.rc.bottom);
        if (!PaintToolBarButton(SkinData, cd.hdc, r, cd.uItemState, text)) return CDRF_DODEFAULT;
        draw.clrText = text;
        // These flags stop the control from drawing its own edges, background and pressed offset
        // over the skin. It still draws the icon and the text, in the colour set just above.
        return CDRF_DODEFAULT | TBCDRF_NOEDGES | TBCDRF_NOBACKGROUND | TBCDRF_NOOFFSET;
    }
    default: return CDRF_DODEFAULT;
    }
}
