// The grid's cell editor: its style per cell, its buttons, its drop-downs and completion, the
// recently-used list, the image beside the text and multi-line text.
#include "CalculatorEhControls.h"
#include "Clipbrd.h"
#include "DBCtrlsEh.h"
#include "DBGridEh.h"
#include "DBLookupGridsEh.h"

#include "DateTime.h"
#include "Encoding.h"
#include "ExtCtrls.h"
#include "FormatSettings.h"
#include "ImgList.h"
#include "Menus.h"
#include "WinApi.h"

#include <algorithm>

namespace {

// Rows a drop-down shows when the column's DropDownRows is zero or negative; both PrepareDataList
// and the pick-list branch of DropDown fall back to it.
constexpr int kDefaultDropDownRows = 7;

// Only date, date-time and timestamp fields count, and a null field counts as none; ChooseStyle
// offers the calendar on this test.
bool IsDateField(const TField* field) {
    if (!field) return false;
    const TFieldType type = field->DataType();
    return type == ftDate || type == ftDateTime || type == ftTimeStamp;
}

// The first `count` characters (UTF-16 units) of `text`.
String LeadingUnits(const String& text, int count) {
    // The count is clamped at both ends, so a negative count gives an empty string and a count
    // past the end gives the whole text. For example, "abc" with 5 gives "abc", and with -1 gives
    // "". Callers pass SelStart(), so the result is the text left of the caret.
    const std::wstring wide = ToWide(text);
    return FromWide(wide.c_str(), std::min<std::size_t>(wide.size(), std::size_t(std::max(count, 0))));
}

// Counted in UTF-16 units, as the edit control counts its selection positions, so a character
// beyond the basic plane counts as 2; every EM_SETSEL here uses this length.
int UnitLength(const String& text) { return static_cast<int>(ToWide(text).size()); }

// Moves the popup without resizing it and raises it to the top without activating it, so keyboard
// focus stays in the cell editor while the list is open; SetBounds keeps the control's own bounds
// in step with the window.
void ShowPopup(TWinControl* popup, const TPoint& pos) {
    popup->SetBounds(pos.X, pos.Y, popup->Width(), popup->Height());
    SetWindowPos(popup->Handle(), HWND_TOP, pos.X, pos.Y, popup->Width(), popup->Height(),
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    popup->SetVisible(true);
}

}  // namespace

TDBGridInplaceEdit::TDBGridInplaceEdit(TComponent* owner) : TInplaceEdit(owner) {}

TDBGridInplaceEdit::~TDBGridInplaceEdit() = default;

// Null when the owning grid is not a TCustomDBGridEh; nearly every method below returns early in
// that case.
TCustomDBGridEh* TDBGridInplaceEdit::DBGrid() const { return dynamic_cast<TCustomDBGridEh*>(Grid()); }

// The grid's SelectedIndex read as an index into Columns; any index outside the list gives null,
// which the callers treat as "no column".
TColumnEh* TDBGridInplaceEdit::CurrentColumn() const {
    TCustomDBGridEh* grid = DBGrid();
    if (!grid) return nullptr;
    const int index = grid->SelectedIndex();
    return index >= 0 && index < grid->Columns()->Count() ? grid->Columns()->ColumnAt(index) : nullptr;
}

// Both the dgEditing option and the grid's CanEditModify must hold; every path that writes a
// chosen, completed or pasted value checks this first.
bool TDBGridInplaceEdit::GridAllowsEditing() const {
    TCustomDBGridEh* grid = DBGrid();
    return grid && grid->Options().Contains(dgEditing) && grid->CanEditModify();
}

// WS_CLIPCHILDREN keeps the edit's painting off its child button controls and separators.
// Multi-line style drops ES_AUTOHSCROLL so text wraps; styles apply only at window creation, which
// is why UpdateContents recreates the window when wordWrap_ changes.
void TDBGridInplaceEdit::CreateParams(TCreateParams& params) {
    TInplaceEdit::CreateParams(params);
    params.Style |= WS_CLIPCHILDREN;
    if (wordWrap_) params.Style = (params.Style & ~static_cast<DWORD>(ES_AUTOHSCROLL)) | ES_MULTILINE;
}

// The recently-used list belongs to the current column; with no column there is none and the MRU
// methods do nothing.
TMRUListEh* TDBGridInplaceEdit::MRUList() const {
    TColumnEh* column = CurrentColumn();
    return column ? column->MRUList() : nullptr;
}

// ---- Style and contents ---------------------------------------------------------------------------

TEditStyleEh TDBGridInplaceEdit::ChooseStyle(TColumnEh* column) const {
    // An explicit button style decides at once; only cbsAuto goes on to infer a style from the
    // field, in this order: lookup data list, pick list, date calendar, then a simple edit.
    if (!column) return esSimpleEh;
    switch (column->ButtonStyle()) {
    case cbsEllipsis: return esEllipsisEh;
    case cbsUpDown: return esUpDownEh;
    case cbsDropDown: return esDropDownEh;
    case cbsNone: return esSimpleEh;
    case cbsAuto: break;
    }
    TCustomDBGridEh* grid = DBGrid();
    TField* field = column->Field();
    // A lookup list is offered only when the field is a lookup with key fields and the column,
    // grid and data link are all writable.
    if (field && field->Lookup() && !column->ReadOnly() && grid && !grid->ReadOnly() && grid->DataLink()->Active() &&
        !grid->DataLink()->ReadOnly() && !field->KeyFields.empty()) {
        // Every key field must be modifiable; a database error while collecting the key fields
        // counts as not writable, so the column falls through to the pick-list, calendar or simple
        // style.
        bool keysWritable = true;
        try {
            std::vector<TField*> keys;
            field->DataSet()->GetFieldList(keys, field->KeyFields);
            for (TField* key : keys) keysWritable = keysWritable && key->CanModify();
        } catch (const EDatabaseError&) {
            keysWritable = false;
        }
        if (keysWritable) return esDataListEh;
    }
    // A read-only column never gets a pick list; the calendar also needs the field and the column
    // writable.
    if (column->HasPickList() && !column->ReadOnly()) return esPickListEh;
    if (IsDateField(field) && !field->ReadOnly() && !column->ReadOnly()) return esDateCalendarEh;
    return esSimpleEh;
}

void TDBGridInplaceEdit::CreateActiveList() {
    // Cleared first, so a style with no popup (simple, ellipsis, up-down, or a drop-down on a
    // non-numeric field) leaves none, and DropDown then returns at once.
    activeList_ = nullptr;
    TColumnEh* column = CurrentColumn();
    // Popups get the editor's top-level window as their parent window, set only when it differs;
    // with no handle yet, the parent is left as it is.
    const HWND root = HandleAllocated() ? GetAncestor(Handle(), GA_ROOT) : nullptr;
    auto prepare = [&](TWinControl* list) {
        if (root && list->ParentWindow() != root) list->SetParentWindow(root);
        return list;
    };
    // The pick-list box is made once and reused; its mouse-up closes the list, and a drag on its
    // size grip flags the list as resized for ReadListChoice.
    auto newList = [&] {
        TPopupListboxEh* list = New<TPopupListboxEh>(this);
        list->OnMouseUp = Event<&TDBGridInplaceEdit::ListMouseUp>(this);
        if (list->SizeGrip()) list->SizeGrip()->OnParentSizeChanged = Event<&TDBGridInplaceEdit::PickListResized>(this);
        return list;
    };
    switch (editStyle_) {
    case esPickListEh:
        if (!pickList_) pickList_ = newList();
        activeList_ = prepare(pickList_);
        break;
    case esDataListEh: {
        // The data list is the column's lookup grid control, not made here; the editor registers
        // for its free notification and moves that registration when the column's control changes,
        // so Notification can drop a destroyed list.
        IColumnLookupGridEh* lookup = column ? column->LookupGrid() : nullptr;
        auto* list = lookup ? dynamic_cast<TPopupDataGridEh*>(lookup->LookupGridControl()) : nullptr;
        if (list != dataList_) {
            if (dataList_) dataList_->RemoveFreeNotification(this);
            dataList_ = list;
            if (dataList_) dataList_->FreeNotification(this);
        }
        if (dataList_) {
            // The handlers are set on every call, because the control is not created here.
            dataList_->OnCloseUp = Event<&TDBGridInplaceEdit::DataListCloseUp>(this);
            dataList_->OnUserKeyValueChange = Event<&TDBGridInplaceEdit::DataListUserChange>(this);
            activeList_ = prepare(dataList_);
        }
        break;
    }
    case esDateCalendarEh:
        if (!calendar_) calendar_ = New<TPopupMonthCalendarEh>(this);
        activeList_ = prepare(calendar_);
        break;
    case esDropDownEh:
        // A drop-down column gets the calculator only for a numeric field; otherwise it has no
        // popup and its button only raises the click events.
        if (column && dynamic_cast<TNumericField*>(column->Field())) {
            if (!calculator_) calculator_ = New<TPopupCalculatorEh>(this);
            activeList_ = prepare(calculator_);
        }
        break;
    default: break;
    }
}

void TDBGridInplaceEdit::UpdateContents() {
    // Open lists close without accepting before anything else, since the style and the active
    // popup can change for the new cell.
    if (listVisible_) CloseUp(false);
    CloseMRUList(false);
    TColumnEh* column = CurrentColumn();
    editStyle_ = ChooseStyle(column);
    CreateActiveList();
    if (column) SetReadOnly(column->ReadOnly());
    const TCustomDBGridEh* wrapGrid = DBGrid();
    // Wrapping needs both the column's WordWrap and the grid's dghFitRowHeightToText option.
    const bool wrap = column && wrapGrid && column->WordWrap() && wrapGrid->OptionsEh().Contains(dghFitRowHeightToText);
    if (wrap != wordWrap_) {
        wordWrap_ = wrap;
        RecreateWnd();
        // A hidden editor gets its window back now, so that the contents below load into it unmodified.
        HandleNeeded();
    }
    // The base class loads the text first; ApplyCellParams and RefreshImageIndex then read that
    // text, so this order matters.
    TInplaceEdit::UpdateContents();
    ApplyCellParams(column);
    RefreshImageIndex();
    if (TCustomDBGridEh* grid = DBGrid()) {
        // editValue_ starts as Null and, for a lookup field, takes the current key values: a
        // single key as a scalar, several as a variant array. AcceptListChoice compares a choice
        // against it, and PrepareDataList positions the list on it; a database error leaves it
        // Null.
        grid->editValue_ = Null();
        TField* field = column ? column->Field() : nullptr;
        if (field && field->Lookup() && field->DataSet() && !field->KeyFields.empty()) {
            try {
                std::vector<TField*> keys;
                field->DataSet()->GetFieldList(keys, field->KeyFields);
                std::vector<Variant> values;
                for (TField* key : keys) values.push_back(key->AsVariant());
                grid->editValue_ = values.size() == 1 ? values[0] : VarArrayOf(values);
            } catch (const EDatabaseError&) {
            }
        }
    }
    // The main button is created once, on the first update, and wired to ButtonDown and
    // ButtonClick.
    if (!button_) {
        button_ = MakeEditButtonControl(this);
        button_->OnDown = Event<&TDBGridInplaceEdit::ButtonDown>(this);
        button_->OnClick = Event<&TDBGridInplaceEdit::ButtonClick>(this);
    }
    // Every style other than ellipsis and up-down shows the drop-down arrow, the simple style
    // included; BoundsChanged then gives the button a hidden slot in that case.
    switch (editStyle_) {
    case esEllipsisEh: button_->SetStyle(ebsEllipsisEh); break;
    case esUpDownEh: button_->SetStyle(ebsUpDownEh); break;
    default: button_->SetStyle(ebsDropDownEh); break;
    }
    // The column's buttons are refreshed before the layout so that BoundsChanged places the
    // current set.
    UpdateColumnButtons(column);
    BoundsChanged();
}

// The column's font, and the colour and read-only state the grid's and the column's events give the
// cell (the text has had the column's parameters in the grid's GetEditText already).
void TDBGridInplaceEdit::ApplyCellParams(TColumnEh* column) {
    // Without a column or a grid the editor keeps its current font and colour.
    TCustomDBGridEh* grid = DBGrid();
    if (!column || !grid) return;
    Font()->Assign(column->Font());
    TColCellParamsEh params;
    column->FillColCellParams(&params);
    params.Row = grid->Row();
    params.Col = grid->Col();
    params.State = grid->CellDrawState(grid->Col(), grid->Row());
    params.Text = Text();
    // Column and grid handlers may flip params.ReadOnly; only a change from the column's CanModify
    // answer is applied, so otherwise the state set in UpdateContents from the column's ReadOnly
    // stays.
    const bool readOnly = !column->CanModify(false);
    params.ReadOnly = readOnly;
    // The grid's handler runs first and the column's second, so the column sees the grid's font
    // and colour and can override them.
    grid->GetCellParams(column, params.Font(), params.Background, params.State);
    column->GetCellParams(true, &params);
    SetColor(params.Background);
    if (params.ReadOnly != readOnly) SetReadOnly(params.ReadOnly);
}

void TDBGridInplaceEdit::UpdateColumnButtons(TColumnEh* column) {
    TEditButtonsEh* buttons = column ? column->EditButtons() : nullptr;
    const std::size_t count = buttons ? static_cast<std::size_t>(buttons->Count()) : 0;
    // Controls are only ever added, never removed. For example, a cell with two buttons followed
    // by one with one button keeps two controls; the second then gets a default slot from
    // BoundsChanged, because ColumnButton returns null for it.
    while (columnButtons_.size() < count) {
        TEditButtonControlEh* control = MakeEditButtonControl(this);
        control->SetVisible(false);
        // The tag is the button's index in the column's EditButtons, which the down and click
        // handlers use to find the TEditButtonEh.
        control->SetTag(static_cast<std::intptr_t>(columnButtons_.size()));
        control->OnDown = Event<&TDBGridInplaceEdit::ColumnButtonDown>(this);
        control->OnClick = Event<&TDBGridInplaceEdit::ColumnButtonClick>(this);
        columnButtons_.push_back(control);
    }
    for (std::size_t i = 0; i < count; ++i) {
        // Style, glyph, glyph count and hint are copied again on each update, since the same
        // controls serve every column.
        const TEditButtonEh* button = buttons->Items(static_cast<int>(i));
        TEditButtonControlEh* control = columnButtons_[i];
        control->SetStyle(button->Style());
        control->Glyph()->Assign(button->Glyph());
        control->SetNumGlyphs(button->NumGlyphs());
        control->SetHint(button->Hint());
    }
}

// A bounds-checked lookup: any index the current column does not have gives null.
TEditButtonEh* TDBGridInplaceEdit::ColumnButton(int index) const {
    TColumnEh* column = CurrentColumn();
    TEditButtonsEh* buttons = column ? column->EditButtons() : nullptr;
    return buttons && index >= 0 && index < buttons->Count() ? buttons->Items(index) : nullptr;
}

void TDBGridInplaceEdit::BoundsChanged() {
    if (!button_) return;
    TCustomDBGridEh* grid = DBGrid();
    const bool flat = grid && grid->Flat();
    // The default button innermost, the column's buttons outwards from it, at the right edge.
    std::vector<TEditButtonSlotEh> slots{TEditButtonSlotEh{editStyle_ != esSimpleEh, 0}};
    for (std::size_t i = 0; i < columnButtons_.size(); ++i) {
        const TEditButtonEh* button = ColumnButton(static_cast<int>(i));
        slots.push_back(button ? TEditButtonSlotEh{button->Visible(), button->Width()} : TEditButtonSlotEh{});
    }
    std::vector<TEditButtonPlaceEh> places;
    // buttonWidth_ is the width the buttons take at the right edge; ReadEditRect, WM_SETCURSOR and
    // DrawRequiredState all subtract or test it.
    buttonWidth_ = LayoutEditButtons(slots, ClientWidth(), ClientHeight(), flat, false, DefaultFlatButtonWidth(),
                                     GetSystemMetrics(SM_CXVSCROLL), places);
    while (separators_.size() < places.size()) {
        TShape* separator = New<TShape>(this);
        separator->SetVisible(false);
        separator->SetParent(this);
        separators_.push_back(separator);
    }
    for (std::size_t i = 0; i < places.size(); ++i) {
        // Places are read in slot order: place 0 is the main button and place i is column control
        // i-1; a zero width hides the control.
        TEditButtonControlEh* control = i == 0 ? button_ : columnButtons_[i - 1];
        control->SetFlat(flat);
        if (places[i].Width > 0) control->SetBounds(places[i].Left, 0, places[i].Width, places[i].Height);
        control->SetVisible(places[i].Width > 0);
    }
    // In the cell's colour, as the grid leaves the gap beside a button it draws in a cell.
    for (std::size_t i = 0; i < separators_.size(); ++i) {
        TShape* separator = separators_[i];
        const bool separated = i < places.size() && places[i].SeparatorLeft >= 0;
        // A separator is one pixel wide at SeparatorLeft; a negative SeparatorLeft means that
        // place has none, and separators beyond the places are hidden.
        if (separated) {
            separator->SetBounds(places[i].SeparatorLeft, 0, 1, places[i].Height);
            separator->Pen()->SetColor(Color());
            separator->Brush()->SetColor(Color());
        }
        separator->SetVisible(separated);
    }
    if (HandleAllocated()) {
        MSG queued;
        // Drops a pending menu-closed message, which carries a button index; after a relayout that
        // index would otherwise make ColumnButtonDown swallow an unrelated press.
        PeekMessageW(&queued, Handle(), kButtonMenuClosedMessage, kButtonMenuClosedMessage, PM_REMOVE);
        // The text area is re-applied because the button width may have changed; the whole window
        // is then invalidated.
        ApplyEditRect();
        InvalidateRect(Handle(), nullptr, TRUE);
    }
}

TCustomImageList* TDBGridInplaceEdit::ShownImages() const {
    TColumnEh* column = CurrentColumn();
    // Images show only when the column asks for image and text and its ImageList is a
    // TCustomImageList.
    return column && column->ShowImageAndText() ? dynamic_cast<TCustomImageList*>(column->ImageList()) : nullptr;
}

void TDBGridInplaceEdit::ReadEditRect(TRect& rect) {
    TCustomDBGridEh* grid = DBGrid();
    const int width = ClientWidth();
    const int height = ClientHeight();
    // A flat grid insets 2 pixels at the sides and 1 at the top and bottom; otherwise 2 at the top
    // and none at the bottom.
    rect = grid && grid->Flat() ? TRect{2, 1, width - 2, height - 1} : TRect{2, 2, width - 2, height};
    const int fontHeight = TTextMeasure(Font()).Metrics().tmHeight;
    // A rectangle shorter than the font grows by one pixel when the client has room. For example,
    // a flat client of 100x18 gives {2,1,98,17}; with buttonWidth_ 16 the right edge becomes 82,
    // and with 16-pixel images the left edge becomes 23.
    if (rect.Height() < fontHeight && rect.Bottom < height) ++rect.Bottom;
    rect.Right -= buttonWidth_;
    if (TCustomImageList* images = ShownImages()) rect.Left += images->Width() + 5;
}

void TDBGridInplaceEdit::ApplyEditRect() {
    TRect r;
    ReadEditRect(r);
    // Multi-line text takes the rectangle directly through EM_SETRECTNP, with the margins zeroed
    // so they do not narrow it again.
    if (GetWindowLongPtrW(Handle(), GWL_STYLE) & ES_MULTILINE) {
        RECT rect{r.Left, r.Top, r.Right, r.Bottom};
        SendMessageW(Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);  // the rectangle is all
        SendMessageW(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&rect));
    } else {
        // A single-line edit keeps its own rectangle: only the sides are ours.
        const int right = std::max(ClientWidth() - r.Right, 0);
        SendMessageW(Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(std::max(r.Left, 0), right));
    }
    // Keeps the caret in view after the text area shrinks.
    SendMessageW(Handle(), EM_SCROLLCARET, 0, 0);
}

