// A grid column's values and texts: its kind, display text, image, check box, writing and stepping.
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

// Only these field types count as numeric. NextValue steps a plain column by arithmetic only when
// its field has one of these types, so stepping leaves other types, such as dates or strings,
// unchanged.
bool IsNumericType(TFieldType type) {
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
        return true;
    default:
        return false;
    }
}

// A key-list line: several values separated by ';'.
bool KeyLineMatches(const String& line, const String& text) {
    // Compares each ';'-separated piece of the line with the text, ignoring case, and stops at the
    // first match. For the line "Y;yes;1" and the text "YES", the second piece matches. The loop
    // runs while start is at most the line length, so an empty line or a trailing ';' yields one
    // empty piece, and an empty text matches it. After the last piece, start moves past the end
    // and the loop stops.
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t end = line.find(';', start);
        if (end == String::npos) end = line.size();
        if (SameText(line.substr(start, end - start), text)) return true;
        start = end + 1;
    }
    return false;
}

// SetCheckboxState writes only this first piece of a key line. For "Y;yes;1" it stores "Y", while
// CheckboxState accepts any of the three.
String FirstKeyValue(const String& line) {
    const std::size_t end = line.find(';');
    return end == String::npos ? line : line.substr(0, end);
}

}  // namespace

// ---- TColumnEh: values ----------------------------------------------------------------------------


TColumnEhValueType TColumnEh::GetColumnType() const {
    // The checks run in this order, so earlier kinds win. Check boxes beat a lookup field, and a
    // pick list without a key list beats an image list. An image list without showImageAndText_
    // beats a key and pick list pair, so a column with all three lists is ctKeyImageList unless it
    // shows image and text. A key list with neither a pick list nor an image list falls through to
    // ctCommon.
    if (Checkboxes()) return ctCheckboxes;
    TField* field = Field();
    if (field && field->Lookup()) return ctLookupField;
    if (HasPickList() && !HasKeyList()) return ctPickList;
    if (imageList_ && !showImageAndText_) return ctKeyImageList;
    if (HasKeyList() && HasPickList()) return ctKeyPickList;
    return ctCommon;
}

String FieldTextOrStored(const TField* field, bool display) {
    // Tries the display or edit text first, then the stored string. When both throw a conversion
    // or variant error, the result is an empty string. Other exception types are not caught and
    // reach the caller.
    try {
        return display ? field->DisplayText() : field->Text();
    } catch (const EConvertError&) {
    } catch (const EVariantError&) {
    }
    try {
        return field->AsString();
    } catch (const EConvertError&) {
    } catch (const EVariantError&) {
    }
    return String();
}

String TColumnEh::DisplayText() const {
    TField* field = Field();
    // A column without a field, or a key-image column, which draws only its image, has no text.
    if (!field || GetColumnType() == ctKeyImageList) return String();
    if (HasKeyList()) {
        // The stored value is looked up in the key list, and the pick list entry at the same
        // position is shown. With keys "1","2" and picks "One","Two", a stored "2" shows "Two". A
        // value not in the key list, or one whose position is past the end of the pick list, shows
        // the pick entry at notInKeyListIndex_ when that index is in range, and otherwise nothing.
        const int i = keyList_->IndexOf(FieldTextOrStored(field, false));
        const int picks = pickList_ ? pickList_->Count() : 0;
        if (i >= 0 && i < picks) return pickList_->Get(i);
        if (notInKeyListIndex_ >= 0 && notInKeyListIndex_ < picks) return pickList_->Get(notInKeyListIndex_);
        return String();
    }
    TDBGridEhCore* grid = Grid();
    // When the grid draws memo text, a memo field shows its whole stored string instead of its
    // display text.
    if (grid && grid->DrawMemoText() && field->DataType() == ftMemo) return field->AsString();
    // A visible spec row replaces the lookup text when the field's key values equal the spec row's
    // value; a failure while reading the key fields only leaves that test false. With
    // ShowIfNotInKeyList, the spec row also shows when the lookup data set is missing or inactive,
    // or when the field is null.
    if (field->Lookup() && specRow_->Visible()) {
        bool showSpec = false;
        try {
            const Variant keys = GetFieldsValue(GetFieldsProperty(field->DataSet(), nullptr, field->KeyFields));
            if (VariantsEqual(keys, specRow_->Value())) showSpec = true;
        } catch (const Exception&) {
        }
        if (!showSpec && specRow_->ShowIfNotInKeyList() &&
            (!field->LookupDataSet || !field->LookupDataSet->Active() || field->IsNull()))
            showSpec = true;
        if (showSpec) return specRow_->ReadCellText(0);
    }
    if (displayFormat_.empty()) return FieldTextOrStored(field, true);
    if (field->IsNull()) return String();
    // Numeric fields are formatted with FormatFloat and date-time fields with FormatDateTime, both
    // using the column's format.
    if (field->InheritsFrom(TNumericField::StaticClass())) {
        // A value that cannot be read as a number shows as it is stored.
        try {
            return FormatFloat(displayFormat_, field->AsFloat());
        } catch (const EConvertError&) {
            return FieldTextOrStored(field, true);
        } catch (const EVariantError&) {
            return FieldTextOrStored(field, true);
        }
    }
    // A date that cannot be read falls back to the field's own text, the same way numbers do.
    if (field->InheritsFrom(TDateTimeField::StaticClass())) {
        try {
            return FormatDateTime(displayFormat_, field->AsDateTime());
        } catch (const EConvertError&) {
            return FieldTextOrStored(field, true);
        } catch (const EVariantError&) {
            return FieldTextOrStored(field, true);
        }
    }
    return String();
}

