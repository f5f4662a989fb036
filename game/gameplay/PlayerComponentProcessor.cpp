/*
 * Turns the physics contacts of the player's body into damage, pickups and events. Damage comes in
 * two stages: while the physics steps, a substep listener adds knocks to m_knockDamage, and the
 * next update() takes that sum, adds fatal contacts and applies the total as one blow. Pickups and
 * grazes are first collected into m_touches by a scan that changes nothing in the world, then
 * acted on in a second pass. The same update() afterwards advances the boost controller and the
 * probe launcher, where they exist. setPlayer() must run before both of these are made, since each
 * is built with the player entity known at that moment.
 */
#include "game/gameplay/PlayerComponentProcessor.h"

#include <algorithm>
#include <string>

#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/EventBus.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/EngineAccess.h"
#include "game/gameplay/GameplayPresentation.h"
#include "game/gameplay/GoodsComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PowerupComponentProcessor.h"
#include "game/gameplay/ScanningProbeLauncher.h"

namespace zorva {

namespace {

constexpr const char* kCollisionSound = "event:/Gameplay/obstacle_collision";
constexpr const char* kPowerupSound = "event:/gameplay/got_powerup";

} // namespace

// The factor table gets exactly the two tags that knocks() and processCollisions() look up with
// operator[], so those lookups find an entry and do not insert a factor of 0. A new tag that
// should hurt needs an entry here as well as a branch in both methods.
PlayerComponentProcessor::PlayerComponentProcessor(grelt::World& world) : m_world(world) {
    m_collisionDamageFactors.emplace(NPC_TAG, kNpcDamageFactor);
    m_collisionDamageFactors.emplace(OBSTACLE_TAG, kObstacleDamageFactor);
    // Without physics m_substeps keeps its 0, which processCollisions() reads as "nobody summed
    // the knocks" and the destructor as "nothing to remove".
    if (grelt::PhysicsComponentProcessor* physics = physicsOf(world)) {
        m_substeps = physics->addSubstepListener([this](float) { countKnocks(); });
    }
}

// The listener captured `this`, so it has to leave the physics before the members it writes to are
// gone.
PlayerComponentProcessor::~PlayerComponentProcessor() {
    // The world's game processors go before its physics.
    if (grelt::PhysicsComponentProcessor* physics = m_substeps != 0 ? physicsOf(m_world) : nullptr) {
        physics->removeSubstepListener(m_substeps);
    }
    m_probeLauncher.reset();
    m_acceleration.reset();
}

// The body is looked up once and kept, so the entity needs its physics body before this call; with
// a null body no contact is read and the player takes no collision damage. A boost controller made
// earlier keeps the entity it was built with until initAcceleration() replaces it.
void PlayerComponentProcessor::setPlayer(grelt::Entity entity) {
    m_player = entity;
    auto* physics = static_cast<grelt::PhysicsComponentProcessor*>(m_world.builtin(grelt::BuiltinProcessor::Physics));
    m_playerBody = physics != nullptr ? physics->getBody(entity) : nullptr;
}

void PlayerComponentProcessor::initAcceleration(float maxAmount, float restoreTime, float accelerationThrust,
                                                float defaultThrust) {
    m_acceleration = std::make_unique<PlayerAccelerationController>(m_world, m_player, maxAmount, restoreTime,
                                                                    accelerationThrust, defaultThrust);
}

// The launcher is made at the first question rather than in setPlayer(), and takes the player as
// it is then. Asking therefore has a lasting effect: from then on update() runs the launcher too.
bool PlayerComponentProcessor::canLaunchScanningProbe() {
    if (!m_probeLauncher) {
        m_probeLauncher = std::make_unique<ScanningProbeLauncher>(m_world, m_player);
    }
    return m_probeLauncher->canLaunch();
}

bool PlayerComponentProcessor::launchScanningProbe() {
    // The check comes first because it also creates the launcher; the short circuit means the
    // pointer is set whenever launch() is reached.
    return canLaunchScanningProbe() && m_probeLauncher->launch();
}

// After remove() the player is invalid and everything here stops, the boost and probe timers
// included.
void PlayerComponentProcessor::update(float frameTime) {
    if (!m_player.isValid()) {
        return;
    }
    processCollisions();
    const float dt = frameTime;
    // The level sets the boost up right after the player; a player set
    // without it simply has no boost.
    if (m_acceleration) {
        m_acceleration->update(dt);
    }
    if (m_probeLauncher) {
        m_probeLauncher->update(dt);
    }
}

// Takes the hardest contact instead of the sum, so a wide touch with many points hurts no more
// than its worst point. With penetrating impulses 0.4, 3 and 2 and a factor of 6, hardest ends at
// 3, the damage is 18, and the point with 0.4 is appended as a graze.
float PlayerComponentProcessor::collisionDamage(const btPersistentManifold& manifold, bool playerIsFirst,
                                                float factor, std::vector<glm::vec3>& grazes) {
    float hardest = 0.0f;
    for (int i = 0; i < manifold.getNumContacts(); ++i) {
        const btManifoldPoint& point = manifold.getContactPoint(i);
        // Bullet keeps points whose surfaces are still slightly apart; a negative distance means
        // real penetration. Written as a negation, the test also skips a distance that is not a
        // number.
        if (!(point.getDistance() < 0.0f)) {
            continue;
        }
        hardest = std::max(hardest, point.getAppliedImpulse());
        if (point.getAppliedImpulse() <= kGrazeImpulse) {
            // Point A lies on body 0 and B on body 1, so the other body's point is B when the
            // player is first.
            grazes.push_back(fromBullet(playerIsFirst ? point.getPositionWorldOnB() : point.getPositionWorldOnA()));
        }
    }
    return hardest * factor;
}

// Walks the manifolds of the whole physics world and picks out the player's. An entity that shares
// several manifolds with the player is visited once for each. The visitor must not destroy bodies
// or publish events, since the dispatcher's list is being walked by index.
template <class Visit>
void PlayerComponentProcessor::forEachContact(Visit visit) {
    if (m_playerBody == nullptr || !m_player.isValid()) {
        return;
    }
    auto* physics = static_cast<grelt::PhysicsComponentProcessor*>(m_world.builtin(grelt::BuiltinProcessor::Physics));
    auto* tags = static_cast<grelt::TagComponentProcessor*>(m_world.builtin(grelt::BuiltinProcessor::Tags));
    btDiscreteDynamicsWorld* dynamics = physics != nullptr ? physics->getPhysicsWorld() : nullptr;
    if (dynamics == nullptr || tags == nullptr) {
        return;
    }
    btDispatcher& dispatcher = *dynamics->getDispatcher();
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
        // Bullet holds a manifold for pairs that are merely near each other, so an empty one is no
        // touch.
        if (manifold->getNumContacts() < 1) {
            continue;
        }
        // The player may be on either side of the pair; which side decides both who the other is
        // and which contact points belong to it.
        const bool playerIsFirst = manifold->getBody0() == m_playerBody;
        if (!playerIsFirst && manifold->getBody1() != m_playerBody) {
            continue;
        }
        const grelt::Entity other =
            grelt::entityOfCollisionObject(playerIsFirst ? manifold->getBody1() : manifold->getBody0());
        if (!m_world.alive(other)) {
            continue;
        }
        if (const grelt::TagComponentProcessor::TagSet* otherTags = tags->getTags(other)) {
            visit(*manifold, playerIsFirst, other, *otherTags);
        }
    }
}

