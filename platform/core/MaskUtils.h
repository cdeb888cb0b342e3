// Edit masks: "mask;save;blank". In the mask, 0 a digit, 9 an optional digit, # a digit or sign,
// L/l a letter, A/a a letter or digit, C/c any character (upper case required, lower optional),
// > upper case from here, < lower case from here, <> neither, ! (kept for compatibility, no
// effect here), \ takes the next character literally, : and / are the time and date separators;
// every other character is a literal. "save" 0 means the value holds only the entered characters
// (the literals are inserted), 1 (the default) that it holds the literals too. "blank" (default
// "_") fills positions for which the value has no character.
//
// TEditMaskLayout is the typing side: what a masked edit does with a key, a paste or a caret move
// on its text, in overwrite mode. Positions count UTF-16 units, as an edit window does.
#pragma once

#include "Encoding.h"
#include "FormatSettings.h"

#include <optional>
#include <vector>

// The value laid out by the mask; counts characters, not bytes.
String FormatMaskText(const String& editMask, const String& value,
                      const TFormatSettings& settings = FormatSettings);

// The value held by `editText` (laid out by the mask): the text itself when the mask saves its
// literals, else only the characters in its places, a blank place as a space and trailing spaces
// dropped. FormatMaskText lays such a value out again.
String MaskValueText(const String& editMask, const String& editText,
                     const TFormatSettings& settings = FormatSettings);

// A masked edit's text with its selection (the caret is SelStart when nothing is selected).
struct TMaskEditState {
    WideString Text;
    int SelStart = 0;
    int SelLength = 0;
};

enum class TMaskCaretKey { Left, Right, Home, End };

class TEditMaskLayout {
public:
    explicit TEditMaskLayout(const String& editMask, const TFormatSettings& settings = FormatSettings);

    // Positions of the laid-out text; 0 without a mask.
    int Length() const { return static_cast<int>(positions_.size()); }
    bool IsLiteral(int pos) const;
    char16_t Blank() const { return blank_; }
    // The first position at or after `pos` that takes a character; Length() when none.
    int NextEditable(int pos) const;
    // `c` as position `pos` takes it (its case applied), or nothing when it does not fit there.
    std::optional<char16_t> Accept(int pos, char16_t c) const;
    // `text` on the layout: literals in their places, positions it lacks blank, the rest dropped.
    WideString Fit(const WideString& text) const;

    // The edits. Each works on the fitted text, leaves nothing selected after a change, and
    // returns false when it refuses (nothing changes then; the caller beeps).
    // A character goes into the next position that takes one (a selection is blanked first);
    // the literal at the caret, typed, steps over it, and the literal just before the caret,
    // typed where no other character fits, is taken without a change.
    bool Type(TMaskEditState& state, char16_t c) const;
    // The selection, else the position before the caret (literals skipped), becomes blank.
    bool Backspace(TMaskEditState& state) const;
    // The selection, else the position at or after the caret that takes a character, becomes
    // blank; the caret stays.
    bool Delete(TMaskEditState& state) const;
    // Typed character by character over the blanked selection; literals of the text that meet
    // their own place step over it, line breaks are skipped. False when any character did not
    // fit (what fitted stays), or when none did (nothing changes).
    bool Paste(TMaskEditState& state, const WideString& text) const;
    // The caret moves to the next or previous position that takes a character (Right may reach
    // the end), Home to the first such position, End to the end.
    void MoveCaret(TMaskEditState& state, TMaskCaretKey key) const;

private:
    struct TPosition {
        bool Literal = false;
        char16_t Char = 0;  // the literal, or the mask character
        int Case = 0;       // > 1, < -1
    };
    void Normalise(TMaskEditState& state) const;
    void BlankSelection(TMaskEditState& state) const;

    std::vector<TPosition> positions_;
    char16_t blank_ = u'_';
};