int TColumnEh::GetImageIndex() const {
    // Gives the position of the stored value in the key list, or in the pick list when there is no
    // key list. An integer field without either list uses its value as the index. A list value
    // that is not found yields notInKeyListIndex_: with keys "A","B", a stored "B" gives 1 and a
    // stored "C" gives notInKeyListIndex_.
    TField* field = Field();
    if (!field) return -1;
    int result;
    if (HasKeyList())
        result = keyList_->IndexOf(FieldTextOrStored(field, false));
    else if (HasPickList())
        result = pickList_->IndexOf(FieldTextOrStored(field, false));
    else if (IsIntegerFieldTypeEh(field->DataType())) {
        // A null integer, or one that fails to read, gives -1 rather than notInKeyListIndex_.
        if (field->IsNull()) return -1;
        try {
            return field->AsInteger();
        } catch (const Exception&) {
            return -1;
        }
    } else
        return -1;
    return result == -1 ? notInKeyListIndex_ : result;
}

TCheckBoxState TColumnEh::CheckboxState() const {
    TField* field = Field();
    if (!field) return cbUnchecked;
    if (field->IsNull()) return cbGrayed;
    if (field->DataType() == ftBoolean) {
        try {
            return field->AsBoolean() ? cbChecked : cbUnchecked;
        } catch (const EConvertError&) {  // stored text that says neither
            return cbGrayed;
        }
    }
    if (!keyList_ || keyList_->Count() == 0) return cbGrayed;
    const String text = FieldTextOrStored(field, false);
    if (KeyLineMatches(keyList_->Get(0), text)) return cbChecked;
    if (keyList_ && keyList_->Count() > 1 && KeyLineMatches(keyList_->Get(1), text)) return cbUnchecked;
    return cbGrayed;
}

void TColumnEh::SetCheckboxState(TCheckBoxState value) {
    TField* field = Field();
    if (!field) return;
    if (value == cbGrayed) {
        field->Clear();
        return;
    }
    if (field->DataType() == ftBoolean) {
        field->SetAsBoolean(value == cbChecked);
        return;
    }
    const int line = value == cbChecked ? 0 : 1;
    String text;
    if (keyList_ && keyList_->Count() > line) text = FirstKeyValue(keyList_->Get(line));
    field->SetText(text);
}

bool TColumnEh::CanModify(bool tryEdit) {
    // Checks run from the outside in: the grid and data link, the column's own read-only state,
    // then the field. A lookup field is edited through its key fields, so each key field must be
    // modifiable, and the first one becomes the field tested below, as in FieldForEdit. A blob
    // passes only with an OnSetText handler or as a memo the grid draws as text.
    TDBGridEhCore* grid = Grid();
    if (grid && (grid->ReadOnly() || !grid->DataLink()->Active() || grid->DataLink()->ReadOnly())) return false;
    if (ReadOnly()) return false;
    TField* field = Field();
    if (!field) return false;
    TField* editField = field;
    if (field->Lookup()) {
        if (field->KeyFields.empty()) return false;
        std::vector<TField*> keys;
        // Key field names unknown to the data set raise a database error, which here simply means
        // the column is not editable.
        try {
            keys = GetFieldsProperty(field->DataSet(), nullptr, field->KeyFields);
        } catch (const EDatabaseError&) {
            return false;
        }
        if (keys.empty()) return false;  // key names that are only separators
        for (TField* key : keys)
            if (!key->CanModify()) return false;
        editField = keys.front();
    }
    if (!editField->CanModify()) return false;
    const bool memoAsText = editField->DataType() == ftMemo && grid && grid->DrawMemoText();
    if (editField->IsBlob() && !editField->OnSetText && !memoAsText) return false;
    if (grid && !grid->Host().CanEditNow()) return false;
    if (tryEdit && grid) {
        // Editing is checked after Edit, and only then is the link marked modified, so a refused
        // edit returns false without marking anything.
        grid->DataLink()->Edit();
        if (!grid->DataLink()->Editing()) return false;
        grid->DataLink()->SetModified();
    }
    return true;
}

void TColumnEh::WriteText(TField* field, const String& text) {
    // Memo fields that the grid draws as text take the string as it stands; all other fields go
    // through the field's SetText conversion.
    TDBGridEhCore* grid = Grid();
    if (field->DataType() == ftMemo && grid && grid->DrawMemoText())
        field->SetAsString(text);
    else
        field->SetText(text);
}

