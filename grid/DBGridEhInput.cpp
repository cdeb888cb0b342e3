// The data grid's messages and input: the dispatcher, focus and sizing messages, the data set moved
// by keys, the wheel and the vertical scroll bar, row, rectangle and column selection by keys,
// clicks and drags (with auto-scroll), dragging the selection to other controls, title clicks handed
// to the sort markers, live column sizing, frozen-column sizing by a dotted line, width fitting by a
// double click on a border, tips over cells whose text does not fit, and the data-set and edit
// actions. The incremental search is in DBGridEhSearch.cpp, record moving in
// DBGridEhRecordMoving.cpp.
#include "DBGridEh.h"
#include "DBGridEhClipboard.h"
#include "DBGridEhSelection.h"

#include "Dialogs.h"
#include "Encoding.h"
#include "Forms.h"

#include <imm.h>

#include <algorithm>
#include <climits>

namespace {

// A mouse state lives only while the grid holds the mouse. One whose capture went elsewhere without a
// cancel mode (another window took it, or a modal loop ate the release) ends as cancel mode ends it;
// true when it did.
bool EndMouseStateWithoutCapture(TCustomDBGridEh* grid) {
    if (grid->MouseState() == 0 || grid->MouseCapture()) return false;
    VLOG_TRACE(LogGrid, "mouse state %d ended: the grid no longer holds the mouse", grid->MouseState());
    grid->Perform(WM_CANCELMODE, 0, 0);
    return true;
}

}  // namespace

// ---- Dispatcher -------------------------------------------------------------------------------------------

// An automatic drag of a multi-select grid is a drag of its selection: the press is taken as in
// manual mode and may arm one (MouseDown); the mouse moving then starts it.
void TCustomDBGridEh::WndProc(TMessage& m) {
    if ((m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) && DragMode() == dmAutomatic &&
        Options().Contains(dgMultiSelect) && !IsGridDesigning()) {
        SetDragMode(dmManual);
        dragSelectionAllowed_ = true;
        struct TRestore {
            TCustomDBGridEh* Grid;
            ~TRestore() {
                Grid->SetDragMode(dmAutomatic);
                Grid->dragSelectionAllowed_ = false;
            }
        } restore{this};
        TCustomGrid::WndProc(m);
        return;
    }
    TCustomGrid::WndProc(m);
}

void TCustomDBGridEh::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_SIZE:
        TCustomGrid::Dispatch(m);
        return WMSize(m);
    case WM_SETFOCUS: return WMSetFocus(m);
    case WM_CHAR:
        // While filter editing, typed characters belong to the filter editor.
        if (filterEditing_ && filterEdit_ && filterEdit_->Visible() && (m.WParam >= 32 || m.WParam == VK_BACK)) {
            ForwardToFilterEditor(WM_CHAR, m.WParam, m.LParam, nullptr);
            return;
        }
        return TCustomGrid::Dispatch(m);
    case WM_KILLFOCUS: return WMKillFocus(m);
    case WM_ERASEBKGND: m.Result = 1; return;  // the cells cover the client area
    case WM_GETDLGCODE: return WMGetDlgCode(m);
    case WM_CANCELMODE: return WMCancelMode(m);
    case WM_SETCURSOR: return WMSetCursor(m);
    case WM_LBUTTONDOWN:
        TCustomGrid::Dispatch(m);
        // Kept after the press is handled: a press on the filter editor right after it is a
        // double click (the press the grid hands on to the editor is not).
        if (HandleAllocated()) {
            lastPressTime_ = GetMessageTime();
            lastPressPos_ = ClientToScreen(Point(LParamX(m.LParam), LParamY(m.LParam)));
            pressed_ = true;
        }
        return;
    case WM_LBUTTONDBLCLK:
        dblClickPoint_ = Point(static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam)));
        return TCustomGrid::Dispatch(m);
    case WM_HSCROLL:
        TCustomGrid::Dispatch(m);
        UpdateHorzScrollBar();
        return;
    case CM_CANCELMODE:
        TCustomGrid::Dispatch(m);
        WMCancelMode(m);
        if (filterEdit_ && reinterpret_cast<TControl*>(m.LParam) != filterEdit_)
            filterEdit_->Perform(CM_CANCELMODE, m.WParam, m.LParam);
        return;
    case WM_IME_STARTCOMPOSITION:
        // The editor is there before the input method commits: every character of a commit lands
        // in the cell, not only the first.
        TCustomGrid::Dispatch(m);
        return ShowCellEditor();
    case WM_COMMAND: return WMCommand(m);
    case WM_NCCALCSIZE: return WMNCCalcSize(m);
    case WM_NCPAINT: return WMNCPaint(m);
    case WM_PAINT: return WMPaintGrid(m);
    case CM_HINTSHOWPAUSE: return CMHintShowPause(m);
    case CM_SYSCOLORCHANGE: return CMSysColorChange(m);
    case kDeferredLayoutMessage: return WMDeferredLayout(m);
    case WM_TIMER: return WMTimer(m);
    case kDeferredScrollBarMessage: return WMDeferredScrollBar(m);
    default:
        if (m.Msg > WM_USER + 100 && m.Msg < WM_USER + 200)
            VLOG_ERROR(LogGrid, "unhandled private message %s", MessageName(m.Msg).c_str());
        return TCustomGrid::Dispatch(m);
    }
}

void TCustomDBGridEh::WMSetFocus(TMessage& m) {
    const auto previous = reinterpret_cast<HWND>(m.WParam);
    const bool fromEditor =
        InplaceEditor() && InplaceEditor()->HandleAllocated() && previous == InplaceEditor()->WindowHandle();
    TCustomGrid::Dispatch(m);
    if (!fromEditor) ApplyColumnIme();
    if (filterEditing_ && !hidingFilterEditor_ && filterEdit_ && filterEdit_->Visible() && filterEdit_->CanFocus() &&
        !filterEdit_->HasFocus())
        filterEdit_->SetFocus();
    if (Options().Contains(dgRowSelect)) InvalidateGridRow(Row());
    if (SelectionIsActive() != lastSelectionActive_) {
        lastSelectionActive_ = SelectionIsActive();
        InvalidateSelection();
    }
}

