// The calculator windows: TCalculatorEh (its form description: a display label on a panel over 23
// flat buttons, all input through one key step of TCalculatorEngineEh) and TPopupCalculatorEh, its
// drop-down under a numeric cell, which never takes the focus and tells its owner (the cell editor)
// when to close.
#pragma once

#include "Buttons.h"
#include "CalculatorEh.h"
#include "Controls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "ToolCtrlsEhControls.h"

#include <vector>

class TCalculatorEh : public TCustomControl {
    VESTREL_CLASS(TCalculatorEh, TCustomControl)
public:
    explicit TCalculatorEh(TComponent* owner);
    // Reads its form description "TCALCULATOREH": the display panel and its label, 23 buttons.
    void AfterConstruction() override;
    // After reading: the font and the controls follow the screen (stored pixels per inch and text
    // height against the screen's); the buttons are glyph buttons drawn active.
    void Loaded() override;

    // The single entry of every key and button: Ctrl+C (3) copies, Ctrl+V (22) pastes, the rest
    // goes to the engine.
    virtual void PressCalcKey(char32_t key);
    const TCalculatorEngineEh& Engine() const { return engine_; }
    String DisplayText() const { return engine_.Display(); }
    double DisplayValue() const { return engine_.DisplayValue(); }
    void SetDisplayValue(double value);
    void Clear();
    void Copy();
    void Paste();

    bool Flat() const { return flat_; }
    void SetFlat(bool value);
    // The buttons in the order of their tags 1..23; the last one is the equals button.
    const std::vector<TSpeedButton*>& Buttons() const { return buttons_; }
    TSpeedButton* EqualButton() const { return buttons_.empty() ? nullptr : buttons_.back(); }
    // The label that shows the display.
    TLabel* TextBox() const { return textBox_; }
    // The key of the button tagged `tag` (0 for none).
    static char32_t KeyOfTag(int tag);

    // The form's settings. Changing the border style makes the window again; the calculator's
    // size is its client size plus its border.
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle value);
    int CalcClientWidth() const { return clientWidth_; }
    void SetCalcClientWidth(int value);
    int CalcClientHeight() const { return clientHeight_; }
    void SetCalcClientHeight(int value);
    // 0, or above 35 (while loading only when it was set before).
    int PixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(int value);
    int StoredTextHeight() const { return textHeight_; }
    void SetStoredTextHeight(int value) { textHeight_ = value; }

    // Sizes the calculator to its client size plus its border.
    void AutoSizeToClient();

    // The buttons' shared click handler: the key of the button's tag.
    void SpeedButtonClick(TObject* sender);

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(wchar_t& key) override;
    bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override;
    bool DoMouseWheelUp(TShiftState shift, TPoint mousePos) override;
    void Dispatch(TMessage& message) override;
    // The width of the border on each side (a single border: 1).
    virtual int FrameWidth() const { return borderStyle_ == bsSingle ? 1 : 0; }

private:
    void Changed();

    TCalculatorEngineEh engine_;
    std::vector<TSpeedButton*> buttons_;
    TLabel* textBox_ = nullptr;
    TFormBorderStyle borderStyle_ = bsNone;
    int clientWidth_ = 184;
    int clientHeight_ = 127;
    int pixelsPerInch_ = 0;
    int textHeight_ = 0;
    bool flat_ = false;
};

// Registers the calculator's classes and properties for its form description (idempotent).
void RegisterCalculatorEhClasses();

// The drop-down editor of a numeric cell: the cell editor reaches it through IDropDownEditorEh.
class TPopupCalculatorEh : public TCalculatorEh, public IDropDownEditorEh {
    VESTREL_CLASS(TPopupCalculatorEh, TCalculatorEh)
public:
    explicit TPopupCalculatorEh(TComponent* owner);

    // Enter may close the drop-down: nothing is pending.
    bool ReadEnterCanClose() override;
    bool GetFlat() override { return Flat(); }
    // Null in the error state, else the display as a number.
    Variant GetValue() override;
    // Every button follows.
    void SetFlat(bool value) override { TCalculatorEh::SetFlat(value); }
    // Cleared, then the value shown (Null or empty shows 0).
    void SetValue(const Variant& value) override;
    int BorderWidth() const { return 2; }
    int FrameWidth() const override { return BorderWidth(); }
    // Enter and "=" (the "Ok" button too) close the drop-down accepting when nothing is pending.
    void PressCalcKey(char32_t key) override;
    // It never takes the focus: the editor keeps it and hands it the keys.
    bool CanFocus() override { return false; }

protected:
    void CreateParams(TCreateParams& params) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(wchar_t& key) override;
    void Dispatch(TMessage& message) override;

private:
    void CloseUp(bool accept);
    // Its own two-pixel border: a dark frame and a raised inner edge.
    void WMNCCalcSize(TMessage& m);
    void WMNCPaint(TMessage& m);
};
