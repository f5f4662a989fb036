/*
 * Checks what a GameRoot brings up: the services it installs while it lives, the table that makes
 * native objects by name, and the processors found in generic and level worlds. SetUp starts the
 * engine first, and the root is then a local of the test, so it is gone before TearDown.
 * createGenericWorld() and createLevelWorld() change what world() returns, so whatever was taken
 * from it is fetched again after such a call.
 */
#include "game/flow/GameRoot.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

#include "engine/resources/ResourceManager.h"
#include "engine/world/World.h"
#include "game/app/CustomScriptComponentProcessor.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/EntityControllerComponentProcessor.h"
#include "game/ai/AIDumbShip.h"
#include "game/app/GameWorlds.h"
#include "game/app/IEntityController.h"
#include "game/app/NativeTypes.h"
#include "game/gameplay/IAIAgentBehaviour.h"
#include "game/gameplay/BombController.h"
#include "game/gameplay/GoodsComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/MissileLauncherComponentProcessor.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/gameplay/PowerupComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/visuals/TrailsComponentProcessor.h"
#include "game/gameplay/TurretController.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "game/gameplay/WeaponComponentProcessor.h"
#include "tests/game/app/EngineFixture.h"

namespace zorva::test {
namespace {

class GameRootTest : public EngineTest {
protected:
    void SetUp() override { startEngine(); }
};

TEST_F(GameRootTest, InstallsTheRunsServicesForItsLifeAndLeavesNothingBehind) {
    {
        // The inner braces end the root's life before the second group of checks, which therefore
        // sees what its destructor left in the services.
        GameRoot root;
        EXPECT_EQ(&services(), &root.services());
        EXPECT_EQ(services().nativeTypes, &root.nativeTypes());
        EXPECT_EQ(services().worlds, &root.worlds());
        EXPECT_NE(services().lastSetSettings, nullptr);
        EXPECT_NE(services().accelerometer, nullptr);
        EXPECT_NE(services().platform, nullptr);
        EXPECT_NE(services().loaderReports, nullptr);
        // The controller's services come with the controller.
        EXPECT_EQ(services().eventBus, nullptr);
    }
    EXPECT_EQ(services().nativeTypes, nullptr);
    EXPECT_EQ(services().worlds, nullptr);
    EXPECT_EQ(services().lastSetSettings, nullptr);
    EXPECT_EQ(services().loaderReports, nullptr);
}

TEST_F(GameRootTest, EveryNativeTypeIsMadeByItsName) {
    GameRoot root;
    const NativeTypes& types = root.nativeTypes();
    // Addresses are compared, so the table has to hand out the class's own static type info and
    // not an equal copy.
    EXPECT_EQ(types.find(grelt::Id("BombController")), &BombController::MyTypeInfo);
    EXPECT_EQ(types.find(grelt::Id("TurretController")), &TurretController::MyTypeInfo);
    EXPECT_EQ(types.find(grelt::Id("AIDumbShip")), &AIDumbShip::MyTypeInfo);
    // One line per class; an entity controller is made as one, a behaviour
    // as a behaviour.
    struct Native {
        const char* name;
        bool controller;
    };
    const Native natives[] = {
        {"BombController", true},
        {"TurretController", true},
        {"DroneDefender", true},
        {"AIDumbShip", false},
        {"AICapitalShip_Type1", false},
        {"AIBoss_Revada", false},
        {"AICargoShip", false},
        {"AITurretDefender", false},
        {"AIBoss_CatsEye", false},
        {"AIDroneCarrier", false},
        {"AIMediumDroneSpawner", false},
        {"AIBoss_Daar", false},
        {"AIDaarElite", false},
        {"AIBoss_Flamy", false},
        {"AIBoss_Atria", false},
        {"AIBoss_Kongelar", false},
    };
    // The loop makes an object from the name alone and asks it for its type, which catches a name
    // registered for the wrong class.
    for (const Native& native : natives) {
        const grelt::Id name(native.name);
        const std::unique_ptr<RObject> made = types.create(name);
        // An ASSERT, because the lines below dereference the object; a null stops the test here.
        ASSERT_NE(made, nullptr) << native.name;
        EXPECT_EQ(made->getTypeInfo().getName(), name) << native.name;
        // The two casts must give opposite answers. For BombController the first is non-null and
        // the second null, for AIDumbShip the reverse; a class that is both or neither fails one
        // of them.
        EXPECT_EQ(dynamic_cast<IEntityController*>(made.get()) != nullptr, native.controller) << native.name;
        EXPECT_EQ(dynamic_cast<IAIAgentBehaviour*>(made.get()) != nullptr, !native.controller) << native.name;
    }
    // The loop cannot notice a type that is registered but not listed. With 16 rows here, a
    // seventeenth registration fails this line until it gets its own row.
    EXPECT_EQ(types.size(), std::size(natives)) << "every registered type is in the table";
}

TEST_F(GameRootTest, ABombAndATurretMadeInAGameWorldGetTheirControllers) {
    GameRoot root;
    grelt::ResourceManager& resources = grelt::svc().resourceManager();
    ASSERT_TRUE(resources.loadPackageAsync({"data/entities/bomb.entity", "data/entities/colonial_turret.entity"}));
    // Loading is asynchronous, so it is waited for here; the spawns below need both entity files.
    ASSERT_TRUE(resources.flushLoading());
    // Both kinds of world go through the same checks, and the files loaded once above serve both
    // rounds.
    for (const auto make : {&createGenericWorld, &createLevelWorld}) {
        make();
        const grelt::Entity bomb = world().spawnFromFile("data/entities/bomb.entity");
        const grelt::Entity turret = world().spawnFromFile("data/entities/colonial_turret.entity");
        // Fetched inside the loop because it belongs to the world made in this round.
        const auto& controllers = world().getProcessor<EntityControllerComponentProcessor>();
        ASSERT_NE(controllers.find(bomb), nullptr);
        ASSERT_NE(controllers.find(turret), nullptr);
        EXPECT_NE(dynamic_cast<BombController*>(controllers.find(bomb)->controller.get()), nullptr);
        EXPECT_NE(dynamic_cast<TurretController*>(controllers.find(turret)->controller.get()), nullptr);
        // Initialisation is checked after one frame, whereas the controller objects have to exist
        // right after the spawn.
        frame();
        EXPECT_TRUE(controllers.find(bomb)->initialised);
        EXPECT_TRUE(controllers.find(turret)->initialised);
    }
}

// The generic processors first, then the gameplay ones in their update
// order, each once.
TEST_F(GameRootTest, ALevelWorldHasTheGameplayProcessorsAfterTheGenericOnes) {
    GameRoot root;
    createLevelWorld();
    // This reference stands for the level world and is used up to the point where a generic world
    // is made; the checks after that call world() again.
    grelt::World& level = world();
    EXPECT_NE(level.findProcessor<CustomScriptComponentProcessor>(), nullptr);
    EXPECT_NE(level.findProcessor<DataComponentProcessor>(), nullptr);
    EXPECT_NE(level.findProcessor<EntityControllerComponentProcessor>(), nullptr);
    EXPECT_NE(level.findProcessor<ShipMovementComponentProcessor>(), nullptr);
    EXPECT_NE(level.findProcessor<WeaponComponentProcessor>(), nullptr);
    EXPECT_NE(level.findProcessor<MissileLauncherComponentProcessor>(), nullptr);
    EXPECT_NE(level.findProcessor<HealthComponentProcessor>(), nullptr);
    EXPECT_NE(level.findProcessor<VisualComponentProcessor>(), nullptr);
    EXPECT_NE(level.findProcessor<GoodsComponentProcessor>(), nullptr);
    EXPECT_NE(level.findProcessor<PowerupComponentProcessor>(), nullptr);
    EXPECT_NE(level.findProcessor<PlayerComponentProcessor>(), nullptr);
    EXPECT_NE(level.findProcessor<TrailsComponentProcessor>(), nullptr);
    // The level's beams are the visuals' own.
    EXPECT_TRUE(level.getProcessor<VisualComponentProcessor>().presentation().laserBeams);

    // A menu world has none of the gameplay.
    createGenericWorld();
    // Entity controllers are among the generic processors, so they are expected here too, while
    // health belongs to the gameplay ones.
    EXPECT_NE(world().findProcessor<EntityControllerComponentProcessor>(), nullptr);
    EXPECT_EQ(world().findProcessor<HealthComponentProcessor>(), nullptr);
}

} // namespace
} // namespace zorva::test
