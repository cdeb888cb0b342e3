// The data grid's layout: columns and fixed columns, row heights from the fonts, the title row
// (plain, sized or multi-line with spanning groups), automatic fitting of column widths, the rows
// that fit with the footers at the bottom, the deferred layout, and keeping the grid's rows and
// scroll bars in step with the data set.
#include "DBGridEh.h"

#include "Encoding.h"

#include <algorithm>

namespace {

// Pairs a font's full metrics with the height of one sample string measured in that font.
struct TFontMeasure {
    int TextHeight = 0;
    TEXTMETRICW Tm{};
};

// The text metrics of `font` and the height of `sample` in it.
TFontMeasure MeasureFont(const TCustomFont* font, const String& sample) {
    const TTextMeasure measure(&PlatformFont(*font));
    TFontMeasure m;
    m.Tm = measure.Metrics();
    // The callers pass "Wg", whose glyphs reach both above and below the base line.
    m.TextHeight = measure.Extent(sample).cy;
    return m;
}

// The height `text` needs when wrapped into `width` pixels; upwards text needs its length.
int MeasureWrappedHeight(const TCustomFont* font, const String& text, int width, bool upward) {
    const TTextMeasure measure(&PlatformFont(*font));
    // For text set upwards the vertical space needed is the text's horizontal extent, so the width
    // limit is not used.
    return upward ? measure.Extent(text).cx : measure.WrappedHeight(text, width);
}

}  // namespace

// ---- Layout locks and the deferred layout -------------------------------------------------------------

void TCustomDBGridEh::DeferLayout() {
    // The queue is checked without removing anything, so at most one deferred layout message waits
    // at a time. The flag is set even when one is already queued. Without a window handle nothing
    // is queued.
    if (HandleAllocated()) {
        MSG queued;
        if (!PeekMessageW(&queued, WindowHandle(), kDeferredLayoutMessage, kDeferredLayoutMessage, PM_NOREMOVE))
            PostMessageW(WindowHandle(), kDeferredLayoutMessage, 0, 0);
        deferredLayoutQueued_ = true;
    }
    if (LayoutLock() > 0 || core_->UpdateLock() > 0) core_->ReleaseLayout();
}

void TCustomDBGridEh::WMDeferredLayout(TMessage& m) {
    m.Result = 0;
    // The flag is cleared first because this message is the queued one now being handled.
    deferredLayoutQueued_ = false;
    if (LayoutLock() == 0 && core_->UpdateLock() == 0) {
        RelayoutColumns();
        return;
    }
    // Still locked: once more later, leaving the locks to whoever holds them.
    MSG queued;
    // The message is posted again on each pass until the locks are released; the layout itself
    // waits until then.
    if (HandleAllocated() &&
        !PeekMessageW(&queued, WindowHandle(), kDeferredLayoutMessage, kDeferredLayoutMessage, PM_NOREMOVE)) {
        PostMessageW(WindowHandle(), kDeferredLayoutMessage, 0, 0);
        deferredLayoutQueued_ = true;
    }
}

// ---- The layout -------------------------------------------------------------------------------------------

void TCustomDBGridEh::InternalLayout() {
    // A loading or destroying grid, or one without columns, is not laid out.
    if (IsGridLoading() || (ComponentState() & csDestroying) || !Columns()) return;
    // Only a posted layout can be waiting in the queue (asking the queue costs a trip to the system).
    if (deferredLayoutQueued_ && HandleAllocated()) DropQueuedMessage(WindowHandle(), kDeferredLayoutMessage);
    deferredLayoutQueued_ = false;
    {
        // ColWidthsChanged and RowHeightsChanged look at this flag and skip their own reactions
        // while the layout sets widths and heights.
        TValueScope inProgress(layoutInProgress_, true);
        const TDBGridOptions options = Options();
        LayoutColumnCount(options);

        // Rows above the data.
        shapeTitleRows_ = HasTitleRow();
        shapeFilterRows_ = IsFilterRowVisible();
        // titleOffset_ counts the fixed rows above the data: 2 with both a title row and a filter
        // row, 0 with neither.
        titleOffset_ = shapeTitleRows_ + shapeFilterRows_;
        shapeFooterRows_ = FooterRowCount();

        // The row height comes before the title height and the row count, which use it.
        LayoutRowHeight(options);
        CalcTitleHeight();
        // The scroll style is settled before fitting because the horizontal bar changes the client
        // area that AutoFitColumns reads.
        SetLayoutScrollBars();
        UpdateTabStopsAndColWidths();
        if (AutoFitColWidths() && !IsGridDesigning() && HandleAllocated()) AutoFitColumns();
        // Explicit TitleLines or TitleHeight replace the height CalcTitleHeight gave.
        if (options.Contains(dgTitles) && (titleHeight_ > 0 || titleLines_ > 0))
            titleRowHeight_ = TitleLinesRowHeight(options);

        // Plain titles leave no leaves. A multi-line title sets titleRowHeight_ again from its
        // head tree.
        leaves_.clear();
        if (UseMultiTitle() && options.Contains(dgTitles))
            BuildHeadTree();
        else
            headTree_->Clear();

        // Tab stops and widths are taken again after fitting and the head tree may have changed
        // the columns.
        UpdateTabStopsAndColWidths();
        UpdateRowCount();
        SyncActiveRecord();
    }
    InvalidateGrid();
    UpdateFilterEditor(false);
}

