// TDataSet, TDataLink and TDataSource. The fields are in DBFields.cpp.
#include "DB.h"

#include "ADODialect.h"
#include "Encoding.h"
#include "Lists.h"
#include "LocaleText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

using dbstore::Cell;
using dbstore::CellKind;
using dbstore::RowId;
using dbstore::RowState;

// Log channel for data errors; LogFailedCleanup writes to it.
TLogChannel LogData("data");

// Must be called from inside a catch block: the bare throw re-raises the exception being handled
// so its message can be logged, and nothing escapes because every exception is caught.
void LogFailedCleanup(const char* step) noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        VLOG_ERROR(LogData, "%s failed: %s", step, e.what());
    } catch (...) {
        VLOG_ERROR(LogData, "%s failed", step);
    }
}

namespace {

using dbstore::kKeyGap;

// Edit and insert are the two states that use the edit buffer.
bool IsEditState(TDataSetState state) { return state == dsEdit || state == dsInsert; }

// Sort key of one cell: nulls, then numbers, then texts (in the locale's order, without regard to
// case and trailing blanks). A text's key is first its bytes, then its rank among the column's
// distinct texts (RankTexts).
struct SortKey {
    const char* text = nullptr;
    union {
        // Texts keep their rank here after RankTexts, so CompareSortKeys reads the same member for
        // numbers and texts.
        std::int64_t integer;  // numbers: the value; texts: the rank
        double real;
    };
    std::uint32_t length = 0;
    std::uint8_t rank = 0;  // 0 null, 1 number, 2 text
    bool isInteger = false;
    SortKey() : integer(0) {}
};

bool IsNumericType(TFieldType type) {
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftBoolean: case ftFloat: case ftCurrency:
    case ftBCD: case ftAutoInc: case ftLargeint: case ftFMTBcd:
        return true;
    default:
        return false;
    }
}

// Real cells leave isInteger false, so comparisons with them go through double.
SortKey MakeSortKey(const Cell& cell, bool numericField) {
    SortKey key;
    switch (cell.kind) {
    case CellKind::Null:
        break;
    case CellKind::Integer:
        key.rank = 1;
        key.isInteger = true;
        key.integer = cell.integer;
        break;
    case CellKind::Real:
        key.rank = 1;
        key.real = cell.real;
        break;
    case CellKind::Text:
    case CellKind::Blob: {
        std::string_view t = cell.bytes;
        // Only a parse that consumes the whole string counts: "12abc" stays text, and an empty
        // string is never taken as a number.
        if (numericField) {
            // A number stored as text in a number column still sorts as a number.
            char* end = nullptr;
            const std::string s(t);
            const double v = std::strtod(s.c_str(), &end);
            if (!s.empty() && end && *end == 0) {
                key.rank = 1;
                key.real = v;
                break;
            }
        }
        // Trailing blanks are dropped, so "ab " and "ab" can share a rank.
        t = WithoutTrailingBlanks(t);
        key.rank = 2;
        key.text = t.data();
        key.length = std::uint32_t(t.size());
        break;
    }
    }
    return key;
}

// Gives the text keys of column `column` (of `columns` per row) their rank in the locale's order;
// texts that compare equal share a rank. Each distinct text is weighed once.
void RankTexts(std::vector<SortKey>& keys, std::size_t columns, std::size_t column) {
    // index maps each distinct text to its position in distinct; slot records that position for
    // each row, and rows without text keep 0, which is never read for them.
    std::unordered_map<std::string_view, std::uint32_t> index;
    std::vector<std::string_view> distinct;
    std::vector<std::uint32_t> slot(keys.size() / columns);
    for (std::size_t i = 0; i < slot.size(); ++i) {
        const SortKey& k = keys[i * columns + column];
        if (k.rank != 2) continue;
        const auto [at, added] = index.try_emplace(std::string_view(k.text, k.length), std::uint32_t(distinct.size()));
        if (added) distinct.push_back(at->first);
        slot[i] = at->second;
    }
    if (distinct.empty()) return;
    // Each distinct text gets one locale sort key. Sorting (key, index) pairs groups equal keys,
    // and rank rises only where the key changes, so "b", "A", "a" give A and a rank 0 and b rank
    // 1.
    std::vector<std::pair<std::string, std::uint32_t>> weighed(distinct.size());
    for (std::size_t d = 0; d < distinct.size(); ++d)
        weighed[d] = {LocaleTextRules().sortKey(distinct[d], true), std::uint32_t(d)};
    std::sort(weighed.begin(), weighed.end());
    std::vector<std::uint32_t> rankOf(distinct.size());
    std::uint32_t rank = 0;
    for (std::size_t r = 0; r < weighed.size(); ++r) {
        if (r > 0 && weighed[r].first != weighed[r - 1].first) ++rank;
        rankOf[weighed[r].second] = rank;
    }
    // The rank is written into integer, which is what CompareSortKeys and CoarseKey read for texts
    // from here on.
    for (std::size_t i = 0; i < slot.size(); ++i) {
        SortKey& k = keys[i * columns + column];
        if (k.rank == 2) k.integer = rankOf[slot[i]];
    }
}

double NumberOf(const SortKey& k) { return k.isInteger ? double(k.integer) : k.real; }

// Nulls sort before numbers and numbers before texts; two integers compare exactly, any other pair
// of numbers as doubles.
int CompareSortKeys(const SortKey& a, const SortKey& b) {
    if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
    if (a.rank == 1) {
        if (a.isInteger && b.isInteger) return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
        const double x = NumberOf(a), y = NumberOf(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.rank == 2) return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
    return 0;
}

// An order-preserving 64-bit summary of a key. Equal summaries need the full comparison unless
// both are exact (nulls and ranked texts).
std::uint64_t CoarseKey(const SortKey& k, bool& exact) {
    // Nulls and ranked texts are exact, because the summary holds the whole key. Numbers lose
    // their two low bits, so equal number summaries still need CompareSortKeys.
    exact = k.rank == 0 || k.rank == 2;
    if (k.rank == 0) return 0;
    if (k.rank == 1) {
        std::uint64_t bits;
        // -0.0 is folded into 0.0, so both zeros map to the same bits.
        const double d = NumberOf(k) == 0 ? 0.0 : NumberOf(k);
        std::memcpy(&bits, &d, 8);
        // Negative doubles have all bits flipped and positive ones get the sign bit set, so
        // unsigned order matches numeric order: -1.0 below 0.0 below 1.0.
        bits = (bits & (1ull << 63)) ? ~bits : bits | (1ull << 63);
        // The top two bits hold the rank (0, 1 or 2), so every null summary is below every number
        // summary, and every number summary below every text summary.
        return (1ull << 62) | (bits >> 2);
    }
    // Ranks are counted in 32 bits, so they fit below the two tag bits.
    return (2ull << 62) | std::uint64_t(k.integer);
}

String TrimBlanks(const String& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

}  // namespace

void DatabaseError(const String& message, const TComponent* component) {
    // A component with a name prefixes it, so messages read "Name: message".
    if (component && !component->Name().empty()) throw EDatabaseError(component->Name() + ": " + message);
    throw EDatabaseError(message);
}

// --- TFields -------------------------------------------------------------------------------------

TField* TFields::operator[](int index) const {
    // A negative or too-large index raises EListError with the index in the message.
    if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return fields_[static_cast<std::size_t>(index)];
}

TField* TFields::FindField(const String& name) const {
    // Returns the first field whose name matches without regard to case, or nullptr when none
    // does.
    for (TField* field : fields_)
        if (SameText(field->FieldName(), name)) return field;
    return nullptr;
}

TField* TFields::FieldByName(const String& name) const {
    TField* field = FindField(name);
    if (!field) DatabaseError("Field '" + name + "' not found", dataSet_);
    return field;
}

int TFields::IndexOf(const TField* field) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i] == field) return static_cast<int>(i);
    return -1;
}

// --- TDataSet: cells -----------------------------------------------------------------------------

Cell TDataSet::OwnedCell::View() const {
    Cell cell;
    cell.kind = kind;
    cell.integer = integer;
    cell.real = real;
    cell.bytes = bytes;
    return cell;
}

void TDataSet::OwnedCell::Set(const Cell& cell) {
    kind = cell.kind;
    integer = cell.integer;
    real = cell.real;
    // The bytes are copied, so the edit buffer does not depend on the storage of the source cell.
    bytes.assign(cell.bytes.data(), cell.bytes.size());
}

TDataSet::TDataSet(TComponent* owner) : TComponent(owner), fields_(this) {}

// Closes without events or throwing, frees the generated fields, then detaches the remaining
// fields and data sources so none of them points back to this data set.
TDataSet::~TDataSet() {
    CloseQuietly();
    DestroyDefaultFields();
    for (TField* field : fields_.fields_) field->dataSet_ = nullptr;
    fields_.fields_.clear();
    for (TDataSource* source : sources_) source->dataSet_ = nullptr;
    sources_.clear();
}

RowId TDataSet::CurrentRow() const {
    // curPos_ is the cursor; a position outside the view gives kNoRow.
    return curPos_ >= 0 && curPos_ < int(view_.size()) ? view_[std::size_t(curPos_)] : dbstore::kNoRow;
}

