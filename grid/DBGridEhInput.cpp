// The data grid's messages: the dispatcher, focus and sizing messages, the data set moved by the
// wheel and the vertical scroll bar, selection by keys and its export hooks, and the data-set and
// edit actions. Keys are in DBGridEhKeys.cpp, the mouse in DBGridEhMouse.cpp, width fitting in
// DBGridEhWidthFit.cpp, cell tips in DBGridEhTips.cpp, the incremental search in
// DBGridEhSearch.cpp, record moving in DBGridEhRecordMoving.cpp.
#include "DBGridEh.h"
#include "DBGridEhClipboard.h"
#include "DBGridEhSelection.h"
#include "DataSetWalk.h"
#include "Dialogs.h"

#include <imm.h>

#include <algorithm>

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
    case CM_WANTSPECIALKEY: return CMWantSpecialKey(m);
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
        if (EndMouseStateWithoutCapture()) return;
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

// Enter and Esc belong to a grid that edits: Enter opens and closes the cell editor, Esc takes back
// the typed text or the row's change (or the selection). With nothing to take back, Esc is the
// form's (its cancel button), as is Enter in a grid that does not edit (its default button).
void TCustomDBGridEh::CMWantSpecialKey(TMessage& m) {
    m.Result = 0;
    TGridDataLinkEh* link = DataLink();
    if (!link->Active()) return;
    if (m.WParam == VK_RETURN) {
        m.Result = Options().Contains(dgEditing) && !Options().Contains(dgRowSelect) && !ReadOnly() ? 1 : 0;
    } else if (m.WParam == VK_ESCAPE) {
        const TDataSetState state = link->DataSet()->State();
        m.Result = EditorShown() || state == dsEdit || state == dsInsert || SelectionType() != gstNon ? 1 : 0;
    }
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
    cellDragSelect_ = rightMovesColumns_ = false;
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
    {
        TValueScope changing(changingOwnFonts_, true);
        TitleFont()->Assign(Font());
        FooterFont()->Assign(Font());
    }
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
    if (IsGridDesigning() || !HandleAllocated() || !IsWindowVisible(WindowHandle()) ||
        !CanFocus())
        return true;
    if (GridFocused()) return true;
    SetFocus();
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

void TCustomDBGridEh::FillExportHooks(TDBGridEhExportHooks& hooks) {
    TDBGridEhExportHooks own = ExportHooks();
    if (!hooks.GetCellParams) hooks.GetCellParams = std::move(own.GetCellParams);
    if (!hooks.GetFooterParams) hooks.GetFooterParams = std::move(own.GetFooterParams);
    if (hooks.PixelsPerInch <= 0) hooks.PixelsPerInch = own.PixelsPerInch;
    if (!hooks.TitleLeaf) {
        hooks.TitleLeaf = std::move(own.TitleLeaf);
        hooks.FixedColor = own.FixedColor;
        hooks.VTitleMargin = own.VTitleMargin;
    }
}

void TCustomDBGridEh::FillImportHooks(TDBGridEhImportHooks& hooks) {
    if (hooks.AskIgnoreError) return;
    hooks.AskIgnoreError = [](const String& question) {
        const TModalResult answer = MessageDlg(question, mtError, TMsgDlgButtons{mbYes, mbNo, mbAll});
        return answer == mrYes   ? TImportErrorAnswer::Ignore
               : answer == mrAll ? TImportErrorAnswer::IgnoreAll
                                 : TImportErrorAnswer::Stop;
    };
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

// Everything selected is a new selection: a later Shift move starts its own extension from the
// current row instead of giving an older anchor's state to the rows it passes.
void TCustomDBGridEh::SelectAllRows() {
    Selection()->SelectAllCells();
    extending_ = false;
}

void TCustomDBGridEh::SelectAnchorRange() {
    TDataSet* ds = DataSet();
    anchorOrder_ = ds->OrderGeneration();
    if (!ds->BookmarkValid(selectionAnchor_) || ds->IsEmpty()) return;
    TBookmarkListEh* rows = SelectedRowBookmarks();
    const TBookmark current = ds->Bookmark();
    const int direction = CompareBookmarksOf(ds, selectionAnchor_, current) < 0 ? 1 : -1;
    TDataSetWalkScope walk(ds);
    ds->GotoBookmark(selectionAnchor_);
    for (;;) {
        rows->SetSelectedCurrentRow(selectSet_);
        if (CompareBookmarksOf(ds, ds->Bookmark(), current) == 0 || ds->MoveBy(direction) == 0) break;
    }
}

void TCustomDBGridEh::SelectAllAsRows() {
    TDataSet* ds = DataSet();
    if (SelectionType() != gstAll || !DataLink()->Active() || !ds) return;
    std::vector<TBookmark> marks;
    if (!ds->IsEmpty()) {
        TDataSetWalkScope walk(ds);
        marks.reserve(static_cast<std::size_t>(ds->RecordCount()));
        for (ds->First(); !ds->Eof(); ds->Next()) marks.push_back(ds->Bookmark());
    }
    Selection()->ClearSelection();
    TBookmarkListEh* rows = SelectedRowBookmarks();
    for (const TBookmark& mark : marks) rows->InsertBookmark(mark);
    if (rows->Count() > 0) Selection()->SetSelectionType(gstRecordBookmarks);
    InvalidateGrid();
    SelectionChanged();
}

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
            {
                TValueScope exiting(inColExit_, true);
                ColExit();
            }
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
    if (!link->Active() || !ds || ds->IsEmpty() || (distance == 0 && !toEnd)) return;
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
                    // An anchor whose row is gone (deleted meanwhile) starts the extension anew.
                    if (!extending_ || !ds->BookmarkValid(selectionAnchor_)) {
                        if (toggleSelection_) SelectAllAsRows();
                        selectionAnchor_ = ds->Bookmark();
                        anchorOrder_ = ds->OrderGeneration();
                        selectSet_ = toggleSelection_ ? !rows->SelectedCurrentRow() : true;
                        rows->SetSelectedCurrentRow(selectSet_);
                        extending_ = true;
                    }
                    const int c = CompareBookmarksOf(ds, ds->Bookmark(), selectionAnchor_);
                    back = (step > 0 && c < 0) || (step < 0 && c > 0);
                    if (back) rows->SetSelectedCurrentRow(!selectSet_);
                }
            }
            if (link->MoveBy(step) == 0) break;
            if (multi && select && !back) rows->SetSelectedCurrentRow(selectSet_);
        }
        // The rows shown between the anchor and the current record take the state, also when the
        // order changed or the record moved (wheel, scroll bar) since the anchor was set.
        if (multi && select && extending_) SelectAnchorRange();
    } catch (...) {
        if (batch) ds->EnableControls();
        throw;
    }
    if (batch) ds->EnableControls();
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
