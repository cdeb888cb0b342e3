/*
 * Implements the Windows side of the data-aware edit, combo box and check box, and registers their
 * properties for the form reader. Each control owns a TFieldDataLinkEh and wires the link's events
 * to its own handlers. Data comes in through DataChanged, which sets the text or state quietly so
 * that it is not taken as the person's change, and goes out through UpdateData and PostData when
 * the link asks for it or the focus leaves. Typing, list choices, button steps and pastes make the
 * link enter edit and mark it modified. The edit keeps one child button control and one separator
 * per edit button, each tagged with the button's index, and can be hosted in place by a holder
 * that previews its keys and messages; the combo box builds on the edit and keeps a key value when
 * it has key items.
 */
#include "DBCtrlsEhControls.h"

#include "Clipbrd.h"
#include "DBGridEhColumns.h"
#include "Encoding.h"
#include "Forms.h"
#include "Graphics.h"
#include "Lists.h"
#include "Menus.h"
#include "ScopeGuards.h"
#include "TypeRegistry.h"
#include "WinApi.h"

#include <algorithm>
#include <cmath>

namespace {

// A memo field gives its whole string in both helpers; other fields give their edit text here
// (used while the control is focused and may change the field) and their display text below (used
// otherwise).
String FieldEditText(const TField* field) { return field->DataType() == ftMemo ? field->AsString() : field->Text(); }
String FieldShownText(const TField* field) {
    return field->DataType() == ftMemo ? field->AsString() : field->DisplayText();
}

// Turns a value into the text the control shows: an array gives an empty text, and a value whose
// conversion raises an Exception also gives an empty text instead of passing the error on.
String ValueText(const Variant& value) {
    if (value.IsArray()) return String();
    try {
        return VarToStr(value);
    } catch (const Exception&) {
        return String();
    }
}

// The length in UTF-16 units, the unit in which EM_SETSEL positions are counted.
int UnitLength(const String& text) { return static_cast<int>(ToWide(text).size()); }

}  // namespace

// ---- TEditImageEh -------------------------------------------------------------------------------------

TEditImageEh::TEditImageEh(TCustomDBEditEh* edit) : edit_(edit), link_(std::make_unique<TChangeLink>()) {
    // The link calls Changed whenever the image list it follows changes, so the edit re-lays
    // itself out.
    link_->OnChange = Event<&TEditImageEh::Changed>(this);
}

// Stops following the image list before the link goes away.
TEditImageEh::~TEditImageEh() { link_->Follow(edit_, nullptr); }

// Copies all five settings from another TEditImageEh and follows its image list; any other source
// goes to the inherited Assign.
void TEditImageEh::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TEditImageEh*>(source);
    // Returns the inherited Assign's result path for sources of another class, leaving every
    // setting unchanged.
    if (!other) return inherited::Assign(source);
    link_->Follow(edit_, other->images_);
    images_ = other->images_;
    imageIndex_ = other->imageIndex_;
    visible_ = other->visible_;
    width_ = other->width_;
    useImageHeight_ = other->useImageHeight_;
    Changed();
}

// Each setter returns early on an unchanged value, so Changed, which sends a window message, runs
// only for a real change.
void TEditImageEh::SetImages(TCustomImageList* value) {
    if (value == images_) return;
    link_->Follow(edit_, value);
    images_ = value;
    Changed();
}

void TEditImageEh::SetImageIndex(int value) {
    if (value == imageIndex_) return;
    imageIndex_ = value;
    Changed();
}

void TEditImageEh::SetVisible(bool value) {
    if (value == visible_) return;
    visible_ = value;
    Changed();
}

void TEditImageEh::SetWidth(int value) {
    if (value == width_) return;
    width_ = value;
    Changed();
}

void TEditImageEh::SetUseImageHeight(bool value) {
    if (value == useImageHeight_) return;
    useImageHeight_ = value;
    Changed();
}

// Sent, not posted: the edit handles WM_EDIT_IMAGE_CHANGED_EH at once with AdjustHeight and
// UpdateEditButtons. Without a window nothing happens here; CreateWnd lays the buttons out when
// the window appears.
void TEditImageEh::Changed(TObject*) {
    if (edit_ && edit_->HandleAllocated()) SendMessageW(edit_->Handle(), WM_EDIT_IMAGE_CHANGED_EH, 0, 0);
}

// ---- TCustomDBEditEh ----------------------------------------------------------------------------------

TCustomDBEditEh::TCustomDBEditEh(TComponent* owner)
    : TCustomMaskEdit(owner),
      link_(std::make_unique<TFieldDataLinkEh>()),
      editButtons_(std::make_unique<TEditButtonsEh>(this, TCollectionItemClass::Of<TEditButtonEh>())),
      mruList_(std::make_unique<TMRUListEh>(this)),
      editImage_(std::make_unique<TEditImageEh>(this)) {
    // The link reports focus requests, data, editing, update and active changes to this control's
    // handlers.
    link_->SetControl(this);
    link_->OnDataChange = Event<&TCustomDBEditEh::LinkDataChange>(this);
    link_->OnEditingChange = Event<&TCustomDBEditEh::LinkEditingChange>(this);
    link_->OnUpdateData = Event<&TCustomDBEditEh::LinkUpdateData>(this);
    link_->OnActiveChange = Event<&TCustomDBEditEh::LinkActiveChange>(this);
    link_->OnFocusControl = Event<&TCustomDBEditEh::LinkFocusControl>(this);
    // The main button is made after the collection exists, because ReplaceEditButton lays out all
    // buttons and UpdateEditButtons does nothing while either is missing.
    ReplaceEditButton(std::make_unique<TEditButtonEh>(this, false));
    editButtons_->OnItemChanged = Event<&TCustomDBEditEh::ButtonsChanged>(this);
}

// Every handler is cleared before the link leaves its data source, so notices raised while the
// control is being destroyed call nothing on it.
TCustomDBEditEh::~TCustomDBEditEh() {
    link_->OnDataChange = nullptr;
    link_->OnEditingChange = nullptr;
    link_->OnUpdateData = nullptr;
    link_->OnActiveChange = nullptr;
    link_->OnFocusControl = nullptr;
    link_->SetLinkDataSource(nullptr);
    editButtons_->OnItemChanged = nullptr;
    editButton_->OnChange = nullptr;
}

// Marks the glyphs stale so the next layout copies the new button's glyph into its child control,
// then lays the buttons out again.
void TCustomDBEditEh::ReplaceEditButton(std::unique_ptr<TEditButtonEh> button) {
    editButton_ = std::move(button);
    editButton_->OnChange = Event<&TCustomDBEditEh::ButtonsChanged>(this);
    glyphsStale_ = true;
    UpdateEditButtons();
}

// Properties read while loading may have changed the buttons or the font; layout and height are
// redone once all of them are set.
void TCustomDBEditEh::Loaded() {
    inherited::Loaded();
    UpdateEditButtons();
    AdjustHeight();
}

// Takes the focus only when it can, and reports success through `focused`.
void TCustomDBEditEh::LinkFocusControl(TField*, bool& focused) {
    if (!CanFocus()) return;
    SetFocus();
    focused = true;
}

// Asks for a notice when the source is freed, so Notification can let the link re-decide whether
// it is data-independent.
void TCustomDBEditEh::SetDataSource(TDataSource* value) {
    if (value) value->FreeNotification(this);
    link_->SetLinkDataSource(value);
    DataChanged();
    UpdateEditButtons();
}

// MaxLength goes back to 0 first so that DataChanged, which sets it only when it is 0, takes the
// new field's size.
void TCustomDBEditEh::SetDataField(const String& value) {
    SetMaxLength(0);
    link_->SetFieldName(value);
    DataChanged();
    UpdateEditButtons();
}

// The person's read-only flag; the window's own read-only state is worked out from it in
// UpdateReadOnlyState.
void TCustomDBEditEh::SetReadOnly(bool value) {
    readOnly_ = value;
    UpdateReadOnlyState();
}

// The flag is set even for an unchanged mask, so from now on ApplyFieldMask never replaces the
// mask with the field's.
void TCustomDBEditEh::SetEditMask(const String& value) {
    editMaskAssigned_ = true;
    if (value == EditMask()) return;
    TCustomMaskEdit::SetEditMask(value);
    if (ComponentState() & csLoading) return;
    // A value of its own takes the newly laid-out text; a bound control shows its field again.
    if (link_->DataIndependent())
        link_->SetText(Text());
    else
        DataChanged();
}

// A field's mask applies only while no mask was assigned to the control; an empty mask clears a
// field mask taken before.
void TCustomDBEditEh::ApplyFieldMask(const String& mask) {
    if (!editMaskAssigned_ && EditMask() != mask) TCustomMaskEdit::SetEditMask(mask);
}

