// The data grid's mouse: presses and releases on every part of the grid, row, rectangle and column
// selection by clicks and drags (with auto-scroll), dragging the selection to other controls, title
// clicks handed to the sort markers, live column sizing and frozen-column sizing by a dotted line.
#include "DBGridEh.h"
#include "DBGridEhSelection.h"

#include <algorithm>

// ---- Mouse ------------------------------------------------------------------------------------------------------------

bool TCustomDBGridEh::EndMouseStateWithoutCapture() {
    if (MouseState() == 0 || MouseCapture()) return false;
    VLOG_TRACE(LogGrid, "mouse state %d ended: the grid no longer holds the mouse", MouseState());
    Perform(WM_CANCELMODE, 0, 0);
    return true;
}

bool TCustomDBGridEh::IsTitleLeafPoint(int aCol, int y) {
    THeadTreeNode* leaf = LeafOf(GridColToDataCol(aCol));
    if (!leaf) return true;
    const TRect cell = CellRect(aCol, 0);
    int top = cell.Top;
    for (THeadTreeNode* host = leaf->Host(); host && host != headTree_.get(); host = host->Host()) top += host->Height;
    return y >= top;
}

void TCustomDBGridEh::SetPressedTitle(int aCol, bool shownDown) {
    const int old = pressedTitleCol_;
    pressedTitleCol_ = aCol;
    titleShownDown_ = shownDown;
    if (old >= 0 && old < ColCount()) InvalidateCell(old, 0);
    if (aCol >= 0 && aCol < ColCount()) InvalidateCell(aCol, 0);
}

// The bottom of a title cell of a data column picks columns (outside row select).
bool TCustomDBGridEh::IsColumnSelectSpot(int x, int y) {
    const TDBGridOptions options = Options();
    if (!DataLink()->Active() || !options.Contains(dgMultiSelect) || options.Contains(dgRowSelect) ||
        !allowedSelections_.Contains(gstColumns) || GridState() != gsNormal)
        return false;
    const TGridCoord cell = MouseCoord(x, y);
    TCellTypeEh type;
    if (cell.X < 0 || cell.Y < 0 || !TryGetCellType(cell.X, cell.Y, type) || type.RowKind != rkTitleEh ||
        type.CellKind != ckDataColEh || type.DataCol >= Columns()->Count())
        return false;
    const TRect r = CellRect(cell.X, cell.Y);
    return r.Height() <= 7 || y >= r.Bottom - 7;
}

// Over the indicator of a data row: row selection.
bool TCustomDBGridEh::IsRowSelectSpot(int x, int y) {
    if (!DataLink()->Active() || !Options().Contains(dgMultiSelect) || indicatorOffset_ == 0 ||
        GridState() != gsNormal)
        return false;
    const TGridCoord cell = MouseCoord(x, y);
    TCellTypeEh type;
    return cell.X == 0 && cell.Y >= 0 && TryGetCellType(cell.X, cell.Y, type) && type.RowKind == rkDataEh &&
           type.CellKind == ckIndicatorEh;
}

void TCustomDBGridEh::WMSetCursor(TMessage& m) {
    const auto window = reinterpret_cast<HWND>(m.WParam);
    if (window == WindowHandle() && static_cast<short>(LOWORD(m.LParam)) == HTCLIENT && mouseState_ == 0) {
        POINT p;
        GetCursorPos(&p);
        const TPoint local = ScreenToClient(Point(p.x, p.y));
        TCursor which = crDefault;
        int frozenCol = -1, frozenBorder = 0;
        if (FrozenSizingSpot(local.X, local.Y, frozenCol, frozenBorder)) {
            ::SetCursor(Screen ? Screen->Cursors(crHSplit) : LoadCursorW(nullptr, IDC_SIZEWE));
            m.Result = 1;
            return;
        }
        if (IsRowSelectSpot(local.X, local.Y) && !StartRecordDrag(local.X, local.Y, true))
            which = crDBGridEhRowSelect;
        else if (IsColumnSelectSpot(local.X, local.Y))
            which = crDBGridEhColumnSelect;
        if (which != crDefault) {
            if (HCURSOR cursor = DBGridEhCursor(which)) {
                ::SetCursor(cursor);
                m.Result = 1;
                return;
            }
        }
    }
    TCustomGrid::Dispatch(m);
}

// A started drag of the selection took the release: nothing stays armed.
void TCustomDBGridEh::DoEndDrag(TObject* target, int x, int y) {
    selectionDragArmed_ = false;
    TCustomGrid::DoEndDrag(target, x, y);
}

