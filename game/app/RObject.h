#pragma once

#include <memory>

#include "engine/core/Id.h"

namespace zorva {

// Root of the native classes that data files name: entity controllers and AI
// behaviours. Each registered class has one constant type-info object that
// carries its name and makes new objects; start-up registers them all in the
// game's NativeTypes before any world exists.
class RObject {
public:
    class TypeInfo {
    public:
        explicit TypeInfo(grelt::Id name) : m_name(name) {}
        virtual ~TypeInfo() = default;
        TypeInfo(const TypeInfo&) = delete;
        TypeInfo& operator=(const TypeInfo&) = delete;

        grelt::Id getName() const { return m_name; }
        virtual std::unique_ptr<RObject> create() const = 0;

    private:
        grelt::Id m_name;
    };

    // The type-info of a default-constructible class T under its class name:
    //   static inline const RObject::TypeInfoOf<BombController> MyTypeInfo{"BombController"};
    template <class T>
    class TypeInfoOf final : public TypeInfo {
    public:
        explicit TypeInfoOf(grelt::Id name) : TypeInfo(name) {}
        std::unique_ptr<RObject> create() const override { return std::make_unique<T>(); }
    };

    virtual ~RObject() = default;
    virtual const TypeInfo& getTypeInfo() const = 0;

    // A new object of the class registered under the name in the installed
    // native types (services().nativeTypes); null when none is.
    static std::unique_ptr<RObject> create(grelt::Id name);
};

} // namespace zorva
