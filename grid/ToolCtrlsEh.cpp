// Window-free tools of the edit controls: edit buttons, special row, recently-used list, field
// value list, drop-down placement and helpers.
#include "ToolCtrlsEh.h"

#include "Encoding.h"
#include "ScopeGuards.h"

#include <algorithm>
#include <cmath>

TEditButtonDrawKindEh EditButtonDrawKind(TEditButtonStyleEh style) {
    switch (style) {
    case ebsDropDownEh: return bdkDropDown;
    case ebsEllipsisEh: return bdkEllipsis;
    case ebsGlyphEh: return bdkUpDown;  // never drawn by the face painter
    case ebsUpDownEh: return bdkUpDown;
    case ebsPlusEh: return bdkPlus;
    case ebsMinusEh: return bdkMinus;
    }
    // Reached only by a value outside the six enumerators; bdkCheckBox is never answered here.
    return bdkDropDown;
}

// ---- TEditButtonEh --------------------------------------------------------------------------------

TEditButtonEh::TEditButtonEh(TCollection* collection) : TCollectionItem(collection), glyph_(NewBitmap()) {
    // Transparency is set before OnChange is hooked, so this setting does not reach GlyphChanged
    // and a new button starts without a change notification.
    glyph_->SetTransparent(true);
    glyph_->OnChange = Event<&TEditButtonEh::GlyphChanged>(this);
}

// The stand-alone form has no collection, so NotifyChange reaches nobody until OnChange is set;
// the two fields are stored directly.
TEditButtonEh::TEditButtonEh(TComponent* editControl, bool visible) : TEditButtonEh(static_cast<TCollection*>(nullptr)) {
    editControl_ = editControl;
    visible_ = visible;
}

TEditButtonEh::~TEditButtonEh() = default;

// Copies everything but EditControl, the click and down events included, and notifies once at the
// end; the glyph is copied with assigning_ held so that GlyphChanged stays silent.
void TEditButtonEh::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TEditButtonEh*>(source);
    if (!other) return inherited::Assign(source);
    dropdownMenu_ = other->dropdownMenu_;
    {
        TScopedFlag scope(assigning_);
        glyph_->Assign(other->glyph_.get());
    }
    hint_ = other->hint_;
    numGlyphs_ = other->numGlyphs_;
    shortCut_ = other->shortCut_;
    style_ = other->style_;
    visible_ = other->visible_;
    width_ = other->width_;
    OnClick = other->OnClick;
    OnDown = other->OnDown;
    NotifyChange();
}

// OnChange takes the notification when set, and the collection then hears nothing; a button with
// neither gets no notification at all.
void TEditButtonEh::NotifyChange() {
    if (OnChange)
        OnChange(this);
    else if (Collection())
        Changed(false);
}

void TEditButtonEh::SetDropdownMenu(TComponent* menu) {
    if (menu == dropdownMenu_) return;
    dropdownMenu_ = menu;
    NotifyChange();
}

void TEditButtonEh::SetGlyph(TGraphic* value) {
    // No equality test here: the glyph's own OnChange reaches GlyphChanged, which notifies.
    glyph_->Assign(value);
}

void TEditButtonEh::GlyphChanged(TObject*) {
    if (!assigning_) NotifyChange();
}

void TEditButtonEh::SetHint(const String& hint) {
    if (hint == hint_) return;
    hint_ = hint;
    NotifyChange();
}

void TEditButtonEh::SetNumGlyphs(int value) {
    // Clamped before the comparison, so 0 and 7 become 1 and 4, and a value that is equal after
    // clamping notifies nothing.
    value = std::clamp(value, 1, 4);
    if (value == numGlyphs_) return;
    numGlyphs_ = value;
    NotifyChange();
}

void TEditButtonEh::SetShortCut(TShortCut value) {
    if (value == shortCut_) return;
    shortCut_ = value;
    NotifyChange();
}

void TEditButtonEh::SetStyle(TEditButtonStyleEh value) {
    if (value == style_) return;
    style_ = value;
    NotifyChange();
}

void TEditButtonEh::SetVisible(bool value) {
    if (value == visible_) return;
    visible_ = value;
    NotifyChange();
}

void TEditButtonEh::SetWidth(int value) {
    if (value == width_) return;
    width_ = value;
    NotifyChange();
}

TVisibleEditButtonEh::TVisibleEditButtonEh(TCollection* collection) : TEditButtonEh(collection) {
    // SetDefaults changes the two fields without NotifyChange, so a new button's defaults report
    // no change.
    SetDefaults(true, kShortCutAltDown);
}

