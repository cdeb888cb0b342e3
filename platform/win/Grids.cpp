// The platform grid and its in-place editor; Grids.md is the contract.
#include "Grids.h"

#include <algorithm>

TLogChannel LogGrid("grid");

namespace {

// Sizing spots reach this far on both sides of a line.
constexpr int kSizingMargin = 3;
// Milliseconds between the WM_TIMER ticks that drive TimedScroll while a drag selects cells or
// moves a column or row, since SetTimer takes its period in milliseconds.
constexpr UINT kScrollInterval = 60;

// True only for Shift without Ctrl or Alt: MouseDown extends a range on a plain Shift-click only,
// while KeyDown looks at Shift alone, so Ctrl+Shift with a key still extends.
bool IsShiftOnly(TShiftState shift) {
    return shift.Contains(ssShift) && !shift.Contains(ssCtrl) && !shift.Contains(ssAlt);
}

// Runs `draw` on the control's canvas outside of painting, then lets go of the DC.
template <class F>
void DrawOutsidePaint(TCustomControl* control, F&& draw) {
    // Without a window handle there is no DC to draw on, so nothing is drawn and the pen is not
    // touched.
    if (!control->HandleAllocated())
        return;
    TCanvas* canvas = control->Canvas();
    // The callers switch the pen to an inverting or XOR mode and other widths; the pen is copied
    // here and put back on both the normal and the exception path, so the next Paint never draws
    // with that pen.
    TPen saved;
    saved.Assign(canvas->Pen());
    try {
        draw(*canvas);
    } catch (...) {
        canvas->Pen()->Assign(&saved);
        // Only a TControlCanvas holds a DC taken outside WM_PAINT; any other canvas keeps its
        // handle.
        if (auto* own = dynamic_cast<TControlCanvas*>(canvas))
            own->FreeHandle();
        throw;
    }
    canvas->Pen()->Assign(&saved);
    if (auto* own = dynamic_cast<TControlCanvas*>(canvas))
        own->FreeHandle();
}

// The pixel span [p0, p1) of the cells lo..hi that are shown on one axis.
bool ShownSpan(const TGridAxisDrawInfo& info, std::span<const int> extents, int lo, int hi, int& p0, int& p1) {
    // Walks the cells in screen order and unions the spans of those within lo..hi, each span
    // running to the start of the next cell. For example, if cell 2 is scrolled out, cells 3 and 4
    // are shown, and lo..hi is 2..4, then only cells 3 and 4 add to the span. It returns false
    // when no cell of the range is on screen, and the caller then invalidates nothing.
    bool any = false;
    auto take = [&](int cell, int start) {
        if (cell < lo || cell > hi)
            return;
        const int end = start + GridCellAdvance(extents, cell, info.EffectiveLineWidth);
        if (!any) {
            p0 = start;
            p1 = end;
            any = true;
        } else {
            p0 = std::min(p0, start);
            p1 = std::max(p1, end);
        }
    };
    const int count = static_cast<int>(extents.size());
    int pos = 0;
    // Fixed cells always sit first, starting at pixel 0.
    for (int i = 0; i < info.FixedCellCount && i < count; ++i) {
        take(i, pos);
        pos += GridCellAdvance(extents, i, info.EffectiveLineWidth);
    }
    // The scrolled part starts at FixedBoundary with FirstGridCell; cells between the fixed ones
    // and FirstGridCell are scrolled out and are never taken.
    pos = info.FixedBoundary;
    // Stops at GridExtent, so cells past the client edge add nothing.
    for (int i = info.FirstGridCell; i < count && pos < info.GridExtent; ++i) {
        take(i, pos);
        pos += GridCellAdvance(extents, i, info.EffectiveLineWidth);
    }
    return any;
}

}  // namespace

// ---- TInplaceEdit -----------------------------------------------------------------------------------

TInplaceEdit::TInplaceEdit(TComponent* owner) : TCustomMaskEdit(owner), grid_(dynamic_cast<TCustomGrid*>(owner)) {
    // grid_ is null when the owner is not a TCustomGrid; every method below then skips the grid
    // calls and leaves keys to the edit. The editor is also hidden at design time.
    SetControlStyle(ControlStyle() + TControlStyle{csNoDesignVisible});
    // The editor starts hidden; Move shows it the first time it is given a cell rectangle, and
    // shown_ records that.
    SetVisible(false);
    SetTabStop(false);
    SetParentColor(false);
}

void TInplaceEdit::CreateParams(TCreateParams& params) {
    inherited::CreateParams(params);
    // With no client edge and no border, the editor fills the cell rectangle exactly. Dropping
    // WS_TABSTOP keeps dialog Tab navigation from stopping on it, and ES_AUTOHSCROLL lets text
    // wider than the cell scroll instead of stopping input.
    params.ExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
    params.Style &= ~static_cast<DWORD>(WS_BORDER | WS_TABSTOP);
    params.Style |= ES_AUTOHSCROLL;
}

void TInplaceEdit::Dispatch(TMessage& m) {
    // Claims arrows, characters and all keys from the dialog manager, so the keys reach KeyDown
    // below. Tab is claimed only with goTabs; otherwise it moves the focus out of the grid. The
    // message is answered here and not passed on.
    if (m.Msg == WM_GETDLGCODE) {
        m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
        if (grid_ && grid_->Options().Contains(goTabs))
            m.Result |= DLGC_WANTTAB;
        return;
    }
    inherited::Dispatch(m);
}

void TInplaceEdit::SendToGrid(WORD& key, TShiftState shift) {
    if (!grid_)
        return;
    // The grid's own KeyDown handles the key as if the grid had the focus. Zeroing the key
    // afterwards stops the edit control from acting on it too.
    grid_->KeyDown(key, shift);
    key = 0;
}

void TInplaceEdit::KeyDown(WORD& key, TShiftState shift) {
    // The masked edit sees the key first; a key it took comes back as 0 and is left alone.
    inherited::KeyDown(key, shift);
    if (key == 0 || !grid_)
        return;
    const bool ctrl = shift.Contains(ssCtrl);
    switch (key) {
    // Vertical moves, page keys and Esc always belong to the grid, even in the middle of the text.
    case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT: case VK_ESCAPE:
        return SendToGrid(key, shift);
    case VK_TAB:
        // Alt+Tab is left to the system.
        if (!shift.Contains(ssAlt))
            SendToGrid(key, shift);
        return;
    case VK_HOME: case VK_END:
        // Plain Home and End move the caret in the text; only Ctrl+Home and Ctrl+End move the
        // current cell.
        if (ctrl)
            SendToGrid(key, shift);
        return;
    case VK_LEFT:
        // Left leaves the cell only from caret position 0 with nothing selected. Otherwise it
        // moves the caret.
        if (SelStart() == 0 && SelLength() == 0)
            SendToGrid(key, shift);
        return;
    case VK_RIGHT: {
        // The length comes from the wide form of the text, the unit the Windows edit control
        // counts its caret in. With text "abc", the caret at 3 and nothing selected, Right goes to
        // the grid and moves to the next column.
        const int length = static_cast<int>(ToWide(Text()).size());
        if (SelLength() == 0 && SelStart() >= length)
            SendToGrid(key, shift);
        return;
    }
    default:
        return;
    }
}

void TInplaceEdit::KeyPress(wchar_t& key) {
    // Characters taken by the masked edit come back as 0.
    inherited::KeyPress(key);
    if (key == 0 || !grid_)
        return;
    // Enter is passed to the grid's KeyPress, which may toggle editor mode, and is then eaten by
    // the edit.
    if (key == L'\r') {
        grid_->KeyPress(key);
        key = 0;
        return;
    }
    // Esc (27) and Tab are dropped here because their KeyDown has already gone to the grid.
    if (key == 27 || key == L'\t') {
        key = 0;
        return;
    }
    // Only printable characters are vetoed by the grid's CanEditAcceptKey or CanEditModify.
    // Control characters such as Backspace (8) pass, so deleting is not blocked by these checks.
    if (key >= 32 && (!grid_->CanEditAcceptKey(key) || !grid_->CanEditModify()))
        key = 0;
}

void TInplaceEdit::CMExit(TMessage& m) {
    // Not the masked edit's check: the grid checks when it takes the text.
    TCustomEdit::CMExit(m);
}

// Loads the grid's current cell into the editor: its mask, its length limit and its text. The grid
// calls this whenever the editor must show another cell or drop what was typed.
void TInplaceEdit::UpdateContents() {
    if (!grid_)
        return;
    const int aCol = grid_->Col();
    const int aRow = grid_->Row();
    // The window first: the modified flag cleared below must be the window's own, or the editor's
    // first text would count as typed by the person.
    HandleNeeded();
    // The text is emptied before the new mask goes in, so the previous cell's text never stands
    // under the next cell's mask.
    SetText(String());
    SetEditMask(grid_->GetEditMask(aCol, aRow));
    // A negative limit from GetEditLimit is raised to 0 before it reaches SetMaxLength.
    SetMaxLength(std::max(grid_->GetEditLimit(), 0));
    SetText(grid_->GetEditText(aCol, aRow));
    // With Modified cleared, the grid's UpdateText writes nothing back until the person types.
    SetModified(false);
}

// Places the editor on the given cell rectangle, showing it on the first call after it was hidden.
void TInplaceEdit::Move(const TRect& r) {
    SetBounds(r.Left, r.Top, r.Width(), r.Height());
    if (!shown_) {
        shown_ = true;
        SetVisible(true);
    }
    BoundsChanged();
}

// Hiding twice does nothing, because shown_ is already false.
void TInplaceEdit::HideEditor() {
    if (!shown_)
        return;
    shown_ = false;
    // Focus goes to the grid window before the editor is hidden, so the keyboard focus stays with
    // the grid instead of being lost with the hidden window.
    if (Focused() && grid_ && grid_->HandleAllocated())
        ::SetFocus(grid_->Handle());
    SetVisible(false);
}

void TInplaceEdit::Deselect() {
    const auto length = static_cast<WPARAM>(ToWide(Text()).size());
    // Start and end both set to the text length put the caret after the last character with
    // nothing selected.
    Perform(EM_SETSEL, length, static_cast<LPARAM>(length));
}

// ---- TCustomGrid: construction and properties --------------------------------------------------------

