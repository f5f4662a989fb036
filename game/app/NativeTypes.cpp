/*
 * Maps ids to type-infos kept by pointer and creates objects through them; an unknown name gives
 * null.
 */
#include "game/app/NativeTypes.h"

namespace zorva {

// At most one entry per bucket on average; growth beyond that rehashes the table.
NativeTypes::NativeTypes() { m_types.max_load_factor(1.0f); }

void NativeTypes::registerType(const RObject::TypeInfo& info) { m_types.try_emplace(info.getName(), &info); }

const RObject::TypeInfo* NativeTypes::find(grelt::Id name) const {
    const auto found = m_types.find(name);
    return found == m_types.end() ? nullptr : found->second;
}

std::unique_ptr<RObject> NativeTypes::create(grelt::Id name) const {
    const RObject::TypeInfo* info = find(name);
    return info != nullptr ? info->create() : nullptr;
}

} // namespace zorva
