/*
 * Checks the space dust by reading its emitter, ring and renderer scale back from the live
 * particle system. The fixture sets up a camera, a player's ship and the dust, all in one harness
 * world. Two inputs drive the dust: the acceleration event, which changes flow and scale as soon
 * as it is published, and update(), which places the ring from the camera and the ship's heading.
 * The tests therefore look at the state between an event and the following update as well as after
 * it.
 */
#include "game/visuals/SpaceParticles.h"

#include <gtest/gtest.h>

#include <memory>

#include <glm/geometric.hpp>

#include "SPK/Group.h"
#include "SPK/QuadRenderBehavior.h"
#include "SPK/Ring.h"
#include "SPK/StraightEmitter.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace {

constexpr const char* kDust = "data/vfx/space_dust.vfx";

// The normal and accelerated values all differ, so a check can tell which set is in force.
SpaceParticles::Settings dustSettings() {
    SpaceParticles::Settings s;
    s.path = kDust;
    s.spawnMagnitude = 50.0f;
    s.spawnMagnitudeAccelerated = 80.0f;
    s.defaultFlow = 60.0f;
    s.acceleratedFlow = 200.0f;
    s.defaultScale = {1.0f, 2.0f};
    s.acceleratedScale = {0.5f, 6.0f};
    return s;
}

class SpaceParticlesTest : public ::testing::Test {
protected:
    static test::GameplayHarness::Options makeOptions() {
        test::GameplayHarness::Options options;
        options.resources = {kDust};
        return options;
    }

    SpaceParticlesTest() : harness(makeOptions()) {
        camera = std::make_shared<grelt::Camera>(glm::vec3(0.0f, 3.0f, 10.0f), 60.0f, 0.5f, 500.0f);
        harness.world().setCamera(camera);
        // The player's ship heading along +x.
        player = harness.spawn(R"({"components": [{"type": "scenegraph", "data": {"name": "entity_name_player"}}]})",
                               glm::vec3(0.0f), glm::vec3(0.0f, -90.0f, 0.0f));
        dust = std::make_unique<SpaceParticles>(harness.world(), dustSettings());
    }

    // Looks the system up on each call, so it needs a dust whose effect was loaded. The casts
    // below rely on that effect using a straight emitter with a ring as its zone.
    SPK::Group& group() const { return *harness.world().vfx().getSystem(dust->getEntity())->getGroup(0); }
    SPK::StraightEmitter& emitter() const { return static_cast<SPK::StraightEmitter&>(*group().getEmitter(0)); }
    SPK::Ring& ring() const { return static_cast<SPK::Ring&>(*emitter().getZone()); }
    glm::vec2 scale() const {
        const auto* renderer = dynamic_cast<const SPK::QuadRenderBehavior*>(group().getRenderer().get());
        return glm::vec2(renderer->getScaleX(), renderer->getScaleY());
    }
    // Publishes the event directly instead of going through the controller, so a test can boost
    // without having one.
    void boost(bool on) { publish(events::AccelerationEnabled{on, on ? 1.0f : 0.0f}); }
    // Gives the player an acceleration controller. Until a test calls this the dust runs without
    // one, a case that is tested further down.
    PlayerAccelerationController& boostController() {
        auto& players = harness.processor<PlayerComponentProcessor>();
        players.setPlayer(player);
        players.initAcceleration(3.0f, 5.0f, 40.0f, 10.0f);
        return *players.getAccelerationController();
    }

    test::GameplayHarness harness;
    std::shared_ptr<grelt::Camera> camera;
    grelt::Entity player;
    // Declared after the harness and so destroyed before it, since the dust removes its entity
    // from the harness's world.
    std::unique_ptr<SpaceParticles> dust;
};

