// A re-entrancy or "in progress" flag held for one scope.
#pragma once

// For its life the flag holds `value` (true unless told otherwise); when the scope ends, also by an
// exception, it is false again.
class TScopedFlag {
public:
    explicit TScopedFlag(bool& flag, bool value = true) : flag_(flag) { flag_ = value; }
    ~TScopedFlag() { flag_ = false; }
    TScopedFlag(const TScopedFlag&) = delete;
    TScopedFlag& operator=(const TScopedFlag&) = delete;

private:
    bool& flag_;
};
