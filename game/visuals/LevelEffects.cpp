/*
 * Spawns short-lived effect entities into one list and ages that list in update(). The spawning
 * methods differ in what they put on the entity and how long they let it live; a record whose
 * velocity and spin stay zero is not moved. Records leave the list only in update(), and the
 * destructor destroys the entities still listed.
 */
#include "game/visuals/LevelEffects.h"

#include <cstddef>

#include "engine/core/Id.h"
#include "engine/core/Random.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GameSounds.h"
#include "game/app/Geometry.h"
#include "game/gameplay/ExplosionBuilder.h"
#include "game/app/GlobalIds.h"

namespace zorva {

namespace {

constexpr const char* kGlowEffect = "data/vfx/expl_glow.vfx";

} // namespace

LevelEffects::LevelEffects(grelt::World& world) : m_world(world) {}

// An entity may have been destroyed elsewhere since the last update(), hence the test before each
// destruction.
LevelEffects::~LevelEffects() {
    for (const Effect& effect : m_effects) {
        if (m_world.alive(effect.entity)) m_world.destroyWithChildren(effect.entity);
    }
}

void LevelEffects::spawnMicroAsteroids(const glm::vec3& position, const glm::vec3& scale) {
    grelt::SceneGraphComponentProcessor& graph = m_world.sceneGraph();
    for (int i = 0; i < kMicroAsteroidsPerBreak; ++i) {
        Effect effect;
        effect.entity = m_world.spawn();
        // One direction serves both the starting offset and the velocity, so a piece flies
        // straight on from where it appears. The offset is scaled per axis and follows the shape
        // of a stretched asteroid.
        const glm::vec3 direction = utils::randomUnitVector();
        // They start inside the asteroid's volume and fly out of it.
        graph.setPosition(effect.entity, position + direction * scale);
        graph.setScale(effect.entity, scale * grelt::utils::randFloatRange(0.4f, 0.9f));
        graph.setOrientation2(effect.entity, utils::randomUnitVector() * 360.0f);
        // Even pieces take the first mesh and odd ones the second, three of each for a break of
        // six.
        m_world.staticMesh().add(effect.entity, MICRO_ASTEROID_MESHES[i % 2]);
        effect.velocity = direction * grelt::utils::randFloatRange(3.0f, 8.0f);
        effect.spinAxis = utils::randomUnitVector();
        effect.spinDegrees = grelt::utils::randFloatRange(60.0f, 180.0f);
        effect.timeLeft = kMicroAsteroidLife;
        m_effects.push_back(effect);
    }
}

void LevelEffects::makeGlow(const glm::vec3& position) {
    Effect effect;
    effect.entity = m_world.spawn();
    m_world.sceneGraph().setPosition(effect.entity, position);
    m_world.vfx().addWithResource(effect.entity, grelt::Id(kGlowEffect));
    effect.timeLeft = kGlowLife;
    m_effects.push_back(effect);
}

// Reads only the position, scale, sound and glow of the request. The glow is a separate effect
// with its own, shorter life: it is neither a child of the explosion nor part of the returned
// entity.
grelt::Entity LevelEffects::makeExplosion(const ExplosionBuilder& explosion) {
    Effect effect;
    effect.entity = m_world.spawn();
    m_world.sceneGraph().setPosition(effect.entity, explosion.position);
    m_world.sceneGraph().setScale(effect.entity, glm::vec3(explosion.scale));
    m_world.vfx().addWithResource(effect.entity, grelt::Id(kExplosionEffect));
    effect.timeLeft = kExplosionLife;
    m_effects.push_back(effect);
    if (explosion.sound) GameSounds::playSound3D(kExplosionSound, explosion.position);
    if (explosion.glow) makeGlow(explosion.position);
    return effect.entity;
}

void LevelEffects::update(float dt) {
    grelt::SceneGraphComponentProcessor& graph = m_world.sceneGraph();
    // One pass: move what is still running, destroy what is over, and close
    // the gaps in order.
    std::size_t kept = 0;
    for (Effect& effect : m_effects) {
        effect.timeLeft -= dt;
        const bool alive = m_world.alive(effect.entity);
        // A record whose entity is already gone is dropped without a second destruction. Time left
        // of exactly zero counts as over: a glow of 1 s at steps of 0.25 s goes on the fourth
        // update.
        if (!alive || effect.timeLeft <= 0.0f) {
            if (alive) m_world.destroyWithChildren(effect.entity);
            continue;
        }
        if (effect.velocity != glm::vec3(0.0f)) graph.translate(effect.entity, effect.velocity * dt);
        // Velocity and spin are per second: 90 degrees at a step of 0.5 s turns the piece by 45.
        if (effect.spinDegrees != 0.0f) graph.rotateAxis(effect.entity, effect.spinAxis, effect.spinDegrees * dt);
        // The write index never passes the read position, so no unread record is overwritten. With
        // A, B and C where B is over, C moves into B's place and the list shrinks to two.
        m_effects[kept++] = effect;
    }
    m_effects.resize(kept);
}

// Spawn order holds because update() closes gaps without reordering.
std::vector<grelt::Entity> LevelEffects::liveEffects() const {
    std::vector<grelt::Entity> live;
    for (const Effect& effect : m_effects) live.push_back(effect.entity);
    return live;
}

} // namespace zorva
