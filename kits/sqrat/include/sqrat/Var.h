// Conversion between stack values and C++ values.
//
// Var<T>(vm, idx).value reads a parameter; Var<T>::push(vm, value) pushes a
// result. Specialise Var<T> for a type of your own to give it its own rules
// (for instance: any value that is not an instance of the class reads as an
// empty handle); the call wrappers use the specialisation for T, const T&
// and T& parameters alike.
//
// Built-in rules:
//  - integer and enum parameters take an integer, a float (truncated) or a
//    bool (0 or 1);
//  - float parameters take a float, an integer or a bool;
//  - bool parameters take any value through the truth test;
//  - string parameters take any value through the text conversion;
//  - a bound class parameter (T, const T&) takes an instance of T or of a
//    derived class; T& and T* refer to the instance's own object, so changes
//    made by the native side show in the script; T* also takes null;
//  - anything else is a script error naming the expected and the given type.
// Results: bound class values are pushed as new instances owning a copy;
// pointers as instances referring to the object (null for nullptr).
// A value that does not convert throws Sqrat::Exception; the bound-function
// wrappers turn it into a script error, raw SQFUNCTIONs must catch it
// themselves (it must never unwind through the machine). std::bad_alloc is
// let through: the machine catches it where it called the function.
#pragma once

#include "sqrat/ClassType.h"

#include <string>
#include <string_view>
#include <type_traits>

namespace Sqrat {

template <class T>
struct Var;

namespace detail {

SQInteger ReadInteger(HSQUIRRELVM vm, SQInteger idx);
SQFloat ReadFloat(HSQUIRRELVM vm, SQInteger idx);
std::string ReadString(HSQUIRRELVM vm, SQInteger idx);

template <class T>
concept PrimaryVar = requires { Var<T>::kPrimary; };

// A class type handled by Class<T> bindings rather than a Var specialisation.
template <class T>
concept BoundClass = std::is_class_v<T> && PrimaryVar<T>;

}  // namespace detail

template <class T>
struct Var {
    static constexpr bool kPrimary = true;
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_class_v<T>,
                  "no script conversion for this type");

    using Stored = std::conditional_t<std::is_class_v<T>, T&, T>;
    Stored value;

    Var(HSQUIRRELVM vm, SQInteger idx) : value(Read(vm, detail::AbsIndex(vm, idx))) {}

    static Stored Read(HSQUIRRELVM vm, SQInteger idx) {
        if constexpr (std::is_class_v<T>) {
            return *detail::RequireInstance<T>(vm, idx);
        } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
            return static_cast<T>(detail::ReadInteger(vm, idx));
        } else {
            return static_cast<T>(detail::ReadFloat(vm, idx));
        }
    }

    static void push(HSQUIRRELVM vm, const T& v) {
        if constexpr (std::is_class_v<T>) {
            detail::PushOwned(vm, new T(v));
        } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
            sq_pushinteger(vm, static_cast<SQInteger>(v));
        } else {
            sq_pushfloat(vm, static_cast<SQFloat>(v));
        }
    }

    static void push(HSQUIRRELVM vm, T&& v)
        requires std::is_class_v<T>
    {
        detail::PushOwned(vm, new T(std::move(v)));
    }
};

template <>
struct Var<bool> {
    bool value;
    Var(HSQUIRRELVM vm, SQInteger idx) {
        SQBool b = SQFalse;
        sq_tobool(vm, idx, &b);
        value = b != SQFalse;
    }
    static void push(HSQUIRRELVM vm, bool v) { sq_pushbool(vm, v ? SQTrue : SQFalse); }
};

template <>
struct Var<std::string> {
    std::string value;
    Var(HSQUIRRELVM vm, SQInteger idx) : value(detail::ReadString(vm, idx)) {}
    static void push(HSQUIRRELVM vm, const std::string& v) {
        sq_pushstring(vm, v.data(), static_cast<SQInteger>(v.size()));
    }
};

