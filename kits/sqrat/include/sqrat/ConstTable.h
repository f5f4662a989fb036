// The constant table and enumerations. Constants are substituted by the
// compiler, so only scripts compiled after they are registered see them.
#pragma once

#include "sqrat/Object.h"

namespace Sqrat {

class Enumeration : public Object {
public:
    explicit Enumeration(HSQUIRRELVM vm = DefaultVM::Get(), bool createTable = true) {
        if (!createTable) return;
        detail::RequireVm(vm);
        sq_newtable(vm);
        sq_getstackobj(vm, -1, &obj_);
        vm_ = vm;
        AddRef();
        sq_pop(vm, 1);
    }

    template <class V>
    Enumeration& Const(const SQChar* name, V value) {
        Object::SetValue(name, value);
        return *this;
    }
};

class ConstTable : public Object {
public:
    explicit ConstTable(HSQUIRRELVM vm = DefaultVM::Get()) {
        detail::RequireVm(vm);
        sq_pushconsttable(vm);
        sq_getstackobj(vm, -1, &obj_);
        vm_ = vm;
        AddRef();
        sq_pop(vm, 1);
    }

    template <class V>
    ConstTable& Const(const SQChar* name, V value) {
        Object::SetValue(name, value);
        return *this;
    }

    ConstTable& Enum(const SQChar* name, const Enumeration& e) {
        BindSlot(name, [&](HSQUIRRELVM vm) { e.PushOnStack(vm); }, false);
        return *this;
    }
};

}  // namespace Sqrat
