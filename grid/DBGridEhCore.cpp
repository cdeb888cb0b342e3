// The data grid's Windows-free core: its state for the columns, the data link, the selected-row
// bookmark list, the data service and the style's colour rules.
#include "DBGridEhCore.h"

#include "DBGridEhSelection.h"

#include "Currency.h"
#include "DateTime.h"
#include "Encoding.h"
#include "FormReader.h"
#include "FormatSettings.h"

#include <algorithm>
#include <cmath>

// Throws EInvalidGridOperation carrying the message; the link and bookmark list below use it to
// reject requests they cannot carry out.
void RaiseGridOperationError(const String& message) { throw EInvalidGridOperation(message); }

// ---- TGridDataLinkEh ------------------------------------------------------------------------------

TGridDataLinkEh::TGridDataLinkEh(TDBGridEhCore* grid) : grid_(grid) {}

TGridDataLinkEh::~TGridDataLinkEh() = default;

// Appends exactly one entry per call, so entry i always matches the i-th column or visible field
// that BuildFieldMap walks. A name that resolves to no field is stored as -1. With a sparse map
// the name is looked up with FindField, so missing names are tolerated. Once the map already holds
// kMaxMapSize entries the call raises instead of appending.
void TGridDataLinkEh::MapField(const String& name) {
    if (FieldCount() >= kMaxMapSize) RaiseGridOperationError("Grid requested to display more than 256 columns");
    TDataSet* ds = DataSet();
    TField* field = nullptr;
    if (ds) field = sparseMap_ ? ds->FindField(name) : ds->FieldByName(name);
    int index = -1;
    if (field) {
        index = field->Index();
        // Registers the grid component for the field's removal, so GridNotification can clear
        // cached field pointers before the field is freed.
        if (TComponent* owner = grid_->Host().GridComponent()) field->FreeNotification(owner);
    }
    fieldMap_.push_back(index);
}

// Indexes outside [0, FieldCount()) yield -1, the same value an unresolved name was stored with,
// so callers test a single sentinel.
int TGridDataLinkEh::MappedFieldIndex(int index) const {
    if (index < 0 || index >= FieldCount()) return -1;
    return fieldMap_[static_cast<std::size_t>(index)];
}

// Goes from map entry to dataset position. For example, map {3, -1} gives Fields(3) for index 0
// and nullptr for index 1. It also gives nullptr when there is no dataset or the stored index is
// no longer below the dataset's field count.
TField* TGridDataLinkEh::MappedField(int index) const {
    const int fieldIndex = MappedFieldIndex(index);
    TDataSet* ds = DataSet();
    if (fieldIndex < 0 || !ds || fieldIndex >= ds->FieldCount()) return nullptr;
    return ds->Fields()->Fields(fieldIndex);
}

// With no dataset the grid counts as using default fields. A dataset with persistent fields never
// does. A sparse map does not when any column's name failed to resolve (-1).
bool TGridDataLinkEh::UsesDefaultFields() const {
    TDataSet* ds = DataSet();
    if (!ds) return true;
    if (!ds->DefaultFields()) return false;
    if (sparseMap_)
        for (int index : fieldMap_)
            if (index == -1) return false;
    return true;
}

void TGridDataLinkEh::ClearMapping() {
    fieldMap_.clear();
}

// An edit the link has marked as modified is discarded by re-showing the record through
// RecordChanged, which also clears modified_. Otherwise the dataset's own pending edit is
// cancelled.
void TGridDataLinkEh::Reset() {
    if (modified_)
        RecordChanged(nullptr);
    else if (TDataSet* ds = DataSet())
        ds->Cancel();
}

// The grid reacts to the new state first; modified_ is cleared afterwards, so the grid's handlers
// still see the old flag.
void TGridDataLinkEh::ActiveChanged() {
    grid_->LinkActiveChanged(Active());
    modified_ = false;
}

void TGridDataLinkEh::DataSetChanged() {
    grid_->Host().UpdateDataView();
    modified_ = false;
}

void TGridDataLinkEh::DataSetScrolled(int distance) { grid_->Host().ScrollData(distance); }

void TGridDataLinkEh::EditingChanged() { grid_->Host().DataLinkEditingChanged(); }

void TGridDataLinkEh::FocusControl(TField** field) {
    if (field && *field) grid_->Host().FocusField(*field);
}

// The braces close fromLink's scope after RelayoutColumns returns and before the base
// LayoutChanged runs. The grid can therefore tell, through layoutFromDataLink_, that this relayout
// came from the data link.
void TGridDataLinkEh::LayoutChanged() {
    {
        TValueScope fromLink(grid_->layoutFromDataLink_, true);
        grid_->RelayoutColumns();
    }
    TDataLink::LayoutChanged();
}

void TGridDataLinkEh::RecordChanged(TField* field) {
    grid_->Host().DataLinkRecordChanged(field);
    modified_ = false;
}

// The guard makes a nested UpdateData, reached while the host writes the editor's value, return at
// once instead of writing the value a second time. The host is asked to write only when the link
// was marked modified.
void TGridDataLinkEh::UpdateData() {
    if (inUpdateData_) return;
    TValueScope updating(inUpdateData_, true);
    if (modified_) grid_->Host().UpdateDataFromEditor();
    modified_ = false;
}

// ---- TBookmarkListEh ------------------------------------------------------------------------------

TBookmarkListEh::TBookmarkListEh(TDBGridEhCore* grid) : grid_(grid), list_(std::make_unique<TStringList>()) {
    // Any insert, delete, clear or sort of the list fires ListChanged, which drops the cached Find
    // result. Without it, Find could return an index that no longer holds the bookmark.
    list_->OnChange = Event<&TBookmarkListEh::ListChanged>(this);
}

// OnChange is detached before Clear, so clearing during destruction does not call back into
// ListChanged.
TBookmarkListEh::~TBookmarkListEh() {
    list_->OnChange = nullptr;
    list_->Clear();
}

// Empties the one-entry cache of Find's last query. A cacheIndex_ of -1 marks the cache as
// unusable.
void TBookmarkListEh::ListChanged(TObject*) const {
    cacheBookmark_.clear();
    cacheIndex_ = -1;
}

TDataSet* TBookmarkListEh::DataSet() const { return grid_->DataLink()->DataSet(); }

