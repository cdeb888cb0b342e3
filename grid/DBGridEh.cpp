// The data grid's object: life cycle, properties, coordinates, the core's hooks, the data link's
// reactions, the editing hooks and the dynamic operations that raise the grid's events.
#include "DBGridEh.h"

#include "DBGridEhSelection.h"

#include "Menus.h"

#include <imm.h>

#include <algorithm>

// ---- TCustomDBGridEh: life cycle --------------------------------------------------------------------

TCustomDBGridEh::TCustomDBGridEh(TComponent* owner)
    : TCustomGrid(owner), core_(std::make_unique<TDBGridEhCore>(static_cast<IDBGridEhHost&>(*this))) {
    // The grid paints every cell itself.
    TCustomGrid::SetDefaultDrawing(false);
    // The base grid gets only a horizontal scroll bar; vertical scrolling goes through the
    // TVertDBGridEhScrollBar object that AfterConstruction creates.
    TCustomGrid::SetScrollBars(ssHorizontal);
    // These starting base options do not last: ApplyPlatformOptions rebuilds the line, sizing, tab
    // and editing flags from the grid's own Options set whenever those change.
    TCustomGrid::SetOptions(TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing,
                                         goColMoving, goEditing, goTabs});
    SetColCount(2);
    SetRowCount(2);
    SetColor(clWindow);
    SetParentColor(false);
    SetTabStop(true);
    // The root of the title header tree; leaves_, read through LeafOf, maps each data column to
    // one of its nodes.
    headTree_ = std::make_unique<THeadTreeNode>("Root", 10, 0);
    stFilter_ = std::make_unique<TSTDBGridEhFilter>(this);
    cellParams_ = std::make_unique<TColCellParamsEh>();
    titleImagesLink_ = std::make_unique<TChangeLink>();
    // Any change the title image list reports reaches TitleImagesChanged, which lays the columns
    // out again.
    titleImagesLink_->OnChange = Event<&TCustomDBGridEh::TitleImagesChanged>(this);
}

TCustomDBGridEh::~TCustomDBGridEh() {
    // Teardown: the core goes first, then the grid leaves its style's and its image list's
    // registration so neither calls back into it; the shared bitmap is released only if
    // AfterConstruction took it, as sharedBitmapHeld_ records.
    core_->DoneGridCore();
    if (style_) style_->UnregisterGrid(this);
    if (titleImages_) titleImages_->UnRegisterChanges(titleImagesLink_.get());
    if (sharedBitmapHeld_) ReleaseSharedBitmap();
}

void TCustomDBGridEh::AfterConstruction() {
    // The order matters: the base grid is built, then the core, then the scroll bars and the sum
    // list hooks; SetStyle(nullptr) last picks the default style and registers the grid with it.
    TCustomGrid::AfterConstruction();
    core_->InitGridCore();
    horzScrollBar_.reset(CreateScrollBar(sbHorizontalEh));
    vertScrollBar_.reset(static_cast<TVertDBGridEhScrollBar*>(CreateScrollBar(sbVerticalEh)));
    // Both sum list hooks only forward to the grid's public events.
    SumList()->OnRecalcAll = Event<&TCustomDBGridEh::SumListRecalcAll>(this);
    SumList()->OnAfterRecalcAll = Event<&TCustomDBGridEh::SumListAfterRecalcAll>(this);
    AcquireSharedBitmap();
    // Recorded so that the destructor releases the shared bitmap only when it was actually
    // acquired.
    sharedBitmapHeld_ = true;
    SetStyle(nullptr);
}

void TCustomDBGridEh::BeforeDestruction() {
    // The columns and the link go while the grid is still whole.
    core_->DoneGridCore();
    TCustomGrid::BeforeDestruction();
}

TDBGridEhScrollBar* TCustomDBGridEh::CreateScrollBar(TScrollBarKindEh kind) {
    // The vertical kind gets its own subclass; the static_cast in AfterConstruction depends on
    // this.
    if (kind == sbVerticalEh) return New<TVertDBGridEhScrollBar>(this);
    return New<TDBGridEhScrollBar>(this, kind);
}

void TCustomDBGridEh::SumListRecalcAll(TObject* sender) {
    // Nothing happens when no handler is assigned; the same holds for every event forwarder below.
    if (OnSumListRecalcAll) OnSumListRecalcAll(sender);
}

void TCustomDBGridEh::SumListAfterRecalcAll(TObject* sender) {
    if (OnSumListAfterRecalcAll) OnSumListAfterRecalcAll(sender);
}

void TCustomDBGridEh::Loaded() {
    TCustomGrid::Loaded();
    if (Columns()->Count() > 0) {
        // At run time with AutoFitColWidths, each column's streamed Width becomes the base width
        // the fitting starts from; BeginUpdate/EndUpdate hold the collection's change
        // notifications until all columns are set.
        if (AutoFitColWidths() && !IsGridDesigning()) {
            Columns()->BeginUpdate();
            for (int i = 0; i < Columns()->Count(); ++i)
                Columns()->ColumnAt(i)->SetAutoFitBaseWidth(Columns()->ColumnAt(i)->Width());
            Columns()->EndUpdate();
        }
        // The sort-marked column list is rebuilt from the loaded columns' settings.
        core_->RebuildSortMarkedColumnList();
    }
    // The sum list is only told about loading when a data source is set.
    if (DataSource()) SumList()->Loaded();
    RelayoutColumns();
    DeferLayout();
}

