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
// impulse. Hits are found after every physics substep, so a frame holding
// several substeps (or none) finds the same hits as frames of one: each
// manifold between a projectile of this pool and another entity's body is
// one BulletCollision (two projectiles touching are none), and a projectile
// that touched nothing is followed along the way it flew in the substep,
// so that a fast one cannot pass through a thin body between two looks. A
// projectile flies for its lifetime counted in those substeps (in frames
// for a world without physics), hits nothing once it is spent, and goes in
// the pool update after it hit or ran out. A projectile spawned during a
// frame first moves in the next frame's physics step. Hits are published
// in that update, in the order they were found.
//
// The renderers come from the presentation the pool is made with; a shot
// without a renderer for its look flies unseen.
//
// Limits: a shape that is neither sphere nor capsule gives no body, and the
// projectile then only expires. Main thread only.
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
        // Where its body was after the last substep (or when it was shot).
        glm::vec3 lastPosition{0.0f};
        // The substep it hit something in: it may touch more in that one.
        std::uint64_t hitInSubstep = 0;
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
    // The hits found since the last update (published as BulletCollision),
    // lifetimes and removal.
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
    // One physics substep: the hits of its contacts, then those along the
    // ways flown, and the lifetimes.
    void afterSubstep(float seconds);
    // The first body on the way from where it last was to `to`.
    void sweep(Projectile& projectile, const glm::vec3& to);
    void recordHit(Projectile& projectile, grelt::Entity target, const glm::vec3& at);

    grelt::World& m_world;
    // The substep listener's number in the world's physics; 0 without
    // physics, where lifetimes count frames.
    std::uint32_t m_substeps = 0;
    // Substeps seen with projectiles in flight.
    std::uint64_t m_substepCount = 0;
    grelt::ComponentDataStore<Projectile> m_projectiles;
    // Both keep their memory from frame to frame; the hits gather over the
    // substeps of a frame.
    std::vector<grelt::Entity> m_removeList;
    std::vector<events::BulletCollision> m_hits;
    std::vector<events::BulletCollision> m_publishing;
    std::array<std::unique_ptr<IProjectilesRender>, kRenderKinds> m_renderers;
    // The presentation's; null when the world's shots are not heard.
    std::unique_ptr<IShotSounds> m_shotSounds;
};

} // namespace zorva
