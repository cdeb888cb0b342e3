// The lookup grid and its drop-down form.
#include "DBLookupGridsEh.h"

#include "Encoding.h"
#include "Forms.h"
#include "ScopeGuards.h"
#include "TypeRegistry.h"
#include "WinApi.h"

#include <algorithm>
#include <exception>

namespace {

// This is the timer id of the mouse-tracking timer, and Dispatch matches WM_TIMER messages against
// it.
constexpr UINT_PTR kTrackTimer = 5;
// The search text is capped at this many UTF-16 units, counted through ToWide. Keys typed past the
// cap are ignored.
constexpr int kMaxSearchLength = 32;
// After a pause longer than this many milliseconds the search text starts over. The unsigned
// subtraction in HandleSearchChar still gives the elapsed time when the tick counter wraps.
constexpr std::uint32_t kSearchPause = 2000;
std::uint32_t lastSearchTick = 0;  // shared by every lookup grid

// Incremental search runs only when the display field holds text and is stored in the data or an
// internal calculated field. HandleSearchChar ignores keys for any other display field.
bool IsStringDisplayField(const TField* field) {
    if (!field) return false;
    const TFieldType type = field->DataType();
    const bool text = type == ftString || type == ftWideString || type == ftFixedChar;
    return text && (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc);
}

// The fields' value (GetFieldsValue), Null for no fields.
Variant FieldsValue(const std::vector<TField*>& fields) { return fields.empty() ? Null() : GetFieldsValue(fields); }

// The fields named in `names` (";"-separated) that `ds` has; false when one is missing.
bool FindFields(TDataSet* ds, const String& names, std::vector<TField*>& fields) {
    // Only EDatabaseError is turned into false. Any other exception reaches the caller.
    fields.clear();
    try {
        ds->GetFieldList(fields, names);
        return true;
    } catch (const EDatabaseError&) {
        // Any fields gathered before the failure are dropped, so a false result always comes with
        // an empty list.
        fields.clear();
        return false;
    }
}

}  // namespace

// ---- Special-row cells and columns -----------------------------------------------------------------

TGridColumnSpecCellEh::TGridColumnSpecCellEh(TDBLookupGridColumnEh* column) : column_(column), font_(NewFont()) {
    // Any change to the font that does not come from copying the row's font marks the font as the
    // cell's own (see FontChanged).
    font_->OnChange = Event<&TGridColumnSpecCellEh::FontChanged>(this);
}

// The change handler is detached before the font goes, so a change during destruction cannot call
// back into the cell.
TGridColumnSpecCellEh::~TGridColumnSpecCellEh() { font_->OnChange = nullptr; }

// The cell reaches its special row through its column's lookup grid. It returns null when there is
// no column or the column is not in a lookup grid.
TSpecRowEh* TGridColumnSpecCellEh::SpecRow() const {
    TDBLookupGridEh* grid = column_ ? column_->LookupGrid() : nullptr;
    return grid ? grid->SpecRow() : nullptr;
}

// Only the properties assigned on the source are copied. Unassigned ones keep following the
// special row.
void TGridColumnSpecCellEh::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TGridColumnSpecCellEh*>(source);
    if (!other) return inherited::Assign(source);
    if (other->textAssigned_) SetText(other->text_);
    if (other->colorAssigned_) SetColor(other->color_);
    if (other->fontAssigned_) SetFont(other->font_.get());
}

// Until text is assigned, the cell shows the special row's text for its column index. It falls
// back to text_ only when there is no row.
String TGridColumnSpecCellEh::Text() const {
    if (textAssigned_) return text_;
    TSpecRowEh* row = SpecRow();
    return row ? row->ReadCellText(column_->Index()) : text_;
}

void TGridColumnSpecCellEh::SetText(const String& value) {
    // The first assignment always marks the text as assigned, even when the value is unchanged.
    // Later equal values are ignored.
    if (textAssigned_ && value == text_) return;
    text_ = value;
    textAssigned_ = true;
    Changed();
}

TColor TGridColumnSpecCellEh::Color() const {
    if (colorAssigned_) return color_;
    TSpecRowEh* row = SpecRow();
    return row ? row->Color() : color_;
}

// The same rule as SetText applies. The first assignment fixes the colour, and from then on the
// row's colour is no longer followed.
void TGridColumnSpecCellEh::SetColor(TColor value) {
    if (colorAssigned_ && value == color_) return;
    color_ = value;
    colorAssigned_ = true;
    Changed();
}

// An unassigned font is refreshed from the row's font on every call. refreshingFont_ makes
// FontChanged ignore the change notification that this copy raises, so following the row never
// marks the font as assigned.
TCustomFont* TGridColumnSpecCellEh::Font() {
    if (!fontAssigned_) {
        if (TSpecRowEh* row = SpecRow()) FollowFontEh(*font_, row->Font(), refreshingFont_);
    }
    return font_.get();
}

// Only properties given their own value are streamed. The rest are rebuilt from the special row
// when read.
bool TGridColumnSpecCellEh::IsPropertyStored(const String& name) const {
    if (SameText(name, "Text")) return textAssigned_;
    if (SameText(name, "Color")) return colorAssigned_;
    if (SameText(name, "Font")) return fontAssigned_;
    return false;
}

void TGridColumnSpecCellEh::FontChanged(TObject*) {
    if (refreshingFont_) return;
    fontAssigned_ = true;
    Changed();
}

// A change only repaints the lookup grid, when the cell belongs to one.
void TGridColumnSpecCellEh::Changed() {
    if (TDBLookupGridEh* grid = column_ ? column_->LookupGrid() : nullptr) grid->Invalidate();
}

TDBLookupGridColumnEh::TDBLookupGridColumnEh(TCollection* collection)
    : TDBGridColumnEh(collection), specCell_(std::make_unique<TGridColumnSpecCellEh>(this)) {}

TDBLookupGridColumnEh::~TDBLookupGridColumnEh() = default;

// The grid is found through the core's host component. It is null for a column outside a lookup
// grid.
TDBLookupGridEh* TDBLookupGridColumnEh::LookupGrid() const {
    TDBGridEhCore* core = Grid();
    return core ? dynamic_cast<TDBLookupGridEh*>(core->Host().GridComponent()) : nullptr;
}

// The base assign runs first. The special cell is copied only when the source is also a lookup
// grid column.
void TDBLookupGridColumnEh::Assign(TPersistent* source) {
    TColumnEh::Assign(source);
    if (auto* other = dynamic_cast<TDBLookupGridColumnEh*>(source)) specCell_->Assign(other->specCell_.get());
}

// A real move needs an active list and a valid index that differs from the current one. Built
// columns are not reordered directly: LookupColumnMoved rewrites the list field and the columns
// are rebuilt from it. Customized columns are moved here, and LookupColumnMoved then moves only
// the special row's cells.
void TDBLookupGridColumnEh::SetIndex(int index) {
    TDBLookupGridEh* grid = LookupGrid();
    if (!grid) return TColumnEh::SetIndex(index);
    const int from = Index();
    const bool moves = grid->ListActive() && from >= 0 && index != from && index >= 0 && index < Columns()->Count();
    // The grid's own columns follow the list fields (never the data set's field order): the list
    // fields are rewritten in the new order and the columns rebuilt from them.
    if (!moves || Columns()->Customized()) TCollectionItem::SetIndex(index);
    if (moves) grid->LookupColumnMoved(from, index);
}

// ---- Data link ------------------------------------------------------------------------------------

