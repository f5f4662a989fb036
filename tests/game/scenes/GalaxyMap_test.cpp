#include "game/scenes/GalaxyMap.h"

#include <cmath>
#include <string>

#include "game/app/GlobalIds.h"
#include "game/state/GameState.h"
#include "game/ui/common/HudNotification.h"
#include "game/ui/galaxy_map/GalaxyMapUi.h"
#include "game/ui/galaxy_map/SystemIsLockedPopup.h"
#include "game/ui/galaxy_map/TravelToSolarSystemWindow.h"
#include "game/ui/hangar/FullScreenWindow.h"
#include "tests/game/scenes/GalaxyMapViewFixture.h"

namespace zorva::test {
namespace {

constexpr std::size_t kStarsLayer = 0;  // factor 0.5
constexpr std::size_t kFogLayer = 1;    // factor 1.5
constexpr std::size_t kMarkersLayer = 4;

class GalaxyMapGestureTest : public GalaxyMapViewTest {
protected:
    void SetUp() override {
        GalaxyMapViewTest::SetUp();
        state->unlockSolarSystem(SS_BIG_PLANET);
        showMap();
        bring(SS_BIG_PLANET);
        // The centring may leave a layer inside its margin: a release far
        // from every marker springs it back into its rest range first.
        gesture({glm::vec2(3.0f, 170.0f)});
        frames(12);
        ASSERT_FALSE(map().isAnimating());
    }
    bool travelOffered() const { return !all<TravelToSolarSystemWindow>().empty(); }
    void closeWindows() {
        for (TravelToSolarSystemWindow* window : all<TravelToSolarSystemWindow>()) window->Die();
        frames(2);
    }
};

TEST_F(GalaxyMapGestureTest, ATapActsOnAMarkerAndASwipeOrASlowDragDoesNot) {
    const glm::vec2 planet = screenPointOf(*marker(SS_BIG_PLANET));
    struct Case {
        const char* name;
        std::vector<glm::vec2> points;
        int held;  // frames between the last move and the release (-1: none)
        bool acts;
    };
    const Case cases[] = {
        {"4 px within 0.1 s", {planet, planet + glm::vec2(4.0f, 0.0f)}, 0, true},
        {"6 px within 0.1 s is a swipe", {planet, planet + glm::vec2(6.0f, 0.0f)}, 0, false},
        {"a click held 0.3 s", {planet}, 5, true},
        {"a click released before the next frame", {planet}, -1, true},
        {"a press held 0.6 s", {planet}, 11, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const glm::vec3 before = layerPosition(kMarkersLayer);
        gesture(c.points, c.held);
        EXPECT_EQ(travelOffered(), c.acts);
        // Neither a bounce nor a fling follows: the map stays where the
        // finger left it.
        frames(12);
        EXPECT_FALSE(map().isAnimating());
        const glm::vec3 after = layerPosition(kMarkersLayer);
        EXPECT_NEAR(after.x - before.x, c.points.back().x - c.points.front().x, 0.01f);
        closeWindows();
        // Put the map back for the next case.
        gesture({c.points.back(), c.points.front()}, 20);
        frames(12);
    }
}

TEST_F(GalaxyMapGestureTest, ASlowDragEndsWithoutMotionAndAQuickOneFlings) {
    // Every layer stays inside its rest range here, so no release springs
    // anything back.
    const glm::vec2 from(150.0f, 100.0f);
    std::vector<glm::vec2> slow;
    for (int i = 0; i <= 10; ++i) slow.push_back(from + glm::vec2(2.0f * static_cast<float>(i), 0.0f));
    const glm::vec3 before = layerPosition(kMarkersLayer);
    gesture(slow);
    EXPECT_FALSE(map().isAnimating()) << "20 px in half a second is no fling";
    EXPECT_NEAR(layerPosition(kMarkersLayer).x, before.x + 20.0f, 0.01f);

    // 60 px in 0.1 s (about 1.6 screen diagonals a second) flings on by the
    // same 60 px over half a second.
    const glm::vec3 start = layerPosition(kMarkersLayer);
    gesture({from, from - glm::vec2(30.0f, 0.0f), from - glm::vec2(60.0f, 0.0f)});
    EXPECT_TRUE(map().isAnimating());
    frames(12);
    EXPECT_FALSE(map().isAnimating());
    EXPECT_NEAR(layerPosition(kMarkersLayer).x, start.x - 120.0f, 0.01f);
}

TEST_F(GalaxyMapGestureTest, ADragPastTheEdgeStopsHalfAMarginBeyondAndSpringsBackWithoutAFling) {
    const glm::vec2 half = map().getHalfMargin();
    const glm::vec2 from(40.0f, 100.0f);
    gesture({from, from + glm::vec2(300.0f, 0.0f), from + glm::vec2(600.0f, 0.0f), from + glm::vec2(900.0f, 0.0f)});
    // Held at the drag range's end: 0, which is M/2 beyond the rest range.
    EXPECT_TRUE(map().isAnimating());
    frames(1);
    EXPECT_GT(layerPosition(kMarkersLayer).x, -half.x);
    frames(10);
    EXPECT_FALSE(map().isAnimating());
    EXPECT_NEAR(layerPosition(kMarkersLayer).x, -half.x, 0.01f) << "back at the rest range's edge, no fling";
    frames(10);
    EXPECT_NEAR(layerPosition(kMarkersLayer).x, -half.x, 0.01f);
}

TEST_F(GalaxyMapGestureTest, EachLayerMovesByItsFactorAndStopsAtItsOwnRange) {
    const glm::vec3 stars = layerPosition(kStarsLayer);
    const glm::vec3 fog = layerPosition(kFogLayer);
    const glm::vec3 markers = layerPosition(kMarkersLayer);
    input().onTouch(7, 150, 100, grelt::InputManager::kTouchBegan);
    frame();
    input().onTouch(7, 140, 100, grelt::InputManager::kTouchMoved);
    frame();
    EXPECT_NEAR(layerPosition(kStarsLayer).x - stars.x, -5.0f, 0.01f);
    EXPECT_NEAR(layerPosition(kFogLayer).x - fog.x, -15.0f, 0.01f);
    EXPECT_NEAR(layerPosition(kMarkersLayer).x - markers.x, -10.0f, 0.01f);
    // Far to the left: the fog stops where a layer of factor 1 stops, the
    // stars at half of that.
    for (int step = 0; step < 10; ++step) {
        input().onTouch(7, 140 - 100 * (step + 1), 100, grelt::InputManager::kTouchMoved);
        frame();
    }
    const glm::vec2 size = map().getMapSize();
    const float screen = 320.0f;
    EXPECT_NEAR(layerPosition(kFogLayer).x, -(size.x - screen), 0.01f);
    EXPECT_NEAR(layerPosition(kMarkersLayer).x, -(size.x - screen), 0.01f);
    EXPECT_NEAR(layerPosition(kStarsLayer).x, -(size.x - screen) * 0.5f, 0.01f);
    input().onTouch(7, -860, 100, grelt::InputManager::kTouchEnded);
    frame();
}

TEST_F(GalaxyMapGestureTest, NothingIsReadWhileAWindowAStackedScreenOrAViewChangeIsUp) {
    const glm::vec2 planet = screenPointOf(*marker(SS_BIG_PLANET));
    struct Case {
        const char* name;
        std::function<void()> busy;
        std::function<void()> over;
    };
    GalaxyMapUi& hud = *scene->getUi();
    const Case cases[] = {
        {"a popup",
         [&] { hud.showSystemLockedPopup(grelt::Id("ss_cloudy")); },
         [&] {
             hud.getLockedPopup()->Die();
             frames(2);
         }},
        {"a stacked screen", [&] { hud.pushFullScreenWindow(new FullScreenWindow(), false); },
         [&] {
             hud.popFullScreenWindow();
             frames(10);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.busy();
        frames(2);
        ASSERT_TRUE(hud.isBusy());
        // Pressed while busy, released once it is over: no tap, as the press
        // was never seen.
        input().onTouch(7, static_cast<int>(planet.x), static_cast<int>(planet.y), grelt::InputManager::kTouchBegan);
        frame();
        c.over();
        ASSERT_FALSE(hud.isBusy());
        input().onTouch(7, static_cast<int>(planet.x), static_cast<int>(planet.y), grelt::InputManager::kTouchEnded);
        frame();
        // Had the press been kept, this would be a tap on the marker.
        EXPECT_FALSE(travelOffered());
    }
    // A whole tap while a view change runs does nothing either.
    scene->showGalaxyMap();
    gesture({planet});
    EXPECT_FALSE(travelOffered());
}

// A quick click (pressed and released before one frame, as a touchpad's tap
// or xdotool gives) that closes the locked system's notice is the notice's:
// the marker under the pointer is not tapped as well, so no notice opens
// again beneath. A hint banner leaves the screen free: the same click closes
// it and taps the marker, one click for what the player meant.
TEST_F(GalaxyMapGestureTest, AOneFrameClickClosesTheLockedNoticeAloneButGoesPastAHint) {
    GalaxyMapUi& hud = *scene->getUi();
    const grelt::Id cold("ss_cold");
    bring(cold);
    const glm::vec2 locked = screenPointOf(*marker(cold));
    struct Case {
        const char* name;
        std::function<tb::TBWidget*()> open;
        bool reachesTheMarker;
    };
    const Case cases[] = {
        {"System locked",
         [&]() -> tb::TBWidget* {
             gesture({locked}, -1);
             frames(30);
             return hud.getLockedPopup();
         },
         false},
        {"a hint banner",
         [&]() -> tb::TBWidget* {
             tb::TBWidget* hint = HudNotification::create(tb::TBID("GAME_SAVED"), 0);
             frames(30);
             return hint;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tb::TBWidget* shown = c.open();
        ASSERT_NE(shown, nullptr);
        const tb::TBWidgetSafePointer window(shown);
        gesture({locked}, -1);
        frames(30);
        EXPECT_TRUE(window.Get() == nullptr || window.Get()->GetIsDying()) << "the click closes it";
        EXPECT_EQ(hud.getLockedPopup() != nullptr, c.reachesTheMarker) << "the notice of the system beneath";
        EXPECT_FALSE(travelOffered());
        if (tb::TBWidget* notice = hud.getLockedPopup()) {
            notice->Die();
            frames(30);
        }
    }
    // A quick click with nothing to close still taps the marker.
    ASSERT_EQ(hud.getLockedPopup(), nullptr);
    gesture({locked}, -1);
    frames(30);
    EXPECT_NE(hud.getLockedPopup(), nullptr);
}

TEST_F(GalaxyMapGestureTest, EachMarkerStateHasItsAnswerAndLabelsAnswerClicksToo) {
    // The unlocked system offers travel, the locked one explains, the
    // current one opens its view.
    touchOn(marker(SS_BIG_PLANET)->getLabel());
    EXPECT_TRUE(travelOffered());
    closeWindows();
    bring(grelt::Id("ss_cold"));
    gesture({screenPointOf(*marker(grelt::Id("ss_cold")))});
    ASSERT_NE(scene->getUi()->getLockedPopup(), nullptr);
    touch(10, 10);
    frames(2);
    EXPECT_EQ(scene->getUi()->getLockedPopup(), nullptr) << "any click closes the notice";
    bring(SS_FLAMY);
    simpleEvents.clear();
    gesture({screenPointOf(*marker(SS_FLAMY))});
    EXPECT_EQ(simpleEvents, std::vector<int>{5});
}

class GalaxyMapMarkersTest : public GalaxyMapViewTest {};

TEST_F(GalaxyMapMarkersTest, LinksJoinOnlyTwoUnlockedSystems) {
    struct Case {
        std::vector<const char*> unlocked;
        std::size_t links;
    };
    // flamy -> big_planet -> cold -> cloudy, and flamy -> daar; foggy is
    // opened by nothing.
    const Case cases[] = {
        {{}, 0u},
        {{"ss_big_planet"}, 1u},
        {{"ss_cold"}, 0u},
        {{"ss_daar", "ss_foggy"}, 1u},
        {{"ss_big_planet", "ss_cold", "ss_cloudy"}, 3u},
    };
    bool first = true;
    for (const Case& c : cases) {
        for (const char* system : c.unlocked) state->unlockSolarSystem(grelt::Id(system));
        if (first) {
            showMap();
            first = false;
        } else {
            // The map is built anew each time it is shown.
            scene->showSolarSystem(SS_FLAMY);
            frames(12);
            scene->showGalaxyMap();
            frames(31);
        }
        ASSERT_NE(scene->getGalaxyMap(), nullptr);
        EXPECT_EQ(map().getLinks().size(), c.links) << c.unlocked.size();
        state = std::make_unique<GameState>();
        state->initNewGame();
        installed.gameState = state.get();
    }
}

// On a small screen as on a large one a ring marks its planet, well inside
// it, and a link's end circles are smaller still: pictures kept at their
// texture's size would be as large as the planets.
TEST_F(GalaxyMapMarkersTest, RingsAndLinksKeepTheirShareOfThePlanetsOnASmallScreen) {
    state->unlockSolarSystem(SS_BIG_PLANET);
    showMap();
    auto& sprites = world().sprite2d<grelt::Sprite2DComponentProcessor>();
    const SolarSystemEntrance& flamy = *marker(SS_FLAMY);
    const float planet = sprites.getWidth(flamy.m_image);
    EXPECT_LE(sprites.getWidth(flamy.m_ring), planet / 3.0f);
    ASSERT_EQ(map().getLinks().size(), 1u);
    const float line = sprites.getHeight(map().getLinks().front());
    EXPECT_GT(line, 0.0f);
    EXPECT_LT(line, sprites.getWidth(flamy.m_ring) / 2.0f);
}

// Every label stays whole on the screen and below the HUD's top bar, even
// for a system whose planet lies beyond the screen's edge (Cold's, above the
// top right corner once the map has centred on Flamy).
TEST_F(GalaxyMapMarkersTest, EveryLabelStaysOnTheScreenBelowTheTopBar) {
    showMap();
    tb::TBWidget* bar = ui::guiRoot()->GetWidgetByID(tb::TBID("hud_top_bgr"));
    ASSERT_NE(bar, nullptr);
    int barX = 0;
    int barBottom = bar->GetRect().h;
    bar->ConvertToRoot(barX, barBottom);
    for (const auto& entrance : map().getEntrances()) {
        tb::TBWidget* label = entrance->getLabel();
        int x = 0;
        int y = 0;
        label->ConvertToRoot(x, y);
        const tb::TBRect at(x, y, label->GetRect().w, label->GetRect().h);
        EXPECT_GE(at.y, barBottom) << entrance->m_systemId.toString();
        EXPECT_GE(at.x, 0) << entrance->m_systemId.toString();
        EXPECT_LE(at.x + at.w, kWidth) << entrance->m_systemId.toString();
        EXPECT_LE(at.y + at.h, kHeight) << entrance->m_systemId.toString();
    }
}

TEST_F(GalaxyMapMarkersTest, TheCurrentSystemHasTheFocusAndTheArrowsMoveItWithTheMapFollowing) {
    state->unlockSolarSystem(SS_BIG_PLANET);
    showMap();
    EXPECT_EQ(tb::TBWidget::focused_widget, marker(SS_FLAMY)->getFocusWidget());
    // Big Planet's label is the nearest below Flamy's, left or right.
    keyPress(tb::TB_KEY_DOWN);
    EXPECT_EQ(tb::TBWidget::focused_widget, marker(SS_BIG_PLANET)->getFocusWidget());
    frames(22);
    const glm::vec2 at = screenPointOf(*marker(SS_BIG_PLANET));
    EXPECT_NEAR(at.x, kWidth / 2.0f, 0.5f);
    EXPECT_NEAR(at.y, kHeight / 2.0f, 0.5f);
}

} // namespace
} // namespace zorva::test