// The flat look changes the button widths and the auto height, and RDW_FRAME repaints the border
// drawn outside the client area.
void TCustomDBEditEh::SetFlat(bool value) {
    if (value == flat_) return;
    flat_ = value;
    UpdateEditButtons();
    AdjustHeight();
    if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void TCustomDBEditEh::SetAutoSize(bool value) {
    if (value == autoSize_) return;
    autoSize_ = value;
    AdjustHeight();
}

// The font's text height, or a taller image's height when the image column is shown and asks for
// it.
int TCustomDBEditEh::AutoHeight() {
    TTextMeasure measure(Font());
    int height = measure.Metrics().tmHeight;
    // Taller images count instead of the font.
    if (editImage_ && editImage_->UseImageHeight() && ImageAreaWidth() > 0)
        height = std::max(height, editImage_->Images()->Height());
    // The image is already folded into `height`, so no image is passed again; for example a text
    // height of 13 with a border height of 1 gives 21 when not flat and 19 when flat.
    return DBEditAutoHeight(height, 0, false, GetSystemMetrics(SM_CYBORDER), true, flat_);
}

// Re-applies the current bounds so that SetBounds replaces the height with the auto height.
void TCustomDBEditEh::AdjustHeight() {
    // In place the control takes its cell's height.
    if (autoSize_ && !holderIntf_) SetBounds(Left(), Top(), Width(), Height());
}

// Hosted in place, the bounds go to ShowInplace, which hides the control for an empty rectangle;
// otherwise an auto-sized control ignores the given height.
void TCustomDBEditEh::SetBounds(int left, int top, int width, int height) {
    if (holderIntf_) {
        ShowInplace(TRect{left, top, left + width, top + height});
        return;
    }
    TCustomMaskEdit::SetBounds(left, top, width, autoSize_ ? AutoHeight() : height);
}

// A new font changes both the auto height and the button layout.
void TCustomDBEditEh::CMFontChanged(TMessage& m) {
    TCustomMaskEdit::CMFontChanged(m);
    AdjustHeight();
    UpdateEditButtons();
}

void TCustomDBEditEh::CMEnabledChanged(TMessage& m) {
    TCustomMaskEdit::CMEnabledChanged(m);
    UpdateEditButtons();
}

// Records the alignment and word wrap the window is created with, so UpdateWindowStyle can tell
// when the window must be recreated.
void TCustomDBEditEh::CreateParams(TCreateParams& params) {
    TCustomMaskEdit::CreateParams(params);
    shownAlignment_ = Alignment();
    // Both alignment bits are cleared first, so a left-justified control ends up with neither.
    params.Style &= ~static_cast<DWORD>(ES_RIGHT | ES_CENTER);
    if (shownAlignment_ == taRightJustify) params.Style |= ES_RIGHT;
    if (shownAlignment_ == taCenter) params.Style |= ES_CENTER;
    shownWordWrap_ = wordWrap_;
    // Word wrap needs a multi-line window that scrolls vertically and no longer scrolls
    // horizontally.
    if (wordWrap_) params.Style = (params.Style & ~static_cast<DWORD>(ES_AUTOHSCROLL)) | ES_MULTILINE | ES_AUTOVSCROLL;
}

// The field's alignment, or left when the link has no field.
TAlignment TCustomDBEditEh::DefaultAlignment() const {
    TField* field = link_->Field();
    return field ? field->Alignment() : taLeftJustify;
}

// Marks the alignment as chosen by the person.
void TCustomDBEditEh::SetAlignment(TAlignment value) {
    alignmentAssigned_ = true;
    alignment_ = value;
    UpdateWindowStyle();
}

void TCustomDBEditEh::SetWordWrap(bool value) {
    wordWrap_ = value;
    UpdateWindowStyle();
}

// Changes of alignment or word wrap are applied by recreating the window, and only when its shown
// style differs.
void TCustomDBEditEh::UpdateWindowStyle() {
    // A window being typed into is kept; it takes the new style once the focus has left it.
    if (!HandleAllocated() || focused_ || GetFocus() == Handle()) return;
    if (Alignment() != shownAlignment_ || wordWrap_ != shownWordWrap_) RecreateWnd();
}

// A new window starts without the data's text and without the button margins, so both are set
// again.
void TCustomDBEditEh::CreateWnd() {
    TCustomMaskEdit::CreateWnd();
    DataChanged();
    UpdateEditButtons();
}

void TCustomDBEditEh::Resize() {
    TCustomMaskEdit::Resize();
    UpdateEditButtons();
}

// ---- Edit buttons ----

TEditButtonEh* TCustomDBEditEh::ButtonOf(int index) const {
    // Index 0 is the main button, 1 to Count the collection's items at index - 1, anything else
    // nullptr; with two collection buttons index 2 gives Items(1).
    if (index == 0) return editButton_.get();
    if (index > 0 && index <= editButtons_->Count()) return editButtons_->Items(index - 1);
    return nullptr;
}

// Shared by every button control: the control must be enabled and its link active.
bool TCustomDBEditEh::MainButtonEnabled() { return Enabled() && link_->LinkActive(); }

// Keeps one child button control and one separator per button, places them with LayoutEditButtons
// and narrows the edit's text area to what they leave.
void TCustomDBEditEh::UpdateEditButtons() {
    if (!editButton_ || !editButtons_) return;
    // The collection's buttons plus the main one.
    const std::size_t count = static_cast<std::size_t>(editButtons_->Count()) + 1;
    // Surplus controls go from the back, so the tag of each remaining control still equals its
    // position.
    while (buttonControls_.size() > count) {
        buttonControls_.back()->Free();
        buttonControls_.pop_back();
        separators_.back()->Free();
        separators_.pop_back();
    }
    // A new control's tag is its position, which the event handlers below turn back into a button
    // index; its glyph must be copied.
    while (buttonControls_.size() < count) {
        TEditButtonControlEh* control = MakeEditButtonControl(this);
        control->SetTag(static_cast<std::intptr_t>(buttonControls_.size()));
        control->OnDown = Event<&TCustomDBEditEh::ButtonControlDown>(this);
        control->OnClick = Event<&TCustomDBEditEh::ButtonControlClick>(this);
        control->OnMouseUp = Event<&TCustomDBEditEh::ButtonControlMouseUp>(this);
        control->OnMouseMove = Event<&TCustomDBEditEh::ButtonControlMouseMove>(this);
        buttonControls_.push_back(control);
        TShape* separator = New<TShape>(this);
        separator->SetVisible(false);
        separator->SetParent(this);
        separators_.push_back(separator);
        glyphsStale_ = true;
    }
    std::vector<TEditButtonSlotEh> slots(count);
    for (std::size_t i = 0; i < count; ++i) {
        const TEditButtonEh* button = ButtonOf(static_cast<int>(i));
        slots[i] = TEditButtonSlotEh{button->Visible(), button->Width()};
    }
    std::vector<TEditButtonPlaceEh> places;
    // Before a window exists the client size is unknown and the outer size stands in for it.
    const int clientWidth = HandleAllocated() ? ClientWidth() : Width();
    const int clientHeight = HandleAllocated() ? ClientHeight() : Height();
    buttonsWidth_ = LayoutEditButtons(slots, clientWidth, clientHeight, flat_, false, DefaultFlatButtonWidth(),
                                      GetSystemMetrics(SM_CXVSCROLL), places);
    const bool enabled = MainButtonEnabled();
    for (std::size_t i = 0; i < count; ++i) {
        TEditButtonControlEh* control = buttonControls_[i];
        const TEditButtonEh* button = ButtonOf(static_cast<int>(i));
        control->SetStyle(button->Style());
        // Glyphs are copied only when stale, that is for new controls or a replaced main button.
        if (glyphsStale_) control->Glyph()->Assign(button->Glyph());
        control->SetNumGlyphs(button->NumGlyphs());
        control->SetFlat(flat_);
        control->SetHint(button->Hint());
        control->SetEnabled(enabled);
        control->SetActive(BorderActive());
        control->SetBounds(places[i].Left, 0, places[i].Width, places[i].Height);
        // A hidden button gets a zero width from the layout and is hidden with it.
        control->SetVisible(places[i].Width > 0);
        TShape* separator = separators_[i];
        const bool separated = places[i].SeparatorLeft >= 0;
        // A separator left -1 means none; the separator is then hidden.
        separator->SetBounds(separated ? places[i].SeparatorLeft : 0, 0, 1, places[i].Height);
        separator->SetVisible(separated);
    }
    UpdateSeparatorColors();
    glyphsStale_ = false;
    if (HandleAllocated()) {
        // The left margin clears the image column and the right one the buttons, one pixel each
        // besides; for example an image 16 pixels wide gives a left margin of 1 + 20 = 21.
        SendMessageW(Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                     MAKELPARAM(1 + ImageAreaWidth(), buttonsWidth_ > 0 ? buttonsWidth_ + 1 : 1));
        // Keeps the caret in sight once the text area has shrunk.
        SendMessageW(Handle(), EM_SCROLLCARET, 0, 0);
        InvalidateRect(Handle(), nullptr, TRUE);
    }
}

// The sender's tag is the button's index.
void TCustomDBEditEh::ButtonControlDown(TObject* sender, bool topButton, bool& autoRepeat, bool&) {
    EditButtonDown(static_cast<int>(static_cast<TComponent*>(sender)->Tag()), topButton, autoRepeat);
}

void TCustomDBEditEh::ButtonControlClick(TObject* sender) {
    EditButtonClick(static_cast<int>(static_cast<TComponent*>(sender)->Tag()));
}

// A left release outside the button drops the mark that keeps a just-opened drop-down from closing
// on this press's click.
void TCustomDBEditEh::ButtonControlMouseUp(TObject* sender, TMouseButton button, TShiftState, int x, int y) {
    const auto* control = static_cast<TControl*>(sender);
    if (button == mbLeft && (x < 0 || y < 0 || x >= control->Width() || y >= control->Height())) noCloseClick_ = false;
}

// Moves are passed on only while the button holds the mouse, which lets a drag go on from the
// button.
void TCustomDBEditEh::ButtonControlMouseMove(TObject* sender, TShiftState shift, int x, int y) {
    auto* control = static_cast<TControl*>(sender);
    if (control->MouseCapture()) EditButtonMouseMove(static_cast<int>(control->Tag()), shift, x, y);
}

// The edit does nothing with a drag from a button.
void TCustomDBEditEh::EditButtonMouseMove(int, TShiftState, int, int) {}

// Runs a press of button `index`: focus first, then the menu-closed check, the button's handler,
// its drop-down menu and, for the main button only, MainButtonDown.
void TCustomDBEditEh::EditButtonDown(int index, bool topButton, bool& autoRepeat) {
    TEditButtonEh* button = ButtonOf(index);
    if (!button) return;
    if (HandleAllocated() && CanFocus() && GetFocus() != Handle()) SetFocus();
    // The press that closed this button's menu does not open it again.
    MSG queued;
    // A press that arrives before the message posted after Popup returned is dispatched finds it
    // still queued; the same button's press removes it and does nothing.
    if (HandleAllocated() &&
        PeekMessageW(&queued, Handle(), WM_EDIT_BUTTON_MENU_CLOSED_EH, WM_EDIT_BUTTON_MENU_CLOSED_EH, PM_NOREMOVE) &&
        static_cast<int>(queued.wParam) == index) {
        PeekMessageW(&queued, Handle(), WM_EDIT_BUTTON_MENU_CLOSED_EH, WM_EDIT_BUTTON_MENU_CLOSED_EH, PM_REMOVE);
        return;
    }
    bool handled = false;
    // The main button's handler is the control's OnButtonDown with the control as sender; the
    // others use their own OnDown with the button as sender.
    if (index == 0) {
        if (OnButtonDown) OnButtonDown(this, topButton, autoRepeat, handled);
    } else if (button->OnDown) {
        button->OnDown(button, topButton, autoRepeat, handled);
    }
    if (handled) return;
    // A drop-down menu opens below the button, from its right edge for a right-aligned menu.
    if (auto* menu = dynamic_cast<TPopupMenu*>(button->DropdownMenu())) {
        TEditButtonControlEh* control = buttonControls_[static_cast<std::size_t>(index)];
        TPoint at = control->ClientToScreen(TPoint{0, control->Height()});
        if (menu->Alignment() == paRight) at.X += control->Width();
        menu->Popup(at.X, at.Y);
        if (HandleAllocated()) PostMessageW(Handle(), WM_EDIT_BUTTON_MENU_CLOSED_EH, static_cast<WPARAM>(index), 0);
        // The button is let go and stops repeating, since the menu took the press.
        control->ReleaseButton();
        autoRepeat = false;
        return;
    }
    if (index == 0) MainButtonDown(topButton, autoRepeat);
}

// Opens the drop-down unless the main button is an up-down button or the drop-down is already
// open.
void TCustomDBEditEh::MainButtonDown(bool, bool&) {
    if (editButton_->Style() == ebsUpDownEh || droppedDown_) return;
    DropDown();
    // True only when the drop-down opened, so the click that ends this press leaves it open.
    noCloseClick_ = droppedDown_;
}

// Runs the button's click handler; an unhandled click of the main button closes an open drop-down,
// unless this click ends the press that opened it.
void TCustomDBEditEh::EditButtonClick(int index) {
    TEditButtonEh* button = ButtonOf(index);
    if (!button) return;
    bool handled = false;
    if (index == 0) {
        if (OnButtonClick) OnButtonClick(this, handled);
    } else if (button->OnClick) {
        button->OnClick(button, handled);
    }
    // The mark is read and cleared on every click, so it affects one click at most.
    const bool keepOpen = noCloseClick_;
    noCloseClick_ = false;
    if (!handled && index == 0 && droppedDown_ && !keepOpen) CloseUp(false);
}

// A press and a click from code or a shortcut, as on the top part of the button.
void TCustomDBEditEh::ClickEditButton(int index) {
    if (!ButtonOf(index)) return;
    bool autoRepeat = false;
    EditButtonDown(index, true, autoRepeat);
    EditButtonClick(index);
}

// The main button is tried first and only while enabled; a collection button takes its shortcut
// whatever its state, the lowest index winning when several share one.
bool TCustomDBEditEh::EditButtonShortCut(WORD key, TShiftState shift) {
    const TShortCut shortCut = ShortCut(key, shift);
    if (shortCut == scNone) return false;
    if (editButton_->ShortCut() == shortCut && MainButtonEnabled()) {
        ClickEditButton(0);
        return true;
    }
    for (int i = 0; i < editButtons_->Count(); ++i)
        if (editButtons_->Items(i)->ShortCut() == shortCut) {
            ClickEditButton(i + 1);
            return true;
        }
    return false;
}

// The edit itself has nothing to drop down.
void TCustomDBEditEh::DropDown() {}

void TCustomDBEditEh::CloseUp(bool) {}

// Opening closes the recently-used list, so only one list is open, and the main button stays
// pressed as long as the drop-down is open.
void TCustomDBEditEh::SetDroppedDown(bool value) {
    droppedDown_ = value;
    if (value) CloseMRUList(false);
    if (!buttonControls_.empty()) buttonControls_.front()->SetAlwaysDown(value);
}

// ---- Data ----

void TCustomDBEditEh::UpdateReadOnlyState() {
    // The window is read-only when the person asked for it, or when the link is not editing and no
    // OnUpdateData handler is set.
    bool readOnly = readOnly_ || (!link_->Editing() && !OnUpdateData);
    // In place the holder decides whether the cell may change.
    if (!readOnly && holderIntf_ && !holderIntf_->InplaceEditCanModify(this)) readOnly = true;
    // The window is told only when its state changes.
    if (readOnly != TCustomEdit::ReadOnly()) TCustomEdit::SetReadOnly(readOnly);
}

// With quiet_ set, Change neither marks the link modified nor opens the recently-used list.
void TCustomDBEditEh::SetTextQuietly(const String& text) {
    TScopedFlag scope(quiet_);
    if (Text() != text) SetText(text);
}

// Text set by the control itself; the combo box overrides it to keep its key.
void TCustomDBEditEh::SetTextInternally(const String& text) { SetTextQuietly(text); }

// Shows the link's data: a field, a data-independent value, or an empty text when the link has
// neither; then re-derives the read-only state, modified flag, window style and buttons.
void TCustomDBEditEh::DataChanged() {
    if (TField* field = link_->Field()) {
        ApplyFieldMask(field->EditMask());
        // A string field's size becomes the length limit only while none is set.
        if (MaxLength() == 0 && (field->DataType() == ftString || field->DataType() == ftWideString))
            SetMaxLength(field->Size());
        // A focused control that may change the field shows its edit text, any other its display
        // text.
        SetTextQuietly(focused_ && link_->CanModify() ? FieldEditText(field) : FieldShownText(field));
    } else if (link_->DataIndependent()) {
        ApplyFieldMask(String());
        // The value is the text as it was shown (PostData keeps the mask's literals): such a text is
        // shown as it is; any other is laid out by the mask.
        const String text = ValueText(link_->DataIndependentValue());
        if (IsMasked() && FormatMaskText(EditMask(), MaskValueText(EditMask(), text)) == text) {
            TScopedFlag scope(quiet_);
            // Set as raw text, without the mask's layout, and only when it differs from what is
            // shown.
            if (EditText() != text) TControl::SetText(text);
        } else {
            SetTextQuietly(text);
        }
    } else {
        ApplyFieldMask(String());
        SetTextQuietly(String());
    }
    UpdateReadOnlyState();
    // Text coming from data is no change by the person.
    if (HandleAllocated()) SetModified(false);
    if (highlightRequired_) Invalidate();
    UpdateWindowStyle();
    UpdateButtonsEnabled();
}

// An activated or closed link enables or disables the buttons.
void TCustomDBEditEh::ActiveChanged() { UpdateEditButtons(); }

void TCustomDBEditEh::UpdateButtonsEnabled() {
    const bool enabled = MainButtonEnabled();
    for (TEditButtonControlEh* control : buttonControls_) control->SetEnabled(enabled);
}

// 0 without a shown image list; else the image's own width when above 0, or the list's, plus 4; a
// list 16 wide and a width of 0 give 20.
int TCustomDBEditEh::ImageAreaWidth() const {
    TCustomImageList* images = editImage_->Images();
    if (!editImage_->Visible() || !images) return 0;
    return (editImage_->Width() > 0 ? editImage_->Width() : images->Width()) + 4;
}

int TCustomDBEditEh::DefaultImageIndex() { return editImage_->ImageIndex(); }

int TCustomDBEditEh::ShownImageIndex() {
    if (ImageAreaWidth() == 0) return -1;
    int index = DefaultImageIndex();
    // A numeric value names its image itself.
    const Variant value = Value();
    if (VarIsNumeric(value)) index = static_cast<int>(std::lround(value.AsDouble()));
    if (OnGetImageIndex) OnGetImageIndex(this, index);
    return index;
}

// Painted straight onto the window after the edit's own WM_PAINT, so the edit's painting does not
// cover it.
void TCustomDBEditEh::PaintEditImage() {
    const int area = ImageAreaWidth();
    if (area == 0 || !HandleAllocated()) return;
    const int index = ShownImageIndex();
    TCustomImageList* images = editImage_->Images();
    const HDC dc = GetDC(Handle());
    // The column's background, then the image in it, 2 pixels in and centred vertically.
    RECT column{0, 0, area, ClientHeight()};
    const HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Color())));
    FillRect(dc, &column, brush);
    DeleteObject(brush);
    if (index >= 0) {
        TCanvas canvas;
        canvas.SetHandle(dc);
        // Centred, but never above the first row: a client height of 20 and an image 16 high give
        // 2.
        const int top = std::max(1, (ClientHeight() - images->Height()) / 2);
        images->Draw(&canvas, 2, top, index, Enabled());
        canvas.SetHandle(nullptr);
    }
    ReleaseDC(Handle(), dc);
}

