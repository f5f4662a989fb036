// Script arrays.
#pragma once

#include "sqrat/Object.h"

namespace Sqrat {

// Adds array operations to an Object handle. Wrapping an Object does not check its type;
// Var<Array> does that for values read from the stack.
class ArrayBase : public Object {
public:
    ArrayBase() = default;
    explicit ArrayBase(const Object& o) : Object(o) {}

    SQInteger GetSize() const { return Object::GetSize(); }
    SQInteger Length() const { return GetSize(); }

    // The element converted to T; null when out of range or not convertible.
    template <class T>
    SharedPtr<T> GetElement(SQInteger index) const {
        if (index < 0 || index >= GetSize()) return nullptr;
        Object element = GetSlot(index);
        try {
            return std::make_shared<T>(element.Cast<T>());
        } catch (const Exception&) {
            return nullptr;
        }
    }

    // Throws on a bad index where GetElement returns null, and does not grow the array; Append and
    // Resize do that.
    template <class V>
    ArrayBase& SetValue(SQInteger index, V&& value) {
        if (index < 0 || index >= GetSize()) throw Exception("array index out of range");
        Object::SetValue(index, std::forward<V>(value));
        return *this;
    }

    template <class V>
    ArrayBase& Append(V&& value) {
        CheckVm();
        detail::StackGuard guard(vm_);
        sq_pushobject(vm_, obj_);
        detail::PushValue(vm_, std::forward<V>(value));
        // The value is on top and the array just below it, hence -2.
        sq_arrayappend(vm_, -2);
        return *this;
    }

    // A negative size empties the array, and slots gained by growing hold null.
    ArrayBase& Resize(SQInteger size) {
        CheckVm();
        detail::StackGuard guard(vm_);
        sq_pushobject(vm_, obj_);
        sq_arrayresize(vm_, -1, size < 0 ? 0 : size);
        return *this;
    }
};

class Array : public ArrayBase {
public:
    explicit Array(HSQUIRRELVM vm = DefaultVM::Get(), SQInteger size = 0) {
        detail::RequireVm(vm);
        sq_newarray(vm, size < 0 ? 0 : size);
        sq_getstackobj(vm, -1, &obj_);
        vm_ = vm;
        // Until this reference is taken only the stack keeps the new array alive, so the pop must
        // come last.
        AddRef();
        sq_pop(vm, 1);
    }
    explicit Array(const Object& o) : ArrayBase(o) {}
};

// Lets bound functions take and return arrays. A value of another type throws during conversion,
// before the bound function is called.
template <>
struct Var<Array> {
    Array value;
    Var(HSQUIRRELVM vm, SQInteger idx) : value(Object::FromStack(vm, idx)) {
        if (value.GetType() != OT_ARRAY) throw detail::ArgError(idx, "expected array, got " + detail::TypeName(vm, idx));
    }
    static void push(HSQUIRRELVM vm, const Array& a) { Var<Object>::push(vm, a); }
};

}  // namespace Sqrat