void TCustomDBGridEh::DblClick() {
    // A double click on a column's border fits the column instead.
    if (OptionsEh().Contains(dghDblClickOptimizeColWidth) && HandleAllocated()) {
        TGridDrawInfo info;
        CalcDrawInfo(info);
        TGridState sizing = gsNormal;
        int index = -1, pos = 0, ofs = 0;
        CalcSizingState(dblClickPoint_.X, dblClickPoint_.Y, sizing, index, pos, ofs, info);
        const int dataCol = GridColToDataCol(index);
        if (sizing == gsColSizing && dataCol >= 0 && dataCol < Columns()->Count()) {
            widthOptimised_ = true;
            OptimizeColWidth(Columns()->ColumnAt(dataCol));
            return;
        }
    }
    TCustomGrid::DblClick();
}

void TCustomDBGridEh::StartAutoScroll(UINT interval) {
    if (!HandleAllocated()) return;
    SetTimer(WindowHandle(), kAutoScrollTimer, interval, nullptr);
    autoScrollOn_ = true;
}

void TCustomDBGridEh::StopAutoScroll() {
    if (autoScrollOn_ && HandleAllocated()) KillTimer(WindowHandle(), kAutoScrollTimer);
    autoScrollOn_ = false;
}

// The steps of a press, in order: the press is remembered; the grid takes the focus; a double click
// that fitted a width ends there; frozen-column and platform sizing spots; the cell under the point
// (filter cell, column-select spot, title, indicator title); a record drag; a data row and its cell.
void TCustomDBGridEh::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TBusyGuard guard(this);
    BeginMousePress(button, x, y);
    if (!AcquireFocus() || guard.Destroyed()) return;
    const bool doubleClick = shift.Contains(ssDouble);
    if (doubleClick && widthOptimised_) {
        widthOptimised_ = false;
        TControl::MouseDown(button, shift, x, y);
        return;
    }
    if (button == mbLeft && !doubleClick) {
        if (PressSizesFrozenColumn(x, y)) return;
        if (PressSizesColumn(shift, x, y, guard)) return;
    }
    TMousePress press{button, shift, Point(x, y), doubleClick, Options(), MouseCoord(x, y)};
    press.Known = press.Cell.X >= 0 && press.Cell.Y >= 0 && TryGetCellType(press.Cell.X, press.Cell.Y, press.Type);

    if (PressEditsFilter(press, guard)) return;
    if (filterEditing_) {
        StopFilterEditing();  // a click anywhere else ends filter editing
        if (guard.Destroyed()) return;
    }
    if (button == mbLeft && !doubleClick && IsColumnSelectSpot(x, y)) {
        StartColumnSelecting(press.Type.DataCol, shift);
        return;
    }
    if (PressTitle(press, guard)) return;
    if (PressOnIndicatorTitle(press)) SelectAllOrNothingByIndicator();
    if (PressDragsRecord(press, guard)) return;
    if (press.Known && press.Type.RowKind == rkDataEh && DataLink()->Active() && DataSet() &&
        !PressDataRow(press, guard))
        return;
    TControl::MouseDown(button, shift, x, y);
}

// The right button captures the mouse; the check-box click cell and an armed drag are forgotten;
// the point is remembered.
void TCustomDBGridEh::BeginMousePress(TMouseButton button, int x, int y) {
    HideCellHint();
    if (button == mbRight) {
        SetMouseCapture(true);
        rightCaptured_ = true;
    }
    checkClickCol_ = checkClickRow_ = -1;
    selectionDragArmed_ = false;
    mouseDownPoint_ = Point(x, y);
    lastMousePoint_ = Point(x, y);
}

// Sizing a frozen column (or the last one at the client edge): traced, or by a dotted line.
bool TCustomDBGridEh::PressSizesFrozenColumn(int x, int y) {
    int frozenCol = -1, frozenBorder = 0;
    if (!FrozenSizingSpot(x, y, frozenCol, frozenBorder)) return false;
    mouseState_ = 6;
    frozenSizingCol_ = frozenCol;
    frozenSizingLeft_ = CellRect(frozenCol, 0).Left;
    SetMouseCapture(true);
    if (OptionsEh().Contains(dghTraceColSizing)) {
        traceSizingCol_ = frozenCol;
        traceSizingOfs_ = x - frozenBorder;
        traceSizingLeft_ = frozenSizingLeft_;
    } else {
        MoveFrozenSizingLine(frozenBorder);
    }
    return true;
}

