/*
 * Formats values through edit masks and carries out the edits of a masked edit box. SplitEditMask
 * cuts the mask text into its sections, and ForEachMaskStep turns the mask characters into
 * literal, position and case steps. FormatMaskText consumes those steps over UTF-8 code points,
 * while the TEditMaskLayout constructor turns them into one TPosition per UTF-16 unit. Every
 * layout edit first normalises the state with Fit and clamping, and Type and Paste work on a copy
 * they commit only on success. MaskValueText reads a laid-out text back through a layout.
 */
#include "MaskUtils.h"

#include <algorithm>
#include <vector>

namespace {

// A lead byte is grouped with the continuation bytes (10xxxxxx) that follow it, so "aé" gives "a"
// and the two-byte "é".
std::vector<String> CodePoints(const String& text) {
    std::vector<String> points;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t j = i + 1;
        while (j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
        points.push_back(text.substr(i, j - i));
        i = j;
    }
    return points;
}

// Only single-byte (ASCII) code points change case; multi-byte ones are returned as they are.
String ApplyCase(String c, int caseMode) {
    if (c.size() == 1) {
        if (caseMode > 0 && c[0] >= 'a' && c[0] <= 'z') c[0] = static_cast<char>(c[0] - 'a' + 'A');
        if (caseMode < 0 && c[0] >= 'A' && c[0] <= 'Z') c[0] = static_cast<char>(c[0] - 'A' + 'a');
    }
    return c;
}

// The mask's three sections, split at the first two unescaped ";".
struct TMaskSections {
    std::vector<String> MaskChars;  // the mask, one code point each
    bool SaveLiterals = true;
    String Blank = "_";
};

// A backslash and the byte after it are copied together so an escaped ";" does not split, and the
// backslash stays for ForEachMaskStep to read. Only the first two ";" split, so later ones remain
// in the third section.
TMaskSections SplitEditMask(const String& editMask) {
    String mask;
    std::vector<String> sections;
    for (std::size_t i = 0; i < editMask.size(); ++i) {
        if (editMask[i] == '\\' && i + 1 < editMask.size()) {
            mask += editMask[i];
            mask += editMask[++i];
        } else if (editMask[i] == ';' && sections.size() < 2) {
            sections.push_back(mask);
            mask.clear();
        } else {
            mask += editMask[i];
        }
    }
    sections.push_back(mask);
    TMaskSections out;
    out.MaskChars = CodePoints(sections[0]);
    // Literals are dropped only when a second section exists and starts with '0': "000;0;_" gives
    // false, while "000" and "000;;" give true.
    out.SaveLiterals = sections.size() < 2 || sections[1].empty() || sections[1][0] != '0';
    // The blank is the first code point of the third section; an empty or absent third section
    // keeps "_".
    if (sections.size() > 2 && !sections[2].empty()) out.Blank = CodePoints(sections[2])[0];
    return out;
}

// One step of the mask: a literal, a character position or a case switch.
struct TMaskStep {
    enum Kind { Literal, Position, Case } What = Literal;
    String Char;    // the literal or the mask character
    int CaseMode = 0;
};

// The mask's steps; `i` is advanced past what the step used.
template <class F>
void ForEachMaskStep(const std::vector<String>& maskChars, const TFormatSettings& settings, F&& step) {
    for (std::size_t i = 0; i < maskChars.size(); ++i) {
        const String& m = maskChars[i];
        if (m == "\\") {
            // A trailing backslash with nothing after it yields no step.
            if (i + 1 < maskChars.size()) step(TMaskStep{TMaskStep::Literal, maskChars[++i], 0});
        } else if (m == ">" || m == "<") {
            const char other = m == ">" ? '<' : '>';
            // A "<" followed by ">", or a ">" followed by "<", consumes both and yields a case
            // step of 0 (no case change).
            if (i + 1 < maskChars.size() && maskChars[i + 1] == String(1, other)) {
                ++i;
                step(TMaskStep{TMaskStep::Case, m, 0});
            } else {
                step(TMaskStep{TMaskStep::Case, m, m == ">" ? 1 : -1});
            }
        } else if (m == "!") {
        } else if (m == ":") {
            step(TMaskStep{TMaskStep::Literal, String(1, settings.TimeSeparator), 0});
        } else if (m == "/") {
            step(TMaskStep{TMaskStep::Literal, String(1, settings.DateSeparator), 0});
        } else if (m == "_") {
            step(TMaskStep{TMaskStep::Literal, " ", 0});
        } else if (m.size() == 1 && String("09#LlAaCc").find(m[0]) != String::npos) {
            step(TMaskStep{TMaskStep::Position, m, 0});
        } else {
            step(TMaskStep{TMaskStep::Literal, m, 0});
        }
    }
}

}  // namespace