TCustomGrid::TCustomGrid(TComponent* owner) : TCustomControl(owner) {
    // The style is set whole, replacing the inherited flags rather than adding to them.
    SetControlStyle(TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks, csClickEvents});
    // A new grid has 5 columns and 5 rows. colWidths_ and tabStops_ hold one entry per column and
    // rowHeights_ one per row; every method that changes the counts or moves a column or row keeps
    // these lists in step.
    colWidths_.assign(5, defaultColWidth_);
    rowHeights_.assign(5, defaultRowHeight_);
    tabStops_.assign(5, true);
    SetBounds(0, 0, 320, 120);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
}

TCustomGrid::~TCustomGrid() = default;

// Throws EInvalidArgument naming the axis and the valid range. For example, index 5 with count 5
// reports "Column index 5 … is outside 0..4"; with count 0 the range reads 0..-1.
void TCustomGrid::CheckCellIndex(int index, int count, const char* what) const {
    if (index < 0 || index >= count)
        throw EInvalidArgument(String(what) + " index " + std::to_string(index) + " of '" + Name() +
                               "' is outside 0.." + std::to_string(count - 1));
}

void TCustomGrid::ResizeAxis(std::vector<int>& extents, int count, int defaultExtent) {
    // New trailing entries take defaultExtent; shrinking drops entries from the end.
    extents.resize(static_cast<std::size_t>(count), defaultExtent);
}

// Pulls the current cell, the anchor and the top-left cell back into range after a count, a size
// or an option changed. It is called from nearly every setter.
void TCustomGrid::ClampCurrent() {
    const int cols = ColCount();
    const int rows = RowCount();
    auto clampCell = [&](TGridCoord& c) {
        // Keeps both cells out of the fixed area. The std::max keeps std::clamp's lower bound no
        // greater than its upper bound.
        c.X = std::clamp(c.X, fixedCols_, std::max(fixedCols_, cols - 1));
        c.Y = std::clamp(c.Y, fixedRows_, std::max(fixedRows_, rows - 1));
    };
    clampCell(current_);
    clampCell(anchor_);
    const TGridCoord oldTopLeft = topLeft_;
    // The top-left cell may not scroll past MaxLeftCol or MaxTopRow. When the grid grows or the
    // cells shrink so that everything fits, the view scrolls back toward the fixed cells.
    topLeft_.X = std::clamp(topLeft_.X, fixedCols_, std::max(fixedCols_, MaxLeftCol()));
    topLeft_.Y = std::clamp(topLeft_.Y, fixedRows_, std::max(fixedRows_, MaxTopRow()));
    // The redraw and the TopLeftChanged hook happen only when the view really moved.
    if (!(topLeft_ == oldTopLeft)) {
        InvalidateGrid();
        TopLeftChanged();
    }
}

void TCustomGrid::SetColCount(int value) {
    // A grid keeps at least one column; zero or a negative count throws before anything changes.
    if (value < 1)
        throw EInvalidArgument("ColCount of '" + Name() + "' must be at least 1: " + std::to_string(value));
    const int oldCols = ColCount();
    if (value == oldCols)
        return;
    // Hiding first runs UpdateText, so a pending edit is written to its cell before that column
    // can disappear.
    HideEditor();
    ResizeAxis(colWidths_, value, defaultColWidth_);
    // New columns are tab stops by default.
    tabStops_.resize(static_cast<std::size_t>(value), true);
    // Lowers the fixed count so at least one column stays non-fixed: with 3 fixed columns and a
    // new count of 2, one fixed column remains.
    if (fixedCols_ >= value)
        fixedCols_ = value - 1;
    ClampCurrent();
    // SizeChanged receives the counts from before the change.
    SizeChanged(oldCols, RowCount());
    UpdateScrollRange();
    InvalidateGrid();
}

void TCustomGrid::SetRowCount(int value) {
    if (value < 1)
        throw EInvalidArgument("RowCount of '" + Name() + "' must be at least 1: " + std::to_string(value));
    const int oldRows = RowCount();
    if (value == oldRows)
        return;
    // Unlike SetColCount, the editor is only closed when its row is about to be removed.
    if (current_.Y >= value)
        HideEditor();
    ResizeAxis(rowHeights_, value, defaultRowHeight_);
    // Lowers the fixed row count so at least one row stays non-fixed, as for columns.
    if (fixedRows_ >= value)
        fixedRows_ = value - 1;
    ClampCurrent();
    SizeChanged(ColCount(), oldRows);
    UpdateScrollRange();
    InvalidateGrid();
}

void TCustomGrid::SetFixedCols(int value) {
    // The valid range is 0..ColCount-1, so at least one column stays scrollable; with 5 columns, 0
    // to 4 are accepted. This throws EInvalidOperation, not EInvalidArgument.
    if (value < 0 || value >= ColCount())
        throw EInvalidOperation("FixedCols of '" + Name() + "' must be from 0 to ColCount - 1 (" +
                                std::to_string(ColCount() - 1) + "): " + std::to_string(value));
    if (value == fixedCols_)
        return;
    // Changing the fixed area closes the editor, writing its text first.
    HideEditor();
    fixedCols_ = value;
    ClampCurrent();
    UpdateScrollRange();
    InvalidateGrid();
}

void TCustomGrid::SetFixedRows(int value) {
    // Same range rule as SetFixedCols, checked against the row count.
    if (value < 0 || value >= RowCount())
        throw EInvalidOperation("FixedRows of '" + Name() + "' must be from 0 to RowCount - 1 (" +
                                std::to_string(RowCount() - 1) + "): " + std::to_string(value));
    if (value == fixedRows_)
        return;
    HideEditor();
    fixedRows_ = value;
    ClampCurrent();
    UpdateScrollRange();
    InvalidateGrid();
}

void TCustomGrid::SetDefaultColWidth(int value) {
    // The call does nothing only when the default already equals value and every column already
    // has that width.
    const bool uniform = std::all_of(colWidths_.begin(), colWidths_.end(), [&](int w) { return w == value; });
    if (value == defaultColWidth_ && uniform)
        return;
    defaultColWidth_ = value;
    // Every column takes the new width, including columns sized one by one: with a default of 64
    // and one column at 100, SetDefaultColWidth(64) resets that column to 64.
    std::fill(colWidths_.begin(), colWidths_.end(), value);
    ColWidthsChanged();
}

void TCustomGrid::SetDefaultRowHeight(int value) {
    // Same rule as SetDefaultColWidth, for rows.
    const bool uniform = std::all_of(rowHeights_.begin(), rowHeights_.end(), [&](int h) { return h == value; });
    if (value == defaultRowHeight_ && uniform)
        return;
    defaultRowHeight_ = value;
    // Every row takes the new height, including rows sized one by one.
    std::fill(rowHeights_.begin(), rowHeights_.end(), value);
    RowHeightsChanged();
}

int TCustomGrid::ColWidths(int index) const {
    // Throws for an index outside 0..ColCount-1.
    CheckCellIndex(index, ColCount(), "Column");
    return colWidths_[static_cast<std::size_t>(index)];
}

void TCustomGrid::SetColWidths(int index, int value) {
    // The width itself is not checked. A width of 0 or less hides the column: CellRect clamps it
    // to 0, PaintCells skips it, and Tab never stops on it.
    CheckCellIndex(index, ColCount(), "Column");
    int& width = colWidths_[static_cast<std::size_t>(index)];
    // An unchanged width skips the relayout.
    if (width == value)
        return;
    width = value;
    ColWidthsChanged();
}

int TCustomGrid::RowHeights(int index) const {
    CheckCellIndex(index, RowCount(), "Row");
    return rowHeights_[static_cast<std::size_t>(index)];
}

void TCustomGrid::SetRowHeights(int index, int value) {
    // As for columns, the height is not checked, and a height of 0 or less hides the row from
    // painting.
    CheckCellIndex(index, RowCount(), "Row");
    int& height = rowHeights_[static_cast<std::size_t>(index)];
    if (height == value)
        return;
    height = value;
    RowHeightsChanged();
}

void TCustomGrid::SetGridLineWidth(int value) {
    // A negative width is stored as 0, which draws no lines.
    value = std::max(value, 0);
    if (value == gridLineWidth_)
        return;
    gridLineWidth_ = value;
    // The line width changes every cell position, so the view is clamped, the scroll bars are
    // updated and the editor is moved before the redraw.
    ClampCurrent();
    UpdateScrollRange();
    PlaceEditor();
    InvalidateGrid();
}

bool TCustomGrid::TabStops(int index) const {
    CheckCellIndex(index, ColCount(), "Column");
    return tabStops_[static_cast<std::size_t>(index)];
}

void TCustomGrid::SetTabStops(int index, bool value) {
    // The flag is read only by MoveByTabKey.
    CheckCellIndex(index, ColCount(), "Column");
    tabStops_[static_cast<std::size_t>(index)] = value;
}

// Shared follow-up after any width change: clamp the view, update the bars, redraw, and move the
// editor to the current cell's new rectangle.
void TCustomGrid::ColWidthsChanged() {
    ClampCurrent();
    UpdateScrollRange();
    InvalidateGrid();
    PlaceEditor();
}

void TCustomGrid::RowHeightsChanged() {
    ClampCurrent();
    UpdateScrollRange();
    InvalidateGrid();
    PlaceEditor();
}

void TCustomGrid::SetOptions(TGridOptions value) {
    // Row select and an always-shown editor exclude each other; goAlwaysShowEditor is dropped
    // before the comparison, so setting both equals setting goRowSelect alone.
    if (value.Contains(goRowSelect))
        value.Exclude(goAlwaysShowEditor);
    if (value == options_)
        return;
    const TGridOptions old = options_;
    options_ = value;
    // Without goEditing, or with row select, no editor may stay open; HideEditor writes its text
    // first.
    if (!value.Contains(goEditing) || value.Contains(goRowSelect))
        HideEditor();
    // The anchor collapses onto the current cell when row select is switched on or off, or when
    // range select is off, leaving a one-cell or one-row selection.
    if (value.Contains(goRowSelect) != old.Contains(goRowSelect) || !value.Contains(goRangeSelect))
        anchor_ = current_;
    ClampCurrent();
    UpdateScrollRange();
    InvalidateGrid();
    // The editor opens at once only when goAlwaysShowEditor was just switched on and a window
    // exists. Otherwise an open editor is only moved to fit the new layout.
    if (value.Contains(goAlwaysShowEditor) && !old.Contains(goAlwaysShowEditor) && HandleAllocated())
        ShowEditor();
    else
        PlaceEditor();
}

void TCustomGrid::SetScrollBars(TScrollStyle value) {
    if (value == scrollBars_)
        return;
    scrollBars_ = value;
    // The scroll bar style bits are read only by CreateParams when the window is created, so the
    // window is recreated.
    RecreateWnd();
}