// A platform sizing spot: the edited data is posted; a column is then sized live (dghTraceColSizing)
// or by the platform grid.
bool TCustomDBGridEh::PressSizesColumn(TShiftState shift, int x, int y, const TBusyGuard& guard) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    TGridState sizing = gsNormal;
    int index = -1, pos = 0, ofs = 0;
    CalcSizingState(x, y, sizing, index, pos, ofs, info);
    if (sizing != gsColSizing && sizing != gsRowSizing) return false;
    if (DataLink()->Active()) DataLink()->UpdateRecord();
    if (guard.Destroyed()) return true;
    if (sizing == gsColSizing && OptionsEh().Contains(dghTraceColSizing)) {
        // The width follows the mouse at once (no line).
        traceSizingCol_ = index;
        traceSizingOfs_ = x - pos;
        traceSizingLeft_ = pos - ColWidths(index);
        SetMouseCapture(true);
        TControl::MouseDown(mbLeft, shift, x, y);
        return true;
    }
    TCustomGrid::MouseDown(mbLeft, shift, x, y);
    return true;
}

// A filter cell starts filter editing; with the left button the press goes on to the editor: to its
// edit, or its button (the list opens).
bool TCustomDBGridEh::PressEditsFilter(const TMousePress& press, const TBusyGuard& guard) {
    const TCellTypeEh& type = press.Type;
    if (!press.Known || type.RowKind != rkFilterEh || type.CellKind != ckDataColEh || IsGridDesigning() ||
        (press.Button != mbLeft && press.Button != mbRight) || !FilterCellEditable(type.DataCol))
        return false;
    ClearGridSelection();
    StartFilterEditing(type.DataCol);
    if (press.Button == mbLeft && !guard.Destroyed() && filterEditing_)
        ForwardToFilterEditor(WM_LBUTTONDOWN, MK_LBUTTON, 0, &press.At);
    return true;
}

// The bottom of a title picks columns: Shift extends the column selection, Ctrl toggles the column,
// else it alone is selected.
void TCustomDBGridEh::StartColumnSelecting(int dataCol, TShiftState shift) {
    TColumnEh* column = Columns()->ColumnAt(dataCol);
    TDBGridEhSelectionCols* cols = Selection()->Columns();
    if (shift.Contains(ssShift))
        cols->ExtendToColumn(column);
    else if (shift.Contains(ssCtrl))
        cols->ToggleColumn(column);
    else
        cols->SelectColumn(column, false);
    InvalidateGrid();
    mouseState_ = 2;
    StartAutoScroll(60);
}

// A title: a title button shows pressed until the mouse goes up; with column moving any title waits
// for the mouse to move away before the column moves. The right button moves columns too. True when
// the press ends here.
bool TCustomDBGridEh::PressTitle(const TMousePress& press, const TBusyGuard& guard) {
    const TCellTypeEh& type = press.Type;
    const bool dataTitle = press.Known && type.RowKind == rkTitleEh && type.CellKind == ckDataColEh;
    TMouseButton titleButton = press.Button;
    if (press.Button == mbRight && press.Options.Contains(dgColumnResize) && dataTitle) {
        titleButton = mbLeft;
        rightMovesColumns_ = true;
    }
    if (!dataTitle || titleButton != mbLeft || press.DoubleClick || IsGridDesigning() ||
        !IsTitleLeafPoint(press.Cell.X, press.At.Y) || type.DataCol >= Columns()->Count())
        return false;
    bool enabled = press.Button == mbLeft && Columns()->ColumnAt(type.DataCol)->Title()->TitleButton();
    if (press.Button == mbLeft) CheckTitleButton(type.DataCol, enabled);
    if (guard.Destroyed()) return true;
    if (enabled || press.Options.Contains(dgColumnResize)) {
        titlePressPending_ = true;
        titleButtonPressed_ = enabled;
        SetPressedTitle(press.Cell.X, enabled);
    }
    return enabled || rightMovesColumns_;
}

bool TCustomDBGridEh::PressOnIndicatorTitle(const TMousePress& press) {
    const TDBGridOptions& options = press.Options;
    return press.Known && press.Type.RowKind == rkTitleEh && press.Type.CellKind == ckIndicatorEh &&
           press.Button == mbLeft && options.Contains(dgColumnResize) && options.Contains(dgMultiSelect) &&
           DataLink()->Active() && allowedSelections_.Contains(gstAll);
}

// The indicator title clears a selection when there is one, else selects everything.
void TCustomDBGridEh::SelectAllOrNothingByIndicator() {
    if (SelectionType() != gstNon) {
        Selection()->ClearSelection();
        extending_ = false;  // a cleared selection ends the Shift extension's anchor
        InvalidateGrid();
    } else {
        SelectAllRows();
    }
}