RowId TDataSet::ActiveRow() const {
    // activePos_ can differ from curPos_ while a grid, ReadRecords, Lookup or LocateRow reads
    // other rows; during calculation the row being calculated is the active one.
    if (calculating_) return calcRow_;
    return activePos_ >= 0 && activePos_ < int(view_.size()) ? view_[std::size_t(activePos_)] : dbstore::kNoRow;
}

bool TDataSet::ActiveIsEditBuffer() const {
    // The edit buffer stands in for the row only when the active row is the current row in edit or
    // insert state; while calculating, state_ is dsCalcFields, so savedState_ decides.
    return IsEditState(calculating_ ? savedState_ : state_) && ActiveRow() == CurrentRow() &&
           CurrentRow() != dbstore::kNoRow;
}

Cell TDataSet::ActiveCell(int column) const {
    if (column < 0 || state_ == dsInactive) return Cell{};
    if (ActiveIsEditBuffer())
        return std::size_t(column) < editBuffer_.size() ? editBuffer_[std::size_t(column)].View() : Cell{};
    const RowId row = ActiveRow();
    if (row == dbstore::kNoRow) return Cell{};
    return store_.CellOf(row, column);
}

void TDataSet::SetActiveCell(int column, const Cell& cell) {
    // Writes only to the edit buffer; the store is unchanged until Post.
    if (!IsEditState(state_)) DatabaseError("Dataset not in edit or insert mode", this);
    if (ActiveRow() != CurrentRow()) DatabaseError("Only the current record can be changed", this);
    // Out-of-range columns are ignored without an error.
    if (column < 0 || std::size_t(column) >= editBuffer_.size()) return;
    editBuffer_[std::size_t(column)].Set(cell);
    // The changed flags go to InternalPost at Post, and clearing calcRow_ makes the next
    // calculated read recompute.
    editChanged_[std::size_t(column)] = true;
    modified_ = true;
    calcRow_ = dbstore::kNoRow;
}

Cell TDataSet::CalcCell(int slot) const {
    if (slot < 0 || state_ == dsInactive) return Cell{};
    // Outside calculation, calculated cells are recomputed lazily when the active row changed or a
    // lookup list was reordered or its data changed; during OnCalcFields the buffer being filled
    // is read as it is.
    if (!calculating_) {
        const RowId row = ActiveRow();
        if (row == dbstore::kNoRow) return Cell{};
        if (calcRow_ != row || LookupListsChanged()) CalculateFields(row);
    }
    return std::size_t(slot) < calcBuffer_.size() ? calcBuffer_[std::size_t(slot)].View() : Cell{};
}

namespace {
std::tuple<const TDataSet*, std::uint64_t, std::uint64_t> LookupListStamp(const TDataSet* list) {
    // A lookup list's identity with its order and data generations; a change in any of the three
    // marks the cached lookups stale.
    return {list, list ? list->OrderGeneration() : 0, list ? list->DataGeneration() : 0};
}
}  // namespace

bool TDataSet::LookupListsChanged() const {
    // Walks the lookup fields in order against the stamps saved by CalculateFields; any differing
    // stamp, or a different count, means recalculation.
    std::size_t i = 0;
    for (TField* field : fields_.fields_) {
        if (!field->Lookup()) continue;
        if (i >= calcLookupLists_.size() || calcLookupLists_[i] != LookupListStamp(field->LookupDataSet)) return true;
        ++i;
    }
    return i != calcLookupLists_.size();
}

void TDataSet::SetCalcCell(int slot, const Cell& cell) {
    if (slot < 0) return;
    if (!calculating_) {
        if (!IsEditState(state_)) DatabaseError("Dataset not in edit or insert mode", this);
        const RowId row = ActiveRow();
        if (calcRow_ != row) CalculateFields(row);
    }
    if (std::size_t(slot) < calcBuffer_.size()) calcBuffer_[std::size_t(slot)].Set(cell);
}

void TDataSet::CalculateFields(RowId row) const {
    // The method is const because readers call it, yet it changes state and fires events, so it
    // works through a non-const pointer.
    auto* self = const_cast<TDataSet*>(this);
    // The buffer is reset to nulls for this row first; it stays that way when there are no
    // calculated fields or a calculation is already running.
    calcBuffer_.assign(std::size_t(calcFieldCount_), OwnedCell{});
    calcRow_ = row;
    calcLookupLists_.clear();
    if (calcFieldCount_ == 0 || calculating_) return;
    std::vector<TField*> lookups;
    for (TField* field : fields_.fields_)
        if (field->Lookup()) {
            lookups.push_back(field);
            calcLookupLists_.push_back(LookupListStamp(field->LookupDataSet));
        }
    // Read before the calculating state: the key fields are this record's, the lookup data set may be
    // this one.
    const std::vector<Variant> looked = LookupValues(lookups);
    // savedState_ keeps the real state for ActiveIsEditBuffer while state_ is dsCalcFields, and
    // the real state is restored on both the normal and the exception path.
    self->savedState_ = state_;
    self->state_ = dsCalcFields;
    calculating_ = true;
    try {
        for (std::size_t i = 0; i < lookups.size(); ++i)
            if (!VarIsNull(looked[i])) lookups[i]->SetAsVariant(looked[i]);
        self->FireEvent(TDataSetEventKind::OnCalcFields);
    } catch (...) {
        calculating_ = false;
        self->state_ = savedState_;
        throw;
    }
    calculating_ = false;
    self->state_ = savedState_;
}

std::vector<Variant> TDataSet::LookupValues(const std::vector<TField*>& fields) const {
    // A lookup field whose list is missing or closed, or whose key, lookup-key or result names are
    // empty, yields Null. One key field passes its value alone; several pass an array.
    std::vector<Variant> values(fields.size(), Null());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        TField* field = fields[i];
        TDataSet* list = field->LookupDataSet;
        if (!list || !list->Active() || field->KeyFields.empty() || field->LookupKeyFields.empty() ||
            field->LookupResultField.empty())
            continue;
        std::vector<TField*> keyFields;
        GetFieldList(keyFields, field->KeyFields);
        std::vector<Variant> key;
        for (TField* k : keyFields) key.push_back(k->AsVariant());
        values[i] = list->Lookup(field->LookupKeyFields, key.size() == 1 ? key[0] : VarArrayOf(key),
                                 field->LookupResultField);
    }
    return values;
}

void TDataSet::ReadRecords(int first, int count, const std::function<void()>& read) {
    CheckActive();
    // Only activePos_ moves, not the cursor, so read() sees each record without scroll events. For
    // example, first 5 and count 3 over 6 records reads only position 5.
    const int end = std::min<int>(first + std::max(count, 0), RecordCount());
    const int saved = activePos_;
    try {
        for (int position = std::max(first, 0); position < end; ++position) {
            activePos_ = position;
            read();
        }
    } catch (...) {
        activePos_ = saved;
        throw;
    }
    activePos_ = saved;
}

Variant TDataSet::Lookup(const String& keyFields, const Variant& keyValues, const String& resultFields) {
    if (!Active()) return Null();
    std::vector<TField*> keys;
    GetFieldList(keys, keyFields);
    // A single value is treated as one key; an array gives one value per key field.
    const std::vector<Variant> values = keyValues.IsArray() ? keyValues.AsArray() : std::vector<Variant>{keyValues};
    if (keys.empty() || keys.size() != values.size()) DatabaseError("Lookup needs one value per key field", this);
    for (const Variant& v : values)
        if (VarIsNull(v) || VarIsEmpty(v)) return Null();
    std::vector<TField*> results;
    GetFieldList(results, resultFields);
    int position = -1;
    if (results.empty() || !LocateRow(keys, values, 0, position)) return Null();
    const int saved = activePos_;
    // The result fields are read with activePos_ on the found row, and activePos_ is put back even
    // if reading throws.
    activePos_ = position;
    std::vector<Variant> found;
    try {
        for (TField* f : results) found.push_back(f->AsVariant());
    } catch (...) {
        activePos_ = saved;
        throw;
    }
    activePos_ = saved;
    return found.size() == 1 ? found[0] : VarArrayOf(found);
}

// --- TDataSet: fields ----------------------------------------------------------------------------

void TDataSet::AddField(TField* field) {
    // Adding a field twice is ignored. Adding a persistent field turns off generated fields for
    // the data set.
    if (fields_.IndexOf(field) >= 0) return;
    if (Active() && !field->defaultField_) DatabaseError("Cannot perform this operation on an open dataset", this);
    fields_.fields_.push_back(field);
    field->dataSet_ = this;
    if (!field->defaultField_) defaultFields_ = false;
}

void TDataSet::RemoveField(TField* field) {
    const int index = fields_.IndexOf(field);
    if (index < 0) return;
    fields_.fields_.erase(fields_.fields_.begin() + index);
    field->dataSet_ = nullptr;
    field->fieldNo_ = -1;
    bool anyPersistent = false;
    for (TField* f : fields_.fields_) anyPersistent = anyPersistent || !f->defaultField_;
    // defaultFields_ becomes true again once no persistent field remains.
    defaultFields_ = !anyPersistent;
    if (Active() && !(ComponentState() & csDestroying)) DataEvent(deFieldListChange, 0);
}