// Columns bound to the fields, the indicator and the fixed columns.
void TCustomDBGridEh::LayoutColumnCount(TDBGridOptions options) {
    // The indicator, when shown, takes grid column 0, and the data columns follow it.
    indicatorOffset_ = options.Contains(dgIndicator) ? 1 : 0;
    core_->RebuildColumns();
    TDBGridColumnsEh* columns = Columns();
    const int count = columns->Count();
    std::vector<bool> visible(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) visible[static_cast<std::size_t>(i)] = columns->ColumnAt(i)->Visible();
    // At least one grid column remains even with no data columns.
    SetColCount(std::max(count + indicatorOffset_, 1));
    const bool countFrozen = DataLink()->Active() || columns->Customized();
    // The fixed count is capped one below ColCount so at least one column can scroll. With
    // ColCount 1 it is 0.
    SetFixedCols(std::min(CalcFixedColsEh(visible, frozenCols_, indicatorOffset_, countFrozen), ColCount() - 1));
}

// Row height from the grid's font and the row settings; the edit buttons' height and whether
// multi-line titles fit follow it.
void TCustomDBGridEh::LayoutRowHeight(TDBGridOptions options) {
    const TFontMeasure font = MeasureFont(Font(), "Wg");
    TRowHeightInputEh rows;
    rows.Flat = Flat();
    rows.RowLinesOn = options.Contains(dgRowLines);
    rows.GridLineWidth = GridLineWidth();
    rows.TextHeight = font.TextHeight;
    rows.FontHeight = font.Tm.tmHeight;
    rows.ExternalLeading = font.Tm.tmExternalLeading;
    rows.RowHeight = rowHeight_;
    rows.RowLines = rowLines_;
    rows.FitRowHeightToText = OptionsEh().Contains(dghFitRowHeightToText);
    // CalcRowHeightEh returns the settled row height and lines as well as the default height that
    // every row gets.
    const TRowHeightEh height = CalcRowHeightEh(rows);
    rowHeight_ = height.RowHeight;
    rowLines_ = height.RowLines;
    // The same height again would only put every row back to it (and the grid through a settle)
    // before UpdateRowCount gives each row its height.
    const int defaultHeight = std::max(height.DefaultRowHeight, 1);
    if (defaultHeight != DefaultRowHeight()) SetDefaultRowHeight(defaultHeight);
    // The button grows to the full row height once one and a half times its width, rounded up,
    // reaches the row height. Width 16 gives (48+1)/2=24, and a row of 18 then gives a button of
    // 18.
    editButtonHeight_ = (editButtonWidth_ * 3 + 1) / 2 >= DefaultRowHeight()
                            ? DefaultRowHeight()
                            : StandardEditButtonHeight(editButtonWidth_, Flat());
    // Multi-line title text fits only if one full line, with both leadings and the title margin,
    // is strictly lower than a row.
    multiLineFits_ = font.Tm.tmHeight + font.Tm.tmExternalLeading + font.Tm.tmInternalLeading + titleTextMargin_ <
                     DefaultRowHeight();
}

