// Runs an action when a scope ends, by return or by an exception: the restore of a flag, the end
// of an update, the release of what a failed step leaves behind.
//
//     items->BeginUpdate();
//     const auto endUpdate = OnScopeExit([items] { items->EndUpdate(); });
#pragma once

#include <utility>

template <class Action>
class TScopeExit {
public:
    explicit TScopeExit(Action action) : action_(std::move(action)) {}
    ~TScopeExit() { action_(); }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

private:
    Action action_;
};

template <class Action>
[[nodiscard]] TScopeExit<Action> OnScopeExit(Action action) {
    return TScopeExit<Action>(std::move(action));
}
