// The data-aware controls' windows: TDBEditEh (an edit bound to a field through TFieldDataLinkEh,
// or keeping a value of its own), TDBComboBoxEh (plain or keyed items, a drop-down list, stepping
// and completion) and TDBCheckBoxEh (a three-state check box bound the same way).
//
// The edit carries its main edit button and the EditButtons collection (button controls from the
// right edge inwards), a recently-used list that drops down while typing, an edit mask (its own or
// the field's), a fixed height with AutoSize and a red dotted mark under a required empty value. A
// keyed combo box accepts only its items: typing picks them; a plain one completes typed text.
//
// An image from an image list may stand in front of the text (the combo box's: its item's).
// Text that does not fit shows whole in a tip under the control (Tooltips). A flat edit draws its
// border flat while inactive, and a one-pixel separator beside each button.
//
// Hosted in place (a grid's filter row), the edit lets its holder see its keys and messages
// first and ask whether the cell may change; the holder shows and hides it over a rectangle.
//
// Not yet: right-to-left placement of the check box.
#pragma once

#include "DBCtrlsEh.h"
#include "ExtCtrls.h"
#include "ImgList.h"
#include "Mask.h"
#include "StdActns.h"
#include "StdCtrls.h"
#include "ToolCtrlsEhControls.h"

#include <memory>
#include <vector>

using TDBEditUpdateDataEventEh = TEvent<void(TObject* Sender, bool& Handled)>;
// A typed text that is no item: the handler may add it and ask for the items to be searched again.
using TDBNotInListEventEh = TEvent<void(TObject* Sender, Variant NewValue, bool& RecheckInList)>;

// Posted to the edit after a button's menu closed (wParam: the button's position), so that the
// press that closed the menu does not open it again.
constexpr UINT WM_EDIT_BUTTON_MENU_CLOSED_EH = WM_USER + 102;

// Sent to the edit when its image's settings changed: it lays out and repaints.
constexpr UINT WM_EDIT_IMAGE_CHANGED_EH = WM_USER + 101;

class TCustomDBEditEh;

// The picture shown in front of the edit's text: image `ImageIndex` of `Images`, in a column of
// `Width` (0: the images' width) plus 4 pixels.
class TEditImageEh : public TPersistent {
    VESTREL_CLASS(TEditImageEh, TPersistent)
public:
    explicit TEditImageEh(TCustomDBEditEh* edit);
    ~TEditImageEh() override;
    void Assign(TPersistent* source) override;

    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* value);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    int Width() const { return width_; }
    void SetWidth(int value);
    // Taller images make an AutoSize edit taller.
    bool UseImageHeight() const { return useImageHeight_; }
    void SetUseImageHeight(bool value);

private:
    void Changed(TObject* = nullptr);

    TCustomDBEditEh* edit_;
    TCustomImageList* images_ = nullptr;
    std::unique_ptr<TChangeLink> link_;
    int imageIndex_ = -1;
    bool visible_ = false;
    int width_ = 0;
    bool useImageHeight_ = true;
};

using TGetImageIndexEventEh = TEvent<void(TObject* Sender, int& ImageIndex)>;

class TCustomDBEditEh : public TCustomMaskEdit {
    VESTREL_CLASS(TCustomDBEditEh, TCustomMaskEdit)
public:
    explicit TCustomDBEditEh(TComponent* owner);
    ~TCustomDBEditEh() override;
    void Loaded() override;

    TDataSource* DataSource() const { return link_->DataSource(); }
    void SetDataSource(TDataSource* value);
    const String& DataField() const { return link_->FieldName(); }
    void SetDataField(const String& value);
    TFieldDataLinkEh* DataLink() const { return link_.get(); }
    TField* Field() const { return link_->Field(); }
    // The property: no editing at all. The window is read-only also while the link is not editing.
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    bool WindowReadOnly() const { return TCustomEdit::ReadOnly(); }
    // The value as a variant (the text); writing it from code goes into the link like typing.
    virtual Variant Value() const;
    void SetValue(const Variant& value);
    // An assigned mask is kept; without one the field's mask is used.
    void SetEditMask(const String& value);
    bool EditMaskAssigned() const { return editMaskAssigned_; }

