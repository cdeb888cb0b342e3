// The grid's cell editor (its members in DBGridEhInplaceEdit.cpp): text with the column's buttons,
// the drop-downs it fills, opens, closes and reads, the recently-used list and the value's image.
// DBGridEh.h includes this header; the editor reaches its grid through TCustomDBGridEh.
#pragma once

#include "DBCtrlsEhControls.h"
#include "DBGridEhCore.h"
#include "Grids.h"
#include "ToolCtrlsEhControls.h"

#include <vector>

class TCustomDBGridEh;

// How the editor edits its cell: plain text, or with a button that runs the grid's button click,
// steps the value or opens one of the drop-downs.
enum TEditStyleEh { esSimpleEh, esEllipsisEh, esPickListEh, esDataListEh, esDateCalendarEh, esUpDownEh, esDropDownEh };

class TPopupCalculatorEh;
class TPopupDataGridEh;
class TShape;

// The editor the grid places over its current cell (DBGridEhInplaceEdit.cpp): text, the column's
// default button at the right, and the drop-downs (pick list, lookup list, calendar, calculator)
// that it fills, opens, closes and reads; typed text completes against the pick list or the
// lookup list. The lookup list is the column's drop-down data grid over the lookup data set.
class TDBGridInplaceEdit : public TInplaceEdit, public IInplaceEditHolderEh {
    VESTREL_CLASS(TDBGridInplaceEdit, TInplaceEdit)
public:
    explicit TDBGridInplaceEdit(TComponent* owner);
    ~TDBGridInplaceEdit() override;

    TEditStyleEh EditStyle() const { return editStyle_; }
    // The drop-down of the style (created on first use), or nullptr.
    TWinControl* ActiveList() const { return activeList_; }
    bool ListVisible() const { return listVisible_; }
    TPopupListboxEh* PickListBox() const { return pickList_; }
    TPopupMonthCalendarEh* Calendar() const { return calendar_; }
    TPopupCalculatorEh* Calculator() const { return calculator_; }
    // The active drop-down when it edits a value of its own (the calculator), else nullptr.
    IDropDownEditorEh* DropDownEditor() const { return dynamic_cast<IDropDownEditorEh*>(activeList_); }
    TEditButtonControlEh* DefaultButton() const { return button_; }
    // The controls of the column's edit buttons, in the collection's order (extra ones hidden).
    const std::vector<TEditButtonControlEh*>& ColumnButtons() const { return columnButtons_; }
    // The one-pixel separators beside the buttons of a flat grid: the default button's first.
    const std::vector<TShape*>& ButtonSeparators() const { return separators_; }
    // The width of all buttons at the right.
    int ButtonWidth() const { return buttonWidth_; }
    // The lookup list: the current column's drop-down data grid (while the style is the lookup one).
    TPopupDataGridEh* DataList() const { return dataList_; }
    // Multi-line text (the column wraps and the grid fits its row heights to text).
    bool WordWrap() const { return wordWrap_; }
    // The image shown left of the text (the column's image list with ShowImageAndText), -1 none.
    int ImageIndex() const { return imageIndex_; }
    // The current column's recently-used list (nullptr without a column) and its drop-down.
    TMRUListEh* MRUList() const;
    TMRUListboxEh* MRUListBox() const { return mruBox_; }
    bool MRUListVisible() const { return mruVisible_; }