// Without a dataset, bookmarks are ordered by their own comparison operators. With one, the
// dataset decides the order, which is the order Find's binary search relies on.
int TBookmarkListEh::Compare(const TBookmark& a, const TBookmark& b) const {
    TDataSet* ds = DataSet();
    if (!ds) return a < b ? -1 : (a == b ? 0 : 1);
    return CompareBookmarksOf(ds, a, b);
}

// The list must stay sorted in the dataset's current order for Find's binary search to work. It is
// re-sorted only when the dataset differs from the one last seen or its OrderGeneration has moved.
// Lists of zero or one entry need no sort, but the cache is still dropped.
void TBookmarkListEh::CheckOrder() const {
    TDataSet* ds = DataSet();
    if (!ds) return;
    if (ds == orderDataSet_ && ds->OrderGeneration() == orderGeneration_) return;
    orderDataSet_ = ds;
    orderGeneration_ = ds->OrderGeneration();
    if (list_->Count() > 1)
        list_->CustomSort([this](TStringList* list, int i, int j) { return Compare(list->Get(i), list->Get(j)); });
    ListChanged(nullptr);
}

// Goes through CheckOrder first, so index i refers to the list as sorted for the dataset's present
// order.
TBookmark TBookmarkListEh::Items(int index) const {
    CheckOrder();
    return list_->Get(index);
}

// Raises on a closed link rather than asking the dataset for a bookmark it cannot give.
TBookmark TBookmarkListEh::CurrentBookmark() {
    if (!linkActive_) RaiseGridOperationError("Cannot perform this operation on a closed dataset");
    return DataSet()->Bookmark();
}

// A binary search that yields the leftmost match, or else the insertion point. For the list [A, C,
// E], searching D moves low to 2 at C and high to 1 at E, returning false with index 2. Searching
// C finds it at middle 1, sets low to 1 and high to 0, and returns true with index 1.
bool TBookmarkListEh::Find(const TBookmark& bookmark, int& index) {
    CheckOrder();
    // A repeat query for the same bookmark reuses the cached answer until the list changes.
    if (bookmark == cacheBookmark_ && cacheIndex_ >= 0) {
        index = cacheIndex_;
        return cacheFound_;
    }
    bool found = false;
    int low = 0;
    int high = list_->Count() - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int c = Compare(list_->Get(middle), bookmark);
        if (c < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (c == 0) {
                found = true;
                low = middle;
            }
        }
    }
    // On a hit, low was set to the matching middle and can only have grown to it, so low is the
    // match index as well as the insertion point.
    index = low;
    cacheBookmark_ = bookmark;
    cacheIndex_ = low;
    cacheFound_ = found;
    return found;
}

// Turns Find into a position, with -1 when the bookmark is not selected.
int TBookmarkListEh::PositionOf(const TBookmark& bookmark) {
    int index;
    return Find(bookmark, index) ? index : -1;
}

bool TBookmarkListEh::SelectedCurrentRow() {
    const TBookmark current = CurrentBookmark();
    int index;
    return Find(current, index);
}

// When the row is absent, Find's index is its insertion point, so Insert keeps the list sorted.
// When present, the index is the match that Delete removes. Asking for the state the row already
// has changes nothing and notifies no one.
void TBookmarkListEh::SetSelectedCurrentRow(bool value) {
    const TBookmark current = CurrentBookmark();
    if (current.empty()) return;  // an empty data set has no row to select
    int index;
    if (Find(current, index) == value) return;
    if (value)
        list_->Insert(index, current);
    else
        list_->Delete(index);
    // The data row's grid row is the buffer's active record shifted by the title rows.
    grid_->Host().InvalidateGridRow(grid_->DataLink()->ActiveRecord() + grid_->Host().TitleOffset());
    if (TDBGridEhSelection* selection = grid_->Selection()) {
        // The first selected row turns a cell, column or rectangle selection into a row selection.
        // The other kind is cleared before the type is switched.
        if (selection->SelectionType() != gstRecordBookmarks && list_->Count() > 0) {
            // Another kind of selection gives way to the rows (its clearing leaves the rows).
            if (selection->SelectionType() != gstNon) selection->ClearSelection();
            selection->SetSelectionType(gstRecordBookmarks);
        }
        selection->CheckEmpty();
    }
    grid_->Host().SelectionChanged();
}

// Adds the bookmark only when absent, at its sorted place. Unlike SetSelectedCurrentRow it neither
// repaints nor reports a selection change.
void TBookmarkListEh::InsertBookmark(const TBookmark& bookmark) {
    int index;
    if (!Find(bookmark, index)) list_->Insert(index, bookmark);
}

// An empty list returns early, so clearing it again repaints nothing and raises no
// SelectionChanged.
void TBookmarkListEh::Clear() {
    if (list_->Count() == 0) return;
    list_->Clear();
    if (grid_->Selection()) grid_->Selection()->CheckEmpty();
    grid_->Host().InvalidateGrid();
    grid_->Host().SelectionChanged();
}

// Walks from the end so that removing entry i leaves every entry still to visit at its index.
// DisableControls keeps linked controls from refreshing on each deleted record.
void TBookmarkListEh::Delete() {
    TDataSet* ds = DataSet();
    if (!ds) return;
    ds->DisableControls();
    try {
        for (int i = list_->Count() - 1; i >= 0; --i) {
            const TBookmark mark = list_->Get(i);
            // A row deleted by other means meanwhile is only forgotten.
            if (ds->BookmarkValid(mark)) {
                ds->GotoBookmark(mark);
                ds->Delete();
            }
            list_->Delete(i);
        }
    } catch (...) {
        ds->EnableControls();
        if (grid_->Selection()) grid_->Selection()->CheckEmpty();
        throw;
    }
    ds->EnableControls();
    if (grid_->Selection()) grid_->Selection()->CheckEmpty();
}

// Clear runs before linkActive_ takes the new state. Resetting orderDataSet_ forces the next
// CheckOrder to re-sort for whatever dataset the link now has.
void TBookmarkListEh::LinkStateChanged(bool active) {
    Clear();
    linkActive_ = active;
    orderDataSet_ = nullptr;
}

