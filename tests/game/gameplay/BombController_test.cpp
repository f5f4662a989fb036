/*
 * Spawns bombs from JSON descriptions, moves ship bodies near them and steps the world to see when
 * they go off and whom they name. A bomb goes from WATCHING to COUNTING_DOWN to DETONATED, or
 * skips the countdown when it is touched, shot down or set off by its own timer. The state changes
 * first and the BombDetonated event follows through the bus, so tests check the controller before
 * they call stepUntilDetonated(). The harness records the events in a list shared by all bombs of
 * a test, and the bomb entity is gone once its event has run.
 */
#include "game/gameplay/BombController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <json/value.h>

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/EntityControllerComponentProcessor.h"
#include "game/app/EventBus.h"
#include "game/app/Events.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace bomb_controller_test {

using grelt::Entity;

// Frames of 1/16 s add up exactly, so a countdown of 2 s is 32 whole steps.
test::GameplayHarness::Options bombOptions() {
    test::GameplayHarness::Options options;
    options.frameSeconds = 0.0625f;
    options.resources = {"data/meshes/crate.mesh"};
    return options;
}

// Test positions are picked against these radii: a ship 30 away is inside the damage sphere only,
// one 5 away is inside both spheres, one 300 away is outside both.
struct BombSettings {
    float awareRad = 10.0f;
    float detonateTime = 2.0f;
    float damage = 70.0f;
    float damageRad = 40.0f;
    // Ships placed 0.5 away fall inside this distance and set the bomb off without a countdown.
    float detonateImmediatelyRadius = 1.0f;
    // Names the collision group for the sensors. With an unknown name the bomb gets neither
    // sensor.
    std::string sensorTag = "player_only_collision";
    bool withHealth = true;
};

// The text is pasted together without escaping, so sensorTag must not contain quotes or
// backslashes. The aware tag is fixed to the one playerBody() can attach.
std::string bombDescription(const BombSettings& s) {
    std::string components = R"({"type": "native_code", "data": {"class": "BombController", "data": {
        "awareRad": )" + std::to_string(s.awareRad) +
                             R"(, "detonateTime": )" + std::to_string(s.detonateTime) +
                             R"(, "awareTag": "PLAYER_TAG", "damage": )" + std::to_string(s.damage) +
                             R"(, "damageRad": )" + std::to_string(s.damageRad) +
                             R"(, "detonateImmediatelyRadius": )" + std::to_string(s.detonateImmediatelyRadius) +
                             R"(, "sensorTag": ")" + s.sensorTag + R"("}}})";
    if (s.withHealth) {
        components += R"(, {"type": "health", "data": {"hp": 20}})";
    }
    return R"({"components": [)" + components + "]}";
}

// A crate-sized static body of the player's group, tagged as the player or
// not.
std::string playerBody(bool tagged) {
    // Mass 0 makes the body static in Bullet, so it stays where a test puts it until moveTo() is
    // called.
    return std::string(R"({"components": [
        {"type": "physics", "data": {"mesh": "data/meshes/crate.mesh", "shape": "sphere", "mass": 0,
                                     "collisionGroup": "player"}})") +
           (tagged ? R"(, {"type": "tags", "data": {"tags": ["PLAYER_TAG"]}})" : "") + "]}";
}

class BombControllerTest : public ::testing::Test {
protected:
    BombControllerTest()
        : harness(bombOptions()), detonations(harness.record<events::BombDetonated>()) {}

    // Throws instead of returning null, so a wrong entity ends the test with a message. Call it
    // only while the bomb exists: after the detonation has been delivered the entity and its
    // component are gone.
    BombController& controllerOf(Entity bomb) {
        const auto* component = harness.processor<EntityControllerComponentProcessor>().find(bomb);
        auto* controller = component ? dynamic_cast<BombController*>(component->controller.get()) : nullptr;
        if (controller == nullptr) {
            throw std::logic_error("no bomb controller");
        }
        return *controller;
    }

    // Takes effect on the bombs at the next step, when the sensors and distances are looked at
    // again.
    void moveTo(Entity entity, const glm::vec3& position) {
        harness.world().sceneGraph().setPosition(entity, position);
    }

    // Steps until the posted detonation has run, at most a few frames.
    void stepUntilDetonated() {
        // The cap of three frames makes a missing event fail an assertion instead of looping for
        // ever. The loop also stops at the first event, so tests with two bombs step a little
        // further afterwards.
        for (int frame = 0; frame < 3 && detonations.empty(); ++frame) {
            harness.step();
        }
    }

