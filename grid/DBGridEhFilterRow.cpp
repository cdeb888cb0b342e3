// The grid's filter row: the editor over a filter cell with its list of the column's values and the
// fixed items, moving between filter cells by key, and applying the column filters.
// Each column's filter (its text, expression and list) is the model in DBGridEhColumnFilter.h.
#include "DBGridEh.h"

#include "Forms.h"


// ---- The editor ------------------------------------------------------------------------------------

TInplaceFilterEditEh::TInplaceFilterEditEh(TComponent* owner) : TCustomDBComboBoxEh(owner) {
    // The cell gives the height; the editor is never a stop of the form's Tab order.
    SetAutoSize(false);
    SetTabStop(false);
}

// Strips the client edge and the border styles, so the window has no frame of its own inside the
// grid cell, and clears WS_TABSTOP at the window level as well.
void TInplaceFilterEditEh::CreateParams(TCreateParams& params) {
    inherited::CreateParams(params);
    params.ExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
    params.Style &= ~static_cast<DWORD>(WS_BORDER | WS_TABSTOP);
}

// The texts of the fixed items. icValue and any code not listed give an empty string; the
// separator's text is "-".
const char* TInplaceFilterEditEh::ItemText(TItemCode code) {
    switch (code) {
    case icEmpty: return "(Empty)";
    case icNotEmpty: return "(Not empty)";
    case icAll: return "(All)";
    case icClearFilter: return "(Clear filter)";
    case icSeparator: return "-";
    case icSortAscending: return "(Order by ascending)";
    case icSortDescending: return "(Order by descending)";
    default: return "";
    }
}

// Reads back the code that AddItem stored as the item's object pointer. An out-of-range index, -1
// included, gives icValue, so callers that must tell "no choice" from "a value" test the index
// themselves, as FilterEditListChoice does. An item whose object is null reads as 0, which is
// icValue.
TInplaceFilterEditEh::TItemCode TInplaceFilterEditEh::ItemCode(int index) const {
    if (index < 0 || index >= Items()->Count()) return icValue;
    return static_cast<TItemCode>(reinterpret_cast<std::intptr_t>(Items()->Objects(index)));
}

// Gives -1 while no popup list exists yet.
int TInplaceFilterEditEh::ListItemIndex() const { return PopupList() ? PopupList()->ItemIndex() : -1; }

// Sets the key and text through StoreValueAndText rather than through the text setter, which is
// how the value is stored without a change notice.
void TInplaceFilterEditEh::SetKeyAndDisplayText(const Variant& key, const String& text) { StoreValueAndText(key, text); }

void TInplaceFilterEditEh::CMWantSpecialKey(TMessage& m) {
    // Enter applies the filter row; it never goes to the form's default button.
    if (m.WParam == VK_RETURN) {
        // A nonzero result claims the key for the editor itself. Enter then reaches the editor's
        // own key handling, where FilterEditKeyPress turns it into ApplyFilter. Every other key
        // gets the inherited answer.
        m.Result = 1;
        return;
    }
    inherited::CMWantSpecialKey(m);
}

// EM_GETSEL positions are UTF-16 character offsets. Each call sends its own EM_GETSEL, and without
// a window handle the result is 0.
int TInplaceFilterEditEh::CaretStart() {
    DWORD start = 0, end = 0;
    if (HandleAllocated()) SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(start);
}

// Like CaretStart, but returns the end of the selection; it equals the start when only a caret
// shows.
int TInplaceFilterEditEh::CaretEnd() {
    DWORD start = 0, end = 0;
    if (HandleAllocated()) SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end);
}

// Counts UTF-16 code units on both paths, so the length compares directly with the EM_GETSEL
// positions. With no handle, the wide form of Text() is measured instead.
int TInplaceFilterEditEh::TextLength() {
    return HandleAllocated() ? GetWindowTextLengthW(Handle()) : static_cast<int>(ToWide(Text()).size());
}

