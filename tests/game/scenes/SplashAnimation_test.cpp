#include "game/scenes/SplashAnimation.h"

#include <gtest/gtest.h>

#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/resources/ResourceManager.h"
#include "engine/world/World.h"
#include "tb/TBWidgetsAnimationManager.h"
#include "tests/game/ui/hangar/MenuFixture.h"

namespace zorva::test {
namespace {

// Every frame lasts 50 ms: the logos come at frames 1 and 5 (0.25 s), go at
// frame 50 (2.5 s), and the second screen is built at frame 60 (3.0 s).
class SplashAnimationTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        grelt::ResourceManager& resources = grelt::svc().resourceManager();
        ASSERT_TRUE(resources.loadPackageAsync({SplashAnimation::kBurnEffect}));
        ASSERT_TRUE(resources.flushLoading());
        splash = new SplashAnimation(&world());
        root()->AddChild(splash);
    }

    tb::TBWidget* byId(const char* id) const { return splash->GetWidgetByID(tb::TBID(id)); }
    static bool animating(tb::TBWidget* widget) {
        return widget != nullptr && tb::TBWidgetsAnimationManager::HasAnimationsRunning(widget);
    }
    // Frames to the second screen, then the prompt (the backdrop is in).
    void toPrompt() {
        splash->setResourcesReady();
        ASSERT_GE(framesUntil([this] { return splash->getState() == 1; }, 80), 0);
    }

    SplashAnimation* splash = nullptr;
};

TEST_F(SplashAnimationTest, TheLogosComeAndGoOnTheirTimesThenTheSecondScreenComes) {
    tb::TBWidget* logo1 = byId("logo_1");
    tb::TBWidget* logo2 = byId("logo_2");
    ASSERT_NE(logo1, nullptr);
    ASSERT_NE(logo2, nullptr);
    EXPECT_EQ(logo1->GetOpacity(), 0.0f);
    EXPECT_EQ(splash->GetRect(), tb::TBRect(0, 0, kWidth, kHeight));
    EXPECT_EQ(flow.receiver, splash);

    frame();
    EXPECT_TRUE(animating(logo1)) << "the first logo from the first frame";
    EXPECT_FALSE(animating(logo2));
    frames(3);  // 0.2 s
    EXPECT_FALSE(animating(logo2));
    frames(2);  // 0.3 s
    EXPECT_TRUE(animating(logo2));
    frames(38);  // 2.2 s: both in, nothing running
    EXPECT_NEAR(logo1->GetOpacity(), 1.0f, 0.01f);
    EXPECT_NEAR(logo2->GetOpacity(), 1.0f, 0.01f);
    EXPECT_FALSE(animating(logo1));
    frames(8);  // 2.6 s: going
    EXPECT_TRUE(animating(logo1));
    EXPECT_TRUE(animating(logo2));
    frames(6);  // 2.9 s
    EXPECT_FALSE(splash->isSecondScreenShown());
    EXPECT_LT(logo1->GetOpacity(), 0.1f);
    frames(2);  // 3.0 s (the last step lands on it or just past)
    EXPECT_TRUE(splash->isSecondScreenShown());
    EXPECT_EQ(byId("logo_1"), nullptr);
    EXPECT_NE(byId("txt_build_ver"), nullptr);
    EXPECT_STRNE(textOf(byId("txt_build_ver")).c_str(), "");
    tb::TBWidget* spinner = byId("spinner");
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(byId("layout_loading")->IsAncestorOf(spinner));
    ASSERT_TRUE(splash->getBurnEntity().isValid());
    EXPECT_TRUE(world().vfx().isPlaying(splash->getBurnEntity()));
    EXPECT_EQ(splash->getState(), 0) << "no prompt while the backdrop loads";
}

TEST_F(SplashAnimationTest, ThePromptWaitsForTheBackdropAndATapBeforeItIsNotRemembered) {
    frames(62);
    ASSERT_TRUE(splash->isSecondScreenShown());
    touch(kWidth / 2, kHeight / 2);
    frames(20);
    EXPECT_EQ(splash->getState(), 0);
    EXPECT_EQ(byId("spinner")->GetVisibility(), tb::WIDGET_VISIBILITY_VISIBLE);

    splash->setResourcesReady();
    frame();
    EXPECT_EQ(splash->getState(), 1) << "the earlier tap does not count";
    EXPECT_STREQ(textOf(byId("txt_press_x")).c_str(), "Tap to continue");
    EXPECT_NE(byId("spinner")->GetVisibility(), tb::WIDGET_VISIBILITY_VISIBLE);

    // The prompt pulses: down to a quarter over 1.5 s, up over 0.5 s; each
    // fade's clock starts at the update after it was started.
    tb::TBWidget* prompt = byId("txt_press_x");
    frames(31);
    EXPECT_NEAR(prompt->GetOpacity(), 0.25f, 0.02f);
    frames(11);
    EXPECT_GT(prompt->GetOpacity(), 0.9f);
    frames(20);
    EXPECT_LT(prompt->GetOpacity(), 0.9f);
}

