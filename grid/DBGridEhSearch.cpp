// The data grid's incremental search (typing finds the first record whose current cell begins with
// the typed text; a time-out ends the search) and the copy of a value from the record above.
#include "DBGridEh.h"

#include "Clipbrd.h"
#include "Encoding.h"

namespace {

// Converts the text to UTF-16 and upper-cases it in place, so "smi" becomes u"SMI". Empty text
// skips the call and is returned empty. Both the typed text and each cell's text go through this,
// which makes matching case-insensitive.
WideString UpperWide(const String& text) {
    WideString wide = Utf8ToUtf16(text);
    if (!wide.empty()) CharUpperBuffW(reinterpret_cast<wchar_t*>(wide.data()), static_cast<DWORD>(wide.size()));
    return wide;
}

// The first `count` characters of `text` (UTF-16 units counted as in `UpperWide`).
String WideLeft(const String& text, std::size_t count) {
    // The count is clamped to the text's length, so asking for 10 units of "Smith" returns "Smith"
    // and asking for 3 returns "Smi".
    const WideString wide = Utf8ToUtf16(text);
    return Utf16ToUtf8(wide.substr(0, std::min(count, wide.size())));
}

// Whether `text` begins with `prefix`, letters compared regardless of case.
bool BeginsWithText(const String& text, const WideString& upperPrefix) {
    // Only `text` is upper-cased here; the prefix must already be upper-cased by the caller. An
    // empty prefix matches any text.
    const WideString upper = UpperWide(text);
    return upper.size() >= upperPrefix.size() && upper.compare(0, upperPrefix.size(), upperPrefix) == 0;
}

// `text` less its last character (a whole character, never half of one).
String DropLastCharacter(const String& text) {
    // Empty text comes back unchanged. If the unit removed was the low half of a surrogate pair,
    // the high half before it is removed too, so "a" followed by one four-byte character becomes
    // "a".
    WideString wide = Utf8ToUtf16(text);
    if (wide.empty()) return text;
    wide.pop_back();
    if (!wide.empty() && IS_HIGH_SURROGATE(wide.back())) wide.pop_back();
    return Utf16ToUtf8(wide);
}

}  // namespace

// Direction 0 extends the search with `text`, 1 looks for the next matching record after the
// current one, and 2 looks for the previous one. The call does nothing without an active link, a
// dataset and a valid selected column. When nothing matches, the search text keeps its old value
// and the dataset returns to its starting record.
void TCustomDBGridEh::StartIncSearch(const String& text, int timeout, int direction) {
    TGridDataLinkEh* link = DataLink();
    TDataSet* ds = link->DataSet();
    const int dataCol = SelectedIndex();
    if (!link->Active() || !ds || dataCol < 0 || dataCol >= Columns()->Count()) return;
    TColumnEh* column = Columns()->ColumnAt(dataCol);
    // With empty `text` and no earlier search text, newText is empty and the walk is skipped; the
    // search then just becomes active, as the shortcut does.
    const String newText = incSearchText_ + text;
    String found = incSearchText_;
    if (!newText.empty()) {
        const WideString wanted = UpperWide(newText);
        // The length is counted in UTF-16 units so that WideLeft can cut the matched cell's text
        // to the same number of units.
        const std::size_t length = Utf8ToUtf16(newText).size();
        // With direction 0, if the current record already matches the longer text, the dataset
        // stays where it is. For example, typing "i" after "Sm" while on "Smith" keeps the record
        // and stores "Smi".
        if (!BeginsWithText(column->DisplayText(), wanted) || direction != 0) {
            // incSearchMoving_ stays set for the whole walk and is cleared on both the normal path
            // and the error path. DisableControls stops attached controls from following each step
            // of the walk.
            incSearchMoving_ = true;
            ds->DisableControls();
            const TBookmark saved = ds->Bookmark();
            try {
                bool matched = false;
                if (direction == 0) {
                    ds->First();
                } else {
                    // Direction 1 steps one record forward; any other non-zero direction steps one
                    // record back.
                    ds->MoveBy(direction == 1 ? 1 : -1);
                }
                const bool forward = direction != 2;
                // For next or prior, a first step that lands on Eof or Bof means there is no
                // record to test. First() after direction 0 always counts as moved.
                const bool moved = direction == 0 || (forward ? !ds->Eof() : !ds->Bof());
                if (moved && !ds->IsEmpty()) {
                    // Each record is tested before the next step, and the loop stops as soon as
                    // Eof or Bof is reached after a step.
                    while (true) {
                        if (BeginsWithText(column->DisplayText(), wanted)) {
                            matched = true;
                            break;
                        }
                        if (forward) {
                            ds->Next();
                            if (ds->Eof()) break;
                        } else {
                            ds->Prior();
                            if (ds->Bof()) break;
                        }
                    }
                }
                // The stored text takes the matched cell's own spelling: typed "smi" that matches
                // "Smith" is stored as "Smi".
                if (matched)
                    found = WideLeft(column->DisplayText(), length);
                else
                    ds->GotoBookmark(saved);
            } catch (...) {
                // A walk that fails leaves the person where the search began.
                try {
                    // The dataset may have closed, or the saved record may be gone, after the
                    // failure, so both are checked before going back. Controls are then re-enabled
                    // and the flag is cleared before the original exception is rethrown.
                    if (ds->Active() && ds->BookmarkValid(saved)) ds->GotoBookmark(saved);
                } catch (...) {
                    LogFailedCleanup("returning to the record the search began on");
                }
                ds->EnableControls();
                incSearchMoving_ = false;
                throw;
            }
            ds->EnableControls();
            incSearchMoving_ = false;
        } else {
            found = WideLeft(column->DisplayText(), length);
        }
    }
    // The editor is hidden and the search stays active even when nothing matched, so further
    // typing goes on from the kept text.
    HideEditor();
    incSearchActive_ = true;
    incSearchText_ = found;
    incSearchTimeout_ = timeout;
    InvalidateGridRow(Row());
    if (HandleAllocated()) {
        KillTimer(WindowHandle(), kIncSearchTimer);
        // The old timer is always killed first. A negative timeout starts no new timer, so the
        // search lasts until a key or another call stops it.
        if (timeout >= 0) SetTimer(WindowHandle(), kIncSearchTimer, static_cast<UINT>(timeout), nullptr);
    }
}

