#include "game/scenes/AssetLoadingScene.h"

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "game/ui/common/QuitGameWindow.h"
#include "tests/game/ui/hangar/MenuFixture.h"

namespace zorva::test {
namespace {

using std::chrono::milliseconds;

class AssetLoadingSceneTest : public MenuTest {
protected:
    void TearDown() override {
        if (scene != nullptr) {
            scene->onDestroy();
            scene.reset();
        }
        MenuTest::TearDown();
    }

    void start(AssetDownloadingFlow::Sleep sleep, AssetDownloadingFlow::Spawn spawn = {}) {
        scene = std::make_unique<AssetLoadingScene>(std::move(sleep), std::move(spawn));
        scene->loadResources();
        scene->onResourcesLoaded();
        ASSERT_NE(scene->getWindow(), nullptr);
    }
    tb::TBWidget* byId(const char* id) const { return scene->getWindow()->GetWidgetByID(tb::TBID(id)); }
    bool shown(const char* id) const { return byId(id)->GetVisibility() == tb::WIDGET_VISIBILITY_VISIBLE; }
    std::string status() const { return textOf(byId("txt_status")); }
    // Engine updates until the status reads the text; the download's thread
    // runs meanwhile. Never sleeps.
    bool until(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (status() != text) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            frame();
            std::this_thread::yield();
        }
        return true;
    }

    std::unique_ptr<AssetLoadingScene> scene;
};

TEST_F(AssetLoadingSceneTest, EachStateShowsItsTextAndItsBlock) {
    start({}, [](std::function<void()>) -> std::thread { return std::thread(); });
    struct Case {
        int state;
        bool failed;
        const char* text;
        const char* skin;
        bool progress, spinner, button;
    };
    const Case cases[] = {
        {0, false, "Loading...", "WhiteText", false, true, false},
        {1, false, "Preparing the download", "WhiteText", false, true, false},
        {2, false, "Looking for the download", "WhiteText", false, true, false},
        {3, false, "Connecting", "WhiteText", false, true, false},
        {4, false, "Downloading game data", "WhiteText", true, false, false},
        {5, false, "Download complete", "WhiteText", false, true, false},
        {6, false, "Paused: no network", "RedText", true, false, false},
        {15, false, "Download failed", "RedText", true, false, false},
        {17, true, "Failed: not enough storage", "RedText", false, false, true},
        {42, true, "Download failed", "RedText", false, false, true},
    };
    for (const Case& c : cases) {
        scene->showState(c.state, c.failed);
        EXPECT_EQ(status(), c.text) << c.state;
        EXPECT_EQ(byId("txt_status")->GetSkinBg(), tb::TBID(c.skin)) << c.state;
        EXPECT_EQ(shown("progress_layout"), c.progress) << c.state;
        EXPECT_EQ(shown("layout_spinner"), c.spinner) << c.state;
        EXPECT_EQ(shown("layout_button"), c.button) << c.state;
    }
}

TEST_F(AssetLoadingSceneTest, ItOpensOnLoadingWithTheSpinnerAndThePictureFillsTheHeight) {
    // A download that never gets to post: what the scene shows by itself.
    start({}, [](std::function<void()>) -> std::thread { return std::thread(); });
    EXPECT_EQ(status(), "Failed: not enough storage") << "no thread: the failure at once";
    scene->showState(0, false);
    EXPECT_EQ(status(), "Loading...");
    EXPECT_TRUE(shown("layout_spinner"));
    EXPECT_NE(byId("layout_spinner")->GetFirstChild(), nullptr) << "the spinner";
    const tb::TBRect picture = byId("img_splash")->GetRect();
    EXPECT_EQ(picture.h, kHeight);
    EXPECT_EQ(picture.w, kHeight * 96 / 54);
    EXPECT_EQ(picture.x, kWidth / 2 - picture.w / 2);
}

TEST_F(AssetLoadingSceneTest, WithoutWaitsARunEndsInTheRedFailureAndRetryDisablesTheButtonAndStartsOver) {
    std::atomic<int> waits{0};
    start([&waits](milliseconds) { ++waits; });
    ASSERT_TRUE(until("Failed: not enough storage"));
    EXPECT_EQ(byId("txt_status")->GetSkinBg(), tb::TBID("RedText"));
    EXPECT_EQ(textOf(byId("txt_progress")), "10") << "the last progress before the failure";
    EXPECT_TRUE(shown("layout_button"));
    EXPECT_FALSE(shown("progress_layout"));
    tb::TBWidget* retry = byId("btn_retry");
    EXPECT_FALSE(retry->GetDisabled());

    int x = retry->GetRect().w / 2;
    int y = retry->GetRect().h / 2;
    retry->ConvertToRoot(x, y);
    input().onTouch(9, x, y, grelt::InputManager::kTouchBegan);
    frame();
    input().onTouch(9, x, y, grelt::InputManager::kTouchEnded);
    EXPECT_TRUE(retry->GetDisabled()) << "at once, before anything of the new run arrived";
    // The run starts over and ends the same way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (retry->GetDisabled() && std::chrono::steady_clock::now() < deadline) {
        frame();
        std::this_thread::yield();
    }
    EXPECT_EQ(status(), "Failed: not enough storage");
    EXPECT_FALSE(retry->GetDisabled());
    EXPECT_GT(waits.load(), 118) << "a second run";
}

// Paced by the frames (a forced frame time, as in the recorded run below),
// the scene goes while the next state is posted and not yet shown: the
// thread has ended by the time onDestroy returns, and neither that state
// nor anything after it arrives.
TEST_F(AssetLoadingSceneTest, LeavingMidRunStopsTheThreadAndNothingArrivesAfter) {
    grelt::svc().timer().setFixedFrameTime(0.05f);
    std::atomic<bool> ended{false};
    start({}, [&ended](std::function<void()> body) {
        return std::thread([body = std::move(body), &ended] {
            body();
            ended = true;
        });
    });
    // The clock reached 1.5 s: "Looking for the download" waits in the
    // queue for the next frame.
    frames(31);
    ASSERT_EQ(status(), "Preparing the download");
    ASSERT_FALSE(ended.load());
    scene->onDestroy();
    EXPECT_TRUE(ended.load()) << "the thread is stopped and joined";
    frames(60);
    EXPECT_EQ(status(), "Preparing the download");
    scene.reset();
    frames(5);
}

// A recorded run (a forced frame time) shows each state at the same frame
// whatever the wall clock did: the waits are the frames' 50 ms each, and
// each frame waits for the download's thread.
TEST_F(AssetLoadingSceneTest, WithAForcedFrameTimeEachStateComesAtItsFrame) {
    grelt::svc().timer().setFixedFrameTime(0.05f);
    start({});
    struct Case {
        int frames;
        const char* status;
    };
    int done = 0;
    // Shown two frames after the frame whose clock reaches it: 1.5 s is the
    // 30th frame, 2.2 s the 44th.
    for (const Case c : {Case{2, "Preparing the download"}, Case{31, "Preparing the download"},
                         Case{32, "Looking for the download"}, Case{45, "Looking for the download"},
                         Case{46, "Connecting"}}) {
        frames(c.frames - done);
        done = c.frames;
        EXPECT_EQ(status(), c.status) << "after " << c.frames << " frames";
    }
}

TEST_F(AssetLoadingSceneTest, EscapeAsksToQuit) {
    start({}, [](std::function<void()>) -> std::thread { return std::thread(); });
    keyUp(tb::TB_KEY_ESC);
    EXPECT_EQ(all<QuitGameWindow>().size(), 1u);
}

} // namespace
} // namespace zorva::test
