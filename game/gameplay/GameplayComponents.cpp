/*
 * Fills two registries: component loaders keyed by type name, and callbacks that each add one
 * processor to a level world. No loader or processor is made here; the factories and callbacks
 * make them later, so they hold by value whatever they need. The order of the addLevelProcessor
 * calls matters, both for updates and because one processor is handed another when it is made.
 */
#include "game/gameplay/GameplayComponents.h"

#include <memory>
#include <type_traits>
#include <utility>

#include "engine/world/World.h"
#include "game/app/GameWorlds.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/GoodsComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/LoaderReports.h"
#include "game/gameplay/MissileLauncherComponentProcessor.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/gameplay/PowerupComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "game/gameplay/WeaponComponentProcessor.h"

namespace zorva {

void registerGameplayComponents(grelt::WorldBuiltins& builtins, GameWorlds& worlds,
                                const GameplayPresentation& presentation) {
    // Each loader's reports name the entity or world file they are about.
    const auto named = [&builtins]<class Loader>(const char* type, std::type_identity<Loader>) {
        // The type_identity argument carries no data and only lets Loader be deduced from an
        // ordinary call. The factory captures nothing, so it may outlive this function although
        // the outer lambda holds builtins by reference.
        builtins.addLoader(grelt::Id(type), [] { return std::make_unique<FileNamingLoader>(std::make_unique<Loader>()); });
    };
    named("movement", std::type_identity<ShipMovementComponentLoader>());
    named("weapon", std::type_identity<WeaponComponentLoader>());
    named("missile_launcher", std::type_identity<MissileLauncherComponentLoader>());
    named("health", std::type_identity<HealthComponentLoader>());
    named("visuals", std::type_identity<VisualComponentLoader>());
    // The AI processor itself is appended by the level once the player's
    // ship exists; worlds without it skip the component.
    named("ai", std::type_identity<AIComponentLoader>());

    worlds.addLevelProcessor([](grelt::World& world) {
        world.addProcessor(std::make_unique<ShipMovementComponentProcessor>(world));
    });
    // Captures the presentation by value, because the callback runs after this function has
    // returned, when the caller's object may be gone.
    worlds.addLevelProcessor([presentation](grelt::World& world) {
        world.addProcessor(std::make_unique<WeaponComponentProcessor>(world, presentation));
    });
    worlds.addLevelProcessor([](grelt::World& world) {
        world.addProcessor(std::make_unique<MissileLauncherComponentProcessor>(world));
    });
    worlds.addLevelProcessor([](grelt::World& world) { world.addProcessor(std::make_unique<HealthComponentProcessor>()); });
    worlds.addLevelProcessor([presentation](grelt::World& world) {
        world.addProcessor(std::make_unique<VisualComponentProcessor>(world, presentation));
    });
    worlds.addLevelProcessor([](grelt::World& world) { world.addProcessor(std::make_unique<GoodsComponentProcessor>()); });
    // The health processor is looked up when the callback runs, so its own callback has to stay
    // registered ahead of this one; otherwise the lookup would come before that processor is in
    // the world.
    worlds.addLevelProcessor([](grelt::World& world) {
        world.addProcessor(std::make_unique<PowerupComponentProcessor>(
            world, world.findProcessor<HealthComponentProcessor>()));
    });
    worlds.addLevelProcessor([](grelt::World& world) {
        world.addProcessor(std::make_unique<PlayerComponentProcessor>(world));
    });
}

} // namespace zorva
