/*
 * Wraps the Windows status bar, tool bar, rebar (cool bar), tree view, tab control (page control)
 * and progress bar as components. Their properties live in fields and are sent to the native
 * window with Perform while a handle exists. Properties that only take effect as window styles are
 * read in CreateParams, so their setters recreate the window, and the CreateWnd overrides send the
 * kept state again. Panels, bands, tool buttons, tree nodes and tab sheets hold a pointer to their
 * container and report changes to it, and the container rebuilds or updates the native items in
 * its own order. Native items carry a pointer or command number back to their object, which the
 * notification handlers use. RegisterComCtrlsClasses registers the classes and their streamed
 * properties once.
 */
#include "ComCtrls.h"

#include "Menus.h"
#include "StdCtrls.h"
#include "TypeRegistry.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

// ---- TStatusPanel -----------------------------------------------------------------------------------

void TStatusPanel::Assign(TPersistent* source) {
    // Copies the four panel fields directly, then reports one change for this panel; any other
    // source goes to the inherited Assign.
    if (auto* panel = dynamic_cast<TStatusPanel*>(source)) {
        text_ = panel->text_;
        width_ = panel->width_;
        alignment_ = panel->alignment_;
        bevel_ = panel->bevel_;
        Changed(false);
        return;
    }
    inherited::Assign(source);
}

void TStatusPanel::SetText(const String& value) {
    if (text_ == value)
        return;
    text_ = value;
    Changed(false);
}

void TStatusPanel::SetWidth(int value) {
    if (width_ == value)
        return;
    width_ = value;
    // Only the width change passes true, since the part edges, which UpdatePanels sends only when
    // it gets no item, depend on every panel's width.
    Changed(true);
}

void TStatusPanel::SetAlignment(TAlignment value) {
    if (alignment_ == value)
        return;
    alignment_ = value;
    Changed(false);
}

void TStatusPanel::SetBevel(TStatusPanelBevel value) {
    if (bevel_ == value)
        return;
    bevel_ = value;
    Changed(false);
}

// ---- TStatusPanels ----------------------------------------------------------------------------------

TStatusPanels::TStatusPanels(TStatusBar* statusBar)
    : TCollection(TCollectionItemClass::Of<TStatusPanel>()), statusBar_(statusBar) {}

TPersistent* TStatusPanels::GetOwner() const {
    // Returns the status bar given at construction, which also receives every item change through
    // Update.
    return statusBar_;
}

void TStatusPanels::Update(TCollectionItem* item) {
    // Hands the changed item to UpdatePanels, where a null item resends the parts and every text.
    statusBar_->UpdatePanels(static_cast<TStatusPanel*>(item));
}

// ---- TStatusBar -------------------------------------------------------------------------------------

TStatusBar::TStatusBar(TComponent* owner) : TWinControl(owner), panels_(std::make_unique<TStatusPanels>(this)) {
    // Default look: opaque, button-face colour, 19 pixels high and docked at the bottom of its
    // parent.
    SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque});
    SetColor(clBtnFace);
    SetBounds(0, 0, 200, 19);
    SetAlign(alBottom);
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::CreateParams(TCreateParams& params) {
    inherited::CreateParams(params);
    CreateSubClass(params, STATUSCLASSNAMEW);
    // CCS_NOPARENTALIGN and CCS_NORESIZE keep the common control from placing and sizing itself,
    // so the component's own Align and bounds decide where it sits.
    params.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NOMOVEY;
    // The size grip is a creation style only, which is why SetSizeGrip recreates the window.
    if (sizeGrip_)
        params.Style |= SBARS_SIZEGRIP;
}

void TStatusBar::CreateWnd() {
    inherited::CreateWnd();
    // A new window knows no panels yet, so the mode, the parts and every text are sent.
    UpdatePanels(nullptr);
}

void TStatusBar::SetSimplePanel(bool value) {
    if (simplePanel_ == value)
        return;
    simplePanel_ = value;
    // Without a window the flag is only kept; CreateWnd applies it.
    if (HandleAllocated())
        UpdatePanels(nullptr);
}

void TStatusBar::SetSimpleText(const String& value) {
    if (simpleText_ == value)
        return;
    simpleText_ = value;
    // In multi-panel mode the text is only stored; UpdatePanels sends it once SimplePanel is
    // switched on.
    if (HandleAllocated() && simplePanel_) {
        const std::wstring wide = ToWide(value);
        Perform(SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(wide.c_str()));
    }
}

void TStatusBar::SetSizeGrip(bool value) {
    if (sizeGrip_ == value)
        return;
    sizeGrip_ = value;
    RecreateWnd();
}

void TStatusBar::UpdatePanel(int index) {
    const TStatusPanel* panel = panels_->Items(index);
    // A tab before the text centres it, two tabs put it at the right.
    String text = panel->Text();
    if (panel->Alignment() == taCenter)
        text = "\t" + text;
    else if (panel->Alignment() == taRightJustify)
        text = "\t\t" + text;
    // The part index fills the low bits of wParam and the drawing flags are ORed above it;
    // pbLowered adds no flag and keeps the default sunken border.
    WPARAM flags = static_cast<WPARAM>(index);
    if (panel->Bevel() == pbNone)
        flags |= SBT_NOBORDERS;
    else if (panel->Bevel() == pbRaised)
        flags |= SBT_POPOUT;
    const std::wstring wide = ToWide(text);
    Perform(SB_SETTEXTW, flags, reinterpret_cast<LPARAM>(wide.c_str()));
}

void TStatusBar::UpdatePanels(TStatusPanel* item) {
    // Without a window nothing is sent; CreateWnd calls this again with no item.
    if (!HandleAllocated())
        return;
    // The simple mode is always set first; in simple mode only the SB_SIMPLEID text is sent and
    // the parts are left untouched.
    Perform(SB_SIMPLE, simplePanel_ ? TRUE : FALSE);
    if (simplePanel_) {
        const std::wstring wide = ToWide(simpleText_);
        Perform(SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(wide.c_str()));
        return;
    }
    // A single changed panel only needs its text and border again; width changes go through the
    // no-item path below.
    if (item) {
        UpdatePanel(item->Index());
        return;
    }
    const int count = panels_->Count();
    // One edge per part, each the right end of its part in client pixels, and the last stays -1 so
    // it reaches the bar's right edge. Widths 50, 80, 60 give edges 50, 130, -1, so the last
    // panel's own width is not used. With no panels the vector still holds one -1, a single part.
    std::vector<int> edges(static_cast<std::size_t>(std::max(count, 1)), -1);
    int right = 0;
    for (int i = 0; i + 1 < count; ++i) {
        right += panels_->Items(i)->Width();
        edges[static_cast<std::size_t>(i)] = right;
    }
    Perform(SB_SETPARTS, static_cast<WPARAM>(edges.size()), reinterpret_cast<LPARAM>(edges.data()));
    // Texts follow the parts, since SB_SETTEXT addresses the parts by index.
    for (int i = 0; i < count; ++i)
        UpdatePanel(i);
}

String TStatusBar::PanelTextShown(int index) {
    // Reads back what the window holds for the part rather than the panel's Text; empty without a
    // window.
    if (!HandleAllocated())
        return String();
    // The low word of the reply is the length in characters, the high word holds drawing flags;
    // one more slot is kept for the terminating null.
    const auto length = LOWORD(Perform(SB_GETTEXTLENGTHW, static_cast<WPARAM>(index)));
    std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
    Perform(SB_GETTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    return FromWide(buffer.c_str());
}

// ---- TToolButton ------------------------------------------------------------------------------------

class TToolButtonActionLink : public TControlActionLink {
public:
    explicit TToolButtonActionLink(TToolButton* button) : TControlActionLink(button) {}
    TToolButton* Button() const { return static_cast<TToolButton*>(Control()); }
    // The action's Checked and ImageIndex go through the button's own setters, so they start the
    // same tool bar updates as a direct set.
    void SetChecked(bool value) override { Button()->SetDown(value); }
    void SetImageIndex(int value) override { Button()->SetImageIndex(value); }

protected:
    bool ClientHasDefault(TLinkedProperty property) const override {
        // Tells the link whether the button still holds its default for a property: not down for
        // Checked, a negative index for ImageIndex; other properties are left to the control link.
        switch (property) {
        case TLinkedProperty::Checked: return !Button()->Down();
        case TLinkedProperty::ImageIndex: return Button()->ImageIndex() < 0;
        default: return TControlActionLink::ClientHasDefault(property);
        }
    }
};

TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner) {
    // The 23 by 22 size is the default; SetStyle treats a width of exactly 23 as this default.
    SetControlStyle(TControlStyle{csSetCaption});
    SetBounds(0, 0, 23, 22);
}

TToolButton::~TToolButton() {
    // The action link goes first, then the tool bar drops the button from its list and rebuilds
    // unless it is being destroyed itself.
    actionLink_.reset();
    if (toolBar_)
        toolBar_->ButtonRemoved(this);
    toolBar_ = nullptr;
}

TBasicAction* TToolButton::Action() const {
    return LinkedAction(actionLink_.get());
}

void TToolButton::SetAction(TBasicAction* value) {
    SetLinkedAction(actionLink_, this, value);
}

void TToolButton::SetParent(TWinControl* parent) {
    if (parent == Parent())
        return;
    if (toolBar_) {
        // toolBar_ is cleared before ButtonRemoved: the bar's CM_CONTROLCHANGE handling only acts
        // on a button whose toolBar_ is that bar, so the removal is not repeated when the parent
        // changes.
        TToolBar* old = toolBar_;
        toolBar_ = nullptr;
        old->ButtonRemoved(this);
    }
    inherited::SetParent(parent);
    // Only a TToolBar parent adopts the button; ButtonInserted gives it a command number and
    // rebuilds the native buttons.
    if (auto* bar = dynamic_cast<TToolBar*>(parent)) {
        toolBar_ = bar;
        bar->ButtonInserted(this);
    }
}

void TToolButton::SetBounds(int left, int top, int width, int height) {
    // Compared before the inherited call, since afterwards Width() already holds the new value; a
    // move or height change alone starts nothing.
    const bool resized = width != Width();
    inherited::SetBounds(left, top, width, height);
    // A separator's width is its own; other sizes come from the window.
    if (resized && !settingBounds_ && (style_ == tbsSeparator || style_ == tbsDivider))
        Changed(true);
}

