/*
 * Reads the clipboard's Unicode text, up to its first null or the end of its memory block, and
 * returns it as UTF-16 or as UTF-8.
 */
#include "Clipbrd.h"

WideString ClipboardWideText(HWND owner) {
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(owner)) return WideString();
    WideString text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const char16_t*>(GlobalLock(data))) {
            // Counts whole characters only, so an odd trailing byte is dropped.
            const SIZE_T limit = GlobalSize(data) / sizeof(char16_t);
            SIZE_T n = 0;
            while (n < limit && chars[n] != 0) ++n;
            text.assign(chars, n);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

String ClipboardText(HWND owner) { return Utf16ToUtf8(ClipboardWideText(owner)); }
