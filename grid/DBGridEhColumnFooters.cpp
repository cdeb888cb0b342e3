// The column footers of the data grid.
#include "DBGridEhColumns.h"

#include "DBGridEhCore.h"
#include "Encoding.h"
#include "FormReader.h"
#include "FormWriter.h"
#include "FormatSettings.h"
#include "TypeRegistry.h"

#include <algorithm>
#include <cmath>

// ---- Footers --------------------------------------------------------------------------------------

TColumnFooterEh::TColumnFooterEh(TCollection* collection) : TCollectionItem(collection) {
    // A footer made by a TColumnFootersEh takes that collection's column. Any other collection
    // leaves column_ as initialised.
    if (auto* footers = dynamic_cast<TColumnFootersEh*>(collection)) column_ = footers->Column();
    Init();
}

TColumnFooterEh::TColumnFooterEh(TColumnEh* column) : TCollectionItem(nullptr), column_(column) { Init(); }

// The font copies its defaults before OnChange is hooked, so this first refresh does not mark the
// footer's font as assigned.
void TColumnFooterEh::Init() {
    font_ = NewFont();
    RefreshDefaultFont();
    font_->OnChange = Event<&TColumnFooterEh::FontChanged>(this);
}

// Both the grid's aggregate for this footer and the host's reference to it are dropped. This
// happens only while the footer is still attached to a grid.
TColumnFooterEh::~TColumnFooterEh() {
    // The aggregate item goes with its footer.
    if (column_)
        if (TDBGridEhCore* grid = column_->Grid()) {
            grid->ReleaseFooterSum(this);
            grid->Host().FooterDestroying(this);
        }
}

// Alignment, color, font and tooltips are copied only where the source had assigned them, so
// unassigned values keep following the defaults. The remaining values always pass through their
// setters.
void TColumnFooterEh::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TColumnFooterEh*>(source);
    if (!other) return inherited::Assign(source);
    if (other->alignmentAssigned_) SetAlignment(other->alignment_);
    if (other->colorAssigned_) SetColor(other->color_);
    if (other->fontAssigned_) SetFont(other->font_.get());
    if (other->toolTipsAssigned_) SetToolTips(other->toolTips_);
    SetDisplayFormat(other->displayFormat_);
    SetEndEllipsis(other->endEllipsis_);
    SetFieldName(other->fieldName_);
    SetValue(other->value_);
    SetValueType(other->valueType_);
    SetWordWrap(other->wordWrap_);
}

void TColumnFooterEh::ColumnChanged(bool allItems) {
    if (column_) column_->Changed(allItems);
}

TAlignment TColumnFooterEh::Alignment() const {
    if (alignmentAssigned_) return alignment_;
    if (column_)
        if (TField* field = column_->Field()) return field->Alignment();
    return taLeftJustify;
}

void TColumnFooterEh::SetAlignment(TAlignment value) {
    if (alignmentAssigned_ && value == alignment_) return;
    alignment_ = value;
    alignmentAssigned_ = true;
    ColumnChanged(false);
}

TColor TColumnFooterEh::Color() const {
    if (colorAssigned_) return color_;
    TDBGridEhCore* grid = column_ ? column_->Grid() : nullptr;
    return grid ? grid->FooterColor() : clWindow;
}

void TColumnFooterEh::SetColor(TColor value) {
    if (colorAssigned_ && value == color_) return;
    color_ = value;
    colorAssigned_ = true;
    ColumnChanged(false);
}

void TColumnFooterEh::SetDisplayFormat(const String& value) {
    if (value == displayFormat_) return;
    displayFormat_ = value;
    ColumnChanged(false);
}

void TColumnFooterEh::SetEndEllipsis(bool value) {
    if (value == endEllipsis_) return;
    endEllipsis_ = value;
    ColumnChanged(false);
}

// The field name and the value type decide the footer's aggregate, so the column re-checks its
// footer sum after either one changes.
void TColumnFooterEh::SetFieldName(const String& value) {
    if (value == fieldName_) return;
    fieldName_ = value;
    if (column_) column_->EnsureFooterSum();
    ColumnChanged(false);
}

// An unassigned font follows the grid's FooterFont, or, with no grid, the column's own font if it
// has one. refreshingFont_ is passed along so FontChanged can tell this copy apart from a user's
// change.
void TColumnFooterEh::RefreshDefaultFont() const {
    if (fontAssigned_) return;
    TDBGridEhCore* grid = column_ ? column_->Grid() : nullptr;
    const TCustomFont* def = grid ? grid->FooterFont() : (column_ && column_->font_ ? column_->Font() : nullptr);
    FollowFontEh(*font_, def, refreshingFont_);
}

TCustomFont* TColumnFooterEh::Font() const {
    // Refreshing on every read keeps an unassigned footer font in step with the grid's current
    // footer font.
    RefreshDefaultFont();
    return font_.get();
}

// A change made outside a refresh fixes the font as the footer's own. ColumnChanged(true) is used
// because the change affects more than this one value.
void TColumnFooterEh::FontChanged(TObject*) {
    if (refreshingFont_) return;
    fontAssigned_ = true;
    ColumnChanged(true);
}

bool TColumnFooterEh::ToolTips() const {
    if (toolTipsAssigned_) return toolTips_;
    TDBGridEhCore* grid = column_ ? column_->Grid() : nullptr;
    return grid ? grid->ColumnDefValues()->Footer()->ToolTips() : false;
}

void TColumnFooterEh::SetToolTips(bool value) {
    // Only the value and its assigned flag are recorded; unlike the other setters, this one sends
    // no column change.
    if (!toolTipsAssigned_ || value != toolTips_) {
        toolTips_ = value;
        toolTipsAssigned_ = true;
    }
}

void TColumnFooterEh::SetValue(const String& value) {
    if (value == value_) return;
    value_ = value;
    ColumnChanged(false);
}

void TColumnFooterEh::SetValueType(TFooterValueType value) {
    if (value == valueType_) return;
    valueType_ = value;
    if (column_) column_->EnsureFooterSum();
    ColumnChanged(false);
}

void TColumnFooterEh::SetWordWrap(bool value) {
    if (value == wordWrap_) return;
    wordWrap_ = value;
    ColumnChanged(false);
}

void TColumnFooterEh::ResetToDefaults() {
    const bool fontWas = fontAssigned_;
    // All four assigned flags are cleared, which makes alignment, color, font and tooltips fall
    // back to their defaults. A wide change is reported only if the font had been assigned before.
    alignmentAssigned_ = colorAssigned_ = fontAssigned_ = toolTipsAssigned_ = false;
    RefreshDefaultFont();
    ColumnChanged(fontWas);
}

TColumnFootersEh::TColumnFootersEh(TColumnEh* column)
    : TCollection(TCollectionItemClass::Of<TColumnFooterEh>()), column_(column) {}

TPersistent* TColumnFootersEh::GetOwner() const { return column_; }

// Any change to a footer item re-checks the column's footer sum before repainting.
void TColumnFootersEh::Update(TCollectionItem*) {
    if (column_) {
        column_->EnsureFooterSum();
        column_->ColumnChanged(false);
    }
}
