/*
 * Runs Squirrel snippets against the functions that registerAiScriptApi puts into the script VM,
 * and compares their effect with what the native processors and turrets report. The fixture fills
 * one world with a tagged target, a cargo ship and a capital ship and publishes them as script
 * globals. A test adds its own globals, runs a snippet through run(), and reads the results back
 * through global() or entityGlobal(). Later tests keep script handles after the ship or the whole
 * world is gone, and then call them again.
 */
#include "game/ai/AiScriptApi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controller/EngineController.h"
#include "engine/script/ScriptManager.h"
#include "engine/world/TagComponentProcessor.h"
#include "game/ai/AICargoShip.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "sqrat.h"
#include "tests/game/ai/AiFixture.h"

namespace zorva {
namespace {

using grelt::Entity;

class AiScriptApiTest : public ::testing::Test {
protected:
    // The harness is built in the initializer list, so it exists before the body asks the services
    // for the VM. The API gets a callable instead of a World pointer, so the world is looked up at
    // the time the callable runs.
    AiScriptApiTest() : harness(ai_fixture::turretShipOptions()) {
        registerAiScriptApi(vm(), [this] { return &harness.world(); });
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
    // An empty result means the script ran. On failure the result is the manager's last error, so
    // comparing with "" makes a failed assertion print the script's own message.
    std::string run(const std::string& script) {
        grelt::ScriptManager& scripts = grelt::svc().scriptManager();
        return scripts.doString(script, "test") ? std::string() : scripts.getLastError();
    }
    // Sees root-table slots only. A snippet must create them with <-, because its locals are gone
    // once doString returns.
    bool global(const char* name) { return Sqrat::RootTable(vm()).GetSlot(name).Cast<bool>(); }
    Entity entityGlobal(const char* name) { return Sqrat::RootTable(vm()).GetSlot(name).Cast<Entity>(); }

    test::GameplayHarness harness;
    Entity target;
    AIComponentProcessor* ai = nullptr;
    Entity cargo;
    Entity capital;
};

TEST_F(AiScriptApiTest, ACargoShipsThrustIsSetFromTheScriptAndTheEventReturnsToTheDefault) {
    // Neither the capital ship nor the target is a cargo ship, so both lookups must give null
    // before the real one is used.
    ASSERT_EQ(run(R"(
        g_notCargo <- zorva.GetAICargoShip(g_capital) == null && zorva.GetAICargoShip(g_target) == null;
        zorva.GetAICargoShip(g_cargo).setThrust(25.0);
    )"),
              "");
    EXPECT_TRUE(global("g_notCargo"));
    // The processor's thrust is read after a step, both here and after the event below: 25 while
    // the script's value holds, then 6 once the event has been handled.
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
    // With the ship's AI inactive, the target read at the end is the one the script set.
    ai->setActive(cargo, false);
    // Entities are compared by id because == on two Squirrel instances compares identity, not
    // content. The cargo ship itself has no turret controller, so that lookup gives null.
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
    // No step has run since the snippet: setTarget reaches the native turret within the call.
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
    // The turret is a child of the ship, so one call takes away what both handles stand for.
    harness.world().destroyWithChildren(cargo);
    harness.step();
    // The target is still alive, so the only stale thing in these calls is the handle itself. An
    // empty result shows that none of the three raises a script error.
    EXPECT_EQ(run(R"(
        g_ship.setThrust(40.0);
        g_gun.setTarget(g_target);
        g_gun.setRotationLimits(-5.0, 5.0);
    )"),
              "");
}

// The leading data/ matters: the misuse test below gives the same file without it and is refused.
constexpr const char* kTurretFile = "data/configs/turrets/colonial_turret.json";

TEST_F(AiScriptApiTest, AScriptBuildsATurretAtAnEntityDrivesItAndKeepsItSafelyPastItsWorld) {
    const Entity spot = harness.world().spawn();
    harness.world().sceneGraph().setPosition(spot, {5.0f, 2.0f, -3.0f});
    harness.step();
    set("g_spot", spot);
    // The file name is spliced in between two raw strings. Comparing positions with == works
    // because 5, 2 and -3 are exact in a float.
    ASSERT_EQ(run(std::string(R"(
        g_gun <- zorva.ColonialTurret(g_spot, ")") + kTurretFile + R"(");
        local at = g_gun.getPosition();
        g_placed <- at.x == 5.0 && at.y == 2.0 && at.z == -3.0;
        g_proxy <- g_gun.getHealthProxy();
        g_gun.setTarget(g_target);
        g_gun.onUpdate(0.05);
        g_gun.setGodMode(true);
        g_aliveAtFirst <- g_gun.isAlive();
    )"),
              "");
    EXPECT_TRUE(global("g_placed"));
    EXPECT_TRUE(global("g_aliveAtFirst"));
    // The turret's health belongs to the proxy entity, not to the spot it was built at, so the
    // native checks all ask about the proxy.
    const Entity proxy = entityGlobal("g_proxy");
    auto& health = harness.processor<HealthComponentProcessor>();
    ASSERT_TRUE(health.has(proxy));
    EXPECT_TRUE(health.isGodMode(proxy));

    // God mode comes off, and is seen to be off, before the damage, so the critical hit lands on a
    // proxy without it.
    ASSERT_EQ(run("g_gun.setGodMode(false);"), "");
    EXPECT_FALSE(health.isGodMode(proxy));
    health.applyCriticalDamage(proxy);
    ASSERT_EQ(run("g_deadNow <- !g_gun.isAlive();"), "");
    EXPECT_TRUE(global("g_deadNow"));

    // The level goes while the script still holds its turret: every call is
    // then a no-op, and releasing the turret later leaves the old world alone.
    grelt::svc().destroyWorld();
    // The VM outlives the world, so the snippet still runs and its globals can still be read. The
    // turret stood at (5, 2, -3), so zeros for x and z show a default position and not the last
    // known one.
    EXPECT_EQ(run(R"(
        g_gun.setTarget(g_target);
        g_gun.onUpdate(0.05);
        g_gun.setGodMode(true);
        local at = g_gun.getPosition();
        g_inert <- !g_gun.isAlive() && !g_gun.getHealthProxy().valid && at.x == 0.0 && at.z == 0.0;
    )"),
              "");
    EXPECT_TRUE(global("g_inert"));
    // Squirrel counts references, so clearing the only slot that holds the turret releases it
    // here, with its world already gone.
    EXPECT_EQ(run("g_gun = null;"), "");
}

TEST_F(AiScriptApiTest, AControllersTurretIsDrivenFromTheScriptUntilItsShipIsGone) {
    const std::vector<Entity> turrets = ai_fixture::turretChildren(harness, cargo);
    set("g_turret", turrets[0]);
    ai->setActive(cargo, false);
    ColonialTurret* native = ai_fixture::turretOn(harness, turrets[0]);
    // Clearing the target and updating once brings the turret to its idle tag. The attack tag seen
    // later must then come from the script's setTarget and onUpdate.
    native->setTarget(Entity());
    native->onUpdate(0.05f);
    ASSERT_EQ(native->getBrainTag(), ColonialTurret::kIdleTag);
    // The position is copied into three globals because the local goes out of scope when the
    // snippet ends.
    ASSERT_EQ(run(R"(
        g_controller <- zorva.GetTurretController(g_turret);
        g_gun <- g_controller.getTurret();
        g_gun.setTarget(g_target);
        g_gun.onUpdate(0.05);
        g_proxy <- g_gun.getHealthProxy();
        local at = g_gun.getPosition();
        g_x <- at.x; g_y <- at.y; g_z <- at.z;
        g_alive <- g_gun.isAlive();
    )"),
              "");
    EXPECT_EQ(native->getTarget(), target);
    EXPECT_EQ(native->getBrainTag(), ColonialTurret::kAttackTag);
    // The script's turret is the controller's own and not a copy: target, brain tag, proxy and
    // position all match the native object.
    EXPECT_EQ(entityGlobal("g_proxy"), native->getHealthProxy());
    const Sqrat::RootTable root(vm());
    EXPECT_EQ(glm::vec3(root.GetSlot("g_x").Cast<float>(), root.GetSlot("g_y").Cast<float>(),
                        root.GetSlot("g_z").Cast<float>()),
              native->getPosition());
    EXPECT_EQ(global("g_alive"), native->isAlive());

    // The native pointer is not used after this; the remaining checks go through the script
    // handles.
    harness.world().destroyWithChildren(cargo);
    harness.step();
    // The two handles differ once the ship is gone: the controller gives null for its turret but
    // still reports the entity id it was made for.
    EXPECT_EQ(run(R"(
        g_gun.setTarget(g_target);
        g_gun.onUpdate(0.05);
        g_gun.setGodMode(true);
        g_inert <- !g_gun.isAlive() && !g_gun.getHealthProxy().valid;
        g_noTurret <- g_controller.getTurret() == null;
        g_sameEntity <- g_controller.getEntity().id == g_turret.id;
    )"),
              "");
    EXPECT_TRUE(global("g_inert"));
    EXPECT_TRUE(global("g_noTurret"));
    EXPECT_TRUE(global("g_sameEntity"));
}

TEST_F(AiScriptApiTest, TurretScriptsThatMisuseTheClassesFailWithAClearError) {
    const std::vector<Entity> turrets = ai_fixture::turretChildren(harness, cargo);
    set("g_turret", turrets[0]);
    // Destroyed before the script sees it, so the global holds an entity value that no longer
    // names a living one.
    const Entity gone = harness.world().spawn();
    harness.world().destroy(gone);
    set("g_gone", gone);
    const std::string file = kTurretFile;
    struct Case {
        std::string script;
        std::string error;
    };
    // An absolute path, a path that climbs out through .. and a path without the data/ prefix all
    // give the same error. Cloning is refused both for a turret the script built and for one owned
    // by a controller.
    const std::vector<Case> cases = {
        {"zorva.ColonialTurret(g_target);", "wrong number of parameters"},
        {"zorva.ColonialTurret(g_target, \"/etc/passwd\");", "\"/etc/passwd\" is outside the data tree"},
        {"zorva.ColonialTurret(g_target, \"data/../../secret.json\");", "is outside the data tree"},
        {"zorva.ColonialTurret(g_target, \"configs/turrets/colonial_turret.json\");", "is outside the data tree"},
        {"zorva.ColonialTurret(g_gone, \"" + file + "\");", "the turret's entity is gone"},
        {"clone zorva.ColonialTurret(g_target, \"" + file + "\");", "ColonialTurret cloning is not allowed"},
        {"clone zorva.GetTurretController(g_turret).getTurret();", "ColonialTurret cloning is not allowed"},
        {"clone zorva.GetTurretController(g_turret);", "TurretController cloning is not allowed"},
        {"clone zorva.GetAICargoShip(g_cargo);", "AICargoShip cloning is not allowed"},
        {"zorva.TurretController();", "cannot be constructed"},
    };
    // The errors are matched as substrings, so a message may carry more text around them. EXPECT
    // lets the remaining rows run after a mismatch, and the script is printed to tell which row
    // failed.
    for (const Case& c : cases) {
        EXPECT_THAT(run(c.script), ::testing::HasSubstr(c.error)) << c.script;
    }
}

} // namespace
} // namespace zorva