// Returns the grid rectangle spanning all columns from the first to the last visible buffer row
// whose bookmark is selected. Unselected rows in between are included. With a title offset of 1
// and selected buffer rows 2 and 4, it is {0, 3, GridColCount()-1, 5}. With no active link, no
// entries or no visible selected row, it returns all -1.
TRect TBookmarkListEh::SelectionRect() {
    const TRect none{-1, -1, -1, -1};
    TGridDataLinkEh* link = grid_->DataLink();
    if (!link->Active() || list_->Count() == 0) return none;
    TDataSet* ds = link->DataSet();
    int first = -1;
    int last = -1;
    {
        TActiveRecordScopeEh row(link);
        for (int r = 0; r < link->RecordCount(); ++r) {
            // Moving the link's active record to buffer row r makes ds->Bookmark() give that row's
            // bookmark.
            row.Select(r);
            int index;
            if (Find(ds->Bookmark(), index)) {
                if (first < 0) first = r;
                last = r;
            }
        }
    }
    if (first < 0) return none;
    return TRect{0, first + grid_->Host().TitleOffset(), grid_->Host().GridColCount() - 1, last + grid_->Host().TitleOffset()};
}

// ---- TDBGridEhDataService -------------------------------------------------------------------------

namespace {
// A function-local static holds the single, process-wide service pointer. It is nullptr until
// SetDBGridEhDataService is called, so every caller checks for nullptr.
TDBGridEhDataService*& ServiceSlot() {
    static TDBGridEhDataService* service = nullptr;
    return service;
}
}  // namespace

TDBGridEhDataService* DBGridEhDataService() { return ServiceSlot(); }
void SetDBGridEhDataService(TDBGridEhDataService* service) { ServiceSlot() = service; }

namespace {
// The features for the grid's data set, or nullptr.
TDataSetFeaturesEh* FeaturesOfGrid(TDBGridEhCore* grid, TDataSet*& dataSet) {
    // dataSet is always written, as nullptr when the grid or its data source is missing, even when
    // no features are found for it.
    dataSet = grid && grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
    return FeaturesForDataSet(dataSet);
}
}  // namespace

// The base service delegates to the dataset's features. With no features it reports 0.
int TDBGridEhDataService::MoveRecords(TDBGridEhCore* grid, const std::vector<TBookmark>& bookmarks, int toRecNo,
                                      bool checkOnly) {
    return DefaultMoveRecords(grid, bookmarks, toRecNo, checkOnly);
}

int TDBGridEhDataService::DefaultMoveRecords(TDBGridEhCore* grid, const std::vector<TBookmark>& bookmarks,
                                             int toRecNo, bool checkOnly) {
    TDataSet* dataSet;
    if (TDataSetFeaturesEh* features = FeaturesOfGrid(grid, dataSet))
        return features->MoveRecords(grid, bookmarks, toRecNo, checkOnly);
    return 0;
}

// An assigned ApplyFilterEvent replaces the default filtering entirely; the default runs only when
// no handler is set.
void TDBGridEhDataService::ApplyFilter(TDBGridEhCore* grid) {
    if (ApplyFilterEvent)
        ApplyFilterEvent(this, grid);
    else
        DefaultApplyFilter(grid);
}

void TDBGridEhDataService::ApplySorting(TDBGridEhCore* grid) {
    if (ApplySortingEvent)
        ApplySortingEvent(this, grid);
    else
        DefaultApplySorting(grid);
}

void TDBGridEhDataService::DefaultApplyFilter(TDBGridEhCore* grid) {
    TDataSet* dataSet;
    if (TDataSetFeaturesEh* features = FeaturesOfGrid(grid, dataSet)) features->ApplyFilter(grid, dataSet, true);
}

void TDBGridEhDataService::DefaultApplySorting(TDBGridEhCore* grid) {
    TDataSet* dataSet;
    if (TDataSetFeaturesEh* features = FeaturesOfGrid(grid, dataSet)) features->ApplySorting(grid, dataSet, true);
}

// ---- TClientDataSetFeaturesEh ---------------------------------------------------------------------

void TClientDataSetFeaturesEh::ApplySorting(TDBGridEhCore* grid, TDataSet* dataSet, bool isReopen) {
    // Builds a sort string from the sort-marked columns in their sort order. Marked columns A (not
    // up) then B (smUpEh) give "A, B DESC". Columns without a field name are skipped. No marked
    // columns give an empty string.
    if (!dataSet->Active()) return;
    String sort;
    const TColumnsEhList* list = grid->SortMarkedColumnList();
    for (int i = 0; i < list->Count(); ++i) {
        const TColumnEh* column = list->ColumnAt(i);
        if (column->FieldName().empty()) continue;
        if (!sort.empty()) sort += ", ";
        sort += column->FieldName();
        if (column->Title()->SortMarker() == smUpEh) sort += " DESC";
    }
    dataSet->SetSort(sort);
}

// Gathers one condition per column whose filter's first operator is not foNonFilterEh, then
// installs them as a record filter on an active dataset.
void TClientDataSetFeaturesEh::ApplyFilter(TDBGridEhCore* grid, TDataSet* dataSet, bool isReopen) {
    if (!dataSet->Active()) return;
    std::vector<TColumnFilterConditionEh> conditions;
    TDBGridColumnsEh* columns = grid->Columns();
    for (int i = 0; i < columns->Count(); ++i) {
        const TSTColumnFilterEh* filter = columns->ColumnAt(i)->STFilter();
        if (filter->Expression().Operator1 == foNonFilterEh) continue;
        TColumnFilterConditionEh condition{filter->FilterFieldName(), filter->Expression()};
        // Key-based filters compare the keys found for the typed text rather than the text itself.
        // The expression type is reset and the operands replaced with those keys.
        if (filter->KeyBased()) {
            // The keys found for the typed text, in the type of the filtered field.
            condition.Expression.ExpressionType = botNon;
            condition.Expression.Operand1 = filter->FirstOperand();
            condition.Expression.Operand2 = filter->SecondOperand();
        }
        conditions.push_back(std::move(condition));
    }
    // With no conditions, filtering is switched off and the record filter removed. Otherwise the
    // filter is installed before filtering is switched on.
    if (conditions.empty()) {
        dataSet->SetFiltered(false);
        dataSet->SetRecordFilter(nullptr);
        return;
    }
    dataSet->SetRecordFilter(TColumnFiltersEh::Make(*dataSet, conditions));
    dataSet->SetFiltered(true);
}

// ---- TDBGridEhSumList -----------------------------------------------------------------------------

TDBGridEhSumList::TDBGridEhSumList(TDBGridEhCore* grid)
    : TDBSumListProducer(grid ? grid->Host().GridComponent() : nullptr), grid_(grid) {
    // The sum list starts with designTimeWork_ set and the active-field tracking turned off.
    designTimeWork_ = true;
    SetActiveField(false);
}

