// The grid's column collection, its form-description text, the column list and the stored-property
// interceptors.
#include "DBGridEhColumns.h"

#include "DBGridEhCore.h"
#include "Encoding.h"
#include "FormReader.h"
#include "FormWriter.h"
#include "FormatSettings.h"
#include "TypeRegistry.h"

#include <algorithm>
#include <cmath>

// ---- TDBGridColumnsEh -----------------------------------------------------------------------------

TDBGridColumnsEh::TDBGridColumnsEh(TDBGridEhCore* grid, const TCollectionItemClass& itemClass)
    : TCollection(itemClass), grid_(grid) {}

// Deleting from the last index down means each Delete removes the tail item, so no remaining
// column shifts position while the collection empties, and BeginUpdate holds back change handling
// during the loop.
TDBGridColumnsEh::~TDBGridColumnsEh() {
    // The columns go while the collection still knows its grid.
    BeginUpdate();
    while (Count() > 0) Delete(Count() - 1);
}

// The owner reported for persistence is the grid's host component, not the core object; with no
// grid attached the collection reports no owner.
TPersistent* TDBGridColumnsEh::GetOwner() const {
    return grid_ ? grid_->Host().GridComponent() : nullptr;
}

// Columns built in code come in through here with stored_ cleared, so State() and
// StoreBuiltColumns treat them as built rather than stored until StoreBuiltColumns promotes them.
TColumnEh* TDBGridColumnsEh::InternalAdd() {
    TColumnEh* column = Add();
    column->stored_ = false;
    return column;
}

// The state is decided by column 0 alone: it is true only when at least one column exists and the
// first one is stored, so an empty collection or one whose first column came from InternalAdd
// gives false, whatever the later columns are.
bool TDBGridColumnsEh::State() const { return Count() > 0 && ColumnAt(0)->Stored(); }

// Promotes every unstored column to stored and returns whether at least one was promoted; columns
// already stored are skipped, so a second call returns false.
bool TDBGridColumnsEh::StoreBuiltColumns() {
    bool any = false;
    for (int i = 0; i < Count(); ++i) {
        TColumnEh* column = ColumnAt(i);
        if (column->stored_) continue;
        // The width is read before stored_ flips, so the value captured is the one the column
        // showed while it was still built.
        const int width = column->Width();
        column->stored_ = true;
        // A width that was already assigned is kept; only an unassigned one is frozen into width_
        // and flagged with cvWidth.
        if (!column->Has(cvWidth)) {
            column->width_ = width;
            column->Mark(cvWidth);
        }
        any = true;
    }
    return any;
}

// A column item updates that one grid column, while any other item, including null, goes to
// ColumnsChanged for the whole grid; nothing happens without a grid or while it loads, and both
// paths end with ColumnsUpdated.
void TDBGridColumnsEh::Update(TCollectionItem* item) {
    if (!grid_ || grid_->IsGridLoading()) return;
    if (auto* column = dynamic_cast<TColumnEh*>(item)) {
        // Grid columns are shifted by the indicator offset; with an offset of 1, column index 3 is
        // grid column 4.
        const int gridCol = column->Index() + grid_->Host().IndicatorOffset();
        if (grid_->Host().HasWindow()) grid_->Host().InvalidateGridColumn(gridCol);
        const int gridWidth = grid_->Host().GridColWidth(gridCol);
        if (!grid_->AutoFitColWidths() || grid_->IsGridDesigning()) {
            // A hidden column gets width -1 when dgColLines is set and 0 otherwise; a visible one
            // gets its own Width.
            const int wanted = column->Visible() ? column->Width()
                                                 : (grid_->Options().Contains(dgColLines) ? -1 : 0);
            // With the width already right, only a multi-title grid is laid out again.
            if (gridWidth == wanted) {
                if (grid_->UseMultiTitle()) grid_->RelayoutColumns();
            } else {
                grid_->Host().SetGridColWidth(gridCol, wanted);
            }
        } else if (gridWidth > 0) {  // a zero width has nothing to scale from
            const int oldBase = column->AutoFitBaseWidth();
            const int newBase = MulDivEh(oldBase, column->Width(), gridWidth);
            column->SetAutoFitBaseWidth(newBase);
            // The right neighbour gives back what this column gained, never going below 0; with
            // base 100 to 150 and a neighbour of 80, the neighbour becomes 30, so the sum stays
            // the same. The last column has no neighbour to adjust.
            const int next = column->Index() + 1;
            if (next < Count()) {
                TColumnEh* right = ColumnAt(next);
                right->SetAutoFitBaseWidth(std::max(0, right->AutoFitBaseWidth() + oldBase - newBase));
            }
            grid_->RelayoutColumns();
        }
    } else {
        grid_->ColumnsChanged();
    }
    grid_->Host().ColumnsUpdated();
}