// Duplicate column names get _1, _2 suffixes, compared without regard to case: columns "Id", "ID",
// "id" become Id, ID_1 and id_2, since "id_1" clashes with "ID_1".
void TDataSet::CreateDefaultFields() {
    std::vector<String> used;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const TColumnDef& column = columns_[i];
        String name = column.name;
        for (int n = 1; std::any_of(used.begin(), used.end(), [&](const String& u) { return SameText(u, name); }); ++n)
            name = column.name + "_" + std::to_string(n);
        used.push_back(name);
        TField* field = CreateFieldOfType(column.type, this);
        field->defaultField_ = true;
        field->fieldName_ = name;
        field->size_ = column.size;
        field->required_ = column.required;
        // AutoInc columns are read-only whatever the column itself says.
        field->readOnly_ = column.readOnly || column.type == ftAutoInc;
        // A BCD field without a column precision gets 19.
        if (auto* f = dynamic_cast<TBCDField*>(field)) f->SetPrecision(column.precision > 0 ? column.precision : 19);
        if (auto* f = dynamic_cast<TFloatField*>(field); f && column.precision > 0) f->SetPrecision(column.precision);
        field->fieldNo_ = int(i);
        fields_.fields_.push_back(field);
        field->dataSet_ = this;
    }
    // Generated fields are all data fields, so there are no calculated slots.
    calcFieldCount_ = 0;
}

namespace {
// Families for type checking: 1 text, 2 numbers, 3 date and time, 4 binary, and 0 for anything
// else, which is accepted against any family.
int TypeFamily(TFieldType type) {
    switch (type) {
    case ftString: case ftWideString: case ftFixedChar: case ftMemo: case ftFmtMemo: case ftGuid:
        return 1;
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
        return 3;
    case ftBlob: case ftBytes: case ftVarBytes: case ftGraphic: case ftOraBlob: case ftTypedBinary:
        return 4;
    default:
        return IsNumericType(type) ? 2 : 0;
    }
}
}  // namespace

void TDataSet::BindFields() {
    calcFieldCount_ = 0;
    for (TField* field : fields_.fields_) {
        if (field->Calculated() || field->Lookup()) {
            // Calculated and lookup fields are numbered as slots in calcBuffer_ rather than bound
            // to a column.
            field->fieldNo_ = calcFieldCount_++;
            continue;
        }
        field->fieldNo_ = -1;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (!SameText(columns_[i].name, field->FieldName())) continue;
            const int want = TypeFamily(field->DataType());
            const int have = TypeFamily(columns_[i].type);
            // A mismatch is raised only between two known families: an integer field on a text
            // column fails, but any field binds to a family-0 column.
            if (want != have && want != 0 && have != 0)
                DatabaseError("Type mismatch for field '" + field->FieldName() + "', expecting: " +
                                  FieldTypeName(field->DataType()) + " actual: " + FieldTypeName(columns_[i].type),
                              this);
            field->fieldNo_ = int(i);
            break;
        }
        // A persistent data field with no column of its name makes the open fail.
        if (field->fieldNo_ < 0) DatabaseError("Field '" + field->FieldName() + "' not found", this);
    }
}

void TDataSet::DestroyDefaultFields() {
    // Collected first, because RemoveField erases from fields_ and would upset the iteration.
    std::vector<TField*> doomed;
    for (TField* field : fields_.fields_)
        if (field->defaultField_) doomed.push_back(field);
    for (TField* field : doomed) {
        RemoveField(field);
        field->Free();
    }
}

// Names are split at ';' and trimmed, and empty pieces are skipped, so "A; ;B;" gives A and B; an
// unknown name raises through FieldByName.
void TDataSet::GetFieldList(std::vector<TField*>& list, const String& fieldNames) const {
    list.clear();
    std::size_t start = 0;
    while (start <= fieldNames.size()) {
        std::size_t end = fieldNames.find(';', start);
        if (end == String::npos) end = fieldNames.size();
        const String name = TrimBlanks(fieldNames.substr(start, end - start));
        if (!name.empty()) list.push_back(FieldByName(name));
        start = end + 1;
    }
}

void TDataSet::GetFieldNames(TStrings* list) const {
    list->Clear();
    for (TField* field : fields_.fields_) list->Add(field->FieldName());
}

// --- TDataSet: events and notifications ----------------------------------------------------------

TDataSetNotifyEvent& TDataSet::HandlerOf(TDataSetEventKind kind) {
    switch (kind) {
    case TDataSetEventKind::BeforeOpen: return BeforeOpen;
    case TDataSetEventKind::AfterOpen: return AfterOpen;
    case TDataSetEventKind::BeforeClose: return BeforeClose;
    case TDataSetEventKind::AfterClose: return AfterClose;
    case TDataSetEventKind::BeforeInsert: return BeforeInsert;
    case TDataSetEventKind::AfterInsert: return AfterInsert;
    case TDataSetEventKind::BeforeEdit: return BeforeEdit;
    case TDataSetEventKind::AfterEdit: return AfterEdit;
    case TDataSetEventKind::BeforePost: return BeforePost;
    case TDataSetEventKind::AfterPost: return AfterPost;
    case TDataSetEventKind::BeforeCancel: return BeforeCancel;
    case TDataSetEventKind::AfterCancel: return AfterCancel;
    case TDataSetEventKind::BeforeDelete: return BeforeDelete;
    case TDataSetEventKind::AfterDelete: return AfterDelete;
    case TDataSetEventKind::BeforeScroll: return BeforeScroll;
    case TDataSetEventKind::AfterScroll: return AfterScroll;
    case TDataSetEventKind::OnNewRecord: return OnNewRecord;
    case TDataSetEventKind::OnCalcFields: return OnCalcFields;
    }
    // Reached only with a value outside the enumeration, so that every path returns a reference.
    return AfterScroll;
}

void TDataSet::AddListener(TDataSetEventKind kind, const void* owner, TListener listener, bool beforeHandler) {
    // Listeners are kept in registration order, which is also the order FireEvent calls them in.
    listeners_.push_back(Listener{kind, owner, std::move(listener), beforeHandler});
}

void TDataSet::RemoveListeners(const void* owner) {
    std::erase_if(listeners_, [&](const Listener& l) { return l.owner == owner; });
}

void TDataSet::FireEvent(TDataSetEventKind kind) {
    std::size_t listening = 0;
    for (const Listener& l : listeners_)
        if (l.kind == kind) ++listening;
    // Nothing is copied when no listener and no handler would run.
    if (listening == 0 && !HandlerOf(kind)) return;
    // Copies: a listener or the handler may unhook itself or others while it runs.
    const TDataSetNotifyEvent handler = HandlerOf(kind);
    std::vector<TListener> before, after;
    before.reserve(listening);
    after.reserve(listening);
    for (const Listener& l : listeners_)
        if (l.kind == kind) (l.before ? before : after).push_back(l.call);
    // Listeners registered as before run first, then the published handler, then the remaining
    // listeners.
    for (const TListener& call : before) call(this);
    if (handler) handler(this);
    for (const TListener& call : after) call(this);
}

void TDataSet::DataEvent(TDataEvent event, std::intptr_t info) {
    if (ControlsDisabled()) {
        // Held back; EnableControls brings every link up to date at once.
        changedWhileDisabled_ = true;
        return;
    }
    // The source list is copied because a notified link or source may detach itself.
    for (TDataSource* source : std::vector<TDataSource*>(sources_)) source->NotifyLinks(event, info);
}

void TDataSet::SetState(TDataSetState state) {
    // A real state change clears modified_ and tells the links; setting the same state again does
    // neither.
    if (state_ == state) return;
    state_ = state;
    modified_ = false;
    DataEvent(deUpdateState, 0);
}

// With changed true, each link's window is recentred on its previous window row and the link gets
// a data-set change; with false, the window slides only as far as needed and the link gets a
// scroll carrying how far the window's first row moved.
void TDataSet::SyncLinks(bool changed) {
    if (ControlsDisabled()) {
        changedWhileDisabled_ = true;
        return;
    }
    for (TDataSource* source : std::vector<TDataSource*>(sources_)) {
        if (!source->enabled_) continue;
        for (TDataLink* link : std::vector<TDataLink*>(source->links_)) {
            if (!link->active_) continue;
            if (changed) {
                link->AdjustWindow(true);
                link->DataEvent(deDataSetChange, 0);
            } else {
                const int before = link->first_;
                link->AdjustWindow(false);
                const int distance = link->first_ - before;
                link->DataEvent(deDataSetScroll, distance);
            }
        }
        // OnDataChange fires once per enabled source after its links, with no field.
        const TDataChangeEvent handler = source->OnDataChange;
        if (handler) handler(source, nullptr);
    }
}

void TDataSet::Resync() { SyncLinks(true); }

void TDataSet::DisableControls() {
    // Only the outermost call clears the flag and tells the links; nested calls only count.
    if (disableCount_++ == 0) {
        changedWhileDisabled_ = false;
        for (TDataSource* source : std::vector<TDataSource*>(sources_)) source->NotifyLinks(deDisabledStateChange, 0);
    }
}

