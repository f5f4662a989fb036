#include "game/visuals/LevelPresentation.h"

#include <memory>

#include "engine/controller/EngineController.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/resources/ResourceManager.h"
#include "engine/world/World.h"
#include "game/app/GameSounds.h"
#include "game/app/GameWorlds.h"
#include "game/visuals/LaserBeamQuads.h"
#include "game/visuals/ProjectilesRender_ParticleSystem.h"
#include "game/visuals/ProjectilesRender_Quads.h"
#include "game/visuals/QuadBuilders.h"
#include "game/visuals/TrailsComponentProcessor.h"
#include "game/visuals/VisualsFactory.h"

namespace zorva {

GameplayPresentation levelPresentation() {
    GameplayPresentation presentation;
    registerVisuals(presentation);
    presentation.laserBeams = laserBeamQuadsFactory();
    presentation.projectileRenderers = [](grelt::World& world,
                                          std::int32_t renderKind) -> std::unique_ptr<IProjectilesRender> {
        // A world built before the engine has started has nothing to draw
        // with: its projectiles fly unseen.
        grelt::EngineController& engine = grelt::svc();
        grelt::ResourceManager* resources = grelt::ResourceManager::installed();
        if (!engine.isInitialized() || resources == nullptr) {
            return nullptr;
        }
        if (renderKind == 0) {
            return std::make_unique<ProjectilesRender_Quads>(world, engine.renderManager(), *resources);
        }
        if (renderKind == 1) {
            return std::make_unique<ProjectilesRender_ParticleSystem>(world, *resources);
        }
        return nullptr;
    };
    presentation.trails = [](grelt::World& world, grelt::Entity entity, const TrailsCreationParams& params) {
        if (auto* trails = world.findProcessor<TrailsComponentProcessor>()) {
            trails->add(entity, params);
        }
    };
    presentation.sound = [](const std::string& event, const glm::vec3* position) {
        if (position != nullptr) {
            GameSounds::playSound3D(event, *position);
        } else {
            GameSounds::playSound(event);
        }
    };
    presentation.effect = [](grelt::World& world, grelt::Entity entity, grelt::Id effect) {
        if (auto* particles = static_cast<grelt::ParticleSystemComponentProcessor*>(
                world.builtin(grelt::BuiltinProcessor::ParticleSystem))) {
            particles->addWithResource(entity, effect);
        }
    };
    presentation.quadRays = [](grelt::World& world, grelt::Id materialLib, grelt::Id material, const glm::vec4& colour,
                               int segments, float length) {
        return createQuadRay(world, materialLib, material, colour, segments, length);
    };
    return presentation;
}

void registerLevelVisuals(grelt::WorldBuiltins& builtins, GameWorlds& worlds) {
    builtins.addLoader(grelt::Id("trails"), [] { return std::make_unique<TrailsComponentLoader>(); });
    worlds.addLevelProcessor([](grelt::World& world) {
        grelt::EngineController& engine = grelt::svc();
        world.addProcessor(
            std::make_unique<TrailsComponentProcessor>(world, engine.renderManager(), engine.resourceManager()));
    });
}

} // namespace zorva
