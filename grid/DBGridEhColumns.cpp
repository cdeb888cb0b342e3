// The column family of the data grid: defaults and columns (their properties, widths, cell
// parameters, copying and storing). Titles, footers, values, the collection, the registration
// and the drop-down box settings have files of their own (DBGridEhColumn*.cpp).
#include "DBGridEhColumns.h"

#include "DBGridEhCore.h"
#include "Encoding.h"
#include "FormReader.h"
#include "FormWriter.h"
#include "FormatSettings.h"
#include "TypeRegistry.h"

#include <algorithm>
#include <cmath>

namespace {

// String and memo types default to word wrap, and WordWrap is stored only when it differs from
// this default.
bool IsStringLikeType(TFieldType type) {
    return type == ftString || type == ftMemo || type == ftFmtMemo || type == ftWideString;
}

}  // namespace


// ---- TColCellParamsEh -----------------------------------------------------------------------------

TColCellParamsEh::TColCellParamsEh() : font_(NewFont()) {}
TColCellParamsEh::~TColCellParamsEh() = default;

// ---- Defaults -------------------------------------------------------------------------------------

void TColumnTitleDefValuesEh::Assign(TPersistent* source) {
    // Alignment and color are copied only when the source has them assigned, so an unassigned
    // source leaves this object's setting as it is. Ellipsis and orientation go through their
    // setters, which repaint or relayout; the other fields are copied directly. A source of any
    // other class goes to the inherited Assign.
    auto* other = dynamic_cast<TColumnTitleDefValuesEh*>(source);
    if (!other) return inherited::Assign(source);
    if (other->alignmentAssigned_) SetAlignment(other->alignment_);
    if (other->colorAssigned_) SetColor(other->color_);
    SetEndEllipsis(other->endEllipsis_);
    titleButton_ = other->titleButton_;
    toolTips_ = other->toolTips_;
    SetOrientation(other->orientation_);
}

TAlignment TColumnTitleDefValuesEh::Alignment() const {
    // An unassigned alignment is centered when the grid's UseMultiTitle is on, and left-justified
    // otherwise or without a grid.
    if (alignmentAssigned_) return alignment_;
    return grid_ && grid_->UseMultiTitle() ? taCenter : taLeftJustify;
}

void TColumnTitleDefValuesEh::SetAlignment(TAlignment value) {
    // Setting a value marks it assigned even when it equals the followed one, so later grid
    // changes no longer move it. Only an unchanged, already assigned value skips the relayout.
    if (alignmentAssigned_ && value == alignment_) return;
    alignment_ = value;
    alignmentAssigned_ = true;
    if (grid_) grid_->RelayoutColumns();
}

TColor TColumnTitleDefValuesEh::Color() const {
    // An unassigned color follows the grid's fixed color, or clBtnFace without a grid.
    if (colorAssigned_) return color_;
    return grid_ ? grid_->Host().GridFixedColor() : clBtnFace;
}

void TColumnTitleDefValuesEh::SetColor(TColor value) {
    if (colorAssigned_ && value == color_) return;
    color_ = value;
    colorAssigned_ = true;
    if (grid_) grid_->Host().InvalidateGrid();
}

void TColumnTitleDefValuesEh::SetEndEllipsis(bool value) {
    // Ellipsis changes only repaint the grid, while orientation changes below relayout the
    // columns.
    if (value == endEllipsis_) return;
    endEllipsis_ = value;
    if (grid_) grid_->Host().InvalidateGrid();
}

void TColumnTitleDefValuesEh::SetOrientation(TTextOrientationEh value) {
    if (value == orientation_) return;
    orientation_ = value;
    if (grid_) grid_->RelayoutColumns();
}

void TColumnFooterDefValuesEh::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TColumnFooterDefValuesEh*>(source);
    if (!other) return inherited::Assign(source);
    // Footer defaults copy only the tool tips flag.
    toolTips_ = other->toolTips_;
}

// Only the title defaults get the grid; the footer defaults are built without one.
TColumnDefValuesEh::TColumnDefValuesEh(TDBGridEhCore* grid)
    : grid_(grid), title_(std::make_unique<TColumnTitleDefValuesEh>(grid)),
      footer_(std::make_unique<TColumnFooterDefValuesEh>()) {}

TColumnDefValuesEh::~TColumnDefValuesEh() = default;

void TColumnDefValuesEh::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TColumnDefValuesEh*>(source);
    if (!other) return inherited::Assign(source);
    // The title defaults copy through their own Assign. The edit button and ellipsis flags go
    // through setters so the grid repaints, and the rest are copied directly.
    title_->Assign(other->title_.get());
    SetAlwaysShowEditButton(other->alwaysShowEditButton_);
    SetEndEllipsis(other->endEllipsis_);
    autoDropDown_ = other->autoDropDown_;
    dblClickNextVal_ = other->dblClickNextVal_;
    toolTips_ = other->toolTips_;
    dropDownSizing_ = other->dropDownSizing_;
    dropDownShowTitles_ = other->dropDownShowTitles_;
}

// Each setter here stores a changed value and repaints the grid; an equal value does nothing.
void TColumnDefValuesEh::SetAlwaysShowEditButton(bool value) {
    if (value == alwaysShowEditButton_) return;
    alwaysShowEditButton_ = value;
    if (grid_) grid_->Host().InvalidateGrid();
}

