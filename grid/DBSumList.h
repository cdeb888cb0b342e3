// Aggregates kept over a data set: sums, averages and counts.
//
// The engine walks the data set once when it opens (and again when its filter or master record
// changes, never for a new order alone) and keeps every aggregate in step by the difference between
// a record's old and new value, through the data set's listener lists (a handler a form assigned
// stays where it is). A walk leaves the current record current. Values are currency numbers: the
// value times 10000. A value that cannot be read as a number counts as Null.
//
// Classes in this file:
//   TDBSum              one aggregate (operation, field name, value): a collection item
//   TDBSumCollection    the engine's aggregates, a collection (a form may describe its items)
//   TDBSumListProducer  the engine: hooks a data set and keeps the aggregates
//   TDBSumList          a component that owns one engine (placed on forms)
#pragma once

#include "Collection.h"
#include "Component.h"
#include "DB.h"
#include "Events.h"

#include <cstdint>
#include <memory>
#include <vector>

enum TGroupOperation { goSum, goAvg, goCount };

class TDBSumCollection;
class TDBSumListProducer;

class TDBSum : public TCollectionItem {
    VESTREL_CLASS(TDBSum, TCollectionItem)
public:
    explicit TDBSum(TCollection* collection) : TCollectionItem(collection) {}
    void Assign(TPersistent* source) override;

    const String& FieldName() const { return fieldName_; }
    void SetFieldName(const String& value);
    TGroupOperation GroupOperation() const { return operation_; }
    void SetGroupOperation(TGroupOperation value);

    // The sum, the average or the count, in currency units.
    std::int64_t SumValue() const { return value_; }
    void SetSumValue(std::int64_t value) { value_ = value; }
    // The number of non-null values (averages).
    int AvgCount() const { return count_; }
    // Whether the item takes part in the walk and the updates.
    bool TakesPart() const { return operation_ == goCount || !fieldName_.empty(); }

private:
    friend class TDBSumListProducer;
    // The current row's amount into `raw`; false when the row holds no number for this item.
    bool ReadRow(TDataSet* ds, std::int64_t& raw) const;
    // Keeps what the row adds, so that a later post or delete can take it off again.
    void RememberRow(bool present, std::int64_t raw);
    String fieldName_;
    TGroupOperation operation_ = goSum;
    std::int64_t oldValue_ = 0;   // the value before the current edit
    int count_ = 0;               // non-null values (averages)
    std::int64_t avgSum_ = 0;     // the sum behind the average
    bool oldWasNull_ = true;      // the value before the edit was Null (averages)
    std::int64_t value_ = 0;
};

// The items of a form description's "SumCollection" are read into it like any collection's.
class TDBSumCollection : public TOwnedCollection {
    VESTREL_CLASS(TDBSumCollection, TOwnedCollection)
public:
    explicit TDBSumCollection(TDBSumListProducer* engine);

    TDBSum* Items(int index) const { return static_cast<TDBSum*>(TCollection::Items(index)); }
    TDBSum* Add() { return static_cast<TDBSum*>(TCollection::Add()); }
    using TCollection::Delete;
    // Frees `item` (nothing when it is not one of these).
    void Delete(TDBSum* item);
    // The first item of `operation` whose field name equals `fieldName` ignoring case, or nullptr.
    TDBSum* FindSum(TGroupOperation operation, const String& fieldName) const;
    void Assign(const TDBSumCollection& other) { TCollection::Assign(const_cast<TDBSumCollection*>(&other)); }
    using TCollection::Assign;

protected:
    // Asks the engine to recalculate (not while its owner is loading or going). Changes between
    // BeginUpdate and EndUpdate report once, at the last EndUpdate.
    void Update(TCollectionItem* item) override;

private:
    TDBSumListProducer* engine_;
};

class TDBSumListProducer : public TPersistent {
    VESTREL_CLASS(TDBSumListProducer, TPersistent)
public:
    // `owner` decides the loading and designing states (may be nullptr).
    explicit TDBSumListProducer(TComponent* owner);
    ~TDBSumListProducer() override;
    void Assign(TPersistent* source) override;

    bool Active() const { return active_; }
    void SetActive(bool value);
    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* value);
    bool ExternalRecalc() const { return externalRecalc_; }
    void SetExternalRecalc(bool value);
    bool VirtualRecords() const { return virtualRecords_; }
    void SetVirtualRecords(bool value);
    TDBSumCollection* SumCollection() { return &sums_; }
    const TDBSumCollection* SumCollection() const { return &sums_; }
    bool Hooked() const { return hooked_; }

    void SwitchOn(bool recalc);
    void SwitchOff(bool clear);
    virtual void HookDataSetEvents();
    virtual void UnhookDataSetEvents();
    // Walks the data set and computes every aggregate again; the current record stays current.
    virtual void RecomputeAll();
    // Every aggregate to 0, then SumListChanged.
    void ResetSums();
    virtual void Loaded();

    // Record numbers: the data set's (0 and not sequenced without an open one), or, for a data set
    // that numbers no records, positions in the list of virtual records (below).
    virtual bool IsSequenced() const;
    virtual int RecNo() const;
    virtual void SetRecNo(int value);
    virtual int RecordCount() const;

    // Virtual records: with VirtualRecords on, an active engine keeps the bookmarks of a data set that
    // is not sequenced, in its order, so that the records can be numbered and counted anyway. The walk
    // fills the list; a posted new record enters it at its place, a deleted one leaves it.
    const std::vector<TBookmark>& VirtualRecordList() const { return virtualList_; }
    // The position of `bookmark` in the list (-1: not there), searched from the last position found.
    virtual int FindVirtualRecord(const TBookmark& bookmark) const;

    // Forgets a data set that is being freed (or its master) without calling into it.
    void DataSetFreed(const TComponent* dataSet);
    TDataSet* MasterDataSet() const { return master_; }

    // The value of the aggregate of `operation` over `fieldName` (empty: a count of every record)
    // in currency units; false when there is none.
    bool FindAggregate(TGroupOperation operation, const String& fieldName, std::int64_t& value) const;

    TNotifyEvent SumListChanged;
    TNotifyEvent OnRecalcAll;
    TNotifyEvent OnAfterRecalcAll;

