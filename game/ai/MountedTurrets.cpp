/*
 * Keeps a list of a ship's turret entities and works on their guns through it. find fills the
 * list, and configure, addTag and setTarget then walk it in child order. Each of them goes from
 * entity to controller to turret anew and skips an entry where a step of that chain yields null.
 * takeLost is the one call after find that shortens the list, so the others can meet entries that
 * are already lost.
 */
#include "game/ai/MountedTurrets.h"

#include <algorithm>
#include <string>

#include <glm/vec2.hpp>

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/EntityControllerComponentProcessor.h"
#include "game/gameplay/ColonialTurret.h"
#include "game/gameplay/LoaderReports.h"
#include "game/gameplay/TurretController.h"

namespace zorva {

namespace {

constexpr grelt::Id kRotationLimits{"turret_rotation_limits"};
constexpr grelt::Id kTurretHp{"turret_hp"};

// Present but of another kind than the one expected.
bool isWrongKind(DataComponentProcessor& values, grelt::Entity entity, grelt::Id key,
                 DataComponentProcessor::Kind expected) {
    // An absent value is not a wrong kind: it falls back to its default without a report.
    const DataComponentProcessor::Value* value = values.findValue(entity, key);
    return value != nullptr && value->getKind() != expected;
}

} // namespace

void MountedTurrets::find(grelt::World& world, grelt::Entity ship) {
    m_world = &world;
    // Cleared before the checks below, so a failed search leaves an empty list rather than the
    // turrets of the ship searched before.
    m_entities.clear();
    auto* controllers = world.findProcessor<EntityControllerComponentProcessor>();
    if (controllers == nullptr || !world.alive(ship) || world.hierarchy() == nullptr) {
        return;
    }
    for (const grelt::Entity child : world.sceneGraph().getChildren(ship)) {
        if (controllers->getTurretController(child, TurretController::MyTypeInfo.getName()) != nullptr) {
            m_entities.push_back(child);
        }
    }
}

// The stored entity proves nothing about its controller, so both are checked on each call. Null
// covers a find that never ran, a dead entity and a controller that is absent or of another type.
TurretController* MountedTurrets::controllerOf(grelt::Entity entity) const {
    if (m_world == nullptr || !m_world->alive(entity)) {
        return nullptr;
    }
    const auto* controllers = m_world->findProcessor<EntityControllerComponentProcessor>();
    return controllers != nullptr ? controllers->getTurretController(entity, TurretController::MyTypeInfo.getName())
                                  : nullptr;
}

ColonialTurret* MountedTurrets::turretOf(grelt::Entity entity) const {
    const TurretController* controller = controllerOf(entity);
    return controller != nullptr ? controller->getTurret() : nullptr;
}

void MountedTurrets::configure() const {
    if (m_world == nullptr) {
        return;
    }
    auto* values = m_world->findProcessor<DataComponentProcessor>();
    for (const grelt::Entity entity : m_entities) {
        TurretController* controller = controllerOf(entity);
        if (controller == nullptr) {
            continue;
        }
        // These defaults are also handed to the getters below as fallbacks, so they apply both
        // without a data processor and without the key.
        glm::vec2 limits(-10.0f, 10.0f);
        float hitPoints = 1.0f;
        if (values != nullptr) {
            if (isWrongKind(*values, entity, kRotationLimits, DataComponentProcessor::Kind::Vec2)) {
                reportLoaderProblem("ai", "\"turret_rotation_limits\" is not two numbers; the turret turns -10 to 10 degrees");
            }
            if (isWrongKind(*values, entity, kTurretHp, DataComponentProcessor::Kind::Number)) {
                reportLoaderProblem("ai", "\"turret_hp\" is not a number; the turret has 1 hit point");
            }
            limits = values->getVec2(entity, kRotationLimits, limits.x, limits.y);
            hitPoints = values->getFloat(entity, kTurretHp, hitPoints);
        }
        controller->setRotationLimits(limits.x, limits.y);
        // The limits go to the controller, the hit points to the turret it holds, which may not
        // exist yet. In that case the limits are still set and the hit points are dropped, so
        // configure has to run after the controllers' init for them to count.
        if (ColonialTurret* turret = controller->getTurret()) {
            turret->setHealth(hitPoints);
        }
    }
}

void MountedTurrets::addTag(grelt::Id tag) const {
    if (m_world == nullptr) {
        return;
    }
    for (const grelt::Entity entity : m_entities) {
        if (const ColonialTurret* turret = turretOf(entity)) {
            // The tag goes on the health proxy, not on the listed entity, so a search by this tag
            // yields entities that are not in m_entities.
            m_world->tags().add(turret->getHealthProxy(), tag);
        }
    }
}

void MountedTurrets::setTarget(grelt::Entity target) const {
    for (const grelt::Entity entity : m_entities) {
        if (ColonialTurret* turret = turretOf(entity)) {
            turret->setTarget(target);
        }
    }
}

bool MountedTurrets::isLost(grelt::Entity entity) const {
    // Has to come first: a null m_world also gives a null controller, so the lookup through
    // m_world further down is reached only with a world set.
    if (controllerOf(entity) == nullptr) {
        return true;
    }
    if (const ColonialTurret* turret = turretOf(entity)) {
        return !turret->isAlive();
    }
    // A controller that has not had its init yet will still make its turret.
    const auto* record = m_world->findProcessor<EntityControllerComponentProcessor>()->find(entity);
    // Example: a controller with no turret and initialised false is kept for a later call; once
    // initialised is true and there is still no turret, it counts as lost.
    return record == nullptr || record->initialised;
}

std::vector<grelt::Entity> MountedTurrets::takeLost() {
    std::vector<grelt::Entity> lost;
    for (const grelt::Entity entity : m_entities) {
        if (isLost(entity)) {
            lost.push_back(entity);
        }
    }
    // The verdicts are gathered first and the list is cut by them afterwards, so the entities
    // returned are exactly those removed, and each loss is told once.
    if (!lost.empty()) {
        std::erase_if(m_entities, [&lost](grelt::Entity e) { return std::find(lost.begin(), lost.end(), e) != lost.end(); });
    }
    return lost;
}

} // namespace zorva