void TColumnDefValuesEh::SetEndEllipsis(bool value) {
    if (value == endEllipsis_) return;
    endEllipsis_ = value;
    if (grid_) grid_->Host().InvalidateGrid();
}

void TColumnDefValuesEh::SetHighlightRequired(bool value) {
    if (value == highlightRequired_) return;
    highlightRequired_ = value;
    if (grid_) grid_->Host().InvalidateGrid();
}

void TColumnDefValuesEh::SetLayout(TTextLayout value) {
    if (value == layout_) return;
    layout_ = value;
    if (grid_) grid_->Host().InvalidateGrid();
}

// ---- TColumnEh ------------------------------------------------------------------------------------

TColumnEh::TColumnEh(TCollection* collection) : TCollectionItem(collection) {
    // This BeginLayout is matched by EndLayout at the end of AfterConstruction, or in the
    // destructor when construction stopped before constructed_ was set.
    if (TDBGridEhCore* grid = Grid()) grid->BeginLayout();
}

TColumnEh::~TColumnEh() {
    // Tells the grid first, then removes the column from the grid's sort-marked list. With sort
    // indexes 1, 2 and 3, removing the column at 2 turns the 3 into 2. A column whose index is 0
    // or below changes no other column.
    TDBGridEhCore* grid = Grid();
    if (!constructed_ && grid) grid->EndLayout();  // construction failed half way
    if (grid) grid->ColumnDestroying(this);
    if (grid && title_) {
        // Leaves the sort order without a gap: the columns after it move up.
        TColumnsEhList* list = grid->SortMarkedColumnList();
        if (list->IndexOf(this) >= 0) {
            list->Remove(this);
            const int mine = title_->sortIndex_;
            if (mine > 0 && Columns())
                for (int i = 0; i < Columns()->Count(); ++i) {
                    TColumnEh* c = Columns()->ColumnAt(i);
                    if (c != this && c->title_ && c->title_->sortIndex_ > mine) --c->title_->sortIndex_;
                }
        }
    }
    // Footers tell the grid while the column still answers Grid().
    footers_.reset();
    footer_.reset();
}

void TColumnEh::AfterConstruction() {
    // The font is created and made to follow the grid before its OnChange handler is attached, so
    // this first copy does not mark the font as assigned. The title, footer and footers come next,
    // and then the current width becomes the auto-fit base. constructed_ is set only once every
    // part exists, which lets the destructor tell a finished column from a half-built one.
    font_ = NewFont();
    RefreshDefaultFont();
    font_->OnChange = Event<&TColumnEh::FontChanged>(this);
    if (TDBGridEhCore* grid = Grid()) imeName_ = grid->GridImeName();
    MakeTitle();
    MakeFooter();
    MakeFooters();
    autoFitBaseWidth_ = Width();
    CreateEditButtons();
    specRow_ = std::make_unique<TSpecRowEh>(this);
    specRow_->OnChanged = Event<&TColumnEh::DropDownSpecRowChanged>(this);
    mruList_ = std::make_unique<TMRUListEh>(this);
    dropDownBox_ = std::make_unique<TColumnDropDownBoxEh>(this);
    constructed_ = true;
    TCollectionItem::AfterConstruction();
    if (TDBGridEhCore* grid = Grid()) grid->EndLayout();
}

void TColumnEh::MakeTitle() { title_ = std::make_unique<TColumnTitleEh>(this); }
void TColumnEh::MakeFooter() { footer_ = std::make_unique<TColumnFooterEh>(this); }
void TColumnEh::MakeFooters() { footers_ = std::make_unique<TColumnFootersEh>(this); }

void TColumnEh::CreateEditButtons() {
    // Each change to an edit button marks the column changed.
    editButtons_ = std::make_unique<TEditButtonsEh>(this, TCollectionItemClass::Of<TVisibleEditButtonEh>());
    editButtons_->OnItemChanged = Event<&TColumnEh::EditButtonsChanged>(this);
}

void TColumnEh::EditButtonsChanged(TObject*) { Changed(false); }

void TColumnEh::DropDownSpecRowChanged(TObject*) { Changed(false); }

TDBGridColumnsEh* TColumnEh::Columns() const { return ClassCast<TDBGridColumnsEh>(Collection()); }

TDBGridEhCore* TColumnEh::Grid() const {
    // Grid() is null when Columns() is null or has no grid, and most members check for this before
    // touching the grid.
    TDBGridColumnsEh* columns = Columns();
    return columns ? columns->Grid() : nullptr;
}

String TColumnEh::GetDisplayName() const {
    // An unbound column shows the collection item's default name.
    return fieldName_.empty() ? TCollectionItem::GetDisplayName() : fieldName_;
}

void TColumnEh::SetIndex(int index) {
    // For a column that is not stored, with an active data link, moving the column also moves its
    // field to the index of the field now shown at the target position, so field order keeps pace
    // with column order.
    TDBGridEhCore* grid = Grid();
    if (!stored_ && grid && grid->DataLink()->Active()) {
        TField* mine = Field();
        TField* target = grid->DataLink()->MappedField(index);
        if (mine && target) mine->SetIndex(target->Index());
    }
    TCollectionItem::SetIndex(index);
}

// Field binding.

TSTColumnFilterEh* TColumnEh::STFilter() const {
    // The filter is created on first access, even through a const reference.
    if (!stFilter_) stFilter_ = std::make_unique<TSTColumnFilterEh>(const_cast<TColumnEh*>(this));
    return stFilter_.get();
}