// A title row of TitleLines lines in the tallest title font (the grid's or a column's own), plus
// TitleHeight.
int TCustomDBGridEh::TitleLinesRowHeight(TDBGridOptions options) {
    TDBGridColumnsEh* columns = Columns();
    const TCustomFont* tallest = TitleFont();
    // The tallest font is searched by tmHeight among the grid's title font and the columns that
    // set their own title font.
    int tallestHeight = MeasureFont(tallest, "Wg").Tm.tmHeight;
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* column = columns->ColumnAt(i);
        if (!column->AssignedValues().Contains(cvTitleFont)) continue;
        const int h = MeasureFont(column->Title()->Font(), "Wg").Tm.tmHeight;
        if (h > tallestHeight) {
            tallestHeight = h;
            tallest = column->Title()->Font();
        }
    }
    const TFontMeasure title = MeasureFont(tallest, "Wg");
    // Two lines at tmHeight 16 with no external leading, TitleHeight 0 and row lines give
    // 2*16+0+0+2+1=35.
    return titleLines_ * title.Tm.tmHeight + title.Tm.tmExternalLeading + titleHeight_ + 2 +
           (options.Contains(dgRowLines) ? 1 : 0);
}

void TCustomDBGridEh::CalcTitleHeight() {
    if (!Options().Contains(dgTitles)) {
        titleRowHeight_ = 0;
        return;
    }
    // Here the sample's measured height is used, unlike the tmHeight of TitleLinesRowHeight, and
    // the title margin is added once.
    int tallest = MeasureFont(TitleFont(), "Wg").TextHeight;
    for (int i = 0; i < Columns()->Count(); ++i) {
        TColumnEh* column = Columns()->ColumnAt(i);
        if (column->AssignedValues().Contains(cvTitleFont))
            tallest = std::max(tallest, MeasureFont(column->Title()->Font(), "Wg").TextHeight);
    }
    titleRowHeight_ = tallest + titleTextMargin_;
}

void TCustomDBGridEh::BuildHeadTree() {
    const bool colLines = Options().Contains(dgColLines);
    std::vector<THeadLeafEh> leaves;
    for (int i = 0; i < Columns()->Count(); ++i) {
        TColumnEh* column = Columns()->ColumnAt(i);
        THeadLeafEh leaf;
        leaf.Caption = column->Title()->Caption();
        // A hidden column gets width -1 when column lines are drawn and 0 without them.
        leaf.Width = column->Visible() ? column->Width() : (colLines ? -1 : 0);
        // A column showing a sort marker has its caption indented by 16.
        leaf.Indent = column->Title()->SortMarker() != smNoneEh ? 16 : 0;
        leaf.Column = column;
        leaves.push_back(leaf);
    }
    // The line width between leaves counts only when column lines are drawn.
    leaves_ = BuildHeadTreeEh(headTree_.get(), leaves, titleRowHeight_, colLines ? GridLineWidth() : 0);
    // Each level's text with the title margin around it.
    const int total = LayoutHeadTreeEh(headTree_.get(), [this](const THeadTreeNode* node, const String& text, int width) {
        const TCustomFont* font = node->Column ? node->Column->Title()->Font() : TitleFont();
        const bool upward = node->Column && node->Column->Title()->Orientation() == tohVertical;
        return MeasureWrappedHeight(font, text, width, upward) + titleTextMargin_;
    });
    // 1 is taken off with dghFixed3D and 3 otherwise, but never below 1: a total of 40 gives 39 or
    // 37.
    titleRowHeight_ = std::max(total - (OptionsEh().Contains(dghFixed3D) ? 1 : 3), 1);
}

void TCustomDBGridEh::SetLayoutScrollBars() {
    TScrollStyle wanted = ssNone;
    // Only the horizontal bar is chosen here. It shows only for the grid's own visible bar, not an
    // external one, and never while autofit is in effect. The vertical bar is handled by
    // UpdateVertScrollBar.
    if (HorzScrollBar()->Visible() && !HorzScrollBar()->ExtScrollBar() && !(AutoFitColWidths() && !IsGridDesigning()))
        wanted = ssHorizontal;
    // The same style is not set again, so the client area is not resized for nothing.
    if (wanted == ScrollBars()) return;
    SetScrollBars(wanted);
    // Changing the style resizes the client area, so the vertical bar is applied again.
    UpdateVertScrollBar();
}