void TColumnEh::WriteValue(String text, Variant value, bool useText) {
    // Does nothing without a grid. The OnUpdateData handler runs first and, by setting handled,
    // replaces the default write. Otherwise, useText writes the text, a lookup field writes the
    // value into its key fields, and any other field takes the value as a variant. After the
    // write, the text is added to the MRU list when that list is active, adds automatically and
    // the editor is shown.
    TDBGridEhCore* grid = Grid();
    if (!grid) return;
    if (OnUpdateData) {
        bool handled = false;
        OnUpdateData(this, text, value, useText, handled);
        if (handled) return;
    }
    TField* field = Field();
    if (!field) return;
    if (useText) {
        WriteText(field, text);
    } else if (field->Lookup() && !field->KeyFields.empty()) {
        SetFieldsValue(GetFieldsProperty(field->DataSet(), nullptr, field->KeyFields), value);
    } else {
        field->SetAsVariant(value);
    }
    if (mruList_->Active() && mruList_->AutoAdd() && grid->Host().EditorShown()) mruList_->Add(text);
}

bool TColumnEh::IsNumericField(const TField* field) const { return field && IsNumericType(field->DataType()); }

void TColumnEh::StepListValue(const TStrings* list, const String& current, bool forward, bool asValue) {
    // Moves one step through the list from the current value, wrapping at both ends, and does
    // nothing on an empty list. With three entries, forward from index 2 goes to 0 and back from 0
    // goes to 2. A value not in the list steps forward to 0 or back to 2. asValue writes the entry
    // as a variant value, so key lists store the key itself; otherwise it is written as text
    // through the field's conversion.
    const int count = list->Count();
    if (count == 0) return;
    const int i = list->IndexOf(current);
    int next;
    if (forward)
        next = (i < 0 || i >= count - 1) ? 0 : i + 1;
    else
        next = (i <= 0) ? count - 1 : i - 1;
    const String chosen = list->Get(next);
    if (asValue)
        WriteValue(chosen, Variant(chosen), false);
    else
        WriteValue(chosen, Variant(chosen), true);
}

void TColumnEh::NextValue(double step) {
    // CanModify(true) puts the data set into edit mode first; when that fails, nothing changes.
    // current holds the editor's text while the editor is shown, otherwise the field's text. It
    // only reaches WriteValue as the text of a numeric step, for the handler and the MRU list.
    if (!CanModify(true)) return;
    TField* field = Field();
    TDBGridEhCore* grid = Grid();
    String current;
    try {
        current = grid && grid->Host().EditorShown() ? grid->Host().EditorText() : field->Text();
    } catch (const EConvertError&) {  // a value that is no number has no edit text
    }
    // Only a step of exactly 1 moves forward. Any other step, such as -1 or 0.5, moves through
    // lists backward.
    const bool forward = step == 1;
    switch (GetColumnType()) {
    case ctCheckboxes:
        // A grayed cell becomes checked.
        SetCheckboxState(CheckboxState() == cbChecked ? cbUnchecked : cbChecked);
        return;
    case ctKeyPickList:
    case ctKeyImageList:
        // Key lists step by the stored value and write the chosen key as the value; pick lists
        // below step by the stored text and write the entry as text.
        StepListValue(KeyList(), FieldTextOrStored(field, false), forward, true);
        return;
    case ctPickList:
        StepListValue(PickList(), FieldTextOrStored(field, false), forward, false);
        return;
    case ctLookupField: {
        // A missing or inactive list changes nothing, and an empty one is only moved to its first
        // record. Otherwise, the list is positioned on the record matching the field's keys, or on
        // its first record when none matches, then moved one record with wrapping: forward past
        // the last record goes to the first, and back before the first goes to the last.
        TDataSet* list = LookupListDataSet();
        if (!list || !list->Active()) return;
        if (list->IsEmpty()) {
            list->First();
            return;
        }
        const Variant keys = GetFieldsValue(GetFieldsProperty(field->DataSet(), nullptr, field->KeyFields));
        if (!list->Locate(field->LookupKeyFields, keys, 0)) list->First();
        if (!forward) {
            if (list->Bof()) list->Last();
            else {
                list->Prior();
                if (list->Bof()) list->Last();
            }
        } else {
            if (list->Eof()) list->First();
            else {
                list->Next();
                if (list->Eof()) list->First();
            }
        }
        // The new record's key values go into the field's key fields; the result field's text is
        // passed only as text, for the handler and the MRU list.
        const Variant key = GetFieldsValue(GetFieldsProperty(list, nullptr, field->LookupKeyFields));
        TField* result = list->FindField(field->LookupResultField);
        WriteValue(result ? result->Text() : String(), key, false);
        return;
    }
    case ctCommon:
        // A numeric field gets the old value plus the step: 4.5 with step 1 becomes 5.5, and a
        // null with step -1 becomes -1. Plain columns with other field types do not change.
        if (IsNumericField(field)) {
            // Null, and a value that cannot be read as a number, count as 0.
            double old = 0;
            try {
                if (!field->IsNull()) old = field->AsFloat();
            } catch (const EConvertError&) {
            } catch (const EVariantError&) {
            }
            // A database error raised by the write is dropped here and does not reach the caller.
            try {
                WriteValue(current, Variant(old + step), false);
            } catch (const EDatabaseError&) {
            }
        }
        return;
    }
}