// The given filter is copied into the column's own filter, not taken over.
void TColumnEh::SetSTFilter(TSTColumnFilterEh* value) { STFilter()->Assign(value); }

TField* TColumnEh::Field() const {
    // Binds lazily by name. The search runs only while the column is unbound and named, and only
    // when the data set is active or its fields are not default ones. Once found, the field stays
    // bound until SetField changes it, and the name takes the field's spelling, so "name" may
    // become "NAME".
    if (!field_ && !fieldName_.empty()) {
        TDBGridEhCore* grid = Grid();
        TDataSet* ds = grid ? grid->DataLink()->DataSet() : nullptr;
        if (ds && (ds->Active() || !ds->DefaultFields())) {
            TField* found = ds->FindField(fieldName_);
            if (found) {
                // Binds and takes the field's spelling only. The footers' aggregate items stay as
                // they are (they find their field ignoring case): a reader never renames them,
                // which would walk the data set under whoever asked.
                field_ = found;
                const_cast<TColumnEh*>(this)->fieldName_ = found->FieldName();
            }
        }
    }
    return field_;
}

void TColumnEh::SetFieldName(const String& value) {
    // The field is looked up only outside grid loading and for a non-empty name. SetField then
    // binds the result. When no field is found but one was bound, SetField unbinds it, and a
    // non-stored column also loses the new name. The auto-fit base then takes the resulting width.
    TField* found = nullptr;
    TDBGridEhCore* grid = Grid();
    TDataSet* ds = grid ? grid->DataLink()->DataSet() : nullptr;
    if (ds && !grid->IsGridLoading() && !value.empty()) found = ds->FindField(value);
    fieldName_ = value;
    SetField(found);
    autoFitBaseWidth_ = Width();
    Changed(false);
}

void TColumnEh::SetField(TField* value) {
    // Binding a field copies its name. A non-stored column follows the data set, so each change of
    // field resets it to defaults and takes a fresh auto-fit base, and unbinding clears its name.
    // Footer sums are then brought in line with the new field.
    if (value == field_) return;
    field_ = value;
    if (value)
        fieldName_ = value->FieldName();
    if (!stored_) {
        if (!value) fieldName_.clear();
        ResetToDefaults();
        autoFitBaseWidth_ = Width();
    }
    EnsureFooterSum();
    Changed(false);
}

TField* TColumnEh::FieldForEdit() const {
    // A lookup field is edited through its first key field; unknown key names, or none at all,
    // give null. Other fields are edited directly.
    TField* field = Field();
    if (field && field->Lookup() && field->DataSet()) {
        std::vector<TField*> keys;
        try {
            keys = GetFieldsProperty(field->DataSet(), nullptr, field->KeyFields);
        } catch (const EDatabaseError&) {
            return nullptr;
        }
        return keys.empty() ? nullptr : keys.front();
    }
    return field;
}

// Followed properties.

TAlignment TColumnEh::Alignment() const {
    // Each followed property uses its own value only once it is marked assigned. Otherwise it
    // reads the source it follows: here the field's alignment, then left alignment when there is
    // no field.
    if (Has(cvAlignment)) return alignment_;
    if (TField* field = Field()) return field->Alignment();
    return taLeftJustify;
}

void TColumnEh::SetAlignment(TAlignment value) {
    TDBGridEhCore* grid = Grid();
    TField* field = Field();
    // A non-stored column on an active data set writes the alignment into the field and stays
    // unmarked, so it keeps following the field.
    if (!stored_ && grid && grid->DataLink()->Active() && field) {
        field->SetAlignment(value);
        Changed(false);
        return;
    }
    // An assigned equal value skips Changed. An unassigned value is marked even when it equals the
    // followed value.
    if (Has(cvAlignment) && value == alignment_) return;
    alignment_ = value;
    Mark(cvAlignment);
    Changed(false);
}

bool TColumnEh::AlwaysShowEditButton() const {
    // An unassigned value follows the grid's column defaults and is off without a grid.
    if (Has(cvAlwaysShowEditButton)) return alwaysShowEditButton_;
    TDBGridEhCore* grid = Grid();
    return grid ? grid->ColumnDefValues()->AlwaysShowEditButton() : false;
}

void TColumnEh::SetAlwaysShowEditButton(bool value) {
    if (Has(cvAlwaysShowEditButton) && value == alwaysShowEditButton_) return;
    alwaysShowEditButton_ = value;
    Mark(cvAlwaysShowEditButton);
    Changed(false);
}

// Expands to a getter that follows the grid's column defaults until the flag is marked, and a
// setter that stores the value and marks the flag whenever the column was unmarked or the value
// differs.
#define VESTREL_COLUMN_DEFVALUE_BOOL(Name, member, flag)                          \
    bool TColumnEh::Name() const {                                              \
        if (Has(flag)) return member;                                           \
        TDBGridEhCore* grid = Grid();                                           \
        return grid ? grid->ColumnDefValues()->Name() : false;                  \
    }                                                                           \
    void TColumnEh::Set##Name(bool value) {                                     \
        if (!Has(flag) || value != member) {                                    \
            member = value;                                                     \
            Mark(flag);                                                         \
        }                                                                       \
    }

