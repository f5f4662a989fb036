/*
 * Taps and key presses drive the travel confirmation window, and the tests check what that does to
 * the player's location, the save count and the map scene. The event handler and the recording
 * host append to one shared list, so the list shows in which order the two were reached. Each
 * entry also carries the number of saves made so far, which places the save between them.
 */
#include "game/ui/galaxy_map/TravelToSolarSystemWindow.h"

#include <string>
#include <vector>

#include "game/app/Events.h"
#include "game/app/GlobalIds.h"
#include "game/database/GameDatabase.h"
#include "game/database/SolarSystemSettings.h"
#include "game/state/GameState.h"
#include "game/ui/galaxy_map/GalaxyMapHost.h"
#include "tb/TBImageManager.h"
#include "tb/TBImageWidget.h"
#include "tests/game/ui/hangar/MenuFixture.h"

namespace zorva::test {
namespace {

// The scene as the windows see it, writing down what they ask of it.
class RecordingHost : public GalaxyMapHost {
public:
    // Both arguments are kept as references, so the list and the flow must outlive the host.
    explicit RecordingHost(std::vector<std::string>& heard, const RecordingGameFlow& flow) : m_heard(heard), m_flow(flow) {}
    bool isTransitionRunning() const override { return false; }
    bool isGalaxyMapShown() const override { return true; }
    bool isSolarSystemShown() const override { return false; }
    // The count is read at the moment of the call: "after 1 save" means the game had been written
    // before the scene was asked to change.
    void showSolarSystem(grelt::Id system) override {
        m_heard.push_back("show " + system.toString() + " after " + std::to_string(m_flow.saves) + " save");
    }
    void showGalaxyMap() override { m_heard.push_back("map"); }
    void collectFocusWidgets(std::vector<tb::TBWidget*>&) const override {}

private:
    std::vector<std::string>& m_heard;
    const RecordingGameFlow& m_flow;
};

class TravelWindowTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        travelled = bus.subscribe<events::TraveledToLocation>([this](const events::TraveledToLocation& e) {
            heard.push_back("travel " + e.location.toString() + " after " + std::to_string(flow.saves) + " save");
        });
        state->unlockSolarSystem(SS_BIG_PLANET);
    }

    std::vector<std::string> heard;
    // Must stay below the list it refers to: members are built in order and destroyed in reverse,
    // so the host goes first.
    RecordingHost host{heard, flow};
    EventBus::Subscription travelled;
};

TEST_F(TravelWindowTest, TravellingMovesThePlayerSavesAndThenShowsTheSystem) {
    auto* window = new TravelToSolarSystemWindow(&host, SS_BIG_PLANET);
    frames(6);
    auto* preview = window->GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("img_preview"));
    const std::string path = data.database().getSolarSystem(SS_BIG_PLANET)->m_lockedPreview;
    // The image manager gives one bitmap per path, so equal pointers mean that the window loaded
    // this very picture.
    EXPECT_EQ(preview->GetImage().GetBitmap(), tb::g_image_manager->GetImage(path.c_str()).GetBitmap());
    tapOn(window->GetWidgetByID(tb::TBID("btn_travel")));
    // The event comes with 0 saves and the scene change with 1, which fixes the order as announce,
    // save, show.
    const std::vector<std::string> expected = {"travel " + SS_BIG_PLANET.toString() + " after 0 save",
                                               "show " + SS_BIG_PLANET.toString() + " after 1 save"};
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(state->getLastVisitedSolarSystem(), SS_BIG_PLANET);
    frames(2);
    EXPECT_TRUE(all<TravelToSolarSystemWindow>().empty());
}

TEST_F(TravelWindowTest, CancellingOrClosingChangesNothing) {
    // Both passes run in one fixture, so the list, the save count and the state carry over:
    // anything the button pass changed would still show in the Escape pass.
    for (const char* how : {"btn_cancel", "Escape"}) {
        SCOPED_TRACE(how);
        auto* window = new TravelToSolarSystemWindow(&host, SS_BIG_PLANET);
        frames(6);
        if (std::string(how) == "Escape") {
            keyUp(tb::TB_KEY_ESC);
        } else {
            tapOn(window->GetWidgetByID(tb::TBID(how)));
        }
        frames(2);
        EXPECT_TRUE(all<TravelToSolarSystemWindow>().empty());
        EXPECT_TRUE(heard.empty());
        EXPECT_EQ(flow.saves, 0);
        EXPECT_EQ(state->getLastVisitedSolarSystem(), SS_FLAMY);
    }
}

} // namespace
} // namespace zorva::test