// ---- Image ------------------------------------------------------------------------------------------

void TDBGridInplaceEdit::RefreshImageIndex() {
    TColumnEh* column = CurrentColumn();
    int index = -1;
    if (column) {
        const String text = Text();
        // A pick list maps the text to the index of its matching item; an integer field parses the
        // trimmed text as the index itself. For example, "3" gives image 3.
        if (column->HasPickList()) {
            index = column->PickList()->IndexOf(text);
        } else if (TField* field = column->Field(); field && IsIntegerFieldTypeEh(field->DataType())) {
            int value = -1;
            index = TryStrToInt(Trim(text), value) ? value : -1;
        }
        // Any other case, or text that matches nothing, uses the column's NotInKeyListIndex.
        if (index == -1) index = column->NotInKeyListIndex();
    }
    // Repaints only when the index actually changed and images are shown.
    if (index == imageIndex_) return;
    imageIndex_ = index;
    if (HandleAllocated() && ShownImages()) Invalidate();
}

void TDBGridInplaceEdit::DrawImage(TCanvas* canvas) {
    TCustomImageList* images = ShownImages();
    if (!images || imageIndex_ < 0) return;
    // The image sits at x=2 over the full client height, filled with the edit's colour;
    // ReadEditRect starts the text 5 pixels past its right edge. It is centred vertically: a
    // client 20 high with 16-pixel images draws at y=2.
    const TRect area{2, 0, 2 + images->Width(), ClientHeight()};
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(area);
    images->Draw(canvas, area.Left, (area.Top + area.Bottom - images->Height()) / 2, imageIndex_);
}

