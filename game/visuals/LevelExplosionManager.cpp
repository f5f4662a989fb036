/*
 * Turns an explosion request into an effect, damage, a log line, a sound and a glow, in that
 * order. The constructor narrows the effect list to what the resource manager holds, and
 * makeExplosion() chooses from that narrowed list alone. The environment spawns the effect
 * entities and later removes them, so no handle is kept here.
 */
#include "game/visuals/LevelExplosionManager.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

#include <glm/geometric.hpp>

#include "engine/core/Random.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/EventLog.h"
#include "game/app/GameServices.h"
#include "game/app/GameSounds.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/visuals/LevelVisualEnvironment.h"
#include "sqrat.h"

namespace zorva {

namespace {

// Two decimals per coordinate, as in "1.00,2.50,-3.00". Text too long for the buffer is cut, not
// written past its end.
std::string textOf(const glm::vec3& at) {
    char text[96];
    std::snprintf(text, sizeof text, "%.2f,%.2f,%.2f", at.x, at.y, at.z);
    return text;
}

// An Id can't be turned back into its path, so each offered path is hashed and compared. The null
// Id of a level without loaded effects comes out as "none".
const char* pathOf(grelt::Id effect) {
    for (const char* path : LevelExplosionManager::kExplosionEffects) {
        if (grelt::Id(path) == effect) return path;
    }
    return "none";
}

} // namespace

LevelExplosionManager::LevelExplosionManager(grelt::World& world, LevelVisualEnvironment& environment)
    : m_world(world), m_environment(environment) {
    // Without an installed manager the list stays empty, which makeExplosion() handles.
    const grelt::ResourceManager* resources = grelt::ResourceManager::installed();
    for (const char* effect : kExplosionEffects) {
        if (resources != nullptr && resources->getResource(grelt::Id(effect)) != nullptr) {
            m_knownEffects.emplace_back(effect);
        }
    }
}

// The cast passes the address of the ExplosionManager base, the type under which the environment
// hands this object out.
LevelExplosionManager::~LevelExplosionManager() { Sqrat::NotifyReleased(static_cast<const ExplosionManager*>(this)); }

grelt::Entity LevelExplosionManager::makeExplosion(const ExplosionBuilder& request) {
    grelt::Id effect;
    if (!m_knownEffects.empty()) {
        const auto asked = std::find(m_knownEffects.begin(), m_knownEffects.end(), request.vfxId);
        // The test for an empty list above keeps the remainder from dividing by zero. With three
        // effects loaded, a random 7 picks index 1.
        effect = asked != m_knownEffects.end() ? *asked : m_knownEffects[static_cast<std::size_t>(grelt::utils::rand()) % m_knownEffects.size()];
    }
    // Spawned even for a null effect, so that there is still an entity to place and return.
    const grelt::Entity shown = m_environment.spawnTransientEffect(effect);
    auto& graph = m_world.sceneGraph();
    graph.setPosition(shown, request.position);
    graph.setScale(shown, request.scale);

    // Comes before the log line, which lists the entities hurt, as in "hit=12,15".
    const std::vector<grelt::Entity> hit = applyDamage(request);
    if (EventLog* log = services().eventLog) {
        char scale[32];
        std::snprintf(scale, sizeof scale, "%g", request.scale);
        std::string line = "at=";
        line.append(textOf(request.position)).append(" effect=").append(pathOf(effect));
        line.append(" scale=").append(scale).append(" hit=");
        for (std::size_t i = 0; i < hit.size(); ++i) {
            if (i > 0) line += ',';
            line += std::to_string(hit[i].getID());
        }
        if (hit.empty()) line += "none";
        log->write("explosion", line);
    }
    if (request.withSound) {
        GameSounds::playSound3D(kExplosionSounds[static_cast<std::size_t>(grelt::utils::rand()) % std::size(kExplosionSounds)], request.position);
    }
    if (request.withGlow) {
        makeGlow(request.position);
    }
    return shown;
}

void LevelExplosionManager::makeGlow(const glm::vec3& position) {
    if (EventLog* log = services().eventLog) log->write("glow", "at=" + textOf(position));
    const grelt::Entity glow = m_environment.spawnTransientEffect(grelt::Id(kGlowEffect));
    auto& graph = m_world.sceneGraph();
    graph.setScale(glow, kGlowScale);
    graph.setPosition(glow, position);
}

// Entities named by the request are taken as they are, wherever they stand; tags and radius count
// only when none are named. The radius is exclusive: with a radius of 10, a carrier exactly 10
// away is spared.
std::vector<grelt::Entity> LevelExplosionManager::applyDamage(const ExplosionBuilder& request) {
    std::vector<grelt::Entity> targets = request.entities;
    if (targets.empty()) {
        auto& graph = m_world.sceneGraph();
        for (const grelt::Id tag : request.tags) {
            for (const grelt::Entity carrier : m_world.tags().getEntitiesWithTag(tag)) {
                if (glm::distance(graph.getWorldPosition(carrier), request.position) < request.damageRadius) {
                    targets.push_back(carrier);
                }
            }
        }
    }
    std::vector<grelt::Entity> hit;
    // Damage starts only once the targets are collected, so its effects on the world can't disturb
    // the walk over the tags. A world without a health processor hurts nobody.
    auto* health = m_world.findProcessor<HealthComponentProcessor>();
    if (health == nullptr) {
        return hit;
    }
    for (const grelt::Entity target : targets) {
        // Targets without health are passed over and don't appear in the returned list.
        if (health->has(target)) {
            health->applyDamage(target, grelt::Entity(), request.damage);
            hit.push_back(target);
        }
    }
    return hit;
}

} // namespace zorva