TVisibleEditButtonEh::TVisibleEditButtonEh(TComponent* editControl) : TEditButtonEh(editControl, true) {
    SetDefaults(true, kShortCutAltDown);
}

TEditButtonsEh::TEditButtonsEh(TPersistent* owner, const TCollectionItemClass& itemClass)
    : TCollection(itemClass), owner_(owner) {}

// ChangedItem() is set only while OnItemChanged runs, so a handler reads the item there; outside
// that call it is nullptr.
void TEditButtonsEh::Update(TCollectionItem* item) {
    TCollection::Update(item);
    changedItem_ = static_cast<TEditButtonEh*>(item);
    if (OnItemChanged) OnItemChanged(this);
    changedItem_ = nullptr;
}

// ---- TSpecRowEh -----------------------------------------------------------------------------------

std::vector<String> ParseSpecRowCells(const String& text) {
    // A control character ends an unquoted cell as a ";" does, so a, TAB, b gives two cells; a
    // trailing ";" adds no empty cell (a; gives one cell), while a leading one does (;b gives an
    // empty cell and b); an unclosed quote runs to the end of the text.
    std::vector<String> cells;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto isControl = [&](std::size_t k) { return static_cast<unsigned char>(text[k]) < 0x20; };
    while (i < n && isControl(i)) ++i;
    while (i < n) {
        String cell;
        if (text[i] == '"') {
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        cell += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += text[i++];
            }
            // Anything up to the separator after a quoted cell is ignored.
            while (i < n && text[i] != ';' && !isControl(i)) ++i;
        } else {
            while (i < n && text[i] != ';' && !isControl(i)) cell += text[i++];
        }
        cells.push_back(cell);
        while (i < n && isControl(i)) ++i;
        if (i < n && text[i] == ';') {
            ++i;
            while (i < n && isControl(i)) ++i;
        }
    }
    return cells;
}

String JoinSpecRowCells(const std::vector<String>& cells) {
    String text;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if (k > 0) text += ';';
        const String& cell = cells[k];
        // A cell is quoted when it holds a ";", a quote or a control character, with inner quotes
        // doubled: the cells a;b and c join to "a;b";c, and a cell x"y becomes "x""y".
        const bool quoted = std::any_of(cell.begin(), cell.end(), [](char c) {
            return c == ';' || c == '"' || static_cast<unsigned char>(c) < 0x20;
        });
        if (!quoted) {
            text += cell;
            continue;
        }
        text += '"';
        for (char c : cell) {
            if (c == '"') text += '"';
            text += c;
        }
        text += '"';
    }
    return text;
}

TSpecRowEh::TSpecRowEh(TPersistent* owner) : owner_(owner), font_(NewFont()) {
    font_->OnChange = Event<&TSpecRowEh::FontChanged>(this);
}

TSpecRowEh::~TSpecRowEh() = default;

// Between BeginUpdate and EndUpdate each setter's Changed is silent, so OnChanged fires once at
// the end. Colour and font are copied only when the source has its own; otherwise this row keeps
// whatever it had assigned. Copying the font goes through font_->Assign, whose change marks the
// font assigned.
void TSpecRowEh::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TSpecRowEh*>(source);
    if (!other) return inherited::Assign(source);
    BeginUpdate();
    SetCellsText(other->cellsText_);
    if (other->colorAssigned_) SetColor(other->color_);
    if (other->fontAssigned_) SetFont(other->font_.get());
    SetShortCut(other->shortCut_);
    SetShowIfNotInKeyList(other->showIfNotInKeyList_);
    SetValue(other->value_);
    SetVisible(other->visible_);
    EndUpdate();
}

// A change made inside BeginUpdate/EndUpdate is not remembered; EndUpdate raises OnChanged on its
// own.
void TSpecRowEh::Changed() {
    if (updateCount_ == 0 && OnChanged) OnChanged(this);
}

void TSpecRowEh::EndUpdate() {
    // EndUpdate without a matching BeginUpdate leaves the counter at 0 and still raises OnChanged.
    if (updateCount_ > 0) --updateCount_;
    Changed();
}

void TSpecRowEh::SetCellsText(const String& value) {
    if (value == cellsText_) return;
    cellsText_ = value;
    // cells_ is parsed again only for a different text, which keeps Cells() in step with
    // CellsText().
    cells_ = ParseSpecRowCells(value);
    Changed();
}

