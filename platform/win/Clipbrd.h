// The system clipboard's plain text.
#pragma once

#include "WinApi.h"

// The clipboard's text up to its first null (empty when it holds no text or cannot be opened).
WideString ClipboardWideText(HWND owner);
String ClipboardText(HWND owner);
