#include "game/ai/AiScriptApi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controller/EngineController.h"
#include "engine/script/ScriptManager.h"
#include "engine/world/TagComponentProcessor.h"
#include "game/ai/AICargoShip.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "sqrat.h"
#include "tests/game/ai/AiFixture.h"

namespace zorva {
namespace {

using grelt::Entity;

class AiScriptApiTest : public ::testing::Test {
protected:
    AiScriptApiTest() : harness(ai_fixture::turretShipOptions()) {
        registerAiScriptApi(vm());
        target = harness.spawn(combat_fixture::targetShip(1000), {0, 0, -80});
        harness.world().tags().add(target, PLAYER_TAG);
        ai = &harness.addAiProcessor(target);
        cargo = harness.spawnFile(ai_fixture::kCargoShipFile);
        capital = harness.spawnFile(ai_fixture::kCapitalShipFile);
        harness.step();
        set("g_cargo", cargo);
        set("g_capital", capital);
        set("g_target", target);
    }

    static HSQUIRRELVM vm() { return grelt::svc().scriptManager().getVM(); }
    void set(const char* name, Entity entity) { Sqrat::RootTable(vm()).SetValue(name, entity); }
    std::string run(const std::string& script) {
        grelt::ScriptManager& scripts = grelt::svc().scriptManager();
        return scripts.doString(script, "test") ? std::string() : scripts.getLastError();
    }
    bool global(const char* name) { return Sqrat::RootTable(vm()).GetSlot(name).Cast<bool>(); }

    test::GameplayHarness harness;
    Entity target;
    AIComponentProcessor* ai = nullptr;
    Entity cargo;
    Entity capital;
};

TEST_F(AiScriptApiTest, ACargoShipsThrustIsSetFromTheScriptAndTheEventReturnsToTheDefault) {
    ASSERT_EQ(run(R"(
        g_notCargo <- zorva.GetAICargoShip(g_capital) == null && zorva.GetAICargoShip(g_target) == null;
        zorva.GetAICargoShip(g_cargo).setThrust(25.0);
    )"),
              "");
    EXPECT_TRUE(global("g_notCargo"));
    harness.step();
    auto& movement = harness.processor<ShipMovementComponentProcessor>();
    EXPECT_FLOAT_EQ(movement.getThrust(cargo), 25.0f);
    ai->sendEvent2(cargo, "AI_USE_DEFAULT_THRUST");
    harness.step();
    EXPECT_FLOAT_EQ(movement.getThrust(cargo), 6.0f);
}

TEST_F(AiScriptApiTest, ATurretControllerIsFoundByItsEntityAndHandsItsTurretATarget) {
    const std::vector<Entity> turrets = ai_fixture::turretChildren(harness, cargo);
    set("g_turret", turrets[0]);
    ai->setActive(cargo, false);
    ASSERT_EQ(run(R"(
        local controller = zorva.GetTurretController(g_turret);
        g_same <- controller.getEntity().id == g_turret.id;
        g_none <- zorva.GetTurretController(g_cargo) == null;
        controller.setRotationLimits(-20.0, 20.0);
        controller.setTarget(g_target);
    )"),
              "");
    EXPECT_TRUE(global("g_same"));
    EXPECT_TRUE(global("g_none"));
    EXPECT_EQ(ai_fixture::turretOn(harness, turrets[0])->getTarget(), target);
}

TEST_F(AiScriptApiTest, AHandleKeptPastItsShipDoesNothing) {
    const std::vector<Entity> turrets = ai_fixture::turretChildren(harness, cargo);
    set("g_turret", turrets[0]);
    ASSERT_EQ(run(R"(
        g_ship <- zorva.GetAICargoShip(g_cargo);
        g_gun <- zorva.GetTurretController(g_turret);
    )"),
              "");
    harness.world().destroyWithChildren(cargo);
    harness.step();
    EXPECT_EQ(run(R"(
        g_ship.setThrust(40.0);
        g_gun.setTarget(g_target);
        g_gun.setRotationLimits(-5.0, 5.0);
    )"),
              "");
}

} // namespace
} // namespace zorva
