/*
 * Implements the data side of the editors. TFieldDataLinkEh binds a control to one or more dataset
 * fields, or, with no data source and no field name, to a value it keeps itself. It reports
 * through its OnDataChange, OnEditingChange and OnUpdateData callbacks. Editing runs as Edit, then
 * the control's change marked with SetModified, then UpdateData, which calls OnUpdateData only
 * when something was modified; WriteFromCode runs that sequence for assignments made from code.
 * The free functions convert check-box states to and from values and fields, find and step combo
 * box items, and compute pixel layouts for check boxes, edit buttons and edit height without a
 * window.
 */
#include "DBCtrlsEh.h"

#include "Encoding.h"
#include "Lists.h"
#include "ToolCtrlsEh.h"

#include <algorithm>
#include <cmath>

namespace {

// Splits on ';' and keeps empty parts: the loop runs while start <= size, so "" gives one empty
// entry and "a;" gives "a" and "".
std::vector<String> SplitValues(const String& list) {
    std::vector<String> parts;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == String::npos) end = list.size();
        parts.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Case-insensitive match against any entry, e.g. "yes" is found in "True;Yes".
bool InList(const String& text, const String& list) {
    for (const String& entry : SplitValues(list))
        if (SameText(entry, text)) return true;
    return false;
}

}  // namespace

// ---- TFieldDataLinkEh -----------------------------------------------------------------------------

TFieldDataLinkEh::TFieldDataLinkEh() = default;

void TFieldDataLinkEh::UpdateDataIndependent() {
    // Independent means no data source and no field name; the link then keeps its own value_.
    const bool independent = !DataSource() && fieldName_.empty();
    if (independent == dataIndependent_) return;
    dataIndependent_ = independent;
    // A mode switch drops the kept value, and entering independent mode notifies the control so it
    // shows the empty value.
    value_ = Null();
    if (independent) DataChanged();
}

void TFieldDataLinkEh::SetFieldName(const String& value) {
    if (value == fieldName_) return;
    fieldName_ = value;
    UpdateDataIndependent();
    // The field lookup comes after the mode update, since UpdateField uses dataIndependent_ to
    // decide on editing.
    UpdateField();
}

void TFieldDataLinkEh::SetMultiFields(bool value) {
    if (value == multiFields_) return;
    multiFields_ = value;
    UpdateField();
}

void TFieldDataLinkEh::SetLinkDataSource(TDataSource* source) {
    SetDataSource(source);
    UpdateDataIndependent();
    UpdateField();
}

void TFieldDataLinkEh::DataChanged() {
    if (OnDataChange) OnDataChange(this);
}

void TFieldDataLinkEh::SetEditing(bool value) {
    if (value == editing_) return;
    editing_ = value;
    modified_ = false;
    if (OnEditingChange) OnEditingChange(this);
}

bool TFieldDataLinkEh::Edit() {
    if (dataIndependent_) {
        // Independent mode sets editing itself; bound mode asks the dataset, and in that mode only
        // UpdateField and EditingChanged change editing_.
        if (!editing_ && !ReadOnly()) SetEditing(true);
    } else if (CanModify()) {
        TDataLink::Edit();
    }
    return editing_;
}

bool TFieldDataLinkEh::CanModify() const {
    if (dataIndependent_) return !ReadOnly();
    // With several fields every one must be modifiable; with no field nothing can be modified.
    if (ReadOnly() || fields_.empty()) return false;
    return std::all_of(fields_.begin(), fields_.end(), [](const TField* f) { return f->CanModify(); });
}

// An independent link counts as active; a bound one needs an active dataset and a field.
bool TFieldDataLinkEh::LinkActive() const { return dataIndependent_ || (Active() && Field()); }

void TFieldDataLinkEh::Reset() {
    DataChanged();
    // Re-sends the current value through DataChanged and forgets the unsaved edit.
    modified_ = false;
}

void TFieldDataLinkEh::SetText(const String& text) {
    if (dataIndependent_) {
        value_ = Variant(text);
        DataChanged();
        return;
    }
    TField* field = Field();
    if (!field) return;
    // Memo fields take the raw string; other fields go through SetText and the field's own text
    // conversion.
    if (field->DataType() == ftMemo)
        field->SetAsString(text);
    else
        field->SetText(text);
}