// The value is consumed in order, with each position taking the next code point or the blank. When
// literals are saved, a literal also consumes one value character, whatever it is. Example: mask
// "(000)" with value "(12" gives "(", "1", "2", blank, ")", so "(12_)".
String FormatMaskText(const String& editMask, const String& value, const TFormatSettings& settings) {
    const TMaskSections sections = SplitEditMask(editMask);
    const std::vector<String> chars = CodePoints(value);
    std::size_t next = 0;
    int caseMode = 0;
    String out;
    ForEachMaskStep(sections.MaskChars, settings, [&](const TMaskStep& step) {
        switch (step.What) {
        case TMaskStep::Case: caseMode = step.CaseMode; break;
        case TMaskStep::Position:
            out += next < chars.size() ? ApplyCase(chars[next++], caseMode) : sections.Blank;
            break;
        case TMaskStep::Literal:
            out += step.Char;
            if (sections.SaveLiterals && next < chars.size()) ++next;
            break;
        }
    });
    return out;
}

// Otherwise the text is fitted to the layout and only its non-literal places are kept. With mask
// "000;0;_", "1_3" gives "1 3" and "12_" gives "12".
String MaskValueText(const String& editMask, const String& editText, const TFormatSettings& settings) {
    if (SplitEditMask(editMask).SaveLiterals) return editText;
    const TEditMaskLayout layout(editMask, settings);
    const WideString text = layout.Fit(Utf8ToUtf16(editText));
    WideString value;
    for (int i = 0; i < layout.Length(); ++i) {
        if (layout.IsLiteral(i)) continue;
        const char16_t c = text[static_cast<std::size_t>(i)];
        value += c == layout.Blank() ? u' ' : c;
    }
    while (!value.empty() && value.back() == u' ') value.pop_back();
    return Utf16ToUtf8(value);
}

// ---- Typing -----------------------------------------------------------------------------------------

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// ASCII letters and every character beyond ASCII (the mask cannot tell scripts apart).
bool IsLetter(char16_t c) {
    // Lone surrogate halves are not letters; every other unit above 0x7F is.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0x80 && (c < 0xD800 || c > 0xDFFF));
}

char16_t CaseOf(char16_t c, int caseMode) {
    if (caseMode > 0 && c >= u'a' && c <= u'z') return static_cast<char16_t>(c - u'a' + u'A');
    if (caseMode < 0 && c >= u'A' && c <= u'Z') return static_cast<char16_t>(c - u'A' + u'a');
    return c;
}

}  // namespace

// blank_ is replaced only when the blank is a single UTF-16 unit, otherwise it stays '_'. A
// literal outside the BMP becomes two literal positions.
TEditMaskLayout::TEditMaskLayout(const String& editMask, const TFormatSettings& settings) {
    const TMaskSections sections = SplitEditMask(editMask);
    const WideString blank = Utf8ToUtf16(sections.Blank);
    if (blank.size() == 1) blank_ = blank[0];
    int caseMode = 0;
    ForEachMaskStep(sections.MaskChars, settings, [&](const TMaskStep& step) {
        switch (step.What) {
        case TMaskStep::Case: caseMode = step.CaseMode; break;
        case TMaskStep::Position: positions_.push_back(TPosition{false, static_cast<char16_t>(step.Char[0]), caseMode}); break;
        case TMaskStep::Literal:
            for (char16_t unit : Utf8ToUtf16(step.Char)) positions_.push_back(TPosition{true, unit, 0});
            break;
        }
    });
}

// Out-of-range positions count as not literal.
bool TEditMaskLayout::IsLiteral(int pos) const {
    return pos >= 0 && pos < Length() && positions_[static_cast<std::size_t>(pos)].Literal;
}

// A negative position is treated as 0.
int TEditMaskLayout::NextEditable(int pos) const {
    pos = std::max(pos, 0);
    while (pos < Length() && IsLiteral(pos)) ++pos;
    return std::min(pos, Length());
}