void TCustomDBGridEh::CreateParams(TCreateParams& params) {
    TCustomGrid::CreateParams(params);
    // WS_CLIPCHILDREN keeps the grid's own painting off child windows such as the in-place editor.
    params.Style |= WS_CLIPCHILDREN;
    // A Flat grid draws a thin border of its own instead of the client edge.
    if (NonClientBorder() > 0) {
        params.Style &= ~static_cast<DWORD>(WS_BORDER);
        params.ExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
    }
}

// Returns 1 only for a Flat grid with a single border, else 0; e.g. Flat with bsNone gives 0, so
// CreateParams keeps the standard border styles.
int TCustomDBGridEh::NonClientBorder() const { return Flat() && BorderStyle() == bsSingle ? 1 : 0; }

void TCustomDBGridEh::CreateWnd() {
    vertInfoApplied_ = false;  // a new window has no scroll bar settings yet
    // The layout lock is held while the window is made and the button sizes are set; the catch
    // releases it on failure so the lock count is not left raised.
    BeginLayout();
    try {
        TCustomGrid::CreateWnd();
        // Flat grids use the default flat button width, others the system's vertical scroll bar
        // width; the button height is derived from that width.
        editButtonWidth_ = Flat() ? DefaultFlatButtonWidth() : GetSystemMetrics(SM_CXVSCROLL);
        editButtonHeight_ = StandardEditButtonHeight(editButtonWidth_, Flat());
    } catch (...) {
        EndLayout();
        throw;
    }
    EndLayout();
    UpdateVertScrollBar();
    // These saved values are what ApplyColumnIme falls back to when no data column is current.
    savedImeMode_ = imeMode_;
    savedImeName_ = imeName_;
}

void TCustomDBGridEh::Notification(TComponent* component, TOperation operation) {
    TCustomGrid::Notification(component, operation);
    // The core hears of every operation; only removals go further, where each reference the grid
    // holds to the removed component is cleared: filter editor, title images, each column's popup
    // menu and image list, and external scroll bars.
    core_->GridNotification(component, operation);
    if (operation != opRemove) return;
    if (component == filterEdit_) {
        filterEdit_ = nullptr;
        filterEditing_ = false;
    }
    if (component == titleImages_) {
        titleImages_ = nullptr;
        RelayoutColumns();
    }
    if (TDBGridColumnsEh* columns = Columns())
        for (int i = 0; i < columns->Count(); ++i) {
            TColumnEh* column = columns->ColumnAt(i);
            if (column->PopupMenu() == component) column->SetPopupMenu(nullptr);
            if (column->ImageList() == component) column->SetImageList(nullptr);
        }
    if (horzScrollBar_ && component == horzScrollBar_->ExtScrollBar()) horzScrollBar_->SetExtScrollBar(nullptr);
    if (vertScrollBar_ && component == vertScrollBar_->ExtScrollBar()) vertScrollBar_->SetExtScrollBar(nullptr);
}

void TCustomDBGridEh::DefineProperties(TFiler* filer) {
    TCustomGrid::DefineProperties(filer);
    core_->DefineColumnsProperty(filer);
}

void TCustomDBGridEh::DefaultHandler(TMessage& m) {
    TCustomGrid::DefaultHandler(m);
    // After default handling, only a right-button release over a window is handled further.
    if (m.Msg != WM_RBUTTONUP || !HandleAllocated()) return;
    const TGridCoord cell = MouseCoord(LParamX(m.LParam), LParamY(m.LParam));
    // Clicks on the indicator columns (X below indicatorOffset_) or off the cells (negative Y)
    // show no column menu.
    if (cell.X < indicatorOffset_ || cell.Y < 0) return;
    const int dataCol = GridColToDataCol(cell.X);
    if (dataCol >= Columns()->Count()) return;
    auto* menu = dynamic_cast<TPopupMenu*>(Columns()->ColumnAt(dataCol)->PopupMenu());
    // Only a popup menu with AutoPopup set is shown; a column menu of another type is ignored.
    if (!menu || !menu->AutoPopup()) return;
    // The grid's current mouse mode is cancelled before the menu takes over the mouse.
    SendCancelMode(nullptr);
    menu->SetPopupComponent(this);
    // Popup takes screen coordinates, so the message's client point is converted first.
    const TPoint p = ClientToScreen(Point(LParamX(m.LParam), LParamY(m.LParam)));
    menu->Popup(p.X, p.Y);
    // A nonzero result marks the message as handled.
    m.Result = 1;
}

// ---- Properties ------------------------------------------------------------------------------------