void TCustomGrid::SetBorderStyle(TFormBorderStyle value) {
    // Only bsNone and bsSingle are accepted; any other value throws before anything changes.
    if (value != bsNone && value != bsSingle)
        throw EInvalidArgument("BorderStyle of '" + Name() + "' must be bsNone or bsSingle");
    if (value == borderStyle_)
        return;
    borderStyle_ = value;
    // The border is WS_EX_CLIENTEDGE, set in CreateParams, so it takes effect only in a new
    // window.
    RecreateWnd();
}

void TCustomGrid::SetFixedColor(TColor value) {
    if (value == fixedColor_)
        return;
    fixedColor_ = value;
    // Only the look changes, so a redraw is enough.
    InvalidateGrid();
}

void TCustomGrid::SetDefaultDrawing(bool value) {
    if (value == defaultDrawing_)
        return;
    defaultDrawing_ = value;
    InvalidateGrid();
}

// ---- Geometry -----------------------------------------------------------------------------------------

int TCustomGrid::HorzLineWidth() const {
    // The width added after each column on the horizontal axis, which is the width of the vertical
    // lines. It is 0 unless goFixedVertLine or goVertLine is set.
    return options_.Contains(goFixedVertLine) || options_.Contains(goVertLine) ? gridLineWidth_ : 0;
}

int TCustomGrid::VertLineWidth() const {
    // The width added after each row on the vertical axis, which is the width of the horizontal
    // lines. It is 0 unless goFixedHorzLine or goHorzLine is set.
    return options_.Contains(goFixedHorzLine) || options_.Contains(goHorzLine) ? gridLineWidth_ : 0;
}

void TCustomGrid::CalcDrawInfo(TGridDrawInfo& info) {
    // Works out both axes' layout for the current client area.
    const TRect client = ClientRect();
    CalcDrawInfoXY(info, client.Width(), client.Height());
}

void TCustomGrid::CalcDrawInfoXY(TGridDrawInfo& info, int width, int height) {
    // Each axis is laid out from its extents, its fixed count, its first scrolled cell, its line
    // width and the pixels available.
    info.Horz = CalcGridAxis(ColSpan(), fixedCols_, topLeft_.X, HorzLineWidth(), width);
    info.Vert = CalcGridAxis(RowSpan(), fixedRows_, topLeft_.Y, VertLineWidth(), height);
}

int TCustomGrid::MaxLeftCol() {
    // The largest left column that can be scrolled to; ClampCurrent, MoveTopLeft and
    // UpdateScrollBar use it as the bound.
    return GridMaxFirstCell(ColSpan(), fixedCols_, HorzLineWidth(), ClientWidth());
}

int TCustomGrid::MaxTopRow() {
    return GridMaxFirstCell(RowSpan(), fixedRows_, VertLineWidth(), ClientHeight());
}

int TCustomGrid::VisibleColCount() {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    // Counts the fully visible scrolled columns: with topLeft_.X at 1 and LastFullVisibleCell at
    // 6, the answer is 6. If no column fits entirely, the result is held at 0.
    return std::max(info.Horz.LastFullVisibleCell - topLeft_.X + 1, 0);
}

int TCustomGrid::VisibleRowCount() {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    // Counts the fully visible scrolled rows the same way, never below 0.
    return std::max(info.Vert.LastFullVisibleCell - topLeft_.Y + 1, 0);
}

int TCustomGrid::GridWidth() {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    // The pixel where the last shown column ends.
    return info.Horz.GridBoundary;
}

int TCustomGrid::GridHeight() {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    // The pixel where the last shown row ends.
    return info.Vert.GridBoundary;
}

TRect TCustomGrid::CellRect(int aCol, int aRow) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    const int x = GridCellStart(info.Horz, ColSpan(), aCol);
    const int y = GridCellStart(info.Vert, RowSpan(), aRow);
    // A negative start means the cell is not on screen, and an empty rectangle is returned;
    // PlaceEditor and Paint test for that.
    if (x < 0 || y < 0)
        return TRect{};
    // The rectangle covers the cell only, not the grid line after it. A non-positive width or
    // height gives an empty rectangle.
    return TRect{x, y, x + std::max(colWidths_[static_cast<std::size_t>(aCol)], 0),
                 y + std::max(rowHeights_[static_cast<std::size_t>(aRow)], 0)};
}

TGridCoord TCustomGrid::MouseCoord(int x, int y) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    // Each axis is resolved on its own. Callers compare the results with the fixed counts and with
    // 0 to tell fixed cells, scrolled cells and misses apart.
    return TGridCoord{GridCellAtPixel(info.Horz, ColSpan(), x), GridCellAtPixel(info.Vert, RowSpan(), y)};
}

void TCustomGrid::MouseToCell(int x, int y, int& aCol, int& aRow) {
    const TGridCoord cell = MouseCoord(x, y);
    aCol = cell.X;
    aRow = cell.Y;
}

// ---- Current cell, selection, scrolling ---------------------------------------------------------------

void TCustomGrid::SetCol(int value) {
    // Goes through MoveColRow, so SelectCell may refuse the move, the anchor follows, and the cell
    // is scrolled into view.
    MoveColRow(value, current_.Y, true, true);
}

void TCustomGrid::SetRow(int value) {
    // Same path as SetCol, changing only the row.
    MoveColRow(current_.X, value, true, true);
}

TGridRect TCustomGrid::Selection() const {
    // The selection is the rectangle spanned by anchor and current in either order: an anchor at
    // (3,5) and a current cell at (1,2) give Left 1, Top 2, Right 3, Bottom 5.
    TGridRect r{std::min(anchor_.X, current_.X), std::min(anchor_.Y, current_.Y), std::max(anchor_.X, current_.X),
                std::max(anchor_.Y, current_.Y)};
    // In row select the rows are always selected across every non-fixed column, whatever the
    // anchor's column.
    if (options_.Contains(goRowSelect)) {
        r.Left = fixedCols_;
        r.Right = ColCount() - 1;
    }
    return r;
}

void TCustomGrid::SetSelection(const TGridRect& value) {
    const TGridRect old = Selection();
    // The top-left corner becomes the anchor and the bottom-right corner the current cell. Unlike
    // MoveColRow, SelectCell is not asked.
    anchor_ = TGridCoord{value.Left, value.Top};
    const TGridCoord oldCurrent = current_;
    current_ = TGridCoord{value.Right, value.Bottom};
    // Both corners are then forced out of the fixed area.
    ClampCurrent();
    if (!(current_ == oldCurrent)) {
        UpdateText();
        UpdateEditor();
    }
    // Both the old and the new rectangles are repainted, so cells leaving the selection lose their
    // highlight.
    InvalidateCells(old);
    InvalidateCells(Selection());
    ClampInView(current_.X, current_.Y);
}

void TCustomGrid::MoveColRow(int aCol, int aRow, bool moveAnchor, bool show) {
    // An out-of-range target is clamped to the nearest non-fixed cell rather than refused, so the
    // arrow keys stop at the edges.
    aCol = std::clamp(aCol, fixedCols_, std::max(fixedCols_, ColCount() - 1));
    aRow = std::clamp(aRow, fixedRows_, std::max(fixedRows_, RowCount() - 1));
    const TGridCoord target{aCol, aRow};
    const bool cellChanges = !(target == current_);
    // Without goRangeSelect the selection is always one cell, so the anchor must follow.
    if (!options_.Contains(goRangeSelect))
        moveAnchor = true;
    // Nothing to do when the cell stays and the anchor either stays or already sits on the current
    // cell. A requested show may still scroll the cell into view.
    if (!cellChanges && (!moveAnchor || anchor_ == current_)) {
        if (show)
            ClampInView(aCol, aRow);
        return;
    }
    // SelectCell can refuse the new cell; the refused move then changes nothing.
    if (cellChanges && !SelectCell(aCol, aRow))
        return;
    // A pending edit is written while current_ still names the old cell, so the text lands where
    // it was typed.
    if (cellChanges)
        UpdateText();
    const TGridRect oldSelection = Selection();
    const TGridCoord oldCurrent = current_;
    current_ = target;
    if (moveAnchor)
        anchor_ = current_;
    // Repaints the old selection, the old focused cell and the new selection, so stale highlights
    // and focus marks are cleared.
    InvalidateCells(oldSelection);
    InvalidateCell(oldCurrent.X, oldCurrent.Y);
    InvalidateCells(Selection());
    if (show)
        ClampInView(aCol, aRow);
    // The editor is loaded with the new cell only after current_ has moved.
    if (cellChanges)
        UpdateEditor();
}

void TCustomGrid::ClampInView(int aCol, int aRow) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    int left = topLeft_.X;
    int top = topLeft_.Y;
    // In row select a whole row is shown, and the left column is left alone.
    if (!options_.Contains(goRowSelect)) {
        // A column left of the view becomes the new left column; one past the last fully visible
        // column is brought in by GridFirstCellShowing.
        if (aCol < left)
            left = aCol;
        else if (aCol > info.Horz.LastFullVisibleCell)
            left = GridFirstCellShowing(ColSpan(), fixedCols_, HorzLineWidth(), info.Horz.GridExtent, aCol);
    }
    // Rows follow the same rule as columns, also in row select.
    if (aRow < top)
        top = aRow;
    else if (aRow > info.Vert.LastFullVisibleCell)
        top = GridFirstCellShowing(RowSpan(), fixedRows_, VertLineWidth(), info.Vert.GridExtent, aRow);
    // MoveTopLeft clamps the result and does nothing if the view did not change.
    MoveTopLeft(left, top);
}

void TCustomGrid::MoveTopLeft(int aLeft, int aTop) {
    // The new top-left cell is clamped to the fixed counts below and to MaxLeftCol and MaxTopRow
    // above.
    aLeft = std::clamp(aLeft, fixedCols_, std::max(fixedCols_, MaxLeftCol()));
    aTop = std::clamp(aTop, fixedRows_, std::max(fixedRows_, MaxTopRow()));
    const bool horz = aLeft != topLeft_.X;
    const bool vert = aTop != topLeft_.Y;
    if (!horz && !vert)
        return;
    topLeft_ = TGridCoord{aLeft, aTop};
    // Only the scrolled parts are repainted; the fixed corner stays.
    InvalidateScrolled(horz, vert);
    // The bars' positions follow the new top-left cell, and the editor follows its cell or hides
    // if it scrolled out.
    UpdateScrollRange();
    PlaceEditor();
    TopLeftChanged();
}