// A binding that fails while the data set opens leaves the grid unbound and is shown to the user;
// the data set still opens for its other links.
void TLookupGridDataLinkEh::ActiveChanged() {
    // The failure is shown through the application's exception handler. The rebind itself has
    // already left the grid unbound.
    try {
        grid_->RebindDataFields();
    } catch (const Exception&) {
        // Inside SetDataSource the setter raises it itself.
        if (!grid_->settingDataSource_ && Application) Application->HandleException(grid_);
    }
}

// A layout change of the bound data set is handled like activation: a full rebind.
void TLookupGridDataLinkEh::LayoutChanged() { ActiveChanged(); }

// A null field means the whole record changed. Otherwise only a change to one of the fields the
// grid writes re-reads the key.
void TLookupGridDataLinkEh::RecordChanged(TField* field) {
    const auto& written = grid_->writtenFields_;
    if (!field || std::find(written.begin(), written.end(), field) != written.end()) grid_->ReadKeyFromData();
}

// Only a request for the first data field is taken. *field is cleared once the grid has taken
// focus, and left as it is when the grid cannot focus.
void TLookupGridDataLinkEh::FocusControl(TField** field) {
    if (!field || !*field || grid_->dataFields_.empty() || *field != grid_->dataFields_[0]) return;
    if (grid_->CanFocus()) {
        grid_->SetFocus();
        *field = nullptr;
    }
}

// ---- TDBLookupGridEh ------------------------------------------------------------------------------

std::function<std::uint32_t()>& TDBLookupGridEh::SearchTickSource() {
    // The clock is held in a function-local static and returned by reference, so the clock used
    // for search pauses can be replaced. By default it is GetTickCount narrowed to 32 bits.
    static std::function<std::uint32_t()> source = [] { return static_cast<std::uint32_t>(GetTickCount()); };
    return source;
}

TDBLookupGridEh::TDBLookupGridEh(TComponent* owner)
    : TCustomDBGridEh(owner), dataLink_(std::make_unique<TLookupGridDataLinkEh>(this)),
      specRow_(std::make_unique<TSpecRowEh>(this)) {
    specRow_->OnChanged = Event<&TDBLookupGridEh::SpecRowChanged>(this);
}

// The list always selects whole rows with column lines and keeps its selection shown. No extended
// options are set, and the grid is read-only, so the list's own records are never edited.
void TDBLookupGridEh::AfterConstruction() {
    TCustomDBGridEh::AfterConstruction();
    SetOptions(TDBGridOptions{dgColLines, dgRowSelect, dgAlwaysShowSelection});
    SetOptionsEh(TDBGridEhOptions{});
    TCustomDBGridEh::SetReadOnly(true);
}

// The fitting_ check keeps the resize done by FitHeightToRows from starting another fit.
void TDBLookupGridEh::InternalLayout() {
    TCustomDBGridEh::InternalLayout();
    // The row height follows the font: the rows in view stay.
    if (!fitting_ && HandleAllocated()) FitHeightToRows();
}

TDBLookupGridEh::~TDBLookupGridEh() { specRow_->OnChanged = nullptr; }

// With destroying_ set, RebindDataFields, RebindListFields, Notification and SpecRowChanged all
// return early.
void TDBLookupGridEh::BeforeDestruction() {
    // Both links go while the grid is whole; nothing rebinds from here on.
    destroying_ = true;
    dataLink_->SetDataSource(nullptr);
    TCustomDBGridEh::BeforeDestruction();
}

void TDBLookupGridEh::Notification(TComponent* component, TOperation operation) {
    TCustomDBGridEh::Notification(component, operation);
    // Only removals are handled, and not during destruction. A removed data source unbinds the
    // data side, and a removed internal lookup source is forgotten.
    if (operation != opRemove || destroying_) return;
    if (component == dataLink_->DataSource()) dataLink_->SetDataSource(nullptr);
    if (component == lookupSource_) lookupSource_ = nullptr;
}

// Changes made while loading or destroying are ignored. Showing or hiding the row re-lays out the
// columns, and every change refits the height.
void TDBLookupGridEh::SpecRowChanged(TObject*) {
    if (Core()->IsGridLoading() || destroying_) return;
    if (specRow_->Visible() != specRowShown_) {
        // The special row takes (or gives back) the filter row's place.
        specRowShown_ = specRow_->Visible();
        RelayoutColumns();
    }
    FitHeightToRows();
    Invalidate();
}

// ---- Data side ----

void TDBLookupGridEh::SetDataSource(TDataSource* value) {
    // A data source over the list's own data set is refused before anything changes.
    if (value == dataLink_->DataSource()) return;
    if (value && value->DataSet() && ListSource() && ListSource()->DataSet() == value->DataSet())
        DatabaseError("Circular datalinks are not allowed", this);
    {
        // While this flag is set, the data link's ActiveChanged swallows a binding failure without
        // showing it. The RebindDataFields call below raises the failure to this setter's caller.
        TScopedFlag scope(settingDataSource_);
        dataLink_->SetDataSource(value);
    }
    // Free notification lets Notification unbind the data side when the source is destroyed.
    if (value) value->FreeNotification(this);
    RebindDataFields();
}

void TDBLookupGridEh::SetDataField(const String& value) {
    if (value == dataField_) return;
    dataField_ = value;
    RebindDataFields();
}

// A failure leaves the grid wholly unbound (no data fields, no lookup list, key Null) and is raised
// after that.
void TDBLookupGridEh::RebindDataFields() {
    // A single lookup field switches on lookup mode. For example, a lookup field CustName with
    // KeyFields "CustId" and LookupKeyFields "Id" writes CustId, lists the lookup data set through
    // the internal lookupSource_, and uses "Id" as the key field. Otherwise the named fields are
    // both shown and written.
    if (destroying_) return;
    dataFields_.clear();
    writtenFields_.clear();
    lookupMode_ = false;
    // The first failure is kept so that the list rebind and the key re-read still run on the
    // cleared state.
    std::exception_ptr failure;
    try {
        if (dataLink_->Active() && !dataField_.empty()) {
            TDataSet* ds = dataLink_->DataSet();
            if (ListSource() && ListSource()->DataSet() == ds)
                DatabaseError("Circular datalinks are not allowed", this);
            std::vector<TField*> fields;
            ds->GetFieldList(fields, dataField_);
            // Several fields, even lookup fields, are never lookup mode. They are written directly
            // as one key.
            if (fields.size() == 1 && fields[0]->Lookup()) {
                TField* field = fields[0];
                std::vector<TField*> written;
                ds->GetFieldList(written, field->KeyFields);
                dataFields_ = fields;
                writtenFields_ = written;
                lookupMode_ = true;
                if (!lookupSource_) lookupSource_ = New<TDataSource>(this);
                lookupSource_->SetDataSet(field->LookupDataSet);
                keyField_ = field->LookupKeyFields;
                TCustomDBGridEh::SetDataSource(lookupSource_);
            } else {
                dataFields_ = fields;
                writtenFields_ = fields;
            }
        }
    } catch (...) {
        dataFields_.clear();
        writtenFields_.clear();
        lookupMode_ = false;
        failure = std::current_exception();
    }
    // Leaving lookup mode detaches the grid from the internal source. This happens only while that
    // source is still the list source, so a list source set by the user stays.
    if (!lookupMode_ && lookupSource_ && ListSource() == lookupSource_) TCustomDBGridEh::SetDataSource(nullptr);
    try {
        RebindListFields();
    } catch (...) {
        // A list failure is raised only when the data side did not fail. Otherwise the data-side
        // failure is the one raised below.
        if (!failure) throw;
    }
    ReadKeyFromData();
    if (failure) std::rethrow_exception(failure);
}