void TCustomDBGridEh::AutoFitColumns() {
    TDBGridColumnsEh* columns = Columns();
    // shown and fit run in step: index i in both, and in the widths returned, is the same visible
    // column.
    std::vector<TColumnEh*> shown;
    std::vector<TAutoFitColumnEh> fit;
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* column = columns->ColumnAt(i);
        if (!column->Visible()) continue;
        shown.push_back(column);
        TAutoFitColumnEh c;
        c.AutoFit = column->AutoFitColWidth();
        c.BaseWidth = column->AutoFitBaseWidth();
        c.Width = column->Width();
        c.MinWidth = column->MinWidth();
        c.MaxWidth = column->MaxWidth();
        fit.push_back(c);
    }
    // The vertical bar is settled first because its showing changes the ClientWidth read below.
    UpdateVertScrollBar();
    TAutoFitInputEh in;
    in.ClientWidth = ClientWidth();
    in.MinAutoFitWidth = minAutoFitWidth_;
    in.IndicatorWidth = indicatorOffset_ > 0 ? kIndicatorWidth : 0;
    in.ColLines = Options().Contains(dgColLines);
    in.Indicator = indicatorOffset_ > 0;
    const std::vector<int> widths = AutoFitWidthsEh(in, fit);
    // Width changes go out under one update. The catch still ends the update before passing the
    // exception on.
    columns->BeginUpdate();
    try {
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (fit[i].AutoFit && shown[i]->Width() != widths[i]) {
                // The base is read before SetWidth and written back after it, so a fitted width
                // never becomes the new base.
                const int base = shown[i]->AutoFitBaseWidth();
                shown[i]->SetWidth(widths[i]);
                shown[i]->SetAutoFitBaseWidth(base);  // the base stays what the user gave
            }
    } catch (...) {
        columns->EndUpdate();
        throw;
    }
    columns->EndUpdate();
}

// ---- Rows ---------------------------------------------------------------------------------------------------

void TCustomDBGridEh::UpdateRowCount() {
    // Keeps a row below the fixed ones before FixedRows is set to titleOffset_.
    if (RowCount() <= titleOffset_) SetRowCount(titleOffset_ + 1);
    if (FixedRows() != titleOffset_) SetFixedRows(titleOffset_);
    TGridRowsInputEh in;
    in.ClientHeight = ClientHeight();
    in.TitleRowHeight = titleRowHeight_;
    in.HasTitle = shapeTitleRows_ > 0;
    in.HasFilter = shapeFilterRows_ > 0;
    in.DefaultRowHeight = DefaultRowHeight();
    in.LineWidth = Options().Contains(dgRowLines) ? GridLineWidth() : 0;
    in.FooterRows = shapeFooterRows_;
    TGridDataLinkEh* link = DataLink();
    const bool active = link->Active() && HandleAllocated();
    int records = 1;
    if (active) {
        // The link buffers as many records as the rows fit, and RecordCount is read after that. An
        // empty data set still gets one data row.
        link->SetBufferCount(GridBufferCountEh(in));
        records = std::max(link->RecordCount(), 1);
    }
    const std::vector<int> heights = GridRowHeightsEh(in, records);
    const int oldCount = RowCount();
    const int newCount = static_cast<int>(heights.size());
    // The current row moves inside the new range before the grid is shrunk under it.
    if (Row() >= newCount) MoveColRow(Col(), newCount - 1, true, false);
    SetRowCount(newCount);
    // The rows take their heights first, then the grid settles once (scroll range, repaint, editor).
    const bool wasBatching = batchingRowHeights_;
    bool changed = false;
    {
        TValueScope batching(batchingRowHeights_, true);
        for (int r = 0; r < newCount; ++r)
            if (RowHeights(r) != heights[static_cast<std::size_t>(r)]) {
                SetRowHeights(r, heights[static_cast<std::size_t>(r)]);
                changed = true;
            }
    }
    if (changed && !wasBatching) RowHeightsChanged();
    if (active) SyncActiveRecord();
    // Only a change in the row count moves the scroll range.
    if (oldCount != newCount) UpdateVertScrollBar();
}

int TCustomDBGridEh::IsFilterRowVisible() const { return stFilter_ && stFilter_->Visible() ? 1 : 0; }

int TCustomDBGridEh::HasTitleRow() const { return Options().Contains(dgTitles) ? 1 : 0; }