int TToolButton::Index() const {
    // Position in the bar's list, which RebuildButtons also uses as the native order, so it is the
    // TB_GETITEMRECT index too; -1 when not on a bar.
    if (!toolBar_)
        return -1;
    const auto& buttons = toolBar_->buttons_;
    const auto it = std::find(buttons.begin(), buttons.end(), this);
    return it == buttons.end() ? -1 : static_cast<int>(it - buttons.begin());
}

void TToolButton::Changed(bool layout) {
    // Nothing to update off a bar. A layout change rebuilds every native button; a state change
    // only resends this button's TBSTATE bits.
    if (!toolBar_)
        return;
    if (layout)
        toolBar_->RebuildButtons();
    else
        toolBar_->UpdateButtonState(this);
}

void TToolButton::SetStyle(TToolButtonStyle value) {
    if (style_ == value)
        return;
    style_ = value;
    // A separator keeps any width that was set; only the default 23 is narrowed to 8 pixels.
    // settingBounds_ stops SetBounds from rebuilding here, as Changed(true) below rebuilds once.
    if ((value == tbsSeparator || value == tbsDivider) && Width() == 23) {
        settingBounds_ = true;
        SetWidth(8);
        settingBounds_ = false;
    }
    Changed(true);
}

void TToolButton::SetImageIndex(int value) {
    // The image index becomes the native iBitmap, which only a rebuild sets.
    if (imageIndex_ == value)
        return;
    imageIndex_ = value;
    Changed(true);
}

void TToolButton::SetDropdownMenu(TPopupMenu* value) {
    if (dropdownMenu_ == value)
        return;
    // The free notification moves to the new menu, so Notification can clear dropdownMenu_ when
    // that menu is freed.
    if (dropdownMenu_)
        dropdownMenu_->RemoveFreeNotification(this);
    dropdownMenu_ = value;
    if (dropdownMenu_)
        dropdownMenu_->FreeNotification(this);
}

void TToolButton::SetDown(bool value) {
    if (down_ == value)
        return;
    down_ = value;
    // The walk stops at the first neighbour that is not a grouped check button. With A, B, C
    // grouped checks, D a plain button and E a grouped check, setting C down pops up B and A but
    // not E. Neighbours get false, so they start no walk of their own.
    if (value && grouped_ && toolBar_) {
        // The other checked buttons of the group (the adjacent grouped check buttons) pop up.
        const int index = Index();
        for (int i = index - 1; i >= 0 && toolBar_->buttons_[i]->grouped_ &&
                                toolBar_->buttons_[i]->style_ == tbsCheck;
             --i)
            toolBar_->buttons_[i]->SetDown(false);
        for (int i = index + 1; i < toolBar_->ButtonCount() && toolBar_->buttons_[i]->grouped_ &&
                                toolBar_->buttons_[i]->style_ == tbsCheck;
             ++i)
            toolBar_->buttons_[i]->SetDown(false);
    }
    // Down only changes TBSTATE_CHECKED, so the state message is enough.
    Changed(false);
}

void TToolButton::SetGrouped(bool value) {
    if (grouped_ == value)
        return;
    grouped_ = value;
    // Grouping sets BTNS_GROUP in fsStyle, which only a rebuild sends.
    Changed(true);
}

void TToolButton::SetWrap(bool value) {
    if (wrap_ == value)
        return;
    wrap_ = value;
    // Wrap is a state bit (TBSTATE_WRAP) and goes through TB_SETSTATE.
    Changed(false);
}

void TToolButton::SetAutoSize(bool value) {
    if (autoSize_ == value)
        return;
    autoSize_ = value;
    Changed(true);
}

void TToolButton::Click() {
    // An action handles the click only when no OnClick is set and its Execute reports success;
    // otherwise the inherited click runs.
    if (!OnClick && actionLink_ && actionLink_->Execute(this))
        return;
    inherited::Click();
}

void TToolButton::Notification(TComponent* component, TOperation operation) {
    inherited::Notification(component, operation);
    // Clears the menu pointer when that menu is freed, the counterpart of the notification set in
    // SetDropdownMenu.
    if (operation == opRemove && static_cast<TComponent*>(dropdownMenu_) == component)
        dropdownMenu_ = nullptr;
}

void TToolButton::CMTextChanged(TMessage& m) {
    inherited::CMTextChanged(m);
    // The caption can change the button's width, so a new caption rebuilds.
    Changed(true);
}

void TToolButton::CMEnabledChanged(TMessage& m) {
    inherited::CMEnabledChanged(m);
    // Enabled is only a state bit.
    Changed(false);
}

void TToolButton::CMVisibleChanged(TMessage& m) {
    inherited::CMVisibleChanged(m);
    // Visibility is a state bit too (TBSTATE_HIDDEN), but the bar rebuilds so every button's
    // bounds are copied again.
    Changed(true);
}

// ---- TToolBar ---------------------------------------------------------------------------------------

TToolBar::TToolBar(TComponent* owner) : TWinControl(owner) {
    // The window captures the mouse and reports clicks itself.
    SetControlStyle(TControlStyle{csAcceptsControls, csDoubleClicks, csSetCaption});
    SetBounds(0, 0, 150, 29);
    SetAlign(alTop);
    SetColor(clBtnFace);
}

TToolBar::~TToolBar() {
    // A button freed after the bar finds toolBar_ null and does not call back into it.
    for (TToolButton* button : buttons_)
        button->toolBar_ = nullptr;
    buttons_.clear();
    imageLink_.reset();
    // Undoes the free notification taken on the image list through the link.
    if (images_)
        images_->RemoveFreeNotification(this);
}

TToolButton* TToolBar::Buttons(int index) const {
    if (index < 0 || index >= ButtonCount())
        throw EListError("Tool bar '" + Name() + "': button index " + std::to_string(index) + " out of bounds");
    return buttons_[static_cast<std::size_t>(index)];
}

TToolButton* TToolBar::FindButton(int command) const {
    // Each insertion takes a new number from nextCommand_, so at most one listed button matches.
    for (TToolButton* button : buttons_)
        if (button->command_ == command)
            return button;
    return nullptr;
}

void TToolBar::SetButtonWidth(int value) {
    if (buttonWidth_ == value)
        return;
    // Button sizes are sent only during a rebuild, so one is started.
    buttonWidth_ = value;
    RebuildButtons();
}

void TToolBar::SetButtonHeight(int value) {
    if (buttonHeight_ == value)
        return;
    buttonHeight_ = value;
    RebuildButtons();
}

void TToolBar::SetImages(TCustomImageList* value) {
    if (images_ == value)
        return;
    // The link is made on first use and wired to ImagesChanged; Follow points it at the new list.
    if (!imageLink_) {
        imageLink_ = std::make_unique<TChangeLink>();
        imageLink_->OnChange = Event<&TToolBar::ImagesChanged>(this);
    }
    imageLink_->Follow(this, value);
    images_ = value;
    // Called here as well, so the new list, or none, is sent at once.
    ImagesChanged(this);
}

void TToolBar::ImagesChanged(TObject*) {
    // Without a window CreateWnd sends the list later.
    if (!HandleAllocated())
        return;
    // The rebuild comes after, since it takes the bitmap size from the list.
    Perform(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_ ? images_->Handle() : nullptr));
    RebuildButtons();
}

void TToolBar::SetShowCaptions(bool value) {
    if (showCaptions_ == value)
        return;
    showCaptions_ = value;
    // Recreating runs CreateWnd, whose rebuild adds the buttons with or without caption strings.
    RecreateWnd();
}

void TToolBar::SetList(bool value) {
    if (list_ == value)
        return;
    list_ = value;
    // TBSTYLE_LIST and the other style flags are read only in CreateParams, hence the recreation
    // in these setters.
    RecreateWnd();
}

void TToolBar::SetFlat(bool value) {
    if (flat_ == value)
        return;
    flat_ = value;
    RecreateWnd();
}

void TToolBar::SetTransparent(bool value) {
    if (transparent_ == value)
        return;
    transparent_ = value;
    RecreateWnd();
}

void TToolBar::SetWrapable(bool value) {
    if (wrapable_ == value)
        return;
    wrapable_ = value;
    RecreateWnd();
}

void TToolBar::SetAutoSize(bool value) {
    if (autoSize_ == value)
        return;
    autoSize_ = value;
    // The rebuild ends in UpdateButtonBounds, which applies AutoSize to the bar's height.
    RebuildButtons();
}

void TToolBar::CreateParams(TCreateParams& params) {
    inherited::CreateParams(params);
    CreateSubClass(params, TOOLBARCLASSNAMEW);
    // The common control neither aligns nor sizes itself, so Align and bounds stay with the
    // component; CCS_NODIVIDER drops the highlight line at its top.
    params.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER | WS_CLIPCHILDREN;
    if (flat_)
        params.Style |= TBSTYLE_FLAT;
    if (transparent_)
        params.Style |= TBSTYLE_TRANSPARENT;
    if (list_)
        params.Style |= TBSTYLE_LIST;
    if (wrapable_)
        params.Style |= TBSTYLE_WRAPABLE;
}

void TToolBar::CreateWnd() {
    inherited::CreateWnd();
    // TB_BUTTONSTRUCTSIZE must come before any button is added; DRAWDDARROWS splits a drop-down
    // button into body and arrow, and the arrow sends TBN_DROPDOWN, handled in CNNotify.
    Perform(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    Perform(TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    if (images_)
        Perform(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_->Handle()));
    // Buttons inserted before the window existed are added now.
    RebuildButtons();
}

void TToolBar::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_ERASEBKGND:  // the window paints its own (or, transparent, its parent's) background
        return DefaultHandler(m);
    // An LParam of 0 is treated as the control leaving; only a button still pointing at this bar
    // is removed, and its toolBar_ is cleared first.
    case CM_CONTROLCHANGE: {
        auto* button = dynamic_cast<TToolButton*>(reinterpret_cast<TControl*>(m.WParam));
        if (button && m.LParam == 0 && button->toolBar_ == this) {
            button->toolBar_ = nullptr;
            ButtonRemoved(button);
        }
        return inherited::Dispatch(m);
    }
    default:
        return inherited::Dispatch(m);
    }
}

