/*
 * Keeps running aggregates (sum, average, count) of one data set's field values, all held as raw
 * currency integers. TDBSumListProducer hooks the data set's events: opening it, changing its
 * filter or scrolling its master triggers a full walk in RecomputeAll. Between walks each TDBSum
 * is updated from its row's share: AfterEdit and BeforeDelete remember the current row's share in
 * oldValue_ and oldWasNull_, AfterPost swaps it for the posted one, and AfterDelete takes it off.
 * The engine can also keep a bookmark list in data set order, so that a data set that cannot
 * number its records can still report RecNo and RecordCount. TDBSumList is the component that owns
 * the engine and forgets the data set when it is freed; TMasterWatch does the same for the master.
 */
#include "DBSumList.h"
#include "GridTypesEh.h"

#include "DataSetWalk.h"
#include "Encoding.h"
#include "FormatSettings.h"
#include "LocaleText.h"
#include "SysUtils.h"
#include "TypeRegistry.h"

#include <algorithm>
#include <cstdlib>

namespace {

// One unit in raw currency form; a count adds kOne per present value, so counts use the same scale
// as sums.
constexpr std::int64_t kOne = Currency::Scale;

// sum / count rounded half to even (0 for no values).
std::int64_t Average(std::int64_t sum, int count) {
    // Division truncates toward zero, so the step moves away from zero. Example: sum 35, count 2
    // gives q 17, r 1, twice == count and q odd, so 18; sum 25, count 2 stays 12; sum -35, count 2
    // gives -18.
    if (count <= 0) return 0;
    std::int64_t q = sum / count;
    const std::int64_t r = sum % count;
    const std::int64_t twice = std::llabs(r) * 2;
    if (twice > count || (twice == count && (q % 2) != 0)) q += (sum < 0) ? -1 : 1;
    return q;
}

// Reads `text` when it is a plain decimal ("-123.45": optional minus, digits, at most four decimals
// after the decimal separator, at most 15 digits, 14 before the separator). Such a text converts
// exactly, so the result equals the general conversion's; anything else returns false.
bool ReadPlainDecimal(std::string_view text, std::int64_t& raw) {
    // Example "-123.45": value 123 after the integer part, 12345 after the decimals, padded to
    // 1234500, raw -1234500. "12.", ".5", "-" and "" all return false.
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++i;
    std::int64_t value = 0;
    int integerDigits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++integerDigits)
        value = value * 10 + (text[i] - '0');
    // The 14-digit integer limit and the 15-digit total keep the padded value exact and well
    // inside int64.
    if (integerDigits == 0 || integerDigits > 14) return false;
    int decimals = 0;
    if (i < text.size()) {
        // The separator is the locale's, so text written with another separator goes to the
        // general conversion.
        if (text[i] != FormatSettings.DecimalSeparator) return false;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++decimals)
            value = value * 10 + (text[i] - '0');
        if (i != text.size() || decimals == 0 || decimals > 4 || integerDigits + decimals > 15) return false;
    }
    // Pads to four decimal places, the raw unit this reader produces.
    for (int d = decimals; d < 4; ++d) value *= 10;
    raw = negative ? -value : value;
    return true;
}

bool HoldsText(TField* field) {
    // String and memo fields are parsed from text; every other field kind is read as a number.
    return dynamic_cast<TStringField*>(field) || dynamic_cast<TMemoField*>(field);
}

// ReadSumAmount with the field's kind known: reads the active record's cell once.
bool ReadAmount(TField* field, bool holdsText, std::int64_t& raw) {
    // One cell read serves both the Null test and the value; the general path reads the field
    // again.
    const dbstore::Cell cell = field->GetCell();
    raw = 0;
    try {
        switch (cell.kind) {
        case dbstore::CellKind::Null: return false;
        case dbstore::CellKind::Integer:
            // A text field whose cell holds a number skips the fast path and is parsed as text by
            // ReadSumAmount.
            if (holdsText) break;
            // The integer goes through double before Currency, like the AsFloat path, so both
            // paths give the same raw value.
            raw = Currency(static_cast<double>(cell.integer)).Raw();
            return true;
        case dbstore::CellKind::Real:
            if (holdsText) break;
            raw = Currency(cell.real).Raw();
            return true;
        case dbstore::CellKind::Text:
            if (holdsText && ReadPlainDecimal(cell.bytes, raw)) return true;
            break;
        default: break;
        }
    } catch (const Exception&) {
        raw = 0;
        return false;
    }
    return ReadSumAmount(field, raw);
}

}  // namespace