void TCustomDBGridEh::SyncActiveRecord() {
    // A move made by the incremental search itself does not stop it.
    if (!incSearchMoving_) StopIncSearch();
    TGridDataLinkEh* link = DataLink();
    if (!link->Active() || !HandleAllocated() || IsGridLoading()) return;
    const int target = DataRowToGridRow(link->ActiveRecord());
    // An active record mapping outside the grid's data rows leaves the current row as it is.
    if (target >= RowCount() || target < FixedRows()) return;
    if (target != Row()) {
        if (!Options().Contains(dgAlwaysShowEditor)) HideEditor();
        const int oldRow = Row();
        MoveColRow(Col(), target, true, true);
        // The indicator marks the current record, so its cells in the old and new rows are
        // redrawn.
        if (indicatorOffset_ > 0) {
            InvalidateCell(0, oldRow);
            InvalidateCell(0, target);
        }
        InvalidateEditor();
    }
    // A field changed under the open editor shows; text typed and handed to the grid but not yet
    // written stays.
    if (!link->Modified()) RefreshEditorIfFieldChanged();
}

void TCustomDBGridEh::ScrollData(int distance) {
    if (!HandleAllocated()) return;
    TGridDataLinkEh* link = DataLink();
    const int oldRow = Row();
    // The footers and one row above them are not data rows. RowCount 15 with 2 footers gives
    // 15-1-3=11.
    const int lastDataRow = RowCount() - 1 - (shapeFooterRows_ > 0 ? shapeFooterRows_ + 1 : 0);
    // At or past that row the row count is worked out again, since the buffer may hold more
    // records.
    if (DataRowToGridRow(link->ActiveRecord()) >= lastDataRow) UpdateRowCount();
    const bool wasShown = VertScrollBar()->IsScrollBarVisible();
    UpdateVertScrollBar();
    // The bar appearing or disappearing changes the client width that the fitted columns depend
    // on, so a layout is deferred.
    if (wasShown != VertScrollBar()->IsScrollBarVisible() && AutoFitColWidths() && !IsGridDesigning()) DeferLayout();
    SyncActiveRecord();
    // A jump of a page or more shows new records in every row; the titles and footers stay.
    const bool everyRowChanged = distance != 0 && std::abs(distance) >= VisibleDataRowCount();
    if (!everyRowChanged) {
        InvalidateGridRow(oldRow);
        InvalidateGridRow(Row());
    }
    if (distance != 0) {
        HideEditor();
        const RECT area = ToWinRect(ScrolledRowsArea());
        if (everyRowChanged) {
            InvalidateRect(WindowHandle(), &area, FALSE);
        } else {
            const int lineWidth = Options().Contains(dgRowLines) ? GridLineWidth() : 0;
            // The data rows' pixels move instead of being redrawn. Distance 2 with rows of 18 and
            // a 1-pixel line scrolls by 2*19=38 pixels.
            ScrollWindowEx(WindowHandle(), 0, -distance * (DefaultRowHeight() + lineWidth), &area, &area, nullptr,
                           nullptr, SW_INVALIDATE);
            if (indicatorOffset_ > 0) InvalidateCol(0);
            InvalidateGridRow(Row());
            // The old current row's pixels now sit distance rows away from where they were, so
            // that row is redrawn too.
            InvalidateGridRow(oldRow - distance);
            // When any column hides duplicates, the first data row is redrawn as well.
            for (int i = 0; i < Columns()->Count(); ++i)
                if (Columns()->ColumnAt(i)->HideDuplicates()) {
                    InvalidateGridRow(titleOffset_);
                    break;
                }
        }
        // With dgAlwaysShowEditor the editor hidden for the scroll comes back on the new row.
        if (Options().Contains(dgAlwaysShowEditor)) ShowEditor();
    }
    // The footer rows are redrawn on every scroll.
    for (int i = 0; i < shapeFooterRows_; ++i) InvalidateGridRow(RowCount() - 1 - i);
    // The grid paints at once unless a layout lock is held.
    if (LayoutLock() == 0) Update();
}

TRect TCustomDBGridEh::ScrolledRowsArea() {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    const TRect client = ClientRect();
    int bottom = client.Bottom;
    if (shapeFooterRows_ > 0) {
        // With footers, the area ends at the top of the row just above them. If that row is not
        // shown, the area ends at the client bottom.
        const TRect filler = CellRect(0, RowCount() - shapeFooterRows_ - 1);
        if (!filler.IsEmpty()) bottom = filler.Top;
    }
    // The area starts below the fixed rows, so titles and the filter row never scroll.
    return TRect{client.Left, info.Vert.FixedBoundary, client.Right, bottom};
}

// ---- Scroll bars ----------------------------------------------------------------------------------------------