template <>
struct Var<std::string_view> {
    static void push(HSQUIRRELVM vm, std::string_view v) {
        sq_pushstring(vm, v.data(), static_cast<SQInteger>(v.size()));
    }
};

// The text stays valid for the native call: it is either the script's own
// string or a converted copy left on the stack.
template <>
struct Var<const SQChar*> {
    const SQChar* value = nullptr;
    Var(HSQUIRRELVM vm, SQInteger idx) {
        idx = detail::AbsIndex(vm, idx);
        if (sq_gettype(vm, idx) != OT_STRING) {
            if (SQ_FAILED(sq_tostring(vm, idx))) throw detail::ArgError(idx, "cannot convert the value to a string");
            idx = sq_gettop(vm);
        }
        sq_getstring(vm, idx, &value);
    }
    static void push(HSQUIRRELVM vm, const SQChar* v) {
        if (v) {
            sq_pushstring(vm, v, -1);
        } else {
            sq_pushnull(vm);
        }
    }
};

template <>
struct Var<std::nullptr_t> {
    static void push(HSQUIRRELVM vm, std::nullptr_t) { sq_pushnull(vm); }
};

template <class T>
struct Var<const T&> : Var<T> {
    using Var<T>::Var;
};

template <class T>
struct Var<const T> : Var<T> {
    using Var<T>::Var;
};

// A bound class refers to the instance's own object; any other type reads a
// local copy the function may change freely.
template <class T>
struct Var<T&> : Var<T> {
    using Var<T>::Var;
};

template <class T>
struct Var<T*> {
    static_assert(detail::BoundClass<std::remove_cv_t<T>>, "pointer parameters must point to a bound class");
    using C = std::remove_cv_t<T>;
    T* value = nullptr;

    Var(HSQUIRRELVM vm, SQInteger idx) {
        idx = detail::AbsIndex(vm, idx);
        if (sq_gettype(vm, idx) == OT_NULL) return;
        value = detail::RequireInstance<C>(vm, idx);
    }
    static void push(HSQUIRRELVM vm, T* p) {
        if (p) {
            detail::PushReference(vm, const_cast<C*>(p));
        } else {
            sq_pushnull(vm);
        }
    }
};

namespace detail {

// Pushes any C++ value by the rules above (string literals and char arrays
// as strings).
template <class V>
void PushValue(HSQUIRRELVM vm, V&& v) {
    using D = std::decay_t<V>;
    if constexpr (std::is_same_v<D, SQChar*>) {
        Var<const SQChar*>::push(vm, v);
    } else if constexpr (std::is_pointer_v<D> && !std::is_same_v<D, const SQChar*>) {
        Var<D>::push(vm, v);
    } else {
        Var<D>::push(vm, std::forward<V>(v));
    }
}

// Pushes the result of a native call. A bound class returned by non-const
// reference or pointer that is the object of `this` pushes the same script
// instance back (so that builder calls chain on one instance); other
// references and pointers become referring instances; values are copied.
template <class R>
void PushReturn(HSQUIRRELVM vm, R&& r, const void* self) {
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_pointer_v<D>) {
        using C = std::remove_cv_t<std::remove_pointer_t<D>>;
        if constexpr (BoundClass<C>) {
            if (self && r && static_cast<const void*>(r) == self) {
                sq_push(vm, 1);
            } else {
                Var<C*>::push(vm, const_cast<C*>(r));
            }
        } else {
            PushValue(vm, r);
        }
    } else if constexpr (BoundClass<D> && std::is_lvalue_reference_v<R> &&
                         !std::is_const_v<std::remove_reference_t<R>>) {
        if (self && static_cast<const void*>(&r) == self) {
            sq_push(vm, 1);
        } else {
            Var<D*>::push(vm, &r);
        }
    } else {
        PushValue(vm, std::forward<R>(r));
    }
}

}  // namespace detail

// Pushes a C++ value by the rules above (for raw native functions).
template <class V>
void PushVar(HSQUIRRELVM vm, V&& value) {
    detail::PushValue(vm, std::forward<V>(value));
}

}  // namespace Sqrat