String TSpecRowEh::ReadCellText(int index) const {
    if (index < 0 || index >= static_cast<int>(cells_.size())) return String();
    return cells_[static_cast<std::size_t>(index)];
}

TColor TSpecRowEh::Color() const {
    if (colorAssigned_) return color_;
    // An unassigned colour is borrowed from an owner that implements ISpecRowOwnerEh; any other
    // owner leaves color_, which is clWindow unless set.
    if (auto* owner = dynamic_cast<ISpecRowOwnerEh*>(owner_)) return owner->SpecRowOwnerColor();
    return color_;
}

void TSpecRowEh::SetColor(TColor value) {
    // The first SetColor always marks the colour assigned and notifies, even with the value color_
    // already holds.
    if (colorAssigned_ && value == color_) return;
    color_ = value;
    colorAssigned_ = true;
    Changed();
}

TCustomFont* TSpecRowEh::Font() {
    // While unassigned, the font is brought up to the owner's on every call, with refreshingFont_
    // held so that FontChanged does not mark it assigned.
    if (!fontAssigned_) {
        if (auto* owner = dynamic_cast<ISpecRowOwnerEh*>(owner_))
            FollowFontEh(*font_, owner->SpecRowOwnerFont(), refreshingFont_);
    }
    return font_.get();
}

void TSpecRowEh::FontChanged(TObject*) {
    // Any other change, through SetFont or by editing the font that Font() returns, makes the font
    // the row's own from then on.
    if (refreshingFont_) return;
    fontAssigned_ = true;
    Changed();
}

void TSpecRowEh::SetShortCut(TShortCut value) {
    if (value == shortCut_) return;
    shortCut_ = value;
    Changed();
}

void TSpecRowEh::SetShowIfNotInKeyList(bool value) {
    if (value == showIfNotInKeyList_) return;
    showIfNotInKeyList_ = value;
    Changed();
}

void TSpecRowEh::SetValue(const Variant& value) {
    // Both tests must pass to skip: a value that compares equal under VariantsEqual but has
    // another type is still stored and reported.
    if (VariantsEqual(value, value_) && value.Type() == value_.Type()) return;
    value_ = value;
    Changed();
}

void TSpecRowEh::SetVisible(bool value) {
    if (value == visible_) return;
    visible_ = value;
    Changed();
}

// ---- TMRUListEh -----------------------------------------------------------------------------------

TMRUListEh::TMRUListEh(TPersistent* owner)
    : owner_(owner), items_(std::make_unique<TStringList>()) {}

TMRUListEh::~TMRUListEh() = default;

void TMRUListEh::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TMRUListEh*>(source);
    if (!other) return inherited::Assign(source);
    // SetLimit runs before SetItems so the copied items are trimmed by the new limit, and
    // SetActive runs last so that OnActiveChanged sees the rest already copied.
    autoAdd_ = other->autoAdd_;
    caseSensitive_ = other->caseSensitive_;
    SetLimit(other->limit_);
    SetRows(other->rows_);
    width_ = other->width_;
    SetItems(other->items_.get());
    SetActive(other->active_);
}

void TMRUListEh::SetActive(bool value) {
    if (value == active_) return;
    active_ = value;
    if (OnActiveChanged) OnActiveChanged(this);
}

void TMRUListEh::SetItems(TStrings* value) {
    items_->Assign(value);
    ApplyLimit();
}

void TMRUListEh::SetLimit(int value) {
    // A negative limit counts as 0, which empties the list.
    limit_ = std::max(0, value);
    ApplyLimit();
}

void TMRUListEh::SetRows(int value) { rows_ = std::max(1, value); }

// The oldest entries are at the front, so they go first; the deletions are batched between
// BeginUpdate and EndUpdate.
void TMRUListEh::ApplyLimit() {
    items_->BeginUpdate();
    while (items_->Count() > limit_) items_->Delete(0);
    items_->EndUpdate();
}

namespace {
bool SameByCase(const String& a, const String& b, bool caseSensitive) {
    return caseSensitive ? a == b : SameText(a, b);
}
}  // namespace

