/*
 * Ties script instances to C++ objects through an InstanceHolder kept as the instance's user
 * pointer. ClassInfo addresses act as type tags, and a process-wide set tells them from foreign
 * tags. Each machine's registry maps class keys to its script classes: PushHolder creates
 * instances from these, while HolderOf goes the other way and checks that the object is present,
 * alive and of the wanted class.
 */
#include "sqrat/ClassType.h"

#include <mutex>
#include <unordered_set>

namespace Sqrat::detail {

namespace {
struct KnownClasses {
    std::mutex mutex;
    std::unordered_set<const void*> infos;
};
KnownClasses& knownClasses() {
    static KnownClasses k;
    return k;
}
}  // namespace

void RegisterClassInfo(const ClassInfo* info) {
    KnownClasses& k = knownClasses();
    std::lock_guard lock(k.mutex);
    k.infos.insert(info);
}

// Compares the address without reading through it, so a tag of unknown origin can be passed.
bool IsClassInfo(const void* tag) {
    KnownClasses& k = knownClasses();
    std::lock_guard lock(k.mutex);
    return k.infos.count(tag) != 0;
}

// Leaves exactly one new value on the stack when true and none when false.
bool PushClassEntry(HSQUIRRELVM vm, const ClassInfo* info, int which) {
    SQInteger top = sq_gettop(vm);
    sq_pushregistrytable(vm);
    sq_pushuserpointer(vm, ClassKey(info, which));
    if (SQ_FAILED(sq_rawget(vm, -2)) || sq_gettype(vm, -1) == OT_NULL) {
        sq_settop(vm, top);
        return false;
    }
    sq_remove(vm, -2);
    return true;
}

void StoreClassEntry(HSQUIRRELVM vm, const ClassInfo* info, int which, SQInteger valueIdx) {
    // Must come before the pushes below, which would shift what a negative index refers to.
    valueIdx = AbsIndex(vm, valueIdx);
    StackGuard guard(vm);
    sq_pushregistrytable(vm);
    sq_pushuserpointer(vm, ClassKey(info, which));
    sq_push(vm, valueIdx);
    sq_newslot(vm, -3, SQFalse);
}

// Finds the nearest class in the chain that carries a type tag, so an instance of a script class
// extending a bound one yields the bound class. A tag that is not a registered ClassInfo ends the
// search with null.
const ClassInfo* NativeClassOf(HSQUIRRELVM vm, SQInteger idx) {
    idx = AbsIndex(vm, idx);
    StackGuard guard(vm);
    SQObjectType type = sq_gettype(vm, idx);
    if (type == OT_INSTANCE) {
        if (SQ_FAILED(sq_getclass(vm, idx))) return nullptr;
    } else if (type == OT_CLASS) {
        sq_push(vm, idx);
    } else {
        return nullptr;
    }
    // Bounded walk: class chains are short, and a broken VM must not hang us.
    for (int depth = 0; depth < 256; ++depth) {
        SQUserPointer tag = nullptr;
        if (SQ_SUCCEEDED(sq_gettypetag(vm, -1, &tag)) && tag) {
            return IsClassInfo(tag) ? static_cast<const ClassInfo*>(tag) : nullptr;
        }
        // Each base is pushed above its derived class; the guard drops the whole pile on return.
        if (SQ_FAILED(sq_getbase(vm, -1)) || sq_gettype(vm, -1) != OT_CLASS) return nullptr;
    }
    return nullptr;
}

// From here on the instance owns the holder, which ReleaseHolder receives when the instance is
// freed.
void Attach(HSQUIRRELVM vm, SQInteger idx, InstanceHolder* holder) {
    sq_setinstanceup(vm, idx, holder);
    sq_setreleasehook(vm, idx, &ReleaseHolder);
}

// Converts one level at a time because a base subobject may sit at another address than the
// derived object. With C derived from B and B from A, asking for A applies C's toBase, then B's.
void* CastHolder(const InstanceHolder* holder, const ClassInfo* target) {
    void* p = holder->ptr;
    for (const ClassInfo* info = holder->info; info; info = info->base) {
        if (info == target) return p;
        if (!info->toBase) return nullptr;
        p = info->toBase(p);
    }
    return nullptr;
}

// Null means the value is not an instance of the target class; ArgError means the class fits but
// there is no usable object.
InstanceHolder* HolderOf(HSQUIRRELVM vm, SQInteger idx, const ClassInfo* target) {
    if (sq_gettype(vm, idx) != OT_INSTANCE) return nullptr;
    SQUserPointer up = nullptr;
    if (SQ_FAILED(sq_getinstanceup(vm, idx, &up, static_cast<SQUserPointer>(const_cast<ClassInfo*>(target))))) {
        return nullptr;
    }
    auto* holder = static_cast<InstanceHolder*>(up);
    if (!holder) {
        // A script subclass whose constructor did not call the native one.
        const ClassInfo* native = NativeClassOf(vm, idx);
        if (!native || !native->create) {
            throw ArgError(idx, target->name + " instance has no native object (its constructor was not run)");
        }
        // Creates the nearest native class rather than the target, which may be only a base of it,
        // so later calls find the full object.
        holder = new InstanceHolder{native->create(), native, true, nullptr};
        Attach(vm, idx, holder);
    }
    // A holder without a token skips this check, as does one created just above.
    if (holder->token && !holder->token->alive) throw ArgError(idx, target->name + " object has been released");
    if (!CastHolder(holder, target)) return nullptr;
    return holder;
}

// Takes over the holder even on failure: both error paths release it, after copying the name that
// is reached through it.
void PushHolder(HSQUIRRELVM vm, InstanceHolder* holder) {
    if (!PushClassEntry(vm, holder->info, kClassSlot)) {
        std::string name = holder->info->name;
        ReleaseHolder(holder, 0);
        throw Exception("class " + name + " is not bound in this machine");
    }
    // Makes the instance without running a constructor; the object comes from Attach below.
    if (SQ_FAILED(sq_createinstance(vm, -1))) {
        sq_pop(vm, 1);
        std::string name = holder->info->name;
        ReleaseHolder(holder, 0);
        throw Exception("cannot create an instance of " + name);
    }
    sq_remove(vm, -2);
    Attach(vm, -1, holder);
}

std::string TypeName(HSQUIRRELVM vm, SQInteger idx) {
    switch (sq_gettype(vm, idx)) {
        case OT_NULL: return "null";
        case OT_INTEGER: return "integer";
        case OT_FLOAT: return "float";
        case OT_BOOL: return "bool";
        case OT_STRING: return "string";
        case OT_TABLE: return "table";
        case OT_ARRAY: return "array";
        case OT_USERDATA: return "userdata";
        case OT_CLOSURE:
        case OT_NATIVECLOSURE: return "function";
        case OT_GENERATOR: return "generator";
        case OT_USERPOINTER: return "userpointer";
        case OT_THREAD: return "thread";
        case OT_CLASS: return "class";
        case OT_INSTANCE: {
            const ClassInfo* info = NativeClassOf(vm, idx);
            return info ? "an instance of " + info->name : "instance";
        }
        case OT_WEAKREF: return "weakref";
        default: return "unknown";
    }
}

}  // namespace Sqrat::detail