TPersistent* TDBGridEhSumList::GetOwner() const {
    return grid_ ? grid_->Host().GridComponent() : nullptr;
}

bool TDBGridEhSumList::GridDesigning() const { return grid_ && grid_->IsGridDesigning(); }

// At design time no dataset events are hooked; only the hooked flag is set when a dataset exists,
// so the flag still tracks the state the base class expects.
void TDBGridEhSumList::HookDataSetEvents() {
    if (GridDesigning()) {
        if (DataSet()) SetHookedFlag(true);
        return;
    }
    TDBSumListProducer::HookDataSetEvents();
}

void TDBGridEhSumList::UnhookDataSetEvents() {
    if (GridDesigning()) {
        SetHookedFlag(false);
        return;
    }
    TDBSumListProducer::UnhookDataSetEvents();
}

// Creates the missing item under BeginUpdate/EndUpdate. An existing item that already holds the
// value returns early, so the host hears of a change only when a value actually differs.
void TDBGridEhSumList::SetAggregate(TGroupOperation operation, const String& fieldName, std::int64_t value) {
    TDBSumCollection* sums = SumCollection();
    TDBSum* item = sums->FindSum(operation, fieldName);
    if (!item) {
        sums->BeginUpdate();
        item = sums->Add();
        item->SetGroupOperation(operation);
        item->SetFieldName(fieldName);
        sums->EndUpdate();
    } else if (item->SumValue() == value) {
        return;
    }
    item->SetSumValue(value);
    DoSumListChanged();
}

void TDBGridEhSumList::ClearAggregates() { ResetSums(); }

// ---- TDBGridEhCore --------------------------------------------------------------------------------

TDBGridEhCore::TDBGridEhCore(IDBGridEhHost& host)
    : host_(host), titleFont_(NewFont()), footerFont_(NewFont()),
      sortMarkedColumns_(std::make_unique<TColumnsEhList>()) {
    // Font changes route through TitleFontChanged and FooterFontChanged, which relayout only when
    // titles or footers are shown.
    titleFont_->OnChange = Event<&TDBGridEhCore::TitleFontChanged>(this);
    footerFont_->OnChange = Event<&TDBGridEhCore::FooterFontChanged>(this);
}

TDBGridEhCore::~TDBGridEhCore() { DoneGridCore(); }

// columns_ is created last and doubles as the "already initialised" mark, so a second call returns
// without recreating anything. The sum list's change event is wired to forward value changes to
// the host.
void TDBGridEhCore::InitGridCore() {
    if (columns_) return;
    columnDefValues_.reset(host_.NewColumnDefValues(this));
    dataLink_ = std::make_unique<TGridDataLinkEh>(this);
    selectedRows_ = std::make_unique<TBookmarkListEh>(this);
    selection_ = std::make_unique<TDBGridEhSelection>(this);
    sumList_ = std::make_unique<TDBGridEhSumList>(this);
    sumList_->SumListChanged = Event<&TDBGridEhCore::SumListChangedHandler>(this);
    columns_.reset(New<TDBGridColumnsEh>(this, host_.GridColumnClass()));
}

void TDBGridEhCore::SumListChangedHandler(TObject*) { host_.SumListValuesChanged(); }

// The selection and columns go first. The link is detached from its source while selectedRows_
// still exists: if detaching reaches LinkActiveChanged, that method falls back to selectedRows_
// because selection_ is already null.
void TDBGridEhCore::DoneGridCore() {
    selection_.reset();
    columns_.reset();
    if (sortMarkedColumns_) sortMarkedColumns_->Clear();
    if (dataLink_) dataLink_->SetDataSource(nullptr);
    selectedRows_.reset();
    dataLink_.reset();
    sumList_.reset();
    columnDefValues_.reset();
}

// Tests the csLoading bit of the host component's state.
bool TDBGridEhCore::IsGridLoading() const { return (host_.GridComponent()->ComponentState() & csLoading) != 0; }

bool TDBGridEhCore::IsGridDesigning() const { return (host_.GridComponent()->ComponentState() & csDesigning) != 0; }

void TDBGridEhCore::TitleFontChanged(TObject*) {
    host_.TitleOrFooterFontChanged();
    if (options_.Contains(dgTitles)) RelayoutColumns();
}

void TDBGridEhCore::FooterFontChanged(TObject*) {
    host_.TitleOrFooterFontChanged();
    if (footerRowCount_ > 0) RelayoutColumns();
}

// The same source returns at once. The host hears of the change first. Bookmarks are cleared only
// with dgMultiSelect and dghClearSelection both set. LinkActiveChanged is then called even when
// the link's active state did not change.
void TDBGridEhCore::SetDataSource(TDataSource* value) {
    if (value == dataLink_->DataSource()) return;
    host_.DataSourceChanging();
    if (options_.Contains(dgMultiSelect) && optionsEh_.Contains(dghClearSelection)) selectedRows_->Clear();
    dataLink_->SetDataSource(value);
    if (value) value->FreeNotification(host_.GridComponent());
    // Also hands the aggregates the data set, only while the link is active.
    LinkActiveChanged(dataLink_->Active());
}

// Row selection strips editing before the comparison. For example, {dgRowSelect, dgEditing}
// compared with a stored {dgRowSelect} counts as no change. Switching multi-select off clears the
// selected rows before options_ changes.
void TDBGridEhCore::SetOptions(TDBGridOptions value) {
    if (value.Contains(dgRowSelect)) value = value - TDBGridOptions{dgEditing, dgAlwaysShowEditor};
    if (value == options_) return;
    const TDBGridOptions old = options_;
    if (old.Contains(dgMultiSelect) && !value.Contains(dgMultiSelect)) selectedRows_->Clear();
    options_ = value;
    host_.OptionsChanged(old);
}

// Trimming runs before the equality check, so it happens whenever multi-sort marking is being
// switched off. Each ChangeSortMarker call must take the last column out of sortMarkedColumns_, or
// the loop would not end.
void TDBGridEhCore::SetOptionsEh(TDBGridEhOptions value) {
    if (optionsEh_.Contains(dghMultiSortMarking) && !value.Contains(dghMultiSortMarking)) {
        // Only the first sort key keeps its marker.
        while (sortMarkedColumns_->Count() > 1)
            sortMarkedColumns_->ColumnAt(sortMarkedColumns_->Count() - 1)->Title()->ChangeSortMarker(smNoneEh);
    }
    if (value == optionsEh_) return;
    optionsEh_ = value;
    RelayoutColumns();
}