void TToolBar::CMDialogChar(TMessage& m) {
    // Accelerators are looked for only when captions show and the bar is enabled and showing,
    // among visible, enabled buttons; the first match is clicked and the character marked handled.
    if (showCaptions_ && Enabled() && Showing()) {
        for (TToolButton* button : buttons_) {
            if (button->Visible() && button->Enabled() && IsAccel(static_cast<wchar_t>(m.WParam), button->Caption())) {
                button->Click();
                m.Result = 1;
                return;
            }
        }
    }
    inherited::CMDialogChar(m);
}

void TToolBar::ButtonInserted(TToolButton* button) {
    // A second insert of the same button is ignored and it keeps its command number.
    if (std::find(buttons_.begin(), buttons_.end(), button) != buttons_.end())
        return;
    // The number becomes the native idCommand, which WM_COMMAND and TBN_DROPDOWN report and
    // FindButton matches.
    button->command_ = nextCommand_++;
    buttons_.push_back(button);
    RebuildButtons();
}

void TToolBar::ButtonRemoved(TToolButton* button) {
    const auto it = std::find(buttons_.begin(), buttons_.end(), button);
    if (it == buttons_.end())
        return;
    buttons_.erase(it);
    // A bar being destroyed does not rebuild for each departing button.
    if (!(ComponentState() & csDestroying))
        RebuildButtons();
}

BYTE TToolBar::ButtonState(TToolButton* button) const {
    // Maps the button's flags onto TBSTATE bits, used both by the rebuild and by TB_SETSTATE.
    BYTE state = 0;
    if (button->Enabled())
        state |= TBSTATE_ENABLED;
    if (button->Down())
        state |= TBSTATE_CHECKED;
    if (!button->Visible())
        state |= TBSTATE_HIDDEN;
    if (button->Wrap())
        state |= TBSTATE_WRAP;
    return state;
}

void TToolBar::RebuildButtons() {
    // Skipped without a window, while loading (Loaded rebuilds once) or destroying, and a call
    // made during a rebuild returns at once.
    if (!HandleAllocated() || rebuilding_ || (ComponentState() & (csLoading | csDestroying)))
        return;
    rebuilding_ = true;
    // On an exception rebuilding_ is reset before rethrowing, so later rebuilds are not blocked.
    try {
        Perform(WM_SETREDRAW, FALSE);
        // Native buttons are deleted from the front until none is left, then added again in
        // buttons_ order, so list and native indexes match.
        while (Perform(TB_BUTTONCOUNT) > 0)
            Perform(TB_DELETEBUTTON, 0);
        // Without an image list the bitmap size is 0 by 0.
        Perform(TB_SETBITMAPSIZE, 0,
                MAKELONG(images_ ? images_->Width() : 0, images_ ? images_->Height() : 0));
        // captions_ gets its final length before any pointer is taken, so no reallocation moves
        // the strings, and as a member it keeps them after this function returns.
        captions_.assign(buttons_.size(), std::wstring());
        std::vector<TBBUTTON> native(buttons_.size());
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            TToolButton* button = buttons_[i];
            TBBUTTON& b = native[i];
            b.idCommand = button->command_;
            b.fsState = ButtonState(button);
            switch (button->Style()) {
            case tbsSeparator:
            case tbsDivider:
                // For a separator iBitmap carries its width in pixels, not an image; the continue
                // skips the AutoSize, image and caption steps.
                b.fsStyle = BTNS_SEP;
                b.iBitmap = button->Width();
                b.iString = -1;
                continue;
            case tbsCheck:
                b.fsStyle = BTNS_CHECK | (button->Grouped() ? BTNS_GROUP : 0);
                break;
            case tbsDropDown:
                b.fsStyle = BTNS_DROPDOWN;
                break;
            case tbsButton:
                b.fsStyle = BTNS_BUTTON;
                break;
            }
            if (button->AutoSize())
                b.fsStyle |= BTNS_AUTOSIZE;
            // No image list or a negative index both show no image.
            b.iBitmap = images_ && button->ImageIndex() >= 0 ? button->ImageIndex() : I_IMAGENONE;
            if (showCaptions_) {
                captions_[i] = ToWide(button->Caption());
                b.iString = reinterpret_cast<INT_PTR>(captions_[i].c_str());
            } else {
                b.iString = -1;
            }
        }
        // TB_ADDBUTTONS is not sent for an empty bar.
        if (!native.empty())
            Perform(TB_ADDBUTTONSW, native.size(), reinterpret_cast<LPARAM>(native.data()));
        // ButtonWidth is the least width: a longer caption widens its button.
        Perform(TB_SETBUTTONSIZE, 0, MAKELONG(buttonWidth_, buttonHeight_));
        Perform(TB_SETBUTTONWIDTH, 0, MAKELONG(buttonWidth_, 0));
        // TB_AUTOSIZE lets the window lay the buttons out again with the new sizes.
        Perform(TB_AUTOSIZE);
        Perform(WM_SETREDRAW, TRUE);
        Invalidate();
    } catch (...) {
        rebuilding_ = false;
        throw;
    }
    rebuilding_ = false;
    // The native rects are copied into the buttons only after the rebuild guard is cleared.
    UpdateButtonBounds();
}

void TToolBar::UpdateButtonState(TToolButton* button) {
    // During a rebuild the states are written into the new buttons anyway.
    if (!HandleAllocated() || rebuilding_)
        return;
    // The window finds the button by its command number here, not by index.
    Perform(TB_SETSTATE, static_cast<WPARAM>(button->command_), MAKELONG(ButtonState(button), 0));
}

TRect TToolBar::ButtonRect(TToolButton* button) {
    // A null button, a button not on this bar, a missing window or a failed TB_GETITEMRECT all
    // give an empty rect.
    const int index = button ? button->Index() : -1;
    if (!HandleAllocated() || index < 0)
        return TRect();
    RECT r{};
    if (!Perform(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)))
        return TRect();
    return FromWinRect(r);
}

void TToolBar::UpdateButtonBounds() {
    // bottom collects the lowest button edge: two rows of 22-pixel buttons from 0 give 44, the
    // height AutoSize then sets.
    int bottom = 0;
    for (TToolButton* button : buttons_) {
        const TRect r = ButtonRect(button);
        // An empty rect leaves the button's bounds as they are.
        if (r.IsEmpty())
            continue;
        // settingBounds_ keeps these copies from being taken as size changes that would start
        // another rebuild.
        button->settingBounds_ = true;
        button->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        button->settingBounds_ = false;
        bottom = std::max(bottom, r.Bottom);
    }
    // A bar docked left or right keeps its height.
    if (autoSize_ && bottom > 0 && Align() != alLeft && Align() != alRight)
        SetHeight(bottom);
}

void TToolBar::ShowDropdownMenu(TToolButton* button) {
    if (!button || !button->DropdownMenu())
        return;
    const TRect r = ButtonRect(button);
    // The menu opens at the button's lower left corner, turned from bar client into screen
    // coordinates.
    const TPoint at = ClientToScreen(Point(r.Left, r.Bottom));
    button->DropdownMenu()->SetPopupComponent(button);
    button->DropdownMenu()->Popup(at.X, at.Y);
}

void TToolBar::CNCommand(TMessage& m) {
    // The low word of wParam is the command number given in ButtonInserted.
    if (TToolButton* button = FindButton(LOWORD(m.WParam))) {
        if (button->Style() == tbsCheck) {
            // The window toggled the button: take its state.
            button->SetDown((Perform(TB_GETSTATE, static_cast<WPARAM>(button->command_)) & TBSTATE_CHECKED) != 0);
        }
        button->Click();
    }
}

void TToolBar::CNNotify(TMessage& m, NMHDR& header) {
    if (header.code == TBN_DROPDOWN) {
        // iItem holds the command number of the button whose arrow was pressed; TBDDRET_DEFAULT
        // tells the window the drop-down was handled.
        const auto& info = reinterpret_cast<const NMTOOLBARW&>(header);
        ShowDropdownMenu(FindButton(info.iItem));
        m.Result = TBDDRET_DEFAULT;
    }
}

void TToolBar::Loaded() {
    inherited::Loaded();
    // RebuildButtons returns at once while csLoading is set, so this is the first full rebuild for
    // streamed buttons.
    RebuildButtons();
}

void TToolBar::Notification(TComponent* component, TOperation operation) {
    inherited::Notification(component, operation);
    if (operation == opRemove && static_cast<TComponent*>(images_) == component) {
        // The freed list is taken from the window before the rebuild reads images_ again.
        images_ = nullptr;
        if (HandleAllocated() && !(ComponentState() & csDestroying)) {
            Perform(TB_SETIMAGELIST, 0, 0);
            RebuildButtons();
        }
    }
}

// ---- TCoolBand, TCoolBands --------------------------------------------------------------------------

TCoolBand::~TCoolBand() {
    // Undoes the free notification SetControl gave the bar, when the band is still in a cool bar's
    // collection.
    if (control_)
        if (TCoolBar* bar = CoolBar())
            control_->RemoveFreeNotification(bar);
}

TCoolBar* TCoolBand::CoolBar() const {
    // The bar is the owner of the band's collection; a band outside a TCoolBands has none.
    auto* bands = dynamic_cast<TCoolBands*>(Collection());
    return bands ? static_cast<TCoolBar*>(bands->GetOwner()) : nullptr;
}

void TCoolBand::Assign(TPersistent* source) {
    if (auto* band = dynamic_cast<TCoolBand*>(source)) {
        // Fields are copied without their setters' change reports, and one change is reported at
        // the end.
        visible_ = band->visible_;
        break_ = band->break_;
        fixedSize_ = band->fixedSize_;
        minHeight_ = band->minHeight_;
        minWidth_ = band->minWidth_;
        width_ = band->width_;
        text_ = band->text_;
        color_ = band->color_;
        // SetControl moves the control: when both bands are in the same bar, the source band loses
        // it, since one control is held by one band only.
        SetControl(band->control_);
        Changed(false);
        return;
    }
    inherited::Assign(source);
}

void TCoolBand::SetControl(TWinControl* value) {
    if (control_ == value)
        return;
    TCoolBar* bar = CoolBar();
    // Without a bar the control is only stored, neither reparented nor registered for free
    // notification.
    if (value && bar) {
        // A control is held by one band only.
        if (TCoolBand* other = bar->Bands()->FindBand(value); other && other != this)
            other->SetControl(nullptr);
        // The control becomes a child of the bar, which FillBandInfo checks before passing its
        // window to the band.
        if (value->Parent() != bar)
            value->SetParent(bar);
        // Registered with the bar, whose Notification then releases the band when the control is
        // freed.
        value->FreeNotification(bar);
    }
    control_ = value;
    Changed(false);
}

