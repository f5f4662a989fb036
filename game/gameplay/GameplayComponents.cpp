#include "game/gameplay/GameplayComponents.h"

#include <memory>
#include <utility>

#include "engine/world/World.h"
#include "game/app/GameWorlds.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/GoodsComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/MissileLauncherComponentProcessor.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/gameplay/PowerupComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "game/gameplay/WeaponComponentProcessor.h"

namespace zorva {

void registerGameplayComponents(grelt::WorldBuiltins& builtins, GameWorlds& worlds,
                                const GameplayPresentation& presentation) {
    builtins.addLoader(grelt::Id("movement"), [] { return std::make_unique<ShipMovementComponentLoader>(); });
    builtins.addLoader(grelt::Id("weapon"), [] { return std::make_unique<WeaponComponentLoader>(); });
    builtins.addLoader(grelt::Id("missile_launcher"),
                       [] { return std::make_unique<MissileLauncherComponentLoader>(); });
    builtins.addLoader(grelt::Id("health"), [] { return std::make_unique<HealthComponentLoader>(); });
    builtins.addLoader(grelt::Id("visuals"), [] { return std::make_unique<VisualComponentLoader>(); });
    // The AI processor itself is appended by the level once the player's
    // ship exists; worlds without it skip the component.
    builtins.addLoader(grelt::Id("ai"), [] { return std::make_unique<AIComponentLoader>(); });

    worlds.addLevelProcessor([](grelt::World& world) {
        world.addProcessor(std::make_unique<ShipMovementComponentProcessor>(world));
    });
    worlds.addLevelProcessor([presentation](grelt::World& world) {
        world.addProcessor(std::make_unique<WeaponComponentProcessor>(world, presentation));
    });
    worlds.addLevelProcessor([](grelt::World& world) {
        world.addProcessor(std::make_unique<MissileLauncherComponentProcessor>(world));
    });
    worlds.addLevelProcessor([](grelt::World& world) { world.addProcessor(std::make_unique<HealthComponentProcessor>()); });
    worlds.addLevelProcessor([presentation](grelt::World& world) {
        world.addProcessor(std::make_unique<VisualComponentProcessor>(presentation));
    });
    worlds.addLevelProcessor([](grelt::World& world) { world.addProcessor(std::make_unique<GoodsComponentProcessor>()); });
    worlds.addLevelProcessor([](grelt::World& world) {
        world.addProcessor(std::make_unique<PowerupComponentProcessor>(
            world, world.findProcessor<HealthComponentProcessor>()));
    });
    worlds.addLevelProcessor([](grelt::World& world) {
        world.addProcessor(std::make_unique<PlayerComponentProcessor>(world));
    });
}

} // namespace zorva
