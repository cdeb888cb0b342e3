// The program's modal dialogs are made, filled in, shown and freed in one call.
#pragma once

#include "Forms.h"
#include "ScopeGuards.h"

// Makes a `Dialog` owned by `owner`, lets `setup` fill it in, shows it modally and frees it, also
// when the setup or the modal run raises. Answers the modal result.
template <class Dialog, class Setup>
TModalResult ShowModalDialog(TComponent* owner, Setup&& setup) {
    Dialog* dialog = New<Dialog>(owner);
    const auto free = OnScopeExit([dialog] { dialog->Free(); });
    setup(*dialog);
    return dialog->ShowModal();
}

template <class Dialog>
TModalResult ShowModalDialog(TComponent* owner) {
    return ShowModalDialog<Dialog>(owner, [](Dialog&) {});
}