void TCoolBand::SetVisible(bool value) {
    if (visible_ == value)
        return;
    visible_ = value;
    Changed(false);
}

void TCoolBand::SetBreak(bool value) {
    if (break_ == value)
        return;
    break_ = value;
    Changed(false);
}

void TCoolBand::SetFixedSize(bool value) {
    if (fixedSize_ == value)
        return;
    fixedSize_ = value;
    Changed(false);
}

void TCoolBand::SetMinHeight(int value) {
    if (minHeight_ == value)
        return;
    minHeight_ = value;
    Changed(false);
}

void TCoolBand::SetMinWidth(int value) {
    if (minWidth_ == value)
        return;
    minWidth_ = value;
    Changed(false);
}

void TCoolBand::SetWidth(int value) {
    if (width_ == value)
        return;
    width_ = value;
    Changed(false);
}

void TCoolBand::SetColor(TColor value) {
    if (color_ == value)
        return;
    color_ = value;
    Changed(false);
}

void TCoolBand::SetText(const String& value) {
    if (text_ == value)
        return;
    text_ = value;
    Changed(false);
}

TCoolBands::TCoolBands(TCoolBar* coolBar)
    : TCollection(TCollectionItemClass::Of<TCoolBand>()), coolBar_(coolBar) {}

TPersistent* TCoolBands::GetOwner() const {
    return coolBar_;
}

TCoolBand* TCoolBands::FindBand(const TControl* control) const {
    // A null control never matches, not even bands that hold none.
    for (int i = 0; i < Count(); ++i)
        if (control && Items(i)->Control() == control)
            return Items(i);
    return nullptr;
}

void TCoolBands::Update(TCollectionItem* item) {
    // A null item updates every band.
    coolBar_->UpdateBands(static_cast<TCoolBand*>(item));
}

// ---- TCoolBar ---------------------------------------------------------------------------------------

TCoolBar::TCoolBar(TComponent* owner) : TWinControl(owner), bands_(std::make_unique<TCoolBands>(this)) {
    SetControlStyle(TControlStyle{csAcceptsControls, csDoubleClicks, csSetCaption});
    SetBounds(0, 0, 150, 75);
    SetAlign(alTop);
    SetColor(clBtnFace);
}

TCoolBar::~TCoolBar() = default;

void TCoolBar::SetAutoSize(bool value) {
    if (autoSize_ == value)
        return;
    autoSize_ = value;
    // AdjustHeight reads the height from the rebar and only acts with AutoSize on.
    AdjustHeight();
}

void TCoolBar::SetShowText(bool value) {
    if (showText_ == value)
        return;
    showText_ = value;
    // FillBandInfo fills or empties each band's text by ShowText, so all bands are sent again.
    UpdateBands(nullptr);
}

void TCoolBar::CreateParams(TCreateParams& params) {
    inherited::CreateParams(params);
    CreateSubClass(params, REBARCLASSNAMEW);
    // RBS_VARHEIGHT lets each row take its tallest band's height; RBS_BANDBORDERS draws lines
    // between bands.
    params.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER | RBS_VARHEIGHT | RBS_BANDBORDERS |
                    WS_CLIPCHILDREN;
    // FixedOrder is read only here, at window creation.
    if (fixedOrder_)
        params.Style |= RBS_FIXEDORDER;
}

void TCoolBar::CreateWnd() {
    inherited::CreateWnd();
    // A visual style paints every band in its own colour and ignores the bands' colours; the cool
    // bar draws classically, as the common controls before version 6 do, so its bands show their
    // colours. Done before the bands come: a change of style afterwards leaves their children unerased.
    DrawWithoutVisualStyle(Handle());
    // An empty mask: no image list is given to the rebar.
    REBARINFO info{};
    info.cbSize = sizeof(info);
    Perform(RB_SETBARINFO, 0, reinterpret_cast<LPARAM>(&info));
    // Bands are inserted only now, after the style change the comment above requires.
    UpdateBands(nullptr);
}

void TCoolBar::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_ERASEBKGND:
        // The background erase goes to the default handler, so the rebar erases it itself.
        return DefaultHandler(m);
    case CM_CONTROLCHANGE:
        // A control leaving the cool bar leaves its band.
        if (m.LParam == 0)
            if (TCoolBand* band = bands_->FindBand(reinterpret_cast<TControl*>(m.WParam)))
                band->SetControl(nullptr);
        return inherited::Dispatch(m);
    default:
        return inherited::Dispatch(m);
    }
}

void TCoolBar::FillBandInfo(TCoolBand* band, REBARBANDINFOW& info, std::wstring& text) {
    // info is cleared so every field outside fMask is zero.
    info = REBARBANDINFOW{};
    info.cbSize = sizeof(info);
    info.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID | RBBIM_TEXT | RBBIM_COLORS;
    info.clrFore = CLR_DEFAULT;
    // clBtnFace maps to the rebar's default background (CLR_DEFAULT); any other colour is
    // converted to RGB.
    info.clrBack = band->Color() == clBtnFace ? CLR_DEFAULT : static_cast<COLORREF>(ColorToRGB(band->Color()));
    info.fStyle = RBBS_CHILDEDGE;
    if (band->Break())
        info.fStyle |= RBBS_BREAK;
    if (!band->Visible())
        info.fStyle |= RBBS_HIDDEN;
    // A fixed band also loses its gripper, so it cannot be dragged.
    if (band->FixedSize())
        info.fStyle |= RBBS_FIXEDSIZE | RBBS_NOGRIPPER;
    TWinControl* control = band->Control();
    // A control not parented to this bar is left out of the band.
    info.hwndChild = control && control->Parent() == this ? control->Handle() : nullptr;
    info.cxMinChild = static_cast<UINT>(std::max(band->MinWidth(), 0));
    // The band's minimum height is at least the control's: a 22-pixel control with MinHeight 0
    // gives 22, with MinHeight 30 gives 30. A negative MinWidth becomes 0.
    info.cyMinChild = static_cast<UINT>(std::max(band->MinHeight(), control ? control->Height() : 0));
    // A width of 0 or less means the bar's client width.
    info.cx = static_cast<UINT>(band->Width() > 0 ? band->Width() : ClientWidth());
    info.wID = static_cast<UINT>(band->ID());
    // text belongs to the caller, so lpText still points at live memory when the caller sends
    // info; with ShowText off it stays empty.
    text = showText_ ? ToWide(band->Text()) : std::wstring();
    info.lpText = text.data();
}

void TCoolBar::UpdateBands(TCoolBand* band) {
    // updating_ blocks re-entry while the bands are sent; loading and destroying are skipped, and
    // Loaded calls again.
    if (!HandleAllocated() || updating_ || (ComponentState() & (csLoading | csDestroying)))
        return;
    updating_ = true;
    try {
        // With 2 items and 3 window bands, band 2 is deleted; with 4 items and 2 bands, items 0
        // and 1 are set in place and 2 and 3 appended.
        const int count = bands_->Count();
        // Bands past the collection's go; the others are set in place (a deleted band would take
        // its control's window down with it).
        while (Perform(RB_GETBANDCOUNT) > count)
            Perform(RB_DELETEBAND, static_cast<WPARAM>(Perform(RB_GETBANDCOUNT) - 1));
        for (int i = 0; i < count; ++i) {
            TCoolBand* item = bands_->Items(i);
            // With a given band only its own position is sent, though surplus bands are still
            // deleted above.
            if (band && band != item)
                continue;
            REBARBANDINFOW info;
            std::wstring text;
            FillBandInfo(item, info, text);
            // Positions the window already has are rewritten in place; an index of -1 appends.
            if (i < Perform(RB_GETBANDCOUNT))
                Perform(RB_SETBANDINFOW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&info));
            else
                Perform(RB_INSERTBANDW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&info));
        }
    } catch (...) {
        updating_ = false;
        throw;
    }
    updating_ = false;
    // The bar height may have changed with the bands.
    AdjustHeight();
}

void TCoolBar::AdjustHeight() {
    if (!autoSize_ || !HandleAllocated())
        return;
    // The rebar's own total height over its rows of bands.
    const int height = static_cast<int>(Perform(RB_GETBARHEIGHT));
    // A height of 0, as with no bands, or an unchanged height leaves the control as it is.
    if (height > 0 && height != Height())
        SetHeight(height);
}

void TCoolBar::CNNotify(TMessage& m, NMHDR& header) {
    if (header.code == RBN_HEIGHTCHANGE) {
        // On the rebar's height change the control follows it, with AutoSize on, before OnChange
        // fires.
        AdjustHeight();
        if (OnChange)
            OnChange(this);
    }
}

void TCoolBar::Loaded() {
    inherited::Loaded();
    UpdateBands(nullptr);
}

void TCoolBar::Notification(TComponent* component, TOperation operation) {
    inherited::Notification(component, operation);
    // Only removals matter, and only once the bands collection exists.
    if (operation != opRemove || !bands_)
        return;
    for (int i = 0; i < bands_->Count(); ++i)
        if (static_cast<TComponent*>(bands_->Items(i)->Control()) == component)
            bands_->Items(i)->ControlRemoved();
}

// ---- TTreeNode --------------------------------------------------------------------------------------

TTreeNode::TTreeNode(TTreeNodes* owner, TTreeNode* parent) : owner_(owner), parent_(parent) {}

// A node owns its children: deleting it frees the whole subtree.
TTreeNode::~TTreeNode() {
    for (TTreeNode* child : children_)
        delete child;
}

TCustomTreeView* TTreeNode::TreeView() const {
    // The tree view is the owner of the nodes collection.
    return owner_->Owner();
}

void TTreeNode::SetText(const String& value) {
    if (text_ == value)
        return;
    text_ = value;
    // UpdateItem resends text and both images, and does nothing while the node has no window item.
    TreeView()->UpdateItem(this);
}

void TTreeNode::SetImageIndex(int value) {
    if (imageIndex_ == value)
        return;
    imageIndex_ = value;
    TreeView()->UpdateItem(this);
}

