// A strong reference to any script value.
#pragma once

#include "sqrat/Var.h"

#include <utility>

namespace Sqrat {

class Object {
public:
    // Walks the slots of a table, class, instance or array (arrays: integer
    // keys from 0, in index order).
    class iterator {
    public:
        const SQChar* getName() const;  // the key when it is a string, else null
        const Object& getKey() const { return *key_; }
        const Object& getValue() const { return *value_; }

    private:
        friend class Object;
        std::shared_ptr<Object> state_;
        std::shared_ptr<Object> key_;
        std::shared_ptr<Object> value_;
    };

    Object() { sq_resetobject(&obj_); }

    // Takes a new reference to the value.
    Object(HSQOBJECT obj, HSQUIRRELVM vm) : vm_(vm), obj_(obj) { AddRef(); }

    Object(const Object& other) : vm_(other.vm_), obj_(other.obj_) { AddRef(); }
    Object(Object&& other) noexcept : vm_(other.vm_), obj_(other.obj_) {
        other.vm_ = nullptr;
        sq_resetobject(&other.obj_);
    }
    Object& operator=(const Object& other) {
        if (this != &other) {
            Object copy(other);
            swap(copy);
        }
        return *this;
    }
    Object& operator=(Object&& other) noexcept {
        if (this != &other) {
            Release();
            swap(other);
        }
        return *this;
    }
    virtual ~Object() { Release(); }

    void swap(Object& other) noexcept {
        std::swap(vm_, other.vm_);
        std::swap(obj_, other.obj_);
    }

    // A reference to the value at idx of the stack.
    static Object FromStack(HSQUIRRELVM vm, SQInteger idx) {
        HSQOBJECT o;
        sq_resetobject(&o);
        sq_getstackobj(vm, idx, &o);
        return Object(o, vm);
    }

    bool IsNull() const { return sq_type(obj_) == OT_NULL; }
    SQObjectType GetType() const { return sq_type(obj_); }
    HSQUIRRELVM GetVM() const { return vm_; }
    HSQOBJECT& GetObject() { return obj_; }
    const HSQOBJECT& GetObject() const { return obj_; }

    // Drops the reference; the object becomes null.
    void Release() {
        if (vm_ && ISREFCOUNTED(sq_type(obj_))) sq_release(vm_, &obj_);
        sq_resetobject(&obj_);
    }

    // The slot named key, looked up through delegates and base classes; a
    // null object when absent.
    Object GetSlot(const SQChar* key) const;
    Object GetSlot(SQInteger index) const;
    Object RawGetSlot(const SQChar* key) const;
    bool HasSlot(const SQChar* key) const { return !GetSlot(key).IsNull(); }

    // Sets (or creates, for tables) a slot. Bound class values are stored as
    // new instances holding a copy.
    template <class V>
    Object& SetValue(const SQChar* key, V&& value) {
        BindSlot(key, [&](HSQUIRRELVM vm) { detail::PushValue(vm, std::forward<V>(value)); }, false);
        return *this;
    }
    template <class V>
    Object& SetValue(SQInteger index, V&& value) {
        BindSlot(index, [&](HSQUIRRELVM vm) { detail::PushValue(vm, std::forward<V>(value)); });
        return *this;
    }

    // Number of elements of a table, array, string, instance or class.
    SQInteger GetSize() const;

    // The value as T by the rules of Var<T>: integers, floats and bools
    // convert; strings through the text conversion; an instance of a bound
    // class as a copy of its object (T) or its object (T*). Throws Exception
    // when the value does not convert.
    template <class T>
    T Cast() const {
        CheckVm();
        detail::StackGuard guard(vm_);
        sq_pushobject(vm_, obj_);
        try {
            if constexpr (std::is_pointer_v<T>) {
                return Var<T>(vm_, sq_gettop(vm_)).value;
            } else {
                return T(Var<T>(vm_, sq_gettop(vm_)).value);
            }
        } catch (const Exception& e) {
            throw Exception(std::string("cannot cast: ") + e.what());
        }
    }

    // Advances it to the next slot; false after the last one.
    bool Next(iterator& it) const;

    void PushOnStack(HSQUIRRELVM vm) const { sq_pushobject(vm, obj_); }

protected:
    void AddRef() {
        if (vm_ && ISREFCOUNTED(sq_type(obj_))) sq_addref(vm_, &obj_);
    }
    void CheckVm() const {
        if (!vm_) throw Exception("the object belongs to no machine");
    }

    template <class PushFn>
    void BindSlot(const SQChar* key, PushFn&& pushValue, bool isStatic) {
        CheckVm();
        detail::StackGuard guard(vm_);
        sq_pushobject(vm_, obj_);
        sq_pushstring(vm_, key, -1);
        pushValue(vm_);
        SetTop(isStatic);
    }
    template <class PushFn>
    void BindSlot(SQInteger index, PushFn&& pushValue) {
        CheckVm();
        detail::StackGuard guard(vm_);
        sq_pushobject(vm_, obj_);
        sq_pushinteger(vm_, index);
        pushValue(vm_);
        SetTop(false);
    }
    // Stores the key and value on top into the object below them.
    void SetTop(bool isStatic);

    HSQUIRRELVM vm_ = nullptr;
    HSQOBJECT obj_;
};

template <>
struct Var<Object> {
    Object value;
    Var(HSQUIRRELVM vm, SQInteger idx) : value(Object::FromStack(vm, idx)) {}
    static void push(HSQUIRRELVM vm, const Object& v) {
        if (v.GetVM()) {
            v.PushOnStack(vm);
        } else {
            sq_pushnull(vm);
        }
    }
};

// A reference to the value at the top of the stack, which is popped.
inline Object PopObject(HSQUIRRELVM vm) {
    Object o = Object::FromStack(vm, -1);
    sq_pop(vm, 1);
    return o;
}

}  // namespace Sqrat
