// A long step of the program that a person sees and can stop: the hourglass from the start, a
// small window with its progress and a stop button once it lasts more than a moment, and no key or
// click typed meanwhile reaching anything else. What was typed or clicked while it ran is thrown
// away when it ends, so that no question asked afterwards is answered by keys meant for before.
#pragma once

#include "SysUtils.h"

#include <windows.h>

// Removes the keyboard and mouse messages waiting for this thread's windows.
void DiscardQueuedInput();

class TLongOperation {
public:
    // How long an operation runs before its window appears (milliseconds).
    static constexpr DWORD kShowAfterMs = 400;

    // `owner` owns the progress window; `caption` is its caption; the window appears once the
    // operation has run for `showAfterMs`.
    TLongOperation(HWND owner, String caption, DWORD showAfterMs = kShowAfterMs);
    ~TLongOperation();
    TLongOperation(const TLongOperation&) = delete;
    TLongOperation& operator=(const TLongOperation&) = delete;

    // Between two steps: shows `text` and done of total (the window appears once the operation
    // has run for a moment), lets the window and the program's painting run, and answers whether
    // to go on (false once the stop button, the window's Esc or Esc anywhere was pressed).
    bool Step(const String& text, int done, int total);
    bool StopAsked() const { return stopAsked_; }
    HWND Window() const { return window_; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void CreateProgressWindow();
    void PumpMessages();
    bool IsOurs(HWND window) const;

    HWND owner_;
    String caption_;
    DWORD started_;
    DWORD showAfterMs_;
    HWND window_ = nullptr;
    HWND text_ = nullptr;
    HWND bar_ = nullptr;
    HWND button_ = nullptr;
    HFONT font_ = nullptr;
    bool stopAsked_ = false;
};
