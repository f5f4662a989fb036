#pragma once

#include <memory>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "game/gameplay/Visuals.h"

namespace Json {
class Value;
}

namespace grelt {
class World;
}

namespace zorva {

struct GameplayPresentation;

// The visuals of a ship by the "id" of its visuals component: "player",
// "fighter_1", "drone_turret", "boss5_guard", "transport_1",
// "generic_big_ship", "boss_1", "boss_2", "boss_4" and "boss_5"; the classes that read the component get it whole.
// They live in the world given (the entity's), which outlives them.
// Empty for any other id: the ship is then shown without visuals, and its
// death steps are over at once (VisualComponentProcessor).
std::shared_ptr<Visuals> createVisuals(grelt::World& world, grelt::Id id, grelt::Entity entity,
                                       const Json::Value& component);

// Makes createVisuals the presentation's visuals factory.
void registerVisuals(GameplayPresentation& presentation);

} // namespace zorva
