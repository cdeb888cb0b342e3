// The masked edit: a single-line edit whose text may follow an edit mask ("mask;save;blank", see
// MaskUtils.h). Without a mask it is a plain edit. With one, text set by the program is laid out
// by the mask, typing overwrites the places the mask offers (literals skipped, misfits refused
// with a beep), Backspace, Delete and cut blank places instead of closing up the text, a paste
// is fitted into the mask, and leaving the control with a required position unfilled is a
// validation error. The masked keys act after KeyDown/KeyPress, so a descendant that starts
// editing there has done so. Text and selection survive a new window (RecreateWnd).
//
// Classes in this file:
//   EDBEditError     the validation error
//   TCustomMaskEdit  EditMask, the masked Text and EditText, ValidateEdit and the overridable ValidateError
//   TMaskEdit        the published form
//
// Not yet: Esc to undo; characters beyond the basic plane in masked places.
#pragma once

#include "MaskUtils.h"
#include "StdCtrls.h"

VESTREL_EXCEPTION(EDBEditError, Exception);

class TCustomMaskEdit : public TCustomEdit {
    VESTREL_CLASS(TCustomMaskEdit, TCustomEdit)
public:
    explicit TCustomMaskEdit(TComponent* owner) : TCustomEdit(owner) {}

    const String& EditMask() const { return editMask_; }
    void SetEditMask(const String& value);
    bool IsMasked() const { return !MaskPart().empty(); }
    // The value; with a mask, a value set is laid out by it, and read back without the literals
    // when the mask does not save them (MaskValueText).
    String Text() { return IsMasked() ? MaskValueText(editMask_, EditText()) : EditText(); }
    void SetText(const String& value);
    // The text as the window shows it: literals and blank places included.
    String EditText() { return TControl::Text(); }
    // Nothing typed: the window shows no text, or only the mask's literals and blanks.
    bool EditTextBlank();
    // Raises the validation error (through ValidateError) when a required position of the mask is
    // still blank; nothing without a mask.
    void ValidateEdit();

protected:
    // Raises EDBEditError with the platform's text; a descendant may veto or replace it.
    virtual void ValidateError();
    void CMExit(TMessage& m) override;
    // The masked keys, paste, cut and clear, where the edit window would otherwise act.
    void DefaultHandler(TMessage& m) override;
    // The selection is kept across RecreateWnd.
    void CreateWnd() override;
    void DestroyWnd() override;

private:
    String MaskPart() const;
    bool MaskedChar(wchar_t c);
    bool MaskedKeyDown(WORD key);
    void MaskedPaste();
    void MaskedClear();
    // The window's text and selection, and writing a changed state back through the window's
    // own replacement (so it sends its change notice and keeps its undo).
    TMaskEditState ReadMaskState();
    void WriteMaskState(const TMaskEditState& state);

    String editMask_;
    int savedSelStart_ = -1;
    int savedSelLength_ = 0;
};

class TMaskEdit : public TCustomMaskEdit {
    VESTREL_CLASS(TMaskEdit, TCustomMaskEdit)
public:
    using TCustomMaskEdit::TCustomMaskEdit;
};

// The platform's text of the validation error.
inline constexpr const char* kMaskValidationErrorText = "Invalid input value.  Use escape key to abandon changes";

// True when every required position of `editMask` holds a character other than the blank one in
// `text` (laid out by the mask).
bool MaskTextComplete(const String& editMask, const String& text);

void RegisterMaskClasses();
