/*
 * Steps the low health overlay by hand with fixed times and sets the ship's health between the
 * steps. The pulse is read twice, as the overlay's own value and as the colour that reaches its
 * first sprite, because the two differ once the pulse passes 1.
 */
#include "game/ui/level/DamageOverlayLowHealth.h"

#include "engine/render/RenderPass.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

class DamageOverlayLowHealthTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        health = world().findProcessor<HealthComponentProcessor>();
        // The processor is added only if the world has none; the world takes ownership and the
        // fixture keeps a plain pointer.
        if (health == nullptr) health = &world().addProcessor(std::make_unique<HealthComponentProcessor>());
        ship = world().spawn();
        health->add(ship, 100.0f);
    }

    static float tint(const DamageOverlayCommon& overlay) {
        // Reads the red channel of the first sprite's material. A missing sprite gives -1, which
        // no expected tint can match.
        auto* data = world().sprite2d<grelt::Sprite2DComponentProcessor>().store().find(overlay.sprites()[0]);
        return data != nullptr ? const_cast<grelt::RenderPass&>(data->pass).getParamVec4(grelt::Id("material_diffuse")).r
                               : -1.0f;
    }

    HealthComponentProcessor* health = nullptr;
    grelt::Entity ship;
};

TEST_F(DamageOverlayLowHealthTest, ThePulseRunsFromTheThresholdDownAndStopsTheFrameHealthRisesAboveIt) {
    DamageOverlayLowHealth overlay(world(), ship, 0.2f);
    overlay.update(0.05f);
    EXPECT_FALSE(overlay.isVisible());
    health->setHealthPercent(ship, 0.2f);
    overlay.update(0.05f);
    EXPECT_TRUE(overlay.isVisible()) << "exactly at the threshold";
    EXPECT_NEAR(overlay.getPulseValue(), 0.35f, 1e-5f);
    EXPECT_NEAR(tint(overlay), 0.35f, 1e-5f);
    float peak = 0.0f;
    float brightest = 0.0f;
    // 13 steps of 0.05 s cover 0.65 s, enough for the pulse to climb from 0.35 to near its top.
    for (int i = 0; i < 13; ++i) {
        overlay.update(0.05f);
        peak = std::max(peak, overlay.getPulseValue());
        brightest = std::max(brightest, tint(overlay));
    }
    EXPECT_GT(peak, 1.7f) << "the pulse swings up to 1.75";
    EXPECT_FLOAT_EQ(brightest, 1.0f) << "a sprite's colour stops at 1";
    health->setHealthPercent(ship, 0.21f);
    overlay.update(0.05f);
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_EQ(overlay.getState(), DamageOverlayLowHealth::IDLE);
}

TEST_F(DamageOverlayLowHealthTest, AShipWithoutHealthShowsNoPulse) {
    // This entity is spawned without being added to the health processor, unlike the fixture's
    // ship.
    DamageOverlayLowHealth overlay(world(), world().spawn(), 0.2f);
    overlay.update(0.05f);
    EXPECT_FALSE(overlay.isVisible());
}

} // namespace
} // namespace zorva::test
