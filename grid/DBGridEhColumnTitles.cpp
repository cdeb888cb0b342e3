// The column titles of the data grid and their sort markers.
#include "DBGridEhColumns.h"

#include "DBGridEhCore.h"
#include "Encoding.h"
#include "FormReader.h"
#include "FormWriter.h"
#include "FormatSettings.h"
#include "TypeRegistry.h"

#include <algorithm>
#include <cmath>

// ---- TColumnTitleEh -------------------------------------------------------------------------------

TColumnTitleEh::TColumnTitleEh(TColumnEh* column) : column_(column), font_(NewFont()) {
    RefreshDefaultFont();
    font_->OnChange = Event<&TColumnTitleEh::FontChanged>(this);
}

TColumnTitleEh::~TColumnTitleEh() = default;

TDBGridEhCore* TColumnTitleEh::Grid() const { return column_ ? column_->Grid() : nullptr; }

TColumnDefValuesEh* TColumnTitleEh::DefValues() const {
    TDBGridEhCore* grid = Grid();
    return grid ? grid->ColumnDefValues() : nullptr;
}

void TColumnTitleEh::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TColumnTitleEh*>(source);
    // Each style value is copied only when the source column marks it as assigned. The hint, image
    // index, sort index and sort marker are always copied, and the index is set before the marker.
    if (!other) return inherited::Assign(source);
    const TColumnEh* from = other->column_;
    if (from && from->Has(cvTitleAlignment)) SetAlignment(other->alignment_);
    if (from && from->Has(cvTitleColor)) SetColor(other->color_);
    if (from && from->Has(cvTitleCaption)) SetCaption(other->caption_);
    if (from && from->Has(cvTitleFont)) SetFont(other->font_.get());
    hint_ = other->hint_;
    SetImageIndex(other->imageIndex_);
    if (from && from->Has(cvTitleOrientation)) SetOrientation(other->orientation_);
    SetSortIndex(other->sortIndex_);
    SetSortMarker(other->sortMarker_);
    if (from && from->Has(cvTitleButton)) SetTitleButton(other->titleButton_);
    if (from && from->Has(cvTitleEndEllipsis)) SetEndEllipsis(other->endEllipsis_);
    if (from && from->Has(cvTitleToolTips)) SetToolTips(other->toolTips_);
}

TAlignment TColumnTitleEh::Alignment() const {
    // Every title getter follows the same pattern. It returns the title's own value when the
    // column marks that value assigned, otherwise the grid's default title values, otherwise a
    // fixed constant.
    if (column_->Has(cvTitleAlignment)) return alignment_;
    TColumnDefValuesEh* dv = DefValues();
    return dv ? dv->Title()->Alignment() : taLeftJustify;
}

void TColumnTitleEh::SetAlignment(TAlignment value) {
    if (column_->Has(cvTitleAlignment) && value == alignment_) return;
    alignment_ = value;
    column_->Mark(cvTitleAlignment);
    column_->Changed(false);
}

String TColumnTitleEh::Caption() const {
    if (column_->Has(cvTitleCaption)) return caption_;
    if (TField* field = column_->Field()) return field->DisplayName();
    return column_->FieldName();
}

void TColumnTitleEh::SetCaption(const String& value) {
    TDBGridEhCore* grid = Grid();
    TField* field = column_->Field();
    // On a column that is not stored, while the data link is active, the caption is written to the
    // field's DisplayLabel instead. Caption() then returns it through DisplayName, and caption_
    // stays unassigned.
    if (!column_->Stored() && grid && grid->DataLink()->Active() && field) {
        field->SetDisplayLabel(value);
        column_->Changed(false);
        return;
    }
    if (column_->Has(cvTitleCaption) && value == caption_) return;
    caption_ = value;
    column_->Mark(cvTitleCaption);
    column_->Changed(false);
}

// A caption is stored only when it is assigned and differs from the field's display name or field
// name that would show anyway.
bool TColumnTitleEh::IsCaptionStored() const {
    if (!column_->Has(cvTitleCaption)) return false;
    if (TField* field = column_->Field()) return caption_ != field->DisplayName();
    return caption_ != column_->FieldName();
}

TColor TColumnTitleEh::Color() const {
    if (column_->Has(cvTitleColor)) return color_;
    TColumnDefValuesEh* dv = DefValues();
    return dv ? dv->Title()->Color() : clBtnFace;
}

void TColumnTitleEh::SetColor(TColor value) {
    if (column_->Has(cvTitleColor) && value == color_) return;
    color_ = value;
    column_->Mark(cvTitleColor);
    column_->Changed(false);
}

