// What a scope puts back when it ends, by return or by an exception.
//
//   OnScopeExit(action)     runs an action: the end of an update, the release of what a failed
//                           step leaves behind
//                               items->BeginUpdate();
//                               const auto endUpdate = OnScopeExit([items] { items->EndUpdate(); });
//   TValueScope<T>          gives a variable a value for the scope's life and puts back the one it
//                           held (re-entrancy and "in progress" flags that may already be set)
//   TScopedFlag             raises a flag for the scope's life and lowers it at the end, whatever
//                           it held before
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

template <class T>
class TValueScope {
public:
    TValueScope(T& target, T value) : target_(target), saved_(target) { target_ = value; }
    ~TValueScope() { target_ = saved_; }
    TValueScope(const TValueScope&) = delete;
    TValueScope& operator=(const TValueScope&) = delete;

private:
    T& target_;
    T saved_;
};

class TScopedFlag {
public:
    explicit TScopedFlag(bool& flag, bool value = true) : flag_(flag) { flag_ = value; }
    ~TScopedFlag() { flag_ = false; }
    TScopedFlag(const TScopedFlag&) = delete;
    TScopedFlag& operator=(const TScopedFlag&) = delete;

private:
    bool& flag_;
};
