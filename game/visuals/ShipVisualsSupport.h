#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <cstdint>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/core/Random.h"
#include "game/gameplay/Visuals.h"

namespace Json {
class Value;
}

namespace grelt {
class World;
}

namespace zorva {

class ShipMovementComponentProcessor;

// What the ship visuals and their dying sequences share: their ship's
// children and effects, points of its hull, and the
// few readings of their JSON blocks. Main thread only.
namespace ship_visuals {

// The ship's direct child of that name; the null entity when none.
grelt::Entity childNamed(grelt::World& world, grelt::Entity ship, grelt::Id name);
// Pauses or unpauses the entity's particle system; nothing without one.
void pauseEffect(grelt::World& world, grelt::Entity entity, bool paused);
// Hands a dying animation with its completion to the world's visual
// component, which runs it; without one the completion runs at once.
void playDying(grelt::World& world, std::unique_ptr<HardcodedAnimation> animation, std::function<void()> onDone);
// A point of the ship's own frame, carried to the world.
glm::vec3 hullPoint(grelt::World& world, grelt::Entity ship, const glm::vec3& local);
// The world's ship-movement processor when the ship has a movement
// component, else null.
ShipMovementComponentProcessor* movementOf(grelt::World& world, grelt::Entity ship);
// One of the two large explosion sounds, by the lowest bit of the engine's
// next random number, at a world position.
void playLargeExplosionSound(const glm::vec3& at);
// Fisher-Yates over the engine's generator.
template <class Container>
void shuffle(Container& values) {
    for (std::size_t i = values.size(); i > 1; --i) {
        const auto j = static_cast<std::size_t>(grelt::utils::randIntRange(0, static_cast<std::int32_t>(i - 1)));
        std::swap(values[i - 1], values[j]);
    }
}

// Readings of a JSON block: the key's number (or the default when it is
// missing or not a number), a [min, max] pair ((0, 0) unless it is an array
// of two numbers), and a list of [x, y, z] points (entries that are not
// arrays of three numbers are left out).
float number(const Json::Value& block, const char* key, float fallback);
void range(const Json::Value& block, const char* key, float& min, float& max);
std::vector<glm::vec3> points(const Json::Value& block, const char* key);

} // namespace ship_visuals

} // namespace zorva