void TDBLookupGridEh::ReadKeyFromData() {
    // With nothing to read, the key becomes Null only while the data link is active. An inactive
    // link leaves the key as it was.
    if (writtenFields_.empty()) {
        if (dataLink_->Active()) SetKeyValue(Null());
        return;
    }
    SetKeyValue(FieldsValue(writtenFields_));
}

// ---- List side ----

void TDBLookupGridEh::SetListSource(TDataSource* value) {
    // In lookup mode the lookup field defines the list source, so setting one is an error.
    if (lookupMode_) DatabaseError("Property already defined by lookup field", this);
    if (value == ListSource()) return;
    // The circular check needs a data field as well. A data source without DataField may share the
    // list's data set.
    if (value && value->DataSet() && dataLink_->DataSet() == value->DataSet() && !dataField_.empty())
        DatabaseError("Circular datalinks are not allowed", this);
    TCustomDBGridEh::SetDataSource(value);
    if (value) value->FreeNotification(this);
    RebindListFields();
}

// When the new key field fails to bind, the old one is restored and rebound before the failure is
// raised again. A failure of that second rebind would replace the first.
void TDBLookupGridEh::SetKeyField(const String& value) {
    if (lookupMode_) DatabaseError("Property already defined by lookup field", this);
    if (value == keyField_) return;
    const String old = keyField_;
    keyField_ = value;
    try {
        RebindListFields();
    } catch (...) {
        keyField_ = old;
        RebindListFields();
        throw;
    }
}

// The same rollback rule applies as for SetKeyField.
void TDBLookupGridEh::SetListField(const String& value) {
    if (value == listField_) return;
    const String old = listField_;
    listField_ = value;
    try {
        RebindListFields();
    } catch (...) {
        listField_ = old;
        RebindListFields();
        throw;
    }
}

// The index is not range-checked here. RebindListFields clamps it when picking the display field.
void TDBLookupGridEh::SetListFieldIndex(int value) {
    if (value == listFieldIndex_) return;
    listFieldIndex_ = value;
    RebindListFields();
}

// This picks the fields the grid builds its columns from: the list fields, or the key fields when
// the list fields are empty or not all found. In lookup mode the lookup result field is moved to
// the front. Unlike RebindListFields, missing fields never raise, and the result is false when
// none are found.
bool TDBLookupGridEh::GridDataSetFields(std::vector<TField*>& fields) {
    TDataSet* ds = ListSource() ? ListSource()->DataSet() : nullptr;
    if (!ds) return false;
    std::vector<TField*> list;
    if (!listField_.empty()) FindFields(ds, listField_, list);
    if (list.empty() && !keyField_.empty()) FindFields(ds, keyField_, list);
    if (list.empty()) return false;
    if (lookupMode_ && !dataFields_.empty()) {
        if (TField* result = ds->FindField(dataFields_[0]->LookupResultField)) {
            list.erase(std::remove(list.begin(), list.end(), result), list.end());
            list.insert(list.begin(), result);
        }
    }
    fields = list;
    return true;
}

void TDBLookupGridEh::RebindListFields() {
    // listActive_ is cleared first, so the list counts as inactive if anything below raises.
    listActive_ = false;
    if (destroying_) return;
    listFields_.clear();
    keyFields_.clear();
    displayField_ = nullptr;
    TDataSet* ds = ListSource() ? ListSource()->DataSet() : nullptr;
    if (ds && DataLink()->Active()) {
        // A list field that names a field missing from the list data set is an error. An empty
        // list field falls back to the key fields.
        if (!listField_.empty() && !FindFields(ds, listField_, listFields_))
            DatabaseError("Field '" + listField_ + "' not found", this);
        ds->GetFieldList(keyFields_, keyField_);
        if (listFields_.empty()) listFields_ = keyFields_;
        if (!listFields_.empty())
            displayField_ = listFields_[std::size_t(std::clamp(listFieldIndex_, 0, int(listFields_.size()) - 1))];
        // In lookup mode the lookup result field is always shown and always comes first, whatever
        // ListFieldIndex says.
        if (lookupMode_ && !dataFields_.empty()) {
            if (TField* result = ds->FindField(dataFields_[0]->LookupResultField)) {
                displayField_ = result;
                listFields_.erase(std::remove(listFields_.begin(), listFields_.end(), result), listFields_.end());
                listFields_.insert(listFields_.begin(), result);
            }
        }
        // The list is active only when a key field is named and found.
        listActive_ = !keyField_.empty() && !keyFields_.empty();
        // Built columns follow the list fields. Customized columns are left alone.
        if (!Columns()->Customized()) Core()->RebuildColumns();
    }
    // An active list reselects the current key. An inactive one is just repainted.
    if (listActive_)
        KeyValueUpdated();
    else
        ListWindowChanged();
}

void TDBLookupGridEh::LinkActiveChanged(bool active) {
    TCustomDBGridEh::LinkActiveChanged(active);
    if (destroying_) return;
    RebindListFields();
}

// The special row's cells are moved first. The cell list is padded to cover both indices: cells
// "A;B" moved from 0 to 3 become "B;;;A".
void TDBLookupGridEh::LookupColumnMoved(int from, int to) {
    // The special row's cells follow their columns.
    std::vector<String> cells = specRow_->Cells();
    if (!cells.empty()) {
        cells.resize(std::max(cells.size(), std::size_t(std::max(from, to)) + 1));
        const String moved = cells[std::size_t(from)];
        cells.erase(cells.begin() + from);
        cells.insert(cells.begin() + to, moved);
        specRow_->SetCellsText(JoinSpecRowCells(cells));
    }
    // Customized columns were already moved by SetIndex, so only the cells needed moving.
    if (Columns()->Customized()) return;
    // The grid's own columns: the list fields take the columns' new order, the display field stays.
    std::vector<TColumnEh*> order;
    for (int i = 0; i < Columns()->Count(); ++i) order.push_back(Columns()->ColumnAt(i));
    TColumnEh* column = order[std::size_t(from)];
    order.erase(order.begin() + from);
    order.insert(order.begin() + to, column);
    String names;
    int display = listFieldIndex_;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0) names += ";";
        names += order[i]->FieldName();
        if (displayField_ && order[i]->Field() == displayField_) display = int(i);
    }
    listFieldIndex_ = display;
    SetListField(names);
}

// ---- Key value ----

void TDBLookupGridEh::SetKeyValue(const Variant& value) {
    // Equal values, including two Nulls as VariantsEqual compares them, change nothing and raise
    // no notification.
    if (VariantsEqual(keyValue_, value)) return;
    keyValue_ = value;
    KeyValueUpdated();
}

// The key's shape must fit the key fields: an array with one element per field, or a scalar for a
// single field. A match moves the list data set to the record, and a failed Locate counts as not
// found.
bool TDBLookupGridEh::FindKeyInList() {
    TDataSet* ds = ListSource() ? ListSource()->DataSet() : nullptr;
    if (VarIsNull(keyValue_) || !ds || !ds->Active() || keyFields_.empty()) return false;
    const bool fits = keyValue_.IsArray() ? keyValue_.AsArray().size() == keyFields_.size() : keyFields_.size() == 1;
    if (!fits) return false;
    try {
        return ds->Locate(keyField_, keyValue_, 0);
    } catch (const Exception&) {
        return false;
    }
}