    // Counts over all bombs of the test, not for one of them.
    int chargeSounds() const { return harness.soundCount(BombController::kChargeSound); }

    test::GameplayHarness harness;
    // Refers to a list obtained from harness, so it has to be declared after it: members are
    // initialised in order of declaration.
    std::vector<events::BombDetonated>& detonations;
};

TEST_F(BombControllerTest, ATaggedShipInTheAwareSphereStartsACountdownThatNothingStops) {
    const Entity bomb = harness.spawn(bombDescription({}), {0, 0, 0});
    const Entity ship = harness.spawn(playerBody(true), {0, 0, -30});
    harness.step(3);
    BombController& controller = controllerOf(bomb);
    EXPECT_EQ(controller.getState(), BombController::WATCHING);
    EXPECT_TRUE(controller.hasAwareSensor());
    EXPECT_TRUE(controller.hasDamageSensor());
    EXPECT_EQ(chargeSounds(), 0);

    moveTo(ship, {0, 0, -5});
    harness.step();
    EXPECT_EQ(controller.getState(), BombController::COUNTING_DOWN);
    EXPECT_EQ(chargeSounds(), 1);
    // The aware sensor has done its work once the countdown begins. The damage sensor stays,
    // because the targets are gathered at the end.
    EXPECT_FALSE(controller.hasAwareSensor());
    EXPECT_TRUE(controller.hasDamageSensor());
    // The countdown starts with the next frame.
    EXPECT_EQ(controller.getDetonateTime(), 2.0f);

    // Out of the aware sphere, still inside the damage sphere.
    moveTo(ship, {0, 0, -20});
    // 31 frames of 0.0625 s take 1.9375 s off the 2 s, which leaves exactly one frame.
    harness.step(31);
    EXPECT_EQ(controller.getState(), BombController::COUNTING_DOWN);
    EXPECT_FLOAT_EQ(controller.getDetonateTime(), 0.0625f);
    harness.step();
    EXPECT_EQ(controller.getState(), BombController::DETONATED);

    stepUntilDetonated();
    ASSERT_EQ(detonations.size(), 1u);
    // Use this reference before stepping on: another recorded event could move the storage of the
    // list.
    const events::BombDetonated& event = detonations.front();
    EXPECT_EQ(event.bomb, bomb);
    EXPECT_EQ(event.position, glm::vec3(0.0f));
    EXPECT_EQ(event.damage, 70.0f);
    // Half the damage radius of 40.
    EXPECT_EQ(event.scale, 20.0f);
    // At 20 away the ship has left the aware sphere of 10 but is still within 40, so it is listed.
    EXPECT_EQ(event.targets, std::vector<Entity>{ship});
    EXPECT_FALSE(harness.world().alive(bomb));
    // The event names its targets; it does not remove them from the world by itself.
    EXPECT_TRUE(harness.world().alive(ship));
    EXPECT_EQ(chargeSounds(), 1);
    // Further frames check that the detonation is published once only.
    harness.step(3);
    EXPECT_EQ(detonations.size(), 1u);
}

// A mission that destroys the bomb and what it hit as it hears of the blast
// (a script's destroy, at once, inside the delivery): the detonation ends
// on the controller the detonation holds, and everything named is gone.
TEST_F(BombControllerTest, AListenerDestroyingTheBombAndItsTargetsDuringTheBlastBreaksNothing) {
    const Entity bomb = harness.spawn(bombDescription({}), {0, 0, 0});
    const Entity ship = harness.spawn(playerBody(true), {0, 0, -30});
    harness.step(3);
    grelt::World& world = harness.world();
    EventBus::Subscription listener = harness.bus().subscribe<events::BombDetonated>([&](const events::BombDetonated& e) {
        // The targets go before the bomb, all while the event is still being delivered, so the
        // controller's own entity vanishes in the middle of its detonation.
        for (const Entity target : e.targets) world.destroyWithChildren(target);
        world.destroyWithChildren(e.bomb);
    });
    moveTo(ship, {0, 0, -5});
    harness.step();
    // The countdown needs 32 frames; 60 leaves room for delivery and still ends if nothing
    // happens.
    for (int frame = 0; frame < 60 && detonations.empty(); ++frame) harness.step();
    ASSERT_EQ(detonations.size(), 1u);
    EXPECT_EQ(detonations.front().targets, std::vector<Entity>{ship});
    EXPECT_FALSE(world.alive(bomb));
    EXPECT_FALSE(world.alive(ship));
    harness.step(3);
    EXPECT_EQ(detonations.size(), 1u);
}