    void DropDown();
    void CloseUp(bool accept) override;
    void UpdateContents() override;

protected:
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(wchar_t& key) override;
    void BoundsChanged() override;
    void Change() override;
    // Keys, characters and clipboard edits reach the edit window here; a text they change is the
    // user's (UserTextChanged).
    void DefaultHandler(TMessage& message) override;
    // The image index from the text: the pick-list entry it is, or the number it is; a text that is
    // neither gives the column's NotInKeyListIndex. Repaints on change.
    virtual void RefreshImageIndex();
    virtual TMRUListboxEh* NewMruListControl();
    // Where the text goes, in client coordinates: clear of the borders, the buttons and the image.
    virtual void ReadEditRect(TRect& rect);
    // An entry chosen in the recently-used list; `accept` false keeps the text.
    virtual void AcceptMruItem(const String& text, bool& accept) {}
    // The recently-used list was resized by the user: its rows and width are kept for the column.
    virtual void MruListResized();
    // After the user changed the text: the image follows and the recently-used list opens or closes.
    virtual void UserTextChanged();
    virtual void AutoCompleteKey(wchar_t& key);
    virtual void EditButtonPressed(TShiftState shift);
    // The red dotted line along the bottom while a required value is missing (RequiredMarkShown).
    virtual void DrawRequiredState(TCanvas* canvas);

private:
    // The column highlights required values, its field is required, the record is being edited
    // and the text is empty; the column's OnCheckDrawRequiredState has the last word.
    bool RequiredMarkShown();
    TCustomDBGridEh* DBGrid() const;
    TColumnEh* CurrentColumn() const;
    TEditStyleEh ChooseStyle(TColumnEh* column) const;
    void CreateActiveList();
    void PrepareDataList(TColumnEh* column);
    void DataListCloseUp(TObject* sender, bool accept);
    void DataListUserChange(TObject* sender);
    void FillPickList(TColumnEh* column);
    // The editor's text follows the list's selection.
    void TextFollowsList();
    void SetTextSelectingTail(const String& text, int typedLength);
    // Completes `typed` (the text before the caret and what was typed or pasted) from the lookup
    // list or the pick list; false when it is to be typed as usual.
    bool CompleteTypedText(const String& typed);
    // Clipboard text pasted into a lookup or key-list column, completed (true: nothing more to paste).
    bool PasteCompletes();
    // The editor's text written back to the grid (a lookup text finds its key, or none); the open
    // list follows.
    void WriteTextBack();
    // The lookup style's special row chosen by its shortcut; false when the shortcut is not its.
    bool ChooseSpecRowByShortCut(WORD key, TShiftState shift);
    void ButtonDown(TObject* sender, bool topButton, bool& autoRepeat, bool& handled);
    void ButtonClick(TObject* sender);
    // The column's edit buttons: one control each, taking the button's style, picture and hint.
    void UpdateColumnButtons(TColumnEh* column);
    TEditButtonEh* ColumnButton(int index) const;
    void ColumnButtonDown(TObject* sender, bool topButton, bool& autoRepeat, bool& handled);
    void ColumnButtonClick(TObject* sender);
    // A column button's short-cut clicks it (answers true).
    bool ColumnButtonShortCut(WORD key, TShiftState shift);
    // Keys the grid handles while the editor is open (Enter as Tab, copy from the record above, search).
    bool GridTakesKey(WORD key, TShiftState shift) const;
    // What a closing list has chosen (Value null: nothing; Index: the list box item, -1 none).
    struct TListChoice {
        Variant Value = Null();
        String Text;
        int Index = -1;
    };
    TListChoice ReadListChoice(TColumnEh* column);
    void AcceptListChoice(TColumnEh* column, const TListChoice& choice);
    // The steps of KeyDown: each answers true when it took the key (set to 0).
    bool MRUListKeyDown(WORD& key, TShiftState shift);
    bool DropDownKeyDown(WORD& key, TShiftState shift);
    bool ButtonShortCutKeyDown(WORD& key, TShiftState shift);
    void DeleteKeyedText(bool freeText);
    void BackspaceKeyedText(bool freeText);
    // Up or Down inside multi-line text stays with the edit (the caret moves a line).
    bool CaretMovesBetweenLines(WORD key);
    // `control` is the editor, one of its buttons, or inside the open list.
    bool ControlInside(const TControl* control) const;
    void ApplyCellParams(TColumnEh* column);
    void PickListResized(TObject* sender);
    void ListMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    bool GridAllowsEditing() const;
    TCustomImageList* ShownImages() const;
    void DrawImage(TCanvas* canvas);
    // Applies ReadEditRect to the window (margins for a single-line edit, which ignores a rectangle).
    void ApplyEditRect();
    void DropDownMRUList();
    void CloseMRUList(bool accept);
    void MRUMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void MRUBoxResized(TObject* sender);

    TEditStyleEh editStyle_ = esSimpleEh;
    TWinControl* activeList_ = nullptr;
    TPopupListboxEh* pickList_ = nullptr;
    TPopupDataGridEh* dataList_ = nullptr;
    TDataSource* lookupSource_ = nullptr;
    int dataListRows_ = 0;   // as dropped down, to see whether the user resized it
    int dataListWidth_ = 0;
    TPopupMonthCalendarEh* calendar_ = nullptr;
    TPopupCalculatorEh* calculator_ = nullptr;
    TEditButtonControlEh* button_ = nullptr;
    std::vector<TEditButtonControlEh*> columnButtons_;
    std::vector<TShape*> separators_;
    int buttonWidth_ = 0;
    bool listVisible_ = false;
    bool noCloseUpOnClick_ = false;
    bool swallowChar_ = false;  // the Enter or Esc character that closed a list
    bool pickListResized_ = false;  // by its size grip since it dropped down
    bool wordWrap_ = false;
    int imageIndex_ = -1;
    TMRUListboxEh* mruBox_ = nullptr;
    bool mruVisible_ = false;
    bool mruPlacing_ = false;    // the box is being sized by the editor, not the user
    int userInputDepth_ = 0;     // inside the edit window's handling of a key or clipboard edit
    bool userChanged_ = false;   // the text changed there
    // Posted after a column button's menu closed (wParam: the button's position), so that the
    // press that closed the menu does not open it again.
    static constexpr UINT kButtonMenuClosedMessage = WM_USER + 102;
};