// The special row is selected when its value equals the key, or when it is shown for keys missing
// from the list and the key is not found. Otherwise the list is moved to the key's record, or to
// its first record when the key is not found. While the special row is being chosen, the list is
// not moved.
void TDBLookupGridEh::KeyValueUpdated() {
    specRowSelected_ = specRow_->Visible() && VariantsEqual(specRow_->Value(), keyValue_);
    bool found = false;
    bool searched = false;
    if (!specRowSelected_ && specRow_->Visible() && specRow_->ShowIfNotInKeyList()) {
        found = FindKeyInList();
        searched = true;
        if (!found) specRowSelected_ = true;
    }
    // With the list active, it is searched here only when the earlier check did not already search
    // it and the special row is not selected.
    if (listActive_ && !choosingSpecRow_) {
        if (!searched && !specRowSelected_) found = FindKeyInList();
        TDataSet* ds = ListSource()->DataSet();
        if (!found && !specRowSelected_ && ds && ds->Active()) ds->First();
    }
    // A key that no record holds shows no text, never another record's.
    if (specRowSelected_)
        text_ = specRow_->ReadCellText(listFieldIndex_);
    else
        text_ = found && displayField_ ? displayField_->DisplayText() : String();
    Invalidate();
    if (OnKeyValueChanged) OnKeyValueChanged(this);
}

void TDBLookupGridEh::ListWindowChanged() { Invalidate(); }

// This checks whether the list's current record carries the selected key. A Null key never
// matches.
bool TDBLookupGridEh::RowHoldsKey() {
    if (keyFields_.empty() || VarIsNull(keyValue_)) return false;
    return VariantsEqual(FieldsValue(keyFields_), keyValue_);
}

// An unbound grid may always choose once the list is active. A bound grid needs a writable link
// and every written field modifiable.
bool TDBLookupGridEh::CanModifyData() {
    if (!listActive_ || dataLink_->ReadOnly()) return false;
    if (!dataLink_->DataSource()) return true;
    for (TField* f : writtenFields_)
        if (!f->CanModify()) return false;
    return true;
}

// An unbound grid takes the value as its own key. A bound grid writes it through the data link
// when Edit succeeds, and the key comes back through RecordChanged. When Edit fails nothing is
// written, but Click still fires.
void TDBLookupGridEh::ChooseKeyValue(const Variant& value) {
    if (writtenFields_.empty()) {
        SetKeyValue(value);
    } else if (dataLink_->Edit()) {
        // A single written field takes the whole value, even an array.
        if (writtenFields_.size() == 1) {
            writtenFields_[0]->SetAsVariant(value);
        } else {
            // Every written field needs its element.
            if (!VarIsNull(value) && (!value.IsArray() || value.AsArray().size() != writtenFields_.size()))
                DatabaseError("Key value does not match the key fields", this);
            for (std::size_t i = 0; i < writtenFields_.size(); ++i)
                writtenFields_[i]->SetAsVariant(VarIsNull(value) ? Null() : value[i]);
        }
    }
    Invalidate();
    Click();
}

// This chooses the list's current record. When its key already equals the selected key, only the
// special-row selection is dropped and the text is refreshed. The same key with no special row
// selected does nothing.
void TDBLookupGridEh::SelectCurrent() {
    if (!listActive_) return;
    const bool wasSpec = specRowSelected_;
    const Variant key = FieldsValue(keyFields_);
    if (!VariantsEqual(key, keyValue_) || wasSpec) {
        specRowSelected_ = false;
        if (VariantsEqual(key, keyValue_)) {
            KeyValueUpdated();
            Click();
        } else {
            ChooseKeyValue(key);
        }
    }
}

// choosingSpecRow_ keeps KeyValueUpdated from moving the list while the value is written. The row
// is then marked selected even when its value also matches a list record.
void TDBLookupGridEh::SelectSpecRow() {
    if (!specRow_->Visible()) return;
    {
        TScopedFlag scope(choosingSpecRow_);
        if (!VariantsEqual(specRow_->Value(), keyValue_)) ChooseKeyValue(specRow_->Value());
    }
    specRowSelected_ = true;
    text_ = specRow_->ReadCellText(listFieldIndex_);
    Invalidate();
}

// ---- Sizes ----

int TDBLookupGridEh::BorderSize() {
    if (HandleAllocated()) return Height() - ClientHeight();
    return BorderStyle() == bsSingle ? 2 * GetSystemMetrics(SM_CYEDGE) : 0;
}

// A data row's height includes its grid line when row lines are shown.
int TDBLookupGridEh::DataRowHeight() {
    return DefaultRowHeight() + (Options().Contains(dgRowLines) ? GridLineWidth() : 0);
}

int TDBLookupGridEh::SpecRowHeight() { return specRow_->Visible() ? DataRowHeight() : 0; }

namespace {
// The title's real height is used when the title row exists. Before that, a data row's height
// stands in.
int TitleRowsHeight(TDBLookupGridEh* grid, int dataRowHeight) {
    if (!grid->ShowTitles()) return 0;
    const int title = grid->RowCount() > 1 && grid->TitleOffset() > 0 ? grid->RowHeights(0) : dataRowHeight;
    return title + (grid->Options().Contains(dgRowLines) ? grid->GridLineWidth() : 0);
}
}  // namespace

// Between 1 and 100 rows are kept in view.
void TDBLookupGridEh::SetRowsInView(int value) {
    rowsInView_ = std::clamp(value, 1, 100);
    FitHeightToRows();
}

// For example, a 20-pixel title, 7 rows of 18, a 4-pixel border and an 18-pixel special row give
// 20+126+4+18 = 168. fitting_ keeps the SetBounds override from snapping this height again.
void TDBLookupGridEh::FitHeightToRows() {
    if (fitting_) return;
    const int rowHeight = DataRowHeight();
    const int height = TitleRowsHeight(this, rowHeight) + rowsInView_ * rowHeight + BorderSize() + SpecRowHeight();
    TScopedFlag scope(fitting_);
    TCustomDBGridEh::SetBounds(Left(), Top(), Width(), height);
}

// Any height set from outside is snapped to whole rows. For example, a height of 170 with 42 fixed
// pixels and 18-pixel rows gives 7 rows, so the height becomes 168. The max(1) guards the
// division.
void TDBLookupGridEh::SetBounds(int left, int top, int width, int height) {
    if (!fitting_) {
        const int rowHeight = std::max(1, DataRowHeight());
        const int fixed = BorderSize() + TitleRowsHeight(this, rowHeight) + SpecRowHeight();
        rowsInView_ = std::clamp((height - fixed) / rowHeight, 1, 100);
        height = fixed + rowsInView_ * rowHeight;
    }
    TCustomDBGridEh::SetBounds(left, top, width, height);
}

// Titles are switched through the dgTitles option, and the height is refitted since the title row
// comes or goes.
void TDBLookupGridEh::SetShowTitles(bool value) {
    if (value == ShowTitles()) return;
    TDBGridOptions options = Options();
    if (value)
        options.Include(dgTitles);
    else
        options.Exclude(dgTitles);
    SetOptions(options);
    FitHeightToRows();
}

// Each lookup option switches its matching grid option on or off. Options with no match are only
// stored in lookupOptions_.
void TDBLookupGridEh::SetLookupOptions(TDBLookupGridEhOptions value) {
    lookupOptions_ = value;
    TDBGridOptions options = Options();
    auto map = [&](TDBLookupGridEhOption from, TDBGridOption to) {
        if (value.Contains(from))
            options.Include(to);
        else
            options.Exclude(to);
    };
    map(dlgColumnResizeEh, dgColumnResize);
    map(dlgColLinesEh, dgColLines);
    map(dlgRowLinesEh, dgRowLines);
    SetOptions(options);
    TDBGridEhOptions eh = OptionsEh();
    if (value.Contains(dlgAutoSortMarkingEh))
        eh.Include(dghAutoSortMarking);
    else
        eh.Exclude(dghAutoSortMarking);
    if (value.Contains(dlgMultiSortMarkingEh))
        eh.Include(dghMultiSortMarking);
    else
        eh.Exclude(dghMultiSortMarking);
    SetOptionsEh(eh);
    FitHeightToRows();
}

