/*
 * Checks that drones have no dying phase: START_DYING completes inside the call, and EXPLODE asks
 * for one explosion and one lot of debris, also at once. A table gives each id its expected effect
 * and debris values. No frame is stepped anywhere, so whatever is checked has to happen within
 * sendEvent itself.
 */
#include "game/visuals/NpcVisualsDrone.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/game/visuals/ShipVisualsFixture.h"

namespace zorva {
namespace {

class DroneTest : public ::testing::Test, public test::ShipVisualsFixture {
protected:
    grelt::Entity drone(const std::string& visuals) {
        // The argument is the whole visuals object, braces included. The height of 4 lets the test
        // tell the drone's position from the origin.
        return harness.spawn(R"({"components": [{"type": "scenegraph", "data": {"name": "d"}},
            {"type": "visuals", "data": )" + visuals + "}]}",
                             {0.0f, 4.0f, 0.0f});
    }
};

TEST_F(DroneTest, DronesDieAtOnceAndBurstWithTheirOwnEffectAndDebris) {
    struct Case {
        const char* visuals;
        float scale;
        grelt::Id effect;
        test::RecordedDebris debris;
    };
    // Without expl_scale a drone asks for scale 0. The first two rows differ in the explosion's
    // scale but not in the debris, so expl_scale does not reach the debris. The entity in the
    // expected debris stays empty, as the drone is spawned later; it is compared with ship
    // instead.
    const Case cases[] = {
        {R"({"id": "drone_turret"})", 0.0f, grelt::Id(), {"entity", {}, 0, 0.3f, 0.05f, 0.02f, 20.0f, grelt::Entity()}},
        {R"({"id": "drone_turret", "expl_scale": 3})", 3.0f, grelt::Id(), {"entity", {}, 0, 0.3f, 0.05f, 0.02f, 20.0f, grelt::Entity()}},
        {R"({"id": "boss5_guard", "expl_scale": 2})", 2.0f, grelt::Id("data/vfx/explosions/expl_05.vfx"),
         {"entity", {}, 0, 1.0f, 0.5f, 0.8f, 20.0f, grelt::Entity()}},
    };
    for (const Case& c : cases) {
        environment.explosions.clear();
        environment.debris.clear();
        const grelt::Entity ship = drone(c.visuals);
        int dying = 0;
        int exploded = 0;
        visuals().sendEvent(ship, VisualsEvent::START_DYING, [&dying] { ++dying; });
        EXPECT_EQ(dying, 1) << c.visuals;
        // No animation was started, so there is nothing left for later frames to finish.
        EXPECT_EQ(visuals().runningAnimations(), 0u);
        visuals().sendEvent(ship, VisualsEvent::EXPLODE, [&exploded] { ++exploded; });
        EXPECT_EQ(exploded, 1);
        ASSERT_EQ(environment.explosions.size(), 1u) << c.visuals;
        EXPECT_EQ(environment.explosions[0].request.scale, c.scale) << c.visuals;
        EXPECT_EQ(environment.explosions[0].request.vfxId, c.effect) << c.visuals;
        EXPECT_EQ(environment.explosions[0].request.position, glm::vec3(0.0f, 4.0f, 0.0f));
        ASSERT_EQ(environment.debris.size(), 1u);
        const test::RecordedDebris& debris = environment.debris[0];
        EXPECT_EQ(debris.entity, ship);
        EXPECT_EQ(debris.scale, c.debris.scale);
        EXPECT_EQ(debris.speed, c.debris.speed);
        EXPECT_EQ(debris.spin, c.debris.spin);
        EXPECT_EQ(debris.lifetime, c.debris.lifetime);
        // Reuses the counter: the engine event must not run its completion, so the count stays at
        // 1.
        visuals().sendEvent(ship, VisualsEvent::ENGINES_OFF, [&exploded] { ++exploded; });
        EXPECT_EQ(exploded, 1);
    }
}

} // namespace
} // namespace zorva