void TTreeNode::SetSelectedIndex(int value) {
    if (selectedIndex_ == value)
        return;
    selectedIndex_ = value;
    TreeView()->UpdateItem(this);
}

int TTreeNode::Level() const {
    // Counts ancestors: a root is level 0, its child 1.
    int level = 0;
    for (const TTreeNode* p = parent_; p; p = p->parent_)
        ++level;
    return level;
}

TTreeNode* TTreeNode::Item(int index) const {
    // Throws ETreeViewError naming the node for indexes outside 0 to Count()-1.
    if (index < 0 || index >= Count())
        throw ETreeViewError("Tree node '" + text_ + "': child index " + std::to_string(index) + " out of bounds");
    return children_[static_cast<std::size_t>(index)];
}

int TTreeNode::Index() const {
    // The siblings are the parent's children, or the roots for a root node; the search is linear.
    const auto& siblings = owner_->SiblingsOf(parent_);
    const auto it = std::find(siblings.begin(), siblings.end(), this);
    return static_cast<int>(it - siblings.begin());
}

int TTreeNode::AbsoluteIndex() const {
    // Position in the pre-order walk from the first root, -1 if the walk never meets this node;
    // each call walks from the start.
    int index = 0;
    for (const TTreeNode* n = owner_->GetFirstNode(); n; n = n->GetNext(), ++index)
        if (n == this)
            return index;
    return -1;
}

TTreeNode* TTreeNode::GetNextSibling() const {
    const auto& siblings = owner_->SiblingsOf(parent_);
    const int index = Index();
    return index + 1 < static_cast<int>(siblings.size()) ? siblings[static_cast<std::size_t>(index + 1)] : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
    const int index = Index();
    return index > 0 ? owner_->SiblingsOf(parent_)[static_cast<std::size_t>(index - 1)] : nullptr;
}

TTreeNode* TTreeNode::GetNext() const {
    // Pre-order successor: the first child if any, else the next sibling of this node or of the
    // nearest ancestor that has one. For roots A (children B, C) and D the order is A, B, C, D: C
    // has no next sibling, so its parent's sibling D follows.
    if (!children_.empty())
        return children_.front();
    for (const TTreeNode* n = this; n; n = n->parent_)
        if (TTreeNode* sibling = n->GetNextSibling())
            return sibling;
    return nullptr;
}

bool TTreeNode::Selected() const {
    // Compares with the tree's selection, read from the window or the saved one.
    return TreeView()->Selected() == this;
}

void TTreeNode::SetSelected(bool value) {
    TCustomTreeView* tree = TreeView();
    // Clearing only takes effect when this node is the one selected.
    if (value)
        tree->SetSelected(this);
    else if (Selected())
        tree->SetSelected(nullptr);
}

bool TTreeNode::Expanded() const {
    TCustomTreeView* tree = TreeView();
    // With a window item the window's TVIS_EXPANDED bit is read; otherwise the state kept in
    // expanded_.
    if (item_ && tree->HandleAllocated())
        return (tree->Perform(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item_), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    return expanded_;
}

void TTreeNode::SetExpanded(bool value) {
    if (value)
        Expand(false);
    else
        Collapse(false);
}

void TTreeNode::Expand(bool recurse) {
    // expanded_ is set even without a window so CreateWnd can expand the item later.
    expanded_ = true;
    TCustomTreeView* tree = TreeView();
    if (item_ && tree->HandleAllocated())
        tree->Perform(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item_));
    // recurse expands the whole subtree depth first.
    if (recurse)
        for (TTreeNode* child : children_)
            child->Expand(true);
}

void TTreeNode::Collapse(bool recurse) {
    expanded_ = false;
    TCustomTreeView* tree = TreeView();
    if (item_ && tree->HandleAllocated())
        tree->Perform(TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(item_));
    if (recurse)
        for (TTreeNode* child : children_)
            child->Collapse(true);
}

void TTreeNode::MakeVisible() {
    TCustomTreeView* tree = TreeView();
    // Scrolls and expands ancestors so the item shows; nothing happens without a window.
    if (item_ && tree->HandleAllocated())
        tree->Perform(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item_));
}

void TTreeNode::Delete() {
    // The collection frees this node, so it must not be used after the call.
    owner_->Delete(this);
}

void TTreeNode::DeleteChildren() {
    // Deletes from the back; each Delete erases the child from children_, so the loop ends when
    // none is left.
    while (!children_.empty())
        owner_->Delete(children_.back());
}

// ---- TTreeNodes -------------------------------------------------------------------------------------

TTreeNodes::~TTreeNodes() {
    // Each root frees its own subtree.
    for (TTreeNode* node : roots_)
        delete node;
}

int TTreeNodes::Count() const {
    // Walks every node, so each count costs a full walk.
    int count = 0;
    for (const TTreeNode* n = GetFirstNode(); n; n = n->GetNext())
        ++count;
    return count;
}

TTreeNode* TTreeNodes::Item(int index) const {
    int i = 0;
    // Walks in pre-order to the index; a negative or too large index reaches the end and throws.
    for (TTreeNode* n = GetFirstNode(); n; n = n->GetNext(), ++i)
        if (i == index)
            return n;
    throw ETreeViewError("Tree view '" + owner_->Name() + "': node index " + std::to_string(index) +
                         " out of bounds");
}

TTreeNode* TTreeNodes::InsertNode(TTreeNode* parent, int position, const String& text) {
    // The node joins the model first, so it exists even without a window; position must lie
    // between 0 and the sibling count.
    auto& siblings = SiblingsOf(parent);
    auto* node = new TTreeNode(this, parent);
    node->text_ = text;
    siblings.insert(siblings.begin() + position, node);
    // The window item goes after the previous sibling's item, or first at position 0. Inserting at
    // 2 places it after siblings[1]'s item, and if that sibling has no item it goes last.
    // CreateItem does nothing without a window or with an uncreated parent.
    HTREEITEM after = TVI_FIRST;
    if (position > 0)
        after = siblings[static_cast<std::size_t>(position - 1)]->item_;
    owner_->CreateItem(node, after ? after : TVI_LAST);
    return node;
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const String& text) {
    // Appends after the last child of sibling's parent; a null sibling appends a root.
    return AddChild(sibling ? sibling->parent_ : nullptr, text);
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* sibling, const String& text) {
    return AddChildFirst(sibling ? sibling->parent_ : nullptr, text);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const String& text) {
    return InsertNode(parent, static_cast<int>(SiblingsOf(parent).size()), text);
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* parent, const String& text) {
    return InsertNode(parent, 0, text);
}

TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, const String& text) {
    if (!sibling)
        return AddChild(nullptr, text);
    // Takes the sibling's place, moving it and those after it one down; a null sibling appends a
    // root.
    return InsertNode(sibling->parent_, sibling->Index(), text);
}

void TTreeNodes::Delete(TTreeNode* node) {
    // A null node or one of another collection is ignored.
    if (!node || node->owner_ != this)
        return;
    TCustomTreeView* tree = owner_;
    // A saved selection at this node or anywhere below it would be freed with it, so it is
    // cleared.
    for (TTreeNode* p = tree->savedSelected_; p; p = p->parent_)
        if (p == node)
            tree->savedSelected_ = nullptr;
    // Deleting the window item sends TVN_DELETEITEM for it and its descendants, whose handler
    // clears their item_.
    if (node->item_ && tree->HandleAllocated())
        tree->Perform(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(node->item_));
    auto& siblings = SiblingsOf(node->parent_);
    // Erased before delete, so the siblings never hold a freed pointer.
    siblings.erase(std::find(siblings.begin(), siblings.end(), node));
    delete node;
}

void TTreeNodes::Clear() {
    TCustomTreeView* tree = owner_;
    // The saved selection points into the nodes about to be freed.
    tree->savedSelected_ = nullptr;
    if (tree->HandleAllocated()) {
        // clearing_ keeps Change from raising OnChange while the window drops every item.
        tree->clearing_ = true;
        tree->Perform(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        tree->clearing_ = false;
    }
    std::vector<TTreeNode*> roots;
    // roots_ is already empty when the first node is freed.
    roots.swap(roots_);
    for (TTreeNode* node : roots)
        delete node;
}

void TTreeNodes::BeginUpdate() {
    // Only the first of nested calls turns redraw off.
    if (updateCount_++ == 0 && owner_->HandleAllocated())
        owner_->Perform(WM_SETREDRAW, FALSE);
}

void TTreeNodes::EndUpdate() {
    // An unmatched EndUpdate is ignored; the last matching one turns redraw back on and repaints.
    if (updateCount_ > 0 && --updateCount_ == 0 && owner_->HandleAllocated()) {
        owner_->Perform(WM_SETREDRAW, TRUE);
        owner_->Invalidate();
    }
}

// ---- TCustomTreeView --------------------------------------------------------------------------------

TCustomTreeView::TCustomTreeView(TComponent* owner)
    : TWinControl(owner), items_(std::make_unique<TTreeNodes>(this)) {
    // The window captures the mouse itself; the click comes once it is done (WMLButtonDown).
    SetControlStyle(TControlStyle{csClickEvents, csDoubleClicks});
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
}

TCustomTreeView::~TCustomTreeView() {
    // The link goes first, then the free notification on the list is undone.
    imageLink_.reset();
    if (images_)
        images_->RemoveFreeNotification(this);
}

void TCustomTreeView::CreateParams(TCreateParams& params) {
    inherited::CreateParams(params);
    CreateSubClass(params, WC_TREEVIEWW);
    params.ExStyle |= WS_EX_CLIENTEDGE;
    // Label editing is allowed unless ReadOnly; these flags are creation styles, which is why
    // their setters recreate the window.
    if (!readOnly_)
        params.Style |= TVS_EDITLABELS;
    if (!hideSelection_)
        params.Style |= TVS_SHOWSELALWAYS;
    if (showButtons_)
        params.Style |= TVS_HASBUTTONS;
    if (showLines_)
        params.Style |= TVS_HASLINES;
    if (showRoot_)
        params.Style |= TVS_LINESATROOT;
}

void TCustomTreeView::CreateWnd() {
    inherited::CreateWnd();
    if (images_)
        Perform(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_->Handle()));
    Perform(TVM_SETINDENT, static_cast<WPARAM>(indent_));
    // The background colour is sent as RGB.
    Perform(TVM_SETBKCOLOR, 0, ColorToRGB(Color()));
    // The saved selection is taken out and applied only after every item exists, since selecting
    // needs the item handle.
    TTreeNode* selected = savedSelected_;
    savedSelected_ = nullptr;
    // Each root creates its subtree.
    for (TTreeNode* node : items_->roots_)
        CreateItem(node, TVI_LAST);
    // The expansion kept while there was no window.
    for (TTreeNode* node = items_->GetFirstNode(); node; node = node->GetNext())
        if (node->expanded_ && node->item_)
            Perform(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(node->item_));
    if (selected && selected->item_)
        Perform(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(selected->item_));
}

