// Native closures that call C++ functions.
//
// Every bound function is a Callable owned (through a shared pointer kept in
// a userdata) by the one free variable of a native closure. The closure's
// entry point reads its arguments with Var, checks their count itself so the
// error text is always "wrong number of parameters", and turns any C++
// exception into a script error: nothing thrown here ever crosses the
// machine's own frames.
#pragma once

#include "sqrat/Object.h"

#include <map>
#include <tuple>
#include <utility>

namespace Sqrat {
namespace detail {

inline constexpr const char* kWrongParameterCount = "wrong number of parameters";

class Callable {
public:
    virtual ~Callable() = default;
    // argc: number of script arguments after `this` (at stack 2..argc+1).
    // Returns the number of values pushed (0 or 1).
    virtual SQInteger Call(HSQUIRRELVM vm, SQInteger argc) = 0;
};

using CallablePtr = std::shared_ptr<Callable>;

// Pushes a userdata holding a shared reference to the callable.
void PushCallableData(HSQUIRRELVM vm, CallablePtr callable);
// The callable held by the userdata at idx, or null.
Callable* CallableFromData(HSQUIRRELVM vm, SQInteger idx);
CallablePtr SharedCallableFromData(HSQUIRRELVM vm, SQInteger idx);

// Pushes a native closure that runs the callable.
void PushCallable(HSQUIRRELVM vm, CallablePtr callable, const SQChar* name);

// Builds the error text for a failed conversion of the value at idx.
std::string DescribeArgError(const ArgError& e);

inline void CheckCount(SQInteger argc, SQInteger expected) {
    if (argc != expected) throw Exception(kWrongParameterCount);
}

// Signatures of the things that can be bound.
template <class F>
struct Signature : Signature<decltype(&F::operator())> {};
template <class R, class... A>
struct Signature<R (*)(A...)> {
    using Result = R;
    using Args = std::tuple<A...>;
    using Class = void;
};
template <class R, class... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};
template <class R, class... A>
struct Signature<R(A...)> : Signature<R (*)(A...)> {};
#define SQRAT_MEMBER_SIGNATURE(QUALIFIERS)          \
    template <class C, class R, class... A>          \
    struct Signature<R (C::*)(A...) QUALIFIERS> {   \
        using Result = R;                            \
        using Args = std::tuple<A...>;               \
        using Class = C;                             \
    };
SQRAT_MEMBER_SIGNATURE()
SQRAT_MEMBER_SIGNATURE(const)
SQRAT_MEMBER_SIGNATURE(noexcept)
SQRAT_MEMBER_SIGNATURE(const noexcept)
SQRAT_MEMBER_SIGNATURE(&)
SQRAT_MEMBER_SIGNATURE(const&)
#undef SQRAT_MEMBER_SIGNATURE

template <class F>
using SignatureOf = Signature<std::decay_t<F>>;

// A function without `this`: free functions, static functions, lambdas.
template <class F, class R, class Args>
class FreeFunction;
template <class F, class R, class... A>
class FreeFunction<F, R, std::tuple<A...>> final : public Callable {
public:
    explicit FreeFunction(F f) : f_(std::move(f)) {}
    SQInteger Call(HSQUIRRELVM vm, SQInteger argc) override {
        CheckCount(argc, sizeof...(A));
        return Invoke(vm, std::index_sequence_for<A...>{});
    }

private:
    template <size_t... I>
    SQInteger Invoke(HSQUIRRELVM vm, std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            f_(Var<A>(vm, static_cast<SQInteger>(I) + 2).value...);
            return 0;
        } else {
            PushReturn<R>(vm, f_(Var<A>(vm, static_cast<SQInteger>(I) + 2).value...), nullptr);
            return 1;
        }
    }
    F f_;
};

template <class F>
CallablePtr MakeFree(F f) {
    using S = SignatureOf<F>;
    return std::make_shared<FreeFunction<std::decay_t<F>, typename S::Result, typename S::Args>>(std::move(f));
}

// The object of `this` as the first parameter of a function bound to a class.
template <class P>
struct SelfArg;
template <class T>
struct SelfArg<T*> {
    T* value;
    explicit SelfArg(HSQUIRRELVM vm) : value(RequireInstance<std::remove_cv_t<T>>(vm, 1)) {}
};
template <class T>
struct SelfArg<T&> {
    T& value;
    explicit SelfArg(HSQUIRRELVM vm) : value(*RequireInstance<std::remove_cv_t<T>>(vm, 1)) {}
};