void TCustomDBGridEh::SetAllowedSelections(TDBGridEhAllowedSelections value) {
    allowedSelections_ = value;
    const TDBGridEhSelectionType type = SelectionType();
    // gstNon means nothing is selected; a selection whose type is no longer allowed is cleared and
    // the grid repainted.
    if (type != gstNon && !value.Contains(type)) {
        Selection()->ClearSelection();
        InvalidateGrid();
    }
}

void TCustomDBGridEh::SetEvenRowColor(TColor value) {
    const bool changed = value != EvenRowColor();
    // The Set flag is raised even when the colour is unchanged, so the value counts as explicitly
    // set; only a real change repaints.
    evenRowColorSet_ = true;
    evenRowColor_ = value;
    if (changed) InvalidateGrid();
}

void TCustomDBGridEh::SetOddRowColor(TColor value) {
    const bool changed = value != OddRowColor();
    // Same pattern as the even row colour: flag always raised, repaint only on change.
    oddRowColorSet_ = true;
    oddRowColor_ = value;
    if (changed) InvalidateGrid();
}

void TCustomDBGridEh::SetFlat(bool value) {
    if (value == Flat()) return;
    // Titles keep a 2 pixel text margin when flat, 4 otherwise; the window is recreated because
    // CreateParams' border styles and CreateWnd's button sizes depend on Flat.
    titleTextMargin_ = value ? 2 : 4;
    core_->SetFlat(value);
    RecreateWnd();
}

void TCustomDBGridEh::SetFooterColor(TColor value) {
    if (value == FooterColor()) return;
    // During loading ParentColor is left alone so the streamed value stands.
    if (!IsGridLoading()) SetParentColor(false);
    core_->SetFooterColor(value);
}

void TCustomDBGridEh::SetFrozenCols(int value) {
    // Negative counts are ignored, and the same count skips the relayout.
    if (value < 0 || value == frozenCols_) return;
    frozenCols_ = value;
    RelayoutColumns();
}

void TCustomDBGridEh::SetMinAutoFitWidth(int value) {
    minAutoFitWidth_ = value;
    RelayoutColumns();
}

void TCustomDBGridEh::OptionsChanged(TDBGridOptions oldValue) {
    const TDBGridOptions value = Options();
    // Turning off dgMultiSelect drops a select-all selection, since that selection needs
    // multiselect.
    if (oldValue.Contains(dgMultiSelect) && !value.Contains(dgMultiSelect) && SelectionType() == gstAll)
        Selection()->ClearSelection();
    ApplyPlatformOptions();
    // These options change cell sizes or the editor's layout; e.g. toggling dgRowLines relays out
    // the columns, while toggling an option outside this set only repaints.
    const TDBGridOptions layoutOptions{dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColLines,
                                       dgRowLines, dgRowSelect, dgAlwaysShowSelection};
    // The * operator intersects the sets, so only the layout options are compared.
    if ((value * layoutOptions) != (oldValue * layoutOptions))
        RelayoutColumns();
    else
        InvalidateGrid();
    if (EditorMode()) InvalidateEditor();
}

void TCustomDBGridEh::ApplyPlatformOptions() {
    const TDBGridOptions o = Options();
    // Every base option the grid controls is removed first and then added back from Options, so
    // other base options pass through; goRangeSelect is removed and never set again here.
    TGridOptions p = TCustomGrid::Options() -
                     TGridOptions{goRowSizing, goFixedVertLine, goVertLine, goFixedHorzLine, goHorzLine, goColSizing,
                                  goColMoving, goTabs, goRowSelect, goEditing, goAlwaysShowEditor, goRangeSelect};
    if (rowSizingAllowed_) p.Include(goRowSizing);
    if (o.Contains(dgColLines)) p = p + TGridOptions{goFixedVertLine, goVertLine};
    if (o.Contains(dgRowLines)) p = p + TGridOptions{goFixedHorzLine, goHorzLine};
    // dgColumnResize turns on both column sizing and column moving.
    if (o.Contains(dgColumnResize)) p = p + TGridOptions{goColSizing, goColMoving};
    if (o.Contains(dgTabs)) p.Include(goTabs);
    if (o.Contains(dgRowSelect)) p.Include(goRowSelect);
    if (o.Contains(dgEditing)) p.Include(goEditing);
    if (o.Contains(dgAlwaysShowEditor)) p.Include(goAlwaysShowEditor);
    TCustomGrid::SetOptions(p);
}

void TCustomDBGridEh::SetReadOnly(bool value) {
    if (value == ReadOnly()) return;
    core_->SetReadOnly(value);
    // Tab stops depend on the read-only state, so they are recomputed with the column widths.
    UpdateTabStopsAndColWidths();
}

void TCustomDBGridEh::SetRowHeight(int value) {
    // Negative heights are clamped to 0.
    rowHeight_ = std::max(value, 0);
    RelayoutColumns();
}

void TCustomDBGridEh::SetRowLines(int value) {
    // Negative line counts are clamped to 0.
    rowLines_ = std::max(value, 0);
    RelayoutColumns();
}

