// Script tables: new tables, the root table, and binding functions into them.
#pragma once

#include "sqrat/Binding.h"
#include "sqrat/Function.h"

namespace Sqrat {

class TableBase : public Object {
public:
    TableBase() = default;
    explicit TableBase(const Object& o) : Object(o) {}
    TableBase(HSQOBJECT o, HSQUIRRELVM vm) : Object(o, vm) {}

    // Slots another object (a table, a class) under name.
    TableBase& Bind(const SQChar* name, const Object& object) {
        BindSlot(name, [&](HSQUIRRELVM vm) { object.PushOnStack(vm); }, false);
        return *this;
    }

    template <class V>
    TableBase& SetValue(const SQChar* name, V&& value) {
        Object::SetValue(name, std::forward<V>(value));
        return *this;
    }
    template <class V>
    TableBase& SetValue(SQInteger index, V&& value) {
        Object::SetValue(index, std::forward<V>(value));
        return *this;
    }

    // Slots an instance that refers to (does not own) the object.
    template <class T>
    TableBase& SetInstance(const SQChar* name, T* object) {
        BindSlot(name, [&](HSQUIRRELVM vm) { Var<T*>::push(vm, object); }, false);
        return *this;
    }

    // Binds a C++ function (function pointer or lambda).
    template <class F>
    TableBase& Func(const SQChar* name, F f) {
        BindSlot(name, [&](HSQUIRRELVM vm) { detail::PushCallable(vm, detail::MakeFree(std::move(f)), name); },
                 false);
        return *this;
    }
    template <class F>
    TableBase& GlobalFunc(const SQChar* name, F f) {
        return Func(name, std::move(f));
    }

    // Binds one of several functions of the same name, told apart by their
    // number of arguments.
    template <class F>
    TableBase& Overload(const SQChar* name, F f) {
        detail::OverloadsOf(*this, name, false)->Add(detail::ArityOf<F>(), detail::MakeFree(std::move(f)));
        return *this;
    }

    TableBase& SquirrelFunc(const SQChar* name, SQFUNCTION f) {
        BindSlot(name, [&](HSQUIRRELVM vm) { detail::PushSquirrelFunction(vm, f, name); }, false);
        return *this;
    }

    Function GetFunction(const SQChar* name) const { return Function(*this, name); }

    // The slot converted to T; null when absent or not convertible.
    template <class T>
    SharedPtr<T> GetValue(const SQChar* name) const {
        Object slot = GetSlot(name);
        if (slot.IsNull()) return nullptr;
        try {
            return std::make_shared<T>(slot.Cast<T>());
        } catch (const Exception&) {
            return nullptr;
        }
    }
};

class Table : public TableBase {
public:
    // A new, empty table.
    explicit Table(HSQUIRRELVM vm = DefaultVM::Get()) {
        detail::RequireVm(vm);
        sq_newtable(vm);
        sq_getstackobj(vm, -1, &obj_);
        vm_ = vm;
        AddRef();
        sq_pop(vm, 1);
    }
    explicit Table(const Object& o) : TableBase(o) {}
    Table(HSQOBJECT o, HSQUIRRELVM vm) : TableBase(o, vm) {}
};

class RootTable : public TableBase {
public:
    explicit RootTable(HSQUIRRELVM vm = DefaultVM::Get()) {
        detail::RequireVm(vm);
        sq_pushroottable(vm);
        sq_getstackobj(vm, -1, &obj_);
        vm_ = vm;
        AddRef();
        sq_pop(vm, 1);
    }
};

class RegistryTable : public TableBase {
public:
    explicit RegistryTable(HSQUIRRELVM vm = DefaultVM::Get()) {
        detail::RequireVm(vm);
        sq_pushregistrytable(vm);
        sq_getstackobj(vm, -1, &obj_);
        vm_ = vm;
        AddRef();
        sq_pop(vm, 1);
    }
};

template <>
struct Var<Table> {
    Table value;
    Var(HSQUIRRELVM vm, SQInteger idx) : value(Object::FromStack(vm, idx)) {
        if (value.GetType() != OT_TABLE) throw detail::ArgError(idx, "expected table, got " + detail::TypeName(vm, idx));
    }
    static void push(HSQUIRRELVM vm, const Table& t) { Var<Object>::push(vm, t); }
};

}  // namespace Sqrat