void TDBGridEhCore::SetReadOnly(bool value) {
    if (value == readOnly_) return;
    readOnly_ = value;
    host_.InvalidateGrid();
}

void TDBGridEhCore::SetDrawMemoText(bool value) {
    if (value == drawMemoText_) return;
    drawMemoText_ = value;
    host_.InvalidateGrid();
}

// Switching on records each column's current width as its auto-fit base, except while loading.
// Switching off restores every width from that base inside one columns update. At design time only
// the flag is stored.
void TDBGridEhCore::SetAutoFitColWidths(bool value) {
    if (value == autoFitColWidths_) return;
    autoFitColWidths_ = value;
    if (IsGridDesigning()) return;
    if (value) {
        if (!IsGridLoading())
            for (int i = 0; i < columns_->Count(); ++i)
                columns_->ColumnAt(i)->SetAutoFitBaseWidth(columns_->ColumnAt(i)->Width());
    } else {
        columns_->BeginUpdate();
        for (int i = 0; i < columns_->Count(); ++i)
            columns_->ColumnAt(i)->SetWidth(columns_->ColumnAt(i)->AutoFitBaseWidth());
        columns_->EndUpdate();
    }
    RelayoutColumns();
}

// There is no equality check: every call relayouts, even with an unchanged value.
void TDBGridEhCore::SetUseMultiTitle(bool value) {
    useMultiTitle_ = value;
    RelayoutColumns();
}

void TDBGridEhCore::SetFlat(bool value) {
    if (value == flat_) return;
    flat_ = value;
    RelayoutColumns();
}

// Negative counts are ignored and the old count kept.
void TDBGridEhCore::SetFooterRowCount(int value) {
    if (value < 0 || value == footerRowCount_) return;
    footerRowCount_ = value;
    RelayoutColumns();
}

// A repaint is needed only when footer rows are shown.
void TDBGridEhCore::SetFooterColor(TColor value) {
    if (value == footerColor_) return;
    footerColor_ = value;
    if (footerRowCount_ > 0) host_.InvalidateGrid();
}

// Layout locks.

void TDBGridEhCore::BeginLayout() {
    // Only the outermost call starts the columns' update. For example, two BeginLayout calls raise
    // updateLock_ to 2 but call BeginUpdate once; the matching second EndLayout performs the
    // single layout.
    ++layoutLock_;
    if (updateLock_ == 0 && columns_) columns_->BeginUpdate();
    ++updateLock_;
}

// An unmatched call is ignored. Only the outermost call lays out, and it does so while both counts
// are still held, so RelayoutColumns calls made from inside return at once.
void TDBGridEhCore::EndLayout() {
    if (updateLock_ == 0) return;
    try {
        if (updateLock_ == 1) host_.InternalLayout();
    } catch (...) {
        if (updateLock_ == 1 && columns_) columns_->EndUpdate();
        --updateLock_;
        if (layoutLock_ > 0) --layoutLock_;
        throw;
    }
    if (updateLock_ == 1 && columns_) columns_->EndUpdate();
    --updateLock_;
    if (layoutLock_ > 0) --layoutLock_;
}

// Succeeds only when no layout or update is in progress. A true result must be matched by
// EndLayout.
bool TDBGridEhCore::TryBeginLayout() {
    if (layoutLock_ != 0 || updateLock_ != 0) return false;
    BeginLayout();
    return true;
}

// Does nothing while any lock is held; the pending BeginLayout owner performs the layout at
// EndLayout. Unlike BeginLayout it does not start a columns update.
void TDBGridEhCore::RelayoutColumns() {
    if (layoutLock_ != 0 || updateLock_ != 0) return;
    // What the layout does to the columns comes back here while the locks are held. A deferred
    // layout asked for inside may already have let go of them: the counts never go below zero.
    ++layoutLock_;
    ++updateLock_;
    auto release = [this] {
        if (layoutLock_ > 0) --layoutLock_;
        if (updateLock_ > 0) --updateLock_;
    };
    try {
        host_.InternalLayout();
    } catch (...) {
        release();
        throw;
    }
    release();
}

void TDBGridEhCore::ColumnsChanged() {
    // Selected columns follow the columns' new order (and forget any that went).
    if (Selection()) Selection()->Columns()->DropRemovedColumns();
    // The map is rebuilt before the relayout, so the layout sees fields matching the new column
    // order.
    BuildFieldMap();
    RelayoutColumns();
}

// A customized column set maps one entry per column, in a sparse map that tolerates missing names.
// Otherwise there is one entry per visible dataset field. Without a dataset and without customized
// columns the map stays empty.
void TDBGridEhCore::BuildFieldMap() {
    if (!dataLink_) return;
    dataLink_->ClearMapping();
    TDataSet* ds = dataLink_->DataSet();
    if (columns_->Customized()) {
        dataLink_->SetSparseMap(true);
        for (int i = 0; i < columns_->Count(); ++i) dataLink_->MapField(columns_->ColumnAt(i)->FieldName());
    } else if (ds) {
        dataLink_->SetSparseMap(false);
        for (int i = 0; i < ds->FieldCount(); ++i) {
            TField* field = ds->Fields()->Fields(i);
            if (field->Visible()) dataLink_->MapField(field->FieldName());
        }
    }
}