bool ReadSumAmount(TField* field, std::int64_t& raw) {
    raw = 0;
    // raw stays 0 for a Null, so callers may add it unconditionally; only the return value tells
    // Null apart.
    if (field->IsNull()) return false;
    try {
        if (HoldsText(field)) {
            double value = 0;
            // Text that does not parse after trimming is treated as Null, not as zero.
            if (!TryStrToFloat(Trim(field->AsString()), value)) return false;
            raw = Currency(value).Raw();
            return true;
        }
        raw = Currency(field->AsFloat()).Raw();
        return true;
    } catch (const Exception&) {
        // Not a number, or out of the currency range: counts as Null.
        raw = 0;
        return false;
    }
}

// ---- TDBSum ------------------------------------------------------------------------------------------

void TDBSum::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TDBSum*>(source);
    if (!other) return inherited::Assign(source);
    // Copies the settings and the current values; any source that is not a TDBSum goes to the base
    // Assign.
    operation_ = other->operation_;
    fieldName_ = other->fieldName_;
    oldValue_ = other->oldValue_;
    value_ = other->value_;
}

void TDBSum::SetFieldName(const String& value) {
    if (value == fieldName_) return;
    fieldName_ = value;
    // Changed reaches TDBSumCollection::Update, which recomputes every sum.
    Changed(false);
}

void TDBSum::SetGroupOperation(TGroupOperation value) {
    if (value == operation_) return;
    operation_ = value;
    Changed(false);
}

bool TDBSum::ReadRow(TDataSet* ds, std::int64_t& raw) const {
    // An empty field name yields "present" with raw 0, so a count without a field counts every
    // row; an unknown name raises from FieldByName.
    TField* field = fieldName_.empty() ? nullptr : ds->FieldByName(fieldName_);
    return field ? ReadAmount(field, HoldsText(field), raw) : true;
}

void TDBSum::RememberRow(bool present, std::int64_t raw) {
    // For a count the remembered share is the row's contribution (kOne or 0); for sum and average
    // it is the amount, 0 when Null.
    oldValue_ = operation_ == goCount ? (present ? kOne : 0) : raw;
    oldWasNull_ = !present;
}

// ---- TDBSumCollection ------------------------------------------------------------------------------

TDBSumCollection::TDBSumCollection(TDBSumListProducer* engine)
    : TOwnedCollection(engine, TCollectionItemClass::Of<TDBSum>()), engine_(engine) {}

void TDBSumCollection::Delete(TDBSum* item) {
    // A null item or an item of another collection is ignored.
    if (item && item->Collection() == this) Delete(item->Index());
}

TDBSum* TDBSumCollection::FindSum(TGroupOperation operation, const String& fieldName) const {
    for (int i = 0; i < Count(); ++i) {
        TDBSum* item = Items(i);
        // Returns the first item with the same operation and a matching field name; nullptr when
        // none matches.
        if (item->GroupOperation() == operation && LocaleCompareText(item->FieldName(), fieldName, true) == 0)
            return item;
    }
    return nullptr;
}

void TDBSumCollection::Update(TCollectionItem*) {
    // Any item change causes a full walk, except while the owner loads or is being destroyed.
    if (!engine_ || engine_->OwnerLoadingOrGoing()) return;
    engine_->RecomputeAll();
}

// ---- TDBSumListProducer ------------------------------------------------------------------------------

// Tells the engine when its master is freed: the engine is no component, and the grid that owns one
// does not know the master.
class TDBSumListProducer::TMasterWatch final : public TComponent {
public:
    // Has no owner and exists only to receive the master's free notification.
    explicit TMasterWatch(TDBSumListProducer* engine) : TComponent(nullptr), engine_(engine) {}
    ~TMasterWatch() override { Watch(nullptr); }

