// The data grid's keys: the filter row and search short-cuts, moving the data set and extending the
// selection by keys, Tab and Enter between columns, Insert, Delete and Esc on records, and the typed
// characters (check-box cells step on Space).
#include "DBGridEh.h"
#include "DBGridEhClipboard.h"
#include "DBGridEhSelection.h"

#include "Dialogs.h"

#include <algorithm>

// ---- Keys ------------------------------------------------------------------------------------------------------------

void TCustomDBGridEh::KeyDown(WORD& key, TShiftState shift) {
    // Recorded before anything else, even for keys that return early: true when Ctrl is held or
    // when dghClearSelection is off.
    toggleSelection_ = shift.Contains(ssCtrl) || !OptionsEh().Contains(dghClearSelection);
    // The application's handler first; everything below works on the key it leaves.
    TWinControl::KeyDown(key, shift);
    // Up opens the filter row's editor in the selected column when the filter row shows and the
    // data set is at its first record or Ctrl is held. Zeroing the key keeps the rest of the grid
    // from also moving.
    TGridDataLinkEh* link = DataLink();
    if (key == VK_UP && stFilter_->Visible() && link->Active() && link->DataSet() &&
        (link->DataSet()->Bof() || shift.Contains(ssCtrl))) {
        key = 0;
        StartFilterEditing(SelectedIndex());
        return;
    }
    // A key of 0 was taken by the application's handler. Without an active link and a data set
    // there is nothing to move. CanGridAcceptKey can turn the key away.
    if (key == 0 || !link->Active() || !link->DataSet() || !CanGridAcceptKey(key, shift)) return;
    // The find short-cut opens the dialog only with dghDialogFind on and dghIncSearch off.
    // Otherwise it goes on to the search and movement keys like any other key.
    if (ShortCut(key, shift) == DBGridEhSettings().FindDialogShortCut && OptionsEh().Contains(dghDialogFind) &&
        !OptionsEh().Contains(dghIncSearch)) {
        OpenFindDialog();
        return;
    }
    // A true result means the search used the key, so no movement follows.
    if (SearchKeyDown(key, shift)) return;
    // Shift extends the selection only in a multi-select grid. Without dgMultiSelect, Shift+arrow
    // moves like a plain arrow.
    const bool extend = shift.Contains(ssShift) && Options().Contains(dgMultiSelect);
    if (shift.Contains(ssCtrl))
        CtrlKeyDown(key, extend);
    else
        PlainKeyDown(key, shift, extend);
    // This runs after the movement handlers, which take the key by value, so it still sees Delete.
    // Ctrl+Delete is left out because CtrlKeyDown already deletes records for it.
    if (key == VK_DELETE && !shift.Contains(ssCtrl)) ClearFieldByKey();
}

// Delete on a check-box or image cell empties the field (not a required one).
void TCustomDBGridEh::ClearFieldByKey() {
    // A row-select grid has no single cell to clear, and a selected index outside the columns has
    // no column to look up.
    const int dataCol = SelectedIndex();
    if (Options().Contains(dgRowSelect) || dataCol < 0 || dataCol >= Columns()->Count()) return;
    TColumnEh* column = Columns()->ColumnAt(dataCol);
    const TColumnEhValueType kind = column->GetColumnType();
    if (kind != ctCheckboxes && kind != ctKeyImageList) return;
    TField* field = column->Field();
    // A required field is left alone because an empty value would not satisfy it. CanModify(true)
    // lets the column turn the change down.
    if (!field || field->Required() || !column->CanModify(true)) return;
    column->WriteValue(String(), Variant(), false);
}

// Rectangles need cell selection (no dgRowSelect) and gstRectangle among the allowed selection
// types.
bool TCustomDBGridEh::RectSelectionApplies() const {
    return !Options().Contains(dgRowSelect) && allowedSelections_.Contains(gstRectangle);
}

// Nothing happens on an empty or inactive data set or without a selected column.
void TCustomDBGridEh::ExtendRectToCurrent(bool anchorOnly) {
    TDataSet* ds = DataSet();
    const int dataCol = SelectedIndex();
    if (!ds || !DataLink()->Active() || dataCol < 0 || ds->IsEmpty()) return;
    TDBGridEhSelectionRect* rect = Selection()->Rect();
    if (anchorOnly) {
        // The anchor corner is set only when the selection is not already a rectangle, so an
        // existing rectangle keeps the corner it started from.
        if (SelectionType() != gstRectangle) rect->SetCorner(dataCol, ds->Bookmark(), false);
        return;
    }
    rect->SetCorner(dataCol, ds->Bookmark(), true);
}

// A plain move drops any selection before moving the link. An extending move passes true as the
// third argument when rectangles are not allowed.
void TCustomDBGridEh::MoveByKey(int distance, bool extend) {
    if (extend) {
        MoveRowsSelecting(true, distance, !allowedSelections_.Contains(gstRectangle), false);
    } else {
        ClearGridSelection();
        DataLink()->MoveBy(distance);
    }
}