// Runs after user input has changed the text. Emptied text closes the recently-used list;
// otherwise typing opens or refilters it, when the list is active, the editor is visible, no
// drop-down is open and the text is not empty.
void TDBGridInplaceEdit::UserTextChanged() {
    RefreshImageIndex();
    TMRUListEh* mru = MRUList();
    if (mruVisible_ && EditTextBlank()) {
        CloseMRUList(false);
        return;
    }
    if (mru && mru->Active() && EditorVisible() && !listVisible_ && !Text().empty()) DropDownMRUList();
}

// ---- Recently-used list -------------------------------------------------------------------------

TMRUListboxEh* TDBGridInplaceEdit::NewMruListControl() {
    TMRUListboxEh* box = New<TMRUListboxEh>(this);
    // Created without 3D borders; DropDownMRUList makes it once and reuses it.
    box->SetCtl3D(false);
    return box;
}

void TDBGridInplaceEdit::DropDownMRUList() {
    TMRUListEh* mru = MRUList();
    if (!mru) return;
    // The box and its handlers are made once; the box is then parented to the editor's top-level
    // window, as the drop-downs are.
    if (!mruBox_) {
        mruBox_ = NewMruListControl();
        mruBox_->OnMouseUp = Event<&TDBGridInplaceEdit::MRUMouseUp>(this);
        mruBox_->OnResize = Event<&TDBGridInplaceEdit::MRUBoxResized>(this);
    }
    if (HandleAllocated()) {
        const HWND root = GetAncestor(Handle(), GA_ROOT);
        if (mruBox_->ParentWindow() != root) mruBox_->SetParentWindow(root);
    }
    // mruPlacing_ marks the resizes DropDownFor causes itself, so MRUBoxResized does not store
    // them as the user's size; it is reset on an exception as well.
    mruPlacing_ = true;
    bool shown = false;
    try {
        // The box is at least as wide as the editor, wider when the list has a stored width.
        shown = mruBox_->DropDownFor(this, mru, Text(), mru->Width() > 0 ? std::max(Width(), mru->Width()) : Width());
    } catch (...) {
        mruPlacing_ = false;
        throw;
    }
    mruPlacing_ = false;
    // When DropDownFor does not show the box (for example, nothing matches), the list is closed
    // without accepting.
    if (!shown) {
        CloseMRUList(false);
        return;
    }
    // The list's DropDown runs only on the first showing, not on each refilter while typing.
    if (!mruVisible_) mru->DropDown();
    mruVisible_ = true;
}

void TDBGridInplaceEdit::CloseMRUList(bool accept) {
    if (!mruVisible_ || !mruBox_) return;
    // The chosen item's text is read before the box hides; with nothing chosen, an accept turns
    // into a cancel.
    const int chosen = mruBox_->ItemIndex();
    String text = chosen >= 0 ? mruBox_->ItemText(chosen) : String();
    mruBox_->HideBox();
    mruVisible_ = false;
    if (accept && chosen < 0) accept = false;
    if (accept) AcceptMruItem(text, accept);
    if (TMRUListEh* mru = MRUList()) mru->CloseUp(accept);
    TCustomDBGridEh* grid = DBGrid();
    // The text reaches the cell only when accepted and the grid may edit; it goes through the
    // grid's SetEditText, then is selected and its image refreshed.
    if (!accept || !grid || ReadOnly() || !GridAllowsEditing()) return;
    SetText(text);
    grid->SetEditText(grid->Col(), grid->Row(), Text());
    SelectAll();
    RefreshImageIndex();
}

void TDBGridInplaceEdit::MRUMouseUp(TObject*, TMouseButton button, TShiftState, int x, int y) {
    // A release inside the box accepts the item under it; a release outside, after dragging off,
    // closes without accepting.
    if (button == mbLeft && mruVisible_) CloseMRUList(mruBox_->ClientRect().Contains(TPoint{x, y}));
}

void TDBGridInplaceEdit::MRUBoxResized(TObject*) {
    if (mruVisible_ && !mruPlacing_) MruListResized();
}

void TDBGridInplaceEdit::MruListResized() {
    TMRUListEh* mru = MRUList();
    if (!mru || !mruBox_) return;
    // Rows are the client height divided by the item height, at least 1: 130 over 16 gives 8. The
    // width is stored with it, so the next drop-down keeps the user's size.
    if (mruBox_->ItemHeight() > 0) mru->SetRows(std::max(1, mruBox_->ClientHeight() / mruBox_->ItemHeight()));
    mru->SetWidth(mruBox_->Width());
}

// ---- Drop-downs -----------------------------------------------------------------------------------

void TDBGridInplaceEdit::FillPickList(TColumnEh* column) {
    TStrings* items = pickList_->Items();
    items->BeginUpdate();
    items->Clear();
    TStrings* pick = column->PickList();
    // With a key list, only the first min(keys, items) entries are shown, so each shown item has a
    // key at the same index. For example, 5 items and 3 keys show 3 items.
    const int count = column->HasKeyList() ? std::min(column->KeyList()->Count(), pick->Count()) : pick->Count();
    for (int i = 0; i < count; ++i) items->AddObject(pick->Get(i), pick->Objects(i));
    items->EndUpdate();
}