// Adds up over manifolds and over matching tags. An obstacle hit at impulse 2 (times 6) and a ship
// hit at impulse 4 (times 2.5) in the same substep give 12 + 10 = 22. The graze points gathered on
// the way are dropped: processCollisions() reports grazes from the contacts it sees itself, once a
// frame rather than once a substep.
float PlayerComponentProcessor::knocks() {
    float damage = 0.0f;
    forEachContact([&](const btPersistentManifold& manifold, bool playerIsFirst, grelt::Entity,
                       const grelt::TagComponentProcessor::TagSet& tags) {
        for (const grelt::Id tag : tags) {
            if (tag == OBSTACLE_TAG || tag == NPC_TAG) {
                m_grazes.clear();
                damage += collisionDamage(manifold, playerIsFirst, m_collisionDamageFactors[tag], m_grazes);
            }
        }
    });
    return damage;
}

void PlayerComponentProcessor::processCollisions() {
    if (m_playerBody == nullptr) {
        return;
    }
    auto* sceneGraph =
        static_cast<grelt::SceneGraphComponentProcessor*>(m_world.builtin(grelt::BuiltinProcessor::SceneGraph));

    // The scan only reads: it collects what the player touched, and the
    // events and pickups follow once it is over, since a listener that
    // destroys an entity at once frees the manifolds under the scan. What is
    // picked up goes soon, after the game processors. The knocks of the
    // frame's substeps were summed as they came; without physics to hear
    // them, the frame's own contacts are the knocks.
    m_touches.clear();
    float frameKnocks = 0.0f;
    float damage = 0.0f;
    forEachContact([&](const btPersistentManifold& manifold, bool playerIsFirst, grelt::Entity other,
                       const grelt::TagComponentProcessor::TagSet& tags) {
        const auto positionOf = [&](grelt::Entity entity) {
            return sceneGraph != nullptr ? sceneGraph->getWorldPosition(entity) : glm::vec3(0.0f);
        };
        for (const grelt::Id tag : tags) {
            if (tag == OBSTACLE_TAG || tag == NPC_TAG) {
                m_grazes.clear();
                frameKnocks += collisionDamage(manifold, playerIsFirst, m_collisionDamageFactors[tag], m_grazes);
                for (const glm::vec3& point : m_grazes) {
                    m_touches.push_back({Touch::GRAZE, other, point});
                }
            } else if (tag == FATAL_OBSTACLE_TAG) {
                // Kept apart from the knocks, since substeps do not look at this tag; it counts on
                // every frame of contact, whatever the impulse.
                damage += kFatalObstacleDamage;
            } else if (tag == POWERUP_TAG || tag == HEALTH_BOX_TAG) {
                // No position is stored here because collectPowerup() reads it itself.
                m_touches.push_back({Touch::POWERUP, other});
            } else if (tag == INTEL_TAG) {
                m_touches.push_back({Touch::INTEL, other, positionOf(other)});
            } else if (tag == EXPLORATION_CONTAINER_TAG) {
                m_touches.push_back({Touch::EXPLORATION_CONTAINER, other, positionOf(other)});
            } else if (tag == MINING_PORTAL_TAG) {
                m_touches.push_back({Touch::MINING_PORTAL, other});
            }
        }
    });
    // One source or the other, not both: the contacts of the last substep are still there during
    // this scan, and adding frameKnocks to the listener's sum would count them twice. Two substeps
    // at impulse 1.5 against an obstacle have left 9 + 9 = 18 in m_knockDamage.
    damage += m_substeps != 0 ? m_knockDamage : frameKnocks;
    // Cleared whether or not the damage below is applied, so nothing carries over into the next
    // frame.
    m_knockDamage = 0.0f;

    // Runs before the damage, so a health box touched in the same frame as a knock heals first.
    for (const Touch& touch : m_touches) {
        switch (touch.kind) {
            case Touch::GRAZE:
                publish(events::PlayerCollidesWithObstacle{touch.where});
                break;
            case Touch::POWERUP:
                collectPowerup(touch.other);
                break;
            case Touch::INTEL:
                publish(events::PlayerGetsIntel{touch.where, touch.other});
                m_world.destroySoon(touch.other);
                break;
            case Touch::EXPLORATION_CONTAINER:
                publish(events::PlayerGetsExplorationContainer{touch.where, touch.other});
                m_world.destroySoon(touch.other);
                break;
            case Touch::MINING_PORTAL:
                publish(events::SimpleEvent{events::simple_event::PLAYER_TOUCHES_MINING_PORTAL});
                break;
        }
    }

    auto* health = m_world.findProcessor<HealthComponentProcessor>();
    // The threshold is held against the frame's total, not a single knock. A lone obstacle contact
    // at impulse 0.1 gives 0.6 and is dropped; two of them give 1.2 and count.
    if (damage >= kMinDamage && health != nullptr && health->has(m_player)) {
        health->applyDamage(m_player, grelt::Entity(), damage);
        // For a single contact, the sound needs an impulse of 4 against a ship (4 x 2.5 = 10) but
        // only about 1.67 against an obstacle.
        if (damage >= kLoudDamage && sceneGraph != nullptr) {
            playSound3D(m_world, kCollisionSound, sceneGraph->getWorldPosition(m_player));
        }
    }
}

