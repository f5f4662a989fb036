/*
 * Fills a GameplayPresentation with callbacks that lead from the simulation to drawing, particles
 * and sound. The lambdas capture nothing: whatever processor or service they need is looked up at
 * each call, so the same presentation serves different worlds. Where the particle processor is
 * missing, its callbacks do nothing or return false, zero or null. registerLevelVisuals() supplies
 * the trails processor that the trails callback searches for.
 */
#include "game/visuals/LevelPresentation.h"

#include <memory>

#include "engine/controller/EngineController.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/resources/ResourceManager.h"
#include "engine/world/World.h"
#include "game/app/GameSounds.h"
#include "game/app/GameWorlds.h"
#include "game/visuals/LaserBeamQuads.h"
#include "game/visuals/MiningDebrisEffect.h"
#include "game/visuals/ProjectileShotSounds.h"
#include "game/visuals/ProjectilesRender_ParticleSystem.h"
#include "game/visuals/ProjectilesRender_Quads.h"
#include "game/visuals/QuadBuilders.h"
#include "game/visuals/TrailsComponentProcessor.h"
#include "game/visuals/VisualsFactory.h"

namespace zorva {

namespace {

// Null when the world has no particles.
grelt::ParticleSystemComponentProcessor* particlesOf(const grelt::World& world) {
    // The cast relies on that slot holding this type of processor; a null from an empty slot stays
    // null.
    return static_cast<grelt::ParticleSystemComponentProcessor*>(world.builtin(grelt::BuiltinProcessor::ParticleSystem));
}

} // namespace

GameplayPresentation levelPresentation() {
    GameplayPresentation presentation;
    // Runs first, so an assignment below wins should both fill the same field.
    registerVisuals(presentation);
    presentation.laserBeams = laserBeamQuadsFactory();
    presentation.projectileRenderers = [](grelt::World& world,
                                          std::int32_t renderKind) -> std::unique_ptr<IProjectilesRender> {
        // A world built before the engine has started has nothing to draw
        // with: its projectiles fly unseen.
        grelt::EngineController& engine = grelt::svc();
        grelt::ResourceManager* resources = grelt::ResourceManager::installed();
        // Tested before the render manager is asked for and the resources are dereferenced, as
        // both renderers need them.
        if (!engine.isInitialized() || resources == nullptr) {
            return nullptr;
        }
        if (renderKind == 0) {
            return std::make_unique<ProjectilesRender_Quads>(world, engine.renderManager(), *resources);
        }
        if (renderKind == 1) {
            return std::make_unique<ProjectilesRender_ParticleSystem>(world, *resources);
        }
        // A kind other than 0 or 1 gets no renderer, the same answer as for an engine that has not
        // started.
        return nullptr;
    };
    // A world without the trails processor simply shows no trail; only worlds that went through
    // the registration below can be counted on to have it.
    presentation.trails = [](grelt::World& world, grelt::Entity entity, const TrailsCreationParams& params) {
        if (auto* trails = world.findProcessor<TrailsComponentProcessor>()) {
            trails->add(entity, params);
        }
    };
    // The pointer doubles as the choice of sound: null means one without a place in the world,
    // anything else is read at once as the position.
    presentation.sound = [](const std::string& event, const glm::vec3* position) {
        if (position != nullptr) {
            GameSounds::playSound3D(event, *position);
        } else {
            GameSounds::playSound(event);
        }
    };
    presentation.shotSounds = [](grelt::World&) { return std::make_unique<ProjectileShotSounds>(); };
    presentation.loop = [](const std::string& event) { return LoopingSound(event); };
    presentation.effect = [](grelt::World& world, grelt::Entity entity, grelt::Id effect) {
        if (auto* particles = particlesOf(world)) particles->addWithResource(entity, effect);
    };
    presentation.effectPause = [](grelt::World& world, grelt::Entity entity, bool paused) {
        if (auto* particles = particlesOf(world)) particles->pause(entity, paused);
    };
    // A world without particles answers false, so false doesn't prove that an effect is running; a
    // caller that waits for the end must allow for that.
    presentation.effectDone = [](grelt::World& world, grelt::Entity entity) {
        auto* particles = particlesOf(world);
        return particles != nullptr && !particles->isPlaying(entity);
    };
    presentation.effectRemove = [](grelt::World& world, grelt::Entity entity) {
        if (auto* particles = particlesOf(world)) particles->remove(entity);
    };
    // Zero is also what a world without particles gives, so it can't be told from an effect that
    // reports no lifetime.
    presentation.effectLifeTime = [](grelt::World& world, grelt::Entity entity) {
        auto* particles = particlesOf(world);
        return particles != nullptr ? particles->getSystemLifeTime(entity) : 0.0f;
    };
    presentation.miningDebris = [](grelt::World& world, grelt::Entity entity,
                                   grelt::Id effect) -> std::unique_ptr<IMiningDebris> {
        // Refused before the effect is built, so the caller must be ready for null.
        if (particlesOf(world) == nullptr) return nullptr;
        return std::make_unique<MiningDebrisEffect>(world, entity, effect);
    };
    presentation.quadRays = [](grelt::World& world, grelt::Id materialLib, grelt::Id material, const glm::vec4& colour,
                               int segments, float length) {
        return createQuadRay(world, materialLib, material, colour, segments, length);
    };
    return presentation;
}

// Both parts are needed: the loader lets level data name "trails", and the processor is what holds
// them in the world.
void registerLevelVisuals(grelt::WorldBuiltins& builtins, GameWorlds& worlds) {
    builtins.addLoader(grelt::Id("trails"), [] { return std::make_unique<TrailsComponentLoader>(); });
    worlds.addLevelProcessor([](grelt::World& world) {
        // The engine's managers are fetched inside the lambda, when there is a world to equip, not
        // at the moment of registration.
        grelt::EngineController& engine = grelt::svc();
        world.addProcessor(
            std::make_unique<TrailsComponentProcessor>(world, engine.renderManager(), engine.resourceManager()));
    });
}

} // namespace zorva