// A press on the indicator of a row that may be moved starts dragging it.
bool TCustomDBGridEh::PressDragsRecord(const TMousePress& press, const TBusyGuard& guard) {
    if (press.Button != mbLeft || press.DoubleClick || !press.Known || press.Type.RowKind != rkDataEh ||
        !StartRecordDrag(press.At.X, press.At.Y, false))
        return false;
    if (guard.Destroyed()) return true;
    TControl::MouseDown(press.Button, press.Shift, press.At.X, press.At.Y);
    return true;
}

// A data row: the edited data is posted, the editor hidden; the record moves to the row (with Shift
// in multi-select only for a data column outside row select) and the column is selected; then the
// selection and tracking, and the cell's own press. False when the grid went away.
bool TCustomDBGridEh::PressDataRow(const TMousePress& press, const TBusyGuard& guard) {
    TGridDataLinkEh* link = DataLink();
    TDataSet* ds = DataSet();
    link->UpdateRecord();
    HideEditor();
    TRecordPress record;
    record.OldCol = Col();
    record.OldDataRow = link->ActiveRecord();
    record.OldBookmark = ds->IsEmpty() ? TBookmark() : ds->Bookmark();
    record.OnDataCol = press.Type.CellKind == ckDataColEh;
    record.ShiftExtend = press.Shift.Contains(ssShift) && press.Options.Contains(dgMultiSelect);
    record.MoveNow = !record.ShiftExtend || (record.OnDataCol && !press.Options.Contains(dgRowSelect));
    const int dataRow = press.Type.DataRow;
    if (dataRow != record.OldDataRow && record.MoveNow && dataRow < link->RecordCount())
        link->MoveBy(dataRow - link->ActiveRecord());
    if (guard.Destroyed()) return false;
    if (record.OnDataCol) SelectDataColumn(press.Cell.X, 0);
    if (guard.Destroyed()) return false;
    SelectByPress(press, record);
    if (guard.Destroyed()) return false;
    if (press.Button == mbLeft && record.OnDataCol && !press.Options.Contains(dgRowSelect)) {
        PressDataCell(press, record, guard);
        if (guard.Destroyed()) return false;
    }
    return !guard.Destroyed();
}

// Selecting and tracking happen only while the grid holds the mouse. It does not when the press
// opened a modal window (a double click's dialog) that took the capture and the release with it: no
// state may then wait for a release that never comes.
void TCustomDBGridEh::SelectByPress(const TMousePress& press, const TRecordPress& record) {
    TDataSet* ds = DataSet();
    const TCellTypeEh& type = press.Type;
    const bool rowSelect = press.Options.Contains(dgRowSelect);
    const bool clearing = OptionsEh().Contains(dghClearSelection);
    const bool plain = !press.Shift.Contains(ssCtrl) && !press.Shift.Contains(ssShift);
    const bool inRecords = type.DataRow < DataLink()->RecordCount() && !ds->IsEmpty();
    const bool captured = MouseCapture();
    // A press on the selection of a grid that drags it waits for the mouse: a move drags it, a
    // release acts as a click (MouseUp).
    const bool armDrag =
        press.Button == mbLeft && !press.Shift.Contains(ssShift) && dragSelectionAllowed_ && inRecords && captured &&
        Selection()->CellIsSelected(record.OnDataCol && !rowSelect ? type.DataCol : -1, ds->Bookmark());
    if (armDrag) selectionDragArmed_ = true;
    if (captured && !armDrag && plain && clearing && inRecords) {
        // The right button keeps a selection it clicks into.
        if (press.Button == mbLeft || !Selection()->CellIsSelected(record.OnDataCol ? type.DataCol : -1, ds->Bookmark()))
            ClearGridSelection();
    }
    const bool rectHere = record.OnDataCol && RectSelectionApplies() && press.Button == mbLeft;
    if (armDrag || !captured) {
        // nothing is selected or tracked until the mouse moves or goes up (armed), or at all
    } else if (inRecords && rectHere) {
        StartRectSelecting(press, record);
    } else if (inRecords && press.Options.Contains(dgMultiSelect) && allowedSelections_.Contains(gstRecordBookmarks)) {
        SelectRowsByPress(press, record);
    } else if (press.Button == mbLeft) {
        mouseState_ = 1;  // the current record follows the mouse
        cellDragSelect_ = record.OnDataCol && !rowSelect;
    }
}

// Rows win in row select; elsewhere a drag over data cells spans a rectangle.
void TCustomDBGridEh::StartRectSelecting(const TMousePress& press, const TRecordPress& record) {
    TDataSet* ds = DataSet();
    TDBGridEhSelectionRect* rect = Selection()->Rect();
    if (press.Shift.Contains(ssShift)) {
        if (SelectionType() != gstRectangle && !record.OldBookmark.empty())
            rect->SetCorner(GridColToDataCol(record.OldCol), record.OldBookmark, false);
        rect->SetCorner(press.Type.DataCol, ds->Bookmark(), true);
    } else {
        rect->SetCorner(press.Type.DataCol, ds->Bookmark(), false);
    }
    mouseState_ = 3;
    cellDragSelect_ = true;
}

