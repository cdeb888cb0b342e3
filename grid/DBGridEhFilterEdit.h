// The filter row's editor (its members in DBGridEhFilterRow.cpp). DBGridEh.h includes this header.
#pragma once

#include "DBCtrlsEhControls.h"

#include <cstdint>

// The filter row's editor: the data-aware combo box, hosted in place by the grid over the filter
// cell being edited; its list holds the column's values and the fixed items below (their codes
// are the items' objects).
class TInplaceFilterEditEh : public TCustomDBComboBoxEh {
    VESTREL_CLASS(TInplaceFilterEditEh, TCustomDBComboBoxEh)
public:
    explicit TInplaceFilterEditEh(TComponent* owner);

    enum TItemCode {
        icValue = 0, icEmpty = 1, icNotEmpty = 2, icAll = 3, icClearFilter = 4, icSeparator = 5, icSortAscending = 6,
        icSortDescending = 7
    };
    static const char* ItemText(TItemCode code);
    // The code of item `index` (icValue for a value of the column).
    TItemCode ItemCode(int index) const;
    void AddItem(TItemCode code) { Items()->AddObject(ItemText(code), reinterpret_cast<TObject*>(std::intptr_t(code))); }
    // The item the open (or last closed) list has chosen, -1 none.
    int ListItemIndex() const;

    // Keeps `key` as the value without a change notice, then shows `text`.
    void SetKeyAndDisplayText(const Variant& key, const String& text);

    // The caret or selection in the text, and the text's length.
    int CaretStart();
    int CaretEnd();
    int TextLength();
    void SelectText(int start, int end);
    // Whether the keyboard is in the editor.
    bool HasFocus() const;

protected:
    void CreateParams(TCreateParams& params) override;
    void CMWantSpecialKey(TMessage& m) override;
};