// With columns fitted to the width, the horizontal scroll bar is hidden. The height is refitted
// because the bar's room changes.
void TDBLookupGridEh::SetLookupAutoFitColWidths(bool value) {
    SetAutoFitColWidths(value);
    HorzScrollBar()->SetVisible(!value);
    FitHeightToRows();
}

// Each visible column counts with its width plus one column line when lines are shown.
int TDBLookupGridEh::ColumnsWidth() {
    int width = 0;
    const int line = Options().Contains(dgColLines) ? GridLineWidth() : 0;
    for (int i = 0; i < Columns()->Count(); ++i) {
        TColumnEh* column = Columns()->ColumnAt(i);
        if (column->Visible()) width += column->Width() + line;
    }
    return width;
}

// ---- Vertical scroll bar ----

void TDBLookupGridEh::UpdateVertScrollBar() {
    // Only the grid's own visible scroll bar is computed from the list data set, and a hidden or
    // external bar is left to the base class. updatingScrollBar_ stops messages sent during
    // SetScrollInfo from starting another update.
    if (!HandleAllocated() || updatingScrollBar_) return;
    if (!VertScrollBar() || !VertScrollBar()->Visible() || VertScrollBar()->ExtScrollBar())
        return TCustomDBGridEh::UpdateVertScrollBar();
    TDataSet* ds = ListSource() ? ListSource()->DataSet() : nullptr;
    TLookupVertScrollInputEh in;
    in.ListActive = listActive_ && ds && ds->Active() && DataLink()->Active();
    if (in.ListActive) {
        in.Sequenced = ds->IsSequenced();
        in.RecordCount = ds->RecordCount();
        // This is the record number at the window's top. For example, RecNo 15 with active record
        // 3 gives 12.
        in.FirstVisibleRecNo = ds->RecNo() - DataLink()->ActiveRecord();
        in.VisibleRows = VisibleDataRowCount();
        in.WindowRecords = DataLink()->RecordCount();
        in.Browsing = ds->State() == dsBrowse || ds->State() == dsEdit || ds->State() == dsInsert;
        in.Bof = ds->Bof();
        in.Eof = ds->Eof();
    }
    const TVertScrollInfoEh info = CalcLookupVertScrollInfoEh(in);
    SCROLLINFO now{};
    now.cbSize = sizeof now;
    now.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // The scroll bar is written only when one of range, page or position differs.
    if (GetScrollInfo(Handle(), SB_VERT, &now) && now.nMin == info.Min && now.nMax == info.Max &&
        int(now.nPage) == info.Page && now.nPos == info.Pos)
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = info.Min;
    si.nMax = info.Max;
    si.nPage = static_cast<UINT>(info.Page);
    si.nPos = info.Pos;
    TScopedFlag updating(updatingScrollBar_);
    SetScrollInfo(Handle(), SB_VERT, &si, TRUE);
}

// Scrolling moves the current record relative to the data window. For example, with a 10-record
// window and active record 3 (3 above, 6 below), SB_LINEUP moves by -4 to just before the top,
// SB_LINEDOWN by 7 to just after the bottom, and SB_PAGEUP by -13.
void TDBLookupGridEh::ModifyScrollBar(int bar, int scrollCode, int pos) {
    TDataSet* ds = ListSource() ? ListSource()->DataSet() : nullptr;
    if (bar != SB_VERT || !ds || !ds->Active() || !DataLink()->Active())
        return TCustomDBGridEh::ModifyScrollBar(bar, scrollCode, pos);
    searchText_.clear();
    TGridDataLinkEh* link = DataLink();
    const int above = link->ActiveRecord();                // records of the window above the current one
    const int below = link->RecordCount() - above - 1;     // and below it
    const int window = link->RecordCount();
    const bool sequenced = ds->IsSequenced();
    switch (scrollCode) {
    case SB_LINEUP: link->MoveBy(-above - 1); break;
    case SB_LINEDOWN: link->MoveBy(below + 1); break;
    case SB_PAGEUP: link->MoveBy(-above - window); break;
    case SB_PAGEDOWN: link->MoveBy(below + window); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The thumb's position counts from 0. For example, with the window's first record at 12
        // and a thumb at 19, the target is 20. With 10 rows the move goes to min(29, RecordCount),
        // so record 20 heads the window.
        if (sequenced) {
            // The window's first record gets the thumb's number: an earlier record is moved to at
            // the window's top, a later one as the last record of the window it starts.
            const int first = ds->RecNo() - above;
            const int target = pos + 1;
            if (target < first)
                link->MoveBy(target - ds->RecNo());
            else if (target > first)
                link->MoveBy(std::min(target + VisibleDataRowCount() - 1, ds->RecordCount()) - ds->RecNo());
        } else if (scrollCode == SB_THUMBPOSITION) {
            switch (pos) {
            case vtpFirstEh: ds->First(); break;
            case vtpPageUpEh: link->MoveBy(-above - window); break;
            case vtpPageDownEh: link->MoveBy(below + window); break;
            case vtpLastEh: ds->Last(); break;
            default: break;
            }
        }
        break;
    case SB_TOP: ds->First(); break;
    case SB_BOTTOM: ds->Last(); break;
    default: break;
    }
    UpdateVertScrollBar();
}

void TDBLookupGridEh::ColumnMoved(int fromIndex, int toIndex) {
    TCustomDBGridEh::ColumnMoved(fromIndex, toIndex);
    KeepUserColumns();
}

// After the user moves or sizes columns, stored built columns are re-laid out.
void TDBLookupGridEh::KeepUserColumns() {
    if (ListActive() && Columns()->StoreBuiltColumns()) RelayoutColumns();
}

void TDBLookupGridEh::ColWidthsChanged() {
    // Outside a user's column sizing with auto-fit on, the base behaviour is kept, and a user
    // sizing still keeps user columns.
    if (fittingWidths_ || !AutoFitColWidths() || GridState() != gsColSizing || !HandleAllocated()) {
        TCustomDBGridEh::ColWidthsChanged();
        if (!fittingWidths_ && GridState() == gsColSizing) KeepUserColumns();
        return;
    }
    {
        TScopedFlag scope(fittingWidths_);
        // The widths as the user left them, read before anything is refitted.
        const int line = Options().Contains(dgColLines) ? GridLineWidth() : 0;
        int client = 0;
        for (int i = 0; i < IndicatorOffset(); ++i) client += ColWidths(i) + line;
        std::vector<std::pair<TColumnEh*, int>> widths;
        for (int i = 0; i < Columns()->Count(); ++i) {
            TColumnEh* column = Columns()->ColumnAt(i);
            if (!column->Visible()) continue;
            widths.emplace_back(column, ColWidths(DataColToGridCol(i)));
            client += widths.back().second + line;
        }
        // Fitted to a client area of their sum, the initial widths are the widths.
        for (const auto& [column, width] : widths) column->SetAutoFitBaseWidth(width);
        SetBounds(Left(), Top(), client + Width() - ClientWidth(), Height());
        for (const auto& [column, width] : widths)
            if (column->Width() != width) column->SetWidth(width);
    }
    // TCustomGrid's handler is called directly, skipping TCustomDBGridEh's, and the event is
    // raised here.
    TCustomGrid::ColWidthsChanged();
    if (OnColWidthsChanged) OnColWidthsChanged(this);
    KeepUserColumns();
}