// The form-description text of the columns.

namespace {

// A Boolean property that differs from its value at creation (False).
bool IsTrueBoolean(TObject* object, const String& name) {
    // An unknown name or a property that isn't Boolean counts as not stored.
    const TPropInfo* info = GetPropInfo(object, name);
    return info && info->Kind == TPropKind::Boolean && info->Get(object).AsBoolean();
}

// The nested Title and Footer objects are always written so that their own filters decide their
// contents; Layout is written unless it is tlTop.
bool IsDefValueStored(TColumnDefValuesEh* values, const String& name) {
    if (SameText(name, "Layout")) return values->Layout() != tlTop;
    if (SameText(name, "Title") || SameText(name, "Footer")) return true;
    return IsTrueBoolean(values, name);
}

// Alignment and Color are written only when explicitly assigned, even if equal to a default;
// Orientation unless tohHorizontal; other names only when True.
bool IsTitleDefValueStored(TColumnTitleDefValuesEh* values, const String& name) {
    if (SameText(name, "Alignment")) return values->AlignmentAssigned();
    if (SameText(name, "Color")) return values->ColorAssigned();
    if (SameText(name, "Orientation")) return values->Orientation() != tohHorizontal;
    return IsTrueBoolean(values, name);
}

// Most title properties follow the column's assigned-value flags rather than the value, so an
// explicitly set Color equal to the default is still written; Hint, ImageIndex, SortIndex and
// SortMarker are compared against empty, -1, 0 and smNoneEh instead.
bool IsTitleStored(TColumnTitleEh* title, const String& name) {
    auto is = [&](const char* n) { return SameText(name, n); };
    const TColumnEhValues v = title->Column()->AssignedValues();
    if (is("Alignment")) return v.Contains(cvTitleAlignment);
    if (is("Caption")) return title->IsCaptionStored();
    if (is("Color")) return v.Contains(cvTitleColor);
    if (is("EndEllipsis")) return v.Contains(cvTitleEndEllipsis);
    if (is("Font")) return v.Contains(cvTitleFont);
    if (is("Hint")) return !title->Hint().empty();
    if (is("ImageIndex")) return title->ImageIndex() != -1;
    if (is("Orientation")) return v.Contains(cvTitleOrientation);
    if (is("SortIndex")) return title->SortIndex() != 0;
    if (is("SortMarker")) return title->SortMarker() != smNoneEh;
    if (is("TitleButton")) return v.Contains(cvTitleButton);
    if (is("ToolTips")) return v.Contains(cvTitleToolTips);
    return false;
}

// Footer properties use the four assigned flags, non-empty strings, ValueType other than fvtNon,
// and True for EndEllipsis and WordWrap; unlisted names give false.
bool IsFooterStored(TColumnFooterEh* footer, const String& name) {
    auto is = [&](const char* n) { return SameText(name, n); };
    if (is("Alignment")) return footer->AlignmentAssigned();
    if (is("Color")) return footer->ColorAssigned();
    if (is("Font")) return footer->FontAssigned();
    if (is("ToolTips")) return footer->ToolTipsAssigned();
    if (is("DisplayFormat")) return !footer->DisplayFormat().empty();
    if (is("FieldName")) return !footer->FieldName().empty();
    if (is("Value")) return !footer->Value().empty();
    if (is("ValueType")) return footer->ValueType() != fvtNon;
    if (is("EndEllipsis")) return footer->EndEllipsis();
    if (is("WordWrap")) return footer->WordWrap();
    return false;
}

// Defaults depend on the button's class: a TVisibleEditButtonEh counts as visible with
// kShortCutAltDown, any other button as hidden with scNone, so a plain button with Visible true is
// written while a visible-kind one is not.
bool IsEditButtonStored(TEditButtonEh* button, const String& name) {
    auto is = [&](const char* n) { return SameText(name, n); };
    const bool visibleKind = dynamic_cast<TVisibleEditButtonEh*>(button) != nullptr;
    if (is("Style")) return button->Style() != ebsDropDownEh;
    if (is("Visible")) return button->Visible() != visibleKind;
    if (is("Width")) return button->Width() != 0;
    if (is("Hint")) return !button->Hint().empty();
    if (is("NumGlyphs")) return button->NumGlyphs() != 1;
    if (is("ShortCut")) return button->ShortCut() != (visibleKind ? kShortCutAltDown : scNone);
    return false;
}

// The defaults compared against are shortcut kShortCutAltDel, ShowIfNotInKeyList true and Visible
// false.
bool IsSpecRowStored(TSpecRowEh* row, const String& name) {
    auto is = [&](const char* n) { return SameText(name, n); };
    if (is("CellsText")) return !row->CellsText().empty();
    if (is("Color")) return row->ColorAssigned();
    if (is("Font")) return row->FontAssigned();
    if (is("ShortCut")) return row->ShortCut() != kShortCutAltDel;
    if (is("ShowIfNotInKeyList")) return !row->ShowIfNotInKeyList();
    if (is("Visible")) return row->Visible();
    return false;
}

// The defaults compared against are AutoAdd true, Active and CaseSensitive false, Limit 100, Rows
// 7 and an empty item list.
bool IsMRUListStored(TMRUListEh* mru, const String& name) {
    auto is = [&](const char* n) { return SameText(name, n); };
    if (is("AutoAdd")) return !mru->AutoAdd();
    if (is("Active")) return mru->Active();
    if (is("CaseSensitive")) return mru->CaseSensitive();
    if (is("Items")) return mru->Items()->Count() > 0;
    if (is("Limit")) return mru->Limit() != 100;
    if (is("Rows")) return mru->Rows() != 7;
    return false;
}

// Which published properties of the columns' objects are written with them: each object's own
// choice, else the one of its class above; fonts are written whole when their owner stores them.
bool IsStoredSubProperty(TObject* object, const String& name) {
    // The checks run in order, so an object implementing IStoredPropertiesEh decides before any
    // class test; a TColumnFooterDefValuesEh ignores the name and is written only while ToolTips
    // is True.
    if (auto* own = dynamic_cast<IStoredPropertiesEh*>(object)) return own->IsPropertyStored(name);
    if (auto* column = dynamic_cast<TColumnEh*>(object)) return column->IsPropertyStored(name);
    if (auto* box = dynamic_cast<TColumnDropDownBoxEh*>(object)) return box->IsPropertyStored(name);
    if (auto* values = dynamic_cast<TColumnDefValuesEh*>(object)) return IsDefValueStored(values, name);
    if (auto* values = dynamic_cast<TColumnTitleDefValuesEh*>(object)) return IsTitleDefValueStored(values, name);
    if (auto* values = dynamic_cast<TColumnFooterDefValuesEh*>(object)) return values->ToolTips();
    if (auto* title = dynamic_cast<TColumnTitleEh*>(object)) return IsTitleStored(title, name);
    if (auto* footer = dynamic_cast<TColumnFooterEh*>(object)) return IsFooterStored(footer, name);
    if (auto* button = dynamic_cast<TEditButtonEh*>(object)) return IsEditButtonStored(button, name);
    if (auto* row = dynamic_cast<TSpecRowEh*>(object)) return IsSpecRowStored(row, name);
    if (auto* mru = dynamic_cast<TMRUListEh*>(object)) return IsMRUListStored(mru, name);
    // An object of any other class writes all of its properties.
    return true;
}

}  // namespace

