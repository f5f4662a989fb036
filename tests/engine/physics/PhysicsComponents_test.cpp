/*
 * Checks the wiring of the physics components into a world, first with no settings supplied and
 * then by parsing the settings file of the data tree.
 */
#include "engine/physics/PhysicsComponents.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include "PhysicsTestSupport.h"
#include "engine/physics/PhysicsComponentLoader.h"

namespace grelt {
namespace {

using PhysicsComponentsTest = test::PhysicsTest;

TEST_F(PhysicsComponentsTest, RegistrationFillsThePhysicsSlotAndTheLoader) {
    WorldBuiltins builtins;
    registerSceneComponents(builtins);
    registerPhysicsComponents(builtins);
    World world(builtins);
    // dynamic_cast yields null for another processor type as well as for a null pointer, so the
    // one check below covers both.
    auto* physics = dynamic_cast<PhysicsComponentProcessor*>(world.builtin(BuiltinProcessor::Physics));
    ASSERT_NE(physics, nullptr);
    EXPECT_NE(dynamic_cast<PhysicsComponentLoader*>(world.entityLoader().findLoader(Id("physics"))), nullptr);
    // No settings: no gravity and no groups; no frame time: update does not
    // move anything.
    EXPECT_EQ(physics->getPhysicsWorld()->getGravity(), btVector3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(physics->getSettings().collisionGroups.empty());
    world.update();
}

TEST_F(PhysicsComponentsTest, TheSampleSettingsFileParses) {
    std::ifstream file(std::string(GRELT_SOURCE_DIR) + "/data/configs/physics.json");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    const PhysicsSettings settings = PhysicsSettings::fromJson(JsonUtils::fromString(text.str()));
    // Only the sign is checked, so the strength of gravity can be tuned in the file without
    // touching this test.
    EXPECT_LT(settings.gravity.y, 0.0f);
    for (const char* name : {"obstacle", "player", "player_bullet", "no_collision", "powerup"}) {
        EXPECT_NE(settings.findCollisionGroup(Id(name)), nullptr) << name;
    }
    // A mask of 0 shares no bit with any group, so a group-and-mask filter test rejects every
    // pair.
    EXPECT_EQ(settings.findCollisionGroup(Id("no_collision"))->mask, 0);
}

}  // namespace
}  // namespace grelt
