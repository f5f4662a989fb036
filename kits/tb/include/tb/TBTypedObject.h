#pragma once

namespace tb {

// Type ids are the addresses of one static per class, so they need no
// registry and never collide.
using TB_TYPE_ID = const void*;

template <class T>
TB_TYPE_ID GetTypeId() {
    static const char type_id = 0;
    return &type_id;
}

// Declares the type test and class name of a class derived from another
// typed class. Put it in the public part of the class.
#define TBOBJECT_SUBCLASS(clazz, baseclazz)                                              \
    const char* GetClassName() const override { return #clazz; }                        \
    bool IsOfTypeId(const tb::TB_TYPE_ID type_id) const override {                      \
        return tb::GetTypeId<clazz>() == type_id ? true : baseclazz::IsOfTypeId(type_id); \
    }

// The root of the toolkit's run-time type system: "is this object a T or
// derived from T" without RTTI costs at call sites.
class TBTypedObject {
public:
    virtual ~TBTypedObject() = default;

    template <class T>
    T* SafeCastTo() const {
        return IsOfTypeId(GetTypeId<T>()) ? static_cast<T*>(const_cast<TBTypedObject*>(this)) : nullptr;
    }
    template <class T>
    bool IsOfType() const { return SafeCastTo<T>() != nullptr; }

    virtual bool IsOfTypeId(const TB_TYPE_ID type_id) const { return type_id == GetTypeId<TBTypedObject>(); }
    virtual const char* GetClassName() const { return "TBTypedObject"; }
};

template <class T>
T* TBSafeCast(TBTypedObject* obj) { return obj ? obj->SafeCastTo<T>() : nullptr; }
template <class T>
const T* TBSafeCast(const TBTypedObject* obj) { return obj ? obj->SafeCastTo<T>() : nullptr; }

}  // namespace tb