void TCustomDBGridEh::WMKillFocus(TMessage& m) {
    const auto next = reinterpret_cast<HWND>(m.WParam);
    const bool toEditor = InplaceEditor() && InplaceEditor()->HandleAllocated() && next == InplaceEditor()->WindowHandle();
    if (!toEditor) {
        core_->SortFocusLost();
        // The default input context comes back (a column may have switched the IME off).
        if (appliedImeMode_ == imDisable && HandleAllocated()) ImmAssociateContextEx(WindowHandle(), nullptr, IACE_DEFAULT);
    }
    HideCellHint();
    TCustomGrid::Dispatch(m);
    if (Options().Contains(dgRowSelect)) InvalidateGridRow(Row());
    if (!toEditor) {
        lastSelectionActive_ = false;
        InvalidateSelection();
    }
}

void TCustomDBGridEh::WMTimer(TMessage& m) {
    if (m.WParam == kIncSearchTimer) {
        StopIncSearch();
        return;
    }
    if (m.WParam == kAutoScrollTimer && autoScrollOn_) {
        if (EndMouseStateWithoutCapture(this)) return;
        if (mouseState_ == 7)
            AutoScrollWhileDragging();
        else
            AutoScrollMouseSelection();
        return;
    }
    TCustomGrid::Dispatch(m);
}

void TCustomDBGridEh::WMGetDlgCode(TMessage& m) {
    TCustomGrid::Dispatch(m);
    if (OptionsEh().Contains(dghPreferIncSearch)) m.Result |= DLGC_WANTCHARS;
}

void TCustomDBGridEh::WMCancelMode(TMessage& m) {
    // First, so that the release the platform sends for a held button neither drops nor sizes.
    EndRecordDrag(0, 0, false);
    traceSizingCol_ = -1;
    selectionDragArmed_ = false;
    MoveFrozenSizingLine(-1);
    frozenSizingCol_ = -1;
    if (m.Msg == WM_CANCELMODE) TCustomGrid::Dispatch(m);
    if (titlePressPending_) {
        titlePressPending_ = false;
        SetPressedTitle(-1, false);
    }
    StopAutoScroll();
    mouseState_ = 0;
    rowDragSelect_ = cellDragSelect_ = rightMovesColumns_ = false;
    if (rightCaptured_) {
        rightCaptured_ = false;
        if (MouseCapture()) SetMouseCapture(false);
    }
}

void TCustomDBGridEh::WMCommand(TMessage& m) {
    TCustomGrid::Dispatch(m);  // the child's own notification comes back to it reflected
    if (HIWORD(m.WParam) != EN_CHANGE || !filterEdit_ || !filterEdit_->HandleAllocated() ||
        reinterpret_cast<HWND>(m.LParam) != filterEdit_->WindowHandle())
        return;
    // The text typed into the filter editor is the column's expression while it is typed; it is
    // applied later (Enter). A text that does not read (yet) leaves the expression as it was: Enter
    // reports it.
    TDBGridColumnsEh* columns = Columns();
    if (filterCol_ < 0 || filterCol_ >= columns->Count() || !filterEdit_->Visible()) return;
    TColumnEh* column = columns->ColumnAt(filterCol_);
    if (column->FieldName().empty() || column->STFilter()->ExpressionText() == filterEdit_->Text()) return;
    try {
        column->STFilter()->SetExpressionText(filterEdit_->Text());
    } catch (const Exception&) {
    }
}

void TCustomDBGridEh::WMNCCalcSize(TMessage& m) {
    TCustomGrid::Dispatch(m);
    const int border = NonClientBorder();
    if (border == 0 || m.LParam == 0) return;
    auto* r = reinterpret_cast<RECT*>(m.LParam);  // the first rectangle in both forms of the message
    InflateRect(r, -border, -border);
}

void TCustomDBGridEh::WMNCPaint(TMessage& m) {
    TCustomGrid::Dispatch(m);
    PaintFlatBorder();
}

void TCustomDBGridEh::PaintFlatBorder() {
    if (NonClientBorder() == 0 || !HandleAllocated()) return;
    HWND window = WindowHandle();
    HDC dc = GetWindowDC(window);
    if (!dc) return;
    RECT r;
    GetWindowRect(window, &r);
    OffsetRect(&r, -r.left, -r.top);
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    ReleaseDC(window, dc);
}

bool TCustomDBGridEh::UseBufferedPaint() { return false; }

void TCustomDBGridEh::WMPaintGrid(TMessage& m) {
    if (m.WParam != 0 || !UseBufferedPaint() || !HandleAllocated()) {
        TCustomGrid::Dispatch(m);
        return;
    }
    // Painted into a bitmap the size of the client area, then copied at once.
    HWND window = WindowHandle();
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
    HGDIOBJ old = SelectObject(memory, bitmap);
    IntersectClipRect(memory, paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right, paint.rcPaint.bottom);
    auto finish = [&] {
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        EndPaint(window, &paint);
    };
    try {
        Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0);
        PaintHandler(memory);
        BitBlt(dc, paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right - paint.rcPaint.left,
               paint.rcPaint.bottom - paint.rcPaint.top, memory, paint.rcPaint.left, paint.rcPaint.top, SRCCOPY);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TCustomDBGridEh::CMSysColorChange(TMessage& m) {
    TCustomGrid::Dispatch(m);
    if (ButtonsBitmapCache()) ButtonsBitmapCache()->Clear();
    InvalidateGrid();
}

void TCustomDBGridEh::CMFontChanged(TMessage& m) {
    TCustomGrid::CMFontChanged(m);
    RelayoutColumns();
}

void TCustomDBGridEh::CMParentFontChanged(TMessage& m) {
    TCustomGrid::CMParentFontChanged(m);
    if (!ParentFont()) return;
    changingOwnFonts_ = true;
    try {
        TitleFont()->Assign(Font());
        FooterFont()->Assign(Font());
    } catch (...) {
        changingOwnFonts_ = false;
        throw;
    }
    changingOwnFonts_ = false;
    RelayoutColumns();
}

void TCustomDBGridEh::CMParentColorChanged(TMessage& m) {
    TCustomGrid::CMParentColorChanged(m);
    if (ParentColor()) {
        core_->SetFooterColor(Color());
        InvalidateGrid();
    }
}

void TCustomDBGridEh::CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos, int& sizingOfs,
                                      TGridDrawInfo& info) {
    TCustomGrid::CalcSizingState(x, y, state, index, sizingPos, sizingOfs, info);
    if (state == gsColSizing && index < indicatorOffset_) state = gsNormal;
    if (state == gsRowSizing) {
        const int indicatorRight = indicatorOffset_ > 0 ? ColWidths(0) : 0;
        if (x >= indicatorRight || index < titleOffset_) state = gsNormal;
    }
    if (state == gsNormal) index = -1;
}