// Extending to an edge reuses MoveRowsSelecting with a step of one and its last flag set. A plain
// move clears the selection and jumps with First or Last.
void TCustomDBGridEh::MoveToEdgeByKey(bool toEnd, bool extend) {
    if (extend) {
        MoveRowsSelecting(true, toEnd ? 1 : -1, !allowedSelections_.Contains(gstRectangle), true);
        return;
    }
    ClearGridSelection();
    if (toEnd)
        DataSet()->Last();
    else
        DataSet()->First();
}

// Ctrl with the vertical keys moves within the rows the link buffers rather than by a page.
void TCustomDBGridEh::CtrlKeyDown(WORD key, bool extend) {
    TGridDataLinkEh* link = DataLink();
    switch (key) {
    case VK_PRIOR:
    // With ActiveRecord 3 the move is -3, landing on buffer row 0, the top data row.
    case VK_UP: MoveByKey(-link->ActiveRecord(), extend); break;
    case VK_NEXT:
    // With RecordCount 10 and ActiveRecord 3 the move is 10-3-1=6, landing on buffer row 9, the
    // bottom data row.
    case VK_DOWN: MoveByKey(link->RecordCount() - link->ActiveRecord() - 1, extend); break;
    case VK_END: MoveToEdgeByKey(true, extend); break;
    case VK_HOME: MoveToEdgeByKey(false, extend); break;
    // Ctrl+Left starts at the first data column (just after the indicator) and steps right.
    // Ctrl+Right starts at the last grid column and steps left.
    case VK_LEFT: SelectDataColumn(indicatorOffset_, 1); break;
    case VK_RIGHT: SelectDataColumn(ColCount() - 1, -1); break;
    // Select-all needs records, gstAll among the allowed selections and the select-all edit
    // action.
    case 'A':
        if (!DataSet()->IsEmpty() && allowedSelections_.Contains(gstAll) && editActions_.Contains(geaSelectAllEh))
            SelectAllRows();
        break;
    // With a selection the delete action can handle, that action runs. Otherwise
    // DeleteRecordsByKey applies its own checks and confirmation to the current or marked records.
    case VK_DELETE:
        if (editActions_.Contains(geaDeleteEh) && SelectionType() != gstNon && DBGridEh_CanDeleteSelection(this))
            DBGridEh_DoDeleteAction(this, false);
        else
            DeleteRecordsByKey();
        break;
    // Ctrl+C and Ctrl+Insert both copy, and only when something is selected.
    case 'C':
    case VK_INSERT:
        if (SelectionType() != gstNon && editActions_.Contains(geaCopyEh)) DBGridEh_DoCopyAction(this, false);
        break;
    case 'V':
        if (editActions_.Contains(geaPasteEh) && DBGridEh_CanPaste(this)) DBGridEh_DoPasteAction(this, false);
        break;
    case 'X':
        if (editActions_.Contains(geaCutEh) && DBGridEh_CanCut(this)) DBGridEh_DoCutAction(this, false);
        break;
    default: break;
    }
}

