#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>

#include "engine/core/Id.h"
#include "game/app/RObject.h"

namespace zorva {

// The native classes that data files may name, by name: the entity
// controllers of "native_code" components and the AI behaviours. The game's
// root fills one at start-up (registerNativeTypes) and installs it
// (services().nativeTypes); afterwards it is only read. Tests fill their own.
class NativeTypes {
public:
    NativeTypes();

    // A name already registered keeps its first type-info. The type-info
    // must outlive the registry (the classes' own constant objects do).
    void registerType(const RObject::TypeInfo& info);

    // Null when the name is not registered.
    const RObject::TypeInfo* find(grelt::Id name) const;
    // A new object of the class registered under the name, or null.
    std::unique_ptr<RObject> create(grelt::Id name) const;
    std::size_t size() const { return m_types.size(); }

private:
    std::unordered_map<grelt::Id, const RObject::TypeInfo*> m_types;
};

} // namespace zorva
