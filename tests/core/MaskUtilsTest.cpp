// Typing into a masked text: key sequences on a start text and selection, and the text and caret
// they leave; pastes fitted into the mask; and the layout agreeing with the laid-out values.
#include "MaskUtils.h"

#include <gtest/gtest.h>

namespace {

// Keys as text: "\b" Backspace, "\x7f" Delete, "\x01" Left, "\x02" Right, "\x03" Home, "\x04" End;
// everything else is typed. Returns how many keys were refused.
int PressKeys(const TEditMaskLayout& layout, TMaskEditState& state, const WideString& keys) {
    // Counts the keys whose call returned false; caret moves return nothing, so they are never
    // counted as refused.
    int refused = 0;
    for (char16_t key : keys) {
        switch (key) {
        // A Backspace that changes nothing still counts as accepted, as long as the call returns
        // true, as in the row "Backspace at the start does nothing".
        case u'\b': refused += !layout.Backspace(state); break;
        case 0x7F: refused += !layout.Delete(state); break;
        case 0x01: layout.MoveCaret(state, TMaskCaretKey::Left); break;
        case 0x02: layout.MoveCaret(state, TMaskCaretKey::Right); break;
        case 0x03: layout.MoveCaret(state, TMaskCaretKey::Home); break;
        case 0x04: layout.MoveCaret(state, TMaskCaretKey::End); break;
        default: refused += !layout.Type(state, key); break;
        }
    }
    return refused;
}

// One row of the key table: a mask, a start text and selection, the keys pressed, and the expected
// text, caret and refusal count.
struct KeyCase {
    const char* name;
    const char* mask;
    const char* text;  // before; empty: the mask's blank text
    int selStart;
    int selLength;
    const char* keys;
    const char* expected;
    // The expected SelStart after the keys; SelLength is checked only in rows where a single key
    // was refused.
    int caret;
    int refused;
};

// Worked row one: with "000-000;1;_", the digits 1, 2 and 3 fill the first three places. The caret
// then steps over '-', so 4 and 5 fill the next two, leaving "123-45_" with the caret at 6.
const KeyCase kKeyCases[] = {
    {"digits fill the places, literals skipped", "000-000;1;_", "", 0, 0, "12345", "123-45_", 6, 0},
    {"a letter in a digit place is refused", "000;1;_", "", 0, 0, "1a2", "12_", 2, 1},
    {"the literal at the caret steps over it", "(000)000;1;_", "", 0, 0, "(12", "(12_)___", 3, 0},
    {"the literal just passed is taken as typed", "00-00;1;_", "", 0, 0, "12-34", "12-34", 5, 0},
    {"a literal elsewhere is refused", "00-00;1;_", "", 0, 0, "1-", "1_-__", 1, 1},
    {"the end takes nothing", "00;1;_", "", 0, 0, "123", "12", 2, 1},
    {"case switches", ">LL<ll<>C", "", 0, 0, "abCDe", "ABcde", 5, 0},
    {"optional places take a space", "999;1;_", "", 0, 0, " 1", " 1_", 2, 0},
    {"sign places take a sign, required letters no space", "#L;1;_", "", 0, 0, "- x", "-x", 2, 1},
    {"letters beyond ASCII are letters", "LL;1;_", "", 0, 0, "中文", "中文", 2, 0},
    {"another blank character", "000;1;*", "", 0, 0, "7", "7**", 1, 0},
    {"a selection typed over is blanked", "00-00;1;_", "12-34", 0, 5, "9", "9_-__", 1, 0},
    {"a refused key leaves the selection", "00-00;1;_", "12-34", 0, 5, "x", "12-34", 0, 1},
    {"Backspace blanks behind the caret, skipping literals", "00-00;1;_", "12-34", 3, 0, "\b", "1_-34", 1, 0},
    {"Backspace at the start does nothing", "00-00;1;_", "12-34", 0, 0, "\b", "12-34", 0, 0},
    {"Backspace blanks a selection and keeps literals", "00-00;1;_", "12-34", 1, 3, "\b", "1_-_4", 1, 0},
    {"Delete blanks the place at the caret and stays", "00-00;1;_", "12-34", 2, 0, "\x7f", "12-_4", 2, 0},
    {"Delete blanks a selection and keeps literals", "00-00;1;_", "12-34", 1, 3, "\x7f", "1_-_4", 1, 0},
    {"a short text is fitted first", "00-00;1;_", "1", 1, 0, "2", "12-__", 3, 0},
    {"Home goes to the first place, End to the end", "(000) 000;1;_", "", 4, 0, "\x03", "(___) ___", 1, 0},
    {"End", "(000) 000;1;_", "", 1, 0, "\x04", "(___) ___", 9, 0},
    {"Left skips literals", "(000) 000;1;_", "", 6, 0, "\x01", "(___) ___", 3, 0},
    {"Right skips literals", "(000) 000;1;_", "", 3, 0, "\x02", "(___) ___", 6, 0},
    {"Left stops before a leading literal", "(000) 000;1;_", "", 1, 0, "\x01", "(___) ___", 1, 0},
    {"Left ends a selection at its start", "00-00;1;_", "12-34", 1, 3, "\x01", "12-34", 1, 0},
    {"Right ends a selection at its end", "00-00;1;_", "12-34", 1, 2, "\x02", "12-34", 3, 0},
    {"typing after moves goes where the caret is", "00-00;1;_", "12-34", 0, 0, "\x02\x02" "9", "12-94", 4, 0},
};

TEST(MaskTyping, KeySequencesLeaveTheTextAndCaretOfAMaskedEdit) {
    for (const KeyCase& row : kKeyCases) {
        SCOPED_TRACE(row.name);
        const TEditMaskLayout layout(row.mask);
        TMaskEditState state;
        // A given text is used as it stands, without fitting, so the row "a short text is fitted
        // first" shows that the key itself pads "1" out to the mask's shape.
        state.Text = *row.text ? Utf8ToUtf16(row.text) : layout.Fit(WideString());
        state.SelStart = row.selStart;
        state.SelLength = row.selLength;
        // A copy taken before any key, so the selection after a refused key can be compared with
        // the one before it.
        const TMaskEditState before = state;
        const int refused = PressKeys(layout, state, Utf8ToUtf16(row.keys));
        EXPECT_EQ(Utf16ToUtf8(state.Text), row.expected);
        EXPECT_EQ(state.SelStart, row.caret);
        EXPECT_EQ(refused, row.refused);
        // A refused key changes nothing, selection included.
        if (row.refused == 1 && Utf8ToUtf16(row.keys).size() == 1) {
            EXPECT_EQ(state.SelLength, before.SelLength);
        }
        // Whatever happened, the text keeps the mask's shape.
        EXPECT_EQ(layout.Fit(state.Text), state.Text);
    }
}

// One row of the paste table; fits is what Paste is expected to return.
struct PasteCase {
    const char* name;
    const char* mask;
    const char* text;
    int selStart;
    int selLength;
    const char* paste;
    const char* expected;
    int caret;
    bool fits;
};

// In these rows fits is false whenever a character of the paste was dropped. "1a2\r\n" loses only
// the 'a', since line breaks are skipped; "12345" in "00" loses 345. An empty paste fits.
const PasteCase kPasteCases[] = {
    {"with its literals", "!\\(999\\) 000-0000;1;_", "", 0, 0, "(555) 123-4567", "(555) 123-4567", 14, true},
    {"without its literals", "00-00;1;_", "", 0, 0, "1234", "12-34", 5, true},
    {"line breaks skipped, a misfit dropped", "000;1;_", "", 0, 0, "1a2\r\n", "12_", 2, false},
    {"nothing that fits changes nothing", "000;1;_", "45", 0, 3, "abc", "45_", 0, false},
    {"the rest beyond the end is dropped", "00;1;_", "", 0, 0, "12345", "12", 2, false},
    {"over a selection, the rest kept", "00-00;1;_", "12-34", 1, 3, "9", "19-_4", 3, true},
    {"an empty paste changes nothing", "00-00;1;_", "12-34", 0, 5, "", "12-34", 0, true},
};

TEST(MaskTyping, APasteIsFittedIntoTheMask) {
    for (const PasteCase& row : kPasteCases) {
        SCOPED_TRACE(row.name);
        const TEditMaskLayout layout(row.mask);
        TMaskEditState state;
        // Unlike the key table, the start text is fitted first, so "45" in "000;1;_" starts as
        // "45_".
        state.Text = *row.text ? layout.Fit(Utf8ToUtf16(row.text)) : layout.Fit(WideString());
        state.SelStart = row.selStart;
        state.SelLength = row.selLength;
        EXPECT_EQ(layout.Paste(state, Utf8ToUtf16(row.paste)), row.fits);
        EXPECT_EQ(Utf16ToUtf8(state.Text), row.expected);
        EXPECT_EQ(state.SelStart, row.caret);
    }
}

// The typing side's layout and the value layout of FormatMaskText agree on every place, so keys
// land where the laid-out text has its places.
TEST(MaskTyping, TheLayoutAgreesWithTheLaidOutValue) {
    // Non-default separators passed both to the layout and to FormatMaskText, so the two must read
    // the same settings.
    TFormatSettings settings;
    settings.DateSeparator = '.';
    settings.TimeSeparator = '-';
    // The masks cover escaped literals, case switches, a custom blank, non-ASCII literals, masks
    // without fields, and an empty mask.
    const char* masks[] = {"00-00;1;_",     "!\\(999\\) 000-0000;1;_", ">LL<ll<>C;0;*", "99/99/0000;1;_",
                           "90:00;1;_",     "A_a\\0;1;#",               "LL中;1;_",       "000",
                           "0;0",           "\\;00;1; ",                 "",              "ccc>ll"};
    for (const char* mask : masks) {
        SCOPED_TRACE(mask);
        const TEditMaskLayout layout(mask, settings);
        const WideString blank = Utf8ToUtf16(FormatMaskText(mask, String(), settings));
        // FormatMaskText of an empty value is the blank text; Fit of an empty text must give the
        // same text, and Length must count its UTF-16 units.
        EXPECT_EQ(layout.Fit(WideString()), blank);
        EXPECT_EQ(layout.Length(), static_cast<int>(blank.size()));
        // The value mixes digits with letters of both cases, so places of every kind get filled.
        // The full laid-out text must come back unchanged from Fit.
        const WideString full = Utf8ToUtf16(FormatMaskText(mask, "1aB2cD3eF4", settings));
        EXPECT_EQ(layout.Fit(full), full);
    }
    // The third mask field sets the blank character; this uses the constructor without settings.
    EXPECT_EQ(TEditMaskLayout("000;1;*").Blank(), u'*');
    EXPECT_EQ(TEditMaskLayout("").Length(), 0);
}

// The value of a laid-out text: a mask that does not save its literals keeps only its places
// (blank ones as spaces, none at the end); laying the value out again gives the text back.
TEST(MaskValue, OnlyTheMasksPlacesAreKeptWhenItsLiteralsAreNotSaved) {
    // roundTrip is false where the value loses something: a blank inside becomes a space, or a
    // short text has no trailing blanks to restore.
    struct Row {
        const char* name;
        const char* mask;
        const char* text;
        const char* value;
        bool roundTrip;
    };
    const Row rows[] = {
        {"literals left out", "!\\(999\\) 000-0000;0;_", "(555) 123-4567", "5551234567", true},
        {"blanks at the end dropped", "000-0000;0;_", "123-4___", "1234", true},
        {"a blank inside is a space", "000-0000;0;_", "1_3-4567", "1 34567", false},
        {"all blank", "00.00;0;*", "**.**", "", true},
        {"escaped literal", "\\A00;0;_", "A12", "12", true},
        {"non-ASCII literal and place", "LL中0;0;_", "a中中5", "a中5", true},
        {"a short text", "000-0000;0;_", "12", "12", false},
        {"saved literals", "00-00;1;_", "12-3_", "12-3_", true},
        {"saved by default", "00-00", "12-34", "12-34", true},
        {"no mask", "", "a-b", "a-b", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Worked row: "000-0000;0;_" on "123-4___" keeps places "1234___", then drops the blanks
        // at the end, giving "1234".
        EXPECT_EQ(MaskValueText(row.mask, row.text), row.value);
        // Skipped for the empty mask, whose value is the text itself, so there is nothing to lay
        // out.
        if (row.roundTrip && *row.mask) EXPECT_EQ(FormatMaskText(row.mask, row.value), row.text);
    }
}

}  // namespace