// Synchronises columns and fields inside one layout lock, so all the column changes produce a
// single layout at EndLayout.
void TDBGridEhCore::RebuildColumns() {
    TDataSet* ds = dataLink_->DataSet();
    BeginLayout();
    try {
        // Columns made from the fields followed by a stored one: the made ones go.
        bool madeSeen = false;
        bool storedAfterMade = false;
        for (int i = 0; i < columns_->Count(); ++i) {
            if (!columns_->ColumnAt(i)->Stored())
                madeSeen = true;
            else if (madeSeen)
                storedAfterMade = true;
        }
        // Made columns are dropped only when a stored column follows one. For example, [made,
        // stored] loses the made column, while [stored, made] keeps both.
        if (storedAfterMade)
            for (int i = columns_->Count() - 1; i >= 0; --i)
                if (!columns_->ColumnAt(i)->Stored()) columns_->Delete(i);
        if (dataLink_->Active()) BuildFieldMap();
        if (columns_->Customized()) {
            for (int i = 0; i < columns_->Count(); ++i) {
                TColumnEh* column = columns_->ColumnAt(i);
                // Fields are looked up only when the dataset is open or has persistent fields. The
                // column's name takes the found field's own name.
                TField* field = (ds && (ds->Active() || !ds->DefaultFields())) ? ds->FindField(column->FieldName())
                                                                                : nullptr;
                if (field != column->field_) {
                    column->field_ = field;
                    if (field) column->fieldName_ = field->FieldName();
                }
            }
        } else {
            std::vector<TField*> fields;
            // The host may supply the field list by returning true. Otherwise the visible fields
            // are taken in dataset order.
            if (ds && dataLink_->Active() && !host_.GridDataSetFields(fields))
                for (int i = 0; i < ds->FieldCount(); ++i)
                    if (ds->Fields()->Fields(i)->Visible()) fields.push_back(ds->Fields()->Fields(i));
            auto fieldOf = [&](TColumnEh* column) -> TField* {
                for (TField* f : fields)
                    if (!column->FieldName().empty() && SameText(f->FieldName(), column->FieldName())) return f;
                return nullptr;
            };
            // Columns whose field is gone are freed (every one without an active link).
            for (int i = columns_->Count() - 1; i >= 0; --i) {
                TColumnEh* column = columns_->ColumnAt(i);
                TField* field = fieldOf(column);
                if (!field)
                    columns_->Delete(i);
                else
                    column->field_ = field;
            }
            // Each field's column, made when missing, at the field's place.
            for (std::size_t k = 0; k < fields.size(); ++k) {
                TColumnEh* found = nullptr;
                for (int i = 0; i < columns_->Count() && !found; ++i)
                    if (columns_->ColumnAt(i)->field_ == fields[k]) found = columns_->ColumnAt(i);
                if (!found) {
                    found = columns_->InternalAdd();
                    found->SetField(fields[k]);
                }
                // After this pass column k shows fields[k], so the grid follows the field order.
                if (found->Index() != static_cast<int>(k)) found->TCollectionItem::SetIndex(static_cast<int>(k));
            }
            // With no fields, one empty column is added so the grid never has zero columns.
            if (fields.empty() && columns_->Count() == 0) columns_->InternalAdd();
        }
        BuildFieldMap();
    } catch (...) {
        EndLayout();
        throw;
    }
    EndLayout();
}

// Like EndLayout without the layout: the outermost release ends the columns' update and both
// counts drop. An unmatched call is ignored.
void TDBGridEhCore::ReleaseLayout() {
    if (updateLock_ == 0) return;
    // The columns' own update ends while the locks still hold back a layout.
    if (updateLock_ == 1 && columns_) columns_->EndUpdate();
    --updateLock_;
    if (layoutLock_ > 0) --layoutLock_;
}

// The host is told before and after. Cached field pointers are cleared so columns look their
// fields up again. The selection, or the bare bookmark list when there is no selection object,
// follows the link's state. The aggregates get the dataset only while active.
void TDBGridEhCore::LinkActiveChanged(bool active) {
    host_.LinkActiveChanging(active);
    // Fields of a closed data set may be freed: columns look them up again when needed.
    if (columns_)
        for (int i = 0; i < columns_->Count(); ++i) columns_->ColumnAt(i)->field_ = nullptr;
    if (selection_)
        selection_->DataLinkActiveChanged(active);
    else
        selectedRows_->LinkStateChanged(active);
    if (sumList_) sumList_->SetDataSet(active ? DataSet() : nullptr);
    RelayoutColumns();
    host_.LinkActiveChanged(active);
}

// Only removals matter. A freed field is cleared from every column inside one layout lock. Removal
// of the grid's own data source detaches it.
void TDBGridEhCore::GridNotification(TComponent* component, TOperation operation) {
    if (operation != opRemove || !columns_) return;
    if (auto* field = dynamic_cast<TField*>(component)) {
        BeginLayout();
        for (int i = 0; i < columns_->Count(); ++i)
            if (columns_->ColumnAt(i)->field_ == field) columns_->ColumnAt(i)->field_ = nullptr;
        EndLayout();
    } else if (component == DataSource()) {
        SetDataSource(nullptr);
    }
    // The columns forget what they only refer to.
    for (int i = 0; i < columns_->Count(); ++i) {
        TColumnEh* column = columns_->ColumnAt(i);
        if (column->popupMenu_ == component) column->popupMenu_ = nullptr;
        if (column->imageList_ == component) column->SetImageList(nullptr);
        if (column->DropDownBox()->ListSource() == component) column->DropDownBox()->SetListSource(nullptr);
    }
}

// No writer is given, and the property is flagged for storing only when the columns are
// customized.
void TDBGridEhCore::DefineColumnsProperty(TFiler* filer) {
    filer->DefineProperty(
        "Columns", [this](TReader& reader) { columns_->ReadColumns(reader); }, nullptr,
        columns_ && columns_->Customized());
}

// Sort marking.

void TDBGridEhCore::RebuildSortMarkedColumnList() {
    std::vector<TColumnEh*> marked;
    for (int i = 0; i < columns_->Count(); ++i)
        if (columns_->ColumnAt(i)->Title()->SortIndex() > 0) marked.push_back(columns_->ColumnAt(i));
    std::stable_sort(marked.begin(), marked.end(), [](TColumnEh* a, TColumnEh* b) {
        return a->Title()->SortIndex() < b->Title()->SortIndex();
    });
    sortMarkedColumns_->Clear();
    for (std::size_t i = 0; i < marked.size(); ++i) {
        marked[i]->Title()->SetSortIndexRaw(static_cast<int>(i) + 1);
        sortMarkedColumns_->Add(marked[i]);
    }
}

// A click with Ctrl held only toggles the marker and defers the sort. Several Ctrl-clicks then
// apply as one, on key release or focus loss.
void TDBGridEhCore::SortTitleClicked(TColumnEh* column, bool ctrlHeld) {
    if (!column) return;
    if (optionsEh_.Contains(dghAutoSortMarking)) column->Title()->ToggleSortMarker(ctrlHeld);
    if (ctrlHeld)
        ctrlSortPending_ = true;
    else
        SortMarkingChanged();
}

// Applies the deferred sort at most once per pending Ctrl sequence.
void TDBGridEhCore::SortCtrlKeyReleased() {
    if (!ctrlSortPending_) return;
    ctrlSortPending_ = false;
    SortMarkingChanged();
}

