// How native objects live inside script instances.
//
// Every bound class has one ClassInfo per C++ type; its address is the type
// tag of the script class, so sq_getinstanceup's tag check (which accepts
// derived classes) tells whether an instance holds a T. The instance's user
// pointer is an InstanceHolder: the object pointer, the ClassInfo of the
// class that made it (to walk up to a base class pointer), whether the
// instance owns the object, and the life token of a referenced object.
#pragma once

#include "sqrat/Lifetime.h"
#include "sqrat/Util.h"

#include <string>
#include <typeinfo>

namespace Sqrat {
namespace detail {

struct ClassInfo {
    std::string name;
    const ClassInfo* base = nullptr;
    void* (*toBase)(void*) = nullptr;
    void (*destroy)(void*) = nullptr;
    // Set by the allocator: null when scripts may not copy (clone) or build
    // (automatic construction of a script subclass) the object.
    void* (*copy)(const void*) = nullptr;
    void* (*create)() = nullptr;
};

template <class T>
ClassInfo& InfoOf() {
    static ClassInfo info{typeid(T).name(), nullptr, nullptr,
                          [](void* p) { delete static_cast<T*>(p); }, nullptr, nullptr};
    return info;
}

// Whether a type tag found on a class is one of ours (other libraries tag
// their classes too, with tags that are no ClassInfo).
void RegisterClassInfo(const ClassInfo* info);
bool IsClassInfo(const void* tag);

template <class T>
SQUserPointer TagOf() {
    return static_cast<SQUserPointer>(&InfoOf<T>());
}

struct InstanceHolder {
    void* ptr = nullptr;
    const ClassInfo* info = nullptr;
    bool owned = false;
    std::shared_ptr<LifeToken> token;
};

inline SQInteger ReleaseHolder(SQUserPointer p, SQInteger) {
    auto* holder = static_cast<InstanceHolder*>(p);
    if (!holder) return 1;
    if (holder->owned && holder->ptr && holder->info->destroy) holder->info->destroy(holder->ptr);
    delete holder;
    return 1;
}

// Registry keys of a class in one machine: the class, its property getter
// table and its property setter table.
inline SQUserPointer ClassKey(const ClassInfo* info, int which) {
    return static_cast<SQUserPointer>(const_cast<char*>(reinterpret_cast<const char*>(info) + which));
}
enum : int { kClassSlot = 0, kGetTableSlot = 1, kSetTableSlot = 2 };

// Pushes the registry entry of the class (or nothing and returns false).
bool PushClassEntry(HSQUIRRELVM vm, const ClassInfo* info, int which);
void StoreClassEntry(HSQUIRRELVM vm, const ClassInfo* info, int which, SQInteger valueIdx);

// The ClassInfo of the first natively bound class of the instance or class
// at idx (walking up script subclasses), or null.
const ClassInfo* NativeClassOf(HSQUIRRELVM vm, SQInteger idx);

// Attaches a holder to the instance at idx. The instance must not hold one.
void Attach(HSQUIRRELVM vm, SQInteger idx, InstanceHolder* holder);

void* CastHolder(const InstanceHolder* holder, const ClassInfo* target);

// The holder of the instance at idx if it is an instance of target's class
// (or a subclass). Builds the object of a script subclass whose constructor
// never reached the native one, when the allocator allows it. Null when the
// value is not such an instance. Throws ArgError when it is one but its
// object is gone or was never made.
InstanceHolder* HolderOf(HSQUIRRELVM vm, SQInteger idx, const ClassInfo* target);

template <class T>
T* FindInstance(HSQUIRRELVM vm, SQInteger idx) {
    InstanceHolder* holder = HolderOf(vm, idx, &InfoOf<T>());
    return holder ? static_cast<T*>(CastHolder(holder, &InfoOf<T>())) : nullptr;
}

template <class T>
T* RequireInstance(HSQUIRRELVM vm, SQInteger idx) {
    if (T* p = FindInstance<T>(vm, idx)) return p;
    throw ArgError(idx, "expected an instance of " + InfoOf<T>().name + ", got " + TypeName(vm, idx));
}

void PushHolder(HSQUIRRELVM vm, InstanceHolder* holder);

template <class T>
void PushOwned(HSQUIRRELVM vm, T* object) {
    auto* holder = new InstanceHolder{object, &InfoOf<T>(), true, nullptr};
    PushHolder(vm, holder);
}

template <class T>
void PushReference(HSQUIRRELVM vm, T* object) {
    auto* holder = new InstanceHolder{object, &InfoOf<T>(), false, TokenOf(object)};
    PushHolder(vm, holder);
}

}  // namespace detail

// For Var specialisations: the native object of the instance at idx, or null
// when the value is anything else (or a released reference).
template <class T>
T* GetInstance(HSQUIRRELVM vm, SQInteger idx) {
    try {
        return detail::FindInstance<T>(vm, detail::AbsIndex(vm, idx));
    } catch (const detail::ArgError&) {
        return nullptr;
    }
}

// For Var specialisations: pushes a new instance of T's class holding a copy
// of value, or one referring to object.
template <class T>
void PushInstanceCopy(HSQUIRRELVM vm, const T& value) {
    detail::PushOwned(vm, new T(value));
}
template <class T>
void PushInstanceReference(HSQUIRRELVM vm, T* object) {
    if (object) {
        detail::PushReference(vm, object);
    } else {
        sq_pushnull(vm);
    }
}

}  // namespace Sqrat