void TCustomGrid::InvalidateScrolled(bool horz, bool vert) {
    if (!HandleAllocated())
        return;
    TGridDrawInfo info;
    CalcDrawInfo(info);
    const TRect client = ClientRect();
    // For a horizontal scroll the area starts at y 0, because the fixed header cells above the
    // scrolled columns move too. FALSE skips erasing, which this grid answers itself in Dispatch.
    if (horz) {
        const RECT r = ToWinRect(TRect{info.Horz.FixedBoundary, 0, client.Right, client.Bottom});
        ::InvalidateRect(WindowHandle(), &r, FALSE);
    }
    // For a vertical scroll the area starts at x 0, because the fixed cells left of the scrolled
    // rows move too.
    if (vert) {
        const RECT r = ToWinRect(TRect{0, info.Vert.FixedBoundary, client.Right, client.Bottom});
        ::InvalidateRect(WindowHandle(), &r, FALSE);
    }
}

// Invalidates the on-screen pixels of a cell range, including the grid line after each cell.
void TCustomGrid::InvalidateCells(const TGridRect& cells) {
    if (!HandleAllocated())
        return;
    TGridDrawInfo info;
    CalcDrawInfo(info);
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // When either axis shows none of the range, nothing is invalidated.
    if (!ShownSpan(info.Horz, ColSpan(), cells.Left, cells.Right, x0, x1) ||
        !ShownSpan(info.Vert, RowSpan(), cells.Top, cells.Bottom, y0, y1))
        return;
    const RECT r = ToWinRect(TRect{x0, y0, x1, y1});
    ::InvalidateRect(WindowHandle(), &r, FALSE);
}

void TCustomGrid::InvalidateCell(int aCol, int aRow) {
    InvalidateCells(TGridRect{aCol, aRow, aCol, aRow});
}

void TCustomGrid::InvalidateRow(int aRow) {
    // The row from column 0 on, so its fixed cells are repainted as well.
    InvalidateCells(TGridRect{0, aRow, ColCount() - 1, aRow});
}

void TCustomGrid::InvalidateCol(int aCol) {
    // The column from row 0 on, including its fixed header cells.
    InvalidateCells(TGridRect{aCol, 0, aCol, RowCount() - 1});
}

void TCustomGrid::MoveColumn(int fromIndex, int toIndex) {
    // Both indices must be existing columns; the fixed area is not excluded here.
    CheckCellIndex(fromIndex, ColCount(), "Column");
    CheckCellIndex(toIndex, ColCount(), "Column");
    if (fromIndex == toIndex)
        return;
    // A pending edit is written to the cell at its old index before the columns shift.
    UpdateText();
    // Erasing first shifts the later items down, so inserting at toIndex leaves the moved item at
    // index toIndex. For example, [a,b,c,d] moved from 1 to 3 becomes [a,c,d], then [a,c,d,b].
    auto moveItem = [&](auto& list) {
        auto value = list[static_cast<std::size_t>(fromIndex)];
        list.erase(list.begin() + fromIndex);
        list.insert(list.begin() + toIndex, value);
    };
    moveItem(colWidths_);
    moveItem(tabStops_);
    // Keeps an index on the same column after the move. From 1 to 3: index 1 becomes 3, indices 2
    // and 3 become 1 and 2, and index 0 stays.
    auto follow = [&](int& index) {
        if (index == fromIndex)
            index = toIndex;
        else if (fromIndex < index && index <= toIndex)
            --index;
        else if (toIndex <= index && index < fromIndex)
            ++index;
    };
    follow(current_.X);
    follow(anchor_.X);
    // ColumnMoved lets a subclass move its own per-column data the same way; the grid itself moves
    // only widths and tab stops.
    ColumnMoved(fromIndex, toIndex);
    InvalidateGrid();
    // The editor is reloaded and placed, since the current cell may now be another column or sit
    // elsewhere.
    UpdateEditor();
}

void TCustomGrid::MoveRow(int fromIndex, int toIndex) {
    // Both indices must be existing rows.
    CheckCellIndex(fromIndex, RowCount(), "Row");
    CheckCellIndex(toIndex, RowCount(), "Row");
    if (fromIndex == toIndex)
        return;
    // A pending edit is written to the cell at its old index before the rows shift.
    UpdateText();
    // Same erase-then-insert step as moveItem in MoveColumn, for the heights.
    const int height = rowHeights_[static_cast<std::size_t>(fromIndex)];
    rowHeights_.erase(rowHeights_.begin() + fromIndex);
    rowHeights_.insert(rowHeights_.begin() + toIndex, height);
    // Same index rule as MoveColumn's follow, applied to rows.
    auto follow = [&](int& index) {
        if (index == fromIndex)
            index = toIndex;
        else if (fromIndex < index && index <= toIndex)
            --index;
        else if (toIndex <= index && index < fromIndex)
            ++index;
    };
    follow(current_.Y);
    follow(anchor_.Y);
    // RowMoved lets a subclass move its own per-row data the same way.
    RowMoved(fromIndex, toIndex);
    InvalidateGrid();
    UpdateEditor();
}

// ---- Scroll bars --------------------------------------------------------------------------------------

void TCustomGrid::UpdateScrollRange() {
    // Showing or hiding a bar changes the client size, which sends WM_SIZE and so calls back into
    // this method through WMSizeGrid; the flag stops that nested call.
    if (!HandleAllocated() || updatingScrollBars_)
        return;
    updatingScrollBars_ = true;
    try {
        // Showing or hiding one bar changes the other's space: at most two passes settle it.
        for (int pass = 0; pass < 2; ++pass) {
            // Clamping comes first in each pass, because a new client size can lower MaxLeftCol
            // and MaxTopRow.
            const TRect before = ClientRect();
            ClampCurrent();
            if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth)
                UpdateScrollBar(SB_HORZ);
            if (scrollBars_ == ssVertical || scrollBars_ == ssBoth)
                UpdateScrollBar(SB_VERT);
            // A pass that left the client area unchanged has settled the bars.
            if (ClientRect() == before)
                break;
        }
    } catch (...) {
        // The flag is reset before rethrowing, so a failed update does not block every later one.
        updatingScrollBars_ = false;
        throw;
    }
    updatingScrollBars_ = false;
}

void TCustomGrid::UpdateScrollBar(int bar) {
    if (!HandleAllocated())
        return;
    const bool horz = bar == SB_HORZ;
    const int fixed = horz ? fixedCols_ : fixedRows_;
    const int count = horz ? ColCount() : RowCount();
    const int maxFirst = horz ? MaxLeftCol() : MaxTopRow();
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // When scrolling is possible, the range is fixed..count-1 and the page is count-maxFirst. With
    // 20 rows, 1 fixed and maxFirst 14, the range is 1..19 with a page of 6, so the thumb's
    // largest position, 19-6+1, is exactly 14. When nothing can scroll, the zero-filled info gives
    // an empty range with no page.
    if (count > fixed && maxFirst > fixed) {
        info.nMin = fixed;
        info.nMax = count - 1;
        info.nPage = static_cast<UINT>(count - maxFirst);
        info.nPos = horz ? topLeft_.X : topLeft_.Y;
    }
    // A layout settles the bars several times over; a bar already showing this range, page and
    // position is not drawn again.
    SCROLLINFO shown{};
    shown.cbSize = sizeof shown;
    shown.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (GetScrollInfo(WindowHandle(), bar, &shown) && shown.nMin == info.nMin && shown.nMax == info.nMax &&
        shown.nPage == info.nPage && shown.nPos == info.nPos)
        return;
    SetScrollInfo(WindowHandle(), bar, &info, TRUE);
}

// Turns a scroll bar code into a new first column or row; MoveTopLeft clamps it, so Line Up at the
// first scrollable cell changes nothing.
void TCustomGrid::ModifyScrollBar(int bar, int scrollCode, int pos) {
    const bool horz = bar == SB_HORZ;
    const int first = horz ? topLeft_.X : topLeft_.Y;
    // A page is the fully visible count, at least 1, so Page Down always advances.
    const int page = std::max(horz ? VisibleColCount() : VisibleRowCount(), 1);
    int target = first;
    switch (scrollCode) {
    case SB_LINEUP: target = first - 1; break;
    case SB_LINEDOWN: target = first + 1; break;
    case SB_PAGEUP: target = first - page; break;
    case SB_PAGEDOWN: target = first + page; break;
    case SB_THUMBPOSITION: target = pos; break;
    case SB_THUMBTRACK:
        // Without goThumbTracking the view moves only when the thumb is released
        // (SB_THUMBPOSITION).
        if (!options_.Contains(goThumbTracking))
            return;
        target = pos;
        break;
    // SB_TOP and SB_BOTTOM jump to the first scrollable cell and to the largest first cell.
    case SB_TOP: target = horz ? fixedCols_ : fixedRows_; break;
    case SB_BOTTOM: target = horz ? MaxLeftCol() : MaxTopRow(); break;
    default: return;
    }
    if (horz)
        MoveTopLeft(target, topLeft_.Y);
    else
        MoveTopLeft(topLeft_.X, target);
}

void TCustomGrid::WMScroll(TMessage& m, int bar) {
    // WM_HSCROLL and WM_VSCROLL from the window's own bars carry LParam 0.
    if (m.LParam != 0) {  // a scroll bar control: its own notification
        inherited::Dispatch(m);
        return;
    }
    const int code = LOWORD(m.WParam);
    // The message's position is only 16 bits wide; for thumb codes the 32-bit track position from
    // GetScrollInfo replaces it when the call succeeds.
    int pos = static_cast<short>(HIWORD(m.WParam));
    if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_TRACKPOS;
        if (GetScrollInfo(WindowHandle(), bar, &info))
            pos = info.nTrackPos;
    }
    ModifyScrollBar(bar, code, pos);
    // The message is marked handled.
    m.Result = 0;
}

// ---- Editor -------------------------------------------------------------------------------------------

TInplaceEdit* TCustomGrid::CreateEditor() {
    // The editor is owned by the grid, so its grid_ points back here.
    return New<TInplaceEdit>(this);
}

bool TCustomGrid::CanEditShow() {
    // The editor may show only with goEditing and without row select, in editor mode or with an
    // always-shown editor, once a window exists, and not at design time.
    return options_.Contains(goEditing) && !options_.Contains(goRowSelect) &&
           (editorMode_ || options_.Contains(goAlwaysShowEditor)) && HandleAllocated() &&
           !(ComponentState() & csDesigning);
}