void TDataSet::EnableControls() {
    // Unbalanced calls are ignored. Only the call that brings the count to zero updates the links,
    // and it resyncs them all whether or not anything changed.
    if (disableCount_ == 0) return;
    if (--disableCount_ > 0) return;
    for (TDataSource* source : std::vector<TDataSource*>(sources_)) {
        source->UpdateLinks();
        source->NotifyLinks(deDisabledStateChange, 1);
    }
    if (Active()) SyncLinks(true);
    changedWhileDisabled_ = false;
    ControlsEnabled();
}

void TDataSet::Loaded() {
    inherited::Loaded();
    // An Active value set while streaming is held in streamedActive_ and applied once loading
    // completes.
    if (streamedActive_) {
        streamedActive_ = false;
        SetActive(true);
    }
}

void TDataSet::Notification(TComponent* component, TOperation operation) {
    inherited::Notification(component, operation);
    if (operation != opRemove) return;
    // A field freed elsewhere is detached, so fields_ no longer holds a pointer to it.
    if (auto* field = dynamic_cast<TField*>(component); field && field->dataSet_ == this) RemoveField(field);
}

// --- TDataSet: opening ---------------------------------------------------------------------------

void TDataSet::CheckActive() const {
    if (!Active()) DatabaseError("Cannot perform this operation on a closed dataset", this);
}

void TDataSet::CheckInactive() const {
    if (Active()) DatabaseError("Cannot perform this operation on an open dataset", this);
}

void TDataSet::SetActive(bool active) {
    // While loading, only the wish is recorded, for Loaded to apply.
    if (ComponentState() & csLoading) {
        streamedActive_ = active;
        return;
    }
    if (active == Active()) return;
    if (active) {
        // If OpenCursor or CloseCursor throws, the After events that follow it do not fire.
        FireEvent(TDataSetEventKind::BeforeOpen);
        OpenCursor();
        FireEvent(TDataSetEventKind::AfterOpen);
        FireEvent(TDataSetEventKind::AfterScroll);
    } else {
        FireEvent(TDataSetEventKind::BeforeClose);
        CloseCursor();
        FireEvent(TDataSetEventKind::AfterClose);
    }
}

// Swaps the rows, view, natural order, columns and the subclass's open result with aside; a second
// swap restores the original.
void TDataSet::SwapResult(TResultAside& aside) {
    store_.Swap(aside.store);
    view_.swap(aside.view);
    natural_.swap(aside.natural);
    columns_.swap(aside.columns);
    std::unique_ptr<TOpenResult> own = TakeOpenResult();
    PutBackOpenResult(std::move(aside.own));
    aside.own = std::move(own);
}

void TDataSet::OpenCursor(TResultAside* read) {
    // openSerial_ changes on every open, so bookmarks taken during an earlier open fail
    // BookmarkValid.
    ++openSerial_;
    store_.Clear();
    view_.clear();
    natural_.clear();
    columns_.clear();
    sort_.clear();
    pendingRow_ = dbstore::kNoRow;
    calcRow_ = dbstore::kNoRow;
    opening_ = true;
    try {
        if (read)
            SwapResult(*read);
        else
            InternalOpen();
        // Generated fields are rebuilt to match the new columns, while persistent fields are bound
        // by name and type instead.
        if (defaultFields_) {
            DestroyDefaultFields();
            CreateDefaultFields();
        } else {
            BindFields();
        }
    } catch (...) {
        opening_ = false;
        try {
            InternalClose();
        } catch (...) {
            LogFailedCleanup("closing after a failed open");
        }
        store_.Clear();
        view_.clear();
        natural_.clear();
        throw;
    }
    opening_ = false;
    if (FilterActive())
        std::erase_if(view_, [&](RowId row) { return !recordFilter_->Keeps(store_, row); });
    // An empty result leaves no current row, with both Bof and Eof true.
    curPos_ = activePos_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    ++orderGeneration_;
    state_ = dsBrowse;
    modified_ = false;
    DataEvent(deUpdateState, 0);
}

void TDataSet::CloseCursor() {
    // State goes inactive and the links are told before InternalClose, so controls stop reading
    // before the rows go away.
    state_ = dsInactive;
    modified_ = false;
    DataEvent(deUpdateState, 0);
    InternalClose();
    if (defaultFields_) DestroyDefaultFields();
    // Calculated and lookup fields keep their slot numbers; data fields lose their column.
    for (TField* field : fields_.fields_) field->fieldNo_ = field->Calculated() || field->Lookup() ? field->fieldNo_ : -1;
    store_.Clear();
    view_.clear();
    view_.shrink_to_fit();
    natural_.clear();
    natural_.shrink_to_fit();
    editBuffer_.clear();
    editChanged_.clear();
    calcBuffer_.clear();
    calcRow_ = dbstore::kNoRow;
    pendingRow_ = dbstore::kNoRow;
    curPos_ = activePos_ = -1;
    bof_ = eof_ = true;
    sort_.clear();
    ++orderGeneration_;
}

// For the destructor: fires no events, updates the links directly, and only logs failures.
void TDataSet::CloseQuietly() {
    if (!Active()) return;
    state_ = dsInactive;
    try {
        for (TDataSource* source : std::vector<TDataSource*>(sources_))
            for (TDataLink* link : std::vector<TDataLink*>(source->links_)) link->UpdateState();
        InternalClose();
    } catch (...) {
        LogFailedCleanup("closing the data set");
    }
    store_.Clear();
    view_.clear();
    natural_.clear();
    editBuffer_.clear();
    editChanged_.clear();
    pendingRow_ = dbstore::kNoRow;
    curPos_ = activePos_ = -1;
    bof_ = eof_ = true;
    sort_.clear();
    for (TField* field : fields_.fields_)
        if (!field->Calculated() && !field->Lookup()) field->fieldNo_ = -1;
}

void TDataSet::ReloadRows() {
    CheckActive();
    CheckBrowseMode();
    // Reads the rows again without closing. The shown rows wait aside and come back, with the old
    // openSerial_, if the read fails, so bookmarks stay valid in that case; after a good read the
    // new serial makes the old bookmarks invalid.
    const std::vector<TColumnDef> previous = columns_;
    // The rows shown stay aside until the new ones are read.
    TResultAside shown;
    SwapResult(shown);
    const std::uint32_t shownSerial = openSerial_;
    ++openSerial_;
    pendingRow_ = dbstore::kNoRow;
    calcRow_ = dbstore::kNoRow;
    opening_ = true;
    try {
        InternalOpen();
    } catch (...) {
        opening_ = false;
        SwapResult(shown);
        openSerial_ = shownSerial;
        throw;
    }
    opening_ = false;
    // Fields are rebound only when column names or types changed; otherwise they keep their column
    // numbers.
    bool same = previous.size() == columns_.size();
    for (std::size_t i = 0; same && i < columns_.size(); ++i)
        same = SameText(previous[i].name, columns_[i].name) && previous[i].type == columns_[i].type;
    if (!same) {
        try {
            if (defaultFields_) {
                DestroyDefaultFields();
                CreateDefaultFields();
            } else {
                BindFields();
            }
        } catch (...) {
            // A rebinding failure closes the data set rather than leaving fields bound to the
            // wrong columns.
            CloseCursor();
            throw;
        }
        DataEvent(deFieldListChange, 0);
    }
    // Sort and filter are applied again to the new rows; without either, the view is already in
    // load order from AddLoadedRow.
    if (!sort_.empty() || FilterActive()) ApplySort();
    curPos_ = activePos_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    ++orderGeneration_;
    ++dataGeneration_;
    Resync();
    FireEvent(TDataSetEventKind::AfterScroll);
}

void TDataSet::ReopenReadingFirst(const std::function<void()>& prepare, const std::function<void()>& undo) {
    CheckActive();
    CheckBrowseMode();
    // A failure in undo is only logged, so the exception that caused the undo is the one that
    // propagates.
    auto putBack = [&] {
        try {
            undo();
        } catch (...) {
            LogFailedCleanup("putting back what a failed reopening changed");
        }
    };
    // Reads the new result before closing anything, so a failing prepare or read leaves the shown
    // rows in place and runs undo. After a good read, the usual close and open sequence runs with
    // its events, and OpenCursor takes the rows already read.
    TResultAside shown;
    SwapResult(shown);
    calcRow_ = dbstore::kNoRow;
    opening_ = true;
    try {
        prepare();
        InternalOpen();
    } catch (...) {
        opening_ = false;
        SwapResult(shown);
        putBack();
        throw;
    }
    opening_ = false;
    TResultAside read;
    // Two swaps: the new rows move into read, and the shown rows come back from shown so
    // BeforeClose handlers still see them.
    SwapResult(read);
    SwapResult(shown);
    // A BeforeClose handler that throws stops the reopening: undo runs, the shown rows stay open,
    // and the rows read are dropped.
    try {
        FireEvent(TDataSetEventKind::BeforeClose);
    } catch (...) {
        putBack();
        throw;
    }
    CloseCursor();
    FireEvent(TDataSetEventKind::AfterClose);
    FireEvent(TDataSetEventKind::BeforeOpen);
    OpenCursor(&read);
    FireEvent(TDataSetEventKind::AfterOpen);
    FireEvent(TDataSetEventKind::AfterScroll);
}

void TDataSet::AddLoadedRow(const std::string& record) {
    const RowId row = store_.AddRow(record, RowState::Live);
    // Keys are spaced kKeyGap apart in load order, leaving room to insert between neighbours
    // without renumbering.
    store_.SetKey(row, std::int64_t(natural_.size() + 1) * kKeyGap);
    natural_.push_back(row);
    view_.push_back(row);
}