void TCustomTreeView::DestroyWnd() {
    // Selection and expansion are read from the window while it still exists, unless the component
    // is being destroyed.
    if (HandleAllocated() && !(ComponentState() & csDestroying)) {
        savedSelected_ = Selected();
        for (TTreeNode* node = items_->GetFirstNode(); node; node = node->GetNext())
            node->expanded_ = node->Expanded();
    }
    inherited::DestroyWnd();
    // The window's item handles go with it, so every node's handle is nulled.
    for (TTreeNode* node = items_->GetFirstNode(); node; node = node->GetNext())
        node->item_ = nullptr;
}

namespace {

// A node's image for the window: a negative index shows none (the control's -1 would ask us).
int TreeItemImage(int index) {
    return index < 0 ? I_IMAGENONE : index;
}

}  // namespace

void TCustomTreeView::CreateItem(TTreeNode* node, HTREEITEM after) {
    if (!HandleAllocated())
        return;
    HTREEITEM parent = TVI_ROOT;
    if (node->parent_) {
        if (!node->parent_->item_)
            return;  // made with its parent
        parent = node->parent_->item_;
    }
    const std::wstring text = ToWide(node->text_);
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<wchar_t*>(text.c_str());
    insert.item.iImage = TreeItemImage(node->imageIndex_);
    insert.item.iSelectedImage = TreeItemImage(node->selectedIndex_);
    // lParam holds the node itself; NodeOf and the notification handlers turn items back into
    // nodes through it.
    insert.item.lParam = reinterpret_cast<LPARAM>(node);
    node->item_ = reinterpret_cast<HTREEITEM>(Perform(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    // A failed insert is logged and thrown, leaving item_ null.
    if (!node->item_) {
        VLOG_ERROR(LogControls, "TVM_INSERTITEM of '%s' in '%s' failed", node->text_.c_str(), Name().c_str());
        throw ETreeViewError("Cannot add the node '" + node->text_ + "' to '" + Name() + "'");
    }
    // Children come after their parent's item exists, appended in list order.
    for (TTreeNode* child : node->children_)
        CreateItem(child, TVI_LAST);
}

void TCustomTreeView::UpdateItem(TTreeNode* node) {
    // A node without a window item has nothing to update; CreateItem sends its values later.
    if (!HandleAllocated() || !node->item_)
        return;
    const std::wstring text = ToWide(node->text_);
    TVITEMW item{};
    item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    item.hItem = node->item_;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    item.iImage = TreeItemImage(node->imageIndex_);
    item.iSelectedImage = TreeItemImage(node->selectedIndex_);
    Perform(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

TTreeNode* TCustomTreeView::NodeOf(HTREEITEM item) {
    // Reads the lParam CreateItem stored; null for a null item, no window or a failed TVM_GETITEM.
    if (!item || !HandleAllocated())
        return nullptr;
    TVITEMW info{};
    info.mask = TVIF_PARAM | TVIF_HANDLE;
    info.hItem = item;
    if (!Perform(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info)))
        return nullptr;
    return reinterpret_cast<TTreeNode*>(info.lParam);
}

TTreeNode* TCustomTreeView::Selected() {
    // Without a window the saved selection is returned.
    if (!HandleAllocated())
        return savedSelected_;
    return NodeOf(reinterpret_cast<HTREEITEM>(Perform(TVM_GETNEXTITEM, TVGN_CARET, 0)));
}

void TCustomTreeView::SetSelected(TTreeNode* node) {
    // A node of another tree is refused before anything changes.
    if (node && node->owner_ != items_.get())
        throw ETreeViewError("Tree view '" + Name() + "': the node belongs to another tree");
    if (!HandleAllocated()) {
        savedSelected_ = node;
        return;
    }
    // A null node, or one with no item yet, sends a null item and clears the selection.
    Perform(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node ? node->item_ : nullptr));
}

void TCustomTreeView::SetImages(TCustomImageList* value) {
    if (images_ == value)
        return;
    if (!imageLink_) {
        imageLink_ = std::make_unique<TChangeLink>();
        // The link is made on first use and wired to ImagesChanged.
        imageLink_->OnChange = Event<&TCustomTreeView::ImagesChanged>(this);
    }
    imageLink_->Follow(this, value);
    images_ = value;
    ImagesChanged(this);
}

void TCustomTreeView::ImagesChanged(TObject*) {
    if (HandleAllocated())
        Perform(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_ ? images_->Handle() : nullptr));
}

void TCustomTreeView::Notification(TComponent* component, TOperation operation) {
    inherited::Notification(component, operation);
    if (operation == opRemove && static_cast<TComponent*>(images_) == component) {
        // The freed list is taken from the window as well.
        images_ = nullptr;
        if (HandleAllocated() && !(ComponentState() & csDestroying))
            Perform(TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
    }
}

void TCustomTreeView::SetReadOnly(bool value) {
    if (readOnly_ == value)
        return;
    readOnly_ = value;
    RecreateWnd();
}

void TCustomTreeView::SetHideSelection(bool value) {
    if (hideSelection_ == value)
        return;
    hideSelection_ = value;
    RecreateWnd();
}

void TCustomTreeView::SetIndent(int value) {
    if (indent_ == value)
        return;
    indent_ = value;
    // The indent goes to a live window at once; CreateWnd resends indent_ after a recreation.
    if (HandleAllocated())
        Perform(TVM_SETINDENT, static_cast<WPARAM>(value));
}

void TCustomTreeView::SetShowButtons(bool value) {
    if (showButtons_ == value)
        return;
    showButtons_ = value;
    RecreateWnd();
}

void TCustomTreeView::SetShowLines(bool value) {
    if (showLines_ == value)
        return;
    showLines_ = value;
    RecreateWnd();
}

void TCustomTreeView::SetShowRoot(bool value) {
    if (showRoot_ == value)
        return;
    showRoot_ = value;
    RecreateWnd();
}

TTreeNode* TCustomTreeView::GetNodeAt(int x, int y) {
    if (!HandleAllocated())
        return nullptr;
    TVHITTESTINFO hit{};
    hit.pt = POINT{x, y};
    // Coordinates are client pixels; only hits on an item's icon, label or state icon give a node,
    // not its indent or the blank rest of the row.
    Perform(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    return (hit.flags & TVHT_ONITEM) ? NodeOf(hit.hItem) : nullptr;
}

void TCustomTreeView::FullExpand() {
    // Every root expands its subtree, with or without a window.
    for (TTreeNode* node : items_->roots_)
        node->Expand(true);
}

void TCustomTreeView::FullCollapse() {
    for (TTreeNode* node : items_->roots_)
        node->Collapse(true);
}

void TCustomTreeView::Dispatch(TMessage& m) {
    switch (m.Msg) {
    // Both handlers are reached only through this switch.
    case WM_LBUTTONDOWN: return WMLButtonDown(m);
    case WM_SYSKEYDOWN: return WMSysKeyDown(m);
    default: return inherited::Dispatch(m);
    }
}

void TCustomTreeView::WMSysKeyDown(TMessage& m) {
    // TBusyGuard tells whether a handler freed the control; the default window procedure runs only
    // when DoKeyDown did not handle the key and the window still exists.
    TBusyGuard guard(this);
    if (!DoKeyDown(m) && !guard.Destroyed() && HandleAllocated())
        m.Result = DefWindowProcW(handle_, m.Msg, m.WParam, m.LParam);
}

void TCustomTreeView::WMLButtonDown(TMessage& m) {
    TBusyGuard guard(this);
    // The window tracks the mouse until the button is released and selects the node then; the
    // release never reaches us, so it is made up here and the click follows the new selection.
    inherited::Dispatch(m);
    if (guard.Destroyed() || !HandleAllocated())
        return;
    POINT at;
    // The cursor is read after tracking, where the button was released.
    GetCursorPos(&at);
    ::ScreenToClient(handle_, &at);
    // Without csClicked no release is made up.
    if (!ControlState().Contains(csClicked))
        return;
    Perform(WM_LBUTTONUP, 0, PointToLParam(at.x, at.y));
}

void TCustomTreeView::CNNotify(TMessage& m, NMHDR& header) {
    switch (header.code) {
    case TVN_SELCHANGINGW: {
        const auto& info = reinterpret_cast<const NMTREEVIEWW&>(header);
        bool allow = true;
        if (OnChanging)
            OnChanging(this, reinterpret_cast<TTreeNode*>(info.itemNew.lParam), allow);
        // TRUE refuses the change; OnChanging gets the node about to be selected and may clear
        // allow.
        m.Result = allow ? FALSE : TRUE;
        break;
    }
    case TVN_SELCHANGEDW:
        // The newly selected node comes from itemNew.lParam.
        Change(reinterpret_cast<TTreeNode*>(reinterpret_cast<const NMTREEVIEWW&>(header).itemNew.lParam));
        break;
    case TVN_ITEMEXPANDEDW: {
        const auto& info = reinterpret_cast<const NMTREEVIEWW&>(header);
        auto* node = reinterpret_cast<TTreeNode*>(info.itemNew.lParam);
        // Any action without the TVE_EXPAND bit counts as a collapse.
        if (info.action & TVE_EXPAND) {
            if (OnExpanded)
                OnExpanded(this, node);
        } else if (OnCollapsed) {
            OnCollapsed(this, node);
        }
        break;
    }
    case NM_RCLICK: {
        // The window tracks the right button itself and swallows its release, which would ask for
        // the context menu: the release is made up here, and the window asks for nothing more.
        const DWORD where = GetMessagePos();
        // The words go through short so positions left of or above the primary screen stay
        // negative.
        POINT at{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
        ::ScreenToClient(handle_, &at);
        m.Result = 1;
        Perform(WM_RBUTTONUP, 0, PointToLParam(at.x, at.y));
        break;
    }
    case TVN_DELETEITEMW: {
        auto* node = reinterpret_cast<TTreeNode*>(reinterpret_cast<const NMTREEVIEWW&>(header).itemOld.lParam);
        // Clears the handle of each deleted item, whether it went through Delete, Clear or the
        // window's destruction.
        if (node)
            node->item_ = nullptr;
        break;
    }
    default:
        break;
    }
}

void TCustomTreeView::Change(TTreeNode* node) {
    // Not while the nodes go (Clear, or the tree being freed).
    if (OnChange && !clearing_ && !(ComponentState() & csDestroying))
        OnChange(this, node);
}

// ---- TTabSheet --------------------------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {
    // A page starts hidden; ShowActivePage shows only the active one.
    SetControlStyle(TControlStyle{csAcceptsControls, csSetCaption});
    SetAlign(alNone);
    SetVisible(false);
    SetParentColor(false);
    SetColor(clBtnFace);
}

TTabSheet::~TTabSheet() {
    // The page control drops it from its list and activates another page if needed.
    if (pageControl_)
        pageControl_->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* value) {
    if (pageControl_ == value)
        return;
    // Leaves the old control first, then is reparented and appended to the new one's pages; a null
    // value only detaches.
    if (pageControl_)
        pageControl_->RemovePage(this);
    SetParent(value);
    if (value)
        value->InsertPage(this);
}

void TTabSheet::SetParentComponent(TComponent* parent) {
    // When streamed with a page control as parent, the sheet registers as its page rather than
    // only being parented.
    if (auto* pages = dynamic_cast<TPageControl*>(parent))
        SetPageControl(pages);
    else
        inherited::SetParentComponent(parent);
}

int TTabSheet::PageIndex() const {
    if (!pageControl_)
        return -1;
    const auto& pages = pageControl_->pages_;
    return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(int value) {
    if (!pageControl_)
        return;
    auto& pages = pageControl_->pages_;
    // The bounds are checked before the erase, so moving to the last index appends. Pages A, B, C
    // with C moved to 0: the erase leaves A, B and the insert gives C, A, B.
    if (value < 0 || value >= static_cast<int>(pages.size()))
        throw EListError("Page control '" + pageControl_->Name() + "': page index " + std::to_string(value) +
                         " out of bounds");
    pages.erase(pages.begin() + PageIndex());
    pages.insert(pages.begin() + value, this);
    // Tabs are rebuilt in the new order.
    pageControl_->UpdateTabs();
}

int TTabSheet::TabIndex() const {
    // Counts the visible tabs before this page: for A visible, B hidden, C visible, C's tab is 1
    // and B's is -1.
    if (!pageControl_ || !tabVisible_)
        return -1;
    int index = 0;
    for (TTabSheet* page : pageControl_->pages_) {
        if (page == this)
            return index;
        if (page->tabVisible_)
            ++index;
    }
    return -1;
}

void TTabSheet::SetTabVisible(bool value) {
    if (tabVisible_ == value)
        return;
    tabVisible_ = value;
    // Visibility decides whether the page has a tab at all, so all tabs are rebuilt.
    if (pageControl_)
        pageControl_->UpdateTabs();
}

void TTabSheet::SetImageIndex(int value) {
    if (imageIndex_ == value)
        return;
    imageIndex_ = value;
    if (pageControl_)
        pageControl_->UpdateTabs();
}

void TTabSheet::CMTextChanged(TMessage& m) {
    inherited::CMTextChanged(m);
    // The caption is the tab's text.
    if (pageControl_)
        pageControl_->UpdateTabs();
}

// ---- TPageControl -----------------------------------------------------------------------------------

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) {
    SetControlStyle(TControlStyle{csAcceptsControls, csDoubleClicks});
    SetBounds(0, 0, 289, 193);
    SetTabStop(true);
}

TPageControl::~TPageControl() {
    // Pages freed later find pageControl_ null and do not call RemovePage on this control.
    for (TTabSheet* page : pages_)
        page->pageControl_ = nullptr;
    pages_.clear();
}

TTabSheet* TPageControl::Pages(int index) const {
    if (index < 0 || index >= PageCount())
        throw EListError("Page control '" + Name() + "': page index " + std::to_string(index) + " out of bounds");
    return pages_[static_cast<std::size_t>(index)];
}

void TPageControl::InsertPage(TTabSheet* page) {
    // A page is always appended; the first page added becomes active.
    pages_.push_back(page);
    page->pageControl_ = this;
    UpdateTabs();
    if (!activePage_)
        SetActivePage(page);
}

void TPageControl::RemovePage(TTabSheet* page) {
    // The next page is found before the erase, since FindNextPage needs the page's index; its tab
    // need not be visible. Removing active C from A, B, C activates A, the search wrapping round;
    // a lone page finds itself and none is activated.
    const TTabSheet* next = page == activePage_ ? FindNextPage(page, true, false) : nullptr;
    std::erase(pages_, page);
    page->pageControl_ = nullptr;
    if (page == activePage_) {
        activePage_ = nullptr;
        if (next && next != page && !(ComponentState() & csDestroying))
            SetActivePage(const_cast<TTabSheet*>(next));
    }
    // A control being destroyed does not rebuild its tabs.
    if (!(ComponentState() & csDestroying))
        UpdateTabs();
}

void TPageControl::SetActivePage(TTabSheet* page) {
    // Only this control's own pages, or null, are accepted.
    if (page && page->pageControl_ != this)
        throw EInvalidOperation("Tab sheet '" + page->Name() + "' is not a page of '" + Name() + "'");
    if (activePage_ == page)
        return;
    activePage_ = page;
    // A page with a hidden tab gives -1, so no tab shows selected.
    if (HandleAllocated())
        Perform(TCM_SETCURSEL, static_cast<WPARAM>(page ? page->TabIndex() : -1));
    ShowActivePage();
}

void TPageControl::SetActivePageIndex(int index) {
    // A negative index selects no page; an index past the end throws from Pages.
    SetActivePage(index < 0 ? nullptr : Pages(index));
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const {
    if (pages_.empty())
        return nullptr;
    const int count = PageCount();
    // A missing or unknown current page starts at the end, so the first step forward reaches page
    // 0 and the first step back the last page. Forward from 2 of 3: (2+1)%3 = 0; back from 0:
    // (0+3-1)%3 = 2.
    int start = current ? current->PageIndex() : -1;
    if (start < 0 || start >= count)
        start = goForward ? count - 1 : 0;
    int i = start;
    // At most count steps, so the current page is the last one tried; null only when every page is
    // skipped.
    for (int step = 0; step < count; ++step) {
        i = goForward ? (i + 1) % count : (i + count - 1) % count;
        TTabSheet* page = pages_[static_cast<std::size_t>(i)];
        if (!checkTabVisible || page->TabVisible())
            return page;
    }
    return nullptr;
}

void TPageControl::SelectNextPage(bool goForward) {
    TTabSheet* page = FindNextPage(activePage_, goForward, true);
    // Hidden tabs are skipped; OnChanging may refuse, and OnChange fires only after a real switch.
    if (page && page != activePage_ && CanChange()) {
        SetActivePage(page);
        Change();
    }
}

void TPageControl::SetMultiLine(bool value) {
    if (multiLine_ == value)
        return;
    multiLine_ = value;
    RecreateWnd();
}

void TPageControl::CreateParams(TCreateParams& params) {
    inherited::CreateParams(params);
    CreateSubClass(params, WC_TABCONTROLW);
    // Pages are child windows; WS_CLIPCHILDREN keeps the tab control from painting over them.
    params.Style |= WS_CLIPCHILDREN;
    if (multiLine_)
        params.Style |= TCS_MULTILINE;
}

void TPageControl::CreateWnd() {
    inherited::CreateWnd();
    // Realign sizes the pages to the display rect, which depends on the tabs inserted just before.
    UpdateTabs();
    Realign();
}

void TPageControl::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_ERASEBKGND:
        return DefaultHandler(m);
    default:
        return inherited::Dispatch(m);
    }
}

void TPageControl::UpdateTabs() {
    if (!HandleAllocated() || (ComponentState() & csDestroying))
        return;
    // Tabs are rebuilt from scratch; only pages with visible tabs get one, and each tab's lParam
    // points to its page.
    Perform(TCM_DELETEALLITEMS);
    int index = 0;
    for (TTabSheet* page : pages_) {
        if (!page->TabVisible())
            continue;
        const std::wstring text = ToWide(page->Caption());
        TCITEMW item{};
        item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
        item.pszText = const_cast<wchar_t*>(text.c_str());
        item.iImage = page->ImageIndex();
        item.lParam = reinterpret_cast<LPARAM>(page);
        Perform(TCM_INSERTITEMW, static_cast<WPARAM>(index++), reinterpret_cast<LPARAM>(&item));
    }
    // The selection is set again after the rebuild, -1 when there is no active page or its tab is
    // hidden.
    Perform(TCM_SETCURSEL, static_cast<WPARAM>(activePage_ ? activePage_->TabIndex() : -1));
    // The tab rows may have changed, and with them the display area.
    Realign();
}

TRect TPageControl::DisplayRect() {
    RECT r = ToWinRect(ClientRect());
    // TCM_ADJUSTRECT with FALSE shrinks the client rect to the area inside the tabs; without a
    // window the whole client rect is used.
    if (HandleAllocated())
        Perform(TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    return FromWinRect(r);
}

void TPageControl::AlignControls(TControl* control, TRect& rect) {
    const TRect display = DisplayRect();
    // Every page, shown or not, gets the display area; a negative size becomes 0.
    for (TTabSheet* page : pages_)
        page->SetBounds(display.Left, display.Top, std::max(display.Width(), 0), std::max(display.Height(), 0));
    inherited::AlignControls(control, rect);
}

void TPageControl::ShowActivePage() {
    if (activePage_) {
        // Sized, raised and shown before the other pages are hidden.
        activePage_->SetBounds(DisplayRect().Left, DisplayRect().Top, std::max(DisplayRect().Width(), 0),
                               std::max(DisplayRect().Height(), 0));
        activePage_->BringToFront();
        activePage_->SetVisible(true);
    }
    for (TTabSheet* page : pages_)
        if (page != activePage_)
            page->SetVisible(false);
}

bool TPageControl::CanChange() {
    bool allow = true;
    // Allowed unless OnChanging clears the flag.
    if (OnChanging)
        OnChanging(this, allow);
    return allow;
}

void TPageControl::Change() {
    if (OnChange)
        OnChange(this);
}

void TPageControl::CNNotify(TMessage& m, NMHDR& header) {
    switch (header.code) {
    case TCN_SELCHANGING:
        // TRUE keeps the current tab.
        m.Result = CanChange() ? FALSE : TRUE;
        break;
    case TCN_SELCHANGE: {
        // The new page is read from the selected tab's lParam and set directly rather than through
        // SetActivePage, since the window already shows that tab selected.
        const auto index = Perform(TCM_GETCURSEL);
        TCITEMW item{};
        item.mask = TCIF_PARAM;
        if (index >= 0 && Perform(TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item))) {
            activePage_ = reinterpret_cast<TTabSheet*>(item.lParam);
            ShowActivePage();
        }
        // OnChange fires even when the tab could not be read.
        Change();
        break;
    }
    default:
        break;
    }
}

void TPageControl::Loaded() {
    inherited::Loaded();
    // Streamed pages get their tabs and visibility once loading ends.
    UpdateTabs();
    ShowActivePage();
}

// ---- TProgressBar -----------------------------------------------------------------------------------

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 150, 16);
}