void TDBGridEhCore::SortFocusLost() { SortCtrlKeyReleased(); }

void TDBGridEhCore::SortMarkingChanged() {
    // The host hears of marking changes only with automatic sort marking on.
    if (optionsEh_.Contains(dghAutoSortMarking)) host_.SortMarkingChanged();
}

void TDBGridEhCore::DefaultApplySorting() {
    // A new order changes no sum, and a re-read walks the aggregates as it opens.
    if (TDBGridEhDataService* service = DBGridEhDataService()) service->ApplySorting(this);
}

void TDBGridEhCore::DefaultApplyFilter() {
    // With no registered service, nothing is filtered.
    if (TDBGridEhDataService* service = DBGridEhDataService()) service->ApplyFilter(this);
}

// Reports 0 when no service is registered.
int TDBGridEhCore::DefaultMoveRecords(const std::vector<TBookmark>& bookmarks, int toRecNo, bool checkOnly) {
    TDBGridEhDataService* service = DBGridEhDataService();
    return service ? service->MoveRecords(this, bookmarks, toRecNo, checkOnly) : 0;
}

// Footers.

namespace {

bool IsTextFieldType(TFieldType type) {
    return type == ftString || type == ftWideString || type == ftFixedChar || type == ftMemo || type == ftFmtMemo;
}

// Only numeric and date-time fields carry a display format; any other field gives an empty one.
String FieldDisplayFormat(const TField* field) {
    if (auto* numeric = dynamic_cast<const TNumericField*>(field)) return numeric->DisplayFormat();
    if (auto* date = dynamic_cast<const TDateTimeField*>(field)) return date->DisplayFormat();
    return String();
}

// A field's text with `format` by the rule of a column's display text.
String FormattedFieldText(TField* field, const String& format) {
    if (format.empty()) return field->DisplayText();
    if (field->IsNull()) return String();
    try {
        if (field->InheritsFrom(TNumericField::StaticClass())) return FormatFloat(format, field->AsFloat());
        if (field->InheritsFrom(TDateTimeField::StaticClass())) return FormatDateTime(format, field->AsDateTime());
    } catch (const EConvertError&) {  // a value that is no number shows as Null
    } catch (const EVariantError&) {
    }
    return String();
}

}  // namespace

namespace {

// Keeps a footer's sum item in step with its value type. Non-aggregate types release any item.
// Count always uses an empty field name. Sum and average fall back to the column's field name when
// the footer names none. For example, an fvtAvg footer with no name on column "Price" needs goAvg
// on "Price".
void EnsureOneFooterSum(TDBSumCollection* sums, TColumnEh* column, TColumnFooterEh* footer) {
    auto* item = static_cast<TDBSum*>(footer->SumItem());
    const TFooterValueType type = footer->ValueType();
    const bool aggregate = type == fvtSum || type == fvtAvg || type == fvtCount;
    if (!aggregate) {
        if (item) {
            footer->SetSumItem(nullptr);
            sums->Delete(item);
        }
        return;
    }
    const String fieldName = type == fvtCount ? String()
                             : footer->FieldName().empty() ? column->FieldName()
                                                           : footer->FieldName();
    const TGroupOperation operation = type == fvtSum ? goSum : type == fvtAvg ? goAvg : goCount;
    // An item already matching needs no change and starts no collection update.
    if (item && item->GroupOperation() == operation && item->FieldName() == fieldName) return;
    sums->BeginUpdate();
    if (!item) {
        item = sums->Add();
        footer->SetSumItem(item);
    }
    item->SetGroupOperation(operation);
    item->SetFieldName(fieldName);
    sums->EndUpdate();
}

}  // namespace

// Covers the column's single footer and each entry of its footer list, which may be absent.
void TDBGridEhCore::EnsureFooterSums(TColumnEh* column) {
    if (!sumList_ || !column) return;
    TDBSumCollection* sums = sumList_->SumCollection();
    EnsureOneFooterSum(sums, column, column->Footer());
    TColumnFootersEh* footers = column->Footers();
    for (int i = 0; footers && i < footers->Count(); ++i) EnsureOneFooterSum(sums, column, footers->Items(i));
}

void TDBGridEhCore::ColumnDestroying(TColumnEh* column) {
    if (selection_) selection_->Columns()->Forget(column);
}

// The footer lets go of the item before it is deleted from the collection.
void TDBGridEhCore::ReleaseFooterSum(TColumnFooterEh* footer) {
    auto* item = static_cast<TDBSum*>(footer->SumItem());
    if (!item) return;
    footer->SetSumItem(nullptr);
    if (sumList_) sumList_->SumCollection()->Delete(item);
}

// Builds the text shown in footer row footerIndex of the column. Aggregates are read as raw
// Currency values and formatted by the field's type. A footer's own format wins over the field's.
// Sum or average on a missing field shows "0".
String TDBGridEhCore::GetFooterValueText(int footerIndex, TColumnEh* column) {
    if (!column) return String();
    TColumnFooterEh* footer = column->FooterForRow(footerIndex);
    if (!footer) return String();
    TDataSet* ds = DataSet();
    switch (footer->ValueType()) {
    case fvtSum:
    case fvtAvg: {
        const String name = footer->FieldName().empty() ? column->FieldName() : footer->FieldName();
        TField* field = ds && !name.empty() ? ds->FindField(name) : nullptr;
        if (!field) return "0";
        std::int64_t raw = 0;
        sumList_->FindAggregate(footer->ValueType() == fvtSum ? goSum : goAvg, field->FieldName(), raw);
        const Currency value = Currency::FromRaw(raw);
        const String& own = footer->DisplayFormat();
        const TFieldType type = field->DataType();
        // Integer fields default to the format "0", so a sum of 1234 shows as "1234".
        if (IsIntegerFieldTypeEh(type)) {
            const String format = own.empty() ? FieldDisplayFormat(field) : own;
            return FormatFloat(format.empty() ? String("0") : format, value.ToDouble());
        }
        if (type == ftFloat || type == ftCurrency) {
            const String format = own.empty() ? FieldDisplayFormat(field) : own;
            if (!format.empty()) return FormatFloat(format, value.ToDouble());
            return PlainFloatFieldText(field, value.ToDouble());
        }
        if (type == ftBCD || type == ftFMTBcd) {
            if (!own.empty()) return FormatFloat(own, value.ToDouble());
            const String format = FieldDisplayFormat(field);
            // Without a footer format, BCD sums use the field's format through the currency
            // formatter. Otherwise they use the field's currency flag with the configured currency
            // decimals.
            if (!format.empty()) return FormatCurr(format, value);
            auto* f = dynamic_cast<TBCDField*>(field);
            const bool money = f && f->Currency();
            return CurrToStrF(value, money ? ffCurrency : ffGeneral, money ? FormatSettings.CurrencyDecimals : 0);
        }
        if (IsTextFieldType(type)) {
            // Numbers kept as text (values that are not numbers count as Null).
            if (!own.empty()) return FormatFloat(own, value.ToDouble());
            return FloatToStrF(value.ToDouble(), ffGeneral, 15, 0);
        }
        return String();  // no sum of a field of another type
    }
    case fvtCount: {
        std::int64_t raw = 0;
        sumList_->FindAggregate(goCount, String(), raw);
        // The count is read through the same raw Currency conversion as the sums.
        const double count = Currency::FromRaw(raw).ToDouble();
        return footer->DisplayFormat().empty() ? FloatToStr(count) : FormatFloat(footer->DisplayFormat(), count);
    }
    case fvtFieldValue: {
        // Shows the current record's value and needs an open dataset.
        if (!ds || !ds->Active() || footer->FieldName().empty()) return String();
        TField* field = ds->FindField(footer->FieldName());
        return field ? FormattedFieldText(field, footer->DisplayFormat()) : String();
    }
    case fvtStaticText: return footer->Value();
    case fvtNon: return String();
    }
    return String();
}