void TCustomDBGridEh::SetRowSizingAllowed(bool value) {
    if (value == rowSizingAllowed_) return;
    rowSizingAllowed_ = value;
    // Row sizing is a base option, so the base flags are rebuilt.
    ApplyPlatformOptions();
}

void TCustomDBGridEh::SetTitleHeight(int value) {
    titleHeight_ = value;
    RelayoutColumns();
}

void TCustomDBGridEh::SetTitleLines(int value) {
    titleLines_ = value;
    RelayoutColumns();
}

void TCustomDBGridEh::SetVTitleMargin(int value) {
    vTitleMargin_ = value;
    RelayoutColumns();
}

void TCustomDBGridEh::SetTitleImages(TCustomImageList* value) {
    if (value == titleImages_) return;
    // The change link follows the new list, so that list's changes reach TitleImagesChanged.
    titleImagesLink_->Follow(this, value);
    titleImages_ = value;
    RelayoutColumns();
}

void TCustomDBGridEh::TitleImagesChanged(TObject*) { RelayoutColumns(); }

void TCustomDBGridEh::TitleOrFooterFontChanged() {
    // A title or footer font set from outside means the grid's font no longer follows its parent;
    // fonts the grid sets itself (changingOwnFonts_) or streamed ones leave ParentFont as it is.
    if (!changingOwnFonts_ && !IsGridLoading()) SetParentFont(false);
}

void TCustomDBGridEh::SetStyle(TDBGridEhStyle* value) {
    // A null style means the default style; the old style is left before the new one is joined, so
    // the grid stays registered with one style only.
    if (!value) value = DBGridEhDefaultStyle();
    if (value == style_) return;
    if (style_) style_->UnregisterGrid(this);
    style_ = value;
    if (style_) style_->RegisterGrid(this);
    RelayoutColumns();
}

THeadTreeNode* TCustomDBGridEh::LeafOf(int dataCol) const {
    // Any out-of-range index, negative included, gives nullptr instead of failing.
    if (dataCol < 0 || dataCol >= static_cast<int>(leaves_.size())) return nullptr;
    return leaves_[static_cast<std::size_t>(dataCol)];
}

// ---- Coordinates --------------------------------------------------------------------------------------

bool TCustomDBGridEh::TryGetCellType(int aCol, int aRow, TCellTypeEh& type) {
    // The cell type is worked out from the grid's shape: indicator columns, title, filter and
    // footer rows, and the total row count.
    const TGridShapeEh shape{indicatorOffset_, shapeTitleRows_, shapeFilterRows_, shapeFooterRows_, RowCount()};
    return TryGetCellTypeEh(shape, aCol, aRow, type);
}

TCellTypeEh TCustomDBGridEh::GetCellType(int aCol, int aRow) {
    TCellTypeEh type;
    // A cell that fits no part of the shape is treated as an internal error and raises.
    if (!TryGetCellType(aCol, aRow, type)) RaiseGridOperationError("Algorithm error in TCustomDBGridEh.GetCellType");
    return type;
}

int TCustomDBGridEh::VisibleDataRowCount() {
    int rows = VisibleRowCount();
    // The footer rows and one more row are taken off; e.g. 10 visible rows with 2 footer rows
    // leave 7, and with no footer all 10 stay; the result is never below 1.
    if (shapeFooterRows_ > 0) rows -= shapeFooterRows_ + 1;
    return std::max(rows, 1);
}

TField* TCustomDBGridEh::SelectedField() const {
    const int dataCol = SelectedIndex();
    if (dataCol < 0) return nullptr;
    return Columns()->ColumnAt(dataCol)->Field();
}

int TCustomDBGridEh::SelectedIndex() const {
    const int dataCol = GridColToDataCol(Col());
    // Any grid column that maps outside the column list, or a grid without columns, gives -1.
    if (!Columns() || dataCol < 0 || dataCol >= Columns()->Count()) return -1;
    return dataCol;
}

void TCustomDBGridEh::SetSelectedIndex(int value) { SelectDataColumn(DataColToGridCol(value), 0); }

int TCustomDBGridEh::GridColWidth(int gridCol) const {
    // Out-of-range grid columns read as -1 and are ignored when set.
    if (gridCol < 0 || gridCol >= ColCount()) return -1;
    return ColWidths(gridCol);
}

void TCustomDBGridEh::SetGridColWidth(int gridCol, int width) {
    if (gridCol < 0 || gridCol >= ColCount()) return;
    SetColWidths(gridCol, width);
}

// ---- The core's hooks ---------------------------------------------------------------------------------------

void TCustomDBGridEh::InvalidateGrid() {
    // Without a window handle there is nothing to repaint, so these invalidation hooks do nothing
    // then.
    if (HandleAllocated()) Invalidate();
}

void TCustomDBGridEh::InvalidateGridColumn(int gridCol) {
    if (gridCol >= 0 && gridCol < ColCount()) InvalidateCol(gridCol);
}

void TCustomDBGridEh::InvalidateGridRow(int gridRow) {
    if (gridRow >= 0 && gridRow < RowCount()) InvalidateRow(gridRow);
}