void TFieldDataLinkEh::SetValue(const Variant& value) {
    if (dataIndependent_) {
        value_ = value;
        DataChanged();
        return;
    }
    // Several fields need an array with one element per field, e.g. two key fields take a
    // two-element array; Null or empty clears each field, and any other value raises
    // DatabaseError.
    if (fields_.size() > 1) {
        if (VarIsNull(value) || VarIsEmpty(value)) {
            for (TField* f : fields_) f->Clear();
            return;
        }
        if (!value.IsArray() || value.AsArray().size() != fields_.size())
            DatabaseError("The value of '" + fieldName_ + "' needs one element per field", DataSet());
        const std::vector<Variant>& parts = value.AsArray();
        for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i]->SetAsVariant(parts[i]);
        return;
    }
    if (TField* field = Field()) field->SetAsVariant(value);
}

void TFieldDataLinkEh::UpdateField() {
    // Rebuilt from scratch: empty unless the dataset is active and a field name is set; with
    // multiFields_ the name is resolved through GetFieldList, which may give several fields.
    fields_.clear();
    if (Active() && !fieldName_.empty()) {
        TDataSet* ds = DataSet();
        if (multiFields_) {
            ds->GetFieldList(fields_, fieldName_);
        } else if (TField* field = ds->FindField(fieldName_)) {
            fields_.push_back(field);
        }
    }
    // Bound editing holds only while the dataset is editing and every field can be modified.
    if (!dataIndependent_) SetEditing(TDataLink::Editing() && CanModify());
    DataChanged();
}

void TFieldDataLinkEh::ActiveChanged() {
    UpdateField();
    if (OnActiveChange) OnActiveChange(this);
}

void TFieldDataLinkEh::EditingChanged() {
    if (!dataIndependent_) SetEditing(TDataLink::Editing() && CanModify());
}

void TFieldDataLinkEh::FocusControl(TField** field) {
    if (!field || !*field) return;
    // Fields this link does not hold are ignored; when the handler reports focus, the caller's
    // pointer is cleared to show it was handled.
    if (std::find(fields_.begin(), fields_.end(), *field) == fields_.end()) return;
    bool focused = false;
    if (OnFocusControl) OnFocusControl(*field, focused);
    if (focused) *field = nullptr;
}

void TFieldDataLinkEh::LayoutChanged() { UpdateField(); }

void TFieldDataLinkEh::RecordChanged(TField* field) {
    // A null field stands for the whole record; a change to a field this link does not hold is
    // ignored.
    if (field && std::find(fields_.begin(), fields_.end(), field) == fields_.end()) return;
    DataChanged();
    modified_ = false;
}

void TFieldDataLinkEh::UpdateData() {
    if (dataIndependent_) {
        if (modified_ && OnUpdateData) OnUpdateData(this);
        // Independent mode ends editing when the data is written; bound mode leaves editing_ to
        // the dataset notifications.
        editing_ = false;
    } else if (modified_ && Field()) {
        if (OnUpdateData) OnUpdateData(this);
    }
    modified_ = false;
}

void TFieldDataLinkEh::DisabledStateChanged(bool enabled) {
    // Disabling empties the field list; enabling looks the fields up again.
    if (enabled)
        UpdateField();
    else
        fields_.clear();
}

void TFieldDataLinkEh::WriteFromCode(const std::function<void()>& assign, bool posting) {
    // Bound links enter edit mode before the assignment; independent links do not, so editing_
    // stays as it was.
    if (!DataIndependent()) Edit();
    assign();
    SetModified();
    // While posting, UpdateData is not called here; otherwise, if it throws, Reset restores the
    // shown value before the exception is rethrown.
    if (posting) return;
    try {
        UpdateData();
    } catch (...) {
        Reset();
        throw;
    }
}

// ---- Check box values -------------------------------------------------------------------------------

TCheckBoxState CheckBoxStateOfValue(const Variant& value) {
    // Null, empty and arrays are grayed; only a Boolean variant gives checked or unchecked, and a
    // failed read falls back to grayed.
    if (VarIsNull(value) || VarIsEmpty(value) || value.IsArray()) return cbGrayed;
    try {
        if (VarType(value) == varBoolean) return value.AsBoolean() ? cbChecked : cbUnchecked;
    } catch (const Exception&) {
    }
    return cbGrayed;
}