bool TCustomGrid::GridFocused() {
    // During painting the value cached by PaintWindow is returned, so each cell avoids another
    // query.
    if (focusedWhilePainting_) return *focusedWhilePainting_;
    // The grid also counts as focused while its editor holds the focus.
    return Focused() || (editor_ && editor_->Focused());
}

void TCustomGrid::PaintWindow(HDC dc) {
    // Every cell asks whether the grid has the focus; the window system is asked once.
    focusedWhilePainting_ = GridFocused();
    try {
        inherited::PaintWindow(dc);
    } catch (...) {
        focusedWhilePainting_.reset();
        throw;
    }
    focusedWhilePainting_.reset();
}

void TCustomGrid::ShowEditor() {
    // editorMode_ is set first because CanEditShow reads it; a refusal resets it, so a refused
    // ShowEditor leaves editor mode off.
    editorMode_ = true;
    if (!CanEditShow()) {
        editorMode_ = false;
        return;
    }
    // The editor is made on first use and parented to the grid.
    if (!editor_) {
        editor_ = CreateEditor();
        editor_->SetParent(this);
    }
    // The cell's text is loaded before the editor is placed and shown.
    editor_->UpdateContents();
    // Focus moves into the editor only when the grid itself had it, so opening the editor from
    // code does not take the focus from another control.
    const bool hadFocus = Focused();
    PlaceEditor();
    // PlaceEditor hides the editor when the current cell is scrolled out, so both steps test
    // EditorVisible.
    if (hadFocus && editor_->EditorVisible())
        ::SetFocus(editor_->Handle());
    if (editor_->EditorVisible())
        editor_->SelectAll();
}

void TCustomGrid::HideEditor() {
    // With no visible editor there is no text to write back; only the mode is cleared.
    if (!editor_ || !editor_->EditorVisible()) {
        editorMode_ = false;
        return;
    }
    // UpdateText is run while the editor is still visible, because it writes nothing once
    // EditorVisible is false.
    UpdateText();
    editorMode_ = false;
    editor_->HideEditor();
    // The cell is repainted so its text shows where the editor was.
    InvalidateCell(current_.X, current_.Y);
}

void TCustomGrid::SetEditorMode(bool value) {
    if (value)
        ShowEditor();
    else
        HideEditor();
}

void TCustomGrid::PlaceEditor() {
    // Does nothing outside editor mode. In editor mode the editor follows the current cell: hidden
    // when the cell is off screen, moved and shown again when the cell scrolls back, since
    // editorMode_ stays set.
    if (!editor_ || !editorMode_)
        return;
    const TRect r = CellRect(current_.X, current_.Y);
    if (r.IsEmpty())
        editor_->HideEditor();
    else
        editor_->Move(r);
}

void TCustomGrid::UpdateEditor() {
    // Called after the current cell changes. Without editor mode and without an always-shown
    // editor, there is nothing to follow.
    if (!editorMode_ && !options_.Contains(goAlwaysShowEditor))
        return;
    // The conditions may no longer hold, for example after a move into row select; HideEditor then
    // also clears the mode.
    if (!CanEditShow()) {
        HideEditor();
        return;
    }
    // With an always-shown editor that is not open yet, ShowEditor opens it on the new cell.
    if (!editor_ || !editorMode_) {
        ShowEditor();
        return;
    }
    // An open editor takes the new cell's text and rectangle, with the text selected.
    editor_->UpdateContents();
    PlaceEditor();
    if (editor_->EditorVisible())
        editor_->SelectAll();
}

void TCustomGrid::InvalidateEditor() {
    // Reloads the cell's own text, dropping what was typed; CancelEditByEscape relies on this.
    if (editor_ && editorMode_)
        editor_->UpdateContents();
}

void TCustomGrid::ShowEditorChar(wchar_t ch) {
    // Opens the editor with its text selected, so the first typed character replaces the whole
    // cell text.
    ShowEditor();
    if (!editor_ || !editor_->EditorVisible())
        return;
    editor_->SelectAll();
    MSG trail{};
    // A character beyond the 16-bit range arrives as two WM_CHAR messages. The high half reached
    // the grid while the low half may still be queued for it, so the queue is peeked and the
    // message removed only if it is a low surrogate.
    const bool pair = IS_HIGH_SURROGATE(ch) && HandleAllocated() &&
                      PeekMessageW(&trail, Handle(), WM_CHAR, WM_CHAR, PM_NOREMOVE) && IS_LOW_SURROGATE(trail.wParam) &&
                      PeekMessageW(&trail, Handle(), WM_CHAR, WM_CHAR, PM_REMOVE);
    // The repeat count in lParam is 1; the editor gets the pair in order when there is one.
    editor_->Perform(WM_CHAR, static_cast<WPARAM>(ch), 1);
    if (pair)
        editor_->Perform(WM_CHAR, trail.wParam, trail.lParam);
}

void TCustomGrid::UpdateText() {
    // Only text changed in a visible editor is written back.
    if (!editor_ || !editor_->EditorVisible() || !editor_->Modified())
        return;
    // ValidateEdit runs before the text is taken. If it throws, SetEditText is not reached, and
    // Modified stays set.
    editor_->ValidateEdit();
    SetEditText(current_.X, current_.Y, editor_->Text());
    // Clearing Modified keeps the same text from being written twice.
    editor_->SetModified(false);
}

// ---- Painting -----------------------------------------------------------------------------------------

void TCustomGrid::PaintLines(const TGridDrawInfo& info, int firstCol, int firstRow, const TRect& area, bool vertLines,
                             bool horzLines, TColor color) {
    // Fills the grid lines of one region. Each cell's advance ends with a line of the axis's
    // width, so with an advance of 65 and a line of 1 the line fills x+64 to x+65, cut to the
    // region.
    if (area.IsEmpty())
        return;
    TCanvas* canvas = Canvas();
    canvas->Brush()->SetColor(color);
    const int hLine = info.Horz.EffectiveLineWidth;
    const int vLine = info.Vert.EffectiveLineWidth;
    // Lines are drawn only when requested and when the axis has a non-zero line width.
    if (vertLines && hLine > 0) {
        int x = area.Left;
        for (int c = firstCol; c < ColCount() && x < area.Right; ++c) {
            const int advance = GridCellAdvance(ColSpan(), c, hLine);
            // A cell with an advance of 0 or less draws no line.
            if (advance > 0) {
                const int lineStart = x + advance - hLine;
                canvas->FillRect(TRect{std::max(lineStart, area.Left), area.Top, std::min(x + advance, area.Right),
                                       area.Bottom});
            }
            x += advance;
        }
    }
    if (horzLines && vLine > 0) {
        int y = area.Top;
        for (int r = firstRow; r < RowCount() && y < area.Bottom; ++r) {
            // Rows use the same advance and line rule as columns.
            const int advance = GridCellAdvance(RowSpan(), r, vLine);
            if (advance > 0) {
                const int lineStart = y + advance - vLine;
                canvas->FillRect(TRect{area.Left, std::max(lineStart, area.Top), area.Right,
                                       std::min(y + advance, area.Bottom)});
            }
            y += advance;
        }
    }
}

TGridDrawState TCustomGrid::CellDrawState(int aCol, int aRow) {
    TGridDrawState state;
    // Works out one cell's state from the selection, the current cell and the focus; PaintCells
    // computes the same inline from values read once.
    if (Selection().Contains(aCol, aRow))
        state.Include(gdSelected);
    if (aCol == current_.X && aRow == current_.Y && GridFocused())
        state.Include(gdFocused);
    return state;
}

void TCustomGrid::PaintCells(const TGridDrawInfo& info, int firstCol, int firstRow, const TRect& area,
                             TGridDrawState baseState) {
    if (area.IsEmpty())
        return;
    TCanvas* canvas = Canvas();
    // Cells outside the clip rectangle are skipped, but positions still advance past them.
    const TRect clip = canvas->ClipRect();
    // Fixed cells never receive gdSelected or gdFocused.
    const bool fixed = baseState.Contains(gdFixed);
    const bool focused = GridFocused();
    const TGridRect selection = Selection();
    const bool editorUp = editor_ && editor_->EditorVisible();
    // Without goDrawFocusSelected or row select, the focused cell keeps its normal colours inside
    // a highlighted range.
    const bool highlightFocused = options_.Contains(goDrawFocusSelected) || options_.Contains(goRowSelect);
    const int hLine = info.Horz.EffectiveLineWidth;
    const int vLine = info.Vert.EffectiveLineWidth;
    const TColor fontColor = Font()->Color();
    int y = area.Top;
    for (int r = firstRow; r < RowCount() && y < area.Bottom; ++r) {
        const int height = rowHeights_[static_cast<std::size_t>(r)];
        const int rowAdvance = GridCellAdvance(RowSpan(), r, vLine);
        // Rows of zero or negative height and rows outside the clip rectangle are not drawn.
        if (height > 0 && y + height > clip.Top && y < clip.Bottom) {
            int x = area.Left;
            for (int c = firstCol; c < ColCount() && x < area.Right; ++c) {
                const int width = colWidths_[static_cast<std::size_t>(c)];
                if (width > 0 && x + width > clip.Left && x < clip.Right) {
                    const TRect rect{x, y, x + width, y + height};
                    TGridDrawState state = baseState;
                    if (!fixed) {
                        if (selection.Contains(c, r))
                            state.Include(gdSelected);
                        if (focused && c == current_.X && r == current_.Y)
                            state.Include(gdFocused);
                    }
                    // With default drawing the background and font colour are set up and the cell
                    // filled before DrawCell, which draws on top.
                    if (defaultDrawing_) {
                        TColor back = Color();
                        TColor text = fontColor;
                        if (fixed) {
                            back = fixedColor_;
                        } else if (state.Contains(gdSelected) && (!state.Contains(gdFocused) || highlightFocused)) {
                            back = clHighlight;
                            text = clHighlightText;
                        }
                        canvas->Brush()->SetColor(back);
                        canvas->Font()->SetColor(text);
                        canvas->FillRect(rect);
                    }
                    DrawCell(c, r, rect, state);
                    // Fixed cells get a raised edge: highlight along the top and left, shadow
                    // along the bottom and right.
                    if (defaultDrawing_ && fixed) {
                        canvas->Brush()->SetColor(clBtnHighlight);
                        canvas->FillRect(TRect{rect.Left, rect.Top, rect.Right - 1, rect.Top + 1});
                        canvas->FillRect(TRect{rect.Left, rect.Top, rect.Left + 1, rect.Bottom - 1});
                        canvas->Brush()->SetColor(clBtnShadow);
                        canvas->FillRect(TRect{rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom});
                        canvas->FillRect(TRect{rect.Right - 1, rect.Top, rect.Right, rect.Bottom});
                    }
                    // The dotted focus frame is left out in row select, where Paint draws one over
                    // the whole row, and while the editor covers the cell.
                    if (defaultDrawing_ && state.Contains(gdFocused) && !options_.Contains(goRowSelect) && !editorUp)
                        canvas->DrawFocusRect(rect);
                }
                x += GridCellAdvance(ColSpan(), c, hLine);
            }
        }
        y += rowAdvance;
    }
}