    void Watch(TDataSet* master) {
        // Only one master is watched at a time; the notification on the previous one is removed
        // first.
        if (master == watched_) return;
        if (watched_) RemoveFreeNotification(watched_);
        watched_ = master;
        if (master) master->FreeNotification(this);
    }

protected:
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        // Only the removal of the watched master is passed on; other notifications are ignored.
        if (operation != opRemove || !component || component != static_cast<TComponent*>(watched_)) return;
        watched_ = nullptr;
        engine_->DataSetFreed(component);
    }

private:
    TDBSumListProducer* engine_;
    TDataSet* watched_ = nullptr;
};

TDBSumListProducer::TDBSumListProducer(TComponent* owner)
    : owner_(owner), sums_(this), masterWatch_(std::make_unique<TMasterWatch>(this)) {}

TDBSumListProducer::~TDBSumListProducer() {
    // Deactivated without clearing; the values go with the collection.
    active_ = false;
    try {
        UnhookDataSetEvents();
    } catch (...) {
        LogFailedCleanup("unhooking the aggregates");
    }
}

void TDBSumListProducer::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TDBSumListProducer*>(source);
    if (!other) return inherited::Assign(source);
    // Active is applied first, so SetDataSet's switch-off and switch-on cycle hooks the new data
    // set when the source is active; assigning the sums then recomputes through Update.
    SetActive(other->active_);
    SetDataSet(other->dataSet_);
    SetExternalRecalc(other->externalRecalc_);
    sums_.Assign(other->sums_);
    SumListChanged = other->SumListChanged;
    SetVirtualRecords(other->virtualRecords_);
    OnAfterRecalcAll = other->OnAfterRecalcAll;
    OnRecalcAll = other->OnRecalcAll;
}

bool TDBSumListProducer::OwnerLoadingOrGoing() const {
    return owner_ && (owner_->ComponentState() & (csLoading | csDestroying)) != 0;
}

bool TDBSumListProducer::Idle() const {
    // Without an owner the engine is never idle.
    if (!owner_) return false;
    const TComponentState state = owner_->ComponentState();
    // While idle, setters only record state: SwitchOn sets active_ but hooks nothing, and Loaded
    // does the hooking later.
    return (state & csLoading) != 0 || ((state & csDesigning) != 0 && !designTimeWork_);
}

void TDBSumListProducer::SwitchOn(bool recalc) {
    active_ = true;
    if (Idle()) return;
    HookDataSetEvents();
    if (recalc) RecomputeAll();
}

void TDBSumListProducer::SwitchOff(bool clear) {
    active_ = false;
    if (Idle()) return;
    UnhookDataSetEvents();
    if (clear) ClearValues();
}

void TDBSumListProducer::SetActive(bool value) {
    if (value)
        SwitchOn(true);
    else
        SwitchOff(true);
}

void TDBSumListProducer::SetDataSet(TDataSet* value) {
    if (value == dataSet_) {
        // Setting the same data set while it is being destroyed unhooks it and forgets it.
        if (value && (value->ComponentState() & csDestroying) != 0) {
            UnhookDataSetEvents();
            dataSet_ = nullptr;
        }
        return;
    }
    if (Idle()) {
        dataSet_ = value;
        return;
    }
    // The old data set is unhooked and its values cleared before the switch, and the new one is
    // hooked and walked only if the engine was active.
    const bool wasActive = active_;
    SwitchOff(true);
    dataSet_ = value;
    if (wasActive) SwitchOn(true);
}

void TDBSumListProducer::SetExternalRecalc(bool value) {
    if (value == externalRecalc_) return;
    externalRecalc_ = value;
    // With ExternalRecalc on, RecomputeAll still resets the sums and raises OnRecalcAll but does
    // no walk.
    RecomputeAll();
}

void TDBSumListProducer::SetVirtualRecords(bool value) {
    if (value == virtualRecords_) return;
    virtualRecords_ = value;
    if (value)
        RecomputeAll();
    else
        ClearVirtualRecords();
}

void TDBSumListProducer::Loaded() {
    // Does the hooking and the walk that SwitchOn skipped while the owner was loading.
    if (dataSet_ && active_) SwitchOn(true);
}

