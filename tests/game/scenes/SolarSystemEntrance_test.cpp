#include "game/scenes/SolarSystemEntrance.h"

#include "game/app/GlobalIds.h"
#include "game/ui/galaxy_map/GalaxyMapUi.h"
#include "game/ui/hangar/FullScreenWindow.h"
#include "tests/game/scenes/GalaxyMapViewFixture.h"

namespace zorva::test {
namespace {

using SolarSystemEntranceTest = GalaxyMapViewTest;

// A second kind of screen: the stack takes one window of each kind.
class OtherScreen : public FullScreenWindow {
public:
    TBOBJECT_SUBCLASS(OtherScreen, FullScreenWindow);
};

TEST_F(SolarSystemEntranceTest, TheCurrentSystemPulsesFromBrightnessOneAndALockedOneNever) {
    start();
    scene->showGalaxyMap();
    frames(30);
    ASSERT_EQ(scene->getGalaxyMap(), nullptr);
    frame();  // the map is made at the end of this frame's change
    ASSERT_NE(scene->getGalaxyMap(), nullptr);
    SolarSystemEntrance& current = *marker(SS_FLAMY);
    SolarSystemEntrance& locked = *marker(grelt::Id("ss_cloudy"));
    EXPECT_EQ(current.m_state, SolarSystemEntrance::State::CURRENT);
    EXPECT_EQ(locked.m_state, SolarSystemEntrance::State::LOCKED);
    frame();
    EXPECT_FLOAT_EQ(current.getBrightness(), 1.0f);
    float highest = 1.0f;
    for (int i = 0; i < 40; ++i) {
        frame();
        EXPECT_GE(current.getBrightness(), 1.0f);
        EXPECT_LE(current.getBrightness(), 2.0f);
        highest = std::max(highest, current.getBrightness());
        EXPECT_FLOAT_EQ(locked.getBrightness(), 1.0f);
    }
    EXPECT_GT(highest, 1.9f) << "two seconds hold a whole pulse";
    auto& sprites = world().sprite2d<grelt::Sprite2DComponentProcessor>();
    EXPECT_EQ(sprites.store().find(current.m_ring)->texture, grelt::Id("data/textures/ui/galaxy_map/ring_select.texture"));
    EXPECT_EQ(sprites.store().find(locked.m_ring)->texture,
              grelt::Id("data/textures/ui/galaxy_map/ring_unselected.texture"));
    // A locked system's label still takes clicks; its name is its id.
    EXPECT_EQ(locked.getLabel()->GetID(), tb::TBID("ss_cloudy"));
    EXPECT_TRUE(locked.getLabel()->GetIsFocusable());
}

TEST_F(SolarSystemEntranceTest, LabelsFadeOnEveryPushAndComeBackOnEveryPop) {
    showMap();
    tb::TBWidget* label = marker(SS_FLAMY)->getLabel();
    GalaxyMapUi& hud = *scene->getUi();
    hud.pushFullScreenWindow(new FullScreenWindow(), false);
    frames(2);
    hud.pushFullScreenWindow(new OtherScreen(), false);
    frames(10);
    EXPECT_TRUE(label->GetState(tb::WIDGET_STATE_DISABLED));
    EXPECT_LT(label->GetOpacity(), 0.01f);
    // One screen is still stacked: the label comes back all the same.
    hud.popFullScreenWindow();
    frames(2);
    EXPECT_FALSE(hud.isStackEmpty());
    EXPECT_FALSE(label->GetState(tb::WIDGET_STATE_DISABLED));
    EXPECT_FLOAT_EQ(label->GetOpacity(), 1.0f);
}

} // namespace
} // namespace zorva::test
