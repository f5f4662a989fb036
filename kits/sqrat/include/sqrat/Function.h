// A script function kept from C++, called with an environment (`this`).
#pragma once

#include "sqrat/Object.h"

namespace Sqrat {

class Function {
public:
    Function() = default;

    // The slot `name` of env (looked up through delegates), called with env
    // as `this`. Null when the slot is missing or not callable.
    Function(const Object& env, const SQChar* name) : env_(env) {
        Object f = env.GetSlot(name);
        if (IsCallable(f.GetType())) fn_ = std::move(f);
    }

    Function(const Object& env, const Object& fn) : env_(env) {
        if (IsCallable(fn.GetType())) fn_ = fn;
    }

    Function(HSQUIRRELVM vm, HSQOBJECT env, HSQOBJECT fn) : Function(Object(env, vm), Object(fn, vm)) {}

    bool IsNull() const { return fn_.IsNull(); }
    const Object& GetEnv() const { return env_; }
    const Object& GetFunc() const { return fn_; }
    HSQUIRRELVM GetVM() const { return fn_.GetVM(); }

    void Release() {
        fn_.Release();
        env_.Release();
    }

    // Calls the function, dropping any result. False when the function is
    // null or the call failed; the error text is then in Error::Message.
    template <class... A>
    bool Execute(A&&... args) const {
        if (IsNull()) return false;
        HSQUIRRELVM vm = fn_.GetVM();
        detail::StackGuard guard(vm);
        return Call(vm, false, std::forward<A>(args)...);
    }

    template <class... A>
    bool operator()(A&&... args) const {
        return Execute(std::forward<A>(args)...);
    }

    // Calls the function and converts its result. Null when the call failed,
    // returned no value (null) or returned something that is not an R.
    template <class R, class... A>
    SharedPtr<R> Evaluate(A&&... args) const {
        if (IsNull()) return nullptr;
        HSQUIRRELVM vm = fn_.GetVM();
        detail::StackGuard guard(vm);
        if (!Call(vm, true, std::forward<A>(args)...)) return nullptr;
        if (sq_gettype(vm, -1) == OT_NULL) return nullptr;
        try {
            return std::make_shared<R>(Var<R>(vm, sq_gettop(vm)).value);
        } catch (const std::exception& e) {
            Error::Throw(vm, std::string("cannot convert the result: ") + e.what());
            return nullptr;
        }
    }

private:
    static bool IsCallable(SQObjectType type) {
        return type == OT_CLOSURE || type == OT_NATIVECLOSURE || type == OT_CLASS || type == OT_INSTANCE ||
               type == OT_TABLE || type == OT_USERDATA;
    }

    template <class... A>
    bool Call(HSQUIRRELVM vm, bool keepResult, A&&... args) const {
        fn_.PushOnStack(vm);
        if (env_.GetVM()) {
            env_.PushOnStack(vm);
        } else {
            sq_pushroottable(vm);
        }
        try {
            (detail::PushValue(vm, std::forward<A>(args)), ...);
        } catch (const std::exception& e) {
            Error::Throw(vm, std::string("cannot pass an argument: ") + e.what());
            return false;
        }
        if (SQ_FAILED(sq_call(vm, static_cast<SQInteger>(sizeof...(A)) + 1, keepResult ? SQTrue : SQFalse,
                              SQTrue))) {
            Error::Throw(vm, Error::LastErrorText(vm));
            return false;
        }
        Error::ClearAfterSuccess(vm);
        return true;
    }

    Object env_;
    Object fn_;
};

template <>
struct Var<Function> {
    Function value;
    Var(HSQUIRRELVM vm, SQInteger idx) {
        idx = detail::AbsIndex(vm, idx);
        HSQOBJECT root;
        sq_resetobject(&root);
        sq_pushroottable(vm);
        sq_getstackobj(vm, -1, &root);
        Object env(root, vm);
        sq_pop(vm, 1);
        value = Function(env, Object::FromStack(vm, idx));
    }
    static void push(HSQUIRRELVM vm, const Function& f) { Var<Object>::push(vm, f.GetFunc()); }
};

}  // namespace Sqrat