void TDBSumListProducer::HookDataSetEvents() {
    // hooked_ keeps the listeners from being registered twice.
    if (!dataSet_ || hooked_) return;
    // A master's scroll changes the detail rows, so the master is hooked too.
    master_ = MasterDataSetOf(dataSet_);
    using K = TDataSetEventKind;
    // Own work before the form's handler on the "after" events of a change; after it on the others.
    dataSet_->AddListener(K::AfterEdit, this, [this](TDataSet* ds) { AfterEditHandler(ds); }, true);
    dataSet_->AddListener(K::AfterInsert, this, [this](TDataSet* ds) { AfterInsertHandler(ds); }, true);
    dataSet_->AddListener(K::AfterOpen, this, [this](TDataSet* ds) { AfterOpenHandler(ds); }, true);
    dataSet_->AddListener(K::AfterPost, this, [this](TDataSet* ds) { AfterPostHandler(ds); }, true);
    dataSet_->AddListener(K::AfterClose, this, [this](TDataSet* ds) { AfterCloseHandler(ds); }, true);
    dataSet_->AddListener(K::BeforeDelete, this, [this](TDataSet* ds) { BeforeDeleteHandler(ds); });
    dataSet_->AddListener(K::AfterDelete, this, [this](TDataSet* ds) { AfterDeleteHandler(ds); }, true);
    dataSet_->AddListener(K::AfterScroll, this, [this](TDataSet* ds) { AfterScrollHandler(ds); });
    dataSet_->AddListener(K::AfterCancel, this, [this](TDataSet*) { VirtualRecordCancelled(); });
    // WatchMaster lets the engine learn when the master is freed.
    if (master_)
        master_->AddListener(K::AfterScroll, this, [this](TDataSet* ds) { MasterAfterScrollHandler(ds); });
    WatchMaster(master_);
    hooked_ = true;
}

void TDBSumListProducer::UnhookDataSetEvents() {
    if (!hooked_) return;
    if (dataSet_) dataSet_->RemoveListeners(this);
    if (master_) master_->RemoveListeners(this);
    WatchMaster(nullptr);
    master_ = nullptr;
    hooked_ = false;
    // The bookmark list is no longer kept up to date once unhooked, so it is dropped.
    ClearVirtualRecords();
}

void TDBSumListProducer::WatchMaster(TDataSet* master) { masterWatch_->Watch(master); }

void TDBSumListProducer::DataSetFreed(const TComponent* dataSet) {
    if (!dataSet) return;
    // A freed master just loses its pointer; its listeners go with it.
    if (dataSet == static_cast<const TComponent*>(master_)) {
        master_ = nullptr;
        return;
    }
    if (dataSet != static_cast<const TComponent*>(dataSet_)) return;
    // The freed data set is not called into; only the master, which is still alive, has its
    // listeners removed.
    if (hooked_ && master_) master_->RemoveListeners(this);
    WatchMaster(nullptr);
    master_ = nullptr;
    hooked_ = false;
    dataSet_ = nullptr;
    recalculating_ = false;
    deletePending_ = false;
    ClearVirtualRecords();
    // Values drop to zero without raising SumListChanged.
    ClearValues();
}

void TDBSumListProducer::ClearValues() {
    for (int i = 0; i < sums_.Count(); ++i) {
        TDBSum* s = sums_.Items(i);
        s->oldValue_ = 0;
        s->count_ = 0;
        s->avgSum_ = 0;
        // oldWasNull_ true means no row share is remembered, so a later delete does not lower the
        // average's count.
        s->oldWasNull_ = true;
        s->value_ = 0;
    }
}

void TDBSumListProducer::ResetSums() {
    ClearValues();
    DoSumListChanged();
}

void TDBSumListProducer::DoSumListChanged() {
    if (SumListChanged) SumListChanged(this);
}