    // The main button (hidden for the edit, the drop-down button of the combo box) and the further
    // buttons; their controls follow every change.
    TEditButtonEh* EditButton() const { return editButton_.get(); }
    void SetEditButton(TEditButtonEh* value) { editButton_->Assign(value); }
    TEditButtonsEh* EditButtons() const { return editButtons_.get(); }
    void SetEditButtons(TEditButtonsEh* value) { editButtons_->Assign(value); }
    // The controls: the main button's first, then one per button of EditButtons; beside each its
    // separator (shown for a visible button of a flat edit).
    const std::vector<TEditButtonControlEh*>& ButtonControls() const { return buttonControls_; }
    const std::vector<TShape*>& ButtonSeparators() const { return separators_; }
    int ButtonsWidth() const { return buttonsWidth_; }
    // The client area less the buttons and the image: where the text goes.
    TRect EditRect();
    // A flat edit with a 3-D border draws its border flat: sunken while active, else in the
    // button face; the separators take the button face while active, else the edit's colour.
    bool Flat() const { return flat_; }
    void SetFlat(bool value);
    // The border (and the buttons with it) shows active while focused or under the mouse, or always.
    bool AlwaysShowBorder() const { return alwaysShowBorder_; }
    void SetAlwaysShowBorder(bool value);
    bool BorderActive() const {
        return alwaysShowBorder_ || focused_ || mouseInside_ || (ComponentState() & csDesigning);
    }
    // Text that does not fit the edit rectangle shows whole in a tip at the control's bottom-left
    // corner; hints are watched whenever Tooltips or ShowHint is set.
    bool Tooltips() const { return tooltips_; }
    void SetTooltips(bool value);
    bool WantsHints() const override { return tooltips_ || ShowHint(); }
    // Whether the text needs more room than the edit rectangle (wrapped with WordWrap).
    bool TextNeedsTooltip();
    // All text is selected on entering, unless a mouse press brought the focus.
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool value) { autoSelect_ = value; }
    // With AutoSize the height follows the font.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    void SetBounds(int left, int top, int width, int height) override;

    TMRUListEh* MRUList() const { return mruList_.get(); }
    void SetMRUList(TMRUListEh* value) { mruList_->Assign(value); }
    TMRUListboxEh* MRUListBox() const { return mruBox_; }
    bool MRUListVisible() const { return mruVisible_; }

    // The drop-down of the main button (the combo box's list); the edit has none of its own.
    virtual void DropDown();
    virtual void CloseUp(bool accept);
    bool DroppedDown() const { return droppedDown_; }
    // Presses and releases a button as its short-cut does (0 the main one, then EditButtons).
    void ClickEditButton(int index);

    // The text's alignment: the assigned one, else the field's (left without a field).
    TAlignment Alignment() const { return alignmentAssigned_ ? alignment_ : DefaultAlignment(); }
    void SetAlignment(TAlignment value);
    // Long text wraps onto further lines of a taller control.
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);

    // The image in front of the text.
    TEditImageEh* EditImage() const { return editImage_.get(); }
    void SetEditImage(TEditImageEh* value) { editImage_->Assign(value); }
    // The width the image takes in front of the text (0 without a visible image).
    int ImageAreaWidth() const;
    // The image shown now (-1 none): the default one, then OnGetImageIndex.
    int ShownImageIndex();

    // A required field left empty shows a red dotted line under the text.
    bool HighlightRequired() const { return highlightRequired_; }
    void SetHighlightRequired(bool value);
    // Whether the mark shows now (OnCheckDrawRequiredState has the last word).
    bool RequiredStateShown();

    // The control that hosts this one in place (it must offer IInplaceEditHolderEh; nullptr: none).
    TWinControl* InplaceEditHolder() const { return holder_; }
    void SetInplaceEditHolder(TWinControl* value);
    bool InplaceMode() const { return holderIntf_ != nullptr; }
    // In place: shown over `rect` of the parent (an empty one hides), taking the focus when the
    // holder has it; hidden, giving the focus back to the holder when this control had it.
    void ShowInplace(const TRect& rect);
    void HideInplace();
    void SetVisible(bool value) override;
    void SetFocus() override;

    TDBEditUpdateDataEventEh OnUpdateData;
    TEvent<void(TObject* Sender, bool& DrawState)> OnCheckDrawRequiredState;
    TGetImageIndexEventEh OnGetImageIndex;
    TButtonClickEventEh OnButtonClick;
    TButtonDownEventEh OnButtonDown;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Change() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(wchar_t& key) override;
    void DoEnter() override;
    void DoExit() override;
    void Resize() override;
    void Dispatch(TMessage& message) override;
    void WndProc(TMessage& message) override;
    void CMFontChanged(TMessage& m) override;
    void CMEnabledChanged(TMessage& m) override;
    void CMWantSpecialKey(TMessage& m) override;
    void CMExit(TMessage& m) override;
    void CMMouseEnter(TMessage& m) override;
    void CMMouseLeave(TMessage& m) override;
    void CMColorChanged(TMessage& m) override;
    void CMHintShow(TMessage& m) override;
    void CMCancelMode(TMessage& m) override;
    void DefaultHandler(TMessage& m) override;

    // Whether `sender` is this control, one of its children, or `list` or one of its children.
    bool OwnsCancelModeSender(TControl* sender, TWinControl* list);
    // The arrow shows at `pos` (client) instead of the text cursor: over the buttons and the image.
    virtual bool ArrowCursorAt(TPoint pos);
    // Mouse messages at `pos` (client) do not reach the edit window: over the buttons and the image.
    virtual bool SwallowsMouseAt(TPoint pos);
    // The mouse moved over edit button `index` (its coordinates) while it holds the capture.
    virtual void EditButtonMouseMove(int index, TShiftState shift, int x, int y);

    virtual void DataChanged();
    // The link's data set opened or closed: the buttons follow.
    virtual void ActiveChanged();
    virtual void UpdateData();
    // Puts the control's data into the link (OnUpdateData did not handle it).
    virtual void PostData();
    virtual TAlignment DefaultAlignment() const;
    virtual int DefaultImageIndex();
    void Notification(TComponent* component, TOperation operation) override;
    virtual void InternalSetValue(const Variant& value);
    virtual bool IsValidChar(wchar_t key) const;
    // The main button works while the control is enabled and the link active.
    virtual bool MainButtonEnabled();
    // A press of the main button not handled by OnButtonDown: drops down (not for an up-down
    // button, nor when dropped down already) and keeps the following click from closing again.
    virtual void MainButtonDown(bool topButton, bool& autoRepeat);
    void SetDroppedDown(bool value);
    void UpdateReadOnlyState();
    // Sets the window text without marking a user change.
    void SetTextQuietly(const String& text);
    // Shows `text` chosen from a list (not typed); a keyed combo box takes only an item's text.
    virtual void SetTextInternally(const String& text);
    bool Focused_() const { return focused_; }
    // Replaces the main button (a descendant's own kind), keeping the change wiring.
    void ReplaceEditButton(std::unique_ptr<TEditButtonEh> button);
    // Whether `key` with `shift` is an edit button's short-cut; clicks it and answers true.
    bool EditButtonShortCut(WORD key, TShiftState shift);
    void UpdateEditButtons();
    void UpdateButtonsEnabled();
    // The height AutoSize keeps for the font and border.
    int AutoHeight();
    void AdjustHeight();
    // The recently-used list follows the text the user changed.
    void MRUUserChange();
    void CloseMRUList(bool accept);
    // An Enter or Esc key that closed a list: its character is not handled again.
    void SwallowCloseChar(bool value = true) { swallowCloseChar_ = value; }