// A freed holder leaves both its pointers cleared; a freed image list leaves the edit without
// images.
void TCustomDBEditEh::Notification(TComponent* component, TOperation operation) {
    TCustomMaskEdit::Notification(component, operation);
    if (operation == opRemove && component == holder_) {
        holder_ = nullptr;
        holderIntf_ = nullptr;
    }
    if (operation == opRemove && editImage_ && component == editImage_->Images()) editImage_->SetImages(nullptr);
    // A freed source has left the link already: without a field name the control keeps its own value.
    if (operation == opRemove && link_ && !link_->DataSource() && link_->FieldName().empty() &&
        !link_->DataIndependent()) {
        // Clearing the source again lets the link take the value of its own.
        link_->SetLinkDataSource(nullptr);
        UpdateEditButtons();
    }
}

void TCustomDBEditEh::SetHighlightRequired(bool value) {
    if (value == highlightRequired_) return;
    highlightRequired_ = value;
    Invalidate();
}

// A data-independent control marks a Null value or an empty text; a bound one a required field
// that is Null while its dataset is in edit or insert; OnCheckDrawRequiredState may turn either
// answer.
bool TCustomDBEditEh::RequiredStateShown() {
    bool draw = false;
    if (highlightRequired_ && link_->LinkActive()) {
        if (link_->DataIndependent()) {
            draw = VarIsNull(link_->DataIndependentValue()) || Text().empty();
        } else if (TField* field = link_->Field()) {
            const TDataSetState state = field->DataSet() ? field->DataSet()->State() : dsInactive;
            draw = (state == dsEdit || state == dsInsert) && field->Required() && field->IsNull();
        }
    }
    if (OnCheckDrawRequiredState) OnCheckDrawRequiredState(this, draw);
    return draw;
}

// Painted after WM_PAINT like the image, only when the mark is asked for and shown.
void TCustomDBEditEh::PaintRequiredState() {
    if (!highlightRequired_ || !HandleAllocated() || !RequiredStateShown()) return;
    // A red dotted line one pixel above the bottom, along the edit rectangle.
    const int y = ClientHeight() - 2;
    const TRect edit = EditRect();
    const HDC dc = GetDC(Handle());
    TCanvas canvas;
    canvas.SetHandle(dc);
    // Runs from 2 pixels inside the left of the text area to 3 pixels short of its right, clear of
    // the image and the buttons.
    DrawDottedLine(&canvas, TPoint{edit.Left + 2, y}, TPoint{edit.Right - 3, y}, clRed);
    canvas.SetHandle(nullptr);
    ReleaseDC(Handle(), dc);
}

// Both the required mark and the image may depend on the text, so either makes the control
// repaint.
void TCustomDBEditEh::Change() {
    if (highlightRequired_ || ImageAreaWidth() > 0) Invalidate();
    if (!quiet_) {
        link_->SetModified();
        if (HandleAllocated()) SetModified(true);
    }
    TCustomMaskEdit::Change();
    // The recently-used list reacts after the base Change has run.
    if (!quiet_) MRUUserChange();
}

// Without a field every character is taken.
bool TCustomDBEditEh::IsValidChar(wchar_t key) const {
    TField* field = link_->Field();
    return !field || field->IsValidChar(static_cast<char32_t>(key));
}

// Key order: the recently-used list's keys, then the base class, edit-button shortcuts, Ctrl+A,
// and finally Delete and Shift+Insert, which start editing.
void TCustomDBEditEh::KeyDown(WORD& key, TShiftState shift) {
    SwallowCloseChar(false);
    if (mruVisible_ && MRUKey(key, shift)) {
        key = 0;
        return;
    }
    TCustomMaskEdit::KeyDown(key, shift);
    if (key == 0) return;
    if (EditButtonShortCut(key, shift)) {
        key = 0;
        return;
    }
    if (key == 'A' && shift.Contains(ssCtrl) && !shift.Contains(ssAlt)) {
        SelectAll();
        key = 0;
        return;
    }
    // Delete and Shift+Insert change the text, so the link is asked to edit first.
    if ((key == VK_DELETE || (key == VK_INSERT && shift.Contains(ssShift))) && !readOnly_) StartEditing();
}

// Asks the link to edit; a refusal leaves the window read-only through UpdateReadOnlyState.
void TCustomDBEditEh::StartEditing() {
    link_->Edit();
    // In place the holder's answer may have changed since the link began editing.
    if (holderIntf_) UpdateReadOnlyState();
}

// The Enter or Esc whose key-down closed the recently-used list also sends a character; that
// character is dropped.
void TCustomDBEditEh::KeyPress(wchar_t& key) {
    const bool swallow = swallowCloseChar_;
    swallowCloseChar_ = false;
    if (swallow && (key == L'\r' || key == 27)) {
        key = 0;
        return;
    }
    TCustomMaskEdit::KeyPress(key);
    if (key == 0) return;
    // Line breaks never go into the text.
    if (key == L'\r' || key == L'\n') {
        key = 0;
        return;
    }
    // Esc shows the stored value again and selects it.
    if (key == 27) {
        link_->Reset();
        SelectAll();
        key = 0;
        return;
    }
    // A character the field refuses beeps and is dropped.
    if (key >= 32 && !IsValidChar(key)) {
        MessageBeep(0);
        key = 0;
        return;
    }
    // Backspace in an empty, showing control with an active list opens the recently-used list
    // instead.
    if (key == 8 && Text().empty() && mruList_->Active() && !mruVisible_ && Showing()) {
        DropDownMRUList();
        key = 0;
        return;
    }
    // Backspace, Ctrl+V, Ctrl+X and printable characters change the text, so the link is asked to
    // edit.
    if ((key == 8 || key == 22 || key == 24 || key >= 32) && !readOnly_) StartEditing();
}

void TCustomDBEditEh::SetAlwaysShowBorder(bool value) {
    alwaysShowBorder_ = value;
    UpdateBorderState();
}

// The flat border is repainted only when its active state changes; buttons and separators are
// updated every time.
void TCustomDBEditEh::UpdateBorderState() {
    const bool active = BorderActive();
    if (active != borderShownActive_) {
        borderShownActive_ = active;
        if (FlatBorder()) PaintFlatBorder();
    }
    for (TEditButtonControlEh* control : buttonControls_) control->SetActive(active);
    UpdateSeparatorColors();
}

// Separators take the button face colour while the border is active and vanish into the control's
// colour otherwise.
void TCustomDBEditEh::UpdateSeparatorColors() {
    const TColor color = BorderActive() ? clBtnFace : Color();
    for (TShape* separator : separators_) {
        separator->Pen()->SetColor(color);
        separator->Brush()->SetColor(color);
    }
}

void TCustomDBEditEh::CMColorChanged(TMessage& m) {
    TCustomMaskEdit::CMColorChanged(m);
    UpdateSeparatorColors();
}