void TMRUListEh::Add(const String& text) {
    // Only the trimmed copy is tested; the text is stored as given, spaces included.
    if (Trim(text).empty()) return;
    for (int i = 0; i < items_->Count(); ++i) {
        // Without CaseSensitive, adding abc while Abc is listed moves Abc to the end and keeps its
        // spelling; the count does not change, so the limit is not applied again.
        if (SameByCase(items_->Get(i), text, caseSensitive_)) {
            items_->Move(i, items_->Count() - 1);
            return;
        }
    }
    items_->BeginUpdate();
    items_->Add(text);
    while (items_->Count() > limit_) items_->Delete(0);
    items_->EndUpdate();
}

bool TMRUListEh::CopyMatchingItems(TStrings* list, const String& mask) {
    list->BeginUpdate();
    list->Clear();
    bool completed = true;
    for (int i = 0; i < items_->Count(); ++i) {
        // The key check runs at items 100, 200 and so on; a cancelled copy leaves in `list` the
        // matches found so far, and EndUpdate still runs.
        if (i > 0 && i % 100 == 0 && cancelIfKeyInQueue_ && KeyPending && KeyPending()) {
            completed = false;
            break;
        }
        const String item = items_->Get(i);
        // The head is cut to the mask's length, so without CaseSensitive the mask ab accepts ABc;
        // an item shorter than the mask fails the size test.
        const String head = item.substr(0, std::min(item.size(), mask.size()));
        bool accept = SameByCase(head, mask, caseSensitive_) && item.size() >= mask.size();
        if (OnFilterItem) {
            // filterItemText_ holds the item only for the duration of the handler's call.
            filterItemText_ = item;
            OnFilterItem(this, accept);
            filterItemText_.clear();
        }
        if (accept) list->Add(item);
    }
    list->EndUpdate();
    return completed;
}

void TMRUListEh::DropDown() {
    if (OnSetDropDown) OnSetDropDown(this);
}

void TMRUListEh::CloseUp(bool accept) {
    if (OnSetCloseUp) OnSetCloseUp(this, accept);
}

// ---- Field value list -----------------------------------------------------------------------------

void TDataLinkEh::DataEvent(TDataEvent event, std::intptr_t info) {
    // The callback runs after TDataLink's own handling.
    TDataLink::DataEvent(event, info);
    if (OnDataEvent) OnDataEvent(event, info);
}

TDatasetFieldValueListEh::TDatasetFieldValueListEh()
    : values_(std::make_unique<TStringList>()), source_(std::make_unique<TDataSource>(nullptr)),
      link_(std::make_unique<TDataLinkEh>()) {
    // Sorted with dupIgnore, so adding every record's text keeps one copy of each, in order.
    values_->SetSorted(true);
    values_->SetDuplicates(dupIgnore);
    link_->SetDataSource(source_.get());
    // The link watches the list's own data source; these events mark the list obsolete, and any
    // other event leaves it as it is.
    link_->OnDataEvent = [this](TDataEvent event, std::intptr_t) {
        if (event == deDataSetChange || event == dePropertyChange || event == deFieldListChange ||
            event == deUpdateState || event == deLayoutChange)
            dataObsolete_ = true;
    };
}

TDatasetFieldValueListEh::~TDatasetFieldValueListEh() {
    // The link is detached while source_ still exists.
    link_->SetDataSource(nullptr);
}

TDataSet* TDatasetFieldValueListEh::DataSet() const { return source_->DataSet(); }

void TDatasetFieldValueListEh::SetDataSet(TDataSet* value) {
    if (value == source_->DataSet()) return;
    source_->SetDataSet(value);
    // Setting only marks the list; the data is read later, in Values().
    dataObsolete_ = true;
}

void TDatasetFieldValueListEh::SetFieldName(const String& value) {
    if (value == fieldName_) return;
    fieldName_ = value;
    dataObsolete_ = true;
}

TStrings* TDatasetFieldValueListEh::Values() {
    // Values are read lazily, on the first call after the list became obsolete.
    if (dataObsolete_) RefreshValues();
    return values_.get();
}

void TDatasetFieldValueListEh::RefreshValues() {
    values_->Clear();
    TDataSet* ds = source_->DataSet();
    // With no data set, an inactive one, or no field of that name, the list is left empty and
    // still counts as current.
    if (ds && ds->Active()) {
        TField* field = ds->FindField(fieldName_);
        if (field) {
            ds->DisableControls();
            // The bookmark is taken before First so the current record can be restored; an empty
            // one skips the return.
            const TBookmark mark = ds->Bookmark();
            try {
                ds->First();
                while (!ds->Eof()) {
                    values_->Add(field->Text());
                    ds->Next();
                }
                if (!mark.empty() && ds->BookmarkValid(mark)) ds->GotoBookmark(mark);
            } catch (...) {
                if (!mark.empty() && ds->BookmarkValid(mark)) ds->GotoBookmark(mark);
                ds->EnableControls();
                throw;
            }
            ds->EnableControls();
        }
    }
    dataObsolete_ = false;
}