void TCustomDBGridEh::UpdateVertScrollBar() {
    // updatingVertScrollBar_ stops a call made while the bar is being applied from starting over.
    if (!HandleAllocated() || !vertScrollBar_ || updatingVertScrollBar_) return;
    TGridDataLinkEh* link = DataLink();
    TDataSet* ds = link->DataSet();
    TVertScrollInputEh in;
    in.LinkActive = link->Active() && ds;
    if (in.LinkActive) {
        in.Sequenced = SumList()->IsSequenced();
        in.RecordCount = SumList()->RecordCount();
        in.RecNo = SumList()->RecNo();
        in.VisibleDataRows = VisibleDataRowCount();
        in.Bof = ds->Bof();
        in.Eof = ds->Eof();
        // True for any data set state that comes after dsEdit in the state order.
        in.BeyondEdit = ds->State() > dsEdit;
        in.PreviousPos = lastVertInfo_.Pos;
    }
    const TVertScrollInfoEh info = CalcVertScrollInfoEh(in);
    const TScrollBarVisibleModeEh mode = vertScrollBar_->VisibleMode();
    TWinControl* external = vertScrollBar_->ExtScrollBar();
    const bool ownShows = vertScrollBar_->Visible() && !external;
    // A data set closed and opened again at once (a requery) keeps its bar: hiding and showing it
    // resizes the client area twice, and the columns with it. A closed data set's bar is settled once
    // the queued messages are read.
    if (!in.LinkActive && !applyClosedScrollBar_ && vertInfoApplied_ && lastOwnShows_ && ownShows &&
        mode == lastVisibleMode_ && !(lastVertInfo_ == info)) {
        MSG queued;
        if (!PeekMessageW(&queued, WindowHandle(), kDeferredScrollBarMessage, kDeferredScrollBarMessage, PM_NOREMOVE))
            PostMessageW(WindowHandle(), kDeferredScrollBarMessage, 0, 0);
        return;
    }
    // Nothing is applied when the info, the visible mode and whether the grid's own bar shows are
    // all unchanged.
    if (vertInfoApplied_ && info == lastVertInfo_ && mode == lastVisibleMode_ && ownShows == lastOwnShows_) return;
    vertInfoApplied_ = true;
    lastVertInfo_ = info;
    lastVisibleMode_ = mode;
    lastOwnShows_ = ownShows;
    // The flag is held for as long as the bar is being applied.
    TValueScope updating(updatingVertScrollBar_, true);
    ApplyVertScrollInfo(info, mode, ownShows, external);
}

// The grid's own bar (emptied when it does not show) and an external bar control get the settled
// range, page and position.
void TCustomDBGridEh::ApplyVertScrollInfo(const TVertScrollInfoEh& info, TScrollBarVisibleModeEh mode, bool ownShows,
                                          TWinControl* external) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // When the grid's own bar does not show, the range, page and position stay zero. With
    // sbAlwaysShowEh the bar stays, disabled, when there is nothing to scroll.
    if (ownShows) {
        si.nMin = info.Min;
        si.nMax = info.Max;
        si.nPage = static_cast<UINT>(info.Page);
        si.nPos = info.Pos;
        if (mode == sbAlwaysShowEh) si.fMask |= SIF_DISABLENOSCROLL;
    }
    SetScrollInfo(WindowHandle(), SB_VERT, &si, TRUE);
    if (external && external->HandleAllocated()) {
        SCROLLINFO ext{};
        ext.cbSize = sizeof ext;
        // The external bar gets its page set to 0 first, then the range and position, and its real
        // page last.
        ext.fMask = SIF_PAGE;
        SetScrollInfo(external->WindowHandle(), SB_CTL, &ext, TRUE);
        ext.fMask = SIF_RANGE | SIF_POS;
        ext.nMin = info.Min;
        ext.nMax = info.Max;
        ext.nPos = info.Pos;
        SetScrollInfo(external->WindowHandle(), SB_CTL, &ext, TRUE);
        ext.fMask = SIF_PAGE;
        ext.nPage = static_cast<UINT>(info.Page);
        SetScrollInfo(external->WindowHandle(), SB_CTL, &ext, TRUE);
    }
}

void TCustomDBGridEh::WMDeferredScrollBar(TMessage& m) {
    m.Result = 0;
    // With the flag set, UpdateVertScrollBar no longer postpones, so the closed data set's bar is
    // settled now.
    TValueScope applying(applyClosedScrollBar_, true);
    UpdateVertScrollBar();
}