// Only a flat control whose window has a client edge draws its own border.
bool TCustomDBEditEh::FlatBorder() {
    return flat_ && HandleAllocated() && (GetWindowLongPtrW(Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

// Draws over the two-pixel client edge in window coordinates: a sunken outer line when active or a
// button-face frame when not, and a button-face frame inside either.
void TCustomDBEditEh::PaintFlatBorder() {
    const HDC dc = GetWindowDC(Handle());
    RECT frame;
    GetWindowRect(Handle(), &frame);
    OffsetRect(&frame, -frame.left, -frame.top);
    const HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    if (borderShownActive_)
        DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RECT);
    else
        FrameRect(dc, &frame, face);
    InflateRect(&frame, -1, -1);
    FrameRect(dc, &frame, face);
    ReleaseDC(Handle(), dc);
}

// ---- Tooltips ----

void TCustomDBEditEh::SetTooltips(bool value) {
    if (value == tooltips_) return;
    tooltips_ = value;
    if (Application) Application->HintChanged(this);
}

// The client area less the image column and the buttons, never narrower than zero; client width
// 100, image area 20 and buttons 17 give 20 to 83.
TRect TCustomDBEditEh::EditRect() {
    const TRect client = ClientRect();
    const int left = client.Left + ImageAreaWidth();
    return TRect{left, client.Top, std::max(left, client.Right - buttonsWidth_), client.Bottom};
}

// Measures the whole text as the edit would lay it out, wrapped when word wrap is on, and asks for
// a tooltip when it is wider than the text area less 2 pixels or taller than it.
bool TCustomDBEditEh::TextNeedsTooltip() {
    const std::wstring text = ToWide(Text());
    if (text.empty()) return false;
    const TRect edit = EditRect();
    TTextMeasure measure(Font());
    RECT needed{0, 0, edit.Width(), edit.Height()};
    const UINT flags = DT_CALCRECT | DT_NOPREFIX | (wordWrap_ ? DT_WORDBREAK : 0);
    DrawTextW(measure.DC(), text.c_str(), static_cast<int>(text.size()), &needed, flags);
    return needed.right - needed.left > edit.Width() - 2 || needed.bottom - needed.top > edit.Height();
}

// A text that does not fit shows in full just below the control, at its left edge and in its font;
// otherwise a nonzero result asks for no hint when the control has no hint of its own.
void TCustomDBEditEh::CMHintShow(TMessage& m) {
    auto* info = reinterpret_cast<THintInfo*>(m.LParam);
    if (tooltips_ && TextNeedsTooltip()) {
        info->HintStr = Text();
        info->HintPos = Parent() ? Parent()->ClientToScreen(TPoint{Left(), Top() + Height()})
                                 : ClientToScreen(TPoint{0, Height()});
        info->HintFont = Font();
    } else if (!ShowHint()) {
        m.Result = 1;
    }
}

// The pointer's presence changes the flat border and the buttons' look.
void TCustomDBEditEh::CMMouseEnter(TMessage& m) {
    TCustomMaskEdit::CMMouseEnter(m);
    mouseInside_ = true;
    UpdateBorderState();
}

void TCustomDBEditEh::CMMouseLeave(TMessage& m) {
    TCustomMaskEdit::CMMouseLeave(m);
    mouseInside_ = false;
    UpdateBorderState();
}

// focused_ is set before Reset, so DataChanged picks the edit text; text is selected on entry
// unless the entry came from a mouse press.
void TCustomDBEditEh::DoEnter() {
    focused_ = true;
    UpdateBorderState();
    link_->Reset();  // the edit text in place of the display text
    TCustomMaskEdit::DoEnter();
    if (autoSelect_ && !ControlState().Contains(csLButtonDown) && HandleAllocated()) SelectAll();
}

// Writes the data first; a failure selects the text, takes the focus back and passes the error on,
// so focused_ stays set and the edit text stays shown.
void TCustomDBEditEh::DoExit() {
    TCustomMaskEdit::DoExit();
    try {
        if (link_->DataIndependent())
            link_->UpdateDataNow();
        else
            link_->UpdateRecord();
    } catch (...) {
        SelectAll();
        SetFocus();
        throw;
    }
    // Only after a successful write does the control show the display text again.
    focused_ = false;
    UpdateBorderState();
    link_->Reset();  // the display text again
}

void TCustomDBEditEh::CMExit(TMessage& m) {
    // Text the mask refuses keeps the focus here.
    try {
        TCustomMaskEdit::CMExit(m);
    } catch (...) {
        if (HandleAllocated()) {
            SelectAll();
            if (GetFocus() != Handle()) SetFocus();
        }
        throw;
    }
}

// A focused control checks its mask first; OnUpdateData may write the data itself, otherwise
// PostData does.
void TCustomDBEditEh::UpdateData() {
    if (focused_) ValidateEdit();
    bool handled = false;
    if (OnUpdateData) {
        // While the handler runs, posting_ keeps SetValue from writing the data a second time.
        TScopedFlag scope(posting_);
        OnUpdateData(this, handled);
    }
    if (!handled) PostData();
    if (HandleAllocated()) SetModified(false);
    // The posted text joins the recently-used list when adding is on.
    if (mruList_->AutoAdd() && mruList_->Active() && Showing()) mruList_->Add(Text());
}

// A data-independent control keeps what the person sees, mask literals included; a field gets the
// text the mask leaves.
void TCustomDBEditEh::PostData() { link_->SetText(link_->DataIndependent() ? EditText() : Text()); }

// The shown text as a string value.
Variant TCustomDBEditEh::Value() const { return Variant(const_cast<TCustomDBEditEh*>(this)->Text()); }

void TCustomDBEditEh::InternalSetValue(const Variant& value) { SetText(ValueText(value)); }

// Written through the link, as the header describes for WriteFromCode.
void TCustomDBEditEh::SetValue(const Variant& value) {
    link_->WriteFromCode([&] { InternalSetValue(value); }, posting_);
}

// ---- Recently-used list ----

void TCustomDBEditEh::MRUUserChange() {
    if (mruVisible_ && EditTextBlank()) {
        CloseMRUList(false);
        return;
    }
    if (mruList_->Active() && Showing() && !droppedDown_ && !Text().empty()) DropDownMRUList();
}

// Makes the list box once; it is parented to the top-level window so it can reach outside this
// control.
void TCustomDBEditEh::DropDownMRUList() {
    if (!mruBox_) {
        mruBox_ = New<TMRUListboxEh>(this);
        mruBox_->SetCtl3D(false);
        mruBox_->OnMouseUp = Event<&TCustomDBEditEh::MRUMouseUp>(this);
        mruBox_->OnResize = Event<&TCustomDBEditEh::MRUResized>(this);
    }
    if (HandleAllocated()) {
        const HWND root = GetAncestor(Handle(), GA_ROOT);
        if (mruBox_->ParentWindow() != root) mruBox_->SetParentWindow(root);
    }
    // When the box declines to drop down for this text, any open list is closed.
    if (!mruBox_->DropDownFor(this, mruList_.get(), Text(), Width())) {
        CloseMRUList(false);
        return;
    }
    mruList_->DropDown();
    mruVisible_ = true;
}

// The choice is read before the box is hidden; it is taken only when accepted, an item is chosen,
// the control is not read-only and the link enters edit.
void TCustomDBEditEh::CloseMRUList(bool accept) {
    if (!mruVisible_ || !mruBox_) return;
    const int chosen = mruBox_->ItemIndex();
    const String text = chosen >= 0 ? mruBox_->ItemText(chosen) : String();
    mruBox_->HideBox();
    mruVisible_ = false;
    mruList_->CloseUp(accept);
    if (accept && chosen >= 0 && !readOnly_ && link_->Edit()) {
        // Goes through SetTextInternally, so the combo box can bring the chosen text's key with
        // it.
        SetTextInternally(text);
        link_->SetModified();
        if (HandleAllocated()) SetModified(true);
        if (HandleAllocated() && GetFocus() == Handle()) SelectAll();
    }
}

void TCustomDBEditEh::MRUResized(TObject*) {
    // The size the person gave the open list is kept for the next time.
    if (!mruVisible_ || !mruBox_) return;
    mruList_->SetRows(mruBox_->Rows());
    mruList_->SetWidth(mruBox_->Width());
}

// A left release inside the list accepts its item, one outside it closes the list.
void TCustomDBEditEh::MRUMouseUp(TObject*, TMouseButton button, TShiftState, int x, int y) {
    if (button == mbLeft && mruVisible_) CloseMRUList(mruBox_->ClientRect().Contains(TPoint{x, y}));
}

// Enter and Esc without Alt close the list, Enter accepting only with an item chosen, and their
// character is swallowed; other keys go to the list, which answers whether it used them.
bool TCustomDBEditEh::MRUKey(WORD key, TShiftState shift) {
    const bool alt = shift.Contains(ssAlt);
    if ((key == VK_RETURN || key == VK_ESCAPE) && !alt) {
        CloseMRUList(key == VK_RETURN && mruBox_->ItemIndex() >= 0);
        SwallowCloseChar();
        return true;
    }
    return mruBox_->ListKey(key, shift);
}

void TCustomDBEditEh::CMWantSpecialKey(TMessage& m) {
    // Enter and Esc belong to an open recently-used list with an item chosen, Esc to modified text.
    const bool mruChoice = mruVisible_ && mruBox_ && mruBox_->ItemIndex() >= 0;
    if ((m.WParam == VK_RETURN && mruChoice) ||
        (m.WParam == VK_ESCAPE && (mruChoice || (HandleAllocated() && Modified()))))
        m.Result = 1;
    else
        TCustomMaskEdit::CMWantSpecialKey(m);
}

// A cancel from the control, any of its children, the list or the list's children is not a reason
// to close.
bool TCustomDBEditEh::OwnsCancelModeSender(TControl* sender, TWinControl* list) {
    if (!sender) return false;
    return sender == this || ContainsControl(sender) || (list && (sender == list || list->ContainsControl(sender)));
}

// A button holding the mouse lets go when another control cancels; an open recently-used list
// closes unless the cancel came from this control or the list.
void TCustomDBEditEh::CMCancelMode(TMessage& m) {
    auto* sender = reinterpret_cast<TControl*>(m.LParam);
    for (TEditButtonControlEh* control : buttonControls_)
        if (control->MouseCapture() && control != sender) control->Perform(WM_CANCELMODE, 0, 0);
    if (mruVisible_ && !OwnsCancelModeSender(sender, mruBox_)) CloseMRUList(false);
}

bool TCustomDBEditEh::ArrowCursorAt(TPoint pos) { return SwallowsMouseAt(pos); }

// True over the image column and over the buttons.
bool TCustomDBEditEh::SwallowsMouseAt(TPoint pos) {
    return pos.X < ImageAreaWidth() || (buttonsWidth_ > 0 && pos.X >= ClientWidth() - buttonsWidth_);
}

void TCustomDBEditEh::DefaultHandler(TMessage& m) {
    if (HandleAllocated()) {
        // Over the image or the buttons the pointer is an arrow, not the text cursor.
        if (m.Msg == WM_SETCURSOR && reinterpret_cast<HWND>(m.WParam) == Handle() && LOWORD(m.LParam) == HTCLIENT) {
            POINT p;
            GetCursorPos(&p);
            ::ScreenToClient(Handle(), &p);
            if (ArrowCursorAt(TPoint{p.x, p.y})) {
                ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
                m.Result = 1;
                return;
            }
        }
        // The edit window sees no presses over the image and the buttons (it would move the caret).
        if (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MOUSELAST && m.Msg != WM_MOUSEWHEEL && m.Msg != WM_MOUSEHWHEEL &&
            GetCapture() != Handle() && SwallowsMouseAt(TPoint{LParamX(m.LParam), LParamY(m.LParam)})) {
            m.Result = 0;
            return;
        }
    }
    TCustomMaskEdit::DefaultHandler(m);
}

void TCustomDBEditEh::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
        // Keys go through the holder first; a key the holder zeroes is dropped.
        if (!HolderPreviewsKey(m)) return;
        break;
    case WM_GETDLGCODE:
        TCustomMaskEdit::Dispatch(m);
        // The holder may ask for the Tab key.
        if (holderIntf_ && holderIntf_->InplaceEditWantsTab(this)) m.Result |= DLGC_WANTTAB;
        return;
    case WM_KILLFOCUS:
        // Losing the focus closes the recently-used list, unless the focus went to that list.
        if (mruVisible_ && mruBox_ && reinterpret_cast<HWND>(m.WParam) != mruBox_->Handle()) CloseMRUList(false);
        break;
    case WM_MOUSEWHEEL:
        if (mruVisible_ && mruBox_) {
            // While the recently-used list is open the wheel scrolls it.
            m.Result = SendMessageW(mruBox_->Handle(), m.Msg, m.WParam, m.LParam);
            return;
        }
        break;
    case WM_EDIT_BUTTON_MENU_CLOSED_EH: return;  // only looked for in the queue
    case WM_UNDO:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
        // These change the text, so editing starts first.
        if (!readOnly_) StartEditing();
        break;
    case WM_PAINT:
        TCustomMaskEdit::Dispatch(m);
        // The image and the required mark are painted over what the edit window painted.
        PaintEditImage();
        PaintRequiredState();
        return;
    case WM_EDIT_IMAGE_CHANGED_EH:
        AdjustHeight();
        UpdateEditButtons();
        return;
    case WM_NCPAINT:
        TCustomMaskEdit::Dispatch(m);
        if (FlatBorder()) PaintFlatBorder();
        return;
    default: break;
    }
    TCustomMaskEdit::Dispatch(m);
}

// ---- In-place hosting ----

void TCustomDBEditEh::SetInplaceEditHolder(TWinControl* value) {
    if (value == holder_) return;
    IInplaceEditHolderEh* intf = nullptr;
    if (value) {
        intf = dynamic_cast<IInplaceEditHolderEh*>(value);
        if (!intf) throw Exception("InplaceEditHolder have to support IInplaceEditHolderEh interface");
    }
    if (holder_) holder_->RemoveFreeNotification(this);
    holder_ = value;
    holderIntf_ = intf;
    // Asks for a notice when the holder is freed, so Notification can clear both pointers.
    if (holder_) holder_->FreeNotification(this);
    UpdateReadOnlyState();
}

// An empty rectangle hides the control; otherwise the holder is told to cancel its mouse mode,
// with this control as sender, and the window is shown at the rectangle.
void TCustomDBEditEh::ShowInplace(const TRect& rect) {
    if (rect.Width() <= 0 || rect.Height() <= 0) {
        HideInplace();
        return;
    }
    HandleNeeded();
    if (holder_) holder_->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(this));
    const bool wasHidden = (GetWindowLongPtrW(Handle(), GWL_STYLE) & WS_VISIBLE) == 0;
    // Placed without redrawing; only a window that was hidden is repainted afterwards.
    SetWindowPos(Handle(), HWND_TOP, rect.Left, rect.Top, rect.Width(), rect.Height(), SWP_SHOWWINDOW | SWP_NOREDRAW);
    // The control's own flag follows the window.
    if (!TControl::Visible()) TCustomMaskEdit::SetVisible(true);
    if (wasHidden) Invalidate();
    // The focus follows the holder.
    if (holder_ && holder_->Focused()) SetFocus();
}

