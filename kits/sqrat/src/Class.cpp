#include "sqrat/Class.h"

#include <new>

namespace Sqrat::detail {

namespace {

// Looks up the accessor of the key at stack 2 in the table at tableIdx
// (through its delegates, i.e. the base classes' tables).
Callable* findAccessor(HSQUIRRELVM vm, SQInteger tableIdx) {
    sq_push(vm, 2);
    if (SQ_FAILED(sq_get(vm, tableIdx))) return nullptr;
    return CallableFromData(vm, -1);
}

std::string keyText(HSQUIRRELVM vm) {
    const SQChar* key = nullptr;
    if (sq_gettype(vm, 2) == OT_STRING && SQ_SUCCEEDED(sq_getstring(vm, 2, &key)) && key) return key;
    return "?";
}

// Not one of ours: a clean "not found" (throw null), so the machine reports
// its usual missing-index error.
SQInteger notFound(HSQUIRRELVM vm) {
    sq_pushnull(vm);
    return sq_throwobject(vm);
}

}  // namespace

SQInteger PropertyGetEntry(HSQUIRRELVM vm) {
    // 1 instance, 2 key, 3 the getter table.
    if (sq_gettop(vm) != 3) return sq_throwerror(vm, kWrongParameterCount);
    Callable* getter = findAccessor(vm, 3);
    if (!getter) return notFound(vm);
    try {
        return getter->Call(vm, 0);
    } catch (const ArgError& e) {
        return sq_throwerror(vm, (std::string("property '") + keyText(vm) + "': " + e.what()).c_str());
    } catch (const std::bad_alloc&) {
        throw;  // for the machine, as in nativeEntry
    } catch (const std::exception& e) {
        return sq_throwerror(vm, e.what());
    }
}

SQInteger PropertySetEntry(HSQUIRRELVM vm) {
    // 1 instance, 2 key, 3 value, 4 the setter table.
    if (sq_gettop(vm) != 4) return sq_throwerror(vm, kWrongParameterCount);
    Callable* setter = findAccessor(vm, 4);
    if (!setter) return notFound(vm);
    try {
        setter->Call(vm, 1);
        return 0;
    } catch (const ArgError& e) {
        return sq_throwerror(vm, (std::string("property '") + keyText(vm) + "': " + e.what()).c_str());
    } catch (const std::bad_alloc&) {
        throw;  // for the machine, as in nativeEntry
    } catch (const std::exception& e) {
        return sq_throwerror(vm, e.what());
    }
}

SQInteger ClonedEntry(HSQUIRRELVM vm) {
    // 1 the new instance, 2 the original, 3 the ClassInfo of the class.
    if (sq_gettop(vm) != 3) return sq_throwerror(vm, kWrongParameterCount);
    SQUserPointer infoPtr = nullptr;
    sq_getuserpointer(vm, 3, &infoPtr);
    const auto* info = static_cast<const ClassInfo*>(infoPtr);
    // Both must be instances of this class; the clone either has no holder or
    // the original's, copied by the machine. Anything else is a script
    // calling _cloned by hand.
    SQUserPointer originalUp = nullptr;
    SQUserPointer cloneUp = nullptr;
    if (sq_gettype(vm, 1) != OT_INSTANCE || sq_gettype(vm, 2) != OT_INSTANCE ||
        SQ_FAILED(sq_getinstanceup(vm, 2, &originalUp, infoPtr)) ||
        SQ_FAILED(sq_getinstanceup(vm, 1, &cloneUp, infoPtr)) || (cloneUp && cloneUp != originalUp)) {
        return sq_throwerror(vm, "_cloned called outside of clone");
    }
    auto* original = static_cast<InstanceHolder*>(originalUp);
    // The clone must never share the original's holder.
    sq_setinstanceup(vm, 1, nullptr);
    const ClassInfo* actual = original ? original->info : info;
    if (!actual || !actual->copy) {
        std::string name = actual ? actual->name : std::string("object");
        return sq_throwerror(vm, (name + " cloning is not allowed").c_str());
    }
    if (!original) return 0;
    if (original->token && !original->token->alive) {
        return sq_throwerror(vm, (actual->name + " object has been released").c_str());
    }
    try {
        void* copy = actual->copy(original->ptr);
        Attach(vm, 1, new InstanceHolder{copy, actual, true, nullptr});
    } catch (const std::bad_alloc&) {
        throw;  // for the machine, as in nativeEntry
    } catch (const std::exception& e) {
        return sq_throwerror(vm, e.what());
    }
    return 0;
}

SQInteger RefuseConstructionEntry(HSQUIRRELVM vm) {
    SQUserPointer infoPtr = nullptr;
    sq_getuserpointer(vm, sq_gettop(vm), &infoPtr);
    const auto* info = static_cast<const ClassInfo*>(infoPtr);
    std::string name = info ? info->name : std::string("class");
    return sq_throwerror(vm, (name + " cannot be constructed by scripts").c_str());
}

void PrepareConstruction(HSQUIRRELVM vm, const ClassInfo* info) {
    if (sq_gettype(vm, 1) != OT_INSTANCE) throw Exception(info->name + " constructor called without an instance");
    SQUserPointer up = nullptr;
    if (SQ_FAILED(sq_getinstanceup(vm, 1, &up, const_cast<ClassInfo*>(info)))) {
        throw Exception(info->name + " constructor called on an instance of another class");
    }
    if (up) throw Exception(info->name + " instance is already constructed");
}

}  // namespace Sqrat::detail