void TDataSet::Refresh() {
    CheckBrowseMode();
    const TBookmark mark = Bookmark();
    // Controls are disabled so that the refresh and the return to the bookmarked row reach them as
    // one change; if that row is gone, the cursor stays where the refresh left it.
    DisableControls();
    try {
        InternalRefresh();
    } catch (...) {
        EnableControls();
        throw;
    }
    if (BookmarkValid(mark)) GotoBookmark(mark);
    EnableControls();
}

// --- TDataSet: cursor ----------------------------------------------------------------------------

void TDataSet::CheckBrowseMode() {
    CheckActive();
    // Links first write their pending values; then a modified edit is posted and an unmodified one
    // cancelled.
    DataEvent(deCheckBrowseMode, 0);
    if (IsEditState(state_)) {
        UpdateRecord();
        if (modified_)
            Post();
        else
            Cancel();
    }
}

// Pending edits are finished first, then BeforeScroll fires, the position changes, the links
// follow and AfterScroll fires.
void TDataSet::ScrollTo(int position, bool bof, bool eof) {
    CheckBrowseMode();
    FireEvent(TDataSetEventKind::BeforeScroll);
    if (view_.empty()) position = -1;
    curPos_ = activePos_ = position;
    bof_ = bof || view_.empty();
    eof_ = eof || view_.empty();
    SyncLinks(false);
    FireEvent(TDataSetEventKind::AfterScroll);
    DoAfterScrollExtra();
}

void TDataSet::First() {
    CheckActive();
    ScrollTo(0, true, false);
}

void TDataSet::Last() {
    CheckActive();
    ScrollTo(int(view_.size()) - 1, false, true);
}

int TDataSet::MoveBy(int distance) {
    CheckActive();
    CheckBrowseMode();
    if (distance == 0) return 0;
    // A move past an end already reached does nothing and fires no events.
    if ((distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
    FireEvent(TDataSetEventKind::BeforeScroll);
    const int n = int(view_.size());
    int moved = 0;
    if (n == 0) {
        bof_ = eof_ = true;
    } else {
        // Computed in long long so that a huge distance cannot overflow, then clamped to the view
        // with the matching end flag set: at position 2 of 5 records, MoveBy(10) lands on 4, sets
        // Eof and returns 2.
        long long target = (long long)curPos_ + distance;
        bof_ = eof_ = false;
        if (target > n - 1) {
            target = n - 1;
            eof_ = true;
        } else if (target < 0) {
            target = 0;
            bof_ = true;
        }
        moved = int(target) - curPos_;
        curPos_ = activePos_ = int(target);
    }
    if (moved != 0) SyncLinks(false);
    FireEvent(TDataSetEventKind::AfterScroll);
    DoAfterScrollExtra();
    return moved;
}

int TDataSet::RecNo() const {
    if (!Active() || view_.empty()) return 0;
    // Follows the active record, so while a grid reads another row this reports that row's number.
    const int pos = activePos_ >= 0 ? activePos_ : curPos_;
    return pos + 1;
}

void TDataSet::SetRecNo(int recNo) {
    CheckActive();
    if (view_.empty()) return;
    // Out-of-range numbers are clamped: 0 goes to the first record, and 99 of 5 to the last.
    const int position = std::clamp(recNo, 1, int(view_.size())) - 1;
    if (position == curPos_ && !IsEditState(state_)) return;
    ScrollTo(position, false, false);
}

// --- TDataSet: order keys and bookmarks ----------------------------------------------------------

int TDataSet::ViewPositionOf(RowId row) const {
    // The view is in key order, so a binary search finds the first row with the key and the
    // equal-key run is checked for the row.
    if (!store_.Valid(row) || store_.State(row) == RowState::Deleted) return -1;
    const std::int64_t key = store_.Key(row);
    auto it = std::lower_bound(view_.begin(), view_.end(), key,
                               [&](RowId r, std::int64_t k) { return store_.Key(r) < k; });
    for (; it != view_.end() && store_.Key(*it) == key; ++it)
        if (*it == row) return int(it - view_.begin());
    // Keys of equal value are rare; fall back to a scan.
    for (std::size_t i = 0; i < view_.size(); ++i)
        if (view_[i] == row) return int(i);
    return -1;
}

// Respaces every row's key kKeyGap apart in the current key order, deleted and hidden rows
// included, so the view order is kept and the gaps open again.
void TDataSet::RenumberKeys() {
    std::vector<RowId> all;
    all.reserve(store_.RowCount());
    for (RowId r = 0; r < store_.RowCount(); ++r) all.push_back(r);
    std::stable_sort(all.begin(), all.end(), [&](RowId a, RowId b) { return store_.Key(a) < store_.Key(b); });
    std::int64_t key = 0;
    for (RowId r : all) store_.SetKey(r, key += kKeyGap);
}

// Returns a key strictly between the row at before and the next one; before = -1 means ahead of
// the first row, and with no next row the upper bound is 2 * kKeyGap past the lower. Keys 100 and
// 102 give 101; keys 100 and 101 leave no room, so the keys are respaced and the second attempt
// succeeds.
std::int64_t TDataSet::KeyBetween(int before) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int n = int(view_.size());
        std::int64_t lo, hi;
        if (before >= 0)
            lo = store_.Key(view_[std::size_t(before)]);
        else
            lo = n > 0 ? store_.Key(view_[0]) - 2 * kKeyGap : 0;
        hi = before + 1 < n ? store_.Key(view_[std::size_t(before + 1)]) : lo + 2 * kKeyGap;
        if (hi - lo >= 2) return lo + (hi - lo) / 2;
        RenumberKeys();
    }
    return 0;
}

void TDataSet::InsertPendingRow(int position) {
    const std::int64_t key = KeyBetween(position - 1);
    const RowId row = store_.AddRow(std::string(), RowState::Pending);
    store_.SetKey(row, key);
    ++dataGeneration_;
    // Without a sort, natural order follows the view, so the row goes into natural_ just before
    // the row it displaces; with a sort it is appended.
    if (sort_.empty() && position < int(view_.size())) {
        const RowId next = view_[std::size_t(position)];
        auto it = std::find(natural_.begin(), natural_.end(), next);
        natural_.insert(it, row);
    } else {
        natural_.push_back(row);
    }
    view_.insert(view_.begin() + position, row);
    pendingRow_ = row;
}