TCheckBoxState CheckBoxStateOfField(const TField* field, const String& valueChecked, const String& valueUnchecked) {
    if (!field || field->IsNull()) return cbGrayed;
    if (field->DataType() == ftBoolean) return field->AsBoolean() ? cbChecked : cbUnchecked;
    const String text = field->Text();
    // Non-Boolean fields match their text against the ';' lists, the checked list first, so text
    // in both lists counts as checked and unmatched text is grayed.
    if (InList(text, valueChecked)) return cbChecked;
    if (InList(text, valueUnchecked)) return cbUnchecked;
    return cbGrayed;
}

void PostCheckBoxState(TField* field, TCheckBoxState state, const String& valueChecked, const String& valueUnchecked) {
    if (!field) return;
    if (state == cbGrayed) {
        field->Clear();
    } else if (field->DataType() == ftBoolean) {
        field->SetAsBoolean(state == cbChecked);
    } else {
        // Writes the first entry of the list, e.g. "Y;Yes;1" writes "Y"; an empty list writes
        // empty text.
        field->SetText(SplitValues(state == cbChecked ? valueChecked : valueUnchecked).front());
    }
}

Variant CheckBoxStateValue(TCheckBoxState state) {
    if (state == cbGrayed) return Null();
    return Variant(state == cbChecked);
}

TCheckBoxState NextCheckBoxState(TCheckBoxState state, bool allowGrayed) {
    switch (state) {
    // Without gray the cycle is unchecked, checked, unchecked; with gray it is unchecked, grayed,
    // checked, unchecked.
    case cbUnchecked: return allowGrayed ? cbGrayed : cbChecked;
    case cbChecked: return cbUnchecked;
    case cbGrayed: return cbChecked;
    }
    return cbChecked;
}

TCheckBoxLayoutEh LayoutCheckBox(TSize client, TSize box, TSize caption, bool boxAtRight) {
    constexpr int kGap = 5;
    TCheckBoxLayoutEh layout;
    // Box and caption are both centred vertically, e.g. client height 21 and box 13 give a top of
    // (21-13)/2 = 4.
    const int boxTop = (client.cy - box.cy) / 2;
    const int boxLeft = boxAtRight ? client.cx - box.cx : 0;
    layout.Box = Bounds(boxLeft, boxTop, box.cx, box.cy);
    const int captionTop = (client.cy - caption.cy) / 2;
    // A 5-pixel gap separates box and caption; e.g. client width 100, box 13, caption 40, box at
    // right: box at 87, caption at 87-5-40 = 42.
    const int captionLeft = boxAtRight ? boxLeft - kGap - caption.cx : boxLeft + box.cx + kGap;
    layout.Caption = Bounds(captionLeft, captionTop, caption.cx, caption.cy);
    return layout;
}

bool CheckBoxBorderActive(bool mouseOver, bool focused, bool alwaysShowBorder, bool paintCopy) {
    // A painted copy never shows the active border, whatever the other flags say.
    return !paintCopy && (mouseOver || focused || alwaysShowBorder);
}

// ---- Combo box values -------------------------------------------------------------------------------

int ComboUsableCount(const TStrings* items, const TStrings* keyItems) {
    const int count = items ? items->Count() : 0;
    // With key items only items that also have a key are usable, e.g. 5 items and 3 keys give 3.
    if (keyItems && keyItems->Count() > 0) return std::min(count, keyItems->Count());
    return count;
}

int ComboIndexOfKey(const TStrings* items, const TStrings* keyItems, const Variant& value) {
    // The key is compared as text; a key found beyond the usable count gives -1.
    if (!keyItems || VarIsNull(value) || VarIsEmpty(value) || value.IsArray()) return -1;
    const int index = keyItems->IndexOf(VarToStr(value));
    return index >= 0 && index < ComboUsableCount(items, keyItems) ? index : -1;
}

int ComboLocate(const TStrings* items, int usableCount, const String& text, bool partial) {
    if (!items) return -1;
    const int count = std::min(usableCount, items->Count());
    for (int i = 0; i < count; ++i) {
        const String item = items->Get(i);
        if (partial) {
            // Partial matching compares the item's prefix of the text's length case-insensitively;
            // the first match in item order wins, so empty text matches item 0.
            if (item.size() >= text.size() && SameText(item.substr(0, text.size()), text)) return i;
        } else if (SameText(item, text)) {
            return i;
        }
    }
    return -1;
}