// A member function, or a free function whose first parameter is the object.
template <class F, class R, class Args>
class MethodFunction;
template <class F, class R, class... A>
class MethodFunction<F, R, std::tuple<A...>> final : public Callable {
public:
    explicit MethodFunction(F f) : f_(std::move(f)) {}
    SQInteger Call(HSQUIRRELVM vm, SQInteger argc) override {
        CheckCount(argc, sizeof...(A));
        return Invoke(vm, std::index_sequence_for<A...>{});
    }

private:
    template <size_t... I>
    SQInteger Invoke(HSQUIRRELVM vm, std::index_sequence<I...>) {
        using C = typename Signature<F>::Class;
        C* self = RequireInstance<C>(vm, 1);
        if constexpr (std::is_void_v<R>) {
            (self->*f_)(Var<A>(vm, static_cast<SQInteger>(I) + 2).value...);
            return 0;
        } else {
            PushReturn<R>(vm, (self->*f_)(Var<A>(vm, static_cast<SQInteger>(I) + 2).value...), self);
            return 1;
        }
    }
    F f_;
};

template <class F, class R, class Self, class Args>
class SelfFunction;
template <class F, class R, class Self, class... A>
class SelfFunction<F, R, Self, std::tuple<A...>> final : public Callable {
public:
    explicit SelfFunction(F f) : f_(std::move(f)) {}
    SQInteger Call(HSQUIRRELVM vm, SQInteger argc) override {
        CheckCount(argc, sizeof...(A));
        return Invoke(vm, std::index_sequence_for<A...>{});
    }

private:
    template <size_t... I>
    SQInteger Invoke(HSQUIRRELVM vm, std::index_sequence<I...>) {
        SelfArg<Self> self(vm);
        const void* selfAddress = AddressOf(self.value);
        if constexpr (std::is_void_v<R>) {
            f_(self.value, Var<A>(vm, static_cast<SQInteger>(I) + 2).value...);
            return 0;
        } else {
            PushReturn<R>(vm, f_(self.value, Var<A>(vm, static_cast<SQInteger>(I) + 2).value...), selfAddress);
            return 1;
        }
    }
    template <class T>
    static const void* AddressOf(T* p) {
        return p;
    }
    template <class T>
    static const void* AddressOf(T& r) {
        return &r;
    }
    F f_;
};

template <class Tuple>
struct SplitFirst;
template <class First, class... Rest>
struct SplitFirst<std::tuple<First, Rest...>> {
    using Head = First;
    using Tail = std::tuple<Rest...>;
};

template <class F>
CallablePtr MakeMethod(F f) {
    using S = SignatureOf<F>;
    if constexpr (std::is_member_function_pointer_v<std::decay_t<F>>) {
        return std::make_shared<MethodFunction<std::decay_t<F>, typename S::Result, typename S::Args>>(f);
    } else {
        using Split = SplitFirst<typename S::Args>;
        return std::make_shared<
            SelfFunction<std::decay_t<F>, typename S::Result, typename Split::Head, typename Split::Tail>>(
            std::move(f));
    }
}

// Functions of one name told apart by their number of arguments.
class OverloadSet final : public Callable {
public:
    void Add(SQInteger argc, CallablePtr callable) { byCount_[argc] = std::move(callable); }
    SQInteger Call(HSQUIRRELVM vm, SQInteger argc) override {
        auto it = byCount_.find(argc);
        if (it == byCount_.end()) throw Exception(kWrongParameterCount);
        return it->second->Call(vm, argc);
    }

private:
    std::map<SQInteger, CallablePtr> byCount_;
};

template <class F>
constexpr SQInteger ArityOf() {
    return static_cast<SQInteger>(std::tuple_size_v<typename SignatureOf<F>::Args>);
}

// The overload set bound under `name` in the table or class `target`,
// created (and slotted) on first use. Kept in the registry so that later
// bindings of the same name find it.
std::shared_ptr<OverloadSet> OverloadsOf(const Object& target, const SQChar* name, bool isStatic);

// A native function of the raw C API, bound as is.
void PushSquirrelFunction(HSQUIRRELVM vm, SQFUNCTION f, const SQChar* name);

}  // namespace detail
}  // namespace Sqrat