TEST_F(BombControllerTest, ShotDownOrTouchedTheBombDetonatesInTheSameUpdateWithoutCharging) {
    const Entity shot = harness.spawn(bombDescription({}), {0, 0, 0});
    // 500 apart, so neither bomb's damage sphere of 40 reaches what stands beside the other.
    const Entity touched = harness.spawn(bombDescription({}), {500, 0, 0});
    const Entity ship = harness.spawn(playerBody(true), {0, 0, -300});
    harness.step();

    harness.processor<HealthComponentProcessor>().applyCriticalDamage(shot);
    moveTo(ship, {500, 0, -0.5f});
    harness.step();
    // Both controllers can still be looked up here because the detonation has been posted but not
    // yet delivered.
    EXPECT_EQ(controllerOf(shot).getState(), BombController::DETONATED);
    EXPECT_EQ(controllerOf(touched).getState(), BombController::DETONATED);
    EXPECT_EQ(chargeSounds(), 0);

    // Once detonated, updates change nothing, even before the detonation
    // has run.
    controllerOf(shot).onUpdate(1.0f);
    // Zero less the one frame already stepped. Had the extra second counted, the value would be
    // -1.0625.
    EXPECT_EQ(controllerOf(shot).getDetonateTime(), -0.0625f);

    stepUntilDetonated();
    // The wait above may end on the first of the two events; these frames let the second arrive.
    harness.step(2);
    ASSERT_EQ(detonations.size(), 2u);
    EXPECT_FALSE(harness.world().alive(shot));
    EXPECT_FALSE(harness.world().alive(touched));
    for (const events::BombDetonated& event : detonations) {
        // Events are matched by bomb, so the test does not depend on which one comes first.
        const bool isTouched = event.bomb == touched;
        EXPECT_EQ(event.targets, isTouched ? std::vector<Entity>{ship} : std::vector<Entity>{}) << isTouched;
    }
}

TEST_F(BombControllerTest, AnArmedSelfDestructSetsTheBombOffByItselfAndCutsACountdownShort) {
    // Alone: after half a second (8 frames) it goes off without charging.
    const Entity alone = harness.spawn(bombDescription({}), {0, 0, 0});
    // Beside a ship: counting down 2 s, cut short by its self-destruct.
    const Entity charged = harness.spawn(bombDescription({}), {500, 0, 0});
    // 5 away is inside the aware sphere of 10, so this bomb is already counting after one step.
    harness.spawn(playerBody(true), {500, 0, -5});
    harness.step();
    ASSERT_EQ(controllerOf(charged).getState(), BombController::COUNTING_DOWN);
    controllerOf(alone).armSelfDestruct(0.5f);
    controllerOf(charged).armSelfDestruct(0.5f);
    EXPECT_TRUE(controllerOf(alone).isSelfDestructArmed());
    // Seven frames make 0.4375 s, just short of the half second; the eighth reaches it.
    harness.step(7);
    EXPECT_EQ(controllerOf(alone).getState(), BombController::WATCHING);
    harness.step();
    EXPECT_EQ(controllerOf(alone).getState(), BombController::DETONATED);
    // Its countdown would still have had 1.5 s to run.
    EXPECT_EQ(controllerOf(charged).getState(), BombController::DETONATED);
    EXPECT_EQ(chargeSounds(), 1) << "only the bomb beside the ship charged";
    stepUntilDetonated();
    harness.step(2);
    EXPECT_EQ(detonations.size(), 2u);
    EXPECT_FALSE(harness.world().alive(alone));
    EXPECT_FALSE(harness.world().alive(charged));
}

