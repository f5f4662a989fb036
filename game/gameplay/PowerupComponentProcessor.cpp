/*
 * Keeps the floating boxes moving and ageing, and turns destroyed ships into new ones. A box
 * enters through add() and stays in m_store until its entity goes; update() counts its life, pulls
 * it and restarts its effect. Loot waits in m_loot under its ship until the destruction event,
 * which hands it to m_dropper at the place of death and then considers a health box. That last
 * decision uses the player found by update(), so no health box drops before an update has found
 * one.
 */
#include "game/gameplay/PowerupComponentProcessor.h"

#include "game/gameplay/EngineAccess.h"

#include <algorithm>

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GameServices.h"
#include "game/app/GlobalIds.h"
#include "game/app/Events.h"
#include "game/gameplay/GameplayPresentation.h"
#include "game/gameplay/HealthComponentProcessor.h"

namespace zorva {

PowerupComponentProcessor::PowerupComponentProcessor(grelt::World& world, HealthComponentProcessor* health)
    : m_world(world), m_health(health) {
    m_npcDestroyed = subscribe(this, &PowerupComponentProcessor::onNpcShipWillBeDestroyed);
}

PowerupComponentProcessor::~PowerupComponentProcessor() = default;

// The body is fetched here once, so it must exist before this call; a box without one still ages
// but is not pulled. A maxLifeTime of 0 is not "forever": only negative values are, and 0 expires
// at the next update.
void PowerupComponentProcessor::add(grelt::Entity entity, const PowerupCreationParams& params) {
    Data data;
    data.params = params;
    data.effect = grelt::Id(params.health > 0.0f ? kHealthEffect : kPowerupEffect);
    data.entity = entity;
    if (auto* physics = builtinOf<grelt::PhysicsComponentProcessor>(m_world, grelt::BuiltinProcessor::Physics)) {
        data.body = physics->getBody(entity);
    }
    data.lifeLeft = params.maxLifeTime;
    data.immortal = params.maxLifeTime < 0.0f;
    showEffect(m_world, entity, data.effect);
    m_store.add(entity, std::move(data));
}

void PowerupComponentProcessor::addLoot(grelt::Entity npc, const std::vector<PowerupCreationParams>& loot) {
    std::vector<PowerupCreationParams>& list = m_loot[npc];
    list.insert(list.end(), loot.begin(), loot.end());
}

void PowerupComponentProcessor::update(float frameTime) {
    auto* sceneGraph = builtinOf<grelt::SceneGraphComponentProcessor>(m_world, grelt::BuiltinProcessor::SceneGraph);
    if (sceneGraph == nullptr) {
        return;
    }
    if (!m_player.isValid()) {
        m_player = sceneGraph->getByName(ENTITY_NAME_PLAYER);
    }
    const float dt = frameTime;
    // Stops at 0, which dropHealthBox() takes as ready.
    m_healthBoxCooldown = std::max(m_healthBoxCooldown - dt, 0.0f);
    // Without a player there is nothing to be pulled towards: boxes only
    // age, rather than drift to the world's origin.
    const bool hasPlayer = m_world.alive(m_player);
    const glm::vec3 player = hasPlayer ? sceneGraph->getWorldPosition(m_player) : glm::vec3(0.0f);

    // Expired boxes are noted here and destroyed after the loop, so that their removal cannot
    // shift the records while they are walked by index.
    m_expired.clear();
    auto& records = m_store.records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        Data& box = records[i];
        if (!box.immortal) {
            box.lifeLeft -= dt;
            if (box.lifeLeft <= 0.0f) {
                m_expired.push_back(box.entity);
                continue;
            }
        }
        if (!hasPlayer) {
            continue;
        }
        const glm::vec3 towards = player - sceneGraph->getWorldPosition(box.entity);
        const float distance = glm::length(towards);
        // The flag latches the pull: a box once within 25 units keeps following even if the player
        // gets far ahead of it.
        if (distance < kAttractionDistance || box.attracted) {
            // A box sitting exactly on the player has no direction to go.
            if (box.body != nullptr && distance > 0.0f) {
                // The pull is equally strong at any distance. For a player 10 units away along z,
                // towards / distance is (0, 0, 1) and the force (0, 0, 300).
                const glm::vec3 force = towards / distance * kAttractionForce;
                // Bullet clears forces after stepping, so the pull has to be applied again every
                // frame.
                box.body->applyCentralForce(btVector3(force.x, force.y, force.z));
            }
            box.attracted = true;
            pauseEffect(m_world, box.entity, true);
        } else if (isEffectDone(m_world, box.entity)) {
            // Played out: it starts over.
            removeEffect(m_world, box.entity);
            showEffect(m_world, box.entity, box.effect);
        }
    }
    for (grelt::Entity entity : m_expired) {
        m_world.destroyWhenSafe(entity, true);
    }
}

// Promised loot drops first, the health box last, and the latter is considered for every destroyed
// ship, with or without loot.
void PowerupComponentProcessor::onNpcShipWillBeDestroyed(const events::NpcShipWillBeDestroyed& event) {
    auto loot = m_loot.find(event.entity);
    if (loot != m_loot.end()) {
        // Taken out first: a box's creation may publish, and a listener may
        // promise more loot.
        std::vector<PowerupCreationParams> drops = std::move(loot->second);
        m_loot.erase(loot);
        for (PowerupCreationParams& entry : drops) {
            // Whatever position the loot was registered with is replaced by the place where the
            // ship died.
            entry.pos = event.position;
            drop(entry);
        }
    }
    dropHealthBox(event.position);
}

void PowerupComponentProcessor::drop(const PowerupCreationParams& params) {
    if (m_dropper) {
        m_dropper(params);
    }
}

// Each early return is one condition: no other health box in the level, a living player with
// health, health at or below 40 %, and the cooldown run out. Exactly 0.4 still qualifies.
void PowerupComponentProcessor::dropHealthBox(const glm::vec3& position) {
    auto* tags = builtinOf<grelt::TagComponentProcessor>(m_world, grelt::BuiltinProcessor::Tags);
    if (tags != nullptr && tags->getCountByTag(HEALTH_BOX_TAG) > 0) {
        return;
    }
    if (!m_world.alive(m_player) || m_health == nullptr || !m_health->has(m_player)) {
        return;
    }
    if (m_health->getHealthPercent(m_player) > kHealthBoxThreshold || m_healthBoxCooldown > 0.0f) {
        return;
    }
    PowerupCreationParams box;
    box.pos = position;
    box.entityPath = kHealthBoxEntity;
    // Half of the player's maximum, but no less than 100: a maximum of 300 gives 150, while a
    // maximum of 150 would give 75 and is raised to 100.
    box.health = std::max(0.5f * m_health->getMaxHealth(m_player), kHealthBoxMinHealth);
    box.maxLifeTime = kHealthBoxLifeTime;
    drop(box);
    m_healthBoxCooldown = kHealthBoxCooldown;
}

} // namespace zorva