// Row selection by a press: Shift extends from the anchor, Ctrl (or a grid that keeps its selection)
// toggles the row, a plain left press selects it alone; a drag from here gives the rows it passes the
// state the pressed row now has.
void TCustomDBGridEh::SelectRowsByPress(const TMousePress& press, const TRecordPress& record) {
    TDataSet* ds = DataSet();
    TBookmarkListEh* rows = SelectedRowBookmarks();
    const int dataRow = press.Type.DataRow;
    toggleSelection_ = press.Shift.Contains(ssCtrl) || !OptionsEh().Contains(dghClearSelection);
    if (record.ShiftExtend && dataRow != record.OldDataRow) {
        if (!record.MoveNow) {
            MoveRowsSelecting(true, dataRow - record.OldDataRow, true, false);
        } else {
            if (!extending_ || !ds->BookmarkValid(selectionAnchor_)) {
                selectionAnchor_ = ds->Bookmark();
                anchorOrder_ = ds->OrderGeneration();
                selectSet_ = true;
                extending_ = true;
            }
            rows->SetSelectedCurrentRow(true);
        }
    } else {
        if (toggleSelection_) {
            SelectAllAsRows();
            rows->SetSelectedCurrentRow(!rows->SelectedCurrentRow());
        } else if (press.Button == mbLeft) {
            ClearGridSelection();
            rows->SetSelectedCurrentRow(true);
        }
        selectionAnchor_ = ds->Bookmark();
        anchorOrder_ = ds->OrderGeneration();
        selectSet_ = rows->SelectedCurrentRow();
        extending_ = true;
    }
    if (press.Button == mbLeft) {
        mouseState_ = 1;
        cellDragSelect_ = record.OnDataCol && !press.Options.Contains(dgRowSelect);
    }
}

// A left press on a data cell: the editor shows when always shown or on the current cell again; a
// press on the cell's edit buttons goes to them; a check-box or image cell steps on release.
void TCustomDBGridEh::PressDataCell(const TMousePress& press, const TRecordPress& record, const TBusyGuard& guard) {
    const TCellTypeEh& type = press.Type;
    TColumnEh* column = type.DataCol < Columns()->Count() ? Columns()->ColumnAt(type.DataCol) : nullptr;
    if (IsAlwaysShowEditor() || (press.Cell.X == record.OldCol && type.DataRow == record.OldDataRow)) ShowEditor();
    if (guard.Destroyed() || !column) return;
    const TRect r = CellRect(press.Cell.X, press.Cell.Y);
    const int buttons = column->EditButtonsWidth(DefaultFlatButtonWidth(), editButtonWidth_);
    if (buttons > 0 && press.At.X >= r.Right - buttons) ForwardEditButtonClick(press.At.X, press.At.Y);
    if (guard.Destroyed()) return;
    const TColumnEhValueType kind = column->GetColumnType();
    if (kind != ctCheckboxes && kind != ctKeyImageList) return;
    // A single click steps the value on its release; the second press of a double click steps it
    // only with DblClickNextVal, and its release never does.
    if (!press.DoubleClick) {
        checkClickCol_ = press.Cell.X;
        checkClickRow_ = press.Cell.Y;
    } else if (column->DblClickNextVal()) {
        ToggleCheckCell(column, press.Shift.Contains(ssShift));
    }
}

// Live column sizing: the width follows the mouse (at least 1); with AutoFitColWidths only while every
// column to the right can keep a pixel.
void TCustomDBGridEh::TraceColSizing(int x) {
    const int col = traceSizingCol_;
    if (col < 0 || col >= ColCount()) return;
    const int width = std::max(1, x - traceSizingOfs_ - traceSizingLeft_);
    if (width == ColWidths(col)) return;
    if (AutoFitColWidths()) {
        int rightColumns = 0;
        for (int c = col + 1; c < ColCount(); ++c)
            if (ColWidths(c) > 0) ++rightColumns;
        if (traceSizingLeft_ + width + rightColumns * (1 + GridLineWidth()) > ClientWidth()) return;
    }
    SetColWidths(col, width);
    Update();
}