TEST_F(BombControllerTest, ABombInitialisedAgainWatchesAfreshAndCanStillGoOff) {
    const Entity bomb = harness.spawn(bombDescription({}), {0, 0, 0});
    const Entity ship = harness.spawn(playerBody(true), {0, 0, -5});
    harness.step();
    BombController& controller = controllerOf(bomb);
    ASSERT_EQ(controller.getState(), BombController::COUNTING_DOWN);

    // Moved away before init(), or the new aware sensor would find the ship and start counting
    // again.
    moveTo(ship, {0, 0, -300});
    Json::Value settings(Json::objectValue);
    settings["awareRad"] = 10.0;
    settings["detonateTime"] = 3.0;
    settings["awareTag"] = "PLAYER_TAG";
    settings["damageRad"] = 40.0;
    settings["sensorTag"] = "player_only_collision";
    // Runs init() a second time on a live controller, in the middle of a countdown. State, sensors
    // and timer must all be replaced, and 3 s instead of 2 s shows that the new settings are the
    // ones in use.
    controller.init(&harness.world(), bomb, settings);
    EXPECT_EQ(controller.getState(), BombController::WATCHING);
    EXPECT_TRUE(controller.hasAwareSensor());
    EXPECT_EQ(controller.getDetonateTime(), 3.0f);
    harness.step(2);
    EXPECT_EQ(controller.getState(), BombController::WATCHING);

    // Proves that the link to the bomb's health works after the second init(). The single event
    // expected below shows that the first set-up does not add one of its own.
    harness.processor<HealthComponentProcessor>().applyCriticalDamage(bomb);
    harness.step();
    EXPECT_EQ(controller.getState(), BombController::DETONATED);
    stepUntilDetonated();
    ASSERT_EQ(detonations.size(), 1u);
    EXPECT_EQ(detonations.front().bomb, bomb);
}

TEST_F(BombControllerTest, OnlyTaggedEntitiesAreListedAndAnEmptyListIsStillPublished) {
    const Entity bomb = harness.spawn(bombDescription({}), {0, 0, 0});
    // 15 away is within the damage sphere and beyond the aware one, so the missing tag is what
    // keeps this body off the list.
    const Entity untagged = harness.spawn(playerBody(false), {0, 0, -15});
    harness.step();
    harness.processor<HealthComponentProcessor>().applyCriticalDamage(bomb);
    harness.step();
    stepUntilDetonated();
    ASSERT_EQ(detonations.size(), 1u);
    EXPECT_TRUE(detonations.front().targets.empty());
    EXPECT_TRUE(harness.world().alive(untagged));
}

TEST_F(BombControllerTest, ABombThatCannotBeSetUpMakesNoSensorsAndIsNotShotDown) {
    BombSettings noHealth;
    noHealth.withHealth = false;
    BombSettings noGroup;
    noGroup.sensorTag = "no_such_group";
    const Entity healthless = harness.spawn(bombDescription(noHealth), {0, 0, 0});
    const Entity groupless = harness.spawn(bombDescription(noGroup), {300, 0, 0});
    const Entity first = harness.spawn(playerBody(true), {0, 0, -5});
    const Entity second = harness.spawn(playerBody(true), {300, 0, -5});
    harness.step();
    // This bomb does have a health component, yet without its sensors set up critical damage does
    // not set it off.
    harness.processor<HealthComponentProcessor>().applyCriticalDamage(groupless);
    harness.step(3);
    // Each has a tagged ship 5 away, close enough to start the countdown of a working bomb.
    for (Entity bomb : {healthless, groupless}) {
        const BombController& controller = controllerOf(bomb);
        EXPECT_FALSE(controller.hasAwareSensor());
        EXPECT_FALSE(controller.hasDamageSensor());
        EXPECT_EQ(controller.getState(), BombController::WATCHING);
    }
    EXPECT_EQ(chargeSounds(), 0);

    // Direct contact still sets it off, with nobody to list.
    moveTo(first, {0, 0, 0.5f});
    harness.step();
    stepUntilDetonated();
    ASSERT_EQ(detonations.size(), 1u);
    EXPECT_EQ(detonations.front().bomb, healthless);
    // Without a damage sensor there is nothing to gather targets from, even with the ship 0.5
    // away.
    EXPECT_TRUE(detonations.front().targets.empty());
    EXPECT_TRUE(harness.world().alive(second));
}

TEST_F(BombControllerTest, TheSampleBombWatchesForThePlayer) {
    // Takes its settings from the data file, not from BombSettings, so the expected damage of 40
    // and scale of 7.5 change with that file.
    const Entity bomb = harness.spawnFile("data/entities/bomb.entity", {0, 0, 0});
    const Entity ship = harness.spawn(playerBody(true), {0, 0, -12});
    harness.step(2);
    EXPECT_EQ(controllerOf(bomb).getState(), BombController::COUNTING_DOWN);
    EXPECT_EQ(chargeSounds(), 1);
    // With the 2 frames before and at most 3 after, the blast has to come within 35 frames, about
    // 2.2 s.
    harness.step(30);
    stepUntilDetonated();
    ASSERT_EQ(detonations.size(), 1u);
    EXPECT_EQ(detonations.front().damage, 40.0f);
    EXPECT_EQ(detonations.front().scale, 7.5f);
    EXPECT_EQ(detonations.front().targets, std::vector<Entity>{ship});
}

} // namespace bomb_controller_test
} // namespace zorva