bool TCustomDBGridEh::FrozenSizingSpot(int x, int y, int& col, int& border) {
    if (!Options().Contains(dgColumnResize) || !HandleAllocated() || shapeTitleRows_ <= 0) return false;
    if (y < 0 || y >= CellRect(0, shapeTitleRows_ - 1).Bottom) return false;
    const int line = GridLineWidth();
    const int before = std::max(0, (7 - line) / 2);
    const int after = line > 6 ? line : 7;
    for (int c = indicatorOffset_; c < FixedCols(); ++c) {
        const TRect r = CellRect(c, 0);
        if (!r.IsEmpty() && x >= r.Right - before && x <= r.Right + after) {
            col = c;
            border = r.Right;
            return true;
        }
    }
    // The last column's border is the client edge itself: the platform's sizing cannot reach it.
    TGridDrawInfo info;
    CalcDrawInfo(info);
    const int last = info.Horz.LastFullVisibleCell;
    const int client = ClientWidth();
    if (last < indicatorOffset_ || last >= ColCount()) return false;
    const TRect r = CellRect(last, 0);
    if (r.IsEmpty() || r.Right + line != client || x < client - before - line - 1 || x >= client) return false;
    col = last;
    border = r.Right;
    return true;
}

void TCustomDBGridEh::MoveFrozenSizingLine(int x) {
    if (frozenSizingLineX_ >= 0) InvertDottedBand(TRect{frozenSizingLineX_, 0, frozenSizingLineX_ + 1, ClientHeight()});
    frozenSizingLineX_ = x;
    if (frozenSizingLineX_ >= 0) InvertDottedBand(TRect{frozenSizingLineX_, 0, frozenSizingLineX_ + 1, ClientHeight()});
}

// ---- Focus and moving the data set ---------------------------------------------------------------------------------

bool TCustomDBGridEh::AcquireFocus() {
    // A grid that cannot take the focus now (its window is not showing) acts without it.
    if (!mayAcquireFocus_ || IsGridDesigning() || !HandleAllocated() || !IsWindowVisible(WindowHandle()) ||
        !CanFocus())
        return true;
    if (!GridFocused()) SetFocus();
    // While filter editing the grid hands its focus on to the filter editor.
    return GridFocused() || (filterEditing_ && filterEdit_ && filterEdit_->HasFocus());
}

void TCustomDBGridEh::TimedScroll(TGridScrollDirection direction) {
    TGridDataLinkEh* link = DataLink();
    if (link->Active()) {
        if (direction.Contains(sdUp))
            link->MoveBy(-(link->ActiveRecord() + 1));
        else if (direction.Contains(sdDown))
            link->MoveBy(link->RecordCount() - link->ActiveRecord());
    }
    TGridScrollDirection sideways = direction;
    sideways.Exclude(sdUp);
    sideways.Exclude(sdDown);
    if (!sideways.Empty()) TCustomGrid::TimedScroll(sideways);
}

void TCustomDBGridEh::ModifyScrollBar(int bar, int scrollCode, int pos) {
    if (bar == SB_HORZ) {
        if (HorzScrollBar()->Tracking() && scrollCode == SB_THUMBTRACK) scrollCode = SB_THUMBPOSITION;
        TCustomGrid::ModifyScrollBar(bar, scrollCode, pos);
        UpdateHorzScrollBar();
        return;
    }
    TGridDataLinkEh* link = DataLink();
    TDataSet* ds = link->DataSet();
    if (!AcquireFocus() || !link->Active() || !ds) return;
    const bool sequenced = SumList()->IsSequenced();
    switch (scrollCode) {
    case SB_LINEUP: link->MoveBy(-(link->ActiveRecord() + 1)); break;
    case SB_LINEDOWN: link->MoveBy(link->RecordCount() - link->ActiveRecord()); break;
    case SB_PAGEUP: link->MoveBy(-VisibleDataRowCount()); break;
    case SB_PAGEDOWN: link->MoveBy(VisibleDataRowCount()); break;
    case SB_THUMBPOSITION:
        trackedPosition_ = -1;
        if (skipThumbPosition_) {
            skipThumbPosition_ = false;
        } else if (sequenced) {
            if (pos <= 1)
                ds->First();
            else if (pos >= SumList()->RecordCount())
                ds->Last();
            else
                ds->SetRecNo(pos);
        } else {
            MoveToScalePosition(pos);
        }
        // The thumb shows where the record is, wherever it was dropped.
        vertInfoApplied_ = false;
        UpdateVertScrollBar();
        break;
    case SB_THUMBTRACK:
        if (!VertScrollBar()->Tracking()) break;
        if (sequenced) {
            link->MoveBy(pos - SumList()->RecNo());
            skipThumbPosition_ = true;
        } else if (pos != trackedPosition_) {
            // Without record numbers the five-step scale moves once per step the thumb enters.
            trackedPosition_ = pos;
            MoveToScalePosition(pos);
            skipThumbPosition_ = true;
        }
        break;
    case SB_TOP: ds->First(); break;
    case SB_BOTTOM: ds->Last(); break;
    default: break;
    }
}

void TCustomDBGridEh::ExternalScrollBarScroll(TScrollBarKindEh kind, int code, int pos) {
    if (kind == sbVerticalEh) {
        ModifyScrollBar(SB_VERT, code, pos);
        return;
    }
    // The horizontal bar runs 0..127 over the columns that can be first.
    if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
        const int fixed = FixedCols();
        const int maxLeft = MaxLeftCol();
        pos = maxLeft > fixed ? fixed + MulDivEh(std::clamp(pos, 0, 127), maxLeft - fixed, 127) : fixed;
    }
    ModifyScrollBar(SB_HORZ, code, pos);
}

// A position of the five-step scale of a data set without record numbers.
void TCustomDBGridEh::MoveToScalePosition(int pos) {
    TGridDataLinkEh* link = DataLink();
    TDataSet* ds = link->DataSet();
    switch (pos) {
    case vtpFirstEh: ds->First(); break;
    case vtpPageUpEh: link->MoveBy(-VisibleDataRowCount()); break;
    case vtpPageDownEh: link->MoveBy(VisibleDataRowCount()); break;
    case vtpLastEh: ds->Last(); break;
    default: break;
    }
}