// A press on a cell's edit button goes to the editor's button, and only there: never back to the
// grid (which would press again without end).
void TCustomDBGridEh::ForwardEditButtonClick(int x, int y) {
    TInplaceEdit* editor = InplaceEditor();
    if (!EditorShown() || !editor || !editor->HandleAllocated()) return;
    const TPoint screen = ClientToScreen(Point(x, y));
    HWND target = WindowFromPoint(POINT{screen.X, screen.Y});
    if (target != editor->WindowHandle()) return;
    POINT local{screen.X, screen.Y};
    ::ScreenToClient(target, &local);
    SendMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(local.x, local.y));
}

// The extent of the data rows shown, in client pixels.
void TCustomDBGridEh::DataRowsExtent(int& top, int& bottom, int& left, int& right) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    top = info.Vert.FixedBoundary;
    const int lastRow = DataRowToGridRow(std::max(0, std::min(DataLink()->RecordCount(), VisibleDataRowCount()) - 1));
    const TRect last = CellRect(indicatorOffset_ < ColCount() ? indicatorOffset_ : 0, lastRow);
    bottom = last.IsEmpty() ? top : last.Bottom;
    left = info.Horz.FixedBoundary;
    right = info.Horz.GridBoundary;
}

// Follows the mouse at (x, y) while selecting rows, cells or columns.
void TCustomDBGridEh::FollowMouseSelecting(TShiftState shift, int x, int y) {
    TGridDataLinkEh* link = DataLink();
    if (!link->Active() || !DataSet()) return;
    int top, bottom, left, right;
    DataRowsExtent(top, bottom, left, right);
    if (mouseState_ == 2) {
        const TGridCoord cell = MouseCoord(std::clamp(x, 0, std::max(0, right - 1)), std::max(0, top - 1));
        const int dataCol = GridColToDataCol(cell.X);
        if (x >= left && x < right && dataCol >= 0 && dataCol < Columns()->Count()) {
            Selection()->Columns()->ExtendToColumn(Columns()->ColumnAt(dataCol));
            InvalidateGrid();
        }
        AutoScrollMouseSelection();
        return;
    }
    const int cx = std::clamp(x, left, std::max(left, right - 1));
    const int cy = std::clamp(y, top, std::max(top, bottom - 1));
    const TGridCoord cell = MouseCoord(cx, cy);
    TCellTypeEh type;
    if (cell.X >= 0 && cell.Y >= 0 && TryGetCellType(cell.X, cell.Y, type) && type.RowKind == rkDataEh &&
        type.DataRow < link->RecordCount()) {
        const int distance = type.DataRow - link->ActiveRecord();
        if (distance != 0) {
            if (mouseState_ == 3)
                link->MoveBy(distance);
            else
                MoveRowsSelecting(shift.Contains(ssLeft) && mouseDownPoint_ != Point(x, y), distance, true, false);
        }
        if (cellDragSelect_ && type.CellKind == ckDataColEh) SelectDataColumn(cell.X, 0);
        if (mouseState_ == 3) ExtendRectToCurrent(false);
    }
    AutoScrollMouseSelection();
}

void TCustomDBGridEh::AutoScrollMouseSelection() {
    TGridDataLinkEh* link = DataLink();
    if (mouseState_ == 0 || !link->Active() || !DataSet()) {
        StopAutoScroll();
        return;
    }
    const TPoint at = lastMousePoint_;
    int top, bottom, left, right;
    DataRowsExtent(top, bottom, left, right);
    if (mouseState_ == 2) {
        int distance = 0;
        TColumnEh* edge = nullptr;
        if (at.X < left && LeftCol() > FixedCols()) {
            distance = left - at.X;
            MoveTopLeft(LeftCol() - 1, TopRow());
            const int dataCol = GridColToDataCol(LeftCol());
            if (dataCol >= 0 && dataCol < Columns()->Count()) edge = Columns()->ColumnAt(dataCol);
        } else if (at.X >= right && LeftCol() < MaxLeftCol()) {
            distance = at.X - right + 1;
            MoveTopLeft(LeftCol() + 1, TopRow());
            TGridDrawInfo info;
            CalcDrawInfo(info);
            const int dataCol = GridColToDataCol(info.Horz.LastFullVisibleCell);
            if (dataCol >= 0 && dataCol < Columns()->Count()) edge = Columns()->ColumnAt(dataCol);
        }
        if (distance == 0) {
            StopAutoScroll();
            return;
        }
        if (edge) Selection()->Columns()->ExtendToColumn(edge);
        InvalidateGrid();
        StartAutoScroll(AutoScrollIntervalEh(distance, 10));
        return;
    }
    int vertical = 0;
    if (at.Y < top)
        vertical = at.Y - top;
    else if (at.Y >= bottom)
        vertical = at.Y - bottom + 1;
    int horizontal = 0;
    if (cellDragSelect_) {
        if (at.X < left)
            horizontal = at.X - left;
        else if (at.X >= right)
            horizontal = at.X - right + 1;
    }
    if (vertical == 0 && horizontal == 0) {
        StopAutoScroll();
        return;
    }
    const int rows = AutoScrollRowsEh(std::abs(vertical));
    if (rows > 0) {
        const int distance = vertical < 0 ? -rows : rows;
        if (mouseState_ == 3) {
            link->MoveBy(distance);
            ExtendRectToCurrent(false);
        } else {
            MoveRowsSelecting(true, distance, true, false);
        }
    }
    if (horizontal != 0) {
        const int step = horizontal < 0 ? -1 : 1;
        SelectDataColumn(Col() + step, step, mouseState_ == 3);
    }
    StartAutoScroll(AutoScrollIntervalEh(std::max(std::abs(vertical), std::abs(horizontal)), 15));
}