void TDBSumListProducer::RecomputeAll() {
    // Does nothing while idle, inactive, unhooked or with a closed data set; then Finish does not
    // run either.
    if (Idle() || !active_ || !hooked_ || !dataSet_ || !dataSet_->Active()) return;
    TDataSet* ds = dataSet_;
    struct Finish {
        TDBSumListProducer* self;
        TDataSet* ds;
        // Runs on every exit after this point, including the ExternalRecalc return and a thrown
        // walk: it records the filter state that AfterScrollHandler compares against, ends the
        // recalculating state and reports the new values.
        ~Finish() {
            self->lastFiltered_ = ds->Filtered();
            self->lastFilter_ = ds->Filter;
            self->recalculating_ = false;
            try {
                self->DoSumListChanged();
            } catch (...) {
                LogFailedCleanup("reporting the aggregates");
            }
        }
    } finish{this, ds};
    ResetSums();
    deletePending_ = false;
    virtualSearchPos_ = -1;
    if (OnRecalcAll) OnRecalcAll(this);
    if (externalRecalc_) return;
    struct Part {
        TDBSum* sum;
        TField* field;
        bool holdsText;
    };
    // Fields are looked up once before the walk, not on every record.
    std::vector<Part> parts;
    for (int i = 0; i < sums_.Count(); ++i) {
        TDBSum* s = sums_.Items(i);
        if (!s->TakesPart()) continue;
        // An unknown field name raises the data set's error here.
        TField* field = s->FieldName().empty() ? nullptr : ds->FieldByName(s->FieldName());
        parts.push_back(Part{s, field, field && HoldsText(field)});
    }
    const bool listRecords = ListsVirtualRecords();
    // With no sums taking part and no bookmark list to build, the data set is not walked at all.
    if (!parts.empty() || listRecords) {
        // The walk ends on the record the person was on, also when it fails.
        const TBookmark current = CurrentBookmark(ds);
        ds->DisableControls();
        // Set during the walk so the AfterScroll events from First and Next do not start a nested
        // recompute.
        recalculating_ = true;
        try {
            ClearVirtualRecords();
            ds->First();
            while (!ds->Eof()) {
                // Bookmarks are collected in walk order, which keeps the list in the data set's
                // order for FindVirtualRecord.
                if (listRecords) virtualList_.push_back(ds->Bookmark());
                for (const Part& p : parts) {
                    std::int64_t raw = 0;
                    const bool present = p.field ? ReadAmount(p.field, p.holdsText, raw) : true;
                    switch (p.sum->operation_) {
                    case goSum: p.sum->value_ += raw; break;
                    // Average adds every amount but counts only present values: 10, Null, 20 gives
                    // avgSum 30, count 2, average 15.
                    case goAvg:
                        if (present) ++p.sum->count_;
                        p.sum->avgSum_ += raw;
                        break;
                    case goCount:
                        if (present) p.sum->value_ += kOne;
                        break;
                    }
                }
                ds->Next();
            }
            // Averages are computed after returning to the record, once all rows are summed.
            ReturnToRecord(ds, current);
            for (const Part& p : parts)
                if (p.sum->operation_ == goAvg) p.sum->value_ = Average(p.sum->avgSum_, p.sum->count_);
        } catch (...) {
            // On failure the position and the controls are restored before rethrowing, and Finish
            // still reports the reset values.
            ReturnToRecord(ds, current);
            ds->EnableControls();
            throw;
        }
        ds->EnableControls();
    }
    if (OnAfterRecalcAll) OnAfterRecalcAll(this);
}

void TDBSumListProducer::AfterEditHandler(TDataSet* ds) {
    if (!active_) return;
    // A delete started earlier but never completed may have left deletePending_ set; an edit
    // clears it so no later AfterDelete subtracts a stale share.
    deletePending_ = false;
    for (int i = 0; i < sums_.Count(); ++i) {
        TDBSum* s = sums_.Items(i);
        if (!s->TakesPart()) continue;
        std::int64_t raw = 0;
        const bool present = s->ReadRow(ds, raw);
        s->RememberRow(present, raw);
    }
}

void TDBSumListProducer::AfterInsertHandler(TDataSet* ds) {
    if (!active_) return;
    for (int i = 0; i < sums_.Count(); ++i) {
        TDBSum* s = sums_.Items(i);
        if (!s->TakesPart()) continue;
        if (s->operation_ == goCount) {
            std::int64_t raw = 0;
            s->oldValue_ = !s->FieldName().empty() && ReadSumAmount(ds->FieldByName(s->FieldName()), raw) ? kOne : 0;
        } else {
            // A new record has no share yet, so the post adds its full amount and, when present,
            // raises the average's count.
            s->oldValue_ = 0;
            s->oldWasNull_ = true;
        }
    }
    // Marks that a posted insert must be added to the bookmark list.
    VirtualRecordInserted();
}

