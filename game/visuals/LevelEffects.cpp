#include "game/visuals/LevelEffects.h"

#include <algorithm>

#include "engine/core/Id.h"
#include "engine/core/Random.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Geometry.h"

namespace zorva {

namespace {

constexpr const char* kMicroAsteroids[2] = {"data/objects/asteroids/microasteroid1.mesh",
                                            "data/objects/asteroids/microasteroid2.mesh"};
constexpr const char* kGlowEffect = "data/vfx/expl_glow.vfx";

} // namespace

LevelEffects::LevelEffects(grelt::World& world) : m_world(world) {}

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
        const glm::vec3 direction = utils::randomUnitVector();
        // They start inside the asteroid's volume and fly out of it.
        graph.setPosition(effect.entity, position + direction * scale);
        graph.setScale(effect.entity, scale * grelt::utils::randFloatRange(0.4f, 0.9f));
        graph.setOrientation2(effect.entity, utils::randomUnitVector() * 360.0f);
        m_world.staticMesh().add(effect.entity, grelt::Id(kMicroAsteroids[i % 2]));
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

void LevelEffects::update(float dt) {
    grelt::SceneGraphComponentProcessor& graph = m_world.sceneGraph();
    for (Effect& effect : m_effects) {
        effect.timeLeft -= dt;
        if (effect.timeLeft <= 0.0f || !m_world.alive(effect.entity)) continue;
        if (effect.velocity != glm::vec3(0.0f)) graph.translate(effect.entity, effect.velocity * dt);
        if (effect.spinDegrees != 0.0f) graph.rotateAxis(effect.entity, effect.spinAxis, effect.spinDegrees * dt);
    }
    const auto over = std::remove_if(m_effects.begin(), m_effects.end(), [this](const Effect& effect) {
        if (effect.timeLeft > 0.0f && m_world.alive(effect.entity)) return false;
        if (m_world.alive(effect.entity)) m_world.destroyWithChildren(effect.entity);
        return true;
    });
    m_effects.erase(over, m_effects.end());
}

std::vector<grelt::Entity> LevelEffects::liveEffects() const {
    std::vector<grelt::Entity> live;
    for (const Effect& effect : m_effects) live.push_back(effect.entity);
    return live;
}

} // namespace zorva