// Not hosted, hiding is plain SetVisible; hosted, the window is hidden too and a focus it had goes
// back to the holder.
void TCustomDBEditEh::HideInplace() {
    if (!holderIntf_) {
        SetVisible(false);
        return;
    }
    const bool hadFocus = HandleAllocated() && GetFocus() == Handle();
    TCustomMaskEdit::SetVisible(false);
    if (HandleAllocated() && (GetWindowLongPtrW(Handle(), GWL_STYLE) & WS_VISIBLE))
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (hadFocus && holder_ && !holder_->Focused() && holder_->CanFocus()) holder_->SetFocus();
}

// Hosted hiding goes through HideInplace, which calls the base SetVisible, so there is no loop.
void TCustomDBEditEh::SetVisible(bool value) {
    if (holderIntf_ && !value) {
        HideInplace();
        return;
    }
    TCustomMaskEdit::SetVisible(value);
}

void TCustomDBEditEh::SetFocus() {
    if (!holderIntf_) {
        TCustomMaskEdit::SetFocus();
        return;
    }
    // In place only a shown window takes the focus.
    if (HandleAllocated() && IsWindowVisible(Handle())) ::SetFocus(Handle());
}

// Lets the holder see a key first: it may change the key or zero it, and a zero key means the
// message is dropped; without a holder every key passes.
bool TCustomDBEditEh::HolderPreviewsKey(TMessage& m) {
    if (!holderIntf_) return true;
    if (m.Msg == WM_CHAR) {
        auto key = static_cast<wchar_t>(m.WParam);
        holderIntf_->InplaceEditKeyPress(this, key);
        m.WParam = static_cast<WPARAM>(key);
        return key != 0;
    }
    auto key = static_cast<WORD>(m.WParam);
    const TShiftState shift = KeyDataToShiftState(m.LParam);
    if (m.Msg == WM_KEYDOWN || m.Msg == WM_SYSKEYDOWN)
        holderIntf_->InplaceEditKeyDown(this, key, shift);
    else
        holderIntf_->InplaceEditKeyUp(this, key, shift);
    m.WParam = key;
    return key != 0;
}

// The holder's own last press, with its screen position and time, and this press together may make
// a double click, which turns the press into WM_LBUTTONDBLCLK.
bool TCustomDBEditEh::IsHolderDoubleClick(const TMessage& m) {
    TPoint pressed;
    LONG time = 0;
    if (!holderIntf_->InplaceEditMouseDownInfo(pressed, time)) return false;
    const TPoint at = ClientToScreen(TPoint{LParamX(m.LParam), LParamY(m.LParam)});
    return IsDblClickMsg(pressed, at, static_cast<DWORD>(GetMessageTime() - time));
}

// A holder may take any message whole; a focus the form refuses to give to the holder is not taken
// by the edit either.
void TCustomDBEditEh::WndProc(TMessage& m) {
    if (holderIntf_) {
        if (holderIntf_->InplaceEditWndProc(this, m)) return;
        if (m.Msg == WM_SETFOCUS) {
            // The form must take the holder as its focused control first.
            TCustomForm* form = GetParentForm(this);
            if (form && !form->SetFocusedControl(holder_)) return;
        } else if (m.Msg == WM_LBUTTONDOWN && IsHolderDoubleClick(m)) {
            m.Msg = WM_LBUTTONDBLCLK;
        }
    }
    TCustomMaskEdit::WndProc(m);
}

// ---- TCustomDBComboBoxEh ------------------------------------------------------------------------------

void TDropDownBoxEh::Assign(TPersistent* source) {
    // Copies the five drop-down settings; other sources go to TPersistent::Assign.
    if (auto* box = dynamic_cast<TDropDownBoxEh*>(source)) {
        align_ = box->align_;
        autoDrop_ = box->autoDrop_;
        rows_ = box->rows_;
        sizable_ = box->sizable_;
        width_ = box->width_;
        return;
    }
    TPersistent::Assign(source);
}

// Both lists report changes to ItemsChanged, and the main button becomes a visible drop-down
// button.
TCustomDBComboBoxEh::TCustomDBComboBoxEh(TComponent* owner)
    : TCustomDBEditEh(owner),
      items_(std::make_unique<TStringList>()),
      keyItems_(std::make_unique<TStringList>()),
      dropDownBox_(std::make_unique<TDropDownBoxEh>()) {
    items_->OnChange = Event<&TCustomDBComboBoxEh::ItemsChanged>(this);
    keyItems_->OnChange = Event<&TCustomDBComboBoxEh::ItemsChanged>(this);
    ReplaceEditButton(std::make_unique<TVisibleEditButtonEh>(this));
}

TCustomDBComboBoxEh::~TCustomDBComboBoxEh() {
    items_->OnChange = nullptr;
    keyItems_->OnChange = nullptr;
}

// Re-derives the item index after a list changed: a keyed box from its value, any other from its
// text among all items.
void TCustomDBComboBoxEh::ItemsChanged(TObject* sender) {
    // A keyed control keeps its value: index and text come from the value's position.
    if (Keyed()) {
        // A keyed box's text is an item, so it has no length limit.
        SetMaxLength(0);
        const int index = ComboIndexOfKey(items_.get(), keyItems_.get(), value_);
        // settingIndex_ keeps Change from deriving the index from the text again.
        settingIndex_ = true;
        itemIndex_ = index;
        SetTextQuietly(index >= 0 ? items_->Get(index) : String());
        settingIndex_ = false;
    } else {
        itemIndex_ = ComboLocate(items_.get(), items_->Count(), Text(), false);
    }
    // New key items can make the box keyed or unkeyed, which changes the read-only rule.
    if (sender == keyItems_.get()) UpdateReadOnlyState();
}

// A keyed box's value is its key, any other's its text.
Variant TCustomDBComboBoxEh::Value() const { return Keyed() ? value_ : TCustomDBEditEh::Value(); }

// An index outside the usable items becomes -1; with 4 items and 3 key items index 3 is -1.
void TCustomDBComboBoxEh::InternalSetItemIndex(int value) {
    if (value < 0 || value >= UsableCount()) value = -1;
    itemIndex_ = value;
    // Only a keyed box keeps a value of its own; an unkeyed one keeps Null.
    value_ = value >= 0 && Keyed() ? Variant(keyItems_->Get(value)) : Null();
    if (listVisible_ && list_) list_->SetItemIndex(value);
    TScopedFlag scope(settingIndex_);
    // Not the person's typing: the recently-used list stays shut.
    if (Keyed()) {
        SetTextQuietly(value >= 0 ? items_->Get(value) : String());
    } else if (value >= 0) {
        SetTextQuietly(items_->Get(value));
        if (HandleAllocated()) SetModified(true);
    }
}

// A bound box sets the index directly; one without a field turns the item into its value, the key
// when keyed, and writes that through SetValue.
void TCustomDBComboBoxEh::SetItemIndex(int value) {
    if (value == itemIndex_) return;
    if (!DataLink()->DataIndependent()) {
        InternalSetItemIndex(value);
        return;
    }
    // A control without a field keeps the chosen item as its value.
    if (value < 0 || value >= UsableCount())
        SetValue(Null());
    else
        SetValue(Variant(Keyed() ? keyItems_->Get(value) : items_->Get(value)));
}

// An unkeyed box takes any text and looks up its item among all items afterwards.
void TCustomDBComboBoxEh::SetTextInternally(const String& text) {
    if (!Keyed()) {
        TCustomDBEditEh::SetTextInternally(text);
        itemIndex_ = ComboLocate(items_.get(), items_->Count(), Text(), false);
        return;
    }
    // Only an item's text: it brings its key; any other text changes nothing.
    const int found = ComboLocate(items_.get(), UsableCount(), text, false);
    if (found < 0) return;
    InternalSetItemIndex(found);
    // The text stays as given, which may differ from the item in case, since the search ignores
    // it.
    SetTextQuietly(text);
}

// A keyed box keeps the value even when no key matches it; the index is then -1 and the text
// empty.
void TCustomDBComboBoxEh::InternalSetValue(const Variant& value) {
    if (!Keyed()) {
        TCustomDBEditEh::InternalSetValue(value);
        return;
    }
    value_ = value;
    const int index = ComboIndexOfKey(items_.get(), keyItems_.get(), value);
    itemIndex_ = index;
    SetTextQuietly(index >= 0 ? items_->Get(index) : String());
}

// Sets value and text without telling the link; a data-independent box keeps its key when keyed,
// else the text, as its stored value.
void TCustomDBComboBoxEh::StoreValueAndText(const Variant& value, const String& text) {
    value_ = value;
    if (DataLink()->DataIndependent()) DataLink()->StoreDataIndependentValue(Keyed() ? value : Variant(text));
    {
        TScopedFlag scope(settingIndex_);
        SetTextQuietly(text);
    }
    itemIndex_ = Keyed() ? ComboIndexOfKey(items_.get(), keyItems_.get(), value)
                         : ComboLocate(items_.get(), items_->Count(), text, false);
}

// A keyed box takes a field's edit text, Null for a null field, as its key; a keyed box without a
// field takes the stored value; any other shows text as the edit does and finds its item from it.
void TCustomDBComboBoxEh::DataChanged() {
    TField* field = DataLink()->Field();
    if (Keyed() && field) {
        InternalSetValue(field->IsNull() ? Null() : Variant(field->Text()));
        UpdateReadOnlyState();
        UpdateButtonsEnabled();
        return;
    }
    if (Keyed() && DataLink()->DataIndependent()) {
        InternalSetValue(DataLink()->DataIndependentValue());
        UpdateReadOnlyState();
        UpdateButtonsEnabled();
        return;
    }
    TCustomDBEditEh::DataChanged();
    itemIndex_ = ComboLocate(items_.get(), items_->Count(), Text(), false);
}

// Only an unmatched text with a handler set is offered; the handler sets `recheck` when the items
// may now hold it.
void TCustomDBComboBoxEh::NotInList() {
    if (!OnNotInList || itemIndex_ >= 0) return;
    const String text = Text();
    bool recheck = false;
    OnNotInList(this, Variant(text), recheck);
    if (!recheck) return;
    // The handler may have added the text: search the items again.
    const int found = ComboLocate(items_.get(), UsableCount(), text, false);
    if (found < 0) return;
    if (Keyed())
        InternalSetItemIndex(found);
    else
        itemIndex_ = found;
}

// NotInList runs before the data is written, so an item added by the handler is what gets posted.
void TCustomDBComboBoxEh::UpdateData() {
    NotInList();
    TCustomDBEditEh::UpdateData();
}

void TCustomDBComboBoxEh::PostData() {
    if (!Keyed()) {
        TCustomDBEditEh::PostData();
        return;
    }
    // A keyed control stores its key item.
    if (DataLink()->DataIndependent() || VarIsNull(value_) || VarIsEmpty(value_))
        DataLink()->SetValue(value_);
    else
        DataLink()->SetText(ValueText(value_));
}

// The item index names the image unless OnGetItemImageIndex maps it.
int TCustomDBComboBoxEh::DefaultImageIndex() {
    int index = itemIndex_;
    if (OnGetItemImageIndex) OnGetItemImageIndex(this, itemIndex_, index);
    return index;
}

// The list's rows ask the same handler for their images.
void TCustomDBComboBoxEh::ListImageIndex(TObject*, int itemIndex, int& imageIndex) {
    if (OnGetItemImageIndex) OnGetItemImageIndex(this, itemIndex, imageIndex);
}

// A freed image list is dropped from the list before the edit's own checks run.
void TCustomDBComboBoxEh::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove && list_ && component == list_->Images()) list_->SetImages(nullptr);
    TCustomDBEditEh::Notification(component, operation);
}

TAlignment TCustomDBComboBoxEh::DefaultAlignment() const {
    // A keyed box shows an item's text, so it ignores the field's alignment.
    return Keyed() ? taLeftJustify : TCustomDBEditEh::DefaultAlignment();
}

bool TCustomDBComboBoxEh::IsValidChar(wchar_t key) const {
    // A keyed box takes every character, since typing searches the items.
    return Keyed() || TCustomDBEditEh::IsValidChar(key);
}

// An unkeyed box re-derives its index from typed text, but not while an index is being set.
void TCustomDBComboBoxEh::Change() {
    TCustomDBEditEh::Change();
    if (!settingIndex_ && !Keyed()) itemIndex_ = ComboLocate(items_.get(), items_->Count(), Text(), false);
}