TBookmark TDataSet::Bookmark() const {
    const RowId row = ActiveRow();
    if (!Active() || row == dbstore::kNoRow) return TBookmark();
    // Eight bytes, the open serial then the row id, each least significant byte first; an empty
    // bookmark means no row.
    TBookmark bookmark(8, '\0');
    for (int i = 0; i < 4; ++i) bookmark[std::size_t(i)] = char((openSerial_ >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i) bookmark[std::size_t(4 + i)] = char((row >> (8 * i)) & 0xFF);
    return bookmark;
}

namespace {
bool DecodeBookmark(const TBookmark& bookmark, std::uint32_t& serial, RowId& row) {
    if (bookmark.size() != 8) return false;
    serial = 0;
    row = 0;
    for (int i = 0; i < 4; ++i) serial |= std::uint32_t(std::uint8_t(bookmark[std::size_t(i)])) << (8 * i);
    for (int i = 0; i < 4; ++i) row |= RowId(std::uint8_t(bookmark[std::size_t(4 + i)])) << (8 * i);
    return true;
}
}  // namespace

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const {
    std::uint32_t serial;
    RowId row;
    // Valid only within the same open and for a row the store still holds that is not deleted.
    if (!Active() || !DecodeBookmark(bookmark, serial, row) || serial != openSerial_ || !store_.Valid(row))
        return false;
    return store_.State(row) != RowState::Deleted;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
    CheckActive();
    if (!BookmarkValid(bookmark)) DatabaseError("Record not found", this);
    std::uint32_t serial;
    RowId row;
    DecodeBookmark(bookmark, serial, row);
    // Already on that row with no other row active: nothing happens, and an edit is not finished.
    if (row == CurrentRow() && activePos_ == curPos_) return;
    CheckBrowseMode();  // may post or cancel a pending row
    const int position = ViewPositionOf(row);
    // A valid row can still be outside the view, for example hidden by the filter.
    if (position < 0) DatabaseError("Record not found", this);
    ScrollTo(position, false, false);
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
    // Empty bookmarks come first, and invalid ones come after valid ones, ordered among themselves
    // by their bytes; valid ones follow the order key, then the row id.
    if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? -1 : 1);
    std::uint32_t sa, sb;
    RowId ra, rb;
    const bool va = DecodeBookmark(a, sa, ra) && sa == openSerial_ && store_.Valid(ra);
    const bool vb = DecodeBookmark(b, sb, rb) && sb == openSerial_ && store_.Valid(rb);
    if (!va || !vb) {
        if (va != vb) return va ? -1 : 1;
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    if (ra == rb) return 0;
    const std::int64_t ka = store_.Key(ra), kb = store_.Key(rb);
    if (ka != kb) return ka < kb ? -1 : 1;
    return ra < rb ? -1 : 1;
}

// --- TDataSet: editing ---------------------------------------------------------------------------

void TDataSet::Insert() {
    CheckActive();
    CheckBrowseMode();
    if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", this);
    FireEvent(TDataSetEventKind::BeforeInsert);
    FireEvent(TDataSetEventKind::BeforeScroll);
    // The new row goes before the current record, or at 0 when the view is empty; from here it is
    // in the store and the view as a pending row.
    InsertPendingRow(view_.empty() ? 0 : std::max(curPos_, 0));
    curPos_ = activePos_ = ViewPositionOf(pendingRow_);
    bof_ = eof_ = false;
    editBuffer_.assign(columns_.size(), OwnedCell{});
    editChanged_.assign(columns_.size(), false);
    calcRow_ = dbstore::kNoRow;
    SetState(dsInsert);
    FireEvent(TDataSetEventKind::OnNewRecord);
    // OnNewRecord may set default values, which set modified_; it is cleared so that a scroll away
    // from a record holding only defaults cancels it in CheckBrowseMode.
    modified_ = false;
    Resync();
    FireEvent(TDataSetEventKind::AfterInsert);
    FireEvent(TDataSetEventKind::AfterScroll);
}

void TDataSet::Append() {
    CheckActive();
    CheckBrowseMode();
    if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", this);
    FireEvent(TDataSetEventKind::BeforeInsert);
    FireEvent(TDataSetEventKind::BeforeScroll);
    // Append always places the pending row after the last record, which makes it both current and
    // Eof.
    InsertPendingRow(int(view_.size()));
    curPos_ = activePos_ = int(view_.size()) - 1;
    bof_ = false;
    eof_ = true;
    editBuffer_.assign(columns_.size(), OwnedCell{});
    editChanged_.assign(columns_.size(), false);
    calcRow_ = dbstore::kNoRow;
    SetState(dsInsert);
    FireEvent(TDataSetEventKind::OnNewRecord);
    modified_ = false;
    Resync();
    FireEvent(TDataSetEventKind::AfterInsert);
    FireEvent(TDataSetEventKind::AfterScroll);
}

void TDataSet::Edit() {
    // Calling Edit in edit or insert state does nothing; on an empty view it inserts instead.
    if (IsEditState(state_)) return;
    CheckActive();
    if (view_.empty()) {
        Insert();
        return;
    }
    if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", this);
    activePos_ = curPos_;
    FireEvent(TDataSetEventKind::BeforeEdit);
    const RowId row = CurrentRow();
    std::vector<Cell> cells;
    // The edit buffer starts as a copy of the stored cells; columns the record lacks stay null.
    dbstore::ReadCells(store_.Data(row), store_.Size(row), cells);
    editBuffer_.assign(columns_.size(), OwnedCell{});
    for (std::size_t i = 0; i < columns_.size() && i < cells.size(); ++i) editBuffer_[i].Set(cells[i]);
    editChanged_.assign(columns_.size(), false);
    calcRow_ = dbstore::kNoRow;
    SetState(dsEdit);
    DataEvent(deRecordChange, 0);
    FireEvent(TDataSetEventKind::AfterEdit);
}

void TDataSet::UpdateRecord() {
    if (!IsEditState(state_)) DatabaseError("Dataset not in edit or insert mode", this);
    DataEvent(deUpdateRecord, 0);
}

void TDataSet::Post() {
    CheckActive();
    UpdateRecord();
    DataEvent(deCheckBrowseMode, 0);
    FireEvent(TDataSetEventKind::BeforePost);
    if (!IsEditState(state_)) return;  // a handler may have cancelled
    activePos_ = curPos_;
    // Required data fields that can be written must not be null; the check runs after BeforePost,
    // so a handler can still fill them.
    for (TField* field : fields_.fields_)
        if (field->Required() && !field->ReadOnly() && field->FieldKind() == fkData && field->IsNull())
            DatabaseError("Field '" + field->DisplayName() + "' must have a value", this);

    const bool inserting = state_ == dsInsert;
    const RowId row = CurrentRow();
    // An edit with no changes is not written, but an insert is written even when untouched. The
    // record is stored only after InternalPost returns, so if it throws, the store and the edit
    // state are unchanged.
    if (inserting || modified_) {
        std::vector<Cell> cells(editBuffer_.size());
        for (std::size_t i = 0; i < editBuffer_.size(); ++i) cells[i] = editBuffer_[i].View();
        std::vector<String> storage;
        InternalPost(inserting ? PostKind::Insert : PostKind::Update, row, cells, storage, editChanged_);
        dbstore::RecordWriter writer;
        for (const Cell& cell : cells) writer.AddCell(cell);
        store_.SetRecord(row, writer.Bytes());
    }
    if (inserting) {
        // The pending row becomes live only now; until then Cancel can drop it.
        store_.SetState(row, RowState::Live);
        pendingRow_ = dbstore::kNoRow;
    }
    if (inserting || modified_) ++dataGeneration_;
    editBuffer_.clear();
    editChanged_.clear();
    calcRow_ = dbstore::kNoRow;
    SetState(dsBrowse);
    Resync();
    FireEvent(TDataSetEventKind::AfterPost);
}

void TDataSet::Cancel() {
    if (!IsEditState(state_)) return;
    DataEvent(deCheckBrowseMode, 0);
    FireEvent(TDataSetEventKind::BeforeCancel);
    if (!IsEditState(state_)) return;
    // Cancelling an insert removes the pending row from the view and the natural order and marks
    // it deleted. The cursor keeps its position, which now holds the next row, or the last row
    // when the new one was at the end.
    if (state_ == dsInsert && pendingRow_ != dbstore::kNoRow) {
        const int position = ViewPositionOf(pendingRow_);
        if (position >= 0) view_.erase(view_.begin() + position);
        std::erase(natural_, pendingRow_);
        store_.SetState(pendingRow_, RowState::Deleted);
        pendingRow_ = dbstore::kNoRow;
        ++dataGeneration_;
        if (position >= 0) {
            curPos_ = std::min(position, int(view_.size()) - 1);
        }
        if (view_.empty()) curPos_ = -1;
        bof_ = eof_ = view_.empty();
    }
    activePos_ = curPos_;
    editBuffer_.clear();
    editChanged_.clear();
    calcRow_ = dbstore::kNoRow;
    SetState(dsBrowse);
    Resync();
    FireEvent(TDataSetEventKind::AfterCancel);
}

void TDataSet::Delete() {
    CheckActive();
    if (state_ == dsInsert) {
        // Delete during an insert only cancels the new record.
        Cancel();
        return;
    }
    if (view_.empty()) DatabaseError("Cannot perform this operation on an empty dataset", this);
    if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", this);
    activePos_ = curPos_;
    DataEvent(deCheckBrowseMode, 0);
    FireEvent(TDataSetEventKind::BeforeDelete);
    FireEvent(TDataSetEventKind::BeforeScroll);
    const RowId row = CurrentRow();
    // InternalDelete runs first, so if it throws, the row stays in the store and the view.
    InternalDelete(row);
    store_.SetState(row, RowState::Deleted);
    ++dataGeneration_;
    view_.erase(view_.begin() + curPos_);
    // The next row becomes current; deleting the last row moves to the new last one.
    if (curPos_ >= int(view_.size())) curPos_ = int(view_.size()) - 1;
    activePos_ = curPos_;
    bof_ = eof_ = view_.empty();
    editBuffer_.clear();
    editChanged_.clear();
    calcRow_ = dbstore::kNoRow;
    if (state_ != dsBrowse)
        SetState(dsBrowse);
    Resync();
    FireEvent(TDataSetEventKind::AfterDelete);
    FireEvent(TDataSetEventKind::AfterScroll);
}

void TDataSet::ClearFields() {
    if (!IsEditState(state_)) DatabaseError("Dataset not in edit or insert mode", this);
    for (std::size_t i = 0; i < editBuffer_.size(); ++i) {
        // Every column is nulled and marked changed, so Post writes nulls to all of them.
        editBuffer_[i] = OwnedCell{};
        editChanged_[i] = true;
    }
    modified_ = true;
    calcRow_ = dbstore::kNoRow;
    DataEvent(deRecordChange, 0);
}

// --- TDataSet: sort and locate -------------------------------------------------------------------

std::vector<int> TDataSet::SortColumns(const String& sort, std::vector<bool>& descending) const {
    // Parses lists like "A, B DESC, [C D]": items are split at commas, a last word ASC or DESC
    // sets the direction, and brackets let a name contain blanks; an item ending in ']' keeps its
    // last word as part of the name.
    std::vector<int> columns;
    descending.clear();
    std::size_t start = 0;
    while (start <= sort.size()) {
        std::size_t end = sort.find(',', start);
        if (end == String::npos) end = sort.size();
        String item = TrimBlanks(sort.substr(start, end - start));
        start = end + 1;
        if (item.empty()) continue;
        bool desc = false;
        const std::size_t blank = item.find_last_of(" \t");
        if (blank != String::npos && item.back() != ']') {
            const String word = item.substr(blank + 1);
            if (SameText(word, "DESC") || SameText(word, "ASC")) {
                desc = SameText(word, "DESC");
                item = TrimBlanks(item.substr(0, blank));
            }
        }
        if (item.size() >= 2 && item.front() == '[' && item.back() == ']') item = item.substr(1, item.size() - 2);
        TField* field = FieldByName(item);
        // Only data fields bound to a column can be sorted on.
        if (field->FieldKind() != fkData || field->FieldNo() < 0)
            DatabaseError("Field '" + item + "' cannot be used to sort", this);
        columns.push_back(field->FieldNo());
        descending.push_back(desc);
    }
    return columns;
}

void TDataSet::SetSort(const String& sort) {
    CheckActive();
    CheckBrowseMode();
    std::vector<bool> descending;
    SortColumns(sort, descending);  // validates before anything changes
    // A sort string of blanks only clears the sort.
    sort_ = TrimBlanks(sort).empty() ? String() : sort;
    ApplySort();
}

void TDataSet::ApplySort() {
    // Rebuilds the view from natural_: sorts if a sort is set, gives every row a key in the new
    // order, leaves out deleted rows and, with a filter, rejected live rows, then puts the cursor
    // back on the same row if it is still shown.
    const RowId current = CurrentRow();
    std::vector<RowId> order(natural_);
    if (!sort_.empty()) {
        std::vector<bool> descending;
        const std::vector<int> columns = SortColumns(sort_, descending);
        const std::size_t k = columns.size();
        std::vector<bool> numeric(k);
        for (std::size_t j = 0; j < k; ++j) numeric[j] = IsNumericType(columns_[std::size_t(columns[j])].type);
        // Keys are laid out row by row, k per row, so row i, column j is keys[i * k + j].
        std::vector<SortKey> keys(order.size() * k);
        std::vector<Cell> cells;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const RowId row = order[i];
            for (std::size_t j = 0; j < k; ++j)
                keys[i * k + j] = MakeSortKey(store_.CellOf(row, columns[j]), numeric[j]);
        }
        // Ranking each column before the sort turns every text comparison into an integer
        // comparison.
        for (std::size_t j = 0; j < k; ++j) RankTexts(keys, k, j);
        // Most comparisons end on the summaries of the first two keys, kept next to the row index.
        struct Item {
            std::uint64_t coarse[2];
            std::uint32_t index;
            std::uint8_t exact;  // bit j: summary j is exact
        };
        std::vector<Item> items(order.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            Item item{{0, 0}, std::uint32_t(i), 0};
            for (std::size_t j = 0; j < std::min<std::size_t>(k, 2); ++j) {
                bool exact = false;
                const std::uint64_t coarse = CoarseKey(keys[i * k + j], exact);
                // Flipping all bits reverses unsigned order, so a descending column's summary is
                // still compared with <; exactness is unaffected.
                item.coarse[j] = descending[j] ? ~coarse : coarse;
                if (exact) item.exact |= std::uint8_t(1u << j);
            }
            items[i] = item;
        }
        std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
            for (std::size_t j = 0; j < k; ++j) {
                if (j < 2) {
                    if (a.coarse[j] != b.coarse[j]) return a.coarse[j] < b.coarse[j];
                    // Both summaries exact and equal means the keys are equal, so comparison moves
                    // on to the next column.
                    if (a.exact & b.exact & (1u << j)) continue;
                }
                const int c = CompareSortKeys(keys[a.index * k + j], keys[b.index * k + j]);
                if (c != 0) return descending[j] ? c > 0 : c < 0;
            }
            return a.index < b.index;  // equal rows keep the source order
        });
        std::vector<std::uint32_t> index(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) index[i] = items[i].index;
        // The items are freed before the row ids are copied, so both arrays are not held at once.
        items.clear();
        items.shrink_to_fit();
        std::vector<RowId> sorted(order.size());
        for (std::size_t i = 0; i < index.size(); ++i) sorted[i] = order[index[i]];
        order.swap(sorted);
    }
    std::vector<RowId> view;
    view.reserve(view_.size());
    std::int64_t key = 0;
    const TRecordFilter* filter = FilterActive() ? recordFilter_.get() : nullptr;
    for (RowId row : order) {
        // Every row, hidden or deleted too, gets a fresh key in the new order, so the view stays
        // in key order for ViewPositionOf's binary search.
        store_.SetKey(row, key += kKeyGap);
        if (store_.State(row) == RowState::Deleted) continue;
        // Only live rows go through the filter, so a pending new record stays in the view.
        if (filter && store_.State(row) == RowState::Live && !filter->Keeps(store_, row)) continue;
        view.push_back(row);
    }
    view_.swap(view);
    const int position = current == dbstore::kNoRow ? -1 : ViewPositionOf(current);
    if (position >= 0) {
        // The row stays current at its new place, which need not be an end of the view: a move
        // from there goes either way.
        curPos_ = activePos_ = position;
        bof_ = eof_ = false;
    } else {
        // The current record left the view: the first record becomes current.
        curPos_ = activePos_ = view_.empty() ? -1 : 0;
        bof_ = true;
        eof_ = view_.empty();
    }
    ++orderGeneration_;
    Resync();
}