private:
    void LinkDataChange(TObject*) { DataChanged(); }
    void LinkActiveChange(TObject*) { ActiveChanged(); }
    void LinkFocusControl(TField* field, bool& focused);
    void LinkEditingChange(TObject*) {
        UpdateReadOnlyState();
        if (highlightRequired_) Invalidate();
    }
    void PaintRequiredState();
    void PaintEditImage();
    void UpdateBorderState();
    // The flat border applies: Flat, and a 3-D border on the window.
    bool FlatBorder();
    void PaintFlatBorder();
    void UpdateSeparatorColors();
    // Re-creates the window when alignment or wrapping changed (not while it is typed into).
    void UpdateWindowStyle();
    void LinkUpdateData(TObject*) { UpdateData(); }
    void ButtonsChanged(TObject*) {
        glyphsStale_ = true;
        UpdateEditButtons();
    }
    void ButtonControlDown(TObject* sender, bool topButton, bool& autoRepeat, bool& handled);
    void ButtonControlClick(TObject* sender);
    void ButtonControlMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void ButtonControlMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void EditButtonDown(int index, bool topButton, bool& autoRepeat);
    void EditButtonClick(int index);
    TEditButtonEh* ButtonOf(int index) const;
    void ApplyFieldMask(const String& mask);
    void DropDownMRUList();
    void MRUMouseUp(TObject*, TMouseButton button, TShiftState, int x, int y);
    void MRUResized(TObject*);
    bool MRUKey(WORD key, TShiftState shift);
    // The link goes into editing (typing, pasting, Delete).
    void StartEditing();
    // The holder's look at a key message; false when it took the key.
    bool HolderPreviewsKey(TMessage& m);
    // A press right after the holder's own counts as a double click.
    bool IsHolderDoubleClick(const TMessage& m);

    std::unique_ptr<TFieldDataLinkEh> link_;
    TWinControl* holder_ = nullptr;
    IInplaceEditHolderEh* holderIntf_ = nullptr;
    std::unique_ptr<TEditButtonEh> editButton_;
    std::unique_ptr<TEditButtonsEh> editButtons_;
    std::vector<TEditButtonControlEh*> buttonControls_;
    std::vector<TShape*> separators_;
    std::unique_ptr<TMRUListEh> mruList_;
    std::unique_ptr<TEditImageEh> editImage_;
    TMRUListboxEh* mruBox_ = nullptr;
    int buttonsWidth_ = 0;
    bool glyphsStale_ = true;  // the buttons' pictures are copied into their controls at the next update
    bool readOnly_ = false;
    bool focused_ = false;
    bool quiet_ = false;
    bool posting_ = false;
    bool flat_ = false;
    bool autoSize_ = true;
    bool autoSelect_ = true;
    bool editMaskAssigned_ = false;
    bool droppedDown_ = false;
    bool noCloseClick_ = false;
    bool mruVisible_ = false;
    bool swallowCloseChar_ = false;
    bool highlightRequired_ = false;
    bool alwaysShowBorder_ = false;
    bool mouseInside_ = false;
    bool borderShownActive_ = false;  // the state the border was last drawn in
    bool tooltips_ = false;
    TAlignment alignment_ = taLeftJustify;
    TAlignment shownAlignment_ = taLeftJustify;  // the window's
    bool shownWordWrap_ = false;
    bool alignmentAssigned_ = false;
    bool wordWrap_ = false;
};