// Steps to the next or previous usable item; false only when the box may not change, so the caller
// can pass the key or wheel on, and true at the ends too, which uses up the key.
bool TCustomDBComboBoxEh::StepItem(bool forward) {
    if (ReadOnly() || !DataLink()->CanModify()) return false;
    // From -1, stepping back gives the last item; with 5 usable items that is 4.
    const int next = ComboStep(itemIndex_, UsableCount(), forward);
    if (next != itemIndex_ && DataLink()->Edit()) {
        InternalSetItemIndex(next);
        DataLink()->SetModified();
        if (HandleAllocated()) SelectAll();
    }
    return true;
}

void TCustomDBComboBoxEh::KeyDown(WORD& key, TShiftState shift) {
    SwallowCloseChar(false);
    const bool alt = shift.Contains(ssAlt);
    // With the list open: Enter and Esc close it, accepting on Enter; Alt+arrows and F4 close it
    // accepting; shortcuts run; arrows, page keys and Ctrl+Home or Ctrl+End move in the list.
    if (listVisible_) {
        if ((key == VK_RETURN || key == VK_ESCAPE) && !alt) {
            CloseUp(key == VK_RETURN);
            SwallowCloseChar();
            key = 0;
            return;
        }
        if ((alt && (key == VK_UP || key == VK_DOWN)) || key == VK_F4) {
            CloseUp(true);
            key = 0;
            return;
        }
        if (EditButtonShortCut(key, shift)) {
            key = 0;
            return;
        }
        if (key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT ||
            (shift.Contains(ssCtrl) && (key == VK_HOME || key == VK_END))) {
            // Sent straight to the list's window, which moves its highlight.
            SendMessageW(list_->Handle(), WM_KEYDOWN, key, 0);
            key = 0;
            return;
        }
    } else {
        if (EditButtonShortCut(key, shift)) {
            key = 0;
            return;
        }
        // F4 and Alt+arrows open the list as in the system's combo boxes.
        if ((alt && (key == VK_UP || key == VK_DOWN)) || (key == VK_F4 && !alt)) {
            if (MainButtonEnabled()) DropDown();
            key = 0;
            return;
        }
    }
    // A wrapping box steps only with all its text selected (else the arrows move between lines).
    const bool allSelected = !WordWrap() || SelLength() == static_cast<int>(ToWide(Text()).size());
    if ((key == VK_UP || key == VK_DOWN) && !alt && !shift.Contains(ssCtrl) && allSelected) {
        if (StepItem(key == VK_DOWN)) {
            key = 0;
            return;
        }
    }
    // A keyed box shows one of its items or nothing: Delete clears the key when it may, and never
    // edits the text (over a Required field the key and its text stay).
    if (key == VK_DELETE && Keyed()) {
        ClearKeyedValue();
        key = 0;
        return;
    }
    TCustomDBEditEh::KeyDown(key, shift);
}

// The top half steps back and the bottom half forward; the base class opens the drop-down for
// other styles.
void TCustomDBComboBoxEh::MainButtonDown(bool topButton, bool& autoRepeat) {
    if (EditButton()->Style() == ebsUpDownEh) {
        StepItem(!topButton);
        return;
    }
    TCustomDBEditEh::MainButtonDown(topButton, autoRepeat);
}

// Double clicks do nothing here; a left press closes an open list, or on a keyed box's text left
// of the buttons focuses it and opens the list.
void TCustomDBComboBoxEh::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomDBEditEh::MouseDown(button, shift, x, y);
    if (button != mbLeft || shift.Contains(ssDouble)) return;
    if (listVisible_) {
        CloseUp(false);
        return;
    }
    // A click on the text of a list-only box opens its list.
    if (Keyed() && Enabled() && x < ClientWidth() - ButtonsWidth()) {
        if (CanFocus()) SetFocus();
        DropDown();
    }
}

// A drag started in the text while the list is open moves into the list.
void TCustomDBComboBoxEh::MouseMove(TShiftState shift, int x, int y) {
    TCustomDBEditEh::MouseMove(shift, x, y);
    if (listVisible_ && HandleAllocated() && GetCapture() == Handle()) FeedDragToList(ClientToScreen(TPoint{x, y}));
}

// A drag from the main button moves into the list the same way.
void TCustomDBComboBoxEh::EditButtonMouseMove(int index, TShiftState, int x, int y) {
    if (index != 0 || !listVisible_) return;
    FeedDragToList(ButtonControls().front()->ClientToScreen(TPoint{x, y}));
}

// Moves the press into the list once the pointer is over its client area: the current mouse holder
// cancels, the capture is released and the list gets a left press at that point.
void TCustomDBComboBoxEh::FeedDragToList(TPoint screen) {
    if (!list_ || !list_->HandleAllocated() || !GetCapture()) return;
    const TPoint at = list_->ScreenToClient(screen);
    if (!list_->ClientRect().Contains(at)) return;
    // The press moves to the list, which then follows the drag and takes the release.
    if (TControl* captured = GetCaptureControl()) captured->Perform(WM_CANCELMODE, 0, 0);
    if (GetCapture()) ReleaseCapture();
    SendMessageW(list_->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.X, at.Y));
}

// An open list closes on a cancel from anywhere but this control, the list or their children.
void TCustomDBComboBoxEh::CMCancelMode(TMessage& m) {
    TCustomDBEditEh::CMCancelMode(m);
    if (listVisible_ && !OwnsCancelModeSender(reinterpret_cast<TControl*>(m.LParam), list_)) CloseUp(false);
}

void TCustomDBComboBoxEh::DefaultHandler(TMessage& m) {
    // A keyed box selects no text with the mouse; the right button's release still asks for a menu.
    if (m.Msg == WM_RBUTTONUP && Keyed() && HandleAllocated() && GetCapture() != Handle()) {
        const TPoint at = ClientToScreen(TPoint{LParamX(m.LParam), LParamY(m.LParam)});
        // The menu request carries screen coordinates.
        SendMessageW(Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Handle()), MAKELPARAM(at.X, at.Y));
        m.Result = 0;
        return;
    }
    TCustomDBEditEh::DefaultHandler(m);
}

// A keyed box treats its whole client area like the buttons: arrow pointer, and presses never
// reach the edit window.
bool TCustomDBComboBoxEh::ArrowCursorAt(TPoint pos) { return Keyed() || TCustomDBEditEh::ArrowCursorAt(pos); }

bool TCustomDBComboBoxEh::SwallowsMouseAt(TPoint pos) { return Keyed() || TCustomDBEditEh::SwallowsMouseAt(pos); }

// An open list or the base handler takes the wheel first; otherwise a turn down steps forward and
// a turn up back.
bool TCustomDBComboBoxEh::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
    if (listVisible_ || TCustomDBEditEh::DoMouseWheelDown(shift, mousePos)) return true;
    return StepItem(true);
}

bool TCustomDBComboBoxEh::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
    if (listVisible_ || TCustomDBEditEh::DoMouseWheelUp(shift, mousePos)) return true;
    return StepItem(false);
}

void TCustomDBComboBoxEh::KeyPress(wchar_t& key) {
    // Enter and Esc were handled at key-down while the list is open; their characters are dropped.
    if (listVisible_ && (key == L'\r' || key == 27)) {
        key = 0;
        return;
    }
    // A printable character opens the list first when auto drop is on.
    if (key >= 32 && dropDownBox_->AutoDrop() && !listVisible_ && MainButtonEnabled()) DropDown();
    // An unkeyed box, Esc, and control characters other than backspace go through the edit.
    if (!Keyed() || key == 27 || key < 8 || (key > 8 && key < 32)) {
        TCustomDBEditEh::KeyPress(key);
        // Completion runs only for a printable character typed into an unkeyed box without Ctrl
        // held; GetKeyState is negative while the key is down.
        completePending_ = !Keyed() && key >= 32 && GetKeyState(VK_CONTROL) >= 0;
        return;
    }
    // A keyed control searches its items with what is typed before the selection.
    ProcessSearchString(FromWide(&key, 1));
    key = 0;
}

// Searches the usable items with the text before the selection plus the typed text; nothing
// happens unless the box may change and the link enters edit.
void TCustomDBComboBoxEh::ProcessSearchString(const String& typed) {
    if (ReadOnly() || !DataLink()->CanModify() || !DataLink()->Edit() || !HandleAllocated()) return;
    const std::wstring wide = ToWide(Text());
    const int start = std::min<int>(SelStart(), static_cast<int>(wide.size()));
    // Backspace selects from the end back to one character before the selection's start, so the
    // search text loses its last character: "Orange" with start 3 selects back to 2.
    if (typed == "\b") {
        SendMessageW(Handle(), EM_SETSEL, wide.size(), std::max(0, start - 1));
        return;
    }
    // Text "Orange" with the selection starting at 2 and "a" typed searches "Ora".
    const String search = FromWide(wide.c_str(), std::size_t(start)) + typed;
    const int found = ComboLocate(items_.get(), UsableCount(), search, true);
    if (found < 0) return;
    if (found != itemIndex_) {
        InternalSetItemIndex(found);
        DataLink()->SetModified();
    }
    // Selects from the end back to the searched text, so the item's rest stays selected and the
    // next character extends the search.
    SendMessageW(Handle(), EM_SETSEL, UnitLength(Text()), UnitLength(search));
}

// Sets the keyed value to Null; false when the box may not change, and also when a bound field is
// required, in which case the key stays.
bool TCustomDBComboBoxEh::ClearKeyedValue() {
    if (ReadOnly() || !DataLink()->CanModify()) return false;
    if (!DataLink()->DataIndependent() && DataLink()->Field() && DataLink()->Field()->Required()) return false;
    if (DataLink()->Edit()) {
        InternalSetValue(Null());
        DataLink()->SetModified();
    }
    return true;
}

// Completes typing in an unkeyed box with the first item, among all items, that starts with the
// text, when the caret is at the end with nothing selected and the window is writable.
void TCustomDBComboBoxEh::CompleteTyping() {
    const std::wstring typed = ToWide(Text());
    DWORD start = 0, end = 0;
    SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (WindowReadOnly() || typed.empty() || start != end || end != typed.size()) return;
    const int found = ComboLocate(items_.get(), items_->Count(), Text(), true);
    if (found < 0) return;
    const std::wstring item = ToWide(items_->Get(found));
    if (item.size() <= typed.size()) return;
    // The typed characters keep their case: "ap" and the item "Apple" give "apple", with positions
    // 2 to 5 selected so further typing replaces them.
    const std::wstring completed = typed + item.substr(typed.size());
    SetText(FromWide(completed.c_str(), completed.size()));
    SendMessageW(Handle(), EM_SETSEL, typed.size(), completed.size());
}