VESTREL_COLUMN_DEFVALUE_BOOL(AutoDropDown, autoDropDown_, cvAutoDropDown)
VESTREL_COLUMN_DEFVALUE_BOOL(DblClickNextVal, dblClickNextVal_, cvDblClickNextVal)
VESTREL_COLUMN_DEFVALUE_BOOL(DropDownShowTitles, dropDownShowTitles_, cvDropDownShowTitles)
VESTREL_COLUMN_DEFVALUE_BOOL(DropDownSizing, dropDownSizing_, cvDropDownSizing)
VESTREL_COLUMN_DEFVALUE_BOOL(ToolTips, toolTips_, cvToolTips)
#undef VESTREL_COLUMN_DEFVALUE_BOOL

TBiDiMode TColumnEh::BiDiMode() const {
    // Without a grid, an unassigned column falls back to its own stored value.
    if (Has(cvBiDiMode)) return biDiMode_;
    TDBGridEhCore* grid = Grid();
    return grid ? grid->GridBiDiMode() : biDiMode_;
}

void TColumnEh::SetBiDiMode(TBiDiMode value) {
    if (Has(cvBiDiMode) && value == biDiMode_) return;
    biDiMode_ = value;
    Mark(cvBiDiMode);
    Changed(false);
}

bool TColumnEh::Checkboxes() const {
    // Check boxes are on by default for boolean fields.
    if (Has(cvCheckboxes)) return checkboxes_;
    TField* field = Field();
    return field && field->DataType() == ftBoolean;
}

void TColumnEh::SetCheckboxes(bool value) {
    if (Has(cvCheckboxes) && value == checkboxes_) return;
    checkboxes_ = value;
    Mark(cvCheckboxes);
    Changed(false);
}

TColor TColumnEh::Color() const {
    // An unassigned color follows the grid's color, or clWindow without a grid.
    if (Has(cvColor)) return color_;
    TDBGridEhCore* grid = Grid();
    return grid ? grid->Host().GridColor() : clWindow;
}

void TColumnEh::SetColor(TColor value) {
    if (Has(cvColor) && value == color_) return;
    color_ = value;
    Mark(cvColor);
    Changed(false);
}

bool TColumnEh::EndEllipsis() const {
    if (Has(cvEndEllipsis)) return endEllipsis_;
    TDBGridEhCore* grid = Grid();
    return grid ? grid->ColumnDefValues()->EndEllipsis() : false;
}

void TColumnEh::SetEndEllipsis(bool value) {
    if (Has(cvEndEllipsis) && value == endEllipsis_) return;
    endEllipsis_ = value;
    Mark(cvEndEllipsis);
    Changed(false);
}

void TColumnEh::RefreshDefaultFont() const {
    // An assigned font is left alone; otherwise the font copies the grid font. FontChanged ignores
    // font changes while refreshingFont_ is set.
    if (Has(cvFont) || !font_) return;
    TDBGridEhCore* grid = Grid();
    const TCustomFont* def = grid ? grid->Host().GridFont() : nullptr;
    FollowFontEh(*font_, def, refreshingFont_);
}

TCustomFont* TColumnEh::Font() const {
    // Every read refreshes the font first, so an unassigned font tracks later changes to the grid
    // font.
    RefreshDefaultFont();
    return font_.get();
}

void TColumnEh::FontChanged(TObject*) {
    // Any other font change marks the font as assigned and lets the title refresh its own default
    // font.
    if (refreshingFont_) return;
    Mark(cvFont);
    if (title_) title_->RefreshDefaultFont();
    Changed(false);
}

bool TColumnEh::HighlightRequired() const {
    if (Has(cvHighlightRequired)) return highlightRequired_;
    TDBGridEhCore* grid = Grid();
    return grid ? grid->ColumnDefValues()->HighlightRequired() : false;
}

void TColumnEh::SetHighlightRequired(bool value) {
    if (Has(cvHighlightRequired) && value == highlightRequired_) return;
    highlightRequired_ = value;
    Mark(cvHighlightRequired);
    Changed(false);
}

TImeMode TColumnEh::ImeMode() const {
    if (Has(cvImeMode)) return imeMode_;
    TDBGridEhCore* grid = Grid();
    return grid ? grid->GridImeMode() : imeMode_;
}

void TColumnEh::SetImeMode(TImeMode value) {
    // The mode is marked when it is already assigned or when it differs from the current, possibly
    // followed, value. Setting the followed value on an unassigned column keeps it following.
    // Changed runs either way, and SetImeName below works the same way.
    if (Has(cvImeMode) || value != ImeMode()) {
        imeMode_ = value;
        Mark(cvImeMode);
    }
    Changed(false);
}

TImeName TColumnEh::ImeName() const {
    if (Has(cvImeName)) return imeName_;
    TDBGridEhCore* grid = Grid();
    return grid ? grid->GridImeName() : imeName_;
}

void TColumnEh::SetImeName(const TImeName& value) {
    if (Has(cvImeName) || value != ImeName()) {
        imeName_ = value;
        Mark(cvImeName);
    }
    Changed(false);
}

TTextLayout TColumnEh::Layout() const {
    if (Has(cvLayout)) return layout_;
    TDBGridEhCore* grid = Grid();
    return grid ? grid->ColumnDefValues()->Layout() : tlTop;
}

void TColumnEh::SetLayout(TTextLayout value) {
    if (Has(cvLayout) && value == layout_) return;
    layout_ = value;
    Mark(cvLayout);
    Changed(false);
}

String TColumnEh::LookupDisplayFields() const {
    // An unassigned value follows the lookup field's result field name.
    if (Has(cvLookupDisplayFields)) return lookupDisplayFields_;
    TField* field = Field();
    return field ? field->LookupResultField : String();
}