// ---- Placement and helpers ------------------------------------------------------------------------

TDropDownPlacementEh CalcDropDownPlacement(const TRect& r, const TRect& w, int width, int height,
                                           TDropDownAlign align, int minHeight) {
    TDropDownPlacementEh p;
    p.Width = width;
    p.Height = height;
    const int h = height;
    // Above when the list fits only above, or fits on neither side and there is more room above.
    // With work 0..1000 and the edit at 900..920, a height of 300 goes above at Y 600; with the
    // edit at 100..120 and a height of 1000 it goes below, trimmed to 880.
    const bool above = (w.Bottom < r.Bottom + h && r.Top - h >= w.Top) ||
                       (r.Top - h < w.Top && w.Bottom - r.Bottom < r.Top - w.Top);
    if (above) {
        if (r.Top - h < w.Top) p.Height = r.Top - w.Top;
        // minHeight is applied after the trim, so it wins over the room that is left.
        p.Height = std::max(p.Height, minHeight);
        p.Pos.Y = r.Top - p.Height;
        p.SideRequest = 2;
    } else {
        if (w.Bottom < r.Bottom + h) p.Height = w.Bottom - r.Bottom;
        p.Height = std::max(p.Height, minHeight);
        p.Pos.Y = r.Bottom;
        p.SideRequest = 3;
    }
    int x = r.Left;
    if (align == daRight)
        x = r.Right - p.Width;
    else if (align == daCenter)
        x -= (p.Width + r.Left - r.Right) / 2;
    // The width is first cut to the work area, then x is pushed back inside: overflowing the right
    // edge puts the grip left (0), the left edge puts it right (1), and otherwise the alignment
    // decides.
    if (w.Right - w.Left < p.Width) p.Width = w.Right - w.Left;
    if (x + p.Width > w.Right) {
        x = w.Right - p.Width;
        p.GripRequest = 0;
    } else if (x < w.Left) {
        x = w.Left;
        p.GripRequest = 1;
    } else {
        p.GripRequest = align == daRight ? 0 : 1;
    }
    p.Pos.X = x;
    return p;
}

int StandardEditButtonHeight(int width, bool flat) {
    // Under the default rounding mode nearbyint rounds halves to even: width 5 gives 7.5, rounded
    // to 8, and width 3 gives 4.5, rounded to 4.
    return flat ? static_cast<int>(std::nearbyint(width * 3.0 / 2.0)) : width;  // half to even
}

TRect FitCheckBoxInCell(const TRect& cell, TSize check, TAlignment alignment, TTextLayout layout) {
    TRect r = cell;
    // A cell no wider (or no taller) than the check keeps its own extent on that axis. Centring a
    // check 13 wide in a cell from 0 to 21 gives Left 0 + 10 - 6 = 4 and Right 17.
    if (cell.Width() > check.cx) {
        switch (alignment) {
        case taLeftJustify: r.Left = cell.Left; break;
        case taRightJustify: r.Left = cell.Right - check.cx; break;
        case taCenter: r.Left = cell.Left + cell.Width() / 2 - check.cx / 2; break;
        }
        r.Right = r.Left + check.cx;
    }
    if (cell.Height() > check.cy) {
        switch (layout) {
        case tlTop: r.Top = cell.Top; break;
        case tlCenter: r.Top = cell.Top + cell.Height() / 2 - check.cy / 2; break;
        case tlBottom: r.Top = cell.Bottom - check.cy; break;
        }
        r.Bottom = r.Top + check.cy;
    }
    return r;
}

int ListBoxRowsForHeight(int height, int borderHeight, int itemHeight) {
    // A non-positive item height answers one row; otherwise a height of 150 with border 4 and item
    // 16 gives 146 / 16 = 9 rows, and a height below one row still gives 1.
    if (itemHeight <= 0) return 1;
    return std::max(1, (height - borderHeight) / itemHeight);
}

int ListBoxHeightForRows(int rows, int borderHeight, int itemHeight) {
    // Fewer than one row counts as one.
    return borderHeight + std::max(1, rows) * itemHeight;
}