// ---- Painting ----

int TDBLookupGridEh::IsFilterRowVisible() const {
    // The special row occupies the filter row's place and counts as one more filter row.
    return TCustomDBGridEh::IsFilterRowVisible() + (specRow_->Visible() ? 1 : 0);
}

bool TDBLookupGridEh::IsCellDrawn3D(const TCellTypeEh& type, TGridDrawState state, int aCol) {
    // Special row cells are drawn flat.
    if (type.RowKind == rkFilterEh && specRow_->Visible()) return false;
    return TCustomDBGridEh::IsCellDrawn3D(type, state, aCol);
}

// The focused row is the one holding the key, and never while the special row is selected.
bool TDBLookupGridEh::IsRowSelectFocused() { return !specRowSelected_ && RowHoldsKey(); }

bool TDBLookupGridEh::GetDataCellSelectionParams(int, int, TGridDrawState, TColor& background, TColor& fontColor) {
    // Only the record that holds the key is highlighted, and not while the special row is
    // selected.
    if (specRowSelected_ || !listActive_ || !RowHoldsKey()) return false;
    background = clHighlight;
    fontColor = clHighlightText;
    return true;
}

void TDBLookupGridEh::DrawTitleFooterFilterCell(int aCol, int aRow, const TRect& rect, TGridDrawState state,
                                                const TCellTypeEh& type) {
    if (type.RowKind != rkFilterEh || !specRow_->Visible())
        return TCustomDBGridEh::DrawTitleFooterFilterCell(aCol, aRow, rect, state, type);
    // A lookup column's special cell overrides the row's font, colour and text. A selected row is
    // drawn in highlight colours.
    TCanvas* canvas = Canvas();
    const int dataCol = GridColToDataCol(aCol);
    TColumnEh* column = dataCol >= 0 && dataCol < Columns()->Count() ? Columns()->ColumnAt(dataCol) : nullptr;
    auto* lookupColumn = column ? dynamic_cast<TDBLookupGridColumnEh*>(column) : nullptr;
    TGridColumnSpecCellEh* specialCell = lookupColumn ? lookupColumn->SpecCell() : nullptr;
    canvas->Font()->Assign(specialCell ? specialCell->Font() : specRow_->Font());
    canvas->Brush()->SetColor(specRowSelected_ ? clHighlight : specialCell ? specialCell->Color() : specRow_->Color());
    if (specRowSelected_) canvas->Font()->SetColor(clHighlightText);
    canvas->FillRect(rect);
    const String text = specialCell ? specialCell->Text() : specRow_->ReadCellText(dataCol);
    TAlignment alignment = column ? column->Alignment() : taLeftJustify;
    // Under right-to-left reading, left and right alignment swap and centred text stays centred.
    if (column && column->UseRightToLeftAlignment() && alignment != taCenter)
        alignment = alignment == taLeftJustify ? taRightJustify : taLeftJustify;
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (alignment == taRightJustify) format |= DT_RIGHT;
    if (alignment == taCenter) format |= DT_CENTER;
    RECT r{rect.Left + 2, rect.Top, rect.Right - 2, rect.Bottom};
    const std::wstring wide = ToWide(text);
    SetBkMode(canvas->Handle(), TRANSPARENT);
    SetTextColor(canvas->Handle(), static_cast<COLORREF>(ColorToRGB(canvas->Font()->Color())));
    HGDIOBJ old = SelectObject(canvas->Handle(), canvas->Font()->Handle());
    DrawTextW(canvas->Handle(), wide.c_str(), static_cast<int>(wide.size()), &r, format);
    SelectObject(canvas->Handle(), old);
    // The focus rectangle is drawn once, while the last column is painted. It spans from the first
    // data column to this cell's right edge.
    if (specRowSelected_ && aCol == ColCount() - 1) {
        const TRect first = CellRect(IndicatorOffset(), aRow);
        canvas->DrawFocusRect(TRect{first.Left, rect.Top, rect.Right, rect.Bottom});
    }
}

// ---- Keys ----

void TDBLookupGridEh::MoveBy(int distance) {
    TDataSet* ds = ListSource() ? ListSource()->DataSet() : nullptr;
    if (!ds || !ds->Active()) return;
    searchText_.clear();
    // Moving up from the first record or from the special row selects the special row, and the
    // list returns to its first record. Moving down from the special row always lands on the first
    // record, whatever the distance.
    const bool atStart = ds->Bof() || ds->RecNo() <= 1;
    if (distance < 0 && specRow_->Visible() && (atStart || specRowSelected_)) {
        SelectSpecRow();
        ds->First();
        return;
    }
    if (distance > 0 && specRowSelected_) {
        ds->First();
        SelectCurrent();
        return;
    }
    // When the current record is not the selected one, the list is moved to the key first, so the
    // move counts from the selected record.
    if (!RowHoldsKey()) FindKeyInList();
    ds->MoveBy(distance);
    SelectCurrent();
}

void TDBLookupGridEh::KeyDown(WORD& key, TShiftState shift) {
    // A grid that cannot change its key leaves keys to the base grid.
    if (!CanModifyData()) return TCustomDBGridEh::KeyDown(key, shift);
    TDataSet* ds = ListSource()->DataSet();
    // A page is the visible rows minus one, at least 1.
    const int page = std::max(1, VisibleDataRowCount() - 1);
    const bool noHorzBar = !HandleAllocated() || !(GetWindowLongW(Handle(), GWL_STYLE) & WS_HSCROLL);
    switch (key) {
    case VK_PRIOR: MoveBy(-page); break;
    case VK_NEXT: MoveBy(page); break;
    case VK_UP: MoveBy(-1); break;
    case VK_DOWN: MoveBy(1); break;
    // Left and right choose records only when there is no horizontal scroll bar. Otherwise they
    // scroll.
    case VK_LEFT:
        if (!noHorzBar) return TCustomDBGridEh::KeyDown(key, shift);
        MoveBy(-1);
        break;
    case VK_RIGHT:
        if (!noHorzBar) return TCustomDBGridEh::KeyDown(key, shift);
        MoveBy(1);
        break;
    case VK_HOME:
        searchText_.clear();
        if (ds) ds->First();
        SelectCurrent();
        break;
    case VK_END:
        searchText_.clear();
        if (ds) ds->Last();
        SelectCurrent();
        break;
    default: return TCustomDBGridEh::KeyDown(key, shift);
    }
    // A handled key is consumed.
    key = 0;
}

void TDBLookupGridEh::KeyPress(wchar_t& key) {
    // Backspace, Escape and printable characters go to the search. Escape is passed on to the base
    // grid after clearing the search, while Backspace and printable characters are consumed.
    if (key == 8 || key == 27 || key >= 32) {
        HandleSearchChar(key);
        if (key >= 32 || key == 8) key = 0;
        if (key == 0) return;
    }
    TCustomDBGridEh::KeyPress(key);
}