void TDBGridInplaceEdit::Notification(TComponent* component, TOperation operation) {
    TInplaceEdit::Notification(component, operation);
    // Only removals matter. The data list belongs to the column's lookup grid, so its destruction
    // clears every reference here, and the editor no longer counts a list as open when that list
    // was the active one.
    if (operation != opRemove) return;
    if (component == dataList_) {
        if (activeList_ == dataList_) {
            activeList_ = nullptr;
            listVisible_ = false;
        }
        dataList_ = nullptr;
    }
    if (component == lookupSource_) lookupSource_ = nullptr;
}

void TDBGridInplaceEdit::PrepareDataList(TColumnEh* column) {
    TDBGridInplaceEdit* self = this;
    TPopupDataGridEh* list = dataList_;
    TField* field = column->Field();
    // The lookup data set is shown through the editor's own data source, created once.
    TDataSet* data = column->LookupListDataSet();
    if (!lookupSource_) lookupSource_ = New<TDataSource>(self);
    list->SetColor(Color());
    list->SetFont(Font());
    list->SetSpecRow(column->DropDownSpecRow());
    const int rowsWanted = column->DropDownRows() > 0 ? column->DropDownRows() : kDefaultDropDownRows;
    int rows = rowsWanted;
    // A sequenced data set with fewer records than wanted shrinks the list, to at least 1 row. For
    // example, 3 records with 7 wanted give 3 rows, and 0 records give 1.
    if (data && data->IsSequenced() && data->RecordCount() < rowsWanted) rows = std::max(1, data->RecordCount());
    list->SetShowTitles(column->DropDownShowTitles());
    lookupSource_->SetDataSet(data);
    list->SetListSource(lookupSource_);
    list->SetKeyField(field ? field->LookupKeyFields : String());
    list->SetListField(column->LookupDisplayFields());
    list->SetUseMultiTitle(column->DropDownBox()->UseMultiTitle());
    list->SetLookupAutoFitColWidths(column->DropDownBox()->AutoFitColWidths());
    list->HandleNeeded();
    list->SetRowsInView(rows);
    // A positive DropDownWidth is a minimum; a negative one fits the list's columns plus its frame
    // and a vertical scroll bar; zero keeps the editor's width.
    int width = Width();
    const int dropDownWidth = column->DropDownWidth();
    if (dropDownWidth > 0)
        width = std::max(width, dropDownWidth);
    else if (dropDownWidth < 0)
        width = std::max(width, list->ColumnsWidth() + list->Width() - list->ClientWidth() + GetSystemMetrics(SM_CXVSCROLL));
    list->SetBounds(list->Left(), list->Top(), width, list->Height());
    // The list opens on the cell's current key, set in UpdateContents or by a completion.
    if (TCustomDBGridEh* grid = DBGrid()) list->SetKeyValue(grid->editValue_);
    // Rows and width are remembered so that ReadListChoice can tell when the user resized the
    // list.
    dataListRows_ = list->RowsInView();
    dataListWidth_ = list->Width();
}

void TDBGridInplaceEdit::DataListCloseUp(TObject*, bool accept) { CloseUp(accept); }

void TDBGridInplaceEdit::DataListUserChange(TObject*) {
    // Moving in the open data list only mirrors its display text into the editor; editText_ and
    // editValue_ change only when the list closes accepting.
    if (!dataList_ || !listVisible_ || activeList_ != dataList_) return;
    const String text = dataList_->DisplayText();
    if (text != Text()) {
        SetText(text);
        SelectAll();
    }
}

void TDBGridInplaceEdit::DropDown() {
    if (listVisible_ || !activeList_) return;
    CloseMRUList(false);
    TColumnEh* column = CurrentColumn();
    TCustomDBGridEh* grid = DBGrid();
    if (!column || !grid) return;
    // The text typed so far is the one a list closed without a choice puts back (not a completion
    // typed over since).
    if (activeList_ == pickList_ && Text() != grid->editText_) grid->SetEditText(grid->Col(), grid->Row(), Text());
    IDropDownEditorEh* editor = DropDownEditor();
    // A list takes the cell's width; a drop-down editor keeps its own size (all its keys).
    if (!editor) activeList_->SetBounds(activeList_->Left(), activeList_->Top(), Width(), activeList_->Height());
    // The row count a pick list wants: the column's DropDownRows, or the default.
    const int rowsWanted = column->DropDownRows() > 0 ? column->DropDownRows() : kDefaultDropDownRows;
    if (activeList_ == dataList_) {
        PrepareDataList(column);
    } else if (activeList_ == pickList_) {
        TPopupListboxEh* list = pickList_;
        list->SetColor(Color());
        list->SetFont(Font());
        FillPickList(column);
        list->HandleNeeded();
        // The item height is the height of "Wg" plus 2, at least 1.
        list->SetItemHeight(std::max(1, TTextMeasure(Font()).Extent("Wg").cy + 2));
        // For example, 3 items show 3 rows, and 20 items with the default show 7.
        list->SetRows(std::max(1, std::min(list->Count(), rowsWanted)));
        TTextMeasure measure(Font());
        int widest = 0;
        for (int i = 0; i < list->Count(); ++i) widest = std::max(widest, measure.Extent(list->ItemText(i)).cx);
        // The client area leaves out a shown scroll bar, so the widest text is never under it.
        const int clientWidth = std::max(widest, list->ClientWidth()) + 4;
        // The frame width (Width minus ClientWidth) is added back. For example, widest text 120,
        // client 80 and frame 4 give a client width of 124 and a list width of 128.
        list->SetBounds(list->Left(), list->Top(), list->Width() - list->ClientWidth() + clientWidth, list->Height());
        TField* field = column->Field();
        // A null field selects nothing; otherwise the item equal to the text is selected, or none
        // when no item matches.
        list->SetItemIndex(field && field->IsNull() ? -1 : list->Items()->IndexOf(Text()));
        // Reset on each opening, so only a drag during this showing is saved to the column.
        pickListResized_ = false;
    } else if (activeList_ == calendar_) {
        calendar_->SetColor(Color());
        calendar_->SetFont(Font());
        TDateTime date = Date();
        // Empty text opens on today's date, and parsed text opens on its own date. Text that does
        // not parse uses the field's date, unless the field is null or zero, in which case today's
        // date is used.
        if (!Text().empty() && !TryStrToDate(Text(), date)) {
            TField* field = column->Field();
            date = field && !field->IsNull() && field->AsDateTime() != 0 ? field->AsDateTime() : Date();
        }
        calendar_->HandleNeeded();
        calendar_->SetDate(date);
        calendar_->AdjustSize();
    } else if (editor) {
        // The calculator starts from the trimmed text as a number, or 0 when the text is empty or
        // not a number. The caret is hidden and the selection collapsed while KeyPress sends it
        // the keys.
        double value = 0;
        if (!Text().empty() && !TryStrToFloat(Trim(Text()), value)) value = 0;
        editor->SetFlat(grid->Flat());
        editor->SetValue(Variant(value));
        HideCaret(Handle());
        SetSelLength(0);
    }
    TPoint pos;
    // The popup is placed against the editor, left-aligned, and shown without taking focus.
    PlaceDropDownWindow(this, activeList_, daLeft, pos);
    ShowPopup(activeList_, pos);
    if (TPopupListboxEh* list = dynamic_cast<TPopupListboxEh*>(activeList_))
        if (list->SizeGrip()) list->SizeGrip()->SetVisible(column->DropDownSizing());
    if (activeList_ == dataList_ && dataList_->SizeGrip()) dataList_->SizeGrip()->SetVisible(column->DropDownSizing());
    listVisible_ = true;
    // The button stays drawn as pressed while the list is open; CloseUp releases it.
    if (button_) button_->SetAlwaysDown(true);
}