class TDBEditEh : public TCustomDBEditEh {
    VESTREL_CLASS(TDBEditEh, TCustomDBEditEh)
public:
    using TCustomDBEditEh::TCustomDBEditEh;
};

// The drop-down list's settings: rows shown, width (-1 the widest item, above 0 itself, else the
// control's), placement, dropping down on the first typed character, a size grip.
class TDropDownBoxEh : public TPersistent {
    VESTREL_CLASS(TDropDownBoxEh, TPersistent)
public:
    void Assign(TPersistent* source) override;
    TDropDownAlign Align() const { return align_; }
    void SetAlign(TDropDownAlign value) { align_ = value; }
    bool AutoDrop() const { return autoDrop_; }
    void SetAutoDrop(bool value) { autoDrop_ = value; }
    int Rows() const { return rows_; }
    void SetRows(int value) { rows_ = value < 1 ? 1 : value; }
    bool Sizable() const { return sizable_; }
    void SetSizable(bool value) { sizable_ = value; }
    int Width() const { return width_; }
    void SetWidth(int value) { width_ = value; }

private:
    TDropDownAlign align_ = daLeft;
    bool autoDrop_ = false;
    int rows_ = 7;
    bool sizable_ = false;
    int width_ = 0;
};

class TCustomDBComboBoxEh : public TCustomDBEditEh {
    VESTREL_CLASS(TCustomDBComboBoxEh, TCustomDBEditEh)
public:
    explicit TCustomDBComboBoxEh(TComponent* owner);
    ~TCustomDBComboBoxEh() override;