// OnDropDown runs first, then OnGetItemsList may fill an empty list; the list box is made once and
// parented to the top-level window.
void TCustomDBComboBoxEh::DropDown() {
    if (listVisible_) return;
    if (OnDropDown) OnDropDown(this);
    if (items_->Count() == 0 && OnGetItemsList) OnGetItemsList(this);
    if (!list_) {
        list_ = New<TPopupListboxEh>(this);
        list_->OnMouseUp = Event<&TCustomDBComboBoxEh::ListMouseUp>(this);
    }
    if (HandleAllocated()) {
        const HWND root = GetAncestor(Handle(), GA_ROOT);
        if (list_->ParentWindow() != root) list_->SetParentWindow(root);
    }
    list_->SetColor(Color());
    list_->SetFont(Font());
    TCustomImageList* images = ImageAreaWidth() > 0 ? EditImage()->Images() : nullptr;
    list_->SetImages(images);
    list_->OnGetImageIndex = Event<&TCustomDBComboBoxEh::ListImageIndex>(this);
    TStrings* shown = list_->Items();
    shown->BeginUpdate();
    shown->Clear();
    const int count = UsableCount();
    int widest = 0;
    TTextMeasure measure(Font());
    // Only usable items are shown, and the widest text is measured for the width.
    for (int i = 0; i < count; ++i) {
        shown->Add(items_->Get(i));
        widest = std::max(widest, measure.Extent(items_->Get(i)).cx);
    }
    shown->EndUpdate();
    list_->HandleNeeded();
    // A row is as high as the font's text plus 2, or a taller image when the image column asks for
    // it.
    int itemHeight = measure.Extent("Wg").cy + 2;
    // Taller images make taller rows.
    if (images && EditImage()->UseImageHeight()) itemHeight = std::max(itemHeight, images->Height());
    list_->SetItemHeight(std::max(1, itemHeight));
    // At least one row and at most the set rows; fewer items give fewer rows.
    list_->SetRows(std::max(1, std::min(count, dropDownBox_->Rows())));
    // A list with a scroll bar is wider by it, so that no text goes under the bar.
    const int scrollBar = count > dropDownBox_->Rows() ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    // With 20 items, 8 rows, a width of -1, widest text 90 and a scroll bar 17 wide: 90 + 17 + 5 =
    // 112 without images, never narrower than the control.
    const int width =
        ComboDropDownWidth(dropDownBox_->Width(), Width(), widest + scrollBar, images ? images->Width() : 0);
    list_->SetBounds(list_->Left(), list_->Top(), width, list_->Height());
    list_->SetItemIndex(itemIndex_);
    TPoint pos;
    PlaceDropDownWindow(this, list_, dropDownBox_->Align(), pos);
    list_->SetBounds(pos.X, pos.Y, list_->Width(), list_->Height());
    if (TSizeGripEh* grip = list_->SizeGrip()) grip->SetVisible(dropDownBox_->Sizable());
    // Shown without activation, so the focus stays in the edit.
    SetWindowPos(list_->Handle(), HWND_TOP, pos.X, pos.Y, list_->Width(), list_->Height(),
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    list_->SetVisible(true);
    listVisible_ = true;
    // Remembered so that CloseUp can tell whether the person resized the list.
    shownRows_ = list_->Rows();
    shownWidth_ = list_->Width();
    SetDroppedDown(true);
}

// Focus and capture come back from the list before it hides; the choice is read while the list
// still has it.
void TCustomDBComboBoxEh::CloseUp(bool accept) {
    if (!listVisible_ || !list_) return;
    const HWND focus = GetFocus();
    if (focus == list_->Handle() && HandleAllocated()) ::SetFocus(Handle());
    if (GetCapture() == list_->Handle()) ReleaseCapture();
    const int chosen = list_->ItemIndex();
    SetWindowPos(list_->Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    list_->SetVisible(false);
    listVisible_ = false;
    // A list the user resized keeps its size for the next time.
    if (list_->Rows() != shownRows_ || list_->Width() != shownWidth_) {
        dropDownBox_->SetRows(list_->Rows());
        dropDownBox_->SetWidth(list_->Width());
    }
    SetDroppedDown(false);
    // OnClosingUp runs before a choice is taken, OnCloseUp after it.
    if (OnClosingUp) OnClosingUp(this, accept);
    // A choice is taken only when accepted, the box is not read-only, an item is chosen and the
    // link enters edit.
    if (accept && !ReadOnly() && chosen >= 0 && DataLink()->Edit()) {
        InternalSetItemIndex(chosen);
        DataLink()->SetModified();
        if (Focused()) SelectAll();
    }
    if (OnCloseUp) OnCloseUp(this, accept);
}

// A left release inside the list accepts its item, one outside closes it.
void TCustomDBComboBoxEh::ListMouseUp(TObject*, TMouseButton button, TShiftState, int x, int y) {
    if (button == mbLeft && listVisible_) CloseUp(list_->ClientRect().Contains(TPoint{x, y}));
}

void TCustomDBComboBoxEh::Dispatch(TMessage& m) {
    // Losing the focus closes the list, unless the focus went to the list.
    if (m.Msg == WM_KILLFOCUS && listVisible_ && list_ && reinterpret_cast<HWND>(m.WParam) != list_->Handle())
        CloseUp(false);
    // Enter and Esc belong to the open list, not the dialog.
    if (m.Msg == CM_WANTSPECIALKEY && listVisible_ && (m.WParam == VK_RETURN || m.WParam == VK_ESCAPE)) {
        m.Result = 1;
        return;
    }
    if (m.Msg == WM_MOUSEWHEEL && listVisible_ && list_) {
        m.Result = SendMessageW(list_->Handle(), m.Msg, m.WParam, m.LParam);
        return;
    }
    // With the list open the box asks for every key, so its keys reach KeyDown.
    if (m.Msg == WM_GETDLGCODE && listVisible_) {
        TCustomDBEditEh::Dispatch(m);
        m.Result |= DLGC_WANTALLKEYS;
        return;
    }
    if (Keyed()) {
        switch (m.Msg) {
        case WM_PASTE:
            // The clipboard's text is searched for as if typed.
            ProcessSearchString(ClipboardText(HandleAllocated() ? Handle() : nullptr));
            m.Result = 0;
            return;
        case WM_CUT:
        case WM_UNDO:
            // Only an item may stand in a keyed box's text, so cut and undo do nothing.
            m.Result = 0;  // only an item may stand in the text
            return;
        case WM_CLEAR:
            ClearKeyedValue();
            m.Result = 0;
            return;
        default: break;
        }
    }
    // The completion flag set by KeyPress is acted on only after the edit window inserted the
    // character.
    if (m.Msg == WM_CHAR) {
        // The character is in the text once the edit window handled it.
        completePending_ = false;
        TCustomDBEditEh::Dispatch(m);
        if (completePending_ && HandleAllocated()) CompleteTyping();
        completePending_ = false;
        return;
    }
    TCustomDBEditEh::Dispatch(m);
}

// ---- TCustomDBCheckBoxEh ------------------------------------------------------------------------------

TCustomDBCheckBoxEh::TCustomDBCheckBoxEh(TComponent* owner)
    : TCustomCheckBox(owner), link_(std::make_unique<TFieldDataLinkEh>()) {
    // The check box hears only data and update requests from its link.
    link_->SetControl(this);
    link_->OnDataChange = Event<&TCustomDBCheckBoxEh::DataChanged>(this);
    link_->OnUpdateData = Event<&TCustomDBCheckBoxEh::UpdateData>(this);
}

// Handlers are cleared first, so leaving the data source calls nothing on this control.
TCustomDBCheckBoxEh::~TCustomDBCheckBoxEh() {
    link_->OnDataChange = nullptr;
    link_->OnUpdateData = nullptr;
    link_->SetLinkDataSource(nullptr);
}

void TCustomDBCheckBoxEh::Loaded() {
    TCustomCheckBox::Loaded();
    // announcedState_ holds the last state Click took as a change; the loaded state counts as
    // such.
    announcedState_ = State();  // set without a notice while loading
}

// Each of these setters re-reads the state from the data, since the state depends on source, field
// and both value lists.
void TCustomDBCheckBoxEh::SetDataSource(TDataSource* value) {
    link_->SetLinkDataSource(value);
    DataChanged(nullptr);
}

void TCustomDBCheckBoxEh::SetDataField(const String& value) {
    link_->SetFieldName(value);
    DataChanged(nullptr);
}

void TCustomDBCheckBoxEh::SetValueChecked(const String& value) {
    valueChecked_ = value;
    DataChanged(nullptr);
}

void TCustomDBCheckBoxEh::SetValueUnchecked(const String& value) {
    valueUnchecked_ = value;
    DataChanged(nullptr);
}

// The state comes from the data-independent value or from the field and the checked and unchecked
// lists.
void TCustomDBCheckBoxEh::DataChanged(TObject*) {
    InternalSetState(link_->DataIndependent()
                         ? CheckBoxStateOfValue(link_->DataIndependentValue())
                         : CheckBoxStateOfField(link_->Field(), valueChecked_, valueUnchecked_));
}

void TCustomDBCheckBoxEh::InternalSetState(TCheckBoxState value) { TCustomCheckBox::SetState(value); }

// A state set from code is written through the link, as the header describes for WriteFromCode.
void TCustomDBCheckBoxEh::SetState(TCheckBoxState value) {
    link_->WriteFromCode([&] { InternalSetState(value); }, posting_);
}

// A Click after a state change only announces it; a Click with the state unchanged is a press and
// toggles.
void TCustomDBCheckBoxEh::Click() {
    if (State() != announcedState_) {
        // The state writer announces a change: the event only.
        announcedState_ = State();
        // clicksDisabled_ keeps announcements made while a press takes the focus from reaching
        // OnClick.
        if (!clicksDisabled_) TCustomCheckBox::Click();
        return;
    }
    const TCheckBoxState before = State();
    Toggle();
    // The parent hears of a change made by a press.
    if (State() != before && Parent()) Parent()->Perform(CM_CHANGED, 0, reinterpret_cast<LPARAM>(this));
}

bool TCustomDBCheckBoxEh::ExecuteAction(TBasicAction* action) {
    // The button itself carries out no action.
    return link_->ExecuteAction(action);
}

bool TCustomDBCheckBoxEh::UpdateAction(TBasicAction* action) { return link_->UpdateAction(action); }

// posting_ covers the handler and the write, so SetState from inside writes nothing again; the
// handler may take the write over.
void TCustomDBCheckBoxEh::UpdateData(TObject*) {
    bool handled = false;
    TScopedFlag scope(posting_);
    if (OnUpdateData) OnUpdateData(this, handled);
    if (!handled) {
        if (link_->DataIndependent())
            link_->SetValue(CheckBoxStateValue(State()));
        else
            PostCheckBoxState(link_->Field(), State(), valueChecked_, valueUnchecked_);
    }
}

// A read-only box, or a link that will not edit, keeps its state; otherwise the next state follows
// the header's click cycle.
void TCustomDBCheckBoxEh::Toggle() {
    if (readOnly_ || !link_->Edit()) return;
    InternalSetState(NextCheckBoxState(State(), AllowGrayed()));
    link_->SetModified();
}

// Space and backspace start editing; Esc takes back a change and eats the key, and passes on when
// nothing changed.
void TCustomDBCheckBoxEh::KeyPress(wchar_t& key) {
    TCustomCheckBox::KeyPress(key);
    switch (key) {
    case L' ':
    case 8:
        if (!readOnly_) link_->Edit();
        break;
    case 27:
        if (link_->Modified()) {
            link_->Reset();
            key = 0;
        }
        break;
    default: break;
    }
}

void TCustomDBCheckBoxEh::CMWantSpecialKey(TMessage& m) {
    // Esc takes a change back instead of reaching the dialog.
    if (m.WParam == VK_ESCAPE && link_->Modified())
        m.Result = 1;
    else
        TCustomCheckBox::CMWantSpecialKey(m);
}

// A failed write keeps the focus here and passes the error on.
void TCustomDBCheckBoxEh::DoExit() {
    TCustomCheckBox::DoExit();
    try {
        if (link_->DataIndependent())
            link_->UpdateDataNow();
        else
            link_->UpdateRecord();
    } catch (...) {
        SetFocus();
        throw;
    }
}

// Answers whether the press may go on: yes when the box has no window, already has the focus or
// cannot take it; otherwise only when it actually got the focus.
bool TCustomDBCheckBoxEh::TakeFocusForPress() {
    if (!HandleAllocated() || Focused() || !CanFocus()) return true;
    {
        TScopedFlag scope(clicksDisabled_);
        SetFocus();
    }
    return Focused();
}

// ---- Painting ----

void TCustomDBCheckBoxEh::SetFlat(bool value) {
    // Flat and 3-D looks change the window, so a created window is recreated.
    if (value == flat_) return;
    flat_ = value;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomDBCheckBoxEh::SetCtl3D(bool value) {
    if (value == ctl3D_) return;
    ctl3D_ = value;
    if (HandleAllocated()) RecreateWnd();
}

// Repaints so the border shows or hides.
void TCustomDBCheckBoxEh::SetAlwaysShowBorder(bool value) {
    if (value == alwaysShowBorder_) return;
    alwaysShowBorder_ = value;
    Invalidate();
}

void TCustomDBCheckBoxEh::CreateParams(TCreateParams& params) {
    TCustomCheckBox::CreateParams(params);
    // Every look is ours: the button asks for each paint through WM_DRAWITEM.
    params.Style = (params.Style & ~static_cast<DWORD>(BS_TYPEMASK | BS_LEFTTEXT)) | BS_OWNERDRAW;
}

void TCustomDBCheckBoxEh::Dispatch(TMessage& m) {
    switch (m.Msg) {
    // A press that could not bring the focus is dropped.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!TakeFocusForPress()) {
            m.Result = 0;
            return;
        }
        TCustomCheckBox::Dispatch(m);
        return;
    case CN_DRAWITEM:
        if (const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam)) {
            TCanvas canvas;
            canvas.SetHandle(item->hDC);
            try {
                // The drawing canvas is detached from the item's DC before any error passes on,
                // and again after painting.
                PaintTo(canvas, (item->itemState & ODS_SELECTED) != 0);
            } catch (...) {
                canvas.SetHandle(nullptr);
                throw;
            }
            canvas.SetHandle(nullptr);
        }
        m.Result = TRUE;
        return;
    // These change what is drawn, so the control repaints after the base handling.
    case BM_SETCHECK:  // the owner-drawn button keeps no state: the new one is painted
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SIZE:
        TCustomCheckBox::Dispatch(m);
        Invalidate();
        return;
    default: TCustomCheckBox::Dispatch(m); return;
    }
}

void TCustomDBCheckBoxEh::DefaultHandler(TMessage& m) {
    // An owner-drawn button reports a quick second click as a double click; a check box takes it
    // as another press.
    if (m.Msg == WM_LBUTTONDBLCLK) {
        TMessage press = m;
        press.Msg = WM_LBUTTONDOWN;
        TCustomCheckBox::DefaultHandler(press);
        m.Result = press.Result;
        return;
    }
    TCustomCheckBox::DefaultHandler(m);
}

void TCustomDBCheckBoxEh::CMMouseEnter(TMessage& m) {
    TCustomCheckBox::CMMouseEnter(m);
    mouseInControl_ = true;
    Invalidate();
}

void TCustomDBCheckBoxEh::CMMouseLeave(TMessage& m) {
    TCustomCheckBox::CMMouseLeave(m);
    mouseInControl_ = false;
    Invalidate();
}

void TCustomDBCheckBoxEh::CMEnabledChanged(TMessage& m) {
    TCustomCheckBox::CMEnabledChanged(m);
    Invalidate();
}

void TCustomDBCheckBoxEh::CMTextChanged(TMessage& m) {
    TCustomCheckBox::CMTextChanged(m);
    Invalidate();
}

// A copy is painted from the data, since the control's own state need not match it.
TCheckBoxState TCustomDBCheckBoxEh::PaintState() const {
    if (!ControlState().Contains(csPaintCopy)) return State();
    return link_->DataIndependent() ? CheckBoxStateOfValue(link_->DataIndependentValue())
                                    : CheckBoxStateOfField(link_->Field(), valueChecked_, valueUnchecked_);
}

void TCustomDBCheckBoxEh::PaintTo(TCanvas& canvas) {
    // Pressed while the button reports BST_PUSHED.
    const bool pressed = HandleAllocated() && (SendMessageW(Handle(), BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
    PaintTo(canvas, pressed);
}

void TCustomDBCheckBoxEh::PaintTo(TCanvas& canvas, bool pressed) {
    const bool copy = ControlState().Contains(csPaintCopy);
    const bool focused = !copy && HandleAllocated() && Focused();
    const TRect client = Rect(0, 0, Width(), Height());
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(client);

    canvas.SetFont(Font());
    const String caption = Caption();
    TRect measured = Rect(0, 0, client.Width(), client.Height());
    // The caption is measured on one line within the client area; an empty caption has no size.
    if (!caption.empty()) canvas.TextRect(measured, caption, TTextFormat{tfSingleLine, tfCalcRect});
    const TSize captionSize{caption.empty() ? 0 : measured.Width(), caption.empty() ? 0 : measured.Height()};
    // A left-justified alignment puts the box at the right.
    const TCheckBoxLayoutEh layout =
        LayoutCheckBox(TSize{client.Width(), client.Height()}, CheckBoxSize(), captionSize, Alignment() == taLeftJustify);

    DrawCheckBox(canvas, layout.Box, PaintState(), pressed,
                 CheckBoxBorderActive(mouseInControl_, focused, alwaysShowBorder_, copy));
    DrawCaption(canvas, layout.Caption, focused);
}

void TCustomDBCheckBoxEh::DrawCheckBox(TCanvas& canvas, const TRect& rect, TCheckBoxState state, bool pressed,
                                       bool border) {
    // The state goes to the face painter as its number.
    PaintEditButtonFace(canvas.Handle(), rect, Color(), static_cast<int>(state), Enabled(), border, flat_,
                        pressed ? 1 : 0, bdkCheckBox);
}

void TCustomDBCheckBoxEh::DrawCaption(TCanvas& canvas, const TRect& rect, bool focused) {
    const String caption = Caption();
    if (!caption.empty()) {
        // Single-line, centred vertically, aligned left.
        const TTextFormat format{tfSingleLine, tfVerticalCenter, tfLeft};
        canvas.Brush()->SetStyle(bsClear);
        TRect r = rect;
        if (Enabled()) {
            canvas.Font()->SetColor(Font()->Color());
            canvas.TextRect(r, caption, format);
        } else {
            // A disabled caption is drawn twice: in highlight one pixel down and right, then in
            // gray text over it.
            TRect shifted = Rect(rect.Left + 1, rect.Top + 1, rect.Right + 1, rect.Bottom + 1);
            canvas.Font()->SetColor(clBtnHighlight);
            canvas.TextRect(shifted, caption, format);
            canvas.Font()->SetColor(clGrayText);
            canvas.TextRect(r, caption, format);
        }
        canvas.Brush()->SetStyle(bsSolid);
    }
    // The focus rectangle lies one pixel outside the caption's rectangle.
    if (focused) {
        canvas.Brush()->SetColor(Color());
        canvas.Font()->SetColor(Font()->Color());
        canvas.DrawFocusRect(Rect(rect.Left - 1, rect.Top - 1, rect.Right + 1, rect.Bottom + 1));
    }
}

// ---- Form reader ----------------------------------------------------------------------------------

void RegisterDBCtrlsEhClasses() {
    // The static flag makes any later call return at once.
    static bool done = false;
    if (done) return;
    done = true;
    // The classes these controls are built on are registered first.
    RegisterStdCtrlsClasses();
    RegisterMaskClasses();
    RegisterGridColumnClasses();  // the edit buttons and the recently-used list
    RegisterComponentClass<TDBEditEh>();
    RegisterComponentClass<TDBComboBoxEh>();
    RegisterComponentClass<TDBCheckBoxEh>();

    RegisterProperties<TEditImageEh>()
        .Component("Images", &TEditImageEh::Images, &TEditImageEh::SetImages)
        .Int("ImageIndex", &TEditImageEh::ImageIndex, &TEditImageEh::SetImageIndex)
        .Bool("UseImageHeight", &TEditImageEh::UseImageHeight, &TEditImageEh::SetUseImageHeight)
        .Bool("Visible", &TEditImageEh::Visible, &TEditImageEh::SetVisible)
        .Int("Width", &TEditImageEh::Width, &TEditImageEh::SetWidth);

    RegisterProperties<TDropDownBoxEh>()
        .Enum("Align", &TDropDownBoxEh::Align, &TDropDownBoxEh::SetAlign, {"daLeft", "daRight", "daCenter"})
        .Bool("AutoDrop", &TDropDownBoxEh::AutoDrop, &TDropDownBoxEh::SetAutoDrop)
        .Int("Rows", &TDropDownBoxEh::Rows, &TDropDownBoxEh::SetRows)
        .Bool("Sizable", &TDropDownBoxEh::Sizable, &TDropDownBoxEh::SetSizable)
        .Int("Width", &TDropDownBoxEh::Width, &TDropDownBoxEh::SetWidth);

    // Text given to a control without a field is its value.
    RegisterProperties<TCustomDBEditEh>()
        .Enum("Alignment", &TCustomDBEditEh::Alignment, &TCustomDBEditEh::SetAlignment,
              {"taLeftJustify", "taRightJustify", "taCenter"})
        .Bool("AlwaysShowBorder", &TCustomDBEditEh::AlwaysShowBorder, &TCustomDBEditEh::SetAlwaysShowBorder)
        .Bool("AutoSelect", &TCustomDBEditEh::AutoSelect, &TCustomDBEditEh::SetAutoSelect)
        .Bool("AutoSize", &TCustomDBEditEh::AutoSize, &TCustomDBEditEh::SetAutoSize)
        .Str("DataField", &TCustomDBEditEh::DataField, &TCustomDBEditEh::SetDataField)
        .Component("DataSource", &TCustomDBEditEh::DataSource, &TCustomDBEditEh::SetDataSource)
        .Object("EditButton", &TCustomDBEditEh::EditButton)
        .Object("EditButtons", &TCustomDBEditEh::EditButtons)
        .Str("EditMask", &TCustomDBEditEh::EditMask, &TCustomDBEditEh::SetEditMask)
        .Bool("Flat", &TCustomDBEditEh::Flat, &TCustomDBEditEh::SetFlat)
        .Bool("HighlightRequired", &TCustomDBEditEh::HighlightRequired, &TCustomDBEditEh::SetHighlightRequired)
        .Object("Images", &TCustomDBEditEh::EditImage)
        .Object("MRUList", &TCustomDBEditEh::MRUList)
        .Bool("ReadOnly", &TCustomDBEditEh::ReadOnly, &TCustomDBEditEh::SetReadOnly)
        .Bool("Tooltips", &TCustomDBEditEh::Tooltips, &TCustomDBEditEh::SetTooltips)
        .Bool("WordWrap", &TCustomDBEditEh::WordWrap, &TCustomDBEditEh::SetWordWrap)
        .Str("Text", [](TCustomDBEditEh& e) { return e.Text(); },
             [](TCustomDBEditEh& e, const String& value) {
                 // Without a field the text becomes the stored value through SetValue; a bound
                 // control only shows it.
                 if (e.DataLink()->DataIndependent())
                     e.SetValue(Variant(value));
                 else
                     e.SetText(value);
             })
        .Event("OnButtonClick", &TCustomDBEditEh::OnButtonClick)
        .Event("OnButtonDown", &TCustomDBEditEh::OnButtonDown)
        .Event("OnCheckDrawRequiredState", &TCustomDBEditEh::OnCheckDrawRequiredState)
        .Event("OnGetImageIndex", &TCustomDBEditEh::OnGetImageIndex)
        .Event("OnUpdateData", &TCustomDBEditEh::OnUpdateData);

    RegisterProperties<TCustomDBComboBoxEh>()
        .Object("DropDownBox", &TCustomDBComboBoxEh::DropDownBox)
        .Object("Items", [](TCustomDBComboBoxEh& c) { return c.Items(); })
        .Object("KeyItems", [](TCustomDBComboBoxEh& c) { return c.KeyItems(); })
        .Str("Text", [](TCustomDBComboBoxEh& c) { return c.Text(); },
             [](TCustomDBComboBoxEh& c, const String& value) {
                 // Keyed comes first, so a keyed box never takes free text, even without a field.
                 if (c.Keyed()) {
                     // The item shown with this text, by its key; another text changes nothing.
                     const int index = ComboLocate(c.Items(), c.UsableCount(), value, false);
                     if (index >= 0) c.SetValue(Variant(c.KeyItems()->Get(index)));
                 } else if (c.DataLink()->DataIndependent()) {
                     c.SetValue(Variant(value));
                 } else {
                     c.SetText(value);
                 }
             })
        .Event("OnDropDown", &TCustomDBComboBoxEh::OnDropDown)
        .Event("OnCloseUp", &TCustomDBComboBoxEh::OnCloseUp)
        .Event("OnNotInList", &TCustomDBComboBoxEh::OnNotInList)
        .Event("OnGetItemImageIndex", &TCustomDBComboBoxEh::OnGetItemImageIndex);

    // The check box's state reads and writes through Checked and State; ValueChecked and
    // ValueUnchecked decide how a field's text maps to it.
    RegisterProperties<TCustomDBCheckBoxEh>()
        .Bool("Checked", &TCustomDBCheckBoxEh::Checked, &TCustomDBCheckBoxEh::SetChecked)
        .Str("DataField", &TCustomDBCheckBoxEh::DataField, &TCustomDBCheckBoxEh::SetDataField)
        .Component("DataSource", &TCustomDBCheckBoxEh::DataSource, &TCustomDBCheckBoxEh::SetDataSource)
        .Bool("ReadOnly", &TCustomDBCheckBoxEh::ReadOnly, &TCustomDBCheckBoxEh::SetReadOnly)
        .Bool("Flat", &TCustomDBCheckBoxEh::Flat, &TCustomDBCheckBoxEh::SetFlat)
        .Bool("Ctl3D", &TCustomDBCheckBoxEh::Ctl3D, &TCustomDBCheckBoxEh::SetCtl3D)
        .Bool("AlwaysShowBorder", &TCustomDBCheckBoxEh::AlwaysShowBorder, &TCustomDBCheckBoxEh::SetAlwaysShowBorder)
        .Enum("State", &TCustomDBCheckBoxEh::State, &TCustomDBCheckBoxEh::SetState,
              {"cbUnchecked", "cbChecked", "cbGrayed"})
        .Str("ValueChecked", &TCustomDBCheckBoxEh::ValueChecked, &TCustomDBCheckBoxEh::SetValueChecked)
        .Str("ValueUnchecked", &TCustomDBCheckBoxEh::ValueUnchecked, &TCustomDBCheckBoxEh::SetValueUnchecked)
        .Event("OnUpdateData", &TCustomDBCheckBoxEh::OnUpdateData);
}