void TProgressBar::CreateParams(TCreateParams& params) {
    inherited::CreateParams(params);
    CreateSubClass(params, PROGRESS_CLASSW);
    if (smooth_)
        params.Style |= PBS_SMOOTH;
}

void TProgressBar::CreateWnd() {
    inherited::CreateWnd();
    // The kept range, step and position go to the new window.
    Perform(PBM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
    Perform(PBM_SETSTEP, static_cast<WPARAM>(step_));
    Perform(PBM_SETPOS, static_cast<WPARAM>(position_));
}

void TProgressBar::DestroyWnd() {
    // Saves the window's position, so a recreation such as a Smooth change keeps it.
    if (HandleAllocated())
        position_ = Position();
    inherited::DestroyWnd();
}

void TProgressBar::SetMin(int value) {
    if (min_ == value)
        return;
    min_ = value;
    // The range goes to a live window; position_ keeps its value.
    if (HandleAllocated())
        Perform(PBM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
}

void TProgressBar::SetMax(int value) {
    if (max_ == value)
        return;
    max_ = value;
    if (HandleAllocated())
        Perform(PBM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
}

int TProgressBar::Position() {
    // The window's own position wins when there is one, since PBM_DELTAPOS changes it without
    // touching position_.
    if (!HandleAllocated())
        return position_;
    return static_cast<int>(Perform(PBM_GETPOS));
}

void TProgressBar::SetPosition(int value) {
    // Clamped to the range whichever way round Min and Max are: with Min 0 and Max 100, 150 gives
    // 100; with Min 100 and Max 0 the bounds are swapped so std::clamp still gets low before high.
    position_ = std::clamp(value, std::min(min_, max_), std::max(min_, max_));
    if (HandleAllocated())
        Perform(PBM_SETPOS, static_cast<WPARAM>(value));
}

void TProgressBar::SetStep(int value) {
    // No equality check, so the step is always resent.
    step_ = value;
    if (HandleAllocated())
        Perform(PBM_SETSTEP, static_cast<WPARAM>(value));
}

void TProgressBar::StepIt() {
    StepBy(step_);
}

void TProgressBar::StepBy(int delta) {
    // With a window the control moves itself; without one SetPosition adds delta to the kept
    // position and clamps it.
    if (HandleAllocated())
        Perform(PBM_DELTAPOS, static_cast<WPARAM>(delta));
    else
        SetPosition(position_ + delta);
}

void TProgressBar::SetSmooth(bool value) {
    if (smooth_ == value)
        return;
    smooth_ = value;
    RecreateWnd();
}

// ---- Registration -----------------------------------------------------------------------------------

void RegisterComCtrlsClasses() {
    // The static flag makes every call after the first return at once.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The base control classes are registered before the classes here.
    RegisterControlsClasses();
    RegisterClasses<TStatusBar>();
    RegisterProperties<TStatusPanel>()
        .Str("Text", &TStatusPanel::Text, &TStatusPanel::SetText)
        .Int("Width", &TStatusPanel::Width, &TStatusPanel::SetWidth)
        .Enum("Alignment", &TStatusPanel::Alignment, &TStatusPanel::SetAlignment,
              {"taLeftJustify", "taRightJustify", "taCenter"})
        .Enum("Bevel", &TStatusPanel::Bevel, &TStatusPanel::SetBevel, {"pbNone", "pbLowered", "pbRaised"});
    RegisterProperties<TStatusBar>()
        .Object("Panels", &TStatusBar::Panels, &TStatusBar::SetPanels)
        .Bool("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel)
        .Str("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText)
        .Bool("SizeGrip", &TStatusBar::SizeGrip, &TStatusBar::SetSizeGrip);
    RegisterMenusClasses();
    RegisterImgListClasses();
    RegisterClasses<TToolBar, TToolButton, TCoolBar, TTreeView, TPageControl, TTabSheet, TProgressBar>();
    RegisterProperties<TToolButton>()
        .Enum("Style", &TToolButton::Style, &TToolButton::SetStyle,
              {"tbsButton", "tbsCheck", "tbsDropDown", "tbsSeparator", "tbsDivider"})
        .Int("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex)
        .Component("DropdownMenu", &TToolButton::DropdownMenu, &TToolButton::SetDropdownMenu)
        .Bool("Down", &TToolButton::Down, &TToolButton::SetDown)
        .Bool("Grouped", &TToolButton::Grouped, &TToolButton::SetGrouped)
        .Bool("Wrap", &TToolButton::Wrap, &TToolButton::SetWrap)
        .Bool("AutoSize", &TToolButton::AutoSize, &TToolButton::SetAutoSize)
        .Component("Action", &TToolButton::Action, &TToolButton::SetAction);
    RegisterProperties<TToolBar>()
        .Int("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth)
        .Int("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight)
        .Component("Images", &TToolBar::Images, &TToolBar::SetImages)
        .Bool("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions)
        .Bool("List", &TToolBar::List, &TToolBar::SetList)
        .Bool("Flat", &TToolBar::Flat, &TToolBar::SetFlat)
        .Bool("Transparent", &TToolBar::Transparent, &TToolBar::SetTransparent)
        .Bool("Wrapable", &TToolBar::Wrapable, &TToolBar::SetWrapable)
        .Bool("AutoSize", &TToolBar::AutoSize, &TToolBar::SetAutoSize);
    // Color is streamed as a plain integer.
    RegisterProperties<TCoolBand>()
        .Component("Control", &TCoolBand::Control, &TCoolBand::SetControl)
        .Bool("Visible", &TCoolBand::Visible, &TCoolBand::SetVisible)
        .Bool("Break", &TCoolBand::Break, &TCoolBand::SetBreak)
        .Bool("FixedSize", &TCoolBand::FixedSize, &TCoolBand::SetFixedSize)
        .Int("MinHeight", &TCoolBand::MinHeight, &TCoolBand::SetMinHeight)
        .Int("MinWidth", &TCoolBand::MinWidth, &TCoolBand::SetMinWidth)
        .Int("Width", &TCoolBand::Width, &TCoolBand::SetWidth)
        .Str("Text", &TCoolBand::Text, &TCoolBand::SetText)
        .Int("Color", &TCoolBand::Color, &TCoolBand::SetColor);
    RegisterProperties<TCoolBar>()
        .Object("Bands", &TCoolBar::Bands, &TCoolBar::SetBands)
        .Bool("AutoSize", &TCoolBar::AutoSize, &TCoolBar::SetAutoSize)
        .Bool("FixedOrder", &TCoolBar::FixedOrder, &TCoolBar::SetFixedOrder)
        .Bool("ShowText", &TCoolBar::ShowText, &TCoolBar::SetShowText)
        .Event("OnChange", &TCoolBar::OnChange);
    RegisterProperties<TCustomTreeView>()
        .Component("Images", &TCustomTreeView::Images, &TCustomTreeView::SetImages)
        .Bool("ReadOnly", &TCustomTreeView::ReadOnly, &TCustomTreeView::SetReadOnly)
        .Bool("HideSelection", &TCustomTreeView::HideSelection, &TCustomTreeView::SetHideSelection)
        .Int("Indent", &TCustomTreeView::Indent, &TCustomTreeView::SetIndent)
        .Bool("ShowButtons", &TCustomTreeView::ShowButtons, &TCustomTreeView::SetShowButtons)
        .Bool("ShowLines", &TCustomTreeView::ShowLines, &TCustomTreeView::SetShowLines)
        .Bool("ShowRoot", &TCustomTreeView::ShowRoot, &TCustomTreeView::SetShowRoot)
        .Event("OnChange", &TCustomTreeView::OnChange)
        .Event("OnChanging", &TCustomTreeView::OnChanging)
        .Event("OnExpanded", &TCustomTreeView::OnExpanded)
        .Event("OnCollapsed", &TCustomTreeView::OnCollapsed);
    RegisterProperties<TTabSheet>()
        .Component("PageControl", &TTabSheet::PageControl, &TTabSheet::SetPageControl)
        .Bool("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible)
        .Int("ImageIndex", &TTabSheet::ImageIndex, &TTabSheet::SetImageIndex);
    RegisterProperties<TPageControl>()
        .Component("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage)
        .Bool("MultiLine", &TPageControl::MultiLine, &TPageControl::SetMultiLine)
        .Event("OnChange", &TPageControl::OnChange)
        .Event("OnChanging", &TPageControl::OnChanging);
    // Position is read through a lambda calling Position(), so a live window's value is streamed
    // rather than position_.
    RegisterProperties<TProgressBar>()
        .Int("Min", &TProgressBar::Min, &TProgressBar::SetMin)
        .Int("Max", &TProgressBar::Max, &TProgressBar::SetMax)
        .Int("Position", [](TProgressBar& p) { return p.Position(); }, &TProgressBar::SetPosition)
        .Int("Step", &TProgressBar::Step, &TProgressBar::SetStep)
        .Bool("Smooth", &TProgressBar::Smooth, &TProgressBar::SetSmooth);
}