void TDBLookupGridEh::HandleSearchChar(wchar_t key) {
    if (!IsStringDisplayField(displayField_)) return;
    // Backspace clears the whole search text, not one character.
    if (key == 8 || key == 27) {
        searchText_.clear();
        return;
    }
    if (key < 32 || !CanModifyData()) return;
    const std::uint32_t tick = SearchTickSource()();
    // For example, typing "Jo" and then "M" three seconds later searches for "M" alone.
    if (tick - lastSearchTick > kSearchPause) searchText_.clear();
    lastSearchTick = tick;
    if (int(ToWide(searchText_).size()) >= kMaxSearchLength) return;
    // The text is kept only on a match, so a key that matches nothing is dropped and the next key
    // extends the old prefix. A Locate that raises still keeps the text.
    const String text = searchText_ + FromWide(&key, 1);
    TDataSet* ds = ListSource()->DataSet();
    try {
        if (ds->Locate(displayField_->FieldName(), Variant(text), loCaseInsensitive | loPartialKey)) {
            SelectCurrent();
            searchText_ = text;
        }
    } catch (const Exception&) {
        searchText_ = text;
    }
}

// ---- Mouse ----

int TDBLookupGridEh::RowAtY(int y) {
    // The result is a data row index, -1 for the special row (the fixed row just above the data),
    // or -2 for anything else. The probe uses x = 2, so the horizontal position never matters.
    const TGridCoord cell = MouseCoord(2, y);
    if (cell.Y < 0) return -2;
    if (cell.Y < TitleOffset()) return specRow_->Visible() && cell.Y == TitleOffset() - 1 ? -1 : -2;
    const int dataRow = cell.Y - TitleOffset();
    return dataRow < DataLink()->RecordCount() ? dataRow : -2;
}

void TDBLookupGridEh::ChooseAtY(int y) {
    // y is clamped into the client area. A point below the last record picks the last record,
    // while the title area and an empty list pick nothing.
    y = std::clamp(y, 0, std::max(0, ClientHeight() - 1));
    int row = RowAtY(y);
    if (row == -2) {
        // Below the last record: the last one.
        if (DataLink()->RecordCount() == 0) return;
        const TGridCoord cell = MouseCoord(2, y);
        if (cell.Y >= 0 && cell.Y < TitleOffset()) return;
        row = DataLink()->RecordCount() - 1;
    }
    if (row == -1) {
        SelectSpecRow();
        return;
    }
    const int distance = row - DataLink()->ActiveRecord();
    if (distance != 0) DataLink()->MoveBy(distance);
    SelectCurrent();
}

void TDBLookupGridEh::StopTracking() {
    if (HandleAllocated() && trackDirection_ != 0) KillTimer(Handle(), kTrackTimer);
    trackDirection_ = 0;
    // An interval of -1 makes the next outside move always restart the timer.
    trackInterval_ = -1;
}

void TDBLookupGridEh::TrackTimer() {
    // Each tick moves one record towards the mouse. Going up from the first record enters the
    // special row, and going down from the special row reaches the first record.
    if (!tracking_ || trackDirection_ == 0) return StopTracking();
    TDataSet* ds = ListSource() ? ListSource()->DataSet() : nullptr;
    if (!ds) return;
    if (trackDirection_ < 0) {
        if (specRow_->Visible() && (ds->Bof() || ds->RecNo() <= 1)) {
            SelectSpecRow();
            return;
        }
        ds->MoveBy(-1);
    } else {
        if (specRowSelected_)
            ds->First();
        else
            ds->MoveBy(1);
    }
    SelectCurrent();
}

void TDBLookupGridEh::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGridDrawInfo info;
    TGridState state = gsNormal;
    int index = 0, pos = 0, ofs = 0;
    CalcDrawInfo(info);
    CalcSizingState(x, y, state, index, pos, ofs, info);
    const int row = RowAtY(y);
    // Non-left buttons, column sizing or moving, and clicks in the title area go to the base grid.
    if (button != mbLeft || state != gsNormal || (row == -2 && MouseCoord(x, y).Y < TitleOffset()))
        return TCustomDBGridEh::MouseDown(button, shift, x, y);
    searchText_.clear();
    if (CanFocus() && HandleAllocated() && GetFocus() != Handle()) SetFocus();
    if (!CanModifyData()) return;
    // A double click on the active row raises DblClick here. rowDoubleClick_ is cleared first so
    // DblClick lets it through.
    if (shift.Contains(ssDouble) && row >= 0 && row == DataLink()->ActiveRecord()) {
        rowDoubleClick_ = false;
        DblClick();
        return;
    }
    // The mouse is captured so that moves and release outside the grid still reach it while
    // tracking.
    if (HandleAllocated()) ::SetCapture(Handle());
    tracking_ = true;
    ChooseAtY(y);
}

void TDBLookupGridEh::MouseMove(TShiftState shift, int x, int y) {
    if (!tracking_) return TCustomDBGridEh::MouseMove(shift, x, y);
    const int height = ClientHeight();
    // Inside the grid, tracking follows the row under the mouse and the timer stops.
    if (y >= 0 && y < height) {
        StopTracking();
        ChooseAtY(y);
        return;
    }
    ChooseAtY(y);  // the row at the edge
    // Outside: one record per step towards the mouse, faster the further out it is.
    const int outside = y < 0 ? -y : y - height + 1;
    const int direction = y < 0 ? -1 : 1;
    // For example, 10 pixels outside gives 50 ms per step, and 14 pixels or more gives 0.
    const int interval = std::max(0, 200 - 15 * outside);
    // The timer is reset only when the direction or interval changes, so steady moves do not
    // restart it.
    if ((direction != trackDirection_ || interval != trackInterval_) && HandleAllocated()) {
        trackDirection_ = direction;
        trackInterval_ = interval;
        SetTimer(Handle(), kTrackTimer, UINT(interval), nullptr);
    }
}

void TDBLookupGridEh::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (!tracking_) return TCustomDBGridEh::MouseUp(button, shift, x, y);
    tracking_ = false;
    StopTracking();
    if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
    ChooseAtY(y);
}

bool TDBLookupGridEh::DoMouseWheelDown(TShiftState, TPoint) {
    // The move lands one record past the window's bottom, which scrolls by one line. For example,
    // active record 3 in a 10-record window moves by 7.
    const int below = DataLink()->RecordCount() - DataLink()->ActiveRecord();
    DataLink()->MoveBy(below);
    return true;
}

bool TDBLookupGridEh::DoMouseWheelUp(TShiftState, TPoint) {
    // The move goes to the record just before the window's top.
    DataLink()->MoveBy(-DataLink()->ActiveRecord() - 1);
    return true;
}

void TDBLookupGridEh::DblClick() {
    if (rowDoubleClick_) return;  // MouseDown raises it, on the current row only
    TCustomDBGridEh::DblClick();
}

void TDBLookupGridEh::Dispatch(TMessage& m) {
    switch (m.Msg) {
    // Arrow keys and characters are kept by the grid rather than taken by dialog navigation.
    case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case WM_LBUTTONDBLCLK:
        // The platform raises DblClick for every double click; on the rows MouseDown decides.
        {
            // rowDoubleClick_ is set while the platform's double click on a data or special row is
            // dispatched, so DblClick ignores it there.
            TScopedFlag scope(rowDoubleClick_, RowAtY(LParamY(m.LParam)) != -2);
            TCustomDBGridEh::Dispatch(m);
        }
        return;
    case WM_TIMER:
        if (m.WParam == kTrackTimer) return TrackTimer();
        break;
    case WM_SETFOCUS:
        searchText_.clear();
        TCustomDBGridEh::Dispatch(m);
        Invalidate();
        return;
    case WM_KILLFOCUS:
        TCustomDBGridEh::Dispatch(m);
        Invalidate();
        return;
    case WM_CANCELMODE:
        if (tracking_) {
            tracking_ = false;
            StopTracking();
        }
        break;
    default: break;
    }
    TCustomDBGridEh::Dispatch(m);
}

// ---- TPopupDataGridEh -----------------------------------------------------------------------------

