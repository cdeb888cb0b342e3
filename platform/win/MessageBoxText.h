// The text of a message box laid out so that the box fits its screen whatever the text: a pasted
// page quoted in a message must not make a box whose buttons lie off the screen.
//
//   FitMessageBoxText  the text for the system's message box over `owner`
//   FitTextToBox       the same against a given width and number of lines, measured with a DC's font
#pragma once

#include "WinApi.h"

#include <windows.h>

// `text` for a message box over `owner` (or the primary screen): lines wider than a third of the work
// area are broken, and the lines beyond what the work area holds are left out. A text that fits
// comes back as it is.
String FitMessageBoxText(HWND owner, const String& text);

// `text` with every line at most `maxWidth` pixels wide in the font selected into `dc` (broken after
// the last blank that fits, else between characters, never inside one), and at most `maxLines`
// lines, the last of them "…" when lines were left out. A text that fits comes back as it is.
String FitTextToBox(HDC dc, const String& text, int maxWidth, int maxLines);