// Paints the visible grid on the control's canvas in four regions, then fills the rest of the
// client area.
void TCustomGrid::Paint() {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    TCanvas* canvas = Canvas();
    canvas->SetFont(Font());
    const TRect client = ClientRect();
    const TRect clip = canvas->ClipRect();
    const int fx = info.Horz.FixedBoundary;
    const int fy = info.Vert.FixedBoundary;
    // gx and gy never fall below the fixed boundaries, so none of the four regions is inverted.
    const int gx = std::max(info.Horz.GridBoundary, fx);
    const int gy = std::max(info.Vert.GridBoundary, fy);
    const bool fixedVert = options_.Contains(goFixedVertLine);
    const bool fixedHorz = options_.Contains(goFixedHorzLine);
    struct TRegion {
        TRect Area;
        int FirstCol;
        int FirstRow;
        bool Fixed;
    };
    // The regions are the fixed corner, the fixed rows above the scrolled columns, the fixed
    // columns left of the scrolled rows, and the scrolled body. Each starts at its own first
    // column and row.
    const TRegion regions[] = {
        {TRect{0, 0, fx, fy}, 0, 0, true},
        {TRect{fx, 0, gx, fy}, topLeft_.X, 0, true},
        {TRect{0, fy, fx, gy}, 0, topLeft_.Y, true},
        {TRect{fx, fy, gx, gy}, topLeft_.X, topLeft_.Y, false},
    };
    for (const TRegion& region : regions) {
        const TRect& a = region.Area;
        // Regions that are empty or lie outside the clip rectangle are skipped.
        if (a.IsEmpty() || a.Right <= clip.Left || a.Left >= clip.Right || a.Bottom <= clip.Top || a.Top >= clip.Bottom)
            continue;
        // Fixed regions use the fixed line options in black; the body uses goVertLine and
        // goHorzLine in silver.
        if (region.Fixed)
            PaintLines(info, region.FirstCol, region.FirstRow, a, fixedVert, fixedHorz, clBlack);
        else
            PaintLines(info, region.FirstCol, region.FirstRow, a, options_.Contains(goVertLine),
                       options_.Contains(goHorzLine), clSilver);
        PaintCells(info, region.FirstCol, region.FirstRow, a, region.Fixed ? TGridDrawState{gdFixed} : TGridDrawState{});
    }
    // WM_ERASEBKGND does nothing, so the area right of and below the cells is filled here.
    canvas->Brush()->SetColor(Color());
    if (gx < client.Right)
        canvas->FillRect(TRect{gx, 0, client.Right, client.Bottom});
    if (gy < client.Bottom)
        canvas->FillRect(TRect{0, gy, gx, client.Bottom});
    // In row select the focus frame runs from the first scrolled column to the grid's right edge
    // on the current row. An empty CellRect means that row is scrolled out.
    if (defaultDrawing_ && options_.Contains(goRowSelect) && GridFocused()) {
        const TRect first = CellRect(topLeft_.X, current_.Y);
        if (!first.IsEmpty())
            canvas->DrawFocusRect(TRect{first.Left, first.Top, gx, first.Bottom});
    }
}

// ---- Mouse states -------------------------------------------------------------------------------------

void TCustomGrid::CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos, int& sizingOfs,
                                  TGridDrawInfo& info) {
    state = gsNormal;
    index = -1;
    // Column sizing is offered only in the band of fixed rows and row sizing only in the band of
    // fixed columns, within kSizingMargin pixels of a line.
    if (options_.Contains(goColSizing) && y >= 0 && y < info.Vert.FixedBoundary &&
        GridSizingLineAt(info.Horz, ColSpan(), x, kSizingMargin, index, sizingPos, sizingOfs)) {
        state = gsColSizing;
        return;
    }
    if (options_.Contains(goRowSizing) && x >= 0 && x < info.Horz.FixedBoundary &&
        GridSizingLineAt(info.Vert, RowSpan(), y, kSizingMargin, index, sizingPos, sizingOfs)) {
        state = gsRowSizing;
        return;
    }
    // A failed search leaves index at -1 and the state at gsNormal.
    index = -1;
}

// Draws or erases the sizing line at sizingPos_. The inverting pen mode makes a second draw at the
// same spot restore the pixels, so sizingLineShown_ flips on each call. Callers erase before
// changing sizingPos_.
void TCustomGrid::DrawSizingLine() {
    const bool cols = gridState_ == gsColSizing;
    const int pos = sizingPos_;
    const TRect client = ClientRect();
    DrawOutsidePaint(this, [&](TCanvas& canvas) {
        canvas.Pen()->SetStyle(psSolid);
        canvas.Pen()->SetWidth(1);
        canvas.Pen()->SetMode(pmNot);
        if (cols) {
            canvas.MoveTo(pos, 0);
            canvas.LineTo(pos, client.Bottom);
        } else {
            canvas.MoveTo(0, pos);
            canvas.LineTo(client.Right, pos);
        }
    });
    sizingLineShown_ = !sizingLineShown_;
}

// Picks the cell a dragged column or row would land on.
int TCustomGrid::MoveTarget(int x, int y) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    const bool cols = gridState_ == gsColMoving;
    const TGridAxisDrawInfo& axis = cols ? info.Horz : info.Vert;
    std::span<const int> extents = cols ? ColSpan() : RowSpan();
    const int pixel = cols ? x : y;
    const int fixed = cols ? fixedCols_ : fixedRows_;
    const int count = cols ? ColCount() : RowCount();
    int cell;
    // A pointer over the fixed area maps to the first scrolled cell; one past the grid maps to the
    // last fully visible cell, but never before the first scrolled cell.
    if (pixel < axis.FixedBoundary)
        cell = cols ? topLeft_.X : topLeft_.Y;
    else if (pixel >= axis.GridBoundary)
        cell = std::max(axis.LastFullVisibleCell, cols ? topLeft_.X : topLeft_.Y);
    else
        cell = GridCellAtPixel(axis, extents, pixel);
    // The result is always a non-fixed index in range.
    return std::clamp(cell, fixed, std::max(fixed, count - 1));
}

// Draws or erases the move marker with a 3-pixel XOR pen; like the sizing line, two draws cancel
// out.
void TCustomGrid::DrawMoveMarker() {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    const bool cols = gridState_ == gsColMoving;
    const TGridAxisDrawInfo& axis = cols ? info.Horz : info.Vert;
    std::span<const int> extents = cols ? ColSpan() : RowSpan();
    // The position is worked out only when drawing and kept for the erase, so the erase hits the
    // same pixels even if the layout changed in between.
    if (!moveMarkerShown_) {
        const int start = GridCellStart(axis, extents, moveTo_);
        // A target that is off screen puts the marker at the grid's far edge when moving forward,
        // or at the fixed boundary when moving back.
        if (start < 0) {
            moveMarkerPos_ = moveTo_ > moveFrom_ ? axis.GridBoundary - 1 : axis.FixedBoundary;
        } else {
            const int extent = std::max(extents[static_cast<std::size_t>(moveTo_)], 0);
            // When moving forward the marker sits at the target's end, and when moving back at its
            // start, marking where the moved cell will go.
            moveMarkerPos_ = moveTo_ > moveFrom_ ? start + extent : start;
        }
    }
    const int pos = moveMarkerPos_;
    const int across = cols ? info.Vert.GridBoundary : info.Horz.GridBoundary;
    DrawOutsidePaint(this, [&](TCanvas& canvas) {
        canvas.Pen()->SetStyle(psSolid);
        canvas.Pen()->SetWidth(3);
        canvas.Pen()->SetMode(pmXor);
        if (cols) {
            canvas.MoveTo(pos, 0);
            canvas.LineTo(pos, across);
        } else {
            canvas.MoveTo(0, pos);
            canvas.LineTo(across, pos);
        }
    });
    moveMarkerShown_ = !moveMarkerShown_;
}

void TCustomGrid::BeginColumnMoving(int aCol, int x, int y) {
    // Fixed columns cannot be dragged.
    if (aCol < fixedCols_ || aCol >= ColCount())
        return;
    HideEditor();
    gridState_ = gsColMoving;
    moveFrom_ = aCol;
    moveTo_ = aCol;
    moveMarkerShown_ = false;
    if (HandleAllocated()) {
        // Pending paints are flushed first, so a later WM_PAINT does not overwrite the XOR marker
        // and turn the next erase into a draw.
        Update();
        DrawMoveMarker();
        // The timer scrolls the view while the pointer stays past an edge; see WMTimer.
        SetTimer(WindowHandle(), kScrollTimer, kScrollInterval, nullptr);
        timerOn_ = true;
    }
    // Capture keeps the mouse messages coming when the pointer leaves the window.
    if (!MouseCapture())
        SetMouseCapture(true);
}

void TCustomGrid::StopTimer() {
    if (timerOn_ && HandleAllocated())
        KillTimer(WindowHandle(), kScrollTimer);
    timerOn_ = false;
}

void TCustomGrid::CancelGridState() {
    // Any XOR line still shown is erased before the state ends.
    if (sizingLineShown_)
        DrawSizingLine();
    if (moveMarkerShown_)
        DrawMoveMarker();
    StopTimer();
    gridState_ = gsNormal;
}

