#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/core/NonCopyable.h"
#include "engine/world/ComponentDataStore.h"
#include "game/database/WeaponDescription.h"
#include "game/app/Events.h"
#include "game/gameplay/GameplayPresentation.h"
#include "game/gameplay/IProjectilesRender.h"

namespace grelt {
class RenderQueue;
class World;
} // namespace grelt

namespace zorva {

// What a weapon hands the pool for each projectile: its parameters, with
// impulse and lifetime already varied for this projectile, and where the
// weapon stands in the cycle of its look's shot sounds.
struct ProjectileShot {
    ProjectileWeaponDescription params;
    std::int32_t soundCounter = 0;
};

// Every projectile in flight in one world; the weapon component owns it and
// updates it once a frame after the weapons.
//
// A shot becomes an entity with a contact-only rigid body (mass 1, no
// contact response, never asleep, no rotation) pushed by the shot's
// impulse. Hits are read from the contact manifolds the physics step left
// behind, so nothing is queried: each manifold between a projectile of this
// pool and another entity's body is one BulletCollision (two projectiles
// touching are none). A projectile goes in the pool update that sees it hit
// or its lifetime run out, and a projectile spawned during a frame first
// moves in the next frame's physics step.
//
// The renderers come from the presentation the pool is made with; a shot
// without a renderer for its look flies unseen.
//
// Limits: a projectile that passes through a body within one physics step
// leaves no manifold and so makes no hit. A shape that is neither sphere nor
// capsule gives no body, and the projectile then only expires. Main thread
// only.
class ProjectilePool : public grelt::NonCopyable {
public:
    using IProjectilesRender = zorva::IProjectilesRender;

    // Render kinds with a renderer: 0 quads, 1 particle systems.
    static constexpr std::size_t kRenderKinds = 2;

    struct Projectile {
        // Not owned; null when the look has no renderer.
        IProjectilesRender* renderer = nullptr;
        grelt::Entity entity;
        grelt::Entity shooter;
        grelt::Id impactEffect;
        grelt::Id renderId;
        float damage = 0.0f;
        // Seconds left; -1 once it has hit.
        float lifetime = 0.0f;
        std::int16_t collisionGroup = 0;
        std::int16_t collisionMask = 0;
    };

    // With the renderers of the presentation's projectileRenderers.
    explicit ProjectilePool(grelt::World& world, const GameplayPresentation& presentation = {});
    // Projectile entities stay: the world that owns them goes with the pool.
    ~ProjectilePool();

    // One projectile from the spawn position along the direction (its
    // length scales the speed); advances the shot's sound counter when a
    // sound plays. Publishes WeaponShot.
    void shoot(grelt::Entity shooter, const glm::vec3& position, const glm::vec3& direction, ProjectileShot& shot,
               std::int16_t collisionGroup, std::int16_t collisionMask, bool playSound);
    // Hits (published as BulletCollision, in manifold order), lifetimes and
    // removal.
    void update(float dt);
    void draw(grelt::RenderQueue& queue);
    // The next of the look's shot sounds, as the render data lists them.
    void playShotSound(ProjectileShot& shot, const glm::vec3& position);

    // Takes the renderer of a render kind below kRenderKinds.
    void setRenderer(std::int32_t renderKind, std::unique_ptr<IProjectilesRender> renderer);
    // Null for a render kind without one.
    IProjectilesRender* getRenderer(std::int32_t renderKind) const {
        return renderKind >= 0 && static_cast<std::size_t>(renderKind) < kRenderKinds
                   ? m_renderers[static_cast<std::size_t>(renderKind)].get()
                   : nullptr;
    }

    // The table the script's "GetProjectileRenderData" gives for the render
    // name; a null value when there is no script, function or answer.
    static ScriptValue getRenderData(const std::string& renderName);

    std::size_t size() const { return m_projectiles.size(); }
    // The projectile entities in flight.
    const std::vector<grelt::Entity>& entities() const { return m_projectiles.entities(); }
    // Null for an entity that is not a projectile of this pool.
    const Projectile* find(grelt::Entity entity) const { return m_projectiles.find(entity); }

private:
    grelt::World& m_world;
    grelt::ComponentDataStore<Projectile> m_projectiles;
    // Both keep their memory from frame to frame.
    std::vector<grelt::Entity> m_removeList;
    std::vector<events::BulletCollision> m_hits;
    std::array<std::unique_ptr<IProjectilesRender>, kRenderKinds> m_renderers;
    // The presentation's; null when the world's shots are not heard.
    std::unique_ptr<IShotSounds> m_shotSounds;
};

} // namespace zorva