int ComboStep(int index, int usableCount, bool forward) {
    // Examples with 4 usable items: forward from 3 stays 3 and from -1 goes to 0; backward from -1
    // goes to 3 and from 0 stays 0.
    if (usableCount <= 0) return index;
    if (forward) return index < usableCount - 1 ? index + 1 : index;
    if (index < 0) return usableCount - 1;
    return index > 0 ? index - 1 : index;
}

int ComboDropDownWidth(int boxWidth, int controlWidth, int widestText, int imageWidth) {
    int width;
    // -1 sizes to the widest text plus 5, plus the image width and 4 when there is an image, e.g.
    // 80 + 5 + 16 + 4 = 105; a positive value is used as is, 0 or another negative takes the
    // control's width; the result is never narrower than the control.
    if (boxWidth == -1)
        width = widestText + 5 + (imageWidth > 0 ? imageWidth + 4 : 0);
    else if (boxWidth > 0)
        width = boxWidth;
    else
        width = controlWidth;
    return std::max(width, controlWidth);
}

int LayoutEditButtons(const std::vector<TEditButtonSlotEh>& buttons, int clientWidth, int clientHeight, bool flat,
                      bool rightToLeft, int flatWidth, int scrollWidth, std::vector<TEditButtonPlaceEh>& places) {
    // places matches buttons index for index; hidden buttons keep a default place.
    places.assign(buttons.size(), TEditButtonPlaceEh{});
    int smallest = clientHeight;
    bool anyVisible = false;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        TEditButtonPlaceEh& place = places[i];
        if (!buttons[i].Visible) continue;
        // The button's own width, else the flat or scroll-bar width depending on the style.
        place.Width = buttons[i].Width > 0 ? buttons[i].Width : flat ? flatWidth : scrollWidth;
        place.Height = clientHeight;
        // When 1.5 times the width, rounded, is below the client height, the standard height for
        // that width is used; e.g. width 16 in a 30-high client: 24 < 30.
        if (static_cast<int>(std::nearbyint(place.Width * 3.0 / 2.0)) < clientHeight)
            place.Height = StandardEditButtonHeight(place.Width, flat);
        // smallest ends as the least height among the visible buttons, and every button with a
        // width gets it so they line up.
        smallest = anyVisible ? std::min(smallest, place.Height) : place.Height;
        anyVisible = true;
    }
    int total = 0;
    // The main button (index 0) innermost: the collection's last button is placed first.
    std::vector<std::size_t> outerFirst;
    // Order: the last index down to 1, then 0; with 3 buttons that is 2, 1, 0.
    for (std::size_t i = buttons.size(); i-- > 1;) outerFirst.push_back(i);
    if (!buttons.empty()) outerFirst.push_back(0);
    for (std::size_t i : outerFirst) {
        TEditButtonPlaceEh& place = places[i];
        place.Height = place.Width > 0 ? smallest : 0;
        // Buttons stack inward from the right edge, or from the left in right-to-left; e.g. client
        // width 100, two non-flat buttons 16 wide: button 1 at 84, button 0 at 68.
        place.Left = rightToLeft ? total : clientWidth - total - place.Width;
        total += place.Width;
        if (flat && place.Width > 0) {
            // A flat button gets a one-pixel separator on its inner side, which adds 1 to the
            // total.
            place.SeparatorLeft = rightToLeft ? place.Left + place.Width : place.Left - 1;
            ++total;
        }
    }
    // The width the buttons take from the client, separators included.
    return total;
}

int DBEditAutoHeight(int textHeight, int imageHeight, bool useImageHeight, int borderHeight, bool ctl3D, bool flat) {
    const int content = useImageHeight && imageHeight > textHeight ? imageHeight : textHeight;
    // Border multiplier: 8 for 3D and not flat, 4 for flat and not 3D, else 6; e.g. text 13,
    // border 1, 3D: 13 + 8 = 21.
    const int factor = ctl3D && !flat ? 8 : !ctl3D && flat ? 4 : 6;
    return content + borderHeight * factor;
}