// Runs on each scroll timer tick while the pointer is past an edge.
void TCustomGrid::TimedScroll(TGridScrollDirection direction) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    // When selecting, the target is one cell past the visible edge; MoveColRow then clamps it and
    // scrolls it into view, so each tick moves one cell.
    if (gridState_ == gsSelecting) {
        TGridCoord cell = current_;
        if (direction.Contains(sdLeft))
            cell.X = topLeft_.X - 1;
        else if (direction.Contains(sdRight))
            cell.X = info.Horz.LastFullVisibleCell + 1;
        if (direction.Contains(sdUp))
            cell.Y = topLeft_.Y - 1;
        else if (direction.Contains(sdDown))
            cell.Y = info.Vert.LastFullVisibleCell + 1;
        MoveColRow(cell.X, cell.Y, !options_.Contains(goRangeSelect), true);
        return;
    }
    if (gridState_ != gsColMoving && gridState_ != gsRowMoving)
        return;
    int left = topLeft_.X;
    int top = topLeft_.Y;
    if (direction.Contains(sdLeft)) --left;
    if (direction.Contains(sdRight)) ++left;
    if (direction.Contains(sdUp)) --top;
    if (direction.Contains(sdDown)) ++top;
    if (left == topLeft_.X && top == topLeft_.Y)
        return;
    // The marker is erased before scrolling, because its pixels move with the view, and redrawn
    // for the new target afterwards.
    const bool shown = moveMarkerShown_;
    if (shown)
        DrawMoveMarker();
    MoveTopLeft(left, top);
    // The scrolled area is painted before the XOR redraw, so the paint cannot wipe the marker.
    Update();
    if (shown) {
        POINT p;
        GetCursorPos(&p);
        const TPoint local = ScreenToClient(Point(p.x, p.y));
        moveTo_ = MoveTarget(local.X, local.Y);
        DrawMoveMarker();
    }
}

void TCustomGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // The guard's Destroyed reports whether a handler run by the steps below destroyed the grid;
    // the method returns at once then.
    TBusyGuard guard(this);
    // A click first takes the focus; if CanFocus refuses, the window is still focused directly.
    if (!GridFocused() && HandleAllocated() && IsWindowVisible(WindowHandle())) {
        if (CanFocus())
            SetFocus();
        else
            ::SetFocus(WindowHandle());
        if (guard.Destroyed())
            return;
    }
    // Only single left clicks start sizing, selecting or moving; double clicks and other buttons
    // go straight to the inherited handler.
    if (button == mbLeft && !shift.Contains(ssDouble)) {
        TGridDrawInfo info;
        CalcDrawInfo(info);
        TGridState state = gsNormal;
        int index = -1, pos = 0, ofs = 0;
        CalcSizingState(x, y, state, index, pos, ofs, info);
        if (state == gsColSizing || state == gsRowSizing) {
            // The pending edit is written before sizing changes the layout.
            UpdateText();
            gridState_ = state;
            sizingIndex_ = index;
            sizingPos_ = pos;
            sizingOfs_ = ofs;
            sizingLineShown_ = false;
            // sizingLineShown_ starts false, so this first call draws the line.
            DrawSizingLine();
        } else {
            const TGridCoord cell = MouseCoord(x, y);
            const bool inCells = cell.X >= fixedCols_ && cell.Y >= fixedRows_;
            if (inCells) {
                const bool extend = IsShiftOnly(shift) && options_.Contains(goRangeSelect);
                // With editing on, a click on the current cell opens the editor instead of
                // starting a selection.
                if (options_.Contains(goEditing) && cell == current_ && !extend) {
                    ShowEditor();
                } else {
                    MoveColRow(cell.X, cell.Y, !extend, true);
                    // Drag-selecting with the timer starts only when cells are not edited, or in
                    // row select.
                    if (!options_.Contains(goEditing) || options_.Contains(goRowSelect)) {
                        gridState_ = gsSelecting;
                        if (HandleAllocated()) {
                            SetTimer(WindowHandle(), kScrollTimer, kScrollInterval, nullptr);
                            timerOn_ = true;
                        }
                    }
                }
            } else if (options_.Contains(goColMoving) && cell.Y >= 0 && cell.Y < fixedRows_ && cell.X >= fixedCols_) {
                BeginColumnMoving(cell.X, x, y);
            } else if (options_.Contains(goRowMoving) && cell.X >= 0 && cell.X < fixedCols_ && cell.Y >= fixedRows_) {
                HideEditor();
                gridState_ = gsRowMoving;
                moveFrom_ = moveTo_ = cell.Y;
                moveMarkerShown_ = false;
                if (HandleAllocated()) {
                    Update();
                    DrawMoveMarker();
                    SetTimer(WindowHandle(), kScrollTimer, kScrollInterval, nullptr);
                    timerOn_ = true;
                }
            }
        }
    }
    if (guard.Destroyed())
        return;
    inherited::MouseDown(button, shift, x, y);
}

void TCustomGrid::MouseMove(TShiftState shift, int x, int y) {
    switch (gridState_) {
    case gsSelecting: {
        const TGridCoord cell = MouseCoord(x, y);
        // Dragging over fixed cells does not change the selection.
        if (cell.X >= fixedCols_ && cell.Y >= fixedRows_)
            MoveColRow(cell.X, cell.Y, !options_.Contains(goRangeSelect), true);
        break;
    }
    case gsColSizing:
    case gsRowSizing: {
        TGridDrawInfo info;
        CalcDrawInfo(info);
        const bool cols = gridState_ == gsColSizing;
        const int start = GridCellStart(cols ? info.Horz : info.Vert, cols ? ColSpan() : RowSpan(), sizingIndex_);
        // sizingOfs_ keeps the line at the same distance from the pointer as at the press, and the
        // line stays at least one pixel past the cell's start, so the size never drops below 1.
        const int pos = std::max((cols ? x : y) - sizingOfs_, std::max(start, 0) + 1);
        // The line is redrawn only when it moves, erasing the old one first.
        if (pos != sizingPos_) {
            if (sizingLineShown_)
                DrawSizingLine();
            sizingPos_ = pos;
            DrawSizingLine();
        }
        break;
    }
    case gsColMoving:
    case gsRowMoving: {
        const int target = MoveTarget(x, y);
        // The marker is redrawn only when the target changes.
        if (target != moveTo_) {
            if (moveMarkerShown_)
                DrawMoveMarker();
            moveTo_ = target;
            DrawMoveMarker();
        }
        break;
    }
    default:
        break;
    }
    inherited::MouseMove(shift, x, y);
}

void TCustomGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TBusyGuard guard(this);
    switch (gridState_) {
    case gsSelecting:
        // The timer stops, and the selection stays as the drag left it.
        StopTimer();
        gridState_ = gsNormal;
        break;
    case gsColSizing:
    case gsRowSizing: {
        if (sizingLineShown_)
            DrawSizingLine();
        TGridDrawInfo info;
        CalcDrawInfo(info);
        const bool cols = gridState_ == gsColSizing;
        const int start = GridCellStart(cols ? info.Horz : info.Vert, cols ? ColSpan() : RowSpan(), sizingIndex_);
        // The new size is the line's distance from the cell start, at least 1: with a start of 65
        // and a line at 130, the width becomes 65.
        const int size = std::max(sizingPos_ - std::max(start, 0), 1);
        // The hooks see the sizing state while the new size goes in.
        try {
            if (cols)
                SetColWidths(sizingIndex_, size);
            else
                SetRowHeights(sizingIndex_, size);
        } catch (...) {
            gridState_ = gsNormal;
            throw;
        }
        // The size setter runs change hooks that may destroy the grid.
        if (guard.Destroyed())
            return;
        gridState_ = gsNormal;
        break;
    }
    case gsColMoving:
    case gsRowMoving: {
        if (moveMarkerShown_)
            DrawMoveMarker();
        StopTimer();
        const bool cols = gridState_ == gsColMoving;
        // The state is back to normal before MoveColumn or MoveRow, so their hooks see a finished
        // drag.
        gridState_ = gsNormal;
        if (moveTo_ != moveFrom_) {
            if (cols)
                MoveColumn(moveFrom_, moveTo_);
            else
                MoveRow(moveFrom_, moveTo_);
            if (guard.Destroyed())
                return;
        }
        break;
    }
    default:
        break;
    }
    inherited::MouseUp(button, shift, x, y);
}

bool TCustomGrid::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
    // Handlers reached by the inherited call get the wheel first; if they take it, the grid does
    // nothing.
    if (inherited::DoMouseWheelDown(shift, mousePos))
        return true;
    // One wheel step moves the current row by one, clamped at the last row, and the wheel is
    // reported as handled.
    MoveColRow(current_.X, current_.Y + 1, true, true);
    return true;
}

bool TCustomGrid::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
    if (inherited::DoMouseWheelUp(shift, mousePos))
        return true;
    // One wheel step up moves the current row back by one, stopping at the first scrollable row.
    MoveColRow(current_.X, current_.Y - 1, true, true);
    return true;
}

// ---- Keys ---------------------------------------------------------------------------------------------

// A table of the grid's keys: each moves the current cell (or the view) or acts on the editor; a
// key taken is set to 0.
void TCustomGrid::KeyDown(WORD& key, TShiftState shift) {
    inherited::KeyDown(key, shift);
    // CanGridAcceptKey can veto any key before the table runs.
    if (key == 0 || !CanGridAcceptKey(key, shift))
        return;
    // Shift extends the range whatever other modifiers are held, unlike a Shift-click.
    const bool extend = shift.Contains(ssShift) && options_.Contains(goRangeSelect);
    bool taken = true;
    switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT: MoveByArrowKey(key, extend); break;
    case VK_PRIOR:
    case VK_NEXT: MoveByPageKey(key == VK_PRIOR, extend); break;
    case VK_HOME:
    case VK_END: MoveToHomeOrEnd(key == VK_END, shift.Contains(ssCtrl), extend); break;
    case VK_TAB: taken = MoveByTabKey(shift); break;
    case VK_ESCAPE: taken = CancelEditByEscape(); break;
    case VK_F2: taken = ShowEditorByF2(); break;
    default: taken = false; break;
    }
    if (taken)
        key = 0;
}

// Up and Down move a row; Left and Right a column, or scroll the view in row select.
void TCustomGrid::MoveByArrowKey(WORD key, bool extend) {
    // In row select Left and Right scroll the view one column instead of moving the current cell.
    const bool rowSelect = options_.Contains(goRowSelect);
    TGridCoord target = current_;
    switch (key) {
    case VK_UP: target.Y -= 1; break;
    case VK_DOWN: target.Y += 1; break;
    case VK_LEFT:
        if (rowSelect)
            return MoveTopLeft(topLeft_.X - 1, topLeft_.Y);
        target.X -= 1;
        break;
    default:
        if (rowSelect)
            return MoveTopLeft(topLeft_.X + 1, topLeft_.Y);
        target.X += 1;
        break;
    }
    // Out-of-range targets are clamped by MoveColRow.
    MoveColRow(target.X, target.Y, !extend, true);
}