void TCustomDBGridEh::UpdateHorzScrollBar() {
    if (!horzScrollBar_) return;
    TWinControl* external = horzScrollBar_->ExtScrollBar();
    // Only an external bar is updated here; both it and the grid need window handles.
    if (!external || !external->HandleAllocated() || !HandleAllocated()) return;
    const int fixed = FixedCols();
    const int maxLeft = MaxLeftCol();
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // The position is scaled into 0..127. LeftCol 5 with FixedCols 1 and MaxLeftCol 9 gives
    // MulDivEh(4,127,8), about the middle. Without room to scroll the range and position are 0.
    si.nMax = maxLeft > fixed ? 127 : 0;
    si.nPage = static_cast<UINT>(VisibleColCount());
    si.nPos = maxLeft > fixed ? MulDivEh(LeftCol() - fixed, 127, maxLeft - fixed) : 0;
    SetScrollInfo(external->WindowHandle(), SB_CTL, &si, TRUE);
}

void TCustomDBGridEh::UpdateScrollBar(int bar) {
    if (bar == SB_VERT)
        UpdateVertScrollBar();
    else
        TCustomGrid::UpdateScrollBar(bar);
}

// ---- Reactions of the platform grid ---------------------------------------------------------------------------

void TCustomDBGridEh::ColWidthsChanged() {
    // Widths set by the layout itself are not copied back into the columns.
    if (layoutInProgress_) {
        TCustomGrid::ColWidthsChanged();
        return;
    }
    TDBGridColumnsEh* columns = Columns();
    // The columns follow the grid only when the link is active or they were customized, and only
    // if a layout can begin.
    if (columns && (DataLink()->Active() || columns->Customized()) && TryBeginLayout()) {
        stFilter_->BeginUpdate();
        try {
            // Only columns that have a grid column are visited.
            const int count = std::min(columns->Count(), ColCount() - indicatorOffset_);
            for (int i = 0; i < count; ++i) {
                const int gridCol = DataColToGridCol(i);
                TColumnEh* column = columns->ColumnAt(i);
                const int width = ColWidths(gridCol);
                // A dragged width outside the column's bounds is put back within them.
                if (column->Visible() && width > 0 && column->BoundedWidth(width) != width)
                    SetColWidths(gridCol, column->BoundedWidth(width));
            }
            const bool autoFit = AutoFitColWidths() && !IsGridDesigning();
            // The widths are copied back into the columns. Under autofit, the first changed
            // column's base width is adjusted instead, and the loop stops there.
            for (int i = 0; i < count; ++i) {
                TColumnEh* column = columns->ColumnAt(i);
                if (!column->Visible()) continue;
                const int width = ColWidths(DataColToGridCol(i));
                const int old = column->Width();
                if (!autoFit) {
                    if (width != old) column->SetWidth(width);
                    continue;
                }
                if (width == old) continue;
                // The change comes out of all visible fitted columns to the right, in proportion.
                // With rest 300, old 100 and width 130, each base is scaled by
                // (300+100-130)/300=0.9, so a base of 100 becomes 90.
                if (OptionsEh().Contains(dghResizeWholeRightPart)) {
                    if (column->AutoFitColWidth())
                        column->SetAutoFitBaseWidth(MulDivEh(column->AutoFitBaseWidth(), width, std::max(old, 1)));
                    else
                        column->SetWidth(width);
                    int rest = 0;
                    for (int k = i + 1; k < count; ++k)
                        if (columns->ColumnAt(k)->Visible() && columns->ColumnAt(k)->AutoFitColWidth())
                            rest += columns->ColumnAt(k)->Width();
                    rest = std::max(rest, 1);
                    for (int k = i + 1; k < count; ++k) {
                        TColumnEh* right = columns->ColumnAt(k);
                        if (!right->Visible() || !right->AutoFitColWidth()) continue;
                        right->SetAutoFitBaseWidth(MulDivEh(rest + old - width, right->AutoFitBaseWidth(), rest));
                    }
                } else if (column->AutoFitColWidth()) {
                    // Otherwise only the next visible column gives up or takes back the
                    // difference. With base 100 and a width going from 100 to 120 the base becomes
                    // 120, and the next base loses 20, but not below 0.
                    const int oldBase = column->AutoFitBaseWidth();
                    const int newBase = MulDivEh(oldBase, width, std::max(old, 1));
                    column->SetAutoFitBaseWidth(newBase);
                    for (int k = i + 1; k < count; ++k) {
                        TColumnEh* next = columns->ColumnAt(k);
                        if (!next->Visible()) continue;
                        next->SetAutoFitBaseWidth(std::max(0, next->AutoFitBaseWidth() + oldBase - newBase));
                        break;
                    }
                } else {
                    column->SetWidth(width);
                }
                break;  // one column changes at a time
            }
        } catch (...) {
            stFilter_->EndUpdate();
            EndLayout();
            throw;
        }
        stFilter_->EndUpdate();
        EndLayout();
    }
    TCustomGrid::ColWidthsChanged();
    InvalidateEditor();
    if (OnColWidthsChanged) OnColWidthsChanged(this);
    UpdateHorzScrollBar();
    UpdateFilterEditor(false);
}