// Follows EM_SETSEL rules: (0, -1) selects the whole text, and (n, n) puts the caret at n. Nothing
// happens before the handle exists.
void TInplaceFilterEditEh::SelectText(int start, int end) {
    if (HandleAllocated()) SendMessageW(Handle(), EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

// Compares the focused window with the editor's own handle, so this is false before the window is
// created.
bool TInplaceFilterEditEh::HasFocus() const { return HandleAllocated() && GetFocus() == WindowHandle(); }

// ---- The grid's side ----------------------------------------------------------------------------------

String TCustomDBGridEh::FilterCellText(int dataCol) const {
    // An index out of range, or a column with no field name, shows an empty filter cell. Otherwise
    // the cell shows the expression text of the column's filter model.
    TDBGridColumnsEh* columns = Columns();
    if (dataCol < 0 || dataCol >= columns->Count()) return String();
    TColumnEh* column = columns->ColumnAt(dataCol);
    if (column->FieldName().empty()) return String();
    return column->STFilter()->ExpressionText();
}

// A lightened FixedColor; StartFilterEditing uses it as the editor's background.
TColor TCustomDBGridEh::FilterRowColor() const { return LightenColorEh(FixedColor()); }

// A cell is editable only when the filter row shows, the index is in range, and both the column
// and its filter are visible. Columns without a field are not excluded here, but
// ApplyFilterEditorText ignores their text.
bool TCustomDBGridEh::FilterCellEditable(int dataCol) {
    if (!IsFilterRowVisible()) return false;
    TDBGridColumnsEh* columns = Columns();
    if (dataCol < 0 || dataCol >= columns->Count()) return false;
    TColumnEh* column = columns->ColumnAt(dataCol);
    return column->Visible() && column->STFilter()->Visible();
}

// The grid is the editor's owner and its in-place holder; the InplaceEdit* methods below answer
// the editor's questions.
TInplaceFilterEditEh* TCustomDBGridEh::MakeFilterEditor() {
    auto* editor = New<TInplaceFilterEditEh>(this);
    editor->SetInplaceEditHolder(this);
    return editor;
}

// The filter editor can always be typed in, even when the grid's data cannot be changed. Any other
// editor follows CanEditModify.
bool TCustomDBGridEh::InplaceEditCanModify(TObject* Sender) { return Sender == filterEdit_ || CanEditModify(); }

// The editor keeps Tab only with dgTabs; InplaceEditKeyDown then uses it to move between filter
// cells.
bool TCustomDBGridEh::InplaceEditWantsTab(TObject*) { return Options().Contains(dgTabs); }

// Hands out the position and time of the grid's last mouse press, but only while a press is
// recorded. Otherwise it returns false and leaves both outputs untouched.
bool TCustomDBGridEh::InplaceEditMouseDownInfo(TPoint& screenPos, LONG& messageTime) {
    if (!pressed_) return false;
    screenPos = lastPressPos_;
    messageTime = lastPressTime_;
    return true;
}

// Any selection other than gstNon keeps the editor hidden. UpdateFilterEditor hides it but leaves
// filterEditing_ set, so the editor comes back once the selection is cleared.
bool TCustomDBGridEh::IsFilterEditorAllowed() {
    return filterEditing_ && SelectionType() == gstNon;
}

// Does nothing when there is no editor, the index is out of range, or the column has no field
// name.
void TCustomDBGridEh::ApplyFilterEditorText(int dataCol) {
    TDBGridColumnsEh* columns = Columns();
    if (!filterEdit_ || dataCol < 0 || dataCol >= columns->Count()) return;
    TColumnEh* column = columns->ColumnAt(dataCol);
    if (column->FieldName().empty()) return;
    // A text that does not read raises with its message; the column keeps its expression.
    column->STFilter()->SetExpressionText(filterEdit_->Text());
}

// Runs each time the editor is placed over a cell (UpdateFilterEditor with reposition). It empties
// the list so values from another column never linger.
void TCustomDBGridEh::FillFilterEditorList(int dataCol) {
    filterEdit_->Items()->Clear();
    TDBGridColumnsEh* columns = Columns();
    const TSTColumnFilterEh* filter =
        dataCol >= 0 && dataCol < columns->Count() ? columns->ColumnAt(dataCol)->STFilter() : nullptr;
    if (!filter || !filter->ShowsDropDownButton()) {
        // Without a list the editor is a plain text box, as the painted cell shows it.
        filterEdit_->OnGetItemsList = nullptr;
        filterEdit_->EditButton()->SetVisible(false);
        filterEdit_->SetKeyAndDisplayText(Null(), FilterCellText(dataCol));
        return;
    }
    // The list is filled when it first opens: the list's values, then the fixed items.
    filterEdit_->OnGetItemsList = Event<&TCustomDBGridEh::FilterEditDropDown>(this);
    filterEdit_->OnClosingUp = Event<&TCustomDBGridEh::FilterEditListChoice>(this);
    filterEdit_->OnCloseUp = Event<&TCustomDBGridEh::FilterEditCloseUp>(this);
    filterEdit_->EditButton()->SetVisible(true);
    filterEdit_->DropDownBox()->SetSizable(true);
    // A key-based filter keeps its key values behind the text; any other filter keeps Null as the
    // key and only the text.
    const Variant key = filter->KeyBased() ? filter->KeyValues() : Null();
    const int width = filter->DropDownListWidth;
    const int rows = filter->DropDownListRows;
    filterEdit_->SetKeyAndDisplayText(key, FilterCellText(dataCol));
    // The list opens at the size it was last left in (100 pixels and 17 rows at first).
    filterEdit_->DropDownBox()->SetWidth(width > 0 ? width : 100);
    filterEdit_->DropDownBox()->SetRows(rows > 0 ? rows : 17);
}

// Rebuilds the whole list on every opening. For example, with values A and B and sort marking on a
// title button, the list has 9 items: A, B, (Empty), (Not empty), (All), (Clear filter), -, (Order
// by ascending), (Order by descending).
void TCustomDBGridEh::FilterEditDropDown(TObject*) {
    if (!filterEdit_) return;
    TDBGridColumnsEh* columns = Columns();
    if (filterCol_ < 0 || filterCol_ >= columns->Count()) return;
    TColumnEh* column = columns->ColumnAt(filterCol_);
    TSTColumnFilterEh* filter = column->STFilter();
    TStrings* items = filterEdit_->Items();
    // BeginUpdate is matched by EndUpdate on both the normal and the exception path, so a failing
    // value query never leaves the list locked.
    items->BeginUpdate();
    try {
        items->Clear();
        TDataSet* dataSet = DataSet();
        if (dataSet && dataSet->Active() && !column->FieldName().empty()) {
            // The list's shown values for a list-based filter, else the column's own values.
            std::unique_ptr<TDatasetFieldValueListEh> listValues = filter->ListValues();
            TDatasetFieldValueListEh* values = listValues.get();
            if (!values) {
                if (!filterValues_) filterValues_ = std::make_unique<TDatasetFieldValueListEh>();
                TDataSet* list = filter->KeyBased() ? filter->ListDataSet() : nullptr;
                // The lookup list is used only when its data set is active and holds the list
                // field. Otherwise the values come from the grid's own data set under the filter's
                // field name.
                if (list && list->Active() && list->FindField(filter->ListFieldName())) {
                    filterValues_->SetDataSet(list);
                    filterValues_->SetFieldName(filter->ListFieldName());
                } else {
                    filterValues_->SetDataSet(dataSet);
                    filterValues_->SetFieldName(filter->FilterFieldName());
                }
                values = filterValues_.get();
            }
            TStrings* texts = values->Values();
            for (int i = 0; i < texts->Count(); ++i) items->Add(texts->Strings(i));
        }
        using Code = TInplaceFilterEditEh::TItemCode;
        for (Code code : {Code::icEmpty, Code::icNotEmpty, Code::icAll, Code::icClearFilter}) filterEdit_->AddItem(code);
        if (OptionsEh().Contains(dghAutoSortMarking) && column->Title()->TitleButton())
            for (Code code : {Code::icSeparator, Code::icSortAscending, Code::icSortDescending})
                filterEdit_->AddItem(code);
    } catch (...) {
        items->EndUpdate();
        throw;
    }
    items->EndUpdate();
}

// The drop-down's size is saved before anything else, even when nothing is chosen, so
// FillFilterEditorList can reopen it at that size.
void TCustomDBGridEh::FilterEditListChoice(TObject*, bool& Accept) {
    if (!filterEdit_ || filterCol_ < 0 || filterCol_ >= Columns()->Count() || !filterEdit_->Visible()) return;
    // The list's size is kept for its next opening.
    TSTColumnFilterEh* filter = Columns()->ColumnAt(filterCol_)->STFilter();
    filter->DropDownListWidth = filterEdit_->DropDownBox()->Width();
    filter->DropDownListRows = filterEdit_->DropDownBox()->Rows();
    const int index = filterEdit_->ListItemIndex();
    const TInplaceFilterEditEh::TItemCode code = filterEdit_->ItemCode(index);
    // Value items, a cancelled list (Accept already false) and no choice all pass through
    // unchanged; only fixed items go on.
    if (!Accept || index < 0 || code == TInplaceFilterEditEh::icValue) return;
    // A fixed item does its work in place of taking its text.
    Accept = false;
    RunFilterItem(code);
}

void TCustomDBGridEh::FilterEditCloseUp(TObject*, bool Accept) {
    // An accepted choice applies the filter at once only when the style asks for it; otherwise
    // Enter applies it.
    if (Accept && filterEdit_ && filterEdit_->Visible() && style_ && style_->FilterEditCloseUpApplyFilter())
        ApplyFilter();
}

// Carries out a fixed item's action in place of taking its text.
void TCustomDBGridEh::RunFilterItem(TInplaceFilterEditEh::TItemCode code) {
    using Code = TInplaceFilterEditEh::TItemCode;
    const bool applyOnCloseUp = style_ && style_->FilterEditCloseUpApplyFilter();
    TDBGridColumnsEh* columns = Columns();
    switch (code) {
    case Code::icEmpty:
    case Code::icNotEmpty:
    case Code::icAll:
        // Writes the expression text itself: "=Null" for Empty, "<>Null" for Not empty, and "" for
        // All. That text applies now only when the style says so, and otherwise when the filter
        // row is next applied.
        filterEdit_->SetKeyAndDisplayText(Null(), code == Code::icEmpty ? "=Null" : code == Code::icNotEmpty ? "<>Null" : "");
        if (applyOnCloseUp) ApplyFilter();
        break;
    case Code::icClearFilter:
        // The editor is emptied before StopFilterEditing, because hiding the editor applies its
        // text to the current column; the filters of all bound columns are then cleared in any
        // case.
        filterEdit_->SetKeyAndDisplayText(Null(), String());
        StopFilterEditing();
        for (int i = 0; i < columns->Count(); ++i)
            if (!columns->ColumnAt(i)->FieldName().empty()) columns->ColumnAt(i)->STFilter()->Clear();
        Invalidate();
        ApplyFilter();
        break;
    case Code::icSortAscending:
    case Code::icSortDescending: {
        // Puts the cell's own expression back in the editor, since the sort item's text is not
        // taken.
        filterEdit_->SetKeyAndDisplayText(Null(), FilterCellText(filterCol_));
        TColumnEh* sorted = columns->ColumnAt(filterCol_);
        for (int i = 0; i < columns->Count(); ++i) columns->ColumnAt(i)->Title()->SetSortMarker(smNoneEh);
        SortMarkedColumnList()->Clear();
        // Only this column keeps a marker. Ascending maps to smDownEh and descending to smUpEh.
        sorted->Title()->SetSortMarker(code == Code::icSortAscending ? smDownEh : smUpEh);
        if (SortMarkedColumnList()->IndexOf(sorted) < 0) SortMarkedColumnList()->Add(sorted);
        SortMarkingChanged();
        break;
    }
    default: break;
    }
}

void TCustomDBGridEh::StartFilterEditing(int dataCol) {
    // CheckBrowseMode ends any pending record edit before the filter editor takes over.
    if (!stFilter_->Visible() || !FilterCellEditable(dataCol)) return;
    if (DataLink()->Active() && DataSet()) DataSet()->CheckBrowseMode();
    // The editor is created once, on first use, hidden until UpdateFilterEditor places it. It gets
    // the grid's font in blue on FilterRowColor, and FilterEditKeyPress handles its Enter key.
    if (!filterEdit_) {
        filterEdit_ = MakeFilterEditor();
        filterEdit_->SetVisible(false);
        filterEdit_->SetParent(this);
        filterEdit_->Font()->Assign(Font());
        filterEdit_->Font()->SetColor(clBlue);
        filterEdit_->SetColor(FilterRowColor());
        filterEdit_->SetFlat(Flat());
        filterEdit_->OnKeyPress = Event<&TCustomDBGridEh::FilterEditKeyPress>(this);
    }
    // Moving to another cell hides the editor first. That applies its text to the previous column,
    // and the previous filter cell (row titleOffset_ - 1) is repainted.
    if (filterEditing_ && filterCol_ >= 0 && filterCol_ != dataCol && filterEdit_->Visible()) {
        const int previous = filterCol_;
        HideFilterEditor();
        InvalidateCell(DataColToGridCol(previous), titleOffset_ - 1);
    }
    filterCol_ = dataCol;
    filterEditing_ = true;
    // The grid's data-cell editor is hidden so only one editor shows.
    HideEditor();
    const int gridCol = DataColToGridCol(dataCol);
    // With dgRowSelect there is no current column to move, so the grid scrolls instead. For
    // example, with 300 pixels between FixedBoundary and GridBoundary and widths 100, 120 and 90
    // for columns 5, 4 and 3, the loop stops at 310 > 300 and sets LeftCol to 4.
    if (Options().Contains(dgRowSelect)) {
        if (gridCol < LeftCol() && gridCol >= FixedCols()) {
            SetLeftCol(gridCol);
        } else {
            // The farthest left column that still shows the column whole.
            TGridDrawInfo info;
            CalcDrawInfo(info);
            if (gridCol > info.Horz.LastFullVisibleCell) {
                int left = gridCol;
                int width = ColWidths(gridCol);
                while (left - 1 >= FixedCols() && width + ColWidths(left - 1) <= info.Horz.GridBoundary - info.Horz.FixedBoundary) {
                    --left;
                    width += ColWidths(left);
                }
                SetLeftCol(left);
            }
        }
    } else {
        // Without row select, the column becomes the grid's current data column.
        SelectDataColumn(gridCol, 0);
    }
    InvalidateCell(gridCol, titleOffset_ - 1);
    // Positions, focuses and fills the editor for the new cell.
    UpdateFilterEditor(true);
}

// When the editor has the focus, the focus moves to the grid first. hidingFilterEditor_ is set
// only during that SetFocus, and it is reset even when SetFocus raises.
void TCustomDBGridEh::HideFilterEditor() {
    if (!filterEdit_) return;
    if (Visible() && CanFocus() && filterEdit_->HasFocus()) {
        hidingFilterEditor_ = true;
        try {
            SetFocus();
        } catch (...) {
            hidingFilterEditor_ = false;
            throw;
        }
        hidingFilterEditor_ = false;
    }
    filterEdit_->SetVisible(false);
    if (filterCol_ >= 0) {
        InvalidateCell(DataColToGridCol(filterCol_), titleOffset_ - 1);
        // Applying the text comes after hiding, so a text that does not read raises with the
        // editor already hidden.
        ApplyFilterEditorText(filterCol_);
    }
}

void TCustomDBGridEh::StopFilterEditing() {
    // Does nothing while the filter model is in an update.
    if (!stFilter_ || stFilter_->UpdateCount() > 0) return;
    // Runs on both paths, so a text that fails to apply still clears filterEditing_ and restores
    // the grid's cell editor as dgAlwaysShowEditor asks.
    auto finish = [this] {
        filterEditing_ = false;
        if (Options().Contains(dgAlwaysShowEditor))
            ShowCellEditor();
        else
            HideEditor();
    };
    try {
        HideFilterEditor();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TCustomDBGridEh::UpdateFilterEditor(bool reposition) {
    // Does nothing during a filter update or while the grid is being destroyed.
    if (!stFilter_ || stFilter_->UpdateCount() > 0 || (ComponentState() & csDestroying)) return;
    if (!IsFilterRowVisible() || !filterEditing_ || !FilterCellEditable(filterCol_)) {
        // When there is nothing left to edit, editing is stopped only if the editor is still in
        // use.
        if (filterEdit_ && (filterEditing_ || filterEdit_->Visible())) StopFilterEditing();
        return;
    }
    if (!filterEdit_ || !HandleAllocated()) return;
    TRect cell = CellRect(DataColToGridCol(filterCol_), titleOffset_ - 1);
    // The editor starts one pixel right of the cell's left edge.
    cell.Left += 1;
    if (!IsFilterEditorAllowed()) {
        HideFilterEditor();
        return;
    }
    // On reposition, the editor is focused, filled and has all its text selected before it is
    // given its final bounds below.
    if (reposition) {
        filterEdit_->SetBounds(0, 0, 0, 0);
        filterEdit_->SetFocus();
        FillFilterEditorList(filterCol_);
        filterEdit_->SelectText(0, -1);
    }
    // Shown in place over the cell; it takes the focus when the grid has it.
    filterEdit_->SetBounds(cell.Left, cell.Top, std::max(0, cell.Width()), std::max(0, cell.Height()));
    // After resizing, EM_SCROLLCARET brings the caret back into view.
    if (filterEdit_->HandleAllocated()) SendMessageW(filterEdit_->Handle(), EM_SCROLLCARET, 0, 0);
}

// With `at` (a point in the grid's client coordinates), the message is sent at once with lParam
// replaced by the point mapped into the editor. Without it, the message is posted with its own
// lParam and handled later.
void TCustomDBGridEh::ForwardToFilterEditor(UINT msg, WPARAM wParam, LPARAM lParam, const TPoint* at) {
    if (!filterEdit_ || !filterEdit_->HandleAllocated() || !filterEdit_->Visible()) return;
    const HWND target = filterEdit_->Handle();
    if (at) {
        // The press lands on the editor's text or its button at the same screen point.
        POINT pt{at->X, at->Y};
        MapWindowPoints(Handle(), target, &pt, 1);
        SendMessageW(target, msg, wParam, MAKELPARAM(pt.x, pt.y));
        return;
    }
    PostMessageW(target, msg, wParam, lParam);
}

void TCustomDBGridEh::FilterEditKeyPress(TObject*, wchar_t& Key) {
    if (Key != L'\r') return;
    // The key is zeroed so the editor does not also act on Enter.
    Key = 0;
    ApplyFilter();
}

// Walks the grid columns in `direction`, wrapping between IndicatorOffset and ColCount-1, to the
// first editable filter cell. fromEdge starts just outside that range, so the first or last column
// is tried first. For example, with first 1, last 4 and start 3, a forward walk tries 4, then 1,
// then 2, and stops on returning to 3.
void TCustomDBGridEh::MoveToFilterCell(int direction, bool fromEdge) {
    const int first = IndicatorOffset();
    const int last = ColCount() - 1;
    if (last < first) return;
    int start = fromEdge ? (direction > 0 ? first - 1 : last + 1) : DataColToGridCol(filterCol_);
    int gridCol = start;
    for (int steps = 0; steps <= last - first + 1; ++steps) {
        gridCol += direction;
        if (gridCol > last) gridCol = first;
        if (gridCol < first) gridCol = last;
        if (gridCol == start) return;
        if (FilterCellEditable(GridColToDataCol(gridCol))) {
            StartFilterEditing(GridColToDataCol(gridCol));
            return;
        }
    }
}

void TCustomDBGridEh::InplaceEditKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    // Acts only on the filter editor, and only while its list is closed.
    if (!filterEdit_ || Sender != filterEdit_ || filterEdit_->ListVisible()) return;
    const bool ctrl = Shift.Contains(ssCtrl);
    const bool plain = !ctrl && !Shift.Contains(ssShift) && !Shift.Contains(ssAlt);
    const int length = filterEdit_->TextLength();
    const int selStart = filterEdit_->CaretStart();
    const int selEnd = filterEdit_->CaretEnd();
    // A filter without a list has nothing to open.
    if (!filterEdit_->EditButton()->Visible() &&
        (Key == VK_F4 || ((Key == VK_DOWN || Key == VK_UP) && Shift.Contains(ssAlt)))) {
        Key = 0;
        return;
    }
    switch (Key) {
    // Key is not zeroed here.
    case VK_TAB:
        // The key goes on to the editor, which is over the next cell by then.
        if (Options().Contains(dgTabs)) MoveToFilterCell(Shift.Contains(ssShift) ? -1 : 1, false);
        break;
    case VK_END:
        // End at the end of the text (caret only, no selection), or Ctrl+End, walks backward from
        // past the last column, reaching the last editable filter cell. Home mirrors this toward
        // the first.
        if (ctrl || (selStart == length && selEnd == length)) {
            MoveToFilterCell(-1, true);
            Key = 0;
        }
        break;
    case VK_HOME:
        if (ctrl || (selStart == 0 && selEnd == 0)) {
            MoveToFilterCell(1, true);
            Key = 0;
        }
        break;
    case VK_LEFT:
        // Ctrl+Left goes to the first editable filter cell and Ctrl+Right to the last. Plain
        // arrows leave the cell only at the text's edge.
        if (ctrl) {
            MoveToFilterCell(1, true);
            Key = 0;
        } else if (selStart == 0 && selEnd == 0) {
            MoveToFilterCell(-1, false);
            Key = 0;
        }
        break;
    case VK_RIGHT:
        if (ctrl) {
            MoveToFilterCell(-1, true);
            Key = 0;
        } else if (selStart == length && selEnd == length) {
            MoveToFilterCell(1, false);
            Key = 0;
        }
        break;
    case VK_UP:
        if (plain) Key = 0;
        break;
    case VK_DOWN:
        // Down, alone or with Ctrl only, leaves the filter row for the data. The plain key also
        // moves by -ActiveRecord, to the record in the top buffered row.
        if ((plain || (ctrl && !Shift.Contains(ssShift) && !Shift.Contains(ssAlt))) && DataLink()->Active()) {
            SelectDataColumn(DataColToGridCol(filterCol_), 0);
            if (plain) DataLink()->MoveBy(-DataLink()->ActiveRecord());
            StopFilterEditing();
            Key = 0;
        }
        break;
    case VK_F2:
        // F2 puts the caret at the end of the text, dropping the selection.
        filterEdit_->SelectText(length, length);
        Key = 0;
        break;
    default: break;
    }
}

void TCustomDBGridEh::ApplyFilter() {
    // The editor's text is written into the current column's filter first. A text that does not
    // read raises here, before any filtering.
    if (filterCol_ >= 0 && filterEdit_ && filterEdit_->Visible()) ApplyFilterEditorText(filterCol_);
    const int left = LeftCol();
    // Runs on both paths: it restores the left column when still in range, re-places and refills
    // the editor, recomputes an active sum list and repaints.
    auto after = [&] {
        if (left >= FixedCols() && left < ColCount()) SetLeftCol(left);
        UpdateFilterEditor(true);
        if (SumList() && SumList()->Active()) SumList()->RecomputeAll();
        Invalidate();
    };
    try {
        if (OnApplyFilter)
            OnApplyFilter(this);
        else
            DefaultApplyFilter();
    } catch (...) {
        after();
        throw;
    }
    after();
}