void TCustomDBGridEh::StopIncSearch() {
    if (!incSearchActive_) return;  // the search's timer runs only while it does
    if (HandleAllocated()) KillTimer(WindowHandle(), kIncSearchTimer);
    incSearchActive_ = false;
    incSearchText_.clear();
    InvalidateGridRow(Row());
    // This brings back the editor that StartIncSearch hid, when the grid is set to show it always.
    ShowEditorIfAlwaysShown();
}

// Decides whether a typed key goes to the search instead of the editor. The answer is never while
// the dataset is editing, inserting or setting a key, and always once a search is active.
// dghIncSearch searches when the selected column cannot be edited. dghPreferIncSearch searches
// whenever the editor is not shown and is not set to be shown always.
bool TCustomDBGridEh::TypingSearches() {
    TGridDataLinkEh* link = DataLink();
    TDataSet* ds = link->DataSet();
    if (!link->Active() || !ds) return false;
    const TDataSetState state = ds->State();
    if (state == dsEdit || state == dsInsert || state == dsSetKey) return false;
    if (incSearchActive_) return true;
    const TDBGridEhOptions eh = OptionsEh();
    if (eh.Contains(dghIncSearch)) {
        const int dataCol = SelectedIndex();
        const bool columnEditable = dataCol >= 0 && dataCol < Columns()->Count() &&
                                    Columns()->ColumnAt(dataCol)->CanModify(false) && Options().Contains(dgEditing);
        if (!columnEditable) return true;
    }
    return eh.Contains(dghPreferIncSearch) && !Options().Contains(dgAlwaysShowEditor) && !EditorShown();
}

// A high surrogate is held until its low half arrives; for example U+1F600 arrives as 0xD83D, then
// 0xDE00. A low half with nothing held is dropped. A held high half followed by any other unit is
// discarded at the reset below.
void TCustomDBGridEh::SearchTypedUnit(wchar_t unit) {
    const auto c = static_cast<char16_t>(unit);
    if (IS_HIGH_SURROGATE(c)) {
        incSearchHighSurrogate_ = c;
        return;
    }
    WideString text;
    if (IS_LOW_SURROGATE(c)) {
        if (!incSearchHighSurrogate_) return;  // half a character reads as nothing
        text += incSearchHighSurrogate_;
    }
    incSearchHighSurrogate_ = 0;
    text += c;
    SearchTypedText(Utf16ToUtf8(text));
}

void TCustomDBGridEh::SearchTypedText(const String& text) {
    // A running search keeps its own timeout; a new search takes IncSearchDelay from the settings.
    if (incSearchActive_)
        StartIncSearch(text, incSearchTimeout_, 0);
    else
        StartIncSearch(text, static_cast<int>(DBGridEhSettings().IncSearchDelay), 0);
}

