// The skinners of check boxes and radio buttons: the mark is a cell of the skin's check or radio
// strip (the Buttons element's CheckImage and RadioImage), the caption is drawn by the skinner.
// The state comes from the window (BM_GETSTATE, BM_GETCHECK, the last BM_SETCHECK) and, for
// controls of this program, from their published State, Checked, DataField and DataBinding.
//
// Classes in this file:
//   TSkinMarkButton   what both share
//   TSkinCheckBox     check boxes (4 or 12 cells)
//   TSkinRadioButton  radio buttons (4 or 8 cells)
//
// A grey (indeterminate) box shows the grey cell also when disabled: the state is worked out as
// (checked, grey, disabled) first and then mapped to a cell, so no number leaves the strip.
#pragma once

#include "SkinControl.h"

// What check boxes and radio buttons share: the attaching, the painting of a mark from a strip
// and the caption, and the messages that redraw the mark.
class TSkinMarkButton : public TSkinControl {
    VESTREL_CLASS(TSkinMarkButton, TSkinControl)
public:
    using TSkinControl::TSkinControl;
    void AttachControl(TAppSkinForm* form, TSkinData* skinData, bool changeColor, TCanvas* canvas) override;
    void AttachWindow(HWND window, TSkinData* skinData, TAppSkinForm* form, TCanvas* canvas) override;
    bool BeforeMessage(TMessage& m) override;
    void AfterMessage(TMessage& m) override;
    void PaintSkin(HDC dc, const TRect& rect) override;
    // The strip cell the control shows now.
    virtual int Frame() const = 0;

    bool Transparent = false;

protected:
    // The skin's strip of marks and its number of cells.
    virtual TBitmap* Strip(const TSkinData& skin) const = 0;
    virtual int Cells(const TSkinData& skin) const = 0;
    // `lastSetCheck`: the wParam + 1 of a BM_SETCHECK that went through, or 0 when attaching.
    virtual void CheckSet(int /*lastSetCheck*/) {}
};

class TSkinCheckBox : public TSkinMarkButton {
    VESTREL_CLASS(TSkinCheckBox, TSkinMarkButton)
public:
    using TSkinMarkButton::TSkinMarkButton;
    int Frame() const override;

    int LastSetCheck = 0;  // the last BM_SETCHECK's wParam + 1, 0 for none since attaching

protected:
    TBitmap* Strip(const TSkinData& skin) const override;
    int Cells(const TSkinData& skin) const override;
    void CheckSet(int lastSetCheck) override { LastSetCheck = lastSetCheck; }
};

class TSkinRadioButton : public TSkinMarkButton {
    VESTREL_CLASS(TSkinRadioButton, TSkinMarkButton)
public:
    using TSkinMarkButton::TSkinMarkButton;
    int Frame() const override;

protected:
    TBitmap* Strip(const TSkinData& skin) const override;
    int Cells(const TSkinData& skin) const override;
};
