// TObject and TPersistent: the roots of the class layer.
//
// Every class that takes part in the class registry, the property registry or the form reader
// declares itself with VESTREL_CLASS(Self, Base), which gives it a static class record
// (`StaticClass`) and the virtual `ClassType` that answers it.
#pragma once

#include "SysUtils.h"

#include <type_traits>

class TObject;
class TPersistent;
class TFiler;

struct TClassInfo {
    const char* name;
    const TClassInfo* parent;
    bool InheritsFrom(const TClassInfo* other) const {
        for (const TClassInfo* c = this; c; c = c->parent)
            if (c == other) return true;
        return false;
    }
};
using TClass = const TClassInfo*;

#define VESTREL_CLASS(Self, Base)                                                     \
public:                                                                               \
    using inherited = Base;                                                           \
    using ClassSelf = Self;                                                           \
    static TClass StaticClass() {                                                     \
        static const TClassInfo info{#Self, Base::StaticClass()};                    \
        return &info;                                                                 \
    }                                                                                 \
    TClass ClassType() const override {                                               \
        static_assert(std::is_base_of_v<Base, Self>, "a class record names its C++ base"); \
        return StaticClass();                                                         \
    }                                                                                 \
                                                                                      \
private:

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    static TClass StaticClass() {
        static const TClassInfo info{"TObject", nullptr};
        return &info;
    }
    virtual TClass ClassType() const { return StaticClass(); }
    String ClassName() const { return ClassType()->name; }
    bool InheritsFrom(TClass c) const { return ClassType()->InheritsFrom(c); }

    // Second construction phase: runs after the most derived constructor, so virtual dispatch
    // reaches the final class. Every factory calls it.
    virtual void AfterConstruction() {}
    virtual void BeforeDestruction() {}
};

class TPersistent : public TObject {
    VESTREL_CLASS(TPersistent, TObject)
public:
    // Copies `source` into this object; classes that know `source` override it, otherwise the
    // source is asked through AssignTo, and failing that EConvertError is raised.
    virtual void Assign(TPersistent* source);
    // Stored properties beyond the published ones (read by the form reader).
    virtual void DefineProperties(TFiler* filer);
    virtual String GetNamePath() const { return ClassName(); }

protected:
    virtual void AssignTo(TPersistent* dest);
    [[noreturn]] void AssignError(TPersistent* source);
};

// `object` as a T when it is one (else nullptr), as dynamic_cast answers, found by walking the
// class records instead of comparing type names. T declares VESTREL_CLASS itself.
template <class T, class From>
T* ClassCast(From* object) {
    static_assert(std::is_same_v<typename T::ClassSelf, T>, "ClassCast needs a class that declares VESTREL_CLASS");
    return object && object->InheritsFrom(T::StaticClass()) ? static_cast<T*>(object) : nullptr;
}

// Creates `T` with `args` and runs its second construction phase.
template <class T, class... Args>
T* New(Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    try {
        object->AfterConstruction();
    } catch (...) {
        delete object;
        throw;
    }
    return object;
}