void TColumnEh::SetLookupDisplayFields(const String& value) {
    if (Has(cvLookupDisplayFields) || value != LookupDisplayFields()) {
        lookupDisplayFields_ = value;
        Mark(cvLookupDisplayFields);
    }
    Changed(false);
}

bool TColumnEh::ReadOnly() const {
    // An unassigned column is read-only when the grid or the field is.
    if (Has(cvReadOnly)) return readOnly_;
    TDBGridEhCore* grid = Grid();
    TField* field = Field();
    return (grid && grid->ReadOnly()) || (field && field->ReadOnly());
}

void TColumnEh::SetReadOnly(bool value) {
    TDBGridEhCore* grid = Grid();
    TField* field = Field();
    // As with Alignment, a non-stored column on an active data set writes the read-only state into
    // the field and stays unmarked.
    if (!stored_ && grid && grid->DataLink()->Active() && field) {
        field->SetReadOnly(value);
        Changed(false);
        return;
    }
    if (Has(cvReadOnly) && value == readOnly_) return;
    readOnly_ = value;
    Mark(cvReadOnly);
    Changed(false);
}

int TColumnEh::DefaultWidth() const {
    // The width fits the field's display width in characters: with ZeroWidth 8, Overhang 0 and
    // DisplayWidth 10, it is 8*10+0+4 = 84. Without a grid it is 64, and without a field it is the
    // grid's default column width.
    TDBGridEhCore* grid = Grid();
    if (!grid) return 64;
    if (TField* field = Field()) {
        const TGridFontMetricsEh m = grid->Host().FontMetrics(Font());
        return (m.ZeroWidth - m.Overhang) * field->DisplayWidth() + m.Overhang + 4;
    }
    return grid->Host().GridDefaultColWidth();
}

int TColumnEh::Width() const { return Has(cvWidth) ? width_ : DefaultWidth(); }

void TColumnEh::SetWidth(int value) {
    // A non-stored column first turns the pixel width back into the field's display width. With
    // AveCharWidth 8, Overhang 0 and ZeroWidth 8, a width of 84 gives (84+4-0-3)/8 = 10, the
    // inverse of DefaultWidth. When the grid takes its layout from the data link and the width is
    // unassigned, nothing more is stored, so the width keeps following the field.
    TDBGridEhCore* grid = Grid();
    if (!stored_ && grid) {
        TField* field = Field();
        if (grid->Host().HasWindow() && field) {
            const TGridFontMetricsEh m = grid->Host().FontMetrics(Font());
            if (m.ZeroWidth > 0)
                field->SetDisplayWidth((value + m.AveCharWidth / 2 - m.Overhang - 3) / m.ZeroWidth);
        }
        if (grid->LayoutFromDataLink() && !Has(cvWidth)) {
            Changed(false);
            return;
        }
    }
    // -1 is never stored, and an unassigned column given its default width stays unassigned. The
    // maximum applies before the minimum, so with minimum 50 and maximum 40, a width of 100
    // becomes 50.
    if ((Has(cvWidth) || value != DefaultWidth()) && value != -1) {
        width_ = value;
        Mark(cvWidth);
        if (maxWidth_ > 0 && width_ > maxWidth_) width_ = maxWidth_;
        if (width_ < minWidth_) width_ = minWidth_;
    }
    Changed(false);
}

bool TColumnEh::WordWrap() const {
    // When unassigned, string and memo fields wrap as long as the column belongs to a grid.
    if (Has(cvWordWrap)) return wordWrap_;
    TField* field = Field();
    return Grid() && field && IsStringLikeType(field->DataType());
}

void TColumnEh::SetWordWrap(bool value) {
    TDBGridEhCore* grid = Grid();
    // While the grid loads, the value is always marked, so a loaded value sticks even when it
    // matches the default.
    if (Has(cvWordWrap) || value != WordWrap() || (grid && grid->IsGridLoading())) {
        wordWrap_ = value;
        Mark(cvWordWrap);
    }
    Changed(false);
}

// Plain properties.

void TColumnEh::ChangeAutoFitColWidth(bool value) {
    // When the grid auto-fits column widths, outside loading and design, the width returns to the
    // auto-fit base.
    autoFitColWidth_ = value;
    TDBGridEhCore* grid = Grid();
    if (grid && grid->AutoFitColWidths() && !grid->IsGridLoading() && !grid->IsGridDesigning())
        SetWidth(autoFitBaseWidth_);
    Changed(false);
}

void TColumnEh::SetButtonStyle(TColumnButtonStyleEh value) {
    if (value == buttonStyle_) return;
    buttonStyle_ = value;
    Changed(false);
}

void TColumnEh::SetDisplayFormat(const String& value) {
    if (value == displayFormat_) return;
    displayFormat_ = value;
    Changed(false);
}

void TColumnEh::SetDropDownWidth(int value) {
    if (value == dropDownWidth_) return;
    dropDownWidth_ = value;
    Changed(false);
}

void TColumnEh::SetEditMask(const String& value) {
    if (value == editMask_) return;
    editMask_ = value;
    Changed(false);
}

void TColumnEh::SetHideDuplicates(bool value) {
    if (value == hideDuplicates_) return;
    hideDuplicates_ = value;
    Changed(false);
}