// Gives what the box's record holds, then announces the pickup and destroys the box. A player
// without a health or goods component simply misses that part; the event, the sound and the
// removal still happen.
void PlayerComponentProcessor::collectPowerup(grelt::Entity powerup) {
    auto* powerups = m_world.findProcessor<PowerupComponentProcessor>();
    const PowerupComponentProcessor::Data* record = powerups != nullptr ? powerups->getPowerup(powerup) : nullptr;
    if (record == nullptr) {
        // A tagged entity that is no power-up gives nothing and stays.
        return;
    }
    // Both values are copied out of the record first, so nothing below depends on it once healing,
    // goods and listeners have run.
    const float healthAmount = record->params.health;
    const grelt::Id item(record->params.itemId);

    if (auto* health = m_world.findProcessor<HealthComponentProcessor>(); health != nullptr && health->has(m_player)) {
        if (healthAmount > 0.0f) {
            // A health box restores at least half of the maximum: with a maximum of 300, a box of
            // 100 heals 150 and a box of 200 heals 200.
            health->heal(m_player, std::max(healthAmount, 0.5f * health->getMaxHealth(m_player)));
        }
    }
    if (!item.empty()) {
        if (auto* goods = m_world.findProcessor<GoodsComponentProcessor>(); goods != nullptr && goods->has(m_player)) {
            goods->addItem(m_player, item, 1);
        }
    }
    auto* sceneGraph =
        static_cast<grelt::SceneGraphComponentProcessor*>(m_world.builtin(grelt::BuiltinProcessor::SceneGraph));
    const glm::vec3 where = sceneGraph != nullptr ? sceneGraph->getWorldPosition(powerup) : glm::vec3(0.0f);
    publish(events::PlayerGetsPowerup{powerup, where, item});
    playSound3D(m_world, kPowerupSound, where);
    m_world.destroySoon(powerup);
}

} // namespace zorva