TPopupDataGridEh::TPopupDataGridEh(TComponent* owner) : TDBLookupGridEh(owner) { SetVisible(false); }

void TPopupDataGridEh::AfterConstruction() {
    TDBLookupGridEh::AfterConstruction();
    // The size grip is a child of the popup and moves it on placement requests.
    grip_ = New<TSizeGripEh>(this);
    grip_->SetParent(this);
}

void TPopupDataGridEh::CreateParams(TCreateParams& params) {
    TDBLookupGridEh::CreateParams(params);
    // 3-D: the border is a raised outer edge (WM_NCCALCSIZE, WM_NCPAINT), not WS_BORDER.
    params.Style &= ~static_cast<DWORD>(WS_CHILD | WS_TABSTOP | WS_BORDER);
    params.Style |= WS_POPUP | WS_CLIPCHILDREN;
    params.ExStyle = WS_EX_TOOLWINDOW;
    params.WindowClass.style |= CS_SAVEBITS | CS_HREDRAW;
    params.WndParent = ParentWindow();
}

void TPopupDataGridEh::Dispatch(TMessage& m) {
    switch (m.Msg) {
    // Clicking the popup does not activate it, and background erasing is skipped.
    case WM_MOUSEACTIVATE: m.Result = MA_NOACTIVATE; return;
    case WM_ERASEBKGND: m.Result = 1; return;
    case WM_NCCALCSIZE: return WMNCCalcSize(m);
    case WM_NCPAINT: return WMNCPaint(m);
    case WM_DROPDOWN_PLACE_EH:
        // The placement rule's request carries 1; the grid's own deferred layout has 0.
        if (m.LParam == kDropDownPlaceMark) {
            if (grip_) grip_->MovePopup(static_cast<int>(m.WParam));
            return;
        }
        break;
    case WM_GETMINMAXINFO:
        if (auto* info = reinterpret_cast<MINMAXINFO*>(m.LParam)) {
            // The popup cannot be sized smaller than one scroll bar's width and height.
            info->ptMinTrackSize.x = GetSystemMetrics(SM_CXVSCROLL);
            info->ptMinTrackSize.y = GetSystemMetrics(SM_CYVSCROLL);
        }
        break;
    case WM_SIZE:
        TDBLookupGridEh::Dispatch(m);
        // The grip is repositioned after every size change.
        if (grip_) grip_->UpdatePosition();
        return;
    default: break;
    }
    TDBLookupGridEh::Dispatch(m);
}

void TPopupDataGridEh::WMNCCalcSize(TMessage& m) {
    TDBLookupGridEh::Dispatch(m);
    // The client area is inset by 1 pixel to make room for the raised edge painted in WMNCPaint.
    InsetNonClientEh(m, 1);
}

void TPopupDataGridEh::WMNCPaint(TMessage& m) {
    TDBLookupGridEh::Dispatch(m);
    PaintWindowEdgeEh(Handle(), BDR_RAISEDOUTER);
}

void TPopupDataGridEh::KeyValueUpdated() {
    TDBLookupGridEh::KeyValueUpdated();
    // OnUserKeyValueChange fires only for changes made during a key or mouse handler, not for keys
    // set by code.
    if (userAction_ && OnUserKeyValueChange) OnUserKeyValueChange(this);
}

void TPopupDataGridEh::KeyDown(WORD& key, TShiftState shift) {
    TScopedFlag scope(userAction_);
    TDBLookupGridEh::KeyDown(key, shift);
}

void TPopupDataGridEh::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TScopedFlag scope(userAction_);
    // Whether the press fell inside is remembered, because MouseUp closes the popup only after a
    // press inside.
    pressedInside_ = ClientRect().Contains(TPoint{x, y});
    TDBLookupGridEh::MouseDown(button, shift, x, y);
}

void TPopupDataGridEh::MouseMove(TShiftState shift, int x, int y) {
    TScopedFlag scope(userAction_);
    const bool buttons = shift.Contains(ssLeft) || shift.Contains(ssRight) || shift.Contains(ssMiddle);
    // Hovering without buttons chooses the row under the mouse. lastMove_ skips repeated moves to
    // the same point, and the special row counts as a row.
    if (!buttons && !tracking_ && TPoint{x, y} != lastMove_ && GridState() == gsNormal && CanModifyData()) {
        lastMove_ = TPoint{x, y};
        const int row = RowAtY(y);
        if (row >= -1 && ClientRect().Contains(TPoint{x, y})) ChooseAtY(y);
    }
    TDBLookupGridEh::MouseMove(shift, x, y);
}

void TPopupDataGridEh::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // The sizing state is read before the base MouseUp ends it, so finishing a column resize never
    // closes the popup.
    const bool sizing = GridState() == gsColSizing;
    {
        TScopedFlag scope(userAction_);
        TDBLookupGridEh::MouseUp(button, shift, x, y);
    }
    if (!pressedInside_ || sizing || button != mbLeft) return;
    pressedInside_ = false;
    const bool inside = ClientRect().Contains(TPoint{x, y});
    // A release outside the client area closes the popup without a choice.
    if (!inside) {
        if (OnCloseUp) OnCloseUp(this, false);
        return;
    }
    // On a data cell or the special row: not in the empty space right of the last column.
    const int row = RowAtY(y);
    // A release on a data or special row closes the popup with a choice. A release in the space
    // past the last column does not.
    if (row >= -1 && MouseCoord(x, y).X >= IndicatorOffset() && OnCloseUp) OnCloseUp(this, true);
}

// ---- The columns' lookup grid ---------------------------------------------------------------------

namespace {

class TColumnLookupGridEh final : public IColumnLookupGridEh {
public:
    // The popup grid has no owner and is freed by this object's destructor.
    explicit TColumnLookupGridEh(TColumnEh*) : grid_(New<TPopupDataGridEh>(nullptr)) {}
    ~TColumnLookupGridEh() override { delete grid_; }
    TDBGridColumnsEh* LookupGridColumns() override { return grid_->Columns(); }
    TColumnDefValuesEh* LookupGridColumnDefValues() override { return grid_->ColumnDefValues(); }
    TDBLookupGridEhOptions LookupGridOptions() override { return grid_->LookupOptions(); }
    void SetLookupGridOptions(TDBLookupGridEhOptions value) override { grid_->SetLookupOptions(value); }
    void SetLookupGridListSource(TDataSource* value) override {
        // In lookup mode the lookup field defines the list, so a list source from the column is
        // ignored instead of raising.
        if (!grid_->LookupFieldMode()) grid_->SetListSource(value);
    }
    TObject* LookupGridControl() override { return grid_; }

private:
    TPopupDataGridEh* grid_;
};

std::unique_ptr<IColumnLookupGridEh> MakeColumnLookupGrid(TColumnEh* column) {
    return std::make_unique<TColumnLookupGridEh>(column);
}

}  // namespace

void RegisterLookupGridFactory() {
    // Columns get their lookup grids through this factory. Text, Color and Font of special cells
    // become streamable properties, with Font exposed as an object.
    ColumnLookupGridFactory() = &MakeColumnLookupGrid;
    RegisterProperties<TGridColumnSpecCellEh>()
        .Str("Text", &TGridColumnSpecCellEh::Text, &TGridColumnSpecCellEh::SetText)
        .Int("Color", &TGridColumnSpecCellEh::Color, &TGridColumnSpecCellEh::SetColor)
        .Object("Font", [](TGridColumnSpecCellEh& c) { return c.Font(); });
    RegisterProperties<TDBLookupGridColumnEh>().Object("SpecCell", [](TDBLookupGridColumnEh& c) { return c.SpecCell(); });
}
