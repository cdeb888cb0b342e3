// The hourglass (and a disabled button) while a long step runs; both come back however it ends.
#pragma once

#include "Forms.h"
#include "StdCtrls.h"

class TBusyCursor {
public:
    // `button` (may be nullptr) is disabled while the guard lives.
    explicit TBusyCursor(TButton* button) : button_(button) {
        Screen->SetCursor(crHourGlass);
        if (button_)
            button_->SetEnabled(false);
    }
    ~TBusyCursor() {
        if (button_)
            button_->SetEnabled(true);
        Screen->SetCursor(crDefault);
    }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    TButton* button_;
};