void TCustomDBGridEh::MouseMove(TShiftState shift, int x, int y) {
    lastMousePoint_ = Point(x, y);
    EndMouseStateWithoutCapture();
    if (selectionDragArmed_) {
        if (!Dragging()) BeginDrag(false);
        return;
    }
    if (mouseState_ == 0 && !titlePressPending_ && GridState() == gsNormal && !shift.Contains(ssLeft) &&
        !shift.Contains(ssRight))
        UpdateCellHint(x, y);
    else
        HideCellHint();
    if (titlePressPending_) {
        const TGridCoord cell = MouseCoord(x, y);
        const bool over = cell.X == pressedTitleCol_ && cell.Y >= 0 && cell.Y < shapeTitleRows_;
        if (titleButtonPressed_ && over != titleShownDown_) SetPressedTitle(pressedTitleCol_, over);
        if (Options().Contains(dgColumnResize) && std::abs(x - mouseDownPoint_.X) > 3) {
            const int col = pressedTitleCol_;
            titlePressPending_ = false;
            SetPressedTitle(-1, false);
            if (col >= FixedCols()) {
                Canvas()->Pen()->SetColor(clSilver);
                BeginColumnMoving(col, mouseDownPoint_.X, mouseDownPoint_.Y);
            }
        }
    }
    if (mouseState_ == 1 || mouseState_ == 2 || mouseState_ == 3) FollowMouseSelecting(shift, x, y);
    if (mouseState_ == 7) AutoScrollWhileDragging();
    if (mouseState_ == 6 && traceSizingCol_ < 0) {
        MoveFrozenSizingLine(std::max(x, frozenSizingLeft_ + 1));
        return TControl::MouseMove(shift, x, y);
    }
    if (traceSizingCol_ >= 0) {
        TraceColSizing(x);
        return TControl::MouseMove(shift, x, y);
    }
    TCustomGrid::MouseMove(shift, x, y);
}

// The steps of a release: frozen-column and live sizing end; a pressed selection that was not
// dragged is a click on it; a record drag drops; tracking stops; a pressed title is clicked; the
// right button that moved columns acts as the left one; then the platform grid, and the title or
// cell click.
void TCustomDBGridEh::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TBusyGuard guard(this);
    lastMousePoint_ = Point(x, y);
    if (mouseState_ == 6 && traceSizingCol_ < 0) return EndFrozenSizing(button, shift, x, y, guard);
    if (traceSizingCol_ >= 0) return EndTraceSizing(button, shift, x, y, guard);
    if (selectionDragArmed_) {
        ClickArmedSelection(shift);
        if (guard.Destroyed()) return;
    }
    const bool draggedRecords = mouseState_ == 7;
    if (draggedRecords) {
        EndRecordDrag(x, y, button == mbLeft);
        if (guard.Destroyed()) return;
    }
    StopAutoScroll();
    mouseState_ = 0;
    cellDragSelect_ = false;
    if (titlePressPending_ && !ReleaseTitle(button, shift, x, y, guard)) return;
    button = ReleaseRightButton(button);
    const TGridState state = GridState();
    const bool sizingOrMoving =
        state == gsColSizing || state == gsRowSizing || state == gsColMoving || state == gsRowMoving;
    const int checkCol = checkClickCol_, checkRow = checkClickRow_;
    checkClickCol_ = checkClickRow_ = -1;
    TCustomGrid::MouseUp(button, shift, x, y);
    if (guard.Destroyed() || sizingOrMoving || draggedRecords || button != mbLeft) return;
    ClickReleasedCell(shift, x, y, checkCol, checkRow, guard);
}