void TColumnEh::ChangeMaxWidth(int value) {
    // Lowering the maximum below the current width shrinks the column at once. A maximum of 0 or
    // less is not applied as a bound.
    maxWidth_ = value;
    if (value > 0 && Width() > value) SetWidth(value);
}

void TColumnEh::SetMinWidth(int value) {
    // Raising the minimum above the current width widens the column at once.
    minWidth_ = value;
    if (value > 0 && Width() < value) SetWidth(value);
}

void TColumnEh::SetNotInKeyListIndex(int value) {
    // This only repaints; the column is not reported as changed.
    if (value == notInKeyListIndex_) return;
    notInKeyListIndex_ = value;
    if (TDBGridEhCore* grid = Grid()) grid->Host().InvalidateGrid();
}

void TColumnEh::SetShowImageAndText(bool value) {
    if (value == showImageAndText_) return;
    showImageAndText_ = value;
    Changed(false);
}

void TColumnEh::SetVisible(bool value) {
    // Changed(true) reports the change for the whole collection rather than for this item alone.
    if (value == visible_) return;
    visible_ = value;
    Changed(true);
}

void TColumnEh::SetImageList(TComponent* value) {
    // FreeNotification has the image list tell the grid component when it is destroyed; the popup
    // menu below is registered the same way.
    imageList_ = value;
    if (TDBGridEhCore* grid = Grid()) {
        if (value && grid->Host().GridComponent()) value->FreeNotification(grid->Host().GridComponent());
        grid->Host().InvalidateGrid();
    }
}

void TColumnEh::SetPopupMenu(TComponent* value) {
    popupMenu_ = value;
    TDBGridEhCore* grid = Grid();
    if (value && grid && grid->Host().GridComponent()) value->FreeNotification(grid->Host().GridComponent());
}

void TColumnEh::SetOnGetCellParams(const TGetColCellParamsEventEh& value) {
    if (value == onGetCellParams_) return;
    onGetCellParams_ = value;
    if (TDBGridEhCore* grid = Grid()) grid->Host().InvalidateGrid();
}

TStrings* TColumnEh::KeyList() {
    // Created on first access. SetKeyList with null deletes the list again, and any other list is
    // copied in.
    if (!keyList_) keyList_ = std::make_unique<TStringList>();
    return keyList_.get();
}

void TColumnEh::SetKeyList(TStrings* value) {
    if (!value)
        keyList_.reset();
    else
        KeyList()->Assign(value);
    if (TDBGridEhCore* grid = Grid()) grid->Host().InvalidateGrid();
}

TStrings* TColumnEh::PickList() {
    if (!pickList_) pickList_ = std::make_unique<TStringList>();
    return pickList_.get();
}

void TColumnEh::SetPickList(TStrings* value) {
    if (!value)
        pickList_.reset();
    else
        PickList()->Assign(value);
}

TColumnFooterEh* TColumnEh::FooterForRow(int index) const {
    // Rows outside the footers collection, such as index 2 with two footers, use the single
    // footer_.
    if (index >= 0 && index < footers_->Count()) return footers_->Items(index);
    return footer_.get();
}

int TColumnEh::BoundedWidth(int tryWidth) const {
    // Clamps like SetWidth, maximum first and minimum second, so the minimum wins when the two
    // conflict. A bound of 0 or less is ignored.
    if (maxWidth_ > 0 && tryWidth > maxWidth_) tryWidth = maxWidth_;
    if (minWidth_ > 0 && tryWidth < minWidth_) tryWidth = minWidth_;
    return tryWidth;
}

int TColumnEh::EditButtonsWidth(int flatWidth, int scrollBarWidth) const {
    // Sums the visible edit buttons, each at its own width or, when that is 0 or less, at the flat
    // or scroll bar width, plus one pixel each in a flat grid. A default button is added for the
    // ellipsis, drop-down and up-down styles, and in auto style for pick list, lookup and key pick
    // list columns. Example: a flat grid, flatWidth 16, two zero-width buttons and an auto pick
    // list give 17+17+17 = 51.
    TDBGridEhCore* grid = Grid();
    const bool flat = grid && grid->Flat();
    int width = 0;
    for (int i = 0; i < editButtons_->Count(); ++i) {
        const TEditButtonEh* button = editButtons_->Items(i);
        if (!button->Visible()) continue;
        width += button->Width() > 0 ? button->Width() : (flat ? flatWidth : scrollBarWidth);
        if (flat) width += 1;
    }
    bool defaultButton = buttonStyle_ == cbsEllipsis || buttonStyle_ == cbsDropDown || buttonStyle_ == cbsUpDown;
    if (buttonStyle_ == cbsAuto) {
        const TColumnEhValueType kind = GetColumnType();
        defaultButton = kind == ctPickList || kind == ctLookupField || kind == ctKeyPickList;
    }
    if (defaultButton) width += (flat ? flatWidth : scrollBarWidth) + (flat ? 1 : 0);
    return width;
}

IColumnLookupGridEh* TColumnEh::LookupGrid() const {
    // The lookup grid is made on first use by the registered factory; with no factory the result
    // is null.
    if (!lookupGrid_ && ColumnLookupGridFactory()) lookupGrid_ = ColumnLookupGridFactory()(const_cast<TColumnEh*>(this));
    return lookupGrid_.get();
}

TDataSet* TColumnEh::LookupListDataSet() const {
    // The drop-down box's list source takes precedence over the field's lookup data set.
    if (TDataSource* source = dropDownBox_->ListSource())
        if (TDataSet* data = source->DataSet()) return data;
    TField* field = Field();
    return field ? field->LookupDataSet : nullptr;
}

