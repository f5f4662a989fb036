/*
 * Stateless helpers for ship visuals in two groups: some reach a ship's children, particles,
 * movement and transform through the world's processors, others read numbers, ranges and points
 * from JSON. The JSON readers answer malformed input with a fallback, zeros or fewer points and
 * report nothing, so a caller can't tell a missing key from a bad one.
 */
#include "game/visuals/ShipVisualsSupport.h"

#include <utility>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <json/value.h>

#include "engine/core/Random.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GameSounds.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/gameplay/VisualComponentProcessor.h"

namespace zorva::ship_visuals {

grelt::Entity childNamed(grelt::World& world, grelt::Entity ship, grelt::Id name) {
    if (!world.alive(ship)) return grelt::Entity();
    return world.sceneGraph().getByName(ship, name);
}

void pauseEffect(grelt::World& world, grelt::Entity entity, bool paused) {
    auto& particles = world.vfx();
    if (world.alive(entity) && particles.has(entity)) particles.pause(entity, paused);
}

// The animation's ownership passes in here. With no visual component it is dropped unplayed, yet
// onDone still runs, so whatever waits for the end of the dying sequence goes on.
void playDying(grelt::World& world, std::unique_ptr<HardcodedAnimation> animation, std::function<void()> onDone) {
    if (auto* visuals = world.findProcessor<VisualComponentProcessor>()) {
        visuals->addHardcodedAnimation(std::move(animation), std::move(onDone));
    } else if (onDone) {
        onDone();
    }
}

glm::vec3 hullPoint(grelt::World& world, grelt::Entity ship, const glm::vec3& local) {
    // The w of 1 makes the ship's translation count: for an unturned, unscaled ship at (10, 0, 0)
    // the local point (0, 0, 5) becomes (10, 0, 5).
    const glm::mat4 transform = world.sceneGraph().getWorldTransform(ship);
    return glm::vec3(transform * glm::vec4(local, 1.0f));
}

ShipMovementComponentProcessor* movementOf(grelt::World& world, grelt::Entity ship) {
    auto* movement = world.findProcessor<ShipMovementComponentProcessor>();
    return movement != nullptr && movement->has(ship) ? movement : nullptr;
}

void playLargeExplosionSound(const glm::vec3& at) {
    const bool second = (grelt::utils::rand() & 1) != 0;
    GameSounds::playSound3D(second ? "event:/Gameplay/explosions/explosion_large_2"
                                   : "event:/Gameplay/explosions/explosion_large_1",
                            at);
}

float number(const Json::Value& block, const char* key, float fallback) {
    // JsonCpp allows a lookup by key only on an object or null, so other blocks are turned away
    // first.
    if (!block.isObject()) return fallback;
    const Json::Value& value = block[key];
    return value.isNumeric() ? value.asFloat() : fallback;
}

void range(const Json::Value& block, const char* key, float& min, float& max) {
    // Zeroed first so that each way out without a valid pair leaves (0, 0): [2, 5] gives min 2 and
    // max 5, while [2] stays at zeros.
    min = 0.0f;
    max = 0.0f;
    if (!block.isObject()) return;
    const Json::Value& pair = block[key];
    if (pair.isArray() && pair.size() == 2 && pair[0].isNumeric() && pair[1].isNumeric()) {
        min = pair[0].asFloat();
        max = pair[1].asFloat();
    }
}

std::vector<glm::vec3> points(const Json::Value& block, const char* key) {
    std::vector<glm::vec3> made;
    if (!block.isObject() || !block[key].isArray()) return made;
    for (const Json::Value& point : block[key]) {
        if (point.isArray() && point.size() == 3 && point[0].isNumeric() && point[1].isNumeric() &&
            point[2].isNumeric()) {
            made.emplace_back(point[0].asFloat(), point[1].asFloat(), point[2].asFloat());
        }
    }
    return made;
}

} // namespace zorva::ship_visuals