void TCustomDBGridEh::PlainKeyDown(WORD key, TShiftState shift, bool extend) {
    const TDBGridOptions options = Options();
    const bool shiftHeld = shift.Contains(ssShift);
    // PgUp and PgDn move by this many records, one page of data rows.
    const int rows = VisibleDataRowCount();
    switch (key) {
    case VK_RETURN:
        // With dghEnterAsTab, Enter moves between columns like Tab, and Shift reverses it.
        // Alt+Enter is left alone.
        if (OptionsEh().Contains(dghEnterAsTab) && !shift.Contains(ssAlt)) TabToNextColumn(!shiftHeld);
        break;
    case VK_ESCAPE: EscapeKeyDown(); break;
    case VK_PRIOR: MoveByKey(-rows, extend); break;
    case VK_NEXT: MoveByKey(rows, extend); break;
    case VK_END:
    case VK_HOME: {
        const bool toEnd = key == VK_END;
        // Home and End go to the first or last column of the current record when there is more
        // than one data column in cell mode. For example, an indicator with one column gives
        // ColCount 2, and 2-1=1 fails the test, so they jump to the first or last record instead.
        if (ColCount() - indicatorOffset_ > 1 && !options.Contains(dgRowSelect)) {
            // Shift extends a rectangle when one is possible. Otherwise the selection is cleared
            // before the column changes.
            const bool rect = extend && RectSelectionApplies();
            if (!rect) ClearGridSelection();
            SelectDataColumn(toEnd ? ColCount() - 1 : indicatorOffset_, toEnd ? -1 : 1, rect);
        } else
            MoveToEdgeByKey(toEnd, extend);
        break;
    }
    case VK_LEFT:
    case VK_RIGHT: {
        const int direction = key == VK_LEFT ? -1 : 1;
        if (options.Contains(dgRowSelect)) {
            // In row-select mode Left and Right scroll by one column. The max keeps the upper
            // bound from falling below FixedCols. With LeftCol 3, FixedCols 1 and MaxLeftCol 3,
            // Right gives clamp(4,1,3)=3, so nothing scrolls.
            const int left = std::clamp(LeftCol() + direction, FixedCols(), std::max(FixedCols(), MaxLeftCol()));
            if (left != LeftCol()) MoveTopLeft(left, TopRow());
        } else {
            const bool rect = extend && RectSelectionApplies();
            if (!rect) ClearGridSelection();
            // The direction is also passed as the step to keep going in if the neighbouring column
            // cannot be selected.
            SelectDataColumn(Col() + direction, direction, rect);
        }
        break;
    }
    case VK_UP: UpKeyDown(extend); break;
    case VK_DOWN: DownKeyDown(extend); break;
    case VK_INSERT:
        // Plain Insert adds a record; Shift+Insert pastes when paste is allowed and possible.
        if (!shiftHeld)
            InsertKeyDown();
        else if (editActions_.Contains(geaPasteEh) && DBGridEh_CanPaste(this))
            DBGridEh_DoPasteAction(this, false);
        break;
    case VK_DELETE:
        // Shift+Delete cuts here. Plain Delete falls through to ClearFieldByKey at the end of
        // KeyDown.
        if (shiftHeld && editActions_.Contains(geaCutEh) && DBGridEh_CanCut(this)) DBGridEh_DoCutAction(this, false);
        break;
    case VK_TAB:
        // Without dgTabs the grid does not use Tab, and Alt+Tab is never taken.
        if (!shift.Contains(ssAlt) && options.Contains(dgTabs)) TabToNextColumn(!shiftHeld);
        break;
    case VK_F2:
        if (options.Contains(dgEditing)) SetEditorMode(true);
        break;
    default: break;
    }
}

void TCustomDBGridEh::EscapeKeyDown() {
    // Text typed into the editor and not yet handed to the grid is dropped first (hiding the
    // editor would hand it over); the row's edit goes with the next Esc.
    const bool typed = EditorShown() && InplaceEditor()->Modified();
    if (typed) InplaceEditor()->SetModified(false);
    // When only the editor held changes and the link has none, redrawing the editor from the field
    // is enough and the record is not reset. In every other case Reset drops the link's pending
    // changes.
    if (typed && !DataLink()->Modified())
        InvalidateEditor();
    else
        DataLink()->Reset();
    ClearGridSelection();
    if (!Options().Contains(dgAlwaysShowEditor)) HideEditor();
    // A row or column resize, a column move, or mouse state 6 or 7 is cancelled with
    // WM_CANCELMODE.
    if (GridState() == gsRowSizing || GridState() == gsColSizing || GridState() == gsColMoving || mouseState_ == 6 ||
        mouseState_ == 7)
        Perform(WM_CANCELMODE);
}

// An untouched new record at the end goes when the person moves up.
void TCustomDBGridEh::UpKeyDown(bool extend) {
    TDataSet* ds = DataSet();
    // Inserting with nothing typed in the data set or the link, at the end: the empty record is
    // cancelled instead of moving.
    if (ds->State() == dsInsert && !ds->Modified() && !DataLink()->Modified() && ds->Eof())
        ds->Cancel();
    else
        MoveByKey(-1, extend);
}

// Down from the last record appends one (never a second untouched one).
void TCustomDBGridEh::DownKeyDown(bool extend) { NextRecordOrAppend(true, extend); }

// byKey picks MoveByKey, which clears or extends the selection. Tab passes false and moves the
// link directly.
void TCustomDBGridEh::NextRecordOrAppend(bool byKey, bool extend) {
    TDataSet* ds = DataSet();
    if (ds->State() == dsInsert && !ds->Modified() && !DataLink()->Modified()) {
        // An untouched new record at the end stays as it is, so a second one is never appended.
        if (ds->Eof()) return;
        ds->Cancel();
    } else if (byKey) {
        MoveByKey(1, extend);
    } else {
        DataLink()->MoveBy(1);
    }
    // Moving down from the last record leaves the data set at Eof. The append then needs a
    // modifiable data set, a grid that is not read-only, dgEditing, alopAppendEh, and a data set
    // that is only browsing, not already editing.
    if (ds->Eof() && ds->CanModify() && !ReadOnly() && Options().Contains(dgEditing) &&
        allowedOperations_.Contains(alopAppendEh) && ds->State() == dsBrowse)
        ds->Append();
}