// The focus and the capture come back from the list; the list's choice is read and the list hidden;
// accepted, the choice goes to the cell, else the cell's text comes back.
void TDBGridInplaceEdit::CloseUp(bool accept) {
    // Runs before the visibility check, so focus left inside a hidden list still returns to the
    // editor.
    if (activeList_ && activeList_->HandleAllocated() && HandleAllocated()) {
        const HWND focus = GetFocus();
        if (focus && (focus == activeList_->Handle() || IsChild(activeList_->Handle(), focus))) ::SetFocus(Handle());
    }
    if (!listVisible_ || !activeList_) return;
    if (button_) button_->SetAlwaysDown(false);
    const HWND capture = GetCapture();
    // A capture held by the list or one of its children (a drag in progress, say) is cancelled
    // before the list hides.
    if (capture && (capture == activeList_->Handle() || IsChild(activeList_->Handle(), capture)))
        SendMessageW(capture, WM_CANCELMODE, 0, 0);
    TColumnEh* column = CurrentColumn();
    // The choice is read while the list is still up, since the same step also stores a size the
    // user dragged.
    const TListChoice choice = ReadListChoice(column);
    SetWindowPos(activeList_->Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    activeList_->SetVisible(false);
    listVisible_ = false;
    // The data list lets go of its source unless it is in lookup-field mode.
    if (activeList_ == dataList_ && !dataList_->LookupFieldMode()) dataList_->SetListSource(nullptr);
    if (DropDownEditor() && HandleAllocated()) ShowCaret(Handle());
    TCustomDBGridEh* grid = DBGrid();
    if (!grid || !column) return;
    // A cancel puts back the grid's editText_; for a pick list, DropDown stored the typed text
    // there.
    if (!accept) {
        SetText(grid->editText_);
        SelectAll();
        return;
    }
    AcceptListChoice(column, choice);
}

// What the open list has chosen (a lookup list's key and text, a pick list's item and value); a list
// the user resized keeps its size for the column.
TDBGridInplaceEdit::TListChoice TDBGridInplaceEdit::ReadListChoice(TColumnEh* column) {
    TListChoice choice;
    if (activeList_ == dataList_) {
        choice.Value = dataList_->KeyValue();
        choice.Text = dataList_->DisplayText();
        // A size the user changed goes to the column for the next drop-down: rows and width that
        // differ from those PrepareDataList recorded.
        if (column && dataList_->RowsInView() != dataListRows_) column->SetDropDownRows(dataList_->RowsInView());
        if (column && dataList_->Width() != dataListWidth_) column->SetDropDownWidth(dataList_->Width());
    } else if (TPopupListboxEh* list = dynamic_cast<TPopupListboxEh*>(activeList_)) {
        choice.Index = list->ItemIndex();
        if (column && list == pickList_ && pickListResized_ && list->ItemHeight() > 0) {
            // For example, a client height of 150 with items 17 high gives 8 rows.
            column->SetDropDownRows(list->ClientHeight() / list->ItemHeight());
            column->SetDropDownWidth(list->Width());
        }
        if (choice.Index >= 0 && choice.Index < list->Count()) {
            // In a key-list column the value is the key at the chosen index; otherwise it is the
            // item text.
            if (column && column->HasKeyList())
                choice.Value = Variant(column->KeyList()->Get(choice.Index));
            else
                choice.Value = Variant(list->ItemText(choice.Index));
        }
    }
    return choice;
}

// The accepted choice of the closed list goes to the cell (when the grid may edit it).
void TDBGridInplaceEdit::AcceptListChoice(TColumnEh* column, const TListChoice& choice) {
    TCustomDBGridEh* grid = DBGrid();
    if (activeList_ == dataList_) {
        // An unchanged key, or a grid that may not edit, only puts back the cell's text.
        if (!GridAllowsEditing() || VariantsEqual(choice.Value, grid->editValue_)) {
            SetText(grid->editText_);
            SelectAll();
            return;
        }
        const String text = choice.Text;
        try {
            // SetModified comes first; when it throws, editText_ and editValue_ stay as they were,
            // and the editor shows the field's text plus a space before rethrowing.
            grid->DataLink()->SetModified();
            grid->editText_ = text;
            grid->editValue_ = choice.Value;
        } catch (const Exception&) {
            SetText((column->Field() ? column->Field()->Text() : String()) + " ");
            throw;
        }
        SetText(text);
        SelectAll();
    } else if (activeList_ == calendar_) {
        if (!GridAllowsEditing()) return;
        const TDateTime date = calendar_->Date();
        // The calendar's date goes straight to the column through WriteValue, with its DateToStr
        // text and the date as the value.
        column->WriteValue(DateToStr(date), Variant(date), false);
        grid->editText_ = DateToStr(date);
        SetText(grid->editText_);
        SelectAll();
    } else if (IDropDownEditorEh* editor = DropDownEditor()) {
        const Variant value = editor->GetValue();
        // A null value, or a grid that may not edit, leaves the cell as it is; otherwise the
        // number's FloatToStr text goes through SetEditText.
        if (VarIsNull(value) || !GridAllowsEditing()) return;
        const String text = FloatToStr(value.AsDouble());
        SetText(text);
        grid->SetEditText(grid->Col(), grid->Row(), text);
        SelectAll();
    } else if (activeList_ == pickList_) {
        if (VarIsNull(choice.Value) || !GridAllowsEditing()) return;
        // The item's text, not its key, is what goes to the grid's SetEditText.
        const String text = pickList_->ItemText(choice.Index);
        SetText(text);
        grid->SetEditText(grid->Col(), grid->Row(), text);
        SelectAll();
        RefreshImageIndex();
    }
}

void TDBGridInplaceEdit::TextFollowsList() {
    // Keyboard movement in a list mirrors into the text without writing to the grid; the data list
    // uses its own display text.
    if (activeList_ && activeList_ == dataList_) return DataListUserChange(dataList_);
    TPopupListboxEh* list = dynamic_cast<TPopupListboxEh*>(activeList_);
    if (!list) return;
    const int index = list->ItemIndex();
    if (index < 0) return;
    const String text = list->ItemText(index);
    if (text != Text()) {
        SetText(text);
        SelectAll();
    }
}

// Set by the pick list's size grip; ReadListChoice saves the new rows and width to the column only
// when it is set.
void TDBGridInplaceEdit::PickListResized(TObject*) { pickListResized_ = true; }

void TDBGridInplaceEdit::ListMouseUp(TObject*, TMouseButton button, TShiftState, int x, int y) {
    if (button != mbLeft || !listVisible_ || !activeList_) return;
    // Releasing the left button inside the list accepts the item under the pointer; releasing
    // outside cancels.
    CloseUp(activeList_->ClientRect().Contains(TPoint{x, y}));
}

// ---- Buttons --------------------------------------------------------------------------------------

void TDBGridInplaceEdit::ButtonDown(TObject*, bool topButton, bool& autoRepeat, bool& handled) {
    // Focus comes back to the editor first; the column's OnEditButtonDown can then take the press
    // by setting handled.
    if (HandleAllocated() && GetFocus() != Handle()) ::SetFocus(Handle());
    TColumnEh* column = CurrentColumn();
    if (column && column->OnEditButtonDown) column->OnEditButtonDown(button_, topButton, autoRepeat, handled);
    if (handled) return;
    TShiftState shift;
    // For example, a press on the lower half of an up-down button becomes Shift, so
    // EditButtonPressed steps down.
    if (!topButton) shift.Include(ssShift);  // the lower half of an up-down button
    EditButtonPressed(shift);
}

void TDBGridInplaceEdit::EditButtonPressed(TShiftState shift) {
    TColumnEh* column = CurrentColumn();
    TCustomDBGridEh* grid = DBGrid();
    if (!column || !grid) return;
    if (editStyle_ == esUpDownEh) {
        // Typed text not yet in the grid is written and the record updated first, so the step
        // starts from what is shown.
        if (Text() != grid->GetEditText(grid->Col(), grid->Row())) {
            grid->SetEditText(grid->Col(), grid->Row(), Text());
            grid->DataLink()->UpdateRecord();
        }
        double step = column->Increment();
        if (shift.Contains(ssShift)) step = -step;
        // The step is negated once for Shift and once more for a column type other than ctCommon.
        // For example, Increment 1 on the lower half gives -1 in a common column and +1 otherwise.
        if (column->GetColumnType() != ctCommon) step = -step;
        column->NextValue(step);
        grid->InvalidateEditor();
        return;
    }
    if (listVisible_) return;
    DropDown();
    // Records that this press opened the list, so the click that follows the press does not close
    // it again.
    noCloseUpOnClick_ = listVisible_;
}

void TDBGridInplaceEdit::ButtonClick(TObject*) {
    TColumnEh* column = CurrentColumn();
    TCustomDBGridEh* grid = DBGrid();
    bool handled = false;
    // The column's handler runs first; for ellipsis and drop-down styles, the grid's
    // OnEditButtonClick runs when the column's handler did not take the click.
    if (column && column->OnEditButtonClick) column->OnEditButtonClick(button_, handled);
    if (!handled && grid && (editStyle_ == esEllipsisEh || editStyle_ == esDropDownEh) && grid->OnEditButtonClick) {
        grid->OnEditButtonClick(grid);
        handled = true;
    }
    if (noCloseUpOnClick_) {
        noCloseUpOnClick_ = false;
        return;
    }
    // A click that neither handler took closes an open list, except the click that follows the
    // press that opened it.
    if (!handled && listVisible_) CloseUp(false);
}

void TDBGridInplaceEdit::ColumnButtonDown(TObject* sender, bool topButton, bool& autoRepeat, bool& handled) {
    auto* control = static_cast<TEditButtonControlEh*>(sender);
    // The control's tag is its column-button index, set in UpdateColumnButtons.
    const int index = static_cast<int>(control->Tag());
    TEditButtonEh* button = ColumnButton(index);
    if (!button) return;
    if (HandleAllocated() && GetFocus() != Handle()) ::SetFocus(Handle());
    // The press that closed this button's menu does not open it again.
    MSG queued;
    // Popup returns after the menu closes, and the message posted then carries the button's index.
    // When a press on the same button still finds that message queued, the press is the one that
    // closed the menu, so it is consumed and ignored.
    if (HandleAllocated() && PeekMessageW(&queued, Handle(), kButtonMenuClosedMessage, kButtonMenuClosedMessage, PM_NOREMOVE) &&
        static_cast<int>(queued.wParam) == index) {
        PeekMessageW(&queued, Handle(), kButtonMenuClosedMessage, kButtonMenuClosedMessage, PM_REMOVE);
        return;
    }
    if (button->OnDown) button->OnDown(button, topButton, autoRepeat, handled);
    if (handled) return;
    if (auto* menu = dynamic_cast<TPopupMenu*>(button->DropdownMenu())) {
        TPoint at = control->ClientToScreen(TPoint{0, control->Height()});
        // A right-aligned menu is anchored at the button's right edge, below it.
        if (menu->Alignment() == paRight) at.X += control->Width();
        menu->Popup(at.X, at.Y);
        if (HandleAllocated()) PostMessageW(Handle(), kButtonMenuClosedMessage, static_cast<WPARAM>(index), 0);
        // The button is released and auto-repeat stopped, so it does not stay down or repeat after
        // the menu.
        control->ReleaseButton();
        autoRepeat = false;
    }
}

void TDBGridInplaceEdit::ColumnButtonClick(TObject* sender) {
    // The column's OnClick gets the button; handled is not read afterwards.
    TEditButtonEh* button = ColumnButton(static_cast<int>(static_cast<TComponent*>(sender)->Tag()));
    bool handled = false;
    if (button && button->OnClick) button->OnClick(button, handled);
}

bool TDBGridInplaceEdit::ColumnButtonShortCut(WORD key, TShiftState shift) {
    const TShortCut pressed = ShortCut(key, shift);
    for (std::size_t i = 0; i < columnButtons_.size(); ++i) {
        TEditButtonEh* button = ColumnButton(static_cast<int>(i));
        // Buttons without a short-cut are skipped; the first match acts as a top-half press
        // followed by a click.
        if (!button || button->ShortCut() == scNone || button->ShortCut() != pressed) continue;
        bool autoRepeat = false;
        bool handled = false;
        ColumnButtonDown(columnButtons_[i], true, autoRepeat, handled);
        ColumnButtonClick(columnButtons_[i]);
        return true;
    }
    return false;
}

// ---- Keys -----------------------------------------------------------------------------------------

// The keys in order: the recently-used list, the open drop-down (or the keys that open it), the edit
// button short-cuts, the keyed columns' Delete and Backspace, multi-line Up and Down, the keys the
// grid takes; the rest are the edit's own. A key taken is set to 0.
void TDBGridInplaceEdit::KeyDown(WORD& key, TShiftState shift) {
    // Each stage that takes the key returns; later stages never see it.
    if (mruVisible_ && mruBox_ && MRUListKeyDown(key, shift)) return;
    if (DropDownKeyDown(key, shift)) return;
    if (ButtonShortCutKeyDown(key, shift)) return;
    TColumnEh* column = CurrentColumn();
    TCustomDBGridEh* grid = DBGrid();
    // A column is keyed when it uses the data list or has a key list; its text must then match an
    // entry.
    const bool keyed = column && (editStyle_ == esDataListEh || column->HasKeyList());
    // With a not-in-list handler the text may be one no entry has.
    const bool freeText = column && column->OnNotInList;
    if (key == VK_DELETE && !shift.Contains(ssShift) && keyed && grid) {
        DeleteKeyedText(freeText);
        key = 0;  // without the handler, partial deletes would leave a text no entry has
        return;
    }
    if (key == VK_BACK && keyed) {
        BackspaceKeyedText(freeText);
        key = 0;
        return;
    }
    // Returning here without zeroing the key lets the edit control move the caret between lines,
    // instead of the grid changing rows.
    if (wordWrap_ && (key == VK_UP || key == VK_DOWN) && grid && grid->Options().Contains(dgAlwaysShowEditor) &&
        CaretMovesBetweenLines(key))
        return;
    if (grid && GridTakesKey(key, shift)) {
        // Enter's WM_CHAR, which follows, is dropped in KeyPress.
        swallowChar_ = key == VK_RETURN;
        grid->KeyDown(key, shift);
        key = 0;
        return;
    }
    TInplaceEdit::KeyDown(key, shift);
}

// Enter and Esc close the recently-used list (Enter takes its item); its own keys move in it.
bool TDBGridInplaceEdit::MRUListKeyDown(WORD& key, TShiftState shift) {
    // Alt with Enter or Esc is left to the later stages.
    if ((key == VK_RETURN || key == VK_ESCAPE) && !shift.Contains(ssAlt)) {
        CloseMRUList(key == VK_RETURN);
        swallowChar_ = true;
        key = 0;
        return true;
    }
    // The list's own moving keys change its selection.
    if (mruBox_->ListKey(key, shift)) {
        key = 0;
        return true;
    }
    return false;
}

// An open drop-down: Enter and Esc close it (the calculator computes on Enter until it may close),
// Alt+Up/Down closes it accepting, the moving keys go to the list. A closed one opens by Alt+Up/Down
// or Ctrl+Enter (the calculator of a drop-down cell as the lists do).
bool TDBGridInplaceEdit::DropDownKeyDown(WORD& key, TShiftState shift) {
    const bool alt = shift.Contains(ssAlt);
    const bool ctrl = shift.Contains(ssCtrl);
    if (!listVisible_) {
        // A closed popup opens only when there is one for this style, by Alt+Up/Down or
        // Ctrl+Enter.
        if (!activeList_ || !((alt && (key == VK_UP || key == VK_DOWN)) || (ctrl && key == VK_RETURN))) return false;
        DropDown();
        swallowChar_ = key == VK_RETURN;
        key = 0;
        return true;
    }
    if ((key == VK_RETURN || key == VK_ESCAPE) && !alt) {
        if (IDropDownEditorEh* editor = DropDownEditor()) {
            if (key == VK_ESCAPE)
                CloseUp(false);
            else if (editor->ReadEnterCanClose())
                CloseUp(true);
            else  // completes what is pending, through the drop-down's own key handling
                SendMessageW(activeList_->Handle(), WM_CHAR, L'=', 0);
        } else {
            CloseUp(key == VK_RETURN);
        }
        swallowChar_ = true;
        key = 0;
        return true;
    }
    if (alt && (key == VK_UP || key == VK_DOWN)) {
        CloseUp(true);
        key = 0;
        return true;
    }
    // Page, Up and Down (without Shift), Ctrl+Home/End, and Left and Right for the calendar are
    // the keys passed to the list.
    const bool listKey = ((key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN) && !shift.Contains(ssShift)) ||
                         (ctrl && (key == VK_HOME || key == VK_END)) ||
                         (activeList_ == calendar_ && (key == VK_LEFT || key == VK_RIGHT));
    // The calculator gets no moving keys through this path.
    if (!listKey || DropDownEditor()) return false;
    SendMessageW(activeList_->Handle(), WM_KEYDOWN, key, 0);
    TextFollowsList();
    key = 0;
    return true;
}

// Ctrl+Enter on an ellipsis or drop-down cell is its edit button; the special rows' and the column
// buttons' short-cuts.
bool TDBGridInplaceEdit::ButtonShortCutKeyDown(WORD& key, TShiftState shift) {
    TCustomDBGridEh* grid = DBGrid();
    // Only the grid's OnEditButtonClick is run here, not the column's handler; the Enter's
    // character is swallowed.
    if (shift.Contains(ssCtrl) && key == VK_RETURN && (editStyle_ == esEllipsisEh || editStyle_ == esDropDownEh)) {
        swallowChar_ = true;
        if (grid && grid->OnEditButtonClick) grid->OnEditButtonClick(grid);
        key = 0;
        return true;
    }
    if (ChooseSpecRowByShortCut(key, shift) || ColumnButtonShortCut(key, shift)) {
        key = 0;
        return true;
    }
    return false;
}

// Delete in a keyed column: the whole text selected empties the value; with free text the selection
// goes as in a plain edit.
void TDBGridInplaceEdit::DeleteKeyedText(bool freeText) {
    TCustomDBGridEh* grid = DBGrid();
    const int length = UnitLength(Text());
    // The whole text selected clears the key and the text, marks the record modified and resets an
    // open list. For example, "Paris" fully selected becomes empty with a Null value.
    if (SelStart() == 0 && SelLength() == length && GridAllowsEditing()) {
        grid->DataLink()->SetModified();
        grid->editValue_ = Null();
        grid->editText_.clear();
        SetText(String());
        if (listVisible_ && activeList_ == dataList_ && dataList_)
            dataList_->SetKeyValue(Null());
        else if (listVisible_)
            TextFollowsList();
    } else if (freeText && GridAllowsEditing()) {
        // With free text, the selection is deleted, the text written back, and the caret left
        // where the selection began; a partial selection without free text does nothing.
        const int start = SelStart();
        SendMessageW(Handle(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
        WriteTextBack();
        SendMessageW(Handle(), EM_SETSEL, start, start);
    }
}

// Backspace in a keyed column widens the completed part as Left does; with free text the completed
// part goes, and the typed character before it.
void TDBGridInplaceEdit::BackspaceKeyedText(bool freeText) {
    const int start = SelStart();
    if (!freeText) {
        // The anchor moves to the end and the caret to one before the start. For example, "Pa"
        // completed to "Paris" with the caret at 2 selects positions 1 to 5, "aris".
        if (start > 0) SendMessageW(Handle(), EM_SETSEL, UnitLength(Text()), start - 1);
    } else if (GridAllowsEditing()) {
        // Free text drops the selection and the character before it, writes the text back, and
        // puts the caret one position left.
        SendMessageW(Handle(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
        if (start > 0) {
            SendMessageW(Handle(), EM_SETSEL, start - 1, start);
            SendMessageW(Handle(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
        }
        WriteTextBack();
        const int caret = std::max(start - 1, 0);
        SendMessageW(Handle(), EM_SETSEL, caret, caret);
    }
}

// Inside multi-line text the caret moves between lines; the grid gets Up from the first line, Down
// from the last, and both when the whole text is selected.
bool TDBGridInplaceEdit::CaretMovesBetweenLines(WORD key) {
    const int line = static_cast<int>(SendMessageW(Handle(), EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0));
    const int lines = static_cast<int>(SendMessageW(Handle(), EM_GETLINECOUNT, 0, 0));
    const bool whole = SelStart() == 0 && SelLength() == UnitLength(Text());
    return !whole && (key == VK_UP ? line > 0 : line < lines - 1);
}

// Keys the grid acts on while a cell is edited: Enter as Tab, the copy from the record above and
// the search short-cuts.
bool TDBGridInplaceEdit::GridTakesKey(WORD key, TShiftState shift) const {
    TCustomDBGridEh* grid = DBGrid();
    if (!grid) return false;
    const TDBGridEhOptions options = grid->OptionsEh();
    // Enter goes to the grid only when dghEnterAsTab is set.
    if (key == VK_RETURN && options.Contains(dghEnterAsTab)) return true;
    const TShortCut pressed = ShortCut(key, shift);
    const TDBGridEhSettings& settings = DBGridEhSettings();
    // Copy-from-prior always goes to the grid; incremental search and the find dialog go only when
    // their options are on.
    return pressed == settings.CopyFromPriorShortCut ||
           (pressed == settings.IncSearchShortCut && options.Contains(dghIncSearch)) ||
           (pressed == settings.FindDialogShortCut && options.Contains(dghDialogFind));
}

void TDBGridInplaceEdit::KeyPress(wchar_t& key) {
    // Consumes only the one character that follows a key handled in KeyDown; any other character
    // clears the flag.
    if (swallowChar_ && (key == L'\r' || key == 27 || key == L'\n')) {
        swallowChar_ = false;
        key = 0;
        return;
    }
    swallowChar_ = false;
    // Ctrl+Enter's line feed goes into multi-line text only.
    if (key == L'\n' && !wordWrap_) {
        key = 0;
        return;
    }
    if (listVisible_ && DropDownEditor()) {
        // Through the drop-down's own key handling: "=" with nothing pending closes it accepting.
        if (key >= 32 || key == 8) SendMessageW(activeList_->Handle(), WM_CHAR, key, 0);
        key = 0;
        return;
    }
    TColumnEh* column = CurrentColumn();
    // AutoDropDown opens the popup on the first printable character typed.
    if (key >= 32 && column && column->AutoDropDown() && !listVisible_ && activeList_) DropDown();
    // Half of a character beyond the basic plane completes nothing: it is typed as it comes.
    if ((key >= 32 || key == 8) && !IS_HIGH_SURROGATE(key) && !IS_LOW_SURROGATE(key)) {
        AutoCompleteKey(key);
        // A zeroed key means the completion already set the text, so the edit does not type it.
        if (key == 0) RefreshImageIndex();  // the completed text's image
    }
    if (key != 0) TInplaceEdit::KeyPress(key);
}

void TDBGridInplaceEdit::WriteTextBack() {
    TCustomDBGridEh* grid = DBGrid();
    if (!grid) return;
    // The grid parses the text first; an open list then follows the grid's editText_ and
    // editValue_.
    grid->SetEditText(grid->Col(), grid->Row(), Text());
    if (!listVisible_) return;
    if (activeList_ == dataList_ && dataList_) {
        dataList_->SetKeyValue(grid->editValue_);
    } else if (activeList_ == pickList_ && pickList_) {
        int found = -1;
        // The pick list selects the first item equal to editText_ ignoring case, or none.
        for (int i = 0; i < pickList_->Count() && found < 0; ++i)
            if (SameText(pickList_->ItemText(i), grid->editText_)) found = i;
        pickList_->SetItemIndex(found);
    }
}

bool TDBGridInplaceEdit::ChooseSpecRowByShortCut(WORD key, TShiftState shift) {
    TColumnEh* column = CurrentColumn();
    TCustomDBGridEh* grid = DBGrid();
    if (editStyle_ != esDataListEh || !column || !grid) return false;
    TSpecRowEh* specialRow = column->DropDownSpecRow();
    // A special-row short-cut counts only in a data-list cell whose special row is visible and has
    // a non-zero short-cut.
    if (!specialRow->Visible() || specialRow->ShortCut() == 0 || ShortCut(key, shift) != specialRow->ShortCut())
        return false;
    if (!GridAllowsEditing() || !column->CanModify(true)) return false;
    grid->DataLink()->SetModified();
    // The special row's value and its first cell text become the cell's key and text, and the
    // record is marked modified.
    grid->editValue_ = specialRow->Value();
    grid->editText_ = specialRow->ReadCellText(0);
    SetText(grid->editText_);
    if (listVisible_ && activeList_ == dataList_ && dataList_) dataList_->SetKeyValue(specialRow->Value());
    SelectAll();
    return true;
}

void TDBGridInplaceEdit::SetTextSelectingTail(const String& text, int typedLength) {
    SetText(text);
    // The anchor is at the end and the caret after the typed part, so the completed tail is
    // selected and the next typed character replaces it. For example, typed "Pa" in "Paris"
    // selects "ris".
    SendMessageW(Handle(), EM_SETSEL, UnitLength(text), typedLength);
}

void TDBGridInplaceEdit::AutoCompleteKey(wchar_t& key) {
    TColumnEh* column = CurrentColumn();
    if (!column || !DBGrid()) return;
    // Backspace is never completed; in keyed columns KeyDown already handled it, so the character
    // is dropped.
    if (key == 8) {
        // KeyDown has dealt with Backspace in a lookup or key-list column; elsewhere it deletes
        // as usual instead of completing the shorter text again.
        if (editStyle_ == esDataListEh || column->HasKeyList()) key = 0;
        return;
    }
    // The text left of the caret plus the new character; a selected completion tail is not part of
    // it. For example, "Pa" with "ris" selected and 'r' typed gives "Par".
    if (CompleteTypedText(LeadingUnits(Text(), SelStart()) + FromWide(&key, 1))) key = 0;
}

bool TDBGridInplaceEdit::CompleteTypedText(const String& typed) {
    TColumnEh* column = CurrentColumn();
    TCustomDBGridEh* grid = DBGrid();
    if (!column || !grid) return false;
    if (editStyle_ == esDataListEh) {
        TField* field = column->Field();
        TDataSet* list = column->LookupListDataSet();
        if (!field || !list || !list->Active() || !GridAllowsEditing()) return false;
        bool found = false;
        try {
            // The lookup data set is searched on its result field, case-insensitive and by prefix;
            // a database error counts as not found.
            found = list->Locate(field->LookupResultField, Variant(typed), loCaseInsensitive | loPartialKey);
        } catch (const EDatabaseError&) {
            found = false;
        }
        if (!found) {
            // Without a not-in-list handler the key is left to the edit and typed as it comes.
            if (!column->OnNotInList) return false;
            // A text no record has: kept as typed, with no key.
            grid->DataLink()->SetModified();
            grid->editValue_ = Null();
            grid->editText_ = typed;
            SetTextSelectingTail(typed, UnitLength(typed));
            if (listVisible_ && dataList_ && activeList_ == dataList_) dataList_->SetKeyValue(Null());
            return true;
        }
        std::vector<TField*> keys;
        list->GetFieldList(keys, field->LookupKeyFields);
        std::vector<Variant> value;
        for (TField* k : keys) value.push_back(k->AsVariant());
        const String text = list->FieldByName(field->LookupResultField)->DisplayText();
        grid->DataLink()->SetModified();
        // The found record's key fields give the value (a scalar for one key, an array for
        // several), and its result field's display text gives the text.
        grid->editValue_ = value.size() == 1 ? value[0] : VarArrayOf(value);
        grid->editText_ = text;
        SetTextSelectingTail(text, UnitLength(typed));
        if (listVisible_ && dataList_ && activeList_ == dataList_) dataList_->SetKeyValue(grid->editValue_);
        return true;
    }
    const bool keyList = column->HasKeyList();
    if ((editStyle_ != esPickListEh && !keyList) || !GridAllowsEditing()) return false;
    TStrings* pick = column->PickList();
    int found = -1;
    const int count = keyList ? std::min(column->KeyList()->Count(), pick->Count()) : pick->Count();
    // The first item that starts with the typed text, ignoring case, wins; empty typed text
    // matches nothing.
    for (int i = 0; i < count && found < 0 && !typed.empty(); ++i) {
        const String item = pick->Get(i);
        if (item.size() >= typed.size() && SameText(item.substr(0, typed.size()), typed)) found = i;
    }
    if (found >= 0) {
        const String text = pick->Get(found);
        // The matching item's text goes to the grid, and the tail after the typed part is
        // selected.
        grid->SetEditText(grid->Col(), grid->Row(), text);
        SetTextSelectingTail(text, UnitLength(typed));
        if (listVisible_ && pickList_) pickList_->SetItemIndex(found);
        return true;
    }
    // A plain pick list with no match lets the key through; a key-list column keeps the typed text
    // only with a not-in-list handler.
    if (!keyList) return false;
    if (column->OnNotInList) {
        grid->SetEditText(grid->Col(), grid->Row(), typed);
        grid->editValue_ = Null();
        SetTextSelectingTail(typed, UnitLength(typed));
        if (listVisible_ && pickList_) pickList_->SetItemIndex(-1);
    }
    return true;  // without the handler a key-list column takes only its entries
}

bool TDBGridInplaceEdit::PasteCompletes() {
    TColumnEh* column = CurrentColumn();
    // Paste completes only in lookup and key-list columns; empty clipboard text falls back to the
    // normal paste.
    if (!column || (editStyle_ != esDataListEh && !column->HasKeyList())) return false;
    const String pasted = ClipboardText(Handle());
    // The pasted text is added to the text left of the caret and completed as if it had been
    // typed.
    return !pasted.empty() && CompleteTypedText(LeadingUnits(Text(), SelStart()) + pasted);
}

// ---- Required mark ----------------------------------------------------------------------------------

bool TDBGridInplaceEdit::RequiredMarkShown() {
    TColumnEh* column = CurrentColumn();
    TCustomDBGridEh* grid = DBGrid();
    if (!column || !grid || !column->HighlightRequired()) return false;
    TField* field = column->Field();
    TDataSet* ds = grid->DataSet();
    // The mark shows for a required field of a data set in edit or insert state while the editor
    // holds no text; the column's handler can override the result.
    bool draw = field && field->Required() && ds && (ds->State() == dsEdit || ds->State() == dsInsert) &&
                GetTextLen() == 0;
    if (column->OnCheckDrawRequiredState) column->OnCheckDrawRequiredState(column, draw);
    return draw;
}

void TDBGridInplaceEdit::DrawRequiredState(TCanvas* canvas) {
    const int bottom = ClientHeight() - 1;
    // A red dotted line along the bottom, from x=2 to 3 pixels short of the buttons.
    DrawDottedLine(canvas, Point(2, bottom), Point(ClientWidth() - buttonWidth_ - 3, bottom), clRed);
}

void TDBGridInplaceEdit::DefaultHandler(TMessage& m) {
    switch (m.Msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
        // The edit window sees the mouse over its text only (not over the image or the borders),
        // unless it holds the capture.
        TRect r;
        ReadEditRect(r);
        // Coordinates are cast to short so that positions left of or above the client stay
        // negative.
        const TPoint at{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
        if (!r.Contains(at) && !(HandleAllocated() && GetCapture() == Handle())) {
            m.Result = 0;
            return;
        }
        TInplaceEdit::DefaultHandler(m);
        return;
    }
    case WM_CHAR:
    case WM_KEYDOWN:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
        break;
    default:
        TInplaceEdit::DefaultHandler(m);
        return;
    }
    // The depth counts nested input messages; only the outermost one resets the flag, and only its
    // end runs UserTextChanged, once.
    if (userInputDepth_ == 0) userChanged_ = false;
    ++userInputDepth_;
    try {
        TInplaceEdit::DefaultHandler(m);
    } catch (...) {
        --userInputDepth_;
        throw;
    }
    // Change sets userChanged_ only inside input messages, so a text set by code never opens the
    // recently-used list.
    if (--userInputDepth_ > 0) return;
    const bool changed = userChanged_;
    userChanged_ = false;
    if (changed) UserTextChanged();
    // A Backspace that leaves no text offers the whole list.
    TMRUListEh* mru = MRUList();
    // For example, a Backspace that deletes the last character drops down the whole recently-used
    // list.
    if (m.Msg == WM_CHAR && m.WParam == 8 && mru && mru->Active() && !mruVisible_ && !listVisible_ && EditorVisible() &&
        EditTextBlank())
        DropDownMRUList();
}

void TDBGridInplaceEdit::Change() {
    // Changes made inside a user-input message are marked for DefaultHandler to act on.
    if (userInputDepth_ > 0) userChanged_ = true;
    TInplaceEdit::Change();
    // Typing or clearing the text may show or hide the mark.
    TColumnEh* column = CurrentColumn();
    if (column && column->HighlightRequired() && HandleAllocated()) Invalidate();
}

// ---- Messages -------------------------------------------------------------------------------------

bool TDBGridInplaceEdit::ControlInside(const TControl* control) const {
    // True for the editor itself, the active list, or any control inside either, found by walking
    // the parent chain.
    for (; control; control = control->Parent())
        if (control == this || control == activeList_) return true;
    return false;
}

void TDBGridInplaceEdit::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_KILLFOCUS: {
        const HWND to = reinterpret_cast<HWND>(m.WParam);
        // Focus moving into the open list keeps it open; focus going anywhere else closes it, and
        // closes the recently-used list unless focus went to that box.
        const bool intoList = activeList_ && activeList_->HandleAllocated() && to &&
                              (to == activeList_->Handle() || IsChild(activeList_->Handle(), to));
        if (listVisible_ && !intoList) CloseUp(false);
        if (mruVisible_ && mruBox_ && !(mruBox_->HandleAllocated() && to == mruBox_->Handle())) CloseMRUList(false);
        break;
    }
    case CM_CANCELMODE:
        // A press on another control ends the drop-down; one on the editor's own buttons or inside
        // the list does its own work.
        if (listVisible_ && !ControlInside(reinterpret_cast<TControl*>(m.LParam))) CloseUp(false);
        break;
    case WM_SETCURSOR:
        // The arrow cursor shows over the button area at the right edge.
        if (buttonWidth_ > 0 && LOWORD(m.LParam) == HTCLIENT) {
            POINT p;
            GetCursorPos(&p);
            ::ScreenToClient(Handle(), &p);
            if (p.x >= ClientWidth() - buttonWidth_) {
                ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
                m.Result = TRUE;
                return;
            }
        }
        break;
    case WM_KEYUP:
        // The data list's sort markers wait for the release of Ctrl.
        if (m.WParam == VK_CONTROL && listVisible_ && dataList_ && activeList_ == dataList_ &&
            editStyle_ == esDataListEh && dataList_->HandleAllocated())
            SendMessageW(dataList_->Handle(), WM_KEYUP, m.WParam, m.LParam);
        break;
    case WM_MOUSEWHEEL:
        // The wheel is swallowed while a list is open.
        if (listVisible_) {
            m.Result = 0;
            return;
        }
        break;
    case WM_LBUTTONDBLCLK: {
        // A double click steps the value (back with Shift).
        TColumnEh* column = CurrentColumn();
        TCustomDBGridEh* grid = DBGrid();
        if (column && grid && column->DblClickNextVal() && GridAllowsEditing() && column->CanModify(true)) {
            // The step is 1, or -1 with Shift; the editor is invalidated so the new value shows.
            column->NextValue((m.WParam & MK_SHIFT) ? -1 : 1);
            grid->InvalidateEditor();
            SelectAll();
            m.Result = 0;
            return;
        }
        break;
    }
    case WM_PASTE:
        // Pasted text completes in a lookup or key-list column as typed text does.
        if (!GridAllowsEditing() || PasteCompletes()) {
            m.Result = 0;
            return;
        }
        break;
    case WM_PAINT:
        // The edit paints itself; the mark goes over its bottom line.
        TInplaceEdit::Dispatch(m);
        // The image and the mark are drawn after the edit has painted itself, so they are not
        // covered.
        if (HandleAllocated() && (RequiredMarkShown() || (imageIndex_ >= 0 && ShownImages()))) {
            TControlCanvas canvas;
            canvas.SetControl(this);
            DrawImage(&canvas);
            if (RequiredMarkShown()) DrawRequiredState(&canvas);
        }
        return;
    default: break;
    }
    TInplaceEdit::Dispatch(m);
}