bool TColumnEh::UseRightToLeftAlignment() const { return false; }  // the system is not right-to-left capable
bool TColumnEh::UseRightToLeftReading() const { return false; }

void TColumnEh::FillColCellParams(TColCellParamsEh* params) {
    // Row and column are -1 and the draw state is empty. Every other value is the column's current
    // one, so the text, image index and check state come from the field's current value.
    params->Row = -1;
    params->Col = -1;
    params->State = TGridDrawState();
    params->Font()->Assign(Font());
    params->Background = Color();
    params->Alignment = Alignment();
    params->ImageIndex = GetImageIndex();
    params->Text = DisplayText();
    params->CheckboxState = CheckboxState();
    params->ReadOnly = ReadOnly();
}

void TColumnEh::GetCellParams(bool editMode, TColCellParamsEh* params) {
    // Without an OnGetCellParams handler, the parameters stay as they are.
    if (onGetCellParams_) onGetCellParams_(this, editMode, params);
}

void TColumnEh::OptimizeWidth() {
    if (TDBGridEhCore* grid = Grid()) grid->Host().OptimizeColumnWidth(this);
}

void TColumnEh::EnsureFooterSum() {
    // Both the grid core and its host are asked to keep footer sums for this column.
    if (TDBGridEhCore* grid = Grid()) {
        grid->EnsureFooterSums(this);
        grid->Host().EnsureFooterSum(this);
    }
}

void TColumnEh::ResetToDefaults() {
    // The title is reset first. All assigned flags are cleared, so every followed property follows
    // again and the font is re-copied from the grid. Pick and key lists are deleted and the button
    // style goes back to auto. Changed reports the whole collection only when the font had been
    // assigned.
    title_->ResetToDefaults();
    const bool fontWas = Has(cvFont);
    assigned_ = TColumnEhValues();
    RefreshDefaultFont();
    pickList_.reset();
    buttonStyle_ = cbsAuto;
    Changed(fontWas);
    keyList_.reset();
}

void TColumnEh::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TColumnEh*>(source);
    if (!other) return inherited::Assign(source);
    // Resets first, so properties the source leaves unassigned end up unassigned here, then copies
    // only the source's assigned followed values. The field name comes before the others because
    // SetField on a non-stored column resets to defaults, which would wipe any earlier copies. The
    // collection update is ended both on success and on an exception.
    TCollection* collection = Collection();
    if (collection) collection->BeginUpdate();
    try {
        ResetToDefaults();
        SetFieldName(other->FieldName());
        if (other->Has(cvColor)) SetColor(other->color_);
        if (other->Has(cvWidth)) SetWidth(other->width_);
        if (other->Has(cvFont)) SetFont(other->font_.get());
        if (other->Has(cvImeMode)) SetImeMode(other->imeMode_);
        if (other->Has(cvImeName)) SetImeName(other->imeName_);
        if (other->Has(cvAlignment)) SetAlignment(other->alignment_);
        if (other->Has(cvReadOnly)) SetReadOnly(other->readOnly_);
        title_->Assign(other->title_.get());
        SetDropDownRows(other->dropDownRows_);
        SetButtonStyle(other->buttonStyle_);
        SetPickList(other->pickList_.get());
        SetPopupMenu(other->popupMenu_);
        autoFitBaseWidth_ = other->autoFitBaseWidth_;
        autoFitColWidth_ = other->autoFitColWidth_;
        if (other->Has(cvWordWrap)) SetWordWrap(other->wordWrap_);
        if (other->Has(cvEndEllipsis)) SetEndEllipsis(other->endEllipsis_);
        SetDropDownWidth(other->dropDownWidth_);
        if (other->Has(cvLookupDisplayFields)) SetLookupDisplayFields(other->lookupDisplayFields_);
        if (other->Has(cvAutoDropDown)) SetAutoDropDown(other->autoDropDown_);
        if (other->Has(cvAlwaysShowEditButton)) SetAlwaysShowEditButton(other->alwaysShowEditButton_);
        footer_->Assign(other->footer_.get());
        SetKeyList(other->keyList_.get());
        if (other->Has(cvCheckboxes)) SetCheckboxes(other->checkboxes_);
        increment_ = other->increment_;
        if (other->Has(cvToolTips)) SetToolTips(other->toolTips_);
        footers_->Assign(other->footers_.get());
        tag_ = other->tag_;
        SetVisible(other->visible_);
        SetImageList(other->imageList_);
        SetNotInKeyListIndex(other->notInKeyListIndex_);
        SetMinWidth(other->minWidth_);
        ChangeMaxWidth(other->maxWidth_);
        if (other->Has(cvDblClickNextVal)) SetDblClickNextVal(other->dblClickNextVal_);
        if (other->Has(cvDropDownSizing)) SetDropDownSizing(other->dropDownSizing_);
        if (other->Has(cvDropDownShowTitles)) SetDropDownShowTitles(other->dropDownShowTitles_);
        SetOnGetCellParams(other->onGetCellParams_);
        OnNotInList = other->OnNotInList;
        OnUpdateData = other->OnUpdateData;
        OnEditButtonClick = other->OnEditButtonClick;
        OnEditButtonDown = other->OnEditButtonDown;
        editButtons_->Assign(other->editButtons_.get());
        specRow_->Assign(other->specRow_.get());
        mruList_->Assign(other->mruList_.get());
        if (other->dropDownBox_) dropDownBox_->Assign(other->dropDownBox_.get());
        SetDisplayFormat(other->displayFormat_);
        SetEditMask(other->editMask_);
        SetShowImageAndText(other->showImageAndText_);
        SetHideDuplicates(other->hideDuplicates_);
        if (other->Has(cvLayout)) SetLayout(other->layout_);
        if (other->Has(cvHighlightRequired)) SetHighlightRequired(other->highlightRequired_);
        if (other->Has(cvBiDiMode)) SetBiDiMode(other->biDiMode_);
    } catch (...) {
        if (collection) collection->EndUpdate();
        throw;
    }
    if (collection) collection->EndUpdate();
}