// ---- Style rules ----------------------------------------------------------------------------------

TColor BlendTowards(TColor color, TColor glass, bool ungray) {
    auto channel = [&](int shift) {
        const double c = (color >> shift) & 0xFF;
        const double g = (glass >> shift) & 0xFF;
        double x = c + (g - c) * 0.5;
        x = x + (225 - x) * 0.6;
        if (ungray) x = x - (122 - x) * 0.25;
        // Under the default rounding mode, nearbyint sends ties to the even neighbour, such as
        // 186.5 to 186.
        const double rounded = std::nearbyint(x);  // half to even
        return static_cast<TColor>(std::clamp(rounded, 0.0, 255.0));
    };
    return channel(0) | (channel(8) << 8) | (channel(16) << 16);
}

// Returns false and leaves both colours untouched when the cell is not highlighted. A cell inside
// the selection always is. Otherwise the cell must be a focus or row-highlight candidate on the
// selected cell or row-select row, with selection shown, and during a layout lock only in
// row-select mode.
bool DataCellHighlight(const TDataCellHighlightQueryEh& q, TColor& background, TColor& fontColor) {
    bool highlighted = q.InSelection;
    if (!highlighted) {
        const bool candidate = q.FocusHighlight ||
                               (q.RowHighlight && q.OnCurrentRow && !q.IsCurrentColumn && !q.RectangleSelectionShown);
        const bool onSelection = q.IsSelectedCell || (q.OnCurrentRow && q.RowSelect);
        const bool shown = q.AlwaysShowSelection || q.FocusHighlight;
        highlighted = candidate && onSelection && shown && (!q.LayoutLocked || q.RowSelect);
    }
    if (!highlighted) return false;
    const bool current = q.IsSelectedCell || (q.RowSelect && q.OnCurrentRow);
    // An inactive selection shows the current cell in clBtnShadow and the rest tinted towards it,
    // or clBtnFace without rich display. An active luminated selection keeps clHighlight for the
    // current cell and tints the rest. Otherwise every highlighted cell gets clHighlight.
    if (!q.SelectionActive) {
        if (current && (q.FocusHighlight || q.AlwaysShowSelection)) {
            background = clBtnShadow;
            fontColor = clHighlightText;
        } else {
            background = q.RichDisplay ? BlendTowards(ColorToRGB(background), ColorToRGB(clBtnShadow), false)
                                       : clBtnFace;
        }
    } else if (q.LuminateSelection && q.RichDisplay) {
        if (current) {
            background = clHighlight;
            fontColor = clHighlightText;
        } else {
            background = BlendTowards(ColorToRGB(background), ColorToRGB(clHighlight), true);
        }
    } else {
        background = clHighlight;
        fontColor = clHighlightText;
    }
    return true;
}

// Indicator cells on any row but the filler, and other fixed cells on title or filter rows, get a
// fixed background with clWhite text regardless of the selection. The remaining fixed cells follow
// the selection's active state like data cells.
void FixedCellHighlight(TCellKindEh kind, TRowKindEh rowKind, bool selectionActive, bool luminateSelection,
                        bool richDisplay, TColor& background, TColor& fontColor) {
    const bool markerCell = kind == ckIndicatorEh ? rowKind != rkFillerEh
                                                  : rowKind == rkTitleEh || rowKind == rkFilterEh;
    if (markerCell) {
        background = 0x404040;
        fontColor = clWhite;
        return;
    }
    if (selectionActive) {
        if (luminateSelection && richDisplay) {
            background = BlendTowards(ColorToRGB(background), ColorToRGB(clHighlight), true);
        } else {
            background = clHighlight;
            fontColor = clHighlightText;
        }
    } else {
        background = richDisplay ? BlendTowards(ColorToRGB(background), ColorToRGB(clBtnShadow), false) : clBtnFace;
    }
}

// A TFloatField flagged as currency is shown in currency form with the configured decimals. Any
// other field uses general form, with precision 15 unless it is a TFloatField.
String PlainFloatFieldText(TField* field, double value) {
    auto* f = dynamic_cast<TFloatField*>(field);
    const bool money = f && f->Currency();
    return FloatToStrF(value, money ? ffCurrency : ffGeneral, f ? f->Precision() : 15,
                       money ? FormatSettings.CurrencyDecimals : 0);
}

// Drops characters from the end one more per step until the measured text fits, counting in UTF-8
// characters. "abcdef" tries "abcd...", then "abc...", down to "...". Text that already fits comes
// back unchanged. After length steps the last candidate is returned even if it is still too wide.
String ShortenTextToWidth(const String& text, const std::function<int(const String&)>& measure, int maxWidth) {
    String candidate = text;
    const std::size_t length = Utf8Length(text);
    for (std::size_t i = 1; i <= length && measure(candidate) > maxWidth; ++i) {
        const std::size_t keep = length > i + 1 ? length - i - 1 : 0;
        candidate = Utf8Left(text, keep) + "...";
    }
    return candidate;
}
