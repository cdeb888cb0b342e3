/*
 * Implements the masked edit on top of the edit window. SplitMask reads the mask and the blank
 * character out of a "mask;save;blank" string, and MaskTextComplete uses them to check the
 * required places for ValidateEdit. With a mask, DefaultHandler diverts characters, caret keys,
 * paste, cut and clear to TEditMaskLayout. Each of these reads the window's text and selection
 * with ReadMaskState, lets the layout change that state, and writes it back with WriteMaskState
 * through the window's own replacement. The selection is saved in DestroyWnd and restored in
 * CreateWnd.
 */
#include "Mask.h"

#include "Clipbrd.h"
#include "Encoding.h"
#include "TypeRegistry.h"

#include <algorithm>

namespace {

// The mask's three fields: the mask, the save flag and the blank character.
struct TMaskParts {
    std::u16string Mask;
    char16_t Blank = u'_';
};

// An escaped character is skipped, so "\;" is not a separator. For "(000);1;_" the separators are
// at 5 and 7, the mask ends at 5 and the blank is '_'. With three or more separators only the last
// two count. With one separator the mask ends there and the blank stays '_', as it does when
// nothing follows the last separator.
TMaskParts SplitMask(const String& editMask) {
    const std::u16string all = Utf8ToUtf16(editMask);
    TMaskParts parts;
    // The fields are separated by the last two unescaped ';'.
    std::vector<std::size_t> separators;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] == u'\\') {
            ++i;
            continue;
        }
        if (all[i] == u';')
            separators.push_back(i);
    }
    std::size_t end = all.size();
    if (separators.size() >= 2) {
        end = separators[separators.size() - 2];
        const std::size_t blankAt = separators.back() + 1;
        if (blankAt < all.size())
            parts.Blank = all[blankAt];
    } else if (separators.size() == 1) {
        end = separators[0];
    }
    parts.Mask = all.substr(0, end);
    return parts;
}

// These are the mask characters whose place must be filled; places of any other mask character may
// stay blank.
bool Required(char16_t c) {
    return c == u'0' || c == u'L' || c == u'A' || c == u'C';
}

}  // namespace

bool MaskTextComplete(const String& editMask, const String& text) {
    const TMaskParts parts = SplitMask(editMask);
    const std::u16string chars = Utf8ToUtf16(text);
    // position walks the text, one character per mask place, and '>', '<' and '!' take no place.
    // For mask "(000)" and text "(12_)", the fourth place is a required '0' that holds the blank,
    // so the answer is false.
    std::size_t position = 0;
    for (std::size_t i = 0; i < parts.Mask.size(); ++i) {
        const char16_t m = parts.Mask[i];
        if (m == u'>' || m == u'<' || m == u'!')
            continue;
        // An escaped literal takes one place, and the character in that place is not checked.
        if (m == u'\\')
            ++i;  // the next mask character is a literal
        else if (Required(m) && (position >= chars.size() || chars[position] == parts.Blank || chars[position] == u' '))
            return false;
        ++position;
    }
    return true;
}

String TCustomMaskEdit::MaskPart() const {
    // IsMasked tests this part alone, so a string such as ";1;_" with an empty mask field leaves
    // the edit unmasked.
    return Utf16ToUtf8(SplitMask(editMask_).Mask);
}

void TCustomMaskEdit::SetEditMask(const String& value) {
    if (value == editMask_)
        return;
    // The value is read under the old mask and laid out again under the new one, so it carries
    // over from one mask to the other.
    const String text = Text();
    editMask_ = value;
    SetText(text);
}

void TCustomMaskEdit::SetText(const String& value) {
    // TControl::SetText receives the text as the window shows it, literals and blanks included.
    TControl::SetText(IsMasked() ? FormatMaskText(editMask_, value) : value);
}

bool TCustomMaskEdit::EditTextBlank() {
    // With a mask, blank means equal to the mask laid over an empty value.
    return EditText() == (editMask_.empty() ? String() : FormatMaskText(editMask_, String()));
}

void TCustomMaskEdit::ValidateEdit() {
    if (IsMasked() && !MaskTextComplete(editMask_, EditText()))
        ValidateError();
}