    TStrings* Items() const { return items_.get(); }
    TStrings* KeyItems() const { return keyItems_.get(); }
    // Keyed: only the items are accepted (typing picks them); the field holds the key items.
    bool Keyed() const { return keyItems_->Count() > 0; }
    int UsableCount() const { return ComboUsableCount(items_.get(), keyItems_.get()); }
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int value);
    Variant Value() const override;
    TDropDownBoxEh* DropDownBox() const { return dropDownBox_.get(); }
    void SetDropDownBox(TDropDownBoxEh* value) { dropDownBox_->Assign(value); }
    int DropDownRows() const { return dropDownBox_->Rows(); }
    void SetDropDownRows(int value) { dropDownBox_->SetRows(value); }
    int DropDownWidth() const { return dropDownBox_->Width(); }
    void SetDropDownWidth(int value) { dropDownBox_->SetWidth(value); }

    void DropDown() override;
    void CloseUp(bool accept) override;
    bool ListVisible() const { return listVisible_; }
    TPopupListboxEh* PopupList() const { return list_; }

    TNotifyEvent OnDropDown;
    // The first of the two close-up notices: it may withdraw the acceptance before the chosen item
    // is taken. OnCloseUp follows with the final acceptance.
    TEvent<void(TObject* Sender, bool& Accept)> OnClosingUp;
    TEvent<void(TObject* Sender, bool Accept)> OnCloseUp;
    TDBNotInListEventEh OnNotInList;
    // The image of an item, in front of the text and in the list (default: the item's position).
    TListGetImageIndexEventEh OnGetItemImageIndex;
    // Asked on dropping down while Items is empty, so the owner can fill it.
    TNotifyEvent OnGetItemsList;

protected:
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(wchar_t& key) override;
    void Change() override;
    void Dispatch(TMessage& message) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void CMCancelMode(TMessage& m) override;
    void DefaultHandler(TMessage& m) override;
    bool ArrowCursorAt(TPoint pos) override;
    bool SwallowsMouseAt(TPoint pos) override;
    void EditButtonMouseMove(int index, TShiftState shift, int x, int y) override;
    bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override;
    bool DoMouseWheelUp(TShiftState shift, TPoint mousePos) override;
    void DataChanged() override;
    void UpdateData() override;
    void PostData() override;
    TAlignment DefaultAlignment() const override;
    int DefaultImageIndex() override;
    void Notification(TComponent* component, TOperation operation) override;
    void InternalSetValue(const Variant& value) override;
    void SetTextInternally(const String& text) override;
    bool IsValidChar(wchar_t key) const override;
    void MainButtonDown(bool topButton, bool& autoRepeat) override;
    // Keeps `value` as the current value (a data-independent control's own value: `text`) without
    // a change notice, then shows `text`.
    void StoreValueAndText(const Variant& value, const String& text);
    // Keyed: `typed` ("\b" steps back) follows the text before the selection, and the first item
    // that starts with the whole is chosen.
    virtual void ProcessSearchString(const String& typed);

private:
    void ItemsChanged(TObject*);
    void InternalSetItemIndex(int value);
    void ListMouseUp(TObject*, TMouseButton button, TShiftState, int x, int y);
    void ListImageIndex(TObject*, int itemIndex, int& imageIndex);
    // Up (`forward` false) or Down: the previous or next item, when the control may change.
    bool StepItem(bool forward);
    void NotInList();
    // Keyed: Null as the value when the field may be empty and the control may change it (false:
    // it may not).
    bool ClearKeyedValue();
    // A drag begun on the button (the mouse captured) that reaches the shown list at `screen`
    // continues there: the capture ends and the list is pressed at that point.
    void FeedDragToList(TPoint screen);
    // A plain box completes a character typed at the end with the rest of the first item that
    // starts with the text, selected; the typed characters stay as typed.
    void CompleteTyping();

    std::unique_ptr<TStringList> items_;
    std::unique_ptr<TStringList> keyItems_;
    std::unique_ptr<TDropDownBoxEh> dropDownBox_;
    TPopupListboxEh* list_ = nullptr;
    Variant value_ = Null();
    int itemIndex_ = -1;
    int shownRows_ = 0;
    int shownWidth_ = 0;
    bool listVisible_ = false;
    bool settingIndex_ = false;
    bool completePending_ = false;
};

class TDBComboBoxEh : public TCustomDBComboBoxEh {
    VESTREL_CLASS(TDBComboBoxEh, TCustomDBComboBoxEh)
public:
    using TCustomDBComboBoxEh::TCustomDBComboBoxEh;
};