void TCustomDBGridEh::InvalidateGridRect(const TRect& cells) {
    // A rectangle with a negative left or top is ignored whole; right and bottom are clipped to
    // the last column and row.
    if (cells.Left < 0 || cells.Top < 0) return;
    InvalidateCells(TGridRect{cells.Left, cells.Top, std::min(cells.Right, ColCount() - 1),
                              std::min(cells.Bottom, RowCount() - 1)});
}

TGridFontMetricsEh TCustomDBGridEh::FontMetrics(const TCustomFont* font) const {
    const TTextMeasure measure(&PlatformFont(*font));
    const TEXTMETRICW tm = measure.Metrics();
    TGridFontMetricsEh m;
    // ZeroWidth is the width of the digit "0" in this font; overhang and average width come from
    // the font's text metrics.
    m.ZeroWidth = measure.Extent("0").cx;
    m.Overhang = tm.tmOverhang;
    m.AveCharWidth = tm.tmAveCharWidth;
    return m;
}

int TCustomDBGridEh::SortIndexDigitsWidth(int sortIndex) const {
    TFont* font = DBGridEhSortIndexFont();
    // Without a sort index font, each digit is taken as 6 pixels; e.g. sort index 12 gives 12
    // pixels.
    if (!font) return 6 * static_cast<int>(std::to_string(sortIndex).size());
    return TTextMeasure(font).Extent(std::to_string(sortIndex)).cx;
}

bool TCustomDBGridEh::CanEditNow() const {
    TGridDataLinkEh* link = DataLink();
    // Editing needs an active link; updating must be allowed unless the dataset is inserting, and
    // an empty dataset also needs insert or append allowed.
    if (!link->Active()) return false;
    TDataSet* ds = link->DataSet();
    if (!allowedOperations_.Contains(alopUpdateEh) && !(ds && ds->State() == dsInsert)) return false;
    if (ds && ds->IsEmpty() && !allowedOperations_.Contains(alopInsertEh) &&
        !allowedOperations_.Contains(alopAppendEh))
        return false;
    return true;
}

bool TCustomDBGridEh::EditorShown() const { return InplaceEditor() && InplaceEditor()->EditorVisible(); }

String TCustomDBGridEh::EditorText() const { return InplaceEditor() ? InplaceEditor()->Text() : String(); }

void TCustomDBGridEh::ColumnsUpdated() {
    // A column that went invisible does not stay current: the first visible one takes its place.
    const int current = SelectedIndex();
    // Only a current column that is no longer visible is replaced; if none is visible the
    // selection stays.
    if (current >= 0 && current < Columns()->Count() && !Columns()->ColumnAt(current)->Visible())
        for (int i = 0; i < Columns()->Count(); ++i)
            if (Columns()->ColumnAt(i)->Visible()) {
                SetSelectedIndex(i);
                break;
            }
    // The editor is refreshed only when no layout is in progress.
    if (LayoutLock() == 0 && EditorMode()) InvalidateEditor();
}

void TCustomDBGridEh::SumListValuesChanged() {
    // While the list's controls are held back, the whole grid is drawn anew when they come back.
    TDataSet* ds = DataLink()->DataSet();
    if (ds && ds->ControlsDisabled()) return;
    // Footer rows are the last rows, so rows RowCount-1 down to RowCount-shapeFooterRows_ are
    // repainted.
    for (int i = 0; i < shapeFooterRows_; ++i) InvalidateGridRow(RowCount() - 1 - i);
}

void TCustomDBGridEh::UpdateDataFromEditor() {
    UpdateText();  // the editor's latest text first
    const int dataCol = SelectedIndex();
    if (dataCol < 0) return;
    TColumnEh* column = Columns()->ColumnAt(dataCol);
    TField* field = column->Field();
    if (!field) return;
    // A lookup column writes the key SetEditText found for the typed text; a key-list column maps
    // the pick list entry's position to the key at the same position; any other column writes its
    // text as the value.
    if (field->Lookup()) {
        column->WriteValue(editText_, editValue_, false);
    } else if (column->HasKeyList()) {
        // The field holds the key of the shown entry; a text no entry has clears it.
        const int i = column->PickList()->IndexOf(editText_);
        const Variant key = i >= 0 && i < column->KeyList()->Count() ? Variant(column->KeyList()->Get(i)) : Null();
        column->WriteValue(editText_, key, false);
    } else {
        column->WriteValue(editText_, Variant(editText_), true);
    }
}

void TCustomDBGridEh::DataLinkRecordChanged(TField* field) {
    if (!HandleAllocated()) return;
    // With a field, only the current row is repainted, and only if some column shows that field;
    // without one, the whole grid.
    if (field) {
        for (int i = 0; i < Columns()->Count(); ++i)
            if (Columns()->ColumnAt(i)->Field() == field) {
                InvalidateGridRow(Row());
                break;
            }
    } else {
        InvalidateGrid();
    }
    TField* selected = SelectedField();
    // When the change may touch the selected field and the editor's text was refreshed, the
    // editor's text is deselected.
    if ((!field || field == selected) && selected && RefreshEditorIfFieldChanged() && InplaceEditor())
        InplaceEditor()->Deselect();
}