bool TCustomDBGridEh::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
    if (TControl::DoMouseWheelDown(shift, mousePos)) return true;
    if (DataLink()->Active()) DataLink()->MoveBy(1);
    return true;
}

bool TCustomDBGridEh::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
    if (TControl::DoMouseWheelUp(shift, mousePos)) return true;
    if (DataLink()->Active()) DataLink()->MoveBy(-1);
    return true;
}

void TCustomDBGridEh::DoExit() {
    TGridDataLinkEh* link = DataLink();
    if (link->Active()) {
        TDataSet* ds = link->DataSet();
        if (Options().Contains(dgCancelOnExit) && ds->State() == dsInsert && !ds->Modified() && !link->Modified()) {
            ds->Cancel();
        } else {
            try {
                link->UpdateRecord();
            } catch (...) {
                if (CanFocus()) SetFocus();
                throw;
            }
        }
    }
    TCustomGrid::DoExit();
}

// ---- Selection -------------------------------------------------------------------------------------------------------

TDBGridEhSelectionType TCustomDBGridEh::SelectionType() const {
    return Selection() ? Selection()->SelectionType() : gstNon;
}

TDBGridEhExportHooks TCustomDBGridEh::ExportHooks() {
    TDBGridEhExportHooks hooks;
    if (HDC dc = GetDC(HandleAllocated() ? Handle() : nullptr)) {
        hooks.PixelsPerInch = GetDeviceCaps(dc, LOGPIXELSX);
        ReleaseDC(HandleAllocated() ? Handle() : nullptr, dc);
    }
    hooks.GetCellParams = [this](TColumnEh* column, TCustomFont* font, TColor& background, TGridDrawState state) {
        if (OnGetCellParams) OnGetCellParams(this, column, font, background, state);
    };
    hooks.GetFooterParams = [this](int dataCol, int row, TColumnEh* column, TCustomFont* font, TColor& background,
                                   TAlignment& alignment, TGridDrawState state, String& text) {
        if (OnGetFooterParams)
            OnGetFooterParams(this, dataCol, row, column, dynamic_cast<TFont*>(font), background, alignment, state, text);
    };
    hooks.TitleLeaf = [this](TColumnEh* column) { return LeafOf(column->Index()); };
    hooks.FixedColor = FixedColor();
    hooks.VTitleMargin = VTitleMargin();
    return hooks;
}

void TCustomDBGridEh::ClearGridSelection() {
    if (Options().Contains(dgMultiSelect) && OptionsEh().Contains(dghClearSelection)) SelectedRowBookmarks()->Clear();
    extending_ = false;
    if (SelectionType() != gstNon && OptionsEh().Contains(dghClearSelection)) {
        Selection()->ClearSelection();
        InvalidateGrid();
        InvalidateEditor();
    }
}

void TCustomDBGridEh::SelectAllRows() { Selection()->SelectAllCells(); }

void TCustomDBGridEh::RefreshEditor() { InvalidateEditor(); }

void TCustomDBGridEh::ShowCellEditor() { ShowEditor(); }

void TCustomDBGridEh::ShowEditorIfAlwaysShown() {
    if (HandleAllocated() && IsAlwaysShowEditor()) ShowEditor();
}

void TCustomDBGridEh::SelectionChanged() {
    if (OnSelectionChanged) OnSelectionChanged(this);
}

void TCustomDBGridEh::SelectDataColumn(int gridCol, int direction, bool extendRect) {
    if (ColCount() <= indicatorOffset_) return;
    extendRect = extendRect && RectSelectionApplies();
    if (extendRect) ExtendRectToCurrent(true);
    // Text typed into the cell being left reaches its field before another column is current.
    DataLink()->UpdateRecord();
    gridCol = std::clamp(gridCol, indicatorOffset_, ColCount() - 1);
    if (direction != 0) {
        while (gridCol >= indicatorOffset_ && gridCol < ColCount() && ColWidths(gridCol) < 1) gridCol += direction;
        if (gridCol < indicatorOffset_ || gridCol >= ColCount()) return;
    }
    if (gridCol != Col()) {
        if (!inColExit_) {
            const int before = Col();
            inColExit_ = true;
            try {
                ColExit();
            } catch (...) {
                inColExit_ = false;
                throw;
            }
            inColExit_ = false;
            if (Col() != before) return;
        }
        if (!Options().Contains(dgAlwaysShowEditor)) HideEditor();
        if (!Options().Contains(dgRowSelect)) MoveColRow(gridCol, Row(), true, true);
        const int dataCol = GridColToDataCol(gridCol);
        if (dataCol >= 0 && dataCol < Columns()->Count()) {
            const TColumnEhValueType kind = Columns()->ColumnAt(dataCol)->GetColumnType();
            if (kind != ctCheckboxes && kind != ctKeyImageList && Options().Contains(dgAlwaysShowEditor)) ShowEditor();
        }
        ColEnter();
        StopIncSearch();
    }
    if (extendRect) ExtendRectToCurrent(false);
}

void TCustomDBGridEh::MoveRowsSelecting(bool select, int distance, bool noRect, bool toEnd) {
    TGridDataLinkEh* link = DataLink();
    TDataSet* ds = link->DataSet();
    if (!link->Active() || !ds || (distance == 0 && !toEnd)) return;
    const bool rowsApply = noRect || SelectionType() == gstRecordBookmarks || !RectSelectionApplies();
    if (!rowsApply) {
        if (select) ExtendRectToCurrent(true);
        if (toEnd) {
            if (distance > 0) ds->Last(); else ds->First();
        } else {
            link->MoveBy(distance);
        }
        if (select)
            ExtendRectToCurrent(false);
        else
            ClearGridSelection();
        return;
    }
    const int step = distance < 0 ? -1 : 1;
    long long remaining = toEnd ? LLONG_MAX : std::abs(static_cast<long long>(distance));
    const bool multi = Options().Contains(dgMultiSelect);
    TBookmarkListEh* rows = SelectedRowBookmarks();
    // A long walk repaints once at its end (the current record keeps its place in the view); a
    // short one scrolls row by row, so that rows under the mouse stay where they are.
    const bool batch = remaining >= VisibleDataRowCount() && remaining > 1;
    if (batch) ds->DisableControls();
    try {
        while (remaining-- > 0) {
            bool back = false;
            if (multi) {
                if (!select) {
                    ClearGridSelection();
                } else {
                    if (!extending_) {
                        selectionAnchor_ = ds->Bookmark();
                        selectSet_ = toggleSelection_ ? !rows->SelectedCurrentRow() : true;
                        rows->SetSelectedCurrentRow(selectSet_);
                        extending_ = true;
                    }
                    const int c = ds->CompareBookmarks(ds->Bookmark(), selectionAnchor_);
                    back = (step > 0 && c < 0) || (step < 0 && c > 0);
                    if (back) rows->SetSelectedCurrentRow(!selectSet_);
                }
            }
            if (link->MoveBy(step) == 0) break;
            if (multi && select && !back) rows->SetSelectedCurrentRow(selectSet_);
        }
    } catch (...) {
        if (batch) ds->EnableControls();
        throw;
    }
    if (batch) ds->EnableControls();
}