bool TIncrementalSearchEh::KeyTyped(char32_t ch, std::uint32_t tick) {
    if (ch == kCharBackspace || ch == kCharEscape) {
        // Backspace and Esc answer true only when there was text to clear.
        const bool had = !text_.empty();
        text_.clear();
        lastTick_ = tick;
        return had;
    }
    // Other control characters are ignored and leave the time of the last key unchanged.
    if (ch < 0x20) return false;
    // Unsigned subtraction keeps this right across a wrap of the tick counter: from 0xFFFFFF00 to
    // 0x100 is 512 ms.
    if (tick - lastTick_ > 2000) text_.clear();
    lastTick_ = tick;
    // At the limit the character is dropped, yet the call still answers true.
    if (Utf8Length(text_) < 32) {
        // A character above U+FFFF is split into a surrogate pair: U+1F600 becomes 0xD83D, 0xDE00.
        const WideString one = ch > 0xFFFF
                                   ? WideString{static_cast<char16_t>(0xD800 + ((ch - 0x10000) >> 10)),
                                                static_cast<char16_t>(0xDC00 + ((ch - 0x10000) & 0x3FF))}
                                   : WideString(1, static_cast<char16_t>(ch));
        text_ += Utf16ToUtf8(one);
    }
    return true;
}

int FindItemStartingWith(const TStrings* items, const String& text) {
    // No list or an empty text answers -1; the prefix is compared over the text's size, so an item
    // shorter than the text never matches.
    if (!items || text.empty()) return -1;
    for (int i = 0; i < items->Count(); ++i) {
        const String item = items->Get(i);
        if (item.size() >= text.size() && SameText(item.substr(0, text.size()), text)) return i;
    }
    return -1;
}

bool VariantsEqual(const Variant& a, const Variant& b) {
    // An array never equals a non-array; arrays compare by element count and then element by
    // element, recursively.
    if (a.IsArray() != b.IsArray()) return false;
    try {
        if (a.IsArray()) {
            const auto& ea = a.AsArray();
            const auto& eb = b.AsArray();
            if (ea.size() != eb.size()) return false;
            for (std::size_t i = 0; i < ea.size(); ++i)
                if (!VariantsEqual(ea[i], eb[i])) return false;
            return true;
        }
        // Empty is tested before Null, so Empty never equals Null.
        if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() && b.IsEmpty();
        // Null equals only Null.
        if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
        return a == b;
    } catch (const Exception&) {
        return false;
    }
}

std::vector<TField*> GetFieldsProperty(TDataSet* dataSet, TComponent* component, const String& fieldNames) {
    std::vector<TField*> fields;
    std::size_t start = 0;
    // start <= size lets the last piece be read; empty pieces are skipped, so "a;;b;" names a and
    // b, and an empty text gives no fields.
    while (start <= fieldNames.size()) {
        std::size_t end = fieldNames.find(';', start);
        if (end == String::npos) end = fieldNames.size();
        const String name = Trim(fieldNames.substr(start, end - start));
        if (!name.empty()) {
            // With no data set every named field is missing and goes to DatabaseError.
            TField* field = dataSet ? dataSet->FindField(name) : nullptr;
            if (!field) DatabaseError("Field '" + name + "' not found", component);
            fields.push_back(field);
        }
        start = end + 1;
    }
    return fields;
}

void SetFieldsValue(const std::vector<TField*>& fields, const Variant& value) {
    // A single field takes the value as it is, array or Null included.
    if (fields.size() == 1) {
        fields[0]->SetAsVariant(value);
        return;
    }
    // Null or Empty clears every field; otherwise the array needs at least one part per field, and
    // parts beyond that are ignored.
    const bool clear = value.IsNull() || value.IsEmpty();
    // A key of another shape writes no field at all (not the first ones before failing).
    if (!clear && (!VarIsArray(value) || VarArrayHighBound(value, 1) + 1 < static_cast<int>(fields.size())))
        throw EVariantError("A value of " + std::to_string(fields.size()) + " key fields needs as many parts");
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (clear)
            fields[i]->Clear();
        else
            fields[i]->SetAsVariant(value[i]);
    }
}

Variant GetFieldsValue(const std::vector<TField*>& fields) {
    // Several fields, or none, give an array of their values in the order of `fields`.
    if (fields.size() == 1) return fields[0]->AsVariant();
    std::vector<Variant> values;
    for (TField* f : fields) values.push_back(f->AsVariant());
    return VarArrayOf(std::move(values));
}