void TDBSumListProducer::AfterPostHandler(TDataSet* ds) {
    if (!active_) return;
    for (int i = 0; i < sums_.Count(); ++i) {
        TDBSum* s = sums_.Items(i);
        if (!s->TakesPart()) continue;
        std::int64_t raw = 0;
        const bool present = s->ReadRow(ds, raw);
        switch (s->operation_) {
        // Example: sum 100, remembered share 30, posted 45 gives 115.
        case goSum: s->value_ = s->value_ - s->oldValue_ + raw; break;
        case goAvg:
            // The average's count changes only when a value goes from present to Null or back.
            if (!present && !s->oldWasNull_) --s->count_;
            if (present && s->oldWasNull_) ++s->count_;
            s->avgSum_ = s->avgSum_ - s->oldValue_ + raw;
            s->value_ = Average(s->avgSum_, s->count_);
            break;
        case goCount: s->value_ = s->value_ - s->oldValue_ + (present ? kOne : 0); break;
        }
        // A second post without a new edit changes nothing.
        s->RememberRow(present, raw);
    }
    // Adds a posted insert's bookmark to the list before listeners are told.
    VirtualRecordPosted(ds);
    DoSumListChanged();
}

void TDBSumListProducer::BeforeDeleteHandler(TDataSet* ds) {
    if (!active_) return;
    // The record's share is taken off once the delete has succeeded.
    for (int i = 0; i < sums_.Count(); ++i) {
        TDBSum* s = sums_.Items(i);
        if (!s->TakesPart()) continue;
        std::int64_t raw = 0;
        const bool present = s->ReadRow(ds, raw);
        s->RememberRow(present, raw);
    }
    // The record's list position is found while it is still current.
    VirtualRecordDeleting(ds);
    deletePending_ = true;
}

void TDBSumListProducer::AfterDeleteHandler(TDataSet*) {
    // Only a delete announced by BeforeDeleteHandler is taken off.
    if (!active_ || !deletePending_) return;
    deletePending_ = false;
    VirtualRecordDeleted();
    for (int i = 0; i < sums_.Count(); ++i) {
        TDBSum* s = sums_.Items(i);
        if (!s->TakesPart()) continue;
        switch (s->operation_) {
        case goSum: s->value_ -= s->oldValue_; break;
        case goAvg:
            // Example: avgSum 30 over 2 values, deleting the present 20 leaves 10 over 1, average
            // 10.
            s->avgSum_ -= s->oldValue_;
            if (!s->oldWasNull_) --s->count_;
            s->value_ = Average(s->avgSum_, s->count_);
            break;
        case goCount: s->value_ -= s->oldValue_; break;
        }
        // Clearing the share keeps a following post without a new edit from subtracting it again.
        s->oldValue_ = 0;
        s->oldWasNull_ = true;
    }
    DoSumListChanged();
}

void TDBSumListProducer::AfterScrollHandler(TDataSet* ds) {
    if (!active_ || recalculating_) return;
    // A new order changes no sum: only a changed filter walks again.
    if (ds->Filtered() != lastFiltered_ || (ds->Filtered() && ds->Filter != lastFilter_)) RecomputeAll();
}

void TDBSumListProducer::MasterAfterScrollHandler(TDataSet*) {
    if (!active_ || recalculating_) return;
    RecomputeAll();
}

void TDBSumListProducer::AfterOpenHandler(TDataSet*) {
    if (!active_) return;
    RecomputeAll();
}

void TDBSumListProducer::AfterCloseHandler(TDataSet*) {
    // The list is dropped even when inactive, because its bookmarks do not outlive the open data
    // set.
    ClearVirtualRecords();
    if (!active_) return;
    ResetSums();
    // Zero sums are reported with SumListChanged, and no walk is left marked as running.
    recalculating_ = false;
}

bool TDBSumListProducer::IsSequenced() const {
    // With the list in use, an empty open data set (Bof and Eof) also counts as sequenced.
    if (NumbersVirtualRecords())
        return !virtualList_.empty() || (dataSet_->Active() && dataSet_->Bof() && dataSet_->Eof());
    return dataSet_ && dataSet_->Active() && dataSet_->IsSequenced();
}