TEST_F(SpaceParticlesTest, DustIsBornOnARingAheadOfTheCameraAlongThePlayersHeading) {
    ASSERT_TRUE(dust->hasSystem());
    // Read before the first update, because update() scales the forces by the thrust multiplier.
    const float fileForceMin = emitter().getForceMin();
    const float fileForceMax = emitter().getForceMax();
    EXPECT_FLOAT_EQ(emitter().getFlow(), 60.0f);
    EXPECT_EQ(scale(), glm::vec2(1.0f, 2.0f));

    boostController().setThrustMultiplier(1.5f);
    dust->update();
    const glm::vec3 heading = harness.world().sceneGraph().getWorldDirection(player);
    ASSERT_NEAR(heading.x, 1.0f, 1e-5f);
    // The dust flies against the heading, towards the camera that the ring was placed ahead of.
    EXPECT_LT(glm::distance(emitter().getDirection(), -heading), 1e-5f);
    EXPECT_LT(glm::distance(ring().getPosition(), glm::vec3(0.0f, 3.0f, 10.0f) + 50.0f * heading), 1e-4f);
    EXPECT_LT(glm::distance(ring().getNormal(), -heading), 1e-5f);
    // 60 * 1.5 = 90.
    EXPECT_FLOAT_EQ(emitter().getFlow(), 90.0f) << "normal flight follows the thrust multiplier";
    EXPECT_FLOAT_EQ(emitter().getForceMin(), 1.5f * fileForceMin);
    EXPECT_FLOAT_EQ(emitter().getForceMax(), 1.5f * fileForceMax);
}

TEST_F(SpaceParticlesTest, TheBoostSwitchesFlowAndScaleAtOnceAndTheRingAtTheNextUpdate) {
    boostController();
    dust->update();
    const float fileForceMin = emitter().getForceMin();
    boost(true);
    EXPECT_TRUE(dust->isAccelerated());
    EXPECT_FLOAT_EQ(emitter().getFlow(), 200.0f);
    EXPECT_EQ(scale(), glm::vec2(0.5f, 6.0f));
    // The camera is at x = 0 and the heading is +x, so the ring's x is the spawn distance itself:
    // 50 in normal flight, 80 boosted.
    EXPECT_NEAR(ring().getPosition().x, 50.0f, 1e-4f) << "the ring waits for the update";
    dust->update();
    EXPECT_NEAR(ring().getPosition().x, 80.0f, 1e-4f);
    EXPECT_FLOAT_EQ(emitter().getFlow(), 200.0f);
    // The boost leaves the force as it was after the earlier update; only flow, scale and ring
    // distance change.
    EXPECT_FLOAT_EQ(emitter().getForceMin(), fileForceMin);

    boost(false);
    EXPECT_FLOAT_EQ(emitter().getFlow(), 60.0f);
    EXPECT_EQ(scale(), glm::vec2(1.0f, 2.0f));
    dust->update();
    EXPECT_NEAR(ring().getPosition().x, 50.0f, 1e-4f);
}

TEST_F(SpaceParticlesTest, DisabledDustEmitsNothingNew) {
    dust->setEnabled(false);
    EXPECT_FALSE(emitter().isActive());
    harness.step(10);
    // No particle may be born in ten frames, and the same ten frames after enabling must give
    // some, which shows that the wait is long enough.
    EXPECT_EQ(group().getNbParticles(), 0u);
    dust->setEnabled(true);
    harness.step(10);
    EXPECT_GT(group().getNbParticles(), 0u);
}

TEST_F(SpaceParticlesTest, WithoutTheEffectOrThePlayerNothingHappens) {
    SpaceParticles::Settings missing = dustSettings();
    missing.path = "data/vfx/no_such_dust.vfx";
    SpaceParticles none(harness.world(), missing);
    EXPECT_FALSE(none.hasSystem());
    // Without a system these calls must simply do nothing.
    none.update();
    none.setEnabled(false);
    // The event also reaches the fixture's own dust, which is why its ring is expected at 80 and
    // not 50 below.
    boost(true);
    EXPECT_FALSE(none.isAccelerated());

    // Without a boost controller the ring still follows; without the
    // player's ship the dust stays where it was.
    dust->update();
    EXPECT_NEAR(ring().getPosition().x, 80.0f, 1e-4f);
    const glm::vec3 before = ring().getPosition();
    harness.world().destroy(player);
    // Moved far away, so a ring that still followed the camera would show it.
    camera->setPosition(glm::vec3(100.0f));
    dust->update();
    EXPECT_EQ(ring().getPosition(), before);
}

TEST_F(SpaceParticlesTest, TheDustGoesWithItsOwner) {
    const grelt::Entity entity = dust->getEntity();
    dust.reset();
    EXPECT_FALSE(harness.world().alive(entity));
    // The dust is gone by now, so the event must not reach it. The test passes by getting through
    // this call.
    boost(true);
}

} // namespace
} // namespace zorva