// ---- Keys ------------------------------------------------------------------------------------------------------------

void TCustomDBGridEh::KeyDown(WORD& key, TShiftState shift) {
    toggleSelection_ = shift.Contains(ssCtrl) || !OptionsEh().Contains(dghClearSelection);
    // The application's handler first; everything below works on the key it leaves.
    TWinControl::KeyDown(key, shift);
    TGridDataLinkEh* link = DataLink();
    if (key == VK_UP && stFilter_->Visible() && link->Active() && link->DataSet() &&
        (link->DataSet()->Bof() || shift.Contains(ssCtrl))) {
        key = 0;
        StartFilterEditing(SelectedIndex());
        return;
    }
    if (key == 0 || !link->Active() || !link->DataSet() || !CanGridAcceptKey(key, shift)) return;
    if (ShortCut(key, shift) == DBGridEhSettings().FindDialogShortCut && OptionsEh().Contains(dghDialogFind) &&
        !OptionsEh().Contains(dghIncSearch)) {
        OpenFindDialog();
        return;
    }
    if (SearchKeyDown(key, shift)) return;
    const bool extend = shift.Contains(ssShift) && Options().Contains(dgMultiSelect);
    if (shift.Contains(ssCtrl))
        CtrlKeyDown(key, extend);
    else
        PlainKeyDown(key, shift, extend);
    if (key == VK_DELETE && !shift.Contains(ssCtrl)) ClearFieldByKey();
}

// Delete on a check-box or image cell empties the field (not a required one).
void TCustomDBGridEh::ClearFieldByKey() {
    const int dataCol = SelectedIndex();
    if (Options().Contains(dgRowSelect) || dataCol < 0 || dataCol >= Columns()->Count()) return;
    TColumnEh* column = Columns()->ColumnAt(dataCol);
    const TColumnEhValueType kind = column->GetColumnType();
    if (kind != ctCheckboxes && kind != ctKeyImageList) return;
    TField* field = column->Field();
    if (!field || field->Required() || !column->CanModify(true)) return;
    column->WriteValue(String(), Variant(), false);
}

bool TCustomDBGridEh::RectSelectionApplies() const {
    return !Options().Contains(dgRowSelect) && allowedSelections_.Contains(gstRectangle);
}

void TCustomDBGridEh::ExtendRectToCurrent(bool anchorOnly) {
    TDataSet* ds = DataSet();
    const int dataCol = SelectedIndex();
    if (!ds || !DataLink()->Active() || dataCol < 0 || ds->IsEmpty()) return;
    TDBGridEhSelectionRect* rect = Selection()->Rect();
    if (anchorOnly) {
        if (SelectionType() != gstRectangle) rect->SetCorner(dataCol, ds->Bookmark(), false);
        return;
    }
    rect->SetCorner(dataCol, ds->Bookmark(), true);
}

void TCustomDBGridEh::MoveByKey(int distance, bool extend) {
    if (extend) {
        MoveRowsSelecting(true, distance, !allowedSelections_.Contains(gstRectangle), false);
    } else {
        ClearGridSelection();
        DataLink()->MoveBy(distance);
    }
}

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

// ---- Standard edit actions ----------------------------------------------------------------------

namespace {

bool EditActionKind(TBasicAction* action, TDBGridEhEditAction& kind) {
    if (dynamic_cast<TEditCopy*>(action))
        kind = geaCopyEh;
    else if (dynamic_cast<TEditCut*>(action))
        kind = geaCutEh;
    else if (dynamic_cast<TEditPaste*>(action))
        kind = geaPasteEh;
    else if (dynamic_cast<TEditSelectAll*>(action))
        kind = geaSelectAllEh;
    else if (dynamic_cast<TEditDelete*>(action))
        kind = geaDeleteEh;
    else
        return false;
    return true;
}

}  // namespace

bool TCustomDBGridEh::CanRunEditAction(TDBGridEhEditAction kind) {
    if (!editActions_.Contains(kind) || !DataLink()->Active()) return false;
    switch (kind) {
    case geaCopyEh: return SelectionType() != gstNon;
    case geaCutEh: return DBGridEh_CanCut(this);
    case geaPasteEh: return DBGridEh_CanPaste(this);
    case geaDeleteEh: return SelectionType() != gstNon && DBGridEh_CanDeleteSelection(this);
    case geaSelectAllEh: return !DataSet()->IsEmpty() && allowedSelections_.Contains(gstAll);
    }
    return false;
}

void TCustomDBGridEh::RunEditAction(TDBGridEhEditAction kind) {
    switch (kind) {
    case geaCopyEh: DBGridEh_DoCopyAction(this, false); break;
    case geaCutEh: DBGridEh_DoCutAction(this, false); break;
    case geaPasteEh: DBGridEh_DoPasteAction(this, false); break;
    case geaDeleteEh: DBGridEh_DoDeleteAction(this, false); break;
    case geaSelectAllEh: SelectAllRows(); break;
    }
}

// Data-set actions go to the data link first; then the edit actions while the grid has the focus.
bool TCustomDBGridEh::ExecuteAction(TBasicAction* action) {
    if (DataLink()->ExecuteAction(action)) return true;
    TDBGridEhEditAction kind;
    if (Focused() && EditActionKind(action, kind)) {
        if (CanRunEditAction(kind)) RunEditAction(kind);
        return true;
    }
    return false;
}

