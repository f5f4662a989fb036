/*
 * Wraps C++ callables as native closures of the machine. A userdata holds a shared pointer to the
 * callable and travels with its closure as the single free variable, where nativeEntry finds it on
 * each call and turns C++ exceptions into script errors. OverloadsOf keeps one set per target and
 * name in the registry, so that a further overload joins the set behind the closure already
 * slotted.
 */
#include "sqrat/Binding.h"

#include <new>

namespace Sqrat::detail {

namespace {

// Only the address counts: it marks a userdata as holding a CallablePtr, which must be known
// before its memory is cast.
int callableTagStorage;
SQUserPointer callableTag() { return &callableTagStorage; }

// The machine frees raw memory without running destructors, so the shared pointer is destroyed
// here; the callable itself lives on while another pointer shares it.
SQInteger releaseCallableData(SQUserPointer p, SQInteger) {
    static_cast<CallablePtr*>(p)->~CallablePtr();
    return 1;
}

SQInteger nativeEntry(HSQUIRRELVM vm) {
    SQInteger top = sq_gettop(vm);
    Callable* callable = CallableFromData(vm, top);
    if (!callable) return sq_throwerror(vm, "native function has lost its target");
    // Stack: 1 `this`, 2..top-1 arguments, top the free variable.
    SQInteger argc = top - 2;
    // ArgError has to be caught before std::exception, its base, or the parameter number would be
    // lost.
    try {
        return callable->Call(vm, argc);
    } catch (const ArgError& e) {
        return sq_throwerror(vm, DescribeArgError(e).c_str());
    } catch (const std::bad_alloc&) {
        // The machine catches it where it called us, and tells the scripts'
        // memory ceiling from the process running out.
        throw;
    } catch (const std::exception& e) {
        return sq_throwerror(vm, e.what());
    } catch (...) {
        return sq_throwerror(vm, "native function failed");
    }
}

constexpr const char* kOverloadsKey = "sqrat:overloads";

}  // namespace

void PushCallableData(HSQUIRRELVM vm, CallablePtr callable) {
    void* storage = sq_newuserdata(vm, sizeof(CallablePtr));
    new (storage) CallablePtr(std::move(callable));
    // Tag and hook are set only after the pointer is constructed, so the hook cannot destroy raw
    // memory.
    sq_settypetag(vm, -1, callableTag());
    sq_setreleasehook(vm, -1, &releaseCallableData);
}

// Returns a sharing copy that outlives the userdata, unlike the raw pointer from CallableFromData.
CallablePtr SharedCallableFromData(HSQUIRRELVM vm, SQInteger idx) {
    SQUserPointer p = nullptr;
    SQUserPointer tag = nullptr;
    if (sq_gettype(vm, idx) != OT_USERDATA || SQ_FAILED(sq_getuserdata(vm, idx, &p, &tag)) ||
        tag != callableTag() || !p) {
        return nullptr;
    }
    return *static_cast<CallablePtr*>(p);
}

Callable* CallableFromData(HSQUIRRELVM vm, SQInteger idx) {
    SQUserPointer p = nullptr;
    SQUserPointer tag = nullptr;
    if (sq_gettype(vm, idx) != OT_USERDATA || SQ_FAILED(sq_getuserdata(vm, idx, &p, &tag)) ||
        tag != callableTag() || !p) {
        return nullptr;
    }
    return static_cast<CallablePtr*>(p)->get();
}

void PushCallable(HSQUIRRELVM vm, CallablePtr callable, const SQChar* name) {
    PushCallableData(vm, std::move(callable));
    // Takes the userdata off the stack as the free variable; the machine pushes it after the
    // arguments on each call.
    sq_newclosure(vm, &nativeEntry, 1);
    if (name) sq_setnativeclosurename(vm, -1, name);
}

std::string DescribeArgError(const ArgError& e) {
    // Stack index 1 is `this`, so index 3 reads as "parameter 2".
    if (e.Index() >= 2) return "parameter " + std::to_string(e.Index() - 1) + ": " + e.what();
    return e.what();
}

// An existing set is reused only while the target's slot still holds the dispatcher recorded for
// it. If something else was bound under the name meanwhile, a new set and dispatcher replace it.
std::shared_ptr<OverloadSet> OverloadsOf(const Object& target, const SQChar* name, bool isStatic) {
    HSQUIRRELVM vm = target.GetVM();
    StackGuard guard(vm);
    // registry[kOverloadsKey][target][name] = userdata of the set
    sq_pushregistrytable(vm);
    sq_pushstring(vm, kOverloadsKey, -1);
    if (SQ_FAILED(sq_rawget(vm, -2)) || sq_gettype(vm, -1) != OT_TABLE) {
        // A failed lookup and a value of the wrong type leave different stack heights; this cuts
        // back to just the registry table.
        sq_settop(vm, guard.Top() + 1);
        sq_pushstring(vm, kOverloadsKey, -1);
        sq_newtable(vm);
        sq_newslot(vm, -3, SQFalse);
        sq_pushstring(vm, kOverloadsKey, -1);
        sq_rawget(vm, -2);
    }
    SQInteger all = sq_gettop(vm);
    target.PushOnStack(vm);
    if (SQ_FAILED(sq_rawget(vm, all)) || sq_gettype(vm, -1) != OT_TABLE) {
        sq_settop(vm, all);
        target.PushOnStack(vm);
        sq_newtable(vm);
        sq_newslot(vm, all, SQFalse);
        target.PushOnStack(vm);
        sq_rawget(vm, all);
    }
    SQInteger perTarget = sq_gettop(vm);
    // perTarget[name] is the dispatcher closure, perTarget[name + "#set"] its set.
    std::string setKey = std::string(name) + "#set";
    sq_pushstring(vm, name, -1);
    if (SQ_SUCCEEDED(sq_rawget(vm, perTarget))) {
        HSQOBJECT stored;
        sq_getstackobj(vm, -1, &stored);
        Object current = target.RawGetSlot(name);
        bool stillBound = current.GetType() == OT_NATIVECLOSURE && sq_type(stored) == OT_NATIVECLOSURE &&
                          current.GetObject()._unVal.pNativeClosure == stored._unVal.pNativeClosure;
        sq_pushstring(vm, setKey.c_str(), -1);
        if (stillBound && SQ_SUCCEEDED(sq_rawget(vm, perTarget))) {
            if (auto set = std::dynamic_pointer_cast<OverloadSet>(SharedCallableFromData(vm, -1))) return set;
        }
    }
    sq_settop(vm, perTarget);
    auto set = std::make_shared<OverloadSet>();
    sq_pushstring(vm, setKey.c_str(), -1);
    // This userdata and the dispatcher's own share one set, so overloads added later are seen by
    // the closure already bound.
    PushCallableData(vm, set);
    sq_newslot(vm, perTarget, SQFalse);

    target.PushOnStack(vm);
    sq_pushstring(vm, name, -1);
    PushCallable(vm, set, name);
    SQInteger closure = sq_gettop(vm);
    sq_pushstring(vm, name, -1);
    sq_push(vm, closure);
    sq_newslot(vm, perTarget, SQFalse);
    SQRESULT result;
    // The target is at -3, below name and closure, since the slot stored in perTarget took its own
    // key and value off.
    if (sq_gettype(vm, -3) == OT_CLASS || sq_gettype(vm, -3) == OT_TABLE) {
        result = sq_newslot(vm, -3, isStatic ? SQTrue : SQFalse);
    } else {
        result = sq_set(vm, -3);
    }
    if (SQ_FAILED(result)) throw Exception(std::string("cannot bind ") + name + ": " + Error::LastErrorText(vm));
    return set;
}

void PushSquirrelFunction(HSQUIRRELVM vm, SQFUNCTION f, const SQChar* name) {
    sq_newclosure(vm, f, 0);
    if (name) sq_setnativeclosurename(vm, -1, name);
}

}  // namespace Sqrat::detail
