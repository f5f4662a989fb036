/*
 * Runs loading controllers against a real game on a small screen and checks what each one shows
 * and when it finishes. The controllers of a test draw on one rotation, so a screen's picture and
 * tip depend on the controllers made before it. Which kind of screen appears depends on the scene
 * and the mission. A controller shows its screen as soon as it is built, but calls its completion
 * only after start and a frame with nothing left to load.
 */
#include "game/flow/LoadingController.h"

#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "engine/gui/GuiManager.h"
#include "game/app/GlobalIds.h"
#include "game/database/GameDatabase.h"
#include "game/database/MissionDescription.h"
#include "game/scenes/SceneCreationParams.h"
#include "tb/TBImageWidget.h"
#include "tb/TBWidget.h"
#include "tests/game/flow/GameFlowFixture.h"

namespace zorva::test {
namespace {

// A 2:1 screen: the 4:3 pictures are taller than it.
class LoadingControllerTest : public GameFlowTest {
protected:
    LoadingControllerTest() { screenWidth = 96; }

    void SetUp() override {
        GameFlowTest::SetUp();
        startGame();
        settle();
        // The menu's backdrop loads behind its splash: tests start with
        // nothing loading.
        grelt::svc().resourceManager().flushLoading();
        // The first controller of a run shows nothing; tests start after it.
        LoadingController first(rotation, MAIN_MENU, nullptr, [] {});
        // Seeded last, so each test's draws begin at the same point, whatever the menu and the
        // first controller used up.
        grelt::utils::srand(7);
    }

    std::shared_ptr<LevelCreationParams> level(const char* mission) {
        auto params = std::make_shared<LevelCreationParams>();
        params->mission = services().database->getMission(SS_FLAMY, grelt::Id(mission));
        return params;
    }

    static std::string tipOf(LoadingVisualLocationPreview& preview) { return preview.tip()->GetText().CStr(); }

    // Shared by all controllers of one test; the test framework builds a new fixture for each
    // test, so no rotation carries over.
    LoadingRotation rotation;
};

TEST_F(LoadingControllerTest, TheFirstMissionShowsThePlainScreenAndLaterOnesAPictureWithATip) {
    auto first = level("ss_flamy_battle_1");
    ASSERT_NE(first->mission, nullptr);
    LoadingController plain(rotation, LEVEL, first, [] {});
    EXPECT_NE(dynamic_cast<LoadingVisualSimple*>(plain.visual()), nullptr);

    auto other = level("ss_flamy_mining");
    ASSERT_NE(other->mission, nullptr);
    LoadingController preview(rotation, LEVEL, other, [] {});
    auto* picture = dynamic_cast<LoadingVisualLocationPreview*>(preview.visual());
    ASSERT_NE(picture, nullptr);
    // The plain screen used up no tip: this is the same tip that the cycle of ten in the next test
    // comes back to.
    EXPECT_EQ(tipOf(*picture), "Upgrade your weapons in the hangar between missions.");
}

TEST_F(LoadingControllerTest, TenMissionsShowTenPicturesOnceAndTheEleventhTipIsTheFirst) {
    std::set<std::string> shown;
    std::string lastTip;
    for (int i = 0; i < 10; ++i) {
        LoadingController loading(rotation, LEVEL, level("ss_flamy_mining"), [] {});
        auto* preview = dynamic_cast<LoadingVisualLocationPreview*>(loading.visual());
        ASSERT_NE(preview, nullptr);
        auto* image = dynamic_cast<tb::TBImageWidget*>(preview->picture());
        ASSERT_NE(image, nullptr);
        EXPECT_GT(image->GetImage().Width(), 0);
        // A repeated path would leave the set smaller than ten.
        shown.insert(preview->picturePath());
        lastTip = tipOf(*preview);
    }
    EXPECT_EQ(shown.size(), 10u);
    EXPECT_EQ(lastTip, "Exploration missions hide containers worth scanning.");
    // Going to the hangar needs no mission and shows no picture, yet it takes its tip from the
    // same sequence as the ten missions.
    LoadingController eleventh(rotation, HANGAR, nullptr, [] {});
    auto* simple = dynamic_cast<LoadingVisualSimple*>(eleventh.visual());
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(std::string(simple->container()->GetWidgetByID(tb::TBID("txt_loading_tip"))->GetText().CStr()),
              "Upgrade your weapons in the hangar between missions.");
}

TEST_F(LoadingControllerTest, APictureKeepsItsAspectAndShowsItsMiddle) {
    // 96 wide makes a 4:3 picture 72 high: 12 rows cut off at the top and
    // at the bottom.
    LoadingController loading(rotation, LEVEL, level("ss_flamy_mining"), [] {});
    auto* preview = dynamic_cast<LoadingVisualLocationPreview*>(loading.visual());
    ASSERT_NE(preview, nullptr);
    const tb::TBRect& rect = preview->picture()->GetRect();
    EXPECT_EQ(rect.x, 0);
    EXPECT_EQ(rect.w, 96);
    EXPECT_EQ(rect.h, 72);
    // Centred on a screen 48 high: (48 - 72) / 2 = -12.
    EXPECT_EQ(rect.y, -12);
}

TEST_F(LoadingControllerTest, AMissingPictureCoversTheScreenAndTheCompletionRunsOnceWhenIdle) {
    // With no image there is no aspect to keep, so the widget takes the full 96 by 48.
    LoadingVisualLocationPreview missing("data/gui_additional/loading_screens/none.texture");
    const tb::TBRect& rect = missing.picture()->GetRect();
    EXPECT_EQ(rect.w, 96);
    EXPECT_EQ(rect.h, 48);

    int done = 0;
    std::unique_ptr<LoadingController> loading;
    // The completion destroys the controller that is calling it, so the controller must not touch
    // its own members once the call returns.
    loading = std::make_unique<LoadingController>(rotation, HANGAR, nullptr, [&] {
        ++done;
        loading.reset();  // as the scene switch does: from inside the update
    });
    loading->start();
    frame();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(loading, nullptr);
    // With the controller gone, another frame must neither reach it nor run the completion again.
    frame();
    EXPECT_EQ(done, 1);
}

} // namespace
} // namespace zorva::test