void TCustomDBGridEh::DataLinkEditingChanged() {
    // The indicator column shows the editing state, so only its cell in the current row is
    // repainted.
    if (HandleAllocated() && indicatorOffset_ > 0) InvalidateCell(0, Row());
}

void TCustomDBGridEh::FocusField(TField*& field) {
    // The first column bound to the field becomes current.
    for (int i = 0; i < Columns()->Count(); ++i)
        if (Columns()->ColumnAt(i)->Field() == field) {
            SetSelectedIndex(i);
            break;
        }
    if (SelectedField() != field || !AcquireFocus()) return;
    // The field is cleared only when its column became current and focus was gained, telling the
    // caller the request was handled.
    field = nullptr;
    ShowEditor();
}

// ---- Data link reactions ------------------------------------------------------------------------------

void TCustomDBGridEh::LinkActiveChanging(bool active) {
    // The editor is hidden before the data goes inactive.
    if (!active) HideEditor();
}

void TCustomDBGridEh::LinkActiveChanged(bool active) {
    // The selection went with the rows; so does the anchor of a Shift extension.
    extending_ = false;
    if (!active) StopIncSearch();
    if (active && IsAlwaysShowEditor()) ShowEditor();
    UpdateVertScrollBar();
}

void TCustomDBGridEh::UpdateDataView() {
    // inUpdateDataView_ blocks re-entry while the view is updated; TValueScope resets it on every
    // exit.
    if (!HandleAllocated() || inUpdateDataView_) return;
    TValueScope updating(inUpdateDataView_, true);
    UpdateRowCount();
    const bool wasShown = VertScrollBar()->IsScrollBarVisible();
    UpdateVertScrollBar();
    // A vertical scroll bar that appears or disappears changes the client width, so auto-fitted
    // columns need a deferred layout.
    if (wasShown != VertScrollBar()->IsScrollBarVisible() && AutoFitColWidths() && !IsGridDesigning())
        DeferLayout();
    SyncActiveRecord();
    InvalidateEditor();
    // Pending paint regions are dropped and then the whole grid is invalidated.
    ValidateRect(WindowHandle(), nullptr);
    InvalidateGrid();
}

void TCustomDBGridEh::UpdateTabStopsAndColWidths() {
    const bool colLines = Options().Contains(dgColLines);
    TGridDataLinkEh* link = DataLink();
    for (int i = 0; i < Columns()->Count(); ++i) {
        TColumnEh* column = Columns()->ColumnAt(i);
        const int gridCol = DataColToGridCol(i);
        // The loop stops at the first column whose grid column is past ColCount.
        if (gridCol >= ColCount()) break;
        TField* field = column->Field();
        // A column without a field, or with a calculated or read-only field, cannot be tabbed
        // into.
        bool readOnlyField = !field || field->Calculated() || field->ReadOnly();
        if (field && field->Lookup()) {
            std::vector<TField*> keys;
            try {
                field->DataSet()->GetFieldList(keys, field->KeyFields);
                // A lookup field counts as editable when any of its key fields is writable; an
                // empty key list, or one that cannot be resolved, counts as read-only.
                readOnlyField = std::all_of(keys.begin(), keys.end(), [](TField* k) { return k->ReadOnly(); });
            } catch (const Exception&) {
                readOnlyField = true;
            }
        }
        SetTabStops(gridCol, column->Visible() && !column->ReadOnly() && link->Active() && !readOnlyField);
        // Hidden columns get width -1 when column lines are shown, else 0.
        SetColWidths(gridCol, column->Visible() ? column->Width() : (colLines ? -1 : 0));
    }
    // The indicator column keeps its fixed width.
    if (indicatorOffset_ > 0) SetColWidths(0, kIndicatorWidth);
}

// ---- Editing hooks ----------------------------------------------------------------------------------------

TInplaceEdit* TCustomDBGridEh::CreateEditor() { return New<TDBGridInplaceEdit>(this); }

bool TCustomDBGridEh::IsAlwaysShowEditor() {
    // dgAlwaysShowEditor has no effect in row-select mode.
    return Options().Contains(dgAlwaysShowEditor) && !Options().Contains(dgRowSelect);
}

bool TCustomDBGridEh::CanEditShow() {
    // No editor while the filter row is edited or a layout lock is held; the base grid's own check
    // applies too.
    if (filterEditing_ || LayoutLock() > 0 || !TCustomGrid::CanEditShow()) return false;
    const int dataCol = SelectedIndex();
    bool can = dataCol >= 0 && !incSearchActive_;
    if (can) {
        const TColumnEhValueType kind = Columns()->ColumnAt(dataCol)->GetColumnType();
        // Image and checkbox columns are never edited in the text editor.
        can = kind != ctKeyImageList && kind != ctCheckboxes;
    }
    // With dghClearSelection and rectangle selections allowed, an existing rectangle selection
    // keeps the editor away.
    if (can && OptionsEh().Contains(dghClearSelection) && allowedSelections_.Contains(gstRectangle) &&
        SelectionType() == gstRectangle)
        can = false;
    // An editor already on screen is hidden when it may no longer show.
    if (!can && EditorShown()) HideEditor();
    return can;
}