bool TColumnTitleEh::EndEllipsis() const {
    if (column_->Has(cvTitleEndEllipsis)) return endEllipsis_;
    TColumnDefValuesEh* dv = DefValues();
    return dv ? dv->Title()->EndEllipsis() : false;
}

void TColumnTitleEh::SetEndEllipsis(bool value) {
    if (column_->Has(cvTitleEndEllipsis) && value == endEllipsis_) return;
    endEllipsis_ = value;
    column_->Mark(cvTitleEndEllipsis);
    column_->Changed(false);
}

void TColumnTitleEh::RefreshDefaultFont() const {
    if (column_ && column_->Has(cvTitleFont)) return;
    TDBGridEhCore* grid = Grid();
    // This follows the same scheme as the footer font, but with the grid's TitleFont.
    const TCustomFont* def = grid ? grid->TitleFont() : (column_ && column_->font_ ? column_->Font() : nullptr);
    FollowFontEh(*font_, def, refreshingFont_);
}

TCustomFont* TColumnTitleEh::Font() const {
    RefreshDefaultFont();
    return font_.get();
}

void TColumnTitleEh::FontChanged(TObject*) {
    if (refreshingFont_) return;
    column_->Mark(cvTitleFont);
    column_->Changed(true);
}

void TColumnTitleEh::SetImageIndex(int value) {
    if (value == imageIndex_) return;
    imageIndex_ = value;
    // An image changes the title's layout, so the columns are laid out again instead of only
    // repainting.
    if (TDBGridEhCore* grid = Grid()) grid->RelayoutColumns();
}

TTextOrientationEh TColumnTitleEh::Orientation() const {
    if (column_->Has(cvTitleOrientation)) return orientation_;
    TColumnDefValuesEh* dv = DefValues();
    return dv ? dv->Title()->Orientation() : tohHorizontal;
}

void TColumnTitleEh::SetOrientation(TTextOrientationEh value) {
    if (column_->Has(cvTitleOrientation) && value == orientation_) return;
    orientation_ = value;
    column_->Mark(cvTitleOrientation);
    column_->Changed(false);
}

bool TColumnTitleEh::TitleButton() const {
    if (column_->Has(cvTitleButton)) return titleButton_;
    TColumnDefValuesEh* dv = DefValues();
    return dv ? dv->Title()->TitleButton() : false;
}

void TColumnTitleEh::SetTitleButton(bool value) {
    if (column_->Has(cvTitleButton) && value == titleButton_) return;
    titleButton_ = value;
    column_->Mark(cvTitleButton);
    column_->Changed(false);
}

bool TColumnTitleEh::ToolTips() const {
    if (column_->Has(cvTitleToolTips)) return toolTips_;
    TColumnDefValuesEh* dv = DefValues();
    return dv ? dv->Title()->ToolTips() : false;
}

void TColumnTitleEh::SetToolTips(bool value) {
    // Only the value and its flag are recorded; no column change is sent.
    if (!column_->Has(cvTitleToolTips) || value != toolTips_) {
        toolTips_ = value;
        column_->Mark(cvTitleToolTips);
    }
}

void TColumnTitleEh::ResetToDefaults() {
    const bool fontAssigned = column_->Has(cvTitleFont);
    for (TColumnEhAssignedValue v : {cvTitleColor, cvTitleCaption, cvTitleAlignment, cvTitleFont, cvTitleButton,
                                     cvTitleEndEllipsis, cvTitleToolTips, cvTitleOrientation})
        column_->assigned_.Exclude(v);
    // The caption text is cleared as well, so a later assignment starts empty.
    caption_.clear();
    RefreshDefaultFont();
    column_->Changed(fontAssigned);
}

// Sort markers.