void TCustomDBGridEh::InsertKeyDown() {
    TDataSet* ds = DataSet();
    // A read-only grid or data set, or a grid without dgEditing, takes no new records.
    if (!ds->CanModify() || ReadOnly() || !Options().Contains(dgEditing)) return;
    ClearGridSelection();
    // Insert is preferred when both operations are allowed; with neither, the key does nothing.
    if (allowedOperations_.Contains(alopInsertEh))
        ds->Insert();
    else if (allowedOperations_.Contains(alopAppendEh))
        ds->Append();
}

// The column walk wraps over records. Past the last column it goes to the first data column of the
// next record; before the first data column it goes to the last column of the previous record.
void TCustomDBGridEh::TabToNextColumn(bool forward) {
    TGridDataLinkEh* link = DataLink();
    const int start = Col();
    int col = start;
    const int cols = ColCount();
    // cols+1 steps are enough to come full circle, so the loop ends even when no column is a tab
    // stop.
    for (int step = 0; step < cols + 1; ++step) {
        col += forward ? 1 : -1;
        if (col >= cols) {
            // On to the next record as Down goes there: past the last one an editable grid appends.
            col = indicatorOffset_;
            NextRecordOrAppend(false, false);
        } else if (col < indicatorOffset_) {
            col = cols - 1;
            link->MoveBy(-1);
        }
        // When the walk comes back to the start column, possibly on another record, nothing is
        // selected.
        if (col == start) return;  // back where it began
        // Only a tab-stop column with a visible width takes the focus.
        if (TabStops(col) && ColWidths(col) > 0) {
            SelectDataColumn(col, 0);
            return;
        }
    }
}

void TCustomDBGridEh::DeleteRecordsByKey() {
    TDataSet* ds = DataSet();
    if (ReadOnly() || !ds || ds->IsEmpty() || !ds->CanModify() || !allowedOperations_.Contains(alopDeleteEh)) return;
    // The count of marked rows chooses the question and the way of deleting.
    const int selected = SelectedRowBookmarks()->Count();
    if (Options().Contains(dgConfirmDelete)) {
        // One marked row still gets the singular question; only two or more get the plural one.
        const String question = selected < 2 ? "Delete record?" : "Delete all selected records?";
        if (MessageDlg(question, mtConfirmation, mbOKCancel) == mrCancel) return;
    }
    // With no marked rows the current record is deleted; otherwise the marked rows are deleted
    // through the bookmark list.
    if (selected == 0)
        ds->Delete();
    else
        SelectedRowBookmarks()->Delete();
}

void TCustomDBGridEh::KeyPress(wchar_t& key) {
    // Enter becomes a Tab character under dghEnterAsTab, so the test below then sees no Enter and
    // the record is not updated here.
    if (key == L'\r' && OptionsEh().Contains(dghEnterAsTab)) key = L'\t';
    // Enter writes pending field edits to the record, unless the editor always shows.
    if (key == L'\r' && !Options().Contains(dgAlwaysShowEditor) && DataLink()->Active()) DataLink()->UpdateRecord();
    // Space steps a check-box or image cell (Shift: back).
    const int dataCol = SelectedIndex();
    // Space on a check-box or image column is handled here and never reaches the editor.
    if (key == L' ' && !Options().Contains(dgRowSelect) && dataCol >= 0 && dataCol < Columns()->Count() &&
        DataLink()->Active()) {
        TColumnEh* column = Columns()->ColumnAt(dataCol);
        const TColumnEhValueType kind = column->GetColumnType();
        if (kind == ctCheckboxes || kind == ctKeyImageList) {
            // The inherited handler runs first and can cancel the space by zeroing it. Shift is
            // read with GetKeyState because KeyPress carries no shift state; a negative value
            // means the key is down.
            TWinControl::KeyPress(key);
            if (key != 0) ToggleCheckCell(column, GetKeyState(VK_SHIFT) < 0);
            key = 0;
            return;
        }
    }
    // Typed characters go to the incremental search instead of the editor.
    if (key > 31 && TypingSearches()) {
        TWinControl::KeyPress(key);
        // The key is checked again because the inherited handler may have zeroed or replaced it.
        if (key > 31) {
            SearchTypedUnit(key);
            key = 0;
        }
        return;
    }
    TCustomGrid::KeyPress(key);
}

void TCustomDBGridEh::ToggleCheckCell(TColumnEh* column, bool back) {
    // The column can refuse the change; NextValue then steps back with -1 or forward with 1.
    if (!column->CanModify(true)) return;
    column->NextValue(back ? -1 : 1);
}

void TCustomDBGridEh::KeyUp(WORD& key, TShiftState shift) {
    // Every Ctrl release is reported to core_ before the base grid handles the key.
    if (key == VK_CONTROL) core_->SortCtrlKeyReleased();
    TCustomGrid::KeyUp(key, shift);
}