bool TCustomDBGridEh::CanEditModify() {
    const int dataCol = SelectedIndex();
    // No current column, a read-only grid or an active incremental search forbids changes.
    if (dataCol < 0 || ReadOnly() || incSearchActive_) return false;
    TColumnEh* column = Columns()->ColumnAt(dataCol);
    if (column->GetColumnType() == ctCheckboxes) return false;
    // The editor's own read-only state belongs to the cell it stands on: a hidden editor may still
    // carry that of a read-only column left before.
    if (InplaceEditor() && InplaceEditor()->EditorVisible() && InplaceEditor()->ReadOnly()) return false;
    return column->CanModify(true);
}

bool TCustomDBGridEh::CanEditAcceptKey(wchar_t key) {
    const int dataCol = SelectedIndex();
    if (!DataLink()->Active() || dataCol < 0) return TCustomGrid::CanEditAcceptKey(key);
    TColumnEh* column = Columns()->ColumnAt(dataCol);
    TField* field = column->Field();
    if (!field) return TCustomGrid::CanEditAcceptKey(key);
    // Key-list columns accept any key because their text is matched against the pick list; other
    // columns ask the field whether the character is valid.
    return column->HasKeyList() || field->IsValidChar(static_cast<char32_t>(key));
}

int TCustomDBGridEh::GetEditLimit() {
    const int dataCol = SelectedIndex();
    if (dataCol < 0) return 0;
    TColumnEh* column = Columns()->ColumnAt(dataCol);
    // Key-list columns and fields other than ftString get 0; string fields get their field size.
    if (column->HasKeyList()) return 0;
    TField* field = column->Field();
    return field && field->DataType() == ftString ? field->Size() : 0;
}

String TCustomDBGridEh::GetEditMask(int aCol, int aRow) {
    const int dataCol = GridColToDataCol(aCol);
    if (dataCol < 0 || dataCol >= Columns()->Count()) return String();
    TColumnEh* column = Columns()->ColumnAt(dataCol);
    // The column's own mask wins over the field's; key-list columns never take the field's mask
    // since they show pick list text.
    if (!column->EditMask().empty()) return column->EditMask();
    if (!column->HasKeyList())
        if (TField* field = column->Field()) return field->EditMask();
    return String();
}

String TCustomDBGridEh::GetEditText(int aCol, int aRow) {
    editText_ = FieldEditText(aCol);
    return editText_;
}

String TCustomDBGridEh::FieldEditText(int aCol) {
    const int dataCol = GridColToDataCol(aCol);
    String text;
    if (dataCol >= 0 && dataCol < Columns()->Count()) {
        TColumnEh* column = Columns()->ColumnAt(dataCol);
        if (TField* field = column->Field()) {
            if (column->HasKeyList()) {
                // The field's value is looked up in the key list and the pick list entry at the
                // same position is shown; a value with no entry shows empty text.
                const int i = column->KeyList()->IndexOf(FieldTextOrStored(field, false));
                text = (i >= 0 && i < column->PickList()->Count()) ? column->PickList()->Get(i) : String();
            } else if (field->DataType() == ftMemo && DrawMemoText()) {
                text = NormaliseLineBreaksEh(field->AsString());
            } else {
                text = FieldTextOrStored(field, false);
            }
            // The text then passes through the shared cell parameter buffer, where GetCellParams
            // may change it.
            TColCellParamsEh* params = cellParams_.get();
            column->FillColCellParams(params);
            params->Text = text;
            column->GetCellParams(true, params);
            text = params->Text;
        }
    }
    return text;
}

bool TCustomDBGridEh::RefreshEditorIfFieldChanged() {
    // When the field's text differs from the editor's last text, the editor is invalidated and
    // true is returned.
    if (!EditorMode() || FieldEditText(Col()) == editText_) return false;
    InvalidateEditor();
    return true;
}

void TCustomDBGridEh::SetEditText(int aCol, int aRow, const String& value) {
    editText_ = value;
    // A lookup column's typed text stands for the key of the list row that shows it (or none).
    const int dataCol = GridColToDataCol(aCol);
    TField* field = dataCol >= 0 && dataCol < Columns()->Count() ? Columns()->ColumnAt(dataCol)->Field() : nullptr;
    // Empty text, a missing or inactive list, or a text the list does not hold leaves editValue_
    // Null.
    if (field && field->Lookup()) {
        editValue_ = Null();
        TDataSet* list = field->LookupDataSet;
        if (list && list->Active() && !value.empty()) {
            try {
                if (list->Locate(field->LookupResultField, Variant(value), loCaseInsensitive)) {
                    std::vector<TField*> keys;
                    list->GetFieldList(keys, field->LookupKeyFields);
                    std::vector<Variant> key;
                    for (TField* k : keys) key.push_back(k->AsVariant());
                    // One key field gives a single value; several give a variant array in field
                    // order.
                    editValue_ = key.size() == 1 ? key[0] : VarArrayOf(key);
                }
            } catch (const EDatabaseError&) {  // a list that cannot be searched knows no key
            }
        }
    }
    // Every edit marks the data link modified, lookup or not.
    DataLink()->SetModified();
}