void TColumnTitleEh::ChangeSortMarker(TSortMarkerEh value) {
    if (value == sortMarker_) return;
    sortMarker_ = value;
    TDBGridColumnsEh* columns = column_->Columns();
    TDBGridEhCore* grid = Grid();
    if (!columns || !grid) {
        column_->Changed(false);
        return;
    }
    // While the columns are being updated, only the marker changes; the sort index and the
    // sorted-column list are left as they are.
    if (columns->UpdateCount() > 0) return;
    TColumnsEhList* list = grid->SortMarkedColumnList();
    // In multi-sort mode a newly marked column takes the next index. For example, with indices 1
    // and 2 in use it gets 3. Unmarking shifts higher indices down, so removing 2 from 1, 2, 3
    // turns 3 into 2. Switching between up and down keeps the index.
    if (grid->OptionsEh().Contains(dghMultiSortMarking)) {
        if (value != smNoneEh && sortIndex_ == 0) {
            int marked = 0;
            for (int i = 0; i < columns->Count(); ++i)
                if (columns->ColumnAt(i)->Title()->sortIndex_ != 0) ++marked;
            sortIndex_ = marked + 1;
            list->Add(column_);
        } else if (value == smNoneEh && sortIndex_ != 0) {
            for (int i = 0; i < columns->Count(); ++i) {
                TColumnTitleEh* other = columns->ColumnAt(i)->Title();
                if (other != this && other->sortIndex_ > sortIndex_) --other->sortIndex_;
            }
            list->Remove(column_);
            sortIndex_ = 0;
        }
    } else {
        // In single-sort mode every other marked column is unmarked first, each through this same
        // method. Then this column becomes the only entry, with index 1.
        if (value != smNoneEh) {
            for (int i = 0; i < columns->Count(); ++i) {
                TColumnTitleEh* other = columns->ColumnAt(i)->Title();
                if (other != this && other->sortMarker_ != smNoneEh) other->ChangeSortMarker(smNoneEh);
            }
            sortIndex_ = 1;
            list->Clear();
            list->Add(column_);
        } else {
            sortIndex_ = 0;
            list->Clear();
        }
    }
    column_->Changed(false);
}

void TColumnTitleEh::ChangeSortIndex(int value) {
    // Negative values become 0. Without columns or a grid, or during an update, the value is
    // stored as it is.
    if (value < 0) value = 0;
    if (value == sortIndex_) return;
    TDBGridColumnsEh* columns = column_->Columns();
    TDBGridEhCore* grid = Grid();
    if (!columns || !grid || columns->UpdateCount() > 0) {
        sortIndex_ = value;
        return;
    }
    // On a marked column the index is swapped with the column that holds the wanted index. For
    // example, with A=1 and B=2, setting A to 2 gives B=1 and A=2, and their list entries are
    // exchanged. An index no column holds, or 0, changes nothing.
    if (sortMarker_ == smNoneEh || value == 0) return;
    TColumnEh* holder = nullptr;
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* c = columns->ColumnAt(i);
        if (c != column_ && c->Title()->sortIndex_ == value) {
            holder = c;
            break;
        }
    }
    if (!holder) return;
    holder->Title()->sortIndex_ = sortIndex_;
    sortIndex_ = value;
    TColumnsEhList* list = grid->SortMarkedColumnList();
    const int mine = list->IndexOf(column_);
    const int theirs = list->IndexOf(holder);
    if (mine >= 0 && theirs >= 0) list->Exchange(mine, theirs);
    column_->Changed(false);
}

void TColumnTitleEh::ToggleSortMarker(bool ctrlHeld) {
    // Without Ctrl, every other column loses its marker first, so the click leaves a single sort.
    if (!ctrlHeld) {
        if (TDBGridColumnsEh* columns = column_->Columns())
            for (int i = 0; i < columns->Count(); ++i) {
                TColumnTitleEh* other = columns->ColumnAt(i)->Title();
                if (other != this && other->sortMarker_ != smNoneEh) other->ChangeSortMarker(smNoneEh);
            }
    }
    switch (sortMarker_) {
    case smNoneEh: ChangeSortMarker(smDownEh); break;
    case smDownEh: ChangeSortMarker(smUpEh); break;
    // The marker cycles from none to down to up. From up it goes to none with Ctrl held, otherwise
    // back to down.
    case smUpEh: ChangeSortMarker(ctrlHeld ? smNoneEh : smDownEh); break;
    }
}

// The area needs 16 for the marker, plus digitsWidth once two or more columns are sorted. It takes
// that amount if it fits in columnWidth minus 4, otherwise 14 less, otherwise 0. For example, a
// wanted width of 24 in a 20-wide column gives 10, and in a 10-wide column gives 0.
int TColumnTitleEh::SortAreaWidth(int columnWidth, int digitsWidth) const {
    if (sortIndex_ == 0) return 0;
    int wanted = 16;
    TDBGridEhCore* grid = Grid();
    if (grid && grid->SortMarkedColumnList()->Count() >= 2) wanted += digitsWidth;
    if (wanted <= columnWidth - 4) return wanted;
    if (wanted - 14 <= columnWidth - 4) return wanted - 14;
    return 0;
}