// The column takes the dotted line's place when that leaves it more than a pixel.
void TCustomDBGridEh::EndFrozenSizing(TMouseButton button, TShiftState shift, int x, int y,
                                      const TBusyGuard& guard) {
    const int width = frozenSizingLineX_ - frozenSizingLeft_;
    const int col = frozenSizingCol_;
    MoveFrozenSizingLine(-1);
    mouseState_ = 0;
    frozenSizingCol_ = -1;
    if (MouseCapture()) SetMouseCapture(false);
    if (width > 1 && col >= 0 && col < ColCount()) SetColWidths(col, width);
    if (guard.Destroyed()) return;
    TControl::MouseUp(button, shift, x, y);
}

// Live sizing takes the last point and ends.
void TCustomDBGridEh::EndTraceSizing(TMouseButton button, TShiftState shift, int x, int y,
                                     const TBusyGuard& guard) {
    TraceColSizing(x);
    traceSizingCol_ = -1;
    mouseState_ = 0;
    frozenSizingCol_ = -1;
    if (guard.Destroyed()) return;
    if (MouseCapture()) SetMouseCapture(false);
    TControl::MouseUp(button, shift, x, y);
}

// The selection was pressed but not dragged: a click on it. Ctrl toggles the current row of a row
// selection; else a grid that clears its selection on clicks clears it.
void TCustomDBGridEh::ClickArmedSelection(TShiftState shift) {
    selectionDragArmed_ = false;
    TDBGridEhSelection* selection = Selection();
    if (shift.Contains(ssCtrl) && selection->SelectionType() == gstRecordBookmarks && DataLink()->Active()) {
        TBookmarkListEh* rows = SelectedRowBookmarks();
        rows->SetSelectedCurrentRow(!rows->SelectedCurrentRow());
    } else if (OptionsEh().Contains(dghClearSelection)) {
        ClearGridSelection();
    }
}

// A pressed title is released; a left release over the same title button (its leaf part) clicks it
// and runs its sort-marker cycle. False when the grid went away.
bool TCustomDBGridEh::ReleaseTitle(TMouseButton button, TShiftState shift, int x, int y, const TBusyGuard& guard) {
    const int col = pressedTitleCol_;
    const bool wasButton = titleButtonPressed_;
    titlePressPending_ = false;
    SetPressedTitle(-1, false);
    const TGridCoord cell = MouseCoord(x, y);
    if (!wasButton || button != mbLeft || cell.X != col || cell.Y < 0 || cell.Y >= shapeTitleRows_ ||
        !IsTitleLeafPoint(col, y))
        return true;
    const int dataCol = GridColToDataCol(col);
    if (dataCol < 0 || dataCol >= Columns()->Count()) return true;
    TColumnEh* column = Columns()->ColumnAt(dataCol);
    TitleBtnClick(dataCol, column);
    if (guard.Destroyed()) return false;
    if (dataCol < Columns()->Count() && Columns()->ColumnAt(dataCol) == column)
        core_->SortTitleClicked(column, shift.Contains(ssCtrl));
    return !guard.Destroyed();
}

// The right button releases its capture; when it moved columns it ends as the left button.
TMouseButton TCustomDBGridEh::ReleaseRightButton(TMouseButton button) {
    if (rightMovesColumns_ && button == mbRight) {
        rightMovesColumns_ = false;
        if (rightCaptured_) {
            rightCaptured_ = false;
            if (MouseCapture()) SetMouseCapture(false);
        }
        button = mbLeft;
    }
    if (button == mbRight && rightCaptured_) {
        rightCaptured_ = false;
        SetMouseCapture(false);
    }
    return button;
}

// A left click outside the visible editor on a data column: the title click in the title rows (not
// on a group's caption), the cell click on a data row, where a release on the check-box cell the
// press began on steps its value.
void TCustomDBGridEh::ClickReleasedCell(TShiftState shift, int x, int y, int checkCol, int checkRow,
                                        const TBusyGuard& guard) {
    if (EditorShown()) {
        const TRect editor = InplaceEditor()->BoundsRect();
        if (editor.Contains(Point(x, y))) return;
    }
    const TGridCoord cell = MouseCoord(x, y);
    TCellTypeEh type;
    if (cell.X < 0 || cell.Y < 0 || !TryGetCellType(cell.X, cell.Y, type) || type.CellKind != ckDataColEh) return;
    if (type.DataCol >= Columns()->Count()) return;
    TColumnEh* column = Columns()->ColumnAt(type.DataCol);
    if (type.RowKind == rkTitleEh) {
        if (IsTitleLeafPoint(cell.X, y)) TitleClick(column);
    } else if (type.RowKind == rkDataEh) {
        CellClick(column);
        if (guard.Destroyed()) return;
        if (cell.X == checkCol && cell.Y == checkRow && !column->DblClickNextVal() && DataLink()->Active())
            ToggleCheckCell(column, shift.Contains(ssShift));
    }
}