void TDataSet::SetFiltered(bool filtered) {
    // While closed or without a filter object only the flag changes; otherwise the view is rebuilt
    // and AfterScroll fires because the current row may change.
    if (filtered == filtered_) return;
    if (!Active() || !recordFilter_) {
        filtered_ = filtered;
        return;
    }
    CheckBrowseMode();  // a record being edited is posted first, as a scroll would
    filtered_ = filtered;
    ApplySort();
    FireEvent(TDataSetEventKind::AfterScroll);
}

void TDataSet::SetRecordFilter(std::shared_ptr<const TRecordFilter> filter) {
    if (!Active() || !filtered_) {
        recordFilter_ = std::move(filter);
        return;
    }
    CheckBrowseMode();  // a record being edited is posted first, as a scroll would
    recordFilter_ = std::move(filter);
    ApplySort();
    FireEvent(TDataSetEventKind::AfterScroll);
}

void TDataSet::RefreshFilter() {
    if (!Active() || !FilterActive()) return;
    CheckBrowseMode();  // a record being edited is posted first, as a scroll would
    ApplySort();
    FireEvent(TDataSetEventKind::AfterScroll);
}

bool TDataSet::Locate(const String& keyFields, const Variant& keyValues, TLocateOptions options) {
    // A variant array is spread over the key fields; any other value is a single key.
    if (keyValues.IsArray()) return Locate(keyFields, keyValues.AsArray(), options);
    return Locate(keyFields, std::vector<Variant>{keyValues}, options);
}

bool TDataSet::Locate(const String& keyFields, const std::vector<Variant>& keyValues, TLocateOptions options) {
    CheckBrowseMode();
    std::vector<TField*> fields;
    GetFieldList(fields, keyFields);
    // An unknown field name, or a number of values different from the number of fields, raises an
    // error.
    if (fields.size() != keyValues.size())
        DatabaseError("Locate needs one value per key field", this);
    int position = -1;
    if (!LocateRow(fields, keyValues, options, position)) return false;
    ScrollTo(position, false, false);
    return true;
}

bool TDataSet::LocateRow(const std::vector<TField*>& fields, const std::vector<Variant>& values,
                         TLocateOptions options, int& position) const {
    // Scans the view in order, moving activePos_ so the fields read each row, and restores it
    // afterwards; the first row matching every key wins.
    auto* self = const_cast<TDataSet*>(this);
    const int saved = activePos_;
    bool found = false;
    for (int i = 0; i < int(view_.size()) && !found; ++i) {
        self->activePos_ = i;
        found = true;
        for (std::size_t j = 0; j < fields.size() && found; ++j) {
            TField* field = fields[j];
            const Variant& want = values[j];
            // A null or empty wanted value matches only a null field, and a null field matches
            // nothing else.
            if (VarIsNull(want) || VarIsEmpty(want)) {
                found = field->IsNull();
                continue;
            }
            if (field->IsNull()) {
                found = false;
                continue;
            }
            // Text fields, and any field when case-insensitive or partial matching is asked,
            // compare as strings; the rest compare as variants. With loPartialKey the field's text
            // is cut to the wanted length, so "Smi" matches "Smith".
            if (TypeFamily(field->DataType()) == 1 || (options & (loCaseInsensitive | loPartialKey))) {
                String have = field->AsString();
                String text = VarToStr(want);
                if (options & loPartialKey) have = have.substr(0, std::min(have.size(), text.size()));
                found = (options & loCaseInsensitive) ? LocaleCompareText(have, text, true) == 0 : have == text;
            } else {
                found = VarCompare(field->AsVariant(), want) == 0;
            }
        }
        if (found) position = i;
    }
    self->activePos_ = saved;
    return found;
}

// --- TDataLink -----------------------------------------------------------------------------------

TDataLink::~TDataLink() {
    if (dataSource_) dataSource_->RemoveLink(this);
    dataSource_ = nullptr;
}

// Moves the link between sources and then recomputes whether it is active and editing.
void TDataLink::SetDataSource(TDataSource* source) {
    if (source == dataSource_) return;
    if (dataSource_) dataSource_->RemoveLink(this);
    dataSource_ = source;
    if (dataSource_) dataSource_->AddLink(this);
    UpdateState();
}

TDataSet* TDataLink::DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

void TDataLink::SetReadOnly(bool readOnly) {
    if (readOnly_ == readOnly) return;
    readOnly_ = readOnly;
    UpdateState();
}