int TDBSumListProducer::RecNo() const {
    if (NumbersVirtualRecords()) {
        if (!dataSet_->Active()) return 0;
        // Gives the 1-based list position, 0 when the current record is not in the list.
        return FindVirtualRecord(dataSet_->Bookmark()) + 1;
    }
    return dataSet_ && dataSet_->Active() ? dataSet_->RecNo() : 0;
}

void TDBSumListProducer::SetRecNo(int value) {
    if (NumbersVirtualRecords()) {
        // Out-of-range numbers are ignored.
        if (dataSet_->Active() && value >= 1 && value <= static_cast<int>(virtualList_.size()))
            dataSet_->GotoBookmark(virtualList_[static_cast<std::size_t>(value - 1)]);
        return;
    }
    if (dataSet_ && dataSet_->Active()) dataSet_->SetRecNo(value);
}

int TDBSumListProducer::RecordCount() const {
    if (NumbersVirtualRecords()) return static_cast<int>(virtualList_.size());
    return dataSet_ && dataSet_->Active() ? dataSet_->RecordCount() : 0;
}

// ---- Virtual records -----------------------------------------------------------------------------------

bool TDBSumListProducer::ListsVirtualRecords() const {
    // The list is built only when the data set cannot number its own records.
    return virtualRecords_ && dataSet_ && !dataSet_->IsSequenced();
}

// Numbering from the list also needs the engine active; ListsVirtualRecords already ensures
// dataSet_ is set.
bool TDBSumListProducer::NumbersVirtualRecords() const { return active_ && ListsVirtualRecords(); }

void TDBSumListProducer::ClearVirtualRecords() {
    virtualList_.clear();
    virtualSearchPos_ = -1;
    insertWithoutBookmark_ = false;
    virtualDeletePos_ = -1;
}

int TDBSumListProducer::FindVirtualRecord(const TBookmark& bookmark) const {
    const int count = static_cast<int>(virtualList_.size());
    if (count == 0 || !dataSet_ || bookmark.empty()) return -1;
    // Starts at the last position found, since lookups tend to be near each other.
    int i = virtualSearchPos_ < 0 || virtualSearchPos_ >= count ? 0 : virtualSearchPos_;
    const int first = dataSet_->CompareBookmarks(virtualList_[static_cast<std::size_t>(i)], bookmark);
    if (first != 0) {
        // Steps toward the bookmark in the direction CompareBookmarks gives, which relies on the
        // list being in data set order; running off either end returns -1.
        const int step = first > 0 ? -1 : 1;
        for (i += step;; i += step) {
            if (i < 0 || i >= count) return -1;
            if (dataSet_->CompareBookmarks(virtualList_[static_cast<std::size_t>(i)], bookmark) == 0) break;
        }
    }
    // The found position is kept as the start of the next search.
    virtualSearchPos_ = i;
    return i;
}

// A new record is no record of the list until it is posted: a cancelled one leaves nothing behind,
// and an inserted one takes its place in the data set's order, not the end of the list.
void TDBSumListProducer::VirtualRecordInserted() {
    if (ListsVirtualRecords()) insertWithoutBookmark_ = true;
}

void TDBSumListProducer::VirtualRecordPosted(TDataSet* ds) {
    // Only a posted insert changes the list; a posted edit keeps its entry.
    if (!insertWithoutBookmark_) return;
    insertWithoutBookmark_ = false;
    if (!ListsVirtualRecords()) return;
    const TBookmark bookmark = ds->Bookmark();
    if (bookmark.empty()) return;
    const int count = static_cast<int>(virtualList_.size());
    // A start equal to count is kept, since inserting at count appends.
    int i = virtualSearchPos_ < 0 || virtualSearchPos_ > count ? 0 : virtualSearchPos_;
    auto compare = [&](int at) { return ds->CompareBookmarks(virtualList_[static_cast<std::size_t>(at)], bookmark); };
    while (i < count && compare(i) < 0) ++i;
    while (i > 0 && compare(i - 1) > 0) --i;
    virtualList_.insert(virtualList_.begin() + i, bookmark);
    virtualSearchPos_ = i;
}