// The shortcuts that come before the key tables: copy from the record above, the search's own keys.
bool TCustomDBGridEh::SearchKeyDown(WORD& key, TShiftState shift) {
    // The checks run in a fixed order. Copy-from-prior works even without a search. The search and
    // find-dialog shortcuts come next. The remaining keys act only while a search is active.
    const TShortCut pressed = ShortCut(key, shift);
    const TDBGridEhSettings& settings = DBGridEhSettings();
    const TDBGridEhOptions eh = OptionsEh();
    const bool noModifiers = !shift.Contains(ssShift) && !shift.Contains(ssCtrl) && !shift.Contains(ssAlt);
    if (pressed == settings.CopyFromPriorShortCut) {
        CopyFromPriorRecord();
        return true;
    }
    if (pressed == settings.IncSearchShortCut && eh.Contains(dghIncSearch)) {
        // When one shortcut serves both the search and the find dialog, the first press starts the
        // search and a second press during it opens the dialog.
        if (incSearchActive_ && eh.Contains(dghDialogFind) && settings.IncSearchShortCut == settings.FindDialogShortCut) {
            // The dialog goes on with the text typed so far.
            const String text = incSearchText_;
            StopIncSearch();
            if (TFindDialogRoutineEh open = DBGridEhFindDialogRoutine()) open(this, text, GetFindDialogFlag());
        } else {
            // A timeout of -1 starts a search with no timer.
            StartIncSearch(String(), -1, 0);
        }
        return true;
    }
    if (pressed == settings.FindDialogShortCut && eh.Contains(dghDialogFind)) {
        OpenFindDialog();
        return true;
    }
    if (!incSearchActive_) return false;
    if (noModifiers && (key == VK_RETURN || key == VK_ESCAPE || key == VK_F2)) {
        StopIncSearch();
        return false;  // the key still does its own work
    }
    if (noModifiers && key == VK_BACK) {
        // Backspace shortens the text without moving to another record. Calling SetTimer with the
        // same id restarts the running timer, so the search's time-out counts again from this key.
        incSearchText_ = DropLastCharacter(incSearchText_);
        InvalidateGridRow(Row());
        if (HandleAllocated() && incSearchTimeout_ >= 0)
            SetTimer(WindowHandle(), kIncSearchTimer, static_cast<UINT>(incSearchTimeout_), nullptr);
        return true;
    }
    if (pressed == settings.IncSearchNextShortCut) {
        StartIncSearch(String(), incSearchTimeout_, 1);
        return true;
    }
    if (pressed == settings.IncSearchPriorShortCut) {
        StartIncSearch(String(), incSearchTimeout_, 2);
        return true;
    }
    // Pasting adds the clipboard's text to the search text.
    const bool paste = (shift.Contains(ssCtrl) && !shift.Contains(ssShift) && key == 'V') ||
                       (shift.Contains(ssShift) && !shift.Contains(ssCtrl) && key == VK_INSERT);
    // A paste is consumed whenever geaPasteEh allows it, even when the clipboard holds no text.
    if (paste && EditActions().Contains(geaPasteEh)) {
        const String text = ClipboardText(HandleAllocated() ? WindowHandle() : nullptr);
        if (!text.empty()) StartIncSearch(text, incSearchTimeout_, 0);
        return true;
    }
    return false;
}

// ActiveRecord must be above 0, so the link's buffer holds a record above the current one. Values
// are read from that row, the selection is cleared, and then the values are written to the current
// record.
void TCustomDBGridEh::CopyFromPriorRecord() {
    TGridDataLinkEh* link = DataLink();
    TDataSet* ds = link->DataSet();
    const int dataCol = SelectedIndex();
    if (!link->Active() || !ds || link->ActiveRecord() <= 0 || dataCol < 0 || dataCol >= Columns()->Count()) return;
    TColumnEh* column = Columns()->ColumnAt(dataCol);
    TField* field = column->Field();
    // Modifiability is checked here with false and again with true after the selection is cleared,
    // just before the values are written.
    if (!field || !column->CanModify(false)) return;
    // A lookup field copies the key that chooses its value.
    std::vector<TField*> fields;
    // A lookup field copies each field named in its KeyFields. If that list yields no fields,
    // nothing is copied.
    if (field->FieldKind() == fkLookup)
        ds->GetFieldList(fields, field->KeyFields);
    else
        fields.push_back(field);
    if (fields.empty()) return;
    std::vector<Variant> values;
    {
        // The values are read inside this block, with the active record set one row up; they are
        // written only after the block ends.
        TActiveRecordScopeEh above(link, link->ActiveRecord() - 1);
        for (TField* f : fields) values.push_back(f->Value());
    }
    ClearGridSelection();
    if (!column->CanModify(true)) return;
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i]->SetValue(values[i]);
    ShowEditor();
    // The copied value is selected in the editor, so typing replaces it.
    if (InplaceEditor() && EditorShown()) InplaceEditor()->SelectAll();
}