protected:
    // The engine does nothing while its owner is loading, or being designed without this switch.
    bool designTimeWork_ = false;
    bool Idle() const;
    bool OwnerLoadingOrGoing() const;
    void SetActiveField(bool value) { active_ = value; }
    // Hooked flag only (designing engines set it without touching the data set).
    void SetHookedFlag(bool value) { hooked_ = value; }
    void DoSumListChanged();

private:
    friend class TDBSumCollection;
    void ClearValues();
    void AfterEditHandler(TDataSet* ds);
    void AfterInsertHandler(TDataSet* ds);
    void AfterPostHandler(TDataSet* ds);
    void BeforeDeleteHandler(TDataSet* ds);
    void AfterDeleteHandler(TDataSet* ds);
    void AfterScrollHandler(TDataSet* ds);
    void MasterAfterScrollHandler(TDataSet* ds);
    void AfterOpenHandler(TDataSet* ds);
    void AfterCloseHandler(TDataSet* ds);

    void WatchMaster(TDataSet* master);

    // Virtual records (see VirtualRecordList).
    bool ListsVirtualRecords() const;   // the data set is not sequenced and VirtualRecords is on
    bool NumbersVirtualRecords() const;  // ... and the engine is active: numbers come from the list
    void ClearVirtualRecords();
    void VirtualRecordInserted();
    void VirtualRecordPosted(TDataSet* ds);
    void VirtualRecordDeleting(TDataSet* ds);
    void VirtualRecordDeleted();
    void VirtualRecordCancelled();

    class TMasterWatch;
    TComponent* owner_;
    TDBSumCollection sums_;
    TDataSet* dataSet_ = nullptr;
    TDataSet* master_ = nullptr;
    std::unique_ptr<TMasterWatch> masterWatch_;  // hears of the master's free, whoever owns the engine
    bool active_ = true;
    bool externalRecalc_ = false;
    bool virtualRecords_ = false;
    bool hooked_ = false;
    bool recalculating_ = false;
    bool deletePending_ = false;  // a record's share waits for its delete to succeed
    bool lastFiltered_ = false;
    String lastFilter_;
    std::vector<TBookmark> virtualList_;
    mutable int virtualSearchPos_ = -1;  // where the last search found its record (-1: none)
    bool insertWithoutBookmark_ = false;  // a new record waits for its post to enter the list
    int virtualDeletePos_ = -1;         // the list entry of a record being deleted
};

// The value of `field` in currency units; false for Null and for a value that is not a number.
bool ReadSumAmount(TField* field, std::int64_t& raw);

class TDBSumList : public TComponent {
    VESTREL_CLASS(TDBSumList, TComponent)
public:
    explicit TDBSumList(TComponent* owner);
    ~TDBSumList() override;

    bool Active() const { return engine_->Active(); }
    void SetActive(bool value) { engine_->SetActive(value); }
    TDataSet* DataSet() const { return engine_->DataSet(); }
    void SetDataSet(TDataSet* value);
    bool ExternalRecalc() const { return engine_->ExternalRecalc(); }
    void SetExternalRecalc(bool value) { engine_->SetExternalRecalc(value); }
    bool VirtualRecords() const { return engine_->VirtualRecords(); }
    void SetVirtualRecords(bool value) { engine_->SetVirtualRecords(value); }
    TDBSumCollection* SumCollection() const { return engine_->SumCollection(); }
    TDBSumListProducer* Engine() const { return engine_.get(); }

    virtual void ResetSums() { engine_->ResetSums(); }
    virtual void RecomputeAll() { engine_->RecomputeAll(); }

    // Events of the engine (sender the engine).
    TNotifyEvent SumListChanged() const { return engine_->SumListChanged; }
    void SetSumListChanged(TNotifyEvent value) { engine_->SumListChanged = value; }
    TNotifyEvent OnRecalcAll() const { return engine_->OnRecalcAll; }
    void SetOnRecalcAll(TNotifyEvent value) { engine_->OnRecalcAll = value; }
    TNotifyEvent OnAfterRecalcAll() const { return engine_->OnAfterRecalcAll; }
    void SetOnAfterRecalcAll(TNotifyEvent value) { engine_->OnAfterRecalcAll = value; }

protected:
    void Notification(TComponent* component, TOperation operation) override;
    void Loaded() override;

private:
    std::unique_ptr<TDBSumListProducer> engine_;
};

// Registers TDBSumList and its properties for form loading (once).
void RegisterDBSumListClasses();