// The entry goes once the delete has succeeded; a refused delete keeps it.
void TDBSumListProducer::VirtualRecordDeleting(TDataSet* ds) {
    // -1 when no list is kept or the record is not found, and then VirtualRecordDeleted removes
    // nothing.
    virtualDeletePos_ = ListsVirtualRecords() ? FindVirtualRecord(ds->Bookmark()) : -1;
}

void TDBSumListProducer::VirtualRecordDeleted() {
    const int at = virtualDeletePos_;
    virtualDeletePos_ = -1;
    if (at < 0 || at >= static_cast<int>(virtualList_.size())) return;
    virtualList_.erase(virtualList_.begin() + at);
    // Keeps the search start on an existing entry after the removal.
    if (virtualSearchPos_ >= at) virtualSearchPos_ = std::max(0, virtualSearchPos_ - 1);
}

// A cancelled insert never got a bookmark, so nothing is added.
void TDBSumListProducer::VirtualRecordCancelled() { insertWithoutBookmark_ = false; }

bool TDBSumListProducer::FindAggregate(TGroupOperation operation, const String& fieldName,
                                       std::int64_t& value) const {
    const TDBSum* s = sums_.FindSum(operation, fieldName);
    // value is 0 when no matching sum exists.
    value = s ? s->SumValue() : 0;
    return s != nullptr;
}

// ---- TDBSumList ----------------------------------------------------------------------------------------

TDBSumList::TDBSumList(TComponent* owner)
    : TComponent(owner), engine_(std::make_unique<TDBSumListProducer>(this)) {}

TDBSumList::~TDBSumList() {
    // Destroying marks the component as being destroyed, which OwnerLoadingOrGoing reads, so
    // tearing down the collection triggers no recompute.
    Destroying();
    if (TDataSet* ds = engine_->DataSet()) ds->RemoveFreeNotification(this);
    // The engine goes before the other members, while this owner is still valid.
    engine_.reset();
}

void TDBSumList::SetDataSet(TDataSet* value) {
    TDataSet* old = engine_->DataSet();
    if (value == old) return;
    // The free notification moves with the data set, so Notification learns when the current one
    // is freed.
    if (old) old->RemoveFreeNotification(this);
    engine_->SetDataSet(value);
    if (value) value->FreeNotification(this);
}

void TDBSumList::Notification(TComponent* component, TOperation operation) {
    inherited::Notification(component, operation);
    if (operation != opRemove || !engine_ || !component) return;
    // The data set is past its own destructor here: forget it without calling into it.
    if (component == static_cast<TComponent*>(engine_->DataSet())) engine_->DataSetFreed(component);
}

void TDBSumList::Loaded() {
    inherited::Loaded();
    // The engine is switched on only after the component's own loading has finished.
    engine_->Loaded();
}

void RegisterDBSumListClasses() {
    // Registration runs once, however often it is called.
    static bool done = false;
    if (done) return;
    done = true;
    RegisterClasses<TDBSumList>();
    // The names registered here are the stored property names; GroupOperation's values are stored
    // under the listed names.
    RegisterProperties<TDBSum>()
        .Str("FieldName", &TDBSum::FieldName, &TDBSum::SetFieldName)
        .Enum("GroupOperation", &TDBSum::GroupOperation, &TDBSum::SetGroupOperation, {"goSum", "goAvg", "goCount"});
    RegisterProperties<TDBSumList>()
        .Bool("Active", &TDBSumList::Active, &TDBSumList::SetActive)
        .Component("DataSet", &TDBSumList::DataSet, &TDBSumList::SetDataSet)
        .Bool("ExternalRecalc", &TDBSumList::ExternalRecalc, &TDBSumList::SetExternalRecalc)
        .Object("SumCollection", &TDBSumList::SumCollection)
        .Bool("VirtualRecords", &TDBSumList::VirtualRecords, &TDBSumList::SetVirtualRecords)
        .Event("SumListChanged", &TDBSumList::SumListChanged, &TDBSumList::SetSumListChanged)
        .Event("OnAfterRecalcAll", &TDBSumList::OnAfterRecalcAll, &TDBSumList::SetOnAfterRecalcAll)
        .Event("OnRecalcAll", &TDBSumList::OnRecalcAll, &TDBSumList::SetOnRecalcAll);
}