// ---- Events -----------------------------------------------------------------------------------------------

void TCustomDBGridEh::CellClick(TColumnEh* column) {
    if (OnCellClick) OnCellClick(column);
}

void TCustomDBGridEh::CheckTitleButton(int index, bool& enabled) {
    // An out-of-range index disables the button without asking the handler.
    if (index < 0 || index >= Columns()->Count()) {
        enabled = false;
        return;
    }
    if (OnCheckButton) OnCheckButton(this, index, Columns()->ColumnAt(index), enabled);
}

void TCustomDBGridEh::ColEnter() {
    // The column's IME settings are applied before the OnColEnter handler runs.
    ApplyColumnIme();
    if (OnColEnter) OnColEnter(this);
}

void TCustomDBGridEh::ApplyColumnIme() {
    const int dataCol = SelectedIndex();
    // A valid current column supplies its IME settings; otherwise the values saved in CreateWnd
    // are used.
    if (dataCol >= 0 && dataCol < Columns()->Count()) {
        TColumnEh* column = Columns()->ColumnAt(dataCol);
        ApplyIme(column->ImeMode(), column->ImeName());
    } else {
        ApplyIme(savedImeMode_, savedImeName_);
    }
}

void TCustomDBGridEh::ApplyIme(TImeMode mode, const TImeName& name) {
    appliedImeMode_ = mode;
    appliedImeName_ = name;
    imeMode_ = mode;
    imeName_ = name;
    // The mode and name are recorded first; imDontCare changes no window.
    if (mode == imDontCare) return;
    auto apply = [mode](HWND window) {
        // imDisable detaches the input context; any other mode restores the default context and
        // opens it, except imClose, imSAlpha and imAlpha, which close it.
        if (mode == imDisable) {
            ImmAssociateContextEx(window, nullptr, 0);
            return;
        }
        ImmAssociateContextEx(window, nullptr, IACE_DEFAULT);
        if (HIMC context = ImmGetContext(window)) {
            ImmSetOpenStatus(context, mode == imClose || mode == imSAlpha || mode == imAlpha ? FALSE : TRUE);
            ImmReleaseContext(window, context);
        }
    };
    // Both the grid's window and the in-place editor's get the settings, each only once it has a
    // handle.
    if (HandleAllocated()) apply(WindowHandle());
    if (InplaceEditor() && InplaceEditor()->HandleAllocated()) apply(InplaceEditor()->WindowHandle());
}

void TCustomDBGridEh::ColExit() {
    if (OnColExit) OnColExit(this);
}

bool TCustomDBGridEh::GetFindDialogFlag() {
    TCustomForm* form = GetParentForm(this);
    // True only when the parent form is shown modally; this flag goes to the find dialog routine.
    return form && form->FormState().Contains(fsModal);
}

void TCustomDBGridEh::OpenFindDialog() {
    // Without a registered find dialog routine nothing happens.
    if (TFindDialogRoutineEh open = DBGridEhFindDialogRoutine()) open(this, String(), GetFindDialogFlag());
}

void TCustomDBGridEh::SortMarkingChanged() {
    // An assigned handler replaces the grid's default sorting.
    if (OnSortMarkingChanged)
        OnSortMarkingChanged(this);
    else
        DefaultApplySorting();
}

void TCustomDBGridEh::TitleBtnClick(int dataCol, TColumnEh* column) {
    if (OnTitleBtnClick) OnTitleBtnClick(this, dataCol, column);
}

void TCustomDBGridEh::DrawColumnCell(const TRect& rect, int dataCol, TColumnEh* column, TGridDrawState state) {
    if (OnDrawColumnCell) OnDrawColumnCell(this, rect, dataCol, column, state);
}

void TCustomDBGridEh::DrawDataCell(const TRect& rect, TField* field, TGridDrawState state) {
    if (OnDrawDataCell) OnDrawDataCell(this, rect, field, state);
}

void TCustomDBGridEh::GetCellParams(TColumnEh* column, TCustomFont* font, TColor& background, TGridDrawState state) {
    if (OnGetCellParams) OnGetCellParams(this, column, font, background, state);
}

void TCustomDBGridEh::GetFooterParams(int dataCol, int row, TColumnEh* column, TFont* font, TColor& background,
                                      TAlignment& alignment, TGridDrawState state, String& text) {
    if (OnGetFooterParams) OnGetFooterParams(this, dataCol, row, column, font, background, alignment, state, text);
}

void TCustomDBGridEh::TitleClick(TColumnEh* column) {
    if (OnTitleClick) OnTitleClick(column);
}
