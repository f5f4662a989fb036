#pragma once

#include "engine/world/EntityComponentLoader.h"

namespace grelt {

// "tags": the Id of each text of "tags", added in array order.
class TagComponentLoader final : public EntityComponentLoader {
public:
    void loadComponent(const Json::Value& data, Entity entity, World& world) override;
};

} // namespace grelt