String TDBGridColumnsEh::WriteColumnsText() const {
    // References are written relative to the form that holds the grid.
    const TComponent* gridComponent = grid_ ? grid_->Host().GridComponent() : nullptr;
    // The root is the grid component's owner; with no grid or no owner it is null.
    const TComponent* root = gridComponent ? gridComponent->Owner() : nullptr;
    // const_cast is needed because FormCollectionText takes a non-const collection.
    return FormCollectionText(const_cast<TDBGridColumnsEh*>(this), root, &IsStoredSubProperty);
}

void TDBGridColumnsEh::ReadColumns(TReader& reader) {
    reader.ReadCollection(this);
}

// Gives the field names quoted and comma-separated in collection order: columns ID and Name give
// "ID","Name", and no columns give an empty string.
String TDBGridColumnsEh::ColumnsIndex() const {
    String text;
    for (int i = 0; i < Count(); ++i) {
        if (i > 0) text += ',';
        text += '"' + ColumnAt(i)->FieldName() + '"';
    }
    return text;
}

// The i-th name moves the first column whose field name matches exactly (case-sensitive) to index
// i, clamped to the last index. "B","A" on A,B,C gives B,A,C. An unknown name still uses up its
// position, and duplicate names move only the first match.
void TDBGridColumnsEh::SetColumnsIndex(const String& text) {
    TStringList names;
    names.SetCommaText(text);
    BeginUpdate();
    try {
        for (int i = 0; i < names.Count(); ++i) {
            const String name = names.Get(i);
            for (int k = 0; k < Count(); ++k) {
                if (ColumnAt(k)->FieldName() == name) {
                    ColumnAt(k)->SetIndex(std::min(i, Count() - 1));
                    break;
                }
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// ---- TColumnsEhList -------------------------------------------------------------------------------

TColumnEh* TColumnsEhList::ColumnAt(int index) const {
    // Range-checked access: an index below 0 or at Count or above throws EListError naming the
    // index.
    if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<std::size_t>(index)];
}

// ColumnAt is called only for its range check; the old pointer is overwritten, not freed.
void TColumnsEhList::ChangeColumn(int index, TColumnEh* column) {
    ColumnAt(index);
    items_[static_cast<std::size_t>(index)] = column;
}

int TColumnsEhList::Add(TColumnEh* column) {
    items_.push_back(column);
    return Count() - 1;
}

// Index may equal Count, which appends.
void TColumnsEhList::Insert(int index, TColumnEh* column) {
    if (index < 0 || index > Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    items_.insert(items_.begin() + index, column);
}

void TColumnsEhList::Delete(int index) {
    ColumnAt(index);
    items_.erase(items_.begin() + index);
}

// Removes only the first occurrence and returns its former index, or -1 when the column is absent.
int TColumnsEhList::Remove(TColumnEh* column) {
    const int index = IndexOf(column);
    if (index >= 0) Delete(index);
    return index;
}

// Matches by pointer identity with a linear scan.
int TColumnsEhList::IndexOf(TColumnEh* column) const {
    auto it = std::find(items_.begin(), items_.end(), column);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// Both indices are checked before the swap, so a bad index leaves the list unchanged.
void TColumnsEhList::Exchange(int a, int b) {
    ColumnAt(a);
    ColumnAt(b);
    std::swap(items_[static_cast<std::size_t>(a)], items_[static_cast<std::size_t>(b)]);
}

// A negative count clamps to 0; growing pads with null pointers, and shrinking drops pointers
// without deleting their columns.
void TColumnsEhList::SetCount(int count) { items_.resize(static_cast<std::size_t>(std::max(0, count)), nullptr); }

// ---- Interceptors ---------------------------------------------------------------------------------

int TColumnEhPropertyInterceptor::Width() const {
    // A target that isn't a column reads as 0; when the column's grid auto-fits, the base width is
    // reported instead of the displayed width.
    auto* column = dynamic_cast<TColumnEh*>(Target());
    if (!column) return 0;
    TDBGridEhCore* grid = column->Grid();
    if (grid && grid->AutoFitColWidths()) return column->AutoFitBaseWidth();
    return column->Width();
}

void TColumnEhPropertyInterceptor::SetWidth(int value) {
    // A target that isn't a column ignores the value.
    if (auto* column = dynamic_cast<TColumnEh*>(Target())) column->SetWidth(value);
}

String TColumnsEhPropertyInterceptor::ColumnsIndex() const {
    auto* columns = dynamic_cast<TDBGridColumnsEh*>(Target());
    // With no collection target, the last written value is returned, so a value that was read
    // still comes back out.
    return columns ? columns->ColumnsIndex() : written_;
}

void TColumnsEhPropertyInterceptor::SetColumnsIndex(const String& value) {
    // The value is recorded before it is applied, so it survives even when there is no target.
    written_ = value;
    if (auto* columns = dynamic_cast<TDBGridColumnsEh*>(Target())) columns->SetColumnsIndex(value);
}