bool TColumnEh::IsPropertyStored(const String& name) const {
    // A followed property is stored only when it is assigned and differs from what it would
    // follow, so a marked clWindow color in a column without a grid is not stored. Plain
    // properties are stored when they differ from their defaults, such as 7 drop-down rows or an
    // increment of 1. AutoFitColWidth and Visible are stored only when off, and names not listed
    // here are always stored.
    TDBGridEhCore* grid = Grid();
    auto is = [&](const char* n) { return SameText(name, n); };
    if (is("Alignment")) {
        if (!Has(cvAlignment)) return false;
        TField* field = Field();
        return alignment_ != (field ? field->Alignment() : taLeftJustify);
    }
    if (is("AlwaysShowEditButton"))
        return Has(cvAlwaysShowEditButton) &&
               alwaysShowEditButton_ != (grid ? grid->ColumnDefValues()->AlwaysShowEditButton() : false);
    if (is("AutoDropDown"))
        return Has(cvAutoDropDown) && autoDropDown_ != (grid ? grid->ColumnDefValues()->AutoDropDown() : false);
    if (is("AutoFitColWidth")) return !autoFitColWidth_;
    if (is("BiDiMode")) return Has(cvBiDiMode);
    if (is("ButtonStyle")) return buttonStyle_ != cbsAuto;
    if (is("Checkboxes")) return Has(cvCheckboxes);
    if (is("Color")) return Has(cvColor) && color_ != (grid ? grid->Host().GridColor() : clWindow);
    if (is("DblClickNextVal"))
        return Has(cvDblClickNextVal) &&
               dblClickNextVal_ != (grid ? grid->ColumnDefValues()->DblClickNextVal() : false);
    if (is("DisplayFormat")) return !displayFormat_.empty();
    if (is("DropDownRows")) return dropDownRows_ != 7;
    if (is("DropDownShowTitles"))
        return Has(cvDropDownShowTitles) &&
               dropDownShowTitles_ != (grid ? grid->ColumnDefValues()->DropDownShowTitles() : false);
    if (is("DropDownSizing"))
        return Has(cvDropDownSizing) &&
               dropDownSizing_ != (grid ? grid->ColumnDefValues()->DropDownSizing() : false);
    if (is("DropDownWidth")) return dropDownWidth_ != 0;
    if (is("EditMask")) return !editMask_.empty();
    if (is("EndEllipsis"))
        return Has(cvEndEllipsis) && endEllipsis_ != (grid ? grid->ColumnDefValues()->EndEllipsis() : false);
    if (is("FieldName")) return !fieldName_.empty();
    if (is("Font")) return Has(cvFont);
    if (is("HideDuplicates")) return hideDuplicates_;
    if (is("HighlightRequired"))
        return Has(cvHighlightRequired) &&
               highlightRequired_ != (grid ? grid->ColumnDefValues()->HighlightRequired() : false);
    if (is("ImeMode")) return Has(cvImeMode) && imeMode_ != (grid ? grid->GridImeMode() : imDontCare);
    if (is("ImeName")) return Has(cvImeName) && imeName_ != (grid ? grid->GridImeName() : TImeName());
    if (is("Increment")) return increment_ != 1.0;
    if (is("Layout")) return Has(cvLayout) && layout_ != (grid ? grid->ColumnDefValues()->Layout() : tlTop);
    if (is("LookupDisplayFields")) {
        TField* field = Field();
        return Has(cvLookupDisplayFields) && lookupDisplayFields_ != (field ? field->LookupResultField : String());
    }
    if (is("MaxWidth")) return maxWidth_ != 0;
    if (is("MinWidth")) return minWidth_ != 0;
    if (is("NotInKeyListIndex")) return notInKeyListIndex_ != -1;
    if (is("ReadOnly")) {
        TField* field = Field();
        const bool follow = (grid && grid->ReadOnly()) || (field && field->ReadOnly());
        return Has(cvReadOnly) && readOnly_ != follow;
    }
    if (is("ShowImageAndText")) return showImageAndText_;
    if (is("Tag")) return tag_ != 0;
    if (is("ToolTips")) return Has(cvToolTips) && toolTips_ != (grid ? grid->ColumnDefValues()->ToolTips() : false);
    if (is("Visible")) return !visible_;
    if (is("Width")) return Has(cvWidth) && width_ != DefaultWidth();
    if (is("WordWrap")) {
        TField* field = Field();
        return Has(cvWordWrap) && wordWrap_ != (grid && field && IsStringLikeType(field->DataType()));
    }
    if (is("KeyList")) return HasKeyList();
    if (is("PickList")) return HasPickList();
    return true;  // the owned objects are always stored
}