// The view and the current row move a page of visible rows.
void TCustomGrid::MoveByPageKey(bool up, bool extend) {
    const TGridCoord from = current_;
    // The view moves first and the current row by the same amount, so the current row keeps its
    // place on screen: with 10 visible rows, the top at 8 and the current row at 12, Page Down
    // gives a top of 18 and a current row of 22, each clamped.
    const int page = std::max(VisibleRowCount(), 1) * (up ? -1 : 1);
    MoveTopLeft(topLeft_.X, topLeft_.Y + page);
    MoveColRow(from.X, from.Y + page, !extend, true);
}

// Home and End: with Ctrl the first or last cell; in row select the first or last row; else the
// first or last column.
void TCustomGrid::MoveToHomeOrEnd(bool end, bool ctrl, bool extend) {
    TGridCoord target = current_;
    // Ctrl jumps to the first scrollable cell or the last cell; in row select the current column
    // is kept.
    if (ctrl)
        target = end ? TGridCoord{ColCount() - 1, RowCount() - 1} : TGridCoord{fixedCols_, fixedRows_};
    else if (options_.Contains(goRowSelect))
        target.Y = end ? RowCount() - 1 : fixedRows_;
    else
        target.X = end ? ColCount() - 1 : fixedCols_;
    MoveColRow(target.X, target.Y, !extend, true);
}

// Tab (with goTabs, not with Alt) moves to the next row in row select, else to the next column with a
// tab stop, wrapping to the next (previous) row; Shift goes back.
bool TCustomGrid::MoveByTabKey(TShiftState shift) {
    // Without goTabs, or with Alt, the key is not taken.
    if (!options_.Contains(goTabs) || shift.Contains(ssAlt))
        return false;
    const bool forward = !shift.Contains(ssShift);
    TGridCoord target = current_;
    if (options_.Contains(goRowSelect)) {
        target.Y += forward ? 1 : -1;
    } else {
        TGridCoord cell = current_;
        // The search stops after twice the scrollable column count plus one steps. If no column
        // with a tab stop and a positive width turns up, or the first or last row is passed,
        // target stays on the current cell.
        const int cols = ColCount() - fixedCols_;
        for (int step = 0; step < cols * 2 + 1; ++step) {
            cell.X += forward ? 1 : -1;
            // Stepping past the last column wraps to the first scrollable column of the next row.
            // With 3 columns, 1 fixed, a forward Tab at (2,1) lands on (1,2).
            if (cell.X >= ColCount()) {
                if (cell.Y + 1 >= RowCount())
                    break;
                cell.X = fixedCols_;
                ++cell.Y;
            } else if (cell.X < fixedCols_) {
                if (cell.Y - 1 < fixedRows_)
                    break;
                cell.X = ColCount() - 1;
                --cell.Y;
            }
            if (tabStops_[static_cast<std::size_t>(cell.X)] && colWidths_[static_cast<std::size_t>(cell.X)] > 0) {
                target = cell;
                break;
            }
        }
    }
    // Tab always collapses the selection and counts as taken, even when the target did not move.
    MoveColRow(target.X, target.Y, true, true);
    return true;
}

// Esc while editing brings the cell's own text back (and hides an editor not always shown).
bool TCustomGrid::CancelEditByEscape() {
    // Outside editor mode Esc is not taken and goes on to other handlers.
    if (!editorMode_)
        return false;
    InvalidateEditor();
    // An always-shown editor stays open with the restored text.
    if (!options_.Contains(goAlwaysShowEditor))
        HideEditor();
    return true;
}

bool TCustomGrid::ShowEditorByF2() {
    // F2 is taken only in an editing grid; ShowEditor may still refuse, for example in row select.
    if (!options_.Contains(goEditing))
        return false;
    ShowEditor();
    return true;
}

void TCustomGrid::KeyPress(wchar_t& key) {
    inherited::KeyPress(key);
    // Characters open or toggle the editor only in an editing grid without row select.
    if (key == 0 || !options_.Contains(goEditing) || options_.Contains(goRowSelect))
        return;
    if (key == L'\r') {
        // With an always-shown editor Enter is eaten without changing the mode; otherwise it opens
        // or closes the editor.
        if (!options_.Contains(goAlwaysShowEditor))
            SetEditorMode(!editorMode_);
        key = 0;
        return;
    }
    // A printable character typed while no editor is visible opens the editor with that character
    // as its new text, unless the grid refuses the key or refuses changes.
    if (key >= 32 && (!editor_ || !editor_->EditorVisible())) {
        if (!CanEditAcceptKey(key) || !CanEditModify()) {
            key = 0;
            return;
        }
        ShowEditorChar(key);
        key = 0;
    }
}

// ---- Window -------------------------------------------------------------------------------------------

void TCustomGrid::CreateParams(TCreateParams& params) {
    inherited::CreateParams(params);
    // WS_CLIPCHILDREN keeps the grid's painting from covering the in-place editor.
    params.Style |= WS_CLIPCHILDREN;
    if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth)
        params.Style |= WS_HSCROLL;
    if (scrollBars_ == ssVertical || scrollBars_ == ssBoth)
        params.Style |= WS_VSCROLL;
    if (borderStyle_ == bsSingle)
        params.ExStyle |= WS_EX_CLIENTEDGE;
    // Without CS_HREDRAW and CS_VREDRAW a resize does not repaint the whole window; WM_SIZE goes
    // to WMSizeGrid instead.
    params.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
}

void TCustomGrid::CreateWnd() {
    inherited::CreateWnd();
    // The scroll bars can be set only once a window exists, so they are set up after every
    // creation, including RecreateWnd.
    UpdateScrollRange();
}

void TCustomGrid::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_GETDLGCODE: return WMGetDlgCode(m);
    case WM_SIZE:
        // The inherited handler runs first, so the client size is current when the grid reacts.
        inherited::Dispatch(m);
        return WMSizeGrid(m);
    case WM_SETCURSOR: return WMSetCursorGrid(m);
    case WM_SETFOCUS:
        // Focus messages are passed on first, then the grid repaints its focus marks.
        inherited::Dispatch(m);
        return WMSetFocusGrid(m);
    case WM_KILLFOCUS:
        inherited::Dispatch(m);
        return WMKillFocusGrid(m);
    case WM_TIMER: return WMTimer(m);
    case WM_HSCROLL: return WMScroll(m, SB_HORZ);
    case WM_VSCROLL: return WMScroll(m, SB_VERT);
    case WM_CANCELMODE: return WMCancelModeGrid(m);
    // Not erasing avoids a flash between erase and paint.
    case WM_ERASEBKGND: m.Result = 1; return;  // Paint covers the client area
    default: return inherited::Dispatch(m);
    }
}

void TCustomGrid::Notification(TComponent* component, TOperation operation) {
    inherited::Notification(component, operation);
    // When the editor is freed from outside, the pointer is cleared and editor mode ends, so
    // nothing touches the freed editor.
    if (operation == opRemove && component == editor_) {
        editor_ = nullptr;
        editorMode_ = false;
    }
}

void TCustomGrid::WMGetDlgCode(TMessage& m) {
    // Characters are claimed from the dialog manager only when the grid edits.
    m.Result = DLGC_WANTARROWS;
    if (options_.Contains(goTabs))
        m.Result |= DLGC_WANTTAB;
    if (options_.Contains(goEditing))
        m.Result |= DLGC_WANTCHARS;
}

void TCustomGrid::WMSizeGrid(TMessage&) {
    // A new client size can change how far the view may scroll and where the editor's cell lies.
    ClampCurrent();
    UpdateScrollRange();
    PlaceEditor();
}

void TCustomGrid::WMSetCursorGrid(TMessage& m) {
    const auto window = reinterpret_cast<HWND>(m.WParam);
    // The sizing cursor is offered only outside a drag, over this window's client area, where
    // CalcSizingState finds a line.
    if (gridState_ == gsNormal && window == WindowHandle() && static_cast<short>(LOWORD(m.LParam)) == HTCLIENT) {
        POINT p;
        GetCursorPos(&p);
        const TPoint local = ScreenToClient(Point(p.x, p.y));
        TGridDrawInfo info;
        CalcDrawInfo(info);
        TGridState state = gsNormal;
        int index = -1, pos = 0, ofs = 0;
        CalcSizingState(local.X, local.Y, state, index, pos, ofs, info);
        if (state == gsColSizing || state == gsRowSizing) {
            const TCursor cursor = state == gsColSizing ? crHSplit : crVSplit;
            ::SetCursor(Screen ? Screen->Cursors(cursor)
                               : LoadCursorW(nullptr, state == gsColSizing ? IDC_SIZEWE : IDC_SIZENS));
            m.Result = 1;
            return;
        }
    }
    inherited::Dispatch(m);
}

void TCustomGrid::WMSetFocusGrid(TMessage&) {
    // While editing, the focus passes straight on to the visible editor.
    if (editorMode_ && editor_ && editor_->EditorVisible())
        ::SetFocus(editor_->Handle());
    // Selection colours and the focus frame depend on the focus, so these cells are repainted.
    InvalidateCells(Selection());
    InvalidateCell(current_.X, current_.Y);
}

void TCustomGrid::WMKillFocusGrid(TMessage&) {
    InvalidateCells(Selection());
    InvalidateCell(current_.X, current_.Y);
}

void TCustomGrid::WMTimer(TMessage& m) {
    // Other timers, and scroll ticks arriving after the drag ended, go to the inherited handler.
    if (m.WParam != kScrollTimer ||
        (gridState_ != gsSelecting && gridState_ != gsColMoving && gridState_ != gsRowMoving)) {
        inherited::Dispatch(m);
        return;
    }
    POINT p;
    GetCursorPos(&p);
    const TPoint local = ScreenToClient(Point(p.x, p.y));
    TGridDrawInfo info;
    CalcDrawInfo(info);
    TGridScrollDirection direction;
    // Column moving scrolls only horizontally, row moving only vertically, and selecting both
    // ways.
    if (gridState_ != gsRowMoving) {
        if (local.X < info.Horz.FixedBoundary)
            direction.Include(sdLeft);
        else if (local.X >= info.Horz.GridBoundary)
            direction.Include(sdRight);
    }
    if (gridState_ != gsColMoving) {
        if (local.Y < info.Vert.FixedBoundary)
            direction.Include(sdUp);
        else if (local.Y >= info.Vert.GridBoundary)
            direction.Include(sdDown);
    }
    // Nothing scrolls while the pointer is inside the scrolled area.
    if (!direction.Empty())
        TimedScroll(direction);
}

void TCustomGrid::WMCancelModeGrid(TMessage& m) {
    // When the system cancels a mode, any drag is ended and its XOR line or marker erased before
    // the message is passed on.
    CancelGridState();
    inherited::Dispatch(m);
}
