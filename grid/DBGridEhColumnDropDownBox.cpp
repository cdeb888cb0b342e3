// A column's drop-down box settings.
#include "DBGridEhColumns.h"

#include "DBGridEhCore.h"
#include "Encoding.h"
#include "FormReader.h"
#include "FormWriter.h"
#include "FormatSettings.h"
#include "TypeRegistry.h"

#include <algorithm>
#include <cmath>

// ---- TColumnDropDownBoxEh -------------------------------------------------------------------------

TColumnLookupGridFactoryEh& ColumnLookupGridFactory() {
    // A single process-wide factory slot, null until someone assigns it; the reference is returned
    // so callers can set it as well as read it.
    static TColumnLookupGridFactoryEh factory = nullptr;
    return factory;
}

TColumnDropDownBoxEh::TColumnDropDownBoxEh(TColumnEh* owner)
    : owner_(owner), specRow_(std::make_unique<TSpecRowEh>(owner)) {}

TColumnDropDownBoxEh::~TColumnDropDownBoxEh() = default;

TPersistent* TColumnDropDownBoxEh::GetOwner() const { return owner_; }

// Every lookup-grid accessor below goes through this. With no owner or no lookup grid, the getters
// return null or default-constructed options, and the setters do nothing.
IColumnLookupGridEh* TColumnDropDownBoxEh::Grid() const { return owner_ ? owner_->LookupGrid() : nullptr; }

TDBGridColumnsEh* TColumnDropDownBoxEh::Columns() const {
    IColumnLookupGridEh* grid = Grid();
    return grid ? grid->LookupGridColumns() : nullptr;
}

void TColumnDropDownBoxEh::SetColumns(TDBGridColumnsEh* value) {
    if (TDBGridColumnsEh* columns = Columns()) columns->Assign(value);
}

// Columns count as stored only when the lookup grid exists and its column set has been customized.
// An uncustomized set is rebuilt by the grid, so it is not written out.
bool TColumnDropDownBoxEh::ColumnsStored() const {
    TDBGridColumnsEh* columns = Columns();
    return columns && columns->Customized();
}

TColumnDefValuesEh* TColumnDropDownBoxEh::ColumnDefValues() const {
    IColumnLookupGridEh* grid = Grid();
    return grid ? grid->LookupGridColumnDefValues() : nullptr;
}

void TColumnDropDownBoxEh::SetColumnDefValues(TColumnDefValuesEh* value) {
    if (TColumnDefValuesEh* values = ColumnDefValues()) values->Assign(value);
}

TDBLookupGridEhOptions TColumnDropDownBoxEh::Options() const {
    IColumnLookupGridEh* grid = Grid();
    return grid ? grid->LookupGridOptions() : TDBLookupGridEhOptions();
}

void TColumnDropDownBoxEh::SetOptions(TDBLookupGridEhOptions value) {
    if (IColumnLookupGridEh* grid = Grid()) grid->SetLookupGridOptions(value);
}

// The equality test returns early, so the grid component is registered for a free notification
// only once per new source. Through that notification the component learns when the data source is
// destroyed.
void TColumnDropDownBoxEh::SetListSource(TDataSource* value) {
    if (value == listSource_) return;
    listSource_ = value;
    TDBGridEhCore* core = owner_ ? owner_->Grid() : nullptr;
    if (value && core && core->Host().GridComponent()) value->FreeNotification(core->Host().GridComponent());
    if (IColumnLookupGridEh* grid = Grid()) grid->SetLookupGridListSource(value);
}

// Unknown property names return false. The lookup-grid properties count as stored only once the
// owner has made its lookup grid, so asking about them never forces one into existence.
bool TColumnDropDownBoxEh::IsPropertyStored(const String& name) const {
    auto is = [&](const char* n) { return SameText(name, n); };
    // A lookup grid the column never made holds nothing but defaults.
    const bool made = owner_ && owner_->LookupGridIfMade();
    if (is("AutoFitColWidths")) return !autoFitColWidths_;
    if (is("ColumnDefValues")) return made;
    if (is("Columns")) return made && ColumnsStored();
    if (is("ListSource")) return listSource_ != nullptr;
    if (is("Options")) return made && Options() != kDefaultLookupGridOptionsEh;
    if (is("UseMultiTitle")) return useMultiTitle_;
    return false;
}

// There are three cases. If the source made a lookup grid, its default values, columns and options
// are copied, and the columns are cleared when the source's are uncustomized. If only this side
// has one, it is reset to defaults. If neither has one, the lookup-grid settings are left alone.
void TColumnDropDownBoxEh::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TColumnDropDownBoxEh*>(source);
    if (!other) return TPersistent::Assign(source);
    align_ = other->align_;
    autoDrop_ = other->autoDrop_;
    autoFitColWidths_ = other->autoFitColWidths_;
    if (other->owner_ && other->owner_->LookupGridIfMade()) {
        SetColumnDefValues(other->ColumnDefValues());
        if (other->ColumnsStored())
            SetColumns(other->Columns());
        else if (TDBGridColumnsEh* columns = Columns())
            columns->Clear();
        SetOptions(other->Options());
    } else if (owner_ && owner_->LookupGridIfMade()) {
        // A lookup grid the source never made would have the defaults and no columns.
        TColumnDefValuesEh defaults(nullptr);
        SetColumnDefValues(&defaults);
        Columns()->Clear();
        SetOptions(kDefaultLookupGridOptionsEh);
    }
    rows_ = other->rows_;
    width_ = other->width_;
    sizable_ = other->sizable_;
    showTitles_ = other->showTitles_;
    useMultiTitle_ = other->useMultiTitle_;
    // The list source goes through its setter, so a new source is registered for free notification
    // and passed on to the lookup grid.
    SetListSource(other->listSource_);
}