void TDataLink::UpdateState() {
    TDataSet* ds = DataSet();
    // A link is active only with an enabled source on an open data set; it is editing when it is
    // writable and the set is in edit or insert state but not inside OnCalcFields.
    const bool active = dataSource_ && dataSource_->Enabled() && ds && ds->Active();
    SetActive(active);
    // active_ is tested first, so ds is not read when there is no data set.
    const bool editing = active_ && !readOnly_ && IsEditState(ds->State()) && !ds->calculating_;
    if (editing != editing_) {
        editing_ = editing;
        EditingChanged();
    }
}

void TDataLink::SetActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    if (active) {
        // On activation the window starts at row 0 and is then moved just enough to show the
        // current row.
        first_ = 0;
        lastActiveRow_ = 0;
        AdjustWindow(false);
    } else {
        first_ = 0;
    }
    ActiveChanged();
}

// Keeps the current row inside the link's window of bufferCount_ rows. With 10 rows of buffer, 100
// records and the window at 0 while current moves from 5 to 50, the window starts at 41 without
// keepWindowRow, and at 45 with it, since row 5 of the window is kept.
void TDataLink::AdjustWindow(bool keepWindowRow) {
    TDataSet* ds = DataSet();
    if (!ds) return;
    const int count = ds->RecordCount();
    const int current = ds->curPos_;
    if (count == 0 || current < 0) {
        first_ = 0;
        lastActiveRow_ = 0;
        return;
    }
    if (keepWindowRow) {
        first_ = current - std::clamp(lastActiveRow_, 0, bufferCount_ - 1);
        // Near the end the window is pulled back so it stays full: with 100 records and a buffer
        // of 10, first_ is at most 90.
        first_ = std::min(first_, std::max(0, count - bufferCount_));
        first_ = std::max(first_, 0);
    }
    if (current < first_) first_ = current;
    if (current >= first_ + bufferCount_) first_ = current - bufferCount_ + 1;
    lastActiveRow_ = current - first_;
}

void TDataLink::SetBufferCount(int count) {
    // A window has at least one row.
    count = std::max(count, 1);
    if (count == bufferCount_) return;
    bufferCount_ = count;
    if (active_) AdjustWindow(true);
}

int TDataLink::RecordCount() const {
    TDataSet* ds = DataSet();
    if (!active_ || !ds) return 0;
    // The number of rows in the window, fewer than bufferCount_ near the end of the data.
    return std::clamp(ds->RecordCount() - first_, 0, bufferCount_);
}

int TDataLink::ActiveRecord() const {
    TDataSet* ds = DataSet();
    if (!active_ || !ds || ds->activePos_ < 0) return 0;
    // Relative to the window, so it is negative or past the window when the active record lies
    // outside it.
    return ds->activePos_ - first_;
}

void TDataLink::SetActiveRecord(int index) {
    TDataSet* ds = DataSet();
    if (!active_ || !ds) return;
    // Indexes outside the window are ignored; only the active record moves, not the cursor.
    if (index < 0 || index >= RecordCount()) return;
    ds->activePos_ = first_ + index;
}

int TDataLink::CurrentWindowRow() const {
    TDataSet* ds = DataSet();
    if (!active_ || !ds || ds->curPos_ < 0) return 0;
    return ds->curPos_ - first_;
}

int TDataLink::MoveBy(int distance) {
    TDataSet* ds = DataSet();
    return ds ? ds->MoveBy(distance) : 0;
}

bool TDataLink::Bof() const { return DataSet() ? DataSet()->Bof() : true; }
bool TDataLink::Eof() const { return DataSet() ? DataSet()->Eof() : true; }

namespace {

TDataSourceAction* ActionOnSource(TObject* action, TDataSource* source) {
    auto* sourceAction = dynamic_cast<TDataSourceAction*>(action);
    // Only actions that work on data sources and accept this source are handled.
    return sourceAction && source && sourceAction->HandlesTarget(source) ? sourceAction : nullptr;
}

}  // namespace

bool TDataLink::ExecuteAction(TObject* action) {
    TDataSourceAction* sourceAction = ActionOnSource(action, dataSource_);
    if (!sourceAction) return false;
    sourceAction->ExecuteTarget(dataSource_);
    return true;
}

bool TDataLink::UpdateAction(TObject* action) {
    TDataSourceAction* sourceAction = ActionOnSource(action, dataSource_);
    if (!sourceAction) return false;
    sourceAction->UpdateTarget(dataSource_);
    return true;
}

// Starts editing only from browse state, on a writable link with AutoEdit and a modifiable data
// set; it returns whether the link is now editing, which is also true if it already was.
bool TDataLink::Edit() {
    TDataSet* ds = DataSet();
    if (!readOnly_ && active_ && ds && ds->State() == dsBrowse && dataSource_->AutoEdit() && ds->CanModify())
        ds->Edit();
    return editing_;
}

void TDataLink::UpdateRecord() {
    // updating_ suppresses RecordChanged while the link writes its own values, and it is cleared
    // even if UpdateData throws.
    updating_ = true;
    try {
        UpdateData();
    } catch (...) {
        updating_ = false;
        throw;
    }
    updating_ = false;
}

void TDataLink::DataEvent(TDataEvent event, std::intptr_t info) {
    // State and disabled-state events reach inactive links too; all other events only reach active
    // ones.
    switch (event) {
    case deUpdateState:
        UpdateState();
        return;
    case deDisabledStateChange:
        DisabledStateChanged(info != 0);
        return;
    default:
        break;
    }
    if (!active_) return;
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        if (!updating_) RecordChanged(reinterpret_cast<TField*>(info));
        break;
    case deDataSetChange:
        DataSetChanged();
        break;
    case deDataSetScroll:
        DataSetScrolled(int(info));
        break;
    case deLayoutChange:
    case deFieldListChange:
        LayoutChanged();
        break;
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deFocusControl:
        FocusControl(reinterpret_cast<TField**>(info));
        break;
    default:
        break;
    }
}

// --- TDataSource ---------------------------------------------------------------------------------

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

// Detaches from the data set first, then clears each link's source so the link goes inactive.
TDataSource::~TDataSource() {
    SetDataSet(nullptr);
    for (TDataLink* link : std::vector<TDataLink*>(links_)) {
        link->dataSource_ = nullptr;
        link->UpdateState();
    }
    links_.clear();
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == dataSet_) return;
    // Each data set up the new set's master chain that has a master is checked with IsLinkedTo,
    // and a match raises instead of linking.
    for (TDataSet* ds = dataSet; ds; ds = ds->MasterDataSet())
        if (ds->MasterDataSet() && IsLinkedTo(ds)) throw EInvalidOperation("Circular datalinks are not allowed");
    if (dataSet_) {
        std::erase(dataSet_->sources_, this);
        dataSet_->RemoveFreeNotification(this);
    }
    dataSet_ = dataSet;
    if (dataSet_) {
        dataSet_->sources_.push_back(this);
        // FreeNotification lets the data set call Notification when it is freed, which clears
        // dataSet_.
        dataSet_->FreeNotification(this);
    }
    UpdateLinks();
}

void TDataSource::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    UpdateLinks();
}

bool TDataSource::IsLinkedTo(TDataSet* dataSet) const {
    for (TDataLink* link : links_)
        if (link->DataSet() == dataSet) return true;
    return false;
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
    inherited::Notification(component, operation);
    // The data set is being freed: this source is removed from its list and the links are updated
    // without it.
    if (operation == opRemove && component == dataSet_) {
        std::erase(dataSet_->sources_, this);
        dataSet_ = nullptr;
        UpdateLinks();
    }
}

void TDataSource::AddLink(TDataLink* link) {
    // A link added twice is kept once.
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TDataSource::RemoveLink(TDataLink* link) { std::erase(links_, link); }

void TDataSource::UpdateLinks() {
    // Updates every link's state, then fires OnStateChange once for each real change of state, but
    // not while the data set's controls are disabled; lastState_ still moves in that case, so the
    // change is not reported later.
    for (TDataLink* link : std::vector<TDataLink*>(links_)) link->UpdateState();
    const TDataSetState state = State();
    if (state != lastState_) {
        lastState_ = state;
        const TNotifyEvent handler = OnStateChange;
        if (handler && !(dataSet_ && dataSet_->ControlsDisabled())) handler(this);
    }
}

void TDataSource::NotifyLinks(TDataEvent event, std::intptr_t info) {
    // State changes reach the links even through a disabled source, by way of UpdateLinks; other
    // events stop at a disabled source.
    if (event == deUpdateState) {
        UpdateLinks();
        return;
    }
    if (!enabled_) return;
    for (TDataLink* link : std::vector<TDataLink*>(links_)) link->DataEvent(event, info);
    switch (event) {
    case deFieldChange:
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll: {
        const TDataChangeEvent handler = OnDataChange;
        // Only a field change passes the field to OnDataChange; record, data-set and scroll
        // changes pass null.
        if (handler) handler(this, event == deFieldChange ? reinterpret_cast<TField*>(info) : nullptr);
        break;
    }
    case deUpdateRecord: {
        const TNotifyEvent handler = OnUpdateData;
        if (handler) handler(this);
        break;
    }
    default:
        break;
    }
}