void TCustomMaskEdit::ValidateError() {
    // The beep comes before the throw, so a descendant that overrides this decides on both.
    MessageBeep(0);
    throw EDBEditError(kMaskValidationErrorText);
}

void TCustomMaskEdit::CMExit(TMessage& m) {
    // Validation runs first: when it throws, the inherited exit handling does not run.
    ValidateEdit();
    inherited::CMExit(m);
}

// ---- Masked keys ----

void TCustomMaskEdit::DefaultHandler(TMessage& m) {
    // Without a window or a mask, every message goes to the edit window unchanged. A handled
    // message answers 0 and never reaches it.
    if (HandleAllocated() && IsMasked()) {
        switch (m.Msg) {
        case WM_CHAR:
            if (MaskedChar(static_cast<wchar_t>(m.WParam))) {
                m.Result = 0;
                return;
            }
            break;
        case WM_KEYDOWN:
            if (MaskedKeyDown(static_cast<WORD>(m.WParam))) {
                m.Result = 0;
                return;
            }
            break;
        case WM_PASTE:
            if (!TCustomEdit::ReadOnly()) {
                MaskedPaste();
                m.Result = 0;
                return;
            }
            break;
        case WM_CUT:
            if (!TCustomEdit::ReadOnly()) {
                // WM_COPY puts the selection on the clipboard before MaskedClear blanks it.
                Perform(WM_COPY, 0, 0);
                MaskedClear();
                m.Result = 0;
                return;
            }
            break;
        case WM_CLEAR:
            if (!TCustomEdit::ReadOnly()) {
                MaskedClear();
                m.Result = 0;
                return;
            }
            break;
        default:
            break;
        }
    }
    inherited::DefaultHandler(m);
}

bool TCustomMaskEdit::MaskedChar(wchar_t c) {
    // Ctrl+V and Ctrl+X take the masked paste and cut; other control characters are the window's.
    if (c == 0x16 || c == 0x18) {
        // These keys are swallowed even when read-only, since true is answered either way.
        if (!TCustomEdit::ReadOnly())
            Perform(c == 0x16 ? WM_PASTE : WM_CUT, 0, 0);
        return true;
    }
    // Backspace (8) is the only control character the mask handles; read-only leaves every
    // character to the window.
    if ((c < 32 && c != 8) || TCustomEdit::ReadOnly())
        return false;
    if (c == 0x7F)
        return true;  // Ctrl+Backspace would close up the text
    const TEditMaskLayout layout(editMask_);
    TMaskEditState state = ReadMaskState();
    const bool taken = c == 8 ? layout.Backspace(state) : layout.Type(state, static_cast<char16_t>(c));
    // A refused character beeps but still answers true, so the window never inserts it.
    if (!taken) {
        MessageBeep(0);
        return true;
    }
    WriteMaskState(state);
    return true;
}

bool TCustomMaskEdit::MaskedKeyDown(WORD key) {
    // A negative GetKeyState result (high bit set) means the key is down.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const TEditMaskLayout layout(editMask_);
    TMaskEditState state;
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END: {
        if (shift || ctrl)
            return false;  // selecting and word steps are the window's
        state = ReadMaskState();
        const TMaskCaretKey move = key == VK_LEFT    ? TMaskCaretKey::Left
                                   : key == VK_RIGHT ? TMaskCaretKey::Right
                                   : key == VK_HOME  ? TMaskCaretKey::Home
                                                     : TMaskCaretKey::End;
        layout.MoveCaret(state, move);
        WriteMaskState(state);
        return true;
    }
    case VK_DELETE:
        if (TCustomEdit::ReadOnly())
            return false;
        state = ReadMaskState();
        // Shift+Delete with a selection becomes a cut, which copies the selection before blanking
        // it.
        if (shift && state.SelLength > 0) {
            Perform(WM_CUT, 0, 0);
            return true;
        }
        layout.Delete(state);
        WriteMaskState(state);
        return true;
    case VK_INSERT:
        // Only Shift+Insert pastes; plain Insert and Ctrl+Insert go to the window. The key is
        // taken even when read-only.
        if (!shift || ctrl)
            return false;
        if (!TCustomEdit::ReadOnly())
            Perform(WM_PASTE, 0, 0);
        return true;
    default:
        return false;
    }
}

