#include "game/app/RObject.h"

namespace zorva {

RObject::Registry& RObject::typeRegistry() {
    static Registry registry = [] {
        Registry made;
        made.max_load_factor(1.0f);
        return made;
    }();
    return registry;
}

void RObject::registerType(const TypeInfo& info) {
    typeRegistry().try_emplace(info.getName(), &info);
}

std::unique_ptr<RObject> RObject::create(grelt::Id name) {
    const Registry& registry = typeRegistry();
    auto found = registry.find(name);
    return found == registry.end() ? nullptr : found->second->create();
}

} // namespace zorva
