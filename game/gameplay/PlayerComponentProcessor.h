#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/world/EntityComponentProcessor.h"

class btPersistentManifold;
class btRigidBody;

namespace grelt {
class World;
}

namespace zorva {

class PlayerAccelerationController;
class ScanningProbeLauncher;

// The one player ship of a level and what only it does. Obstacles and ships
// hurt it by the hardest impulse of each contact, read after every physics
// substep and summed over the frame, so a knock hurts as much at any frame
// rate; each frame it reads the physics contacts of the player's body for
// the rest: fatal obstacles kill it, power-ups,
// health boxes, intel and exploration containers are picked up and
// destroyed, and a mining portal says so every frame of contact. It also
// runs the player's boost controller and scanning-probe launcher, which it
// owns.
//
// There is no loader: the level calls setPlayer and then initAcceleration
// once the ship is built. Main thread only, after the physics step.
class PlayerComponentProcessor final : public grelt::EntityComponentProcessor {
public:

    static constexpr float kNpcDamageFactor = 2.5f;
    static constexpr float kObstacleDamageFactor = 6.0f;
    static constexpr float kFatalObstacleDamage = 10000.0f;
    // Contacts up to this impulse only graze the ship.
    static constexpr float kGrazeImpulse = 1.0f;
    static constexpr float kMinDamage = 1.0f;
    static constexpr float kLoudDamage = 10.0f;

    explicit PlayerComponentProcessor(grelt::World& world);
    ~PlayerComponentProcessor() override;

    void update(float frameTime) override;
    void draw(grelt::RenderQueue&) override {}
    bool has(grelt::Entity entity) const override { return m_player.isValid() && m_player == entity; }
    // The body and the owned controllers stay.
    void remove(grelt::Entity) override { m_player = grelt::Entity(); }

    void setPlayer(grelt::Entity entity);
    grelt::Entity getPlayer() const { return m_player; }
    // Replaces the boost controller.
    void initAcceleration(float maxAmount, float restoreTime, float accelerationThrust, float defaultThrust);
    PlayerAccelerationController* getAccelerationController() const { return m_acceleration.get(); }
    // False while a scan runs or when no container is left to reveal.
    bool canLaunchScanningProbe();
    // False, launching nothing, when it cannot.
    bool launchScanningProbe();

    // Adds the knocks of the player's contacts in the manifolds now to the
    // frame's: the physics calls it after every substep; whoever makes
    // contacts up without a step calls it before update().
    void countKnocks() { m_knockDamage += knocks(); }

    // The hardest penetrating impulse of the manifold times `factor`; the
    // points of grazing contacts (on the other body) are appended to `grazes`.
    static float collisionDamage(const btPersistentManifold& manifold, bool playerIsFirst, float factor,
                                 std::vector<glm::vec3>& grazes);

private:
    // What the scan of the contacts found, acted on once the scan is over.
    struct Touch {
        enum Kind { GRAZE, POWERUP, INTEL, EXPLORATION_CONTAINER, MINING_PORTAL };
        Kind kind;
        grelt::Entity other;
        glm::vec3 where{0.0f};
    };

    void processCollisions();
    // Every manifold of the player's body with a live entity that has tags,
    // in the dispatcher's order: visit(manifold, playerIsFirst, other, tags).
    template <class Visit>
    void forEachContact(Visit visit);
    // The damage of the player's contacts with obstacles and ships in the
    // manifolds now.
    float knocks();
    void collectPowerup(grelt::Entity powerup);

    grelt::World& m_world;
    grelt::Entity m_player;
    btRigidBody* m_playerBody = nullptr;
    std::unordered_map<grelt::Id, float> m_collisionDamageFactors;
    std::unique_ptr<PlayerAccelerationController> m_acceleration;
    std::unique_ptr<ScanningProbeLauncher> m_probeLauncher;
    std::vector<Touch> m_touches;
    std::vector<glm::vec3> m_grazes;
    // The knocks of the substeps since the last update, and the substep
    // listener's number in the world's physics (0 without physics: the
    // frame's own contacts count).
    float m_knockDamage = 0.0f;
    std::uint32_t m_substeps = 0;
};

} // namespace zorva