// The pad's A button goes on (as it presses the GUI's focused button).
TEST_F(SplashAnimationTest, WithAControllerThePromptSaysPressA) {
    input().controllerConnected(1, 1);
    toPrompt();
    EXPECT_STREQ(textOf(byId("txt_press_x")).c_str(), "Press A to continue");
}

TEST_F(SplashAnimationTest, ATapOnThePromptEndsItWithTwoSoundsAndATenthOfASecond) {
    toPrompt();
    const grelt::Entity burn = splash->getBurnEntity();
    input().onTouch(3, 10, 10, grelt::InputManager::kTouchBegan);
    frame();
    EXPECT_EQ(splash->getState(), 1);
    input().onTouch(3, 10, 10, grelt::InputManager::kTouchEnded);
    frame();
    EXPECT_EQ(splash->getState(), 2);
    EXPECT_EQ(soundInstances("event:/CommonSounds/mission_start"), 1);
    EXPECT_EQ(soundInstances("event:/CommonSounds/popup_closed"), 1);
    EXPECT_FALSE(world().vfx().isPlaying(burn)) << "the burn is paused";
    EXPECT_TRUE(splash->GetIgnoreInput()) << "fading out";
    frame();
    EXPECT_FALSE(splash->isFinished());
    frame();
    EXPECT_TRUE(splash->isFinished()) << "0.1 s after the tap";
}

// A desktop click quicker than a frame: the press and the release both
// come before the frame that reads them.
TEST_F(SplashAnimationTest, AClickPressedAndReleasedWithinOneFrameEndsThePrompt) {
    toPrompt();
    input().onTouch(1, 10, 10, grelt::InputManager::kTouchBegan);
    input().onTouch(1, 10, 10, grelt::InputManager::kTouchEnded);
    frame();
    EXPECT_EQ(splash->getState(), 2);
    EXPECT_EQ(soundInstances("event:/CommonSounds/mission_start"), 1);
}

TEST_F(SplashAnimationTest, APadPressDuringTheLogosEndsItAsThePromptShows) {
    frames(10);
    ASSERT_EQ(flow.receiver, splash);
    flow.receiver->onButtonA(true);
    flow.receiver->onButtonA(false);
    splash->setResourcesReady();
    frames(49);
    EXPECT_FALSE(splash->isSecondScreenShown());
    EXPECT_EQ(splash->getState(), 0);
    ASSERT_GE(framesUntil([this] { return splash->isSecondScreenShown(); }, 5), 0);
    EXPECT_EQ(splash->getState(), 2) << "the prompt showed and the press ended it in the same frame";
}

TEST_F(SplashAnimationTest, GoingTakesTheBurnAlongAndLeavesAnotherPadReceiverAlone) {
    toPrompt();
    const grelt::Entity burn = splash->getBurnEntity();
    tb::TBWidget* prompt = byId("txt_press_x");
    ASSERT_TRUE(animating(prompt));
    struct Receiver : GamepadListener {
        void onButtonA(bool) override {}
        void onButtonX(bool) override {}
        void onButtonB(bool) override {}
        void onLeftShoulder(bool, float) override {}
        void onRightShoulder(bool, float) override {}
        void onLeftTrigger(bool, float) override {}
        void onRightTrigger(bool, float) override {}
        void onLeftStick(float, float) override {}
        void onRightStick(float, float) override {}
    } receiver;
    // A screen that took the pad since keeps it.
    flow.setGamepadListener(&receiver);
    splash->Die();
    frame();
    EXPECT_FALSE(world().alive(burn));
    EXPECT_EQ(flow.receiver, &receiver);
    // The pulse died with the prompt, without a callback into either.
    frames(60);
    EXPECT_TRUE(all<SplashAnimation>().empty());
}

} // namespace
} // namespace zorva::test