void TCustomMaskEdit::MaskedPaste() {
    const TEditMaskLayout layout(editMask_);
    TMaskEditState state = ReadMaskState();
    // A refused paste beeps, and whatever state Paste left is still written back.
    if (!layout.Paste(state, ClipboardWideText(Handle())))
        MessageBeep(0);
    WriteMaskState(state);
}

void TCustomMaskEdit::MaskedClear() {
    TMaskEditState state = ReadMaskState();
    // Clear only blanks a selection; with none there is nothing to do.
    if (state.SelLength == 0)
        return;
    TEditMaskLayout(editMask_).Delete(state);
    WriteMaskState(state);
}

TMaskEditState TCustomMaskEdit::ReadMaskState() {
    TMaskEditState state;
    const int length = static_cast<int>(Perform(WM_GETTEXTLENGTH, 0, 0));
    // One extra unit is for the terminating null that WM_GETTEXT writes, and the count it returns
    // is clamped to [0, length] before the text is taken.
    std::wstring buffer(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
    const int copied = static_cast<int>(
        Perform(WM_GETTEXT, static_cast<WPARAM>(buffer.size()), reinterpret_cast<LPARAM>(buffer.data())));
    state.Text.assign(buffer.begin(), buffer.begin() + std::clamp(copied, 0, length));
    DWORD start = 0;
    DWORD end = 0;
    Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    state.SelStart = static_cast<int>(start);
    // EM_GETSEL gives start and end in UTF-16 units, so SelLength is their difference.
    state.SelLength = static_cast<int>(end - start);
    return state;
}

void TCustomMaskEdit::WriteMaskState(const TMaskEditState& state) {
    const WideString now = ReadMaskState().Text;
    if (now != state.Text) {
        // Only the changed stretch is replaced.
        std::size_t first = 0;
        // With equal lengths the common head and tail are trimmed; otherwise first stays 0 and end
        // takes the whole length, so all the text is replaced. For "12_4" becoming "1234": first
        // is 2, end is 3, and newEnd is 4 - (4 - 3) = 3, so only "3" replaces [2, 3).
        std::size_t end = now.size();
        if (now.size() == state.Text.size()) {
            while (first < now.size() && now[first] == state.Text[first])
                ++first;
            while (end > first && now[end - 1] == state.Text[end - 1])
                --end;
        }
        const std::size_t newEnd = state.Text.size() - (now.size() - end);
        const std::wstring piece(state.Text.begin() + static_cast<std::ptrdiff_t>(first),
                                 state.Text.begin() + static_cast<std::ptrdiff_t>(newEnd));
        Perform(EM_SETSEL, static_cast<WPARAM>(first), static_cast<LPARAM>(end));
        // TRUE makes the replacement undoable.
        Perform(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(piece.c_str()));
    }
    // The selection is set even when the text is unchanged, so caret moves alone are written too.
    Perform(EM_SETSEL, static_cast<WPARAM>(state.SelStart), static_cast<LPARAM>(state.SelStart + state.SelLength));
    Perform(EM_SCROLLCARET, 0, 0);
}

void TCustomMaskEdit::DestroyWnd() {
    if (HandleAllocated()) {
        // The selection is saved only while a window exists to read it from.
        savedSelStart_ = SelStart();
        savedSelLength_ = SelLength();
    }
    inherited::DestroyWnd();
}

void TCustomMaskEdit::CreateWnd() {
    inherited::CreateWnd();
    // -1 marks nothing saved; resetting it here applies the saved selection once.
    if (savedSelStart_ >= 0) {
        SetSelStart(savedSelStart_);
        SetSelLength(savedSelLength_);
        savedSelStart_ = -1;
    }
}

void RegisterMaskClasses() {
    // A static flag makes repeated calls register only once; the standard controls are registered
    // first.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterStdCtrlsClasses();
    RegisterComponentClass<TMaskEdit>();
    RegisterProperties<TCustomMaskEdit>()
        .Str("EditMask", &TCustomMaskEdit::EditMask, &TCustomMaskEdit::SetEditMask)
        .Str("Text", [](TCustomMaskEdit& e) { return e.Text(); }, &TCustomMaskEdit::SetText);
}