void TCustomDBGridEh::RowHeightsChanged() {
    if (batchingRowHeights_) return;
    // A row the user dragged to a new height sets rowHeight_ for all rows. rowLines_ 0 keeps that
    // pixel height, and the relayout gives it to every row.
    if (!layoutInProgress_ && GridState() == gsRowSizing && rowSizingAllowed_) {
        const int lastData = RowCount() - 1 - (shapeFooterRows_ > 0 ? shapeFooterRows_ + 1 : 0);
        for (int r = titleOffset_; r <= lastData; ++r)
            if (RowHeights(r) != DefaultRowHeight()) {
                rowHeight_ = RowHeights(r);
                rowLines_ = 0;
                RelayoutColumns();
                break;
            }
    }
    if (!layoutInProgress_) UpdateVertScrollBar();
    TCustomGrid::RowHeightsChanged();
}

void TCustomDBGridEh::ColumnMoved(int fromIndex, int toIndex) {
    // Grid indices become data indices. A move that touches a non-data column, such as the
    // indicator, goes to the base grid.
    const int from = GridColToDataCol(fromIndex);
    const int to = GridColToDataCol(toIndex);
    TDBGridColumnsEh* columns = Columns();
    if (from < 0 || to < 0 || from >= columns->Count() || to >= columns->Count()) {
        TCustomGrid::ColumnMoved(fromIndex, toIndex);
        return;
    }
    // The filter being edited stays with its column wherever the columns go.
    TColumnEh* filtered = filterCol_ >= 0 && filterCol_ < columns->Count() ? columns->ColumnAt(filterCol_) : nullptr;
    auto followFilter = [&] {
        // The filter index follows only while the column still belongs to this collection. This
        // runs on the failing path too.
        if (filtered && filtered->Collection() == columns) filterCol_ = filtered->Index();
    };
    stFilter_->BeginUpdate();
    try {
        columns->ColumnAt(from)->SetIndex(to);
        followFilter();
        // The handler gets data column indices, not grid column indices.
        if (OnColumnMoved) OnColumnMoved(this, from, to);
    } catch (...) {
        followFilter();
        stFilter_->EndUpdate();
        throw;
    }
    stFilter_->EndUpdate();
    UpdateFilterEditor(false);
}

void TCustomDBGridEh::TopLeftChanged() {
    // The title and filter rows are redrawn only when the view reaches or leaves the leftmost
    // scroll position.
    const bool atLeft = LeftCol() == FixedCols();
    if (atLeft != atLeftEdge_) {
        atLeftEdge_ = atLeft;
        for (int r = 0; r < titleOffset_ && r < RowCount(); ++r) InvalidateRow(r);
    }
    TCustomGrid::TopLeftChanged();
    UpdateHorzScrollBar();
    UpdateFilterEditor(false);
}

void TCustomDBGridEh::WMSize(TMessage&) {
    if (LayoutLock() > 0) return;  // the layout under way sees the new size
    UpdateColumnWidthsLayout();
}

void TCustomDBGridEh::UpdateColumnWidthsLayout() {
    // Without autofit a new size only changes which rows fit and the bars. With autofit every
    // column is laid out again.
    if (!AutoFitColWidths() || IsGridDesigning()) {
        UpdateRowCount();
        UpdateVertScrollBar();
        UpdateFilterEditor(false);
    } else {
        RelayoutColumns();
        InvalidateEditor();
    }
    UpdateHorzScrollBar();
}