bool TCustomDBGridEh::UpdateAction(TBasicAction* action) {
    if (DataLink()->UpdateAction(action)) return true;
    TDBGridEhEditAction kind;
    if (Focused() && EditActionKind(action, kind)) {
        if (auto* custom = dynamic_cast<TCustomAction*>(action)) custom->SetEnabled(CanRunEditAction(kind));
        return true;
    }
    return false;
}

void TCustomDBGridEh::CtrlKeyDown(WORD key, bool extend) {
    TGridDataLinkEh* link = DataLink();
    switch (key) {
    case VK_PRIOR:
    case VK_UP: MoveByKey(-link->ActiveRecord(), extend); break;
    case VK_NEXT:
    case VK_DOWN: MoveByKey(link->RecordCount() - link->ActiveRecord() - 1, extend); break;
    case VK_END: MoveToEdgeByKey(true, extend); break;
    case VK_HOME: MoveToEdgeByKey(false, extend); break;
    case VK_LEFT: SelectDataColumn(indicatorOffset_, 1); break;
    case VK_RIGHT: SelectDataColumn(ColCount() - 1, -1); break;
    case 'A':
        if (!DataSet()->IsEmpty() && allowedSelections_.Contains(gstAll) && editActions_.Contains(geaSelectAllEh))
            SelectAllRows();
        break;
    case VK_DELETE:
        if (editActions_.Contains(geaDeleteEh) && SelectionType() != gstNon && DBGridEh_CanDeleteSelection(this))
            DBGridEh_DoDeleteAction(this, false);
        else
            DeleteRecordsByKey();
        break;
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
    const int rows = VisibleDataRowCount();
    switch (key) {
    case VK_RETURN:
        if (OptionsEh().Contains(dghEnterAsTab) && !shift.Contains(ssAlt)) TabToNextColumn(!shiftHeld);
        break;
    case VK_ESCAPE: EscapeKeyDown(); break;
    case VK_PRIOR: MoveByKey(-rows, extend); break;
    case VK_NEXT: MoveByKey(rows, extend); break;
    case VK_END:
    case VK_HOME: {
        const bool toEnd = key == VK_END;
        if (ColCount() - indicatorOffset_ > 1 && !options.Contains(dgRowSelect)) {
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
            const int left = std::clamp(LeftCol() + direction, FixedCols(), std::max(FixedCols(), MaxLeftCol()));
            if (left != LeftCol()) MoveTopLeft(left, TopRow());
        } else {
            const bool rect = extend && RectSelectionApplies();
            if (!rect) ClearGridSelection();
            SelectDataColumn(Col() + direction, direction, rect);
        }
        break;
    }
    case VK_UP: UpKeyDown(extend); break;
    case VK_DOWN: DownKeyDown(extend); break;
    case VK_INSERT:
        if (!shiftHeld)
            InsertKeyDown();
        else if (editActions_.Contains(geaPasteEh) && DBGridEh_CanPaste(this))
            DBGridEh_DoPasteAction(this, false);
        break;
    case VK_DELETE:
        if (shiftHeld && editActions_.Contains(geaCutEh) && DBGridEh_CanCut(this)) DBGridEh_DoCutAction(this, false);
        break;
    case VK_TAB:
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
    if (typed && !DataLink()->Modified())
        InvalidateEditor();
    else
        DataLink()->Reset();
    ClearGridSelection();
    if (!Options().Contains(dgAlwaysShowEditor)) HideEditor();
    if (GridState() == gsRowSizing || GridState() == gsColSizing || GridState() == gsColMoving || mouseState_ == 6 ||
        mouseState_ == 7)
        Perform(WM_CANCELMODE);
}

// An untouched new record at the end goes when the person moves up.
void TCustomDBGridEh::UpKeyDown(bool extend) {
    TDataSet* ds = DataSet();
    if (ds->State() == dsInsert && !ds->Modified() && !DataLink()->Modified() && ds->Eof())
        ds->Cancel();
    else
        MoveByKey(-1, extend);
}

// Down from the last record appends one (never a second untouched one).
void TCustomDBGridEh::DownKeyDown(bool extend) { NextRecordOrAppend(true, extend); }

void TCustomDBGridEh::NextRecordOrAppend(bool byKey, bool extend) {
    TDataSet* ds = DataSet();
    if (ds->State() == dsInsert && !ds->Modified() && !DataLink()->Modified()) {
        if (ds->Eof()) return;
        ds->Cancel();
    } else if (byKey) {
        MoveByKey(1, extend);
    } else {
        DataLink()->MoveBy(1);
    }
    if (ds->Eof() && ds->CanModify() && !ReadOnly() && Options().Contains(dgEditing) &&
        allowedOperations_.Contains(alopAppendEh) && ds->State() == dsBrowse)
        ds->Append();
}

void TCustomDBGridEh::InsertKeyDown() {
    TDataSet* ds = DataSet();
    if (!ds->CanModify() || ReadOnly() || !Options().Contains(dgEditing)) return;
    ClearGridSelection();
    if (allowedOperations_.Contains(alopInsertEh))
        ds->Insert();
    else if (allowedOperations_.Contains(alopAppendEh))
        ds->Append();
}

void TCustomDBGridEh::TabToNextColumn(bool forward) {
    TGridDataLinkEh* link = DataLink();
    const int start = Col();
    int col = start;
    const int cols = ColCount();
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
        if (col == start) return;  // back where it began
        if (TabStops(col) && ColWidths(col) > 0) {
            SelectDataColumn(col, 0);
            return;
        }
    }
}

void TCustomDBGridEh::DeleteRecordsByKey() {
    TDataSet* ds = DataSet();
    if (ReadOnly() || !ds || ds->IsEmpty() || !ds->CanModify() || !allowedOperations_.Contains(alopDeleteEh)) return;
    const int selected = SelectedRowBookmarks()->Count();
    if (Options().Contains(dgConfirmDelete)) {
        const String question = selected < 2 ? "Delete record?" : "Delete all selected records?";
        if (MessageDlg(question, mtConfirmation, mbOKCancel) == mrCancel) return;
    }
    if (selected == 0)
        ds->Delete();
    else
        SelectedRowBookmarks()->Delete();
}

void TCustomDBGridEh::KeyPress(wchar_t& key) {
    if (key == L'\r' && OptionsEh().Contains(dghEnterAsTab)) key = L'\t';
    if (key == L'\r' && !Options().Contains(dgAlwaysShowEditor) && DataLink()->Active()) DataLink()->UpdateRecord();
    // Space steps a check-box or image cell (Shift: back).
    const int dataCol = SelectedIndex();
    if (key == L' ' && !Options().Contains(dgRowSelect) && dataCol >= 0 && dataCol < Columns()->Count() &&
        DataLink()->Active()) {
        TColumnEh* column = Columns()->ColumnAt(dataCol);
        const TColumnEhValueType kind = column->GetColumnType();
        if (kind == ctCheckboxes || kind == ctKeyImageList) {
            TWinControl::KeyPress(key);
            if (key != 0) ToggleCheckCell(column, GetKeyState(VK_SHIFT) < 0);
            key = 0;
            return;
        }
    }
    // Typed characters go to the incremental search instead of the editor.
    if (key > 31 && TypingSearches()) {
        TWinControl::KeyPress(key);
        if (key > 31) {
            SearchTypedUnit(key);
            key = 0;
        }
        return;
    }
    TCustomGrid::KeyPress(key);
}

void TCustomDBGridEh::ToggleCheckCell(TColumnEh* column, bool back) {
    if (!column->CanModify(true)) return;
    column->NextValue(back ? -1 : 1);
}

void TCustomDBGridEh::KeyUp(WORD& key, TShiftState shift) {
    if (key == VK_CONTROL) core_->SortCtrlKeyReleased();
    TCustomGrid::KeyUp(key, shift);
}

// ---- Mouse ------------------------------------------------------------------------------------------------------------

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
        rowDragSelect_ = true;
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
            if (!extending_) {
                selectionAnchor_ = ds->Bookmark();
                selectSet_ = true;
                extending_ = true;
            }
            rows->SetSelectedCurrentRow(true);
        }
    } else {
        if (toggleSelection_) {
            rows->SetSelectedCurrentRow(!rows->SelectedCurrentRow());
        } else if (press.Button == mbLeft) {
            ClearGridSelection();
            rows->SetSelectedCurrentRow(true);
        }
        selectionAnchor_ = ds->Bookmark();
        selectSet_ = rows->SelectedCurrentRow();
        extending_ = true;
    }
    if (press.Button == mbLeft) {
        mouseState_ = 1;
        rowDragSelect_ = true;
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
    EndMouseStateWithoutCapture(this);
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
    rowDragSelect_ = cellDragSelect_ = false;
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

// ---- Width optimisation ---------------------------------------------------------------------------------------------

void TCustomDBGridEh::OptimizeColumnWidth(TColumnEh* column) { OptimizeColWidths({column}); }

void TCustomDBGridEh::OptimizeColWidth(TColumnEh* column) {
    std::vector<TColumnEh*> columns;
    if (SelectionType() == gstColumns) {
        TDBGridEhSelectionCols* selected = Selection()->Columns();
        for (int i = 0; i < selected->Count(); ++i) columns.push_back(selected->ColumnAt(i));
    } else if (SelectionType() == gstAll) {
        for (int i = 0; i < Columns()->Count(); ++i) columns.push_back(Columns()->ColumnAt(i));
    }
    if (std::find(columns.begin(), columns.end(), column) == columns.end()) columns.push_back(column);
    OptimizeColWidths(columns);
}

void TCustomDBGridEh::OptimizeColWidths(const std::vector<TColumnEh*>& columns) {
    if (columns.empty()) return;
    TBitmap measure;
    measure.SetSize(1, 1);
    TCanvas* canvas = measure.Canvas();
    std::vector<int> widths;
    for (TColumnEh* column : columns) {
        TColumnTitleEh* title = column->Title();
        canvas->Font()->Assign(title->Font());
        THeadTreeNode* leaf = LeafOf(column->Index());
        const String caption = leaf ? leaf->Text : title->Caption();
        int width = MeasureTextWidth(canvas, caption) + titleTextMargin_;
        if (titleImages_ && title->ImageIndex() >= 0) width = std::max(width, titleImages_->Width() + titleTextMargin_);
        widths.push_back(width);
    }
    TGridDataLinkEh* link = DataLink();
    TDataSet* ds = link->DataSet();
    if (link->Active() && ds && !ds->IsEmpty()) {
        ds->DisableControls();
        const TBookmark saved = ds->Bookmark();
        try {
            const int checkWidth = CheckBoxSize().cx;
            for (ds->First(); !ds->Eof(); ds->Next()) {
                for (std::size_t i = 0; i < columns.size(); ++i) {
                    TColumnEh* column = columns[i];
                    canvas->Font()->Assign(column->Font());
                    int need = 0;
                    const TColumnEhValueType kind = column->GetColumnType();
                    if (kind == ctCheckboxes)
                        need = checkWidth;
                    else if (kind == ctKeyImageList && column->ImageList())
                        need = dynamic_cast<TCustomImageList*>(column->ImageList())
                                   ? dynamic_cast<TCustomImageList*>(column->ImageList())->Width()
                                   : 0;
                    else
                        need = MeasureTextWidth(canvas, column->DisplayText());
                    need += 4;
                    if (column->AlwaysShowEditButton())
                        need += column->EditButtonsWidth(DefaultFlatButtonWidth(), editButtonWidth_);
                    widths[i] = std::max(widths[i], need);
                }
            }
        } catch (...) {
            ds->GotoBookmark(saved);
            ds->EnableControls();
            throw;
        }
        ds->GotoBookmark(saved);
        ds->EnableControls();
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        canvas->Font()->Assign(FooterFont());
        for (int f = 0; f < FooterRowCount(); ++f)
            widths[i] = std::max(widths[i], MeasureTextWidth(canvas, GetFooterValueText(f, columns[i])) + 5);
    }
    const bool bracket = !AutoFitColWidths();
    if (bracket) BeginLayout();
    try {
        for (std::size_t i = 0; i < columns.size(); ++i) columns[i]->SetWidth(widths[i]);
    } catch (...) {
        if (bracket) EndLayout();
        throw;
    }
    if (bracket) EndLayout();
}

// ---- Tool tips ------------------------------------------------------------------------------------------------------

void TCustomDBGridEh::HideCellHint() {
    if (cellHint_) cellHint_->ReleaseHandle();
    hintCell_ = TGridCoord{-1, -1};
}

void TCustomDBGridEh::CMMouseLeave(TMessage& m) {
    HideCellHint();
    TCustomGrid::CMMouseLeave(m);
}

// Over a title with a Hint of its own the hint is its short part. The hint is asked for again when
// the mouse leaves that title cell, or (elsewhere) enters the title row.
void TCustomDBGridEh::CMHintShow(TMessage& m) {
    auto* info = reinterpret_cast<THintInfo*>(m.LParam);
    if (!HandleAllocated() || shapeTitleRows_ == 0) return;
    const TGridCoord cell = MouseCoord(info->CursorPos.X, info->CursorPos.Y);
    TCellTypeEh type;
    if (cell.X >= 0 && cell.Y >= 0 && TryGetCellType(cell.X, cell.Y, type) && type.RowKind == rkTitleEh) {
        info->CursorRect = CellRect(cell.X, cell.Y);
        if (type.CellKind == ckDataColEh && type.DataCol >= 0 && type.DataCol < Columns()->Count()) {
            const String& hint = Columns()->ColumnAt(type.DataCol)->Title()->Hint();
            if (!hint.empty()) info->HintStr = hint.substr(0, hint.find('|'));
        }
        return;
    }
    const int titleBottom = RowHeights(0) + GridLineWidth();
    if (info->CursorPos.Y >= titleBottom)
        info->CursorRect = TRect{0, titleBottom, ClientWidth(), ClientHeight()};
}

bool TCustomDBGridEh::TipCellAt(int x, int y, TTipCellEh& tip) {
    tip = TTipCellEh{};
    tip.Cell = MouseCoord(x, y);
    TCellTypeEh type;
    if (!HandleAllocated() || tip.Cell.X < 0 || tip.Cell.Y < 0 || !TryGetCellType(tip.Cell.X, tip.Cell.Y, type) ||
        type.CellKind != ckDataColEh || type.DataCol < 0 || type.DataCol >= Columns()->Count())
        return false;
    TColumnEh* column = Columns()->ColumnAt(type.DataCol);
    TGridDataLinkEh* link = DataLink();
    switch (type.RowKind) {
    case rkTitleEh:
        if (!column->Title()->ToolTips() || !IsTitleLeafPoint(tip.Cell.X, y)) return false;
        if (THeadTreeNode* leaf = LeafOf(type.DataCol))
            tip.Text = leaf->Text;
        else
            tip.Text = column->Title()->Caption();
        tip.Font = column->Title()->Font();
        tip.OwnHint = !column->Title()->Hint().empty();
        return true;
    case rkDataEh: {
        if (!column->ToolTips() || !link->Active() || type.DataRow >= link->RecordCount()) return false;
        const int saved = link->ActiveRecord();
        link->SetActiveRecord(type.DataRow);
        struct TRestore {
            TGridDataLinkEh* Link;
            int Saved;
            ~TRestore() { Link->SetActiveRecord(Saved); }
        } restore{link, saved};
        TStrings* picks = column->HasPickList() ? column->PickList() : nullptr;
        const TColumnEhValueType kind = column->GetColumnType();
        if (kind == ctKeyImageList || kind == ctCheckboxes) {
            // What the image or the check box stands for: its entry of the pick list.
            int index = -1;
            if (kind == ctKeyImageList) {
                TField* field = column->Field();
                if (field && column->HasKeyList()) {
                    try {
                        index = column->KeyList()->IndexOf(field->Text());
                    } catch (const Exception&) {
                    }
                }
            } else {
                index = static_cast<int>(column->CheckboxState());
            }
            if (picks && index >= 0 && index < picks->Count()) tip.Text = picks->Strings(index);
        } else {
            tip.Text = column->DisplayText();
        }
        tip.Font = column->Font();
        return true;
    }
    case rkFooterEh: {
        const int footerIndex = type.DataRow - 1;
        TColumnFooterEh* footer = column->FooterForRow(footerIndex);
        if (!footer || !footer->ToolTips()) return false;
        tip.Text = GetFooterValueText(footerIndex, column);
        tip.Font = footer->Font();
        return true;
    }
    default: return false;
    }
}

void TCustomDBGridEh::CMHintShowPause(TMessage& m) {
    // lParam: the pause in milliseconds, the application's when it comes; over a cell that shows
    // tips the tip comes at once.
    auto* pause = reinterpret_cast<int*>(m.LParam);
    if (!pause || !HandleAllocated()) return;
    POINT mouse{};
    GetCursorPos(&mouse);
    const TPoint at = ScreenToClient(TPoint{mouse.x, mouse.y});
    TTipCellEh tip;
    if (TipCellAt(at.X, at.Y, tip) && !tip.OwnHint) *pause = 0;
}

// Over a title, data or footer cell whose tool tips are on and whose text does not fit, the whole
// text shows in a tip laid exactly over the cell's text, in the cell's font.
void TCustomDBGridEh::UpdateCellHint(int x, int y) {
    TTipCellEh tip;
    bool wanted = GetKeyState(VK_CONTROL) >= 0 && !MouseCapture() && TipCellAt(x, y, tip) && !tip.Text.empty();
    if (wanted) {
        const TGridCoord cell = tip.Cell;
        const TRect r = CellRect(cell.X, cell.Y);
        TBitmap measure;
        measure.SetSize(1, 1);
        measure.Canvas()->Font()->Assign(const_cast<TCustomFont*>(tip.Font));
        int needWidth = 0, needHeight = 0;
        wanted = TextNeedsHint(measure.Canvas(), r, 2, 2, tip.Text, false, DT_SINGLELINE, needWidth, needHeight);
        if (wanted) {
            if (cell == hintCell_ && cellHint_ && cellHint_->Showing() && cellHint_->Caption() == tip.Text) return;
            if (!cellHint_) cellHint_ = std::make_unique<TToolTipsWindow>();
            cellHint_->SetCellFont(tip.Font);
            const TRect box = cellHint_->CalcHintRect(tip.Text);
            // The tip's text lands where the cell's text starts.
            const TPoint origin = ClientToScreen(Point(r.Left + 2 - THintWindow::kMargin - 1, r.Top));
            const TRect screen{origin.X, origin.Y, origin.X + std::max(box.Width(), r.Width()),
                               origin.Y + std::max(box.Height(), r.Height())};
            cellHint_->ActivateHint(screen, tip.Text);
            hintCell_ = cell;
            return;
        }
    }
    HideCellHint();
}