// The check box paints itself (an owner-drawn button): the box by the shared face painter, flat or
// not, and the caption beside it. Every state change raises OnClick, except while a mouse press
// takes the focus; Click() called from code toggles. Data-set actions go to its link.
class TCustomDBCheckBoxEh : public TCustomCheckBox, public TActionTarget {
    VESTREL_CLASS(TCustomDBCheckBoxEh, TCustomCheckBox)
public:
    explicit TCustomDBCheckBoxEh(TComponent* owner);
    ~TCustomDBCheckBoxEh() override;
    void Loaded() override;

    TDataSource* DataSource() const { return link_->DataSource(); }
    void SetDataSource(TDataSource* value);
    const String& DataField() const { return link_->FieldName(); }
    void SetDataField(const String& value);
    TFieldDataLinkEh* DataLink() const { return link_.get(); }
    // "a;b": the texts a non-Boolean field holds when checked (unchecked); the first is written.
    const String& ValueChecked() const { return valueChecked_; }
    void SetValueChecked(const String& value);
    const String& ValueUnchecked() const { return valueUnchecked_; }
    void SetValueUnchecked(const String& value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    // Setting the state from code goes into the link like a click.
    void SetState(TCheckBoxState value);
    void SetChecked(bool value) { SetState(value ? cbChecked : cbUnchecked); }
    // Flat and the 3-D setting re-create the window (the state stays).
    bool Flat() const { return flat_; }
    void SetFlat(bool value);
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool value);
    bool AlwaysShowBorder() const { return alwaysShowBorder_; }
    void SetAlwaysShowBorder(bool value);
    bool MouseInControl() const { return mouseInControl_; }

    // Draws the control into `canvas` at its origin (the paint path). Pressed: the look of a held
    // press (the window's own when it has one).
    void PaintTo(TCanvas& canvas);
    void PaintTo(TCanvas& canvas, bool pressed);

    // The click operation: toggles (when the link can edit) and tells the parent the control
    // changed (CM_CHANGED).
    void Click() override;
    bool ExecuteAction(TBasicAction* action) override;
    bool UpdateAction(TBasicAction* action) override;

    // Runs before the state is posted (the posting flag set); Handled skips the post.
    TDBEditUpdateDataEventEh OnUpdateData;

protected:
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& m) override;
    void DefaultHandler(TMessage& m) override;
    void Toggle() override;
    void KeyPress(wchar_t& key) override;
    void DoExit() override;
    void CMWantSpecialKey(TMessage& m) override;
    void CMMouseEnter(TMessage& m) override;
    void CMMouseLeave(TMessage& m) override;
    void CMEnabledChanged(TMessage& m) override;
    void CMTextChanged(TMessage& m) override;
    // The parts of the paint: the box at `rect` and the caption in `rect` (its measured size).
    virtual void DrawCheckBox(TCanvas& canvas, const TRect& rect, TCheckBoxState state, bool pressed, bool border);
    virtual void DrawCaption(TCanvas& canvas, const TRect& rect, bool focused);

    // The state shown and sent to the window; OnClick unless clicks are disabled now.
    void InternalSetState(TCheckBoxState value);

private:
    void DataChanged(TObject*);
    void UpdateData(TObject*);
    // The state to paint: the field's when painted as a copy, else the control's.
    TCheckBoxState PaintState() const;
    // A press on the unfocused control takes the focus first (without click events); false when
    // the focus stayed elsewhere and the press is dropped.
    bool TakeFocusForPress();

    std::unique_ptr<TFieldDataLinkEh> link_;
    String valueChecked_ = "True";
    String valueUnchecked_ = "False";
    bool readOnly_ = false;
    bool clicksDisabled_ = false;
    // The state the last change notice was for: the inherited state writer calls Click() after
    // each change, which then only raises the event; any other call is the click operation.
    TCheckBoxState announcedState_ = cbUnchecked;
    bool posting_ = false;
    bool flat_ = false;
    bool ctl3D_ = true;
    bool alwaysShowBorder_ = false;
    bool mouseInControl_ = false;
};

class TDBCheckBoxEh : public TCustomDBCheckBoxEh {
    VESTREL_CLASS(TDBCheckBoxEh, TCustomDBCheckBoxEh)
public:
    using TCustomDBCheckBoxEh::TCustomDBCheckBoxEh;
};

// Registers the data-aware controls and their published properties with the form reader
// (idempotent).
void RegisterDBCtrlsEhClasses();