std::optional<char16_t> TEditMaskLayout::Accept(int pos, char16_t c) const {
    // Positions out of range, literals, control characters below 32 and surrogate halves are
    // refused before the mask character is consulted. A '9' position takes '5' or ' ' but not 'x'.
    if (pos < 0 || pos >= Length() || IsLiteral(pos) || c < 32 || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    const TPosition& p = positions_[static_cast<std::size_t>(pos)];
    bool fits = false;
    switch (p.Char) {
    case u'0': fits = IsDigit(c); break;
    case u'9': fits = IsDigit(c) || c == u' '; break;
    case u'#': fits = IsDigit(c) || c == u'+' || c == u'-' || c == u' '; break;
    case u'L': fits = IsLetter(c); break;
    case u'l': fits = IsLetter(c) || c == u' '; break;
    case u'A': fits = IsLetter(c) || IsDigit(c); break;
    case u'a': fits = IsLetter(c) || IsDigit(c) || c == u' '; break;
    default: fits = true; break;  // C, c
    }
    if (!fits) return std::nullopt;
    return CaseOf(c, p.Case);
}

// Literal places always come from the layout, even when `text` has something else there. Text
// beyond Length() is dropped, and missing places are blank.
WideString TEditMaskLayout::Fit(const WideString& text) const {
    WideString out(positions_.size(), blank_);
    for (std::size_t i = 0; i < positions_.size(); ++i)
        if (positions_[i].Literal)
            out[i] = positions_[i].Char;
        else if (i < text.size())
            out[i] = text[i];
    return out;
}

void TEditMaskLayout::Normalise(TMaskEditState& state) const {
    state.Text = Fit(state.Text);
    state.SelStart = std::clamp(state.SelStart, 0, Length());
    // SelLength is clamped to what remains after the clamped SelStart, so the selection never runs
    // past the end.
    state.SelLength = std::clamp(state.SelLength, 0, Length() - state.SelStart);
}

// Relies on Normalise having run so that every index is inside Text.
void TEditMaskLayout::BlankSelection(TMaskEditState& state) const {
    for (int i = state.SelStart; i < state.SelStart + state.SelLength; ++i)
        if (!IsLiteral(i)) state.Text[static_cast<std::size_t>(i)] = blank_;
    state.SelLength = 0;
}

// Works on a copy, so a refusal leaves `state` untouched. `at` is read before the selection is
// blanked.
bool TEditMaskLayout::Type(TMaskEditState& state, char16_t c) const {
    TMaskEditState next = state;
    Normalise(next);
    const int at = next.SelStart;
    BlankSelection(next);
    // With mask "(000)" and the caret at 0, typing "(" moves the caret to 1.
    if (IsLiteral(at) && positions_[static_cast<std::size_t>(at)].Char == c) {
        next.SelStart = at + 1;
        state = next;
        return true;
    }
    const int pos = NextEditable(at);
    const std::optional<char16_t> accepted = Accept(pos, c);
    if (!accepted) {
        // The literal just stepped over, typed as well, is taken as said.
        if (IsLiteral(at - 1) && positions_[static_cast<std::size_t>(at - 1)].Char == c) {
            state = next;
            return true;
        }
        return false;
    }
    next.Text[static_cast<std::size_t>(pos)] = *accepted;
    // The caret skips any literals after the filled position, so it may reach Length().
    next.SelStart = NextEditable(pos + 1);
    state = next;
    return true;
}

bool TEditMaskLayout::Backspace(TMaskEditState& state) const {
    Normalise(state);
    if (state.SelLength > 0) {
        BlankSelection(state);
        return true;
    }
    int pos = state.SelStart - 1;
    while (pos >= 0 && IsLiteral(pos)) --pos;
    // It always returns true; with only literals before the caret, nothing changes.
    if (pos < 0) return true;
    state.Text[static_cast<std::size_t>(pos)] = blank_;
    state.SelStart = pos;
    return true;
}

bool TEditMaskLayout::Delete(TMaskEditState& state) const {
    Normalise(state);
    if (state.SelLength > 0) {
        BlankSelection(state);
        return true;
    }
    const int pos = NextEditable(state.SelStart);
    // At the end, or with no editable position after the caret, nothing is blanked.
    if (pos < Length()) state.Text[static_cast<std::size_t>(pos)] = blank_;
    return true;
}

bool TEditMaskLayout::Paste(TMaskEditState& state, const WideString& text) const {
    TMaskEditState next = state;
    Normalise(next);
    BlankSelection(next);
    int pos = next.SelStart;
    bool refused = false;
    bool any = false;
    for (char16_t c : text) {
        // Line breaks are skipped without consuming a position.
        if (c == u'\r' || c == u'\n') continue;
        // Running past the end stops the paste and marks it refused.
        if (pos >= Length()) {
            refused = true;
            break;
        }
        if (IsLiteral(pos) && positions_[static_cast<std::size_t>(pos)].Char == c) {
            ++pos;
            any = true;
            continue;
        }
        const int to = NextEditable(pos);
        const std::optional<char16_t> accepted = Accept(to, c);
        // An unfitting character is skipped without advancing, so a later one can still land
        // there. With mask "000", pasting "1x2" gives "12_" and returns false.
        if (!accepted) {
            refused = true;
            continue;
        }
        next.Text[static_cast<std::size_t>(to)] = *accepted;
        pos = to + 1;
        any = true;
    }
    // When nothing landed, the state is untouched and only empty text counts as success.
    if (!any) return text.empty();
    next.SelStart = NextEditable(pos);
    state = next;
    return !refused;
}

void TEditMaskLayout::MoveCaret(TMaskEditState& state, TMaskCaretKey key) const {
    Normalise(state);
    const int start = state.SelStart;
    const int end = start + state.SelLength;
    state.SelLength = 0;
    switch (key) {
    case TMaskCaretKey::Left: {
        // With a selection, Left collapses it to its start, which is SelStart already.
        if (end > start) return;  // the selection's start
        int pos = start - 1;
        while (pos >= 0 && IsLiteral(pos)) --pos;
        // If only literals lie before the caret, it stays.
        if (pos >= 0) state.SelStart = pos;
        break;
    }
    case TMaskCaretKey::Right:
        // Right collapses a selection to its end. Otherwise it moves to the next editable position
        // after the caret, which may be Length().
        state.SelStart = end > start ? end : (start < Length() ? NextEditable(start + 1) : start);
        break;
    case TMaskCaretKey::Home: {
        const int first = NextEditable(0);
        // A mask with no editable positions puts the caret at 0.
        state.SelStart = first < Length() ? first : 0;
        break;
    }
    case TMaskCaretKey::End: state.SelStart = Length(); break;
    }
}
