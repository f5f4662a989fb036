/*
 * Drives a HudInfoManager through its public calls and reads the outcome off the widgets it was
 * given: texts, skin, visibility, position and the input flag. SetUp builds the widget tree,
 * make() puts a manager on it, and step() moves the toolkit's animations and the manager on
 * together, so the tests count time in steps. A general banner needs an update before it appears,
 * while a warning or a new objective is checked straight after its call. All three kinds share one
 * text widget, and the tests fix their precedence: a warning beats an objective, and both beat
 * general banners.
 */
#include "game/ui/level/HudInfoManager.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "game/database/LanguageText.h"
#include "game/state/GameState.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBAnimation.h"
#include "tb/TBCore.h"
#include "tb/TBFont.h"
#include "tb/TBLayout.h"
#include "tb/TBTextField.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

// The banner's widgets as the HUD layouts have them: "inner_layout" with
// "txt_info" and "txt_objective_center", and "objective_container" with
// "txt_objective". Each step is an engine frame (which runs the toolkit's
// animations) and one banner update of the frame's 50 ms.
class HudInfoManagerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The widgets are never deleted here: AddChild hands each one to its parent, and the two
        // top ones go to root().
        container = new tb::TBWidget;
        container->SetRect(tb::TBRect(60, 40, 200, 40));
        info = new tb::TBTextField;
        info->SetID(tb::TBID("txt_info"));
        container->AddChild(info);
        center = new tb::TBTextField;
        center->SetID(tb::TBID("txt_objective_center"));
        container->AddChild(center);
        root()->AddChild(container);
        objective = new tb::TBWidget;
        // The x of 10 is the resting place that the slide-in test expects the panel to return to,
        // so the two numbers change together.
        objective->SetRect(tb::TBRect(10, 120, 150, 20));
        objectiveText = new tb::TBTextField;
        objectiveText->SetID(tb::TBID("txt_objective"));
        objective->AddChild(objectiveText);
        root()->AddChild(objective);
    }

    void TearDown() override {
        // The manager was given plain pointers to these widgets, so it goes before the base
        // teardown can take them away.
        banners.reset();
        UiTest::TearDown();
    }

    HudInfoManager& make(bool withObjectives = true) {
        // The new manager is built before the assignment destroys the old one, so for a moment
        // both hold the same widgets. Tests that need the old one gone first call banners.reset().
        // Passing false stands for a HUD that has no objective panel.
        banners = std::make_unique<HudInfoManager>(container, info, withObjectives ? objective : nullptr);
        return *banners;
    }

    void step(int count = 1) {
        for (int i = 0; i < count; ++i) {
            // The animations run before the manager's update, so an update sees a fade that ended
            // in the same step. make() must have been called, since banners is null until then.
            frame();
            banners->update(kFrameSeconds);
        }
    }

    // The last argument is the fade time in milliseconds: 800 is 16 steps of 50 ms, which the step
    // counts in the tests rely on.
    void general(const char* text, float duration) { banners->newGeneralInfo(tb::TBStr(text), duration, tb::TBID(), 800.0f); }
    // The container ignoring input serves as the outward sign of a fade-out; opacity alone would
    // not tell it from a fade-in.
    bool fadingOut() const { return container->GetIgnoreInput(); }
    bool shown() const { return container->GetVisibility() == tb::WIDGET_VISIBILITY_VISIBLE; }

    tb::TBWidget* container = nullptr;
    tb::TBWidget* info = nullptr;
    tb::TBWidget* center = nullptr;
    tb::TBWidget* objective = nullptr;
    tb::TBWidget* objectiveText = nullptr;
    std::unique_ptr<HudInfoManager> banners;
};

// The objective's size (18 units, 7 pixels on this 320-wide screen) reads
// in Latin letters; a Japanese or Korean character, many strokes in that
// height, is set no smaller than the body text (and never under 9 pixels).
TEST_F(HudInfoManagerTest, AJapaneseOrKoreanObjectiveIsNeverSetTooSmallToRead) {
    const std::uint32_t small = static_cast<std::uint32_t>(ui::dp(18));
    // Were the small size 9 or more, the Latin and the Japanese or Korean cases could expect the
    // same number and the test would prove nothing.
    ASSERT_LT(small, 9u) << "the fixture's screen is a small one";
    const std::uint32_t body = std::max<std::uint32_t>(9, tb::g_font_manager->GetDefaultFontDescription().GetSize());
    struct Case {
        const char* language;
        std::uint32_t size;
    };
    for (const Case& c : {Case{"en", small}, Case{"ru", small}, Case{"ja", body}, Case{"kr", body}}) {
        // The language has to be set before make(), because the size is chosen while the manager
        // is constructed: it is checked with no step in between.
        state->m_languageId = grelt::Id(c.language);
        tb::TBFontDescription font = objectiveText->GetCalculatedFontDescription();
        // Back to the small size for each case, since the "ja" case leaves the larger one on the
        // widget and "kr" would then pass without any change being made.
        font.SetSize(small);
        objectiveText->SetFontDescription(font);
        make();
        EXPECT_EQ(objectiveText->GetCalculatedFontDescription().GetSize(), c.size) << c.language;
        banners.reset();
    }
}

TEST_F(HudInfoManagerTest, ABannerShowsOnTheNextFrameAndFadesAfterItsDuration) {
    // With 50 ms steps, a duration of 1.0 shows on update 1 and fades 20 updates later, on update
    // 21. A duration of 0 still gets its one step on screen and fades on update 2.
    struct Case {
        float duration;
        int frameOfFade;
    };
    // The show step runs on the first update, the fade on the first update
    // whose time since then reaches the duration.
    for (const Case& c : {Case{0.0f, 2}, Case{1.0f, 21}}) {
        make();
        EXPECT_FALSE(shown());
        general("hello", c.duration);
        step();
        EXPECT_TRUE(shown()) << c.duration;
        EXPECT_EQ(textOf(info), "hello");
        EXPECT_EQ(info->GetSkinBg(), tb::TBID(HudInfoManager::kDefaultSkin));
        // Together with the step before it this stops one update short of the fade: 1 + 19 = 20
        // for the long case, 1 + 0 for the short one.
        step(c.frameOfFade - 2);
        EXPECT_FALSE(fadingOut()) << c.duration;
        step();
        EXPECT_TRUE(fadingOut()) << c.duration;
        EXPECT_TRUE(banners->isBusy()) << "until the fade has ended";
        // Twenty steps are a full second, enough for the 800 ms fade to end.
        step(20);
        EXPECT_FALSE(banners->isBusy());
    }
}

TEST_F(HudInfoManagerTest, TheSameTextTwiceShowsOnceAndAgainAfterTheBannerWent) {
    make();
    general("hello", 0.2f);
    // The banner shows on update 1 and would fade on update 5, so after three steps it is still up
    // when the same text comes again. A restart would show as a drop in opacity.
    step(3);
    const float opacity = container->GetOpacity();
    general("hello", 0.2f);
    step();
    EXPECT_GE(container->GetOpacity(), opacity) << "not started again";
    step(30);
    EXPECT_FALSE(banners->isBusy());
    general("hello", 0.2f);
    step();
    EXPECT_TRUE(banners->isBusy());
    EXPECT_FALSE(fadingOut());
}

TEST_F(HudInfoManagerTest, AQueuedBannerWaitsForTheFadeOutToEndAndTheQueueHolds21) {
    make();
    general("first", 0.1f);
    banners->enqueueGeneralInfo(tb::TBStr("second"), 1.0f);
    EXPECT_EQ(banners->getQueueSize(), 1u);
    // 0.1 s on screen and an 800 ms fade: the second waits about 0.9 s.
    step(16);
    EXPECT_EQ(textOf(info), "first");
    EXPECT_EQ(banners->getQueueSize(), 1u);
    // The first banner starts to fade on update 3 and needs about 16 more, so step 16 is still
    // inside the fade and step 24 is past it.
    step(8);
    EXPECT_EQ(textOf(info), "second");
    EXPECT_EQ(banners->getQueueSize(), 0u);
    // No step runs in this loop, so nothing leaves the queue, and the calls beyond the limit must
    // leave its size at kMaxQueued.
    for (int i = 0; i < 25; ++i) banners->enqueueGeneralInfo(tb::TBStr("more"), 1.0f);
    EXPECT_EQ(banners->getQueueSize(), HudInfoManager::kMaxQueued);
}

TEST_F(HudInfoManagerTest, UnderTheRedWarningBannersAreIgnoredAndTheQueueDrainsOneAFrame) {
    make();
    banners->showWarning(tb::TBStr("missile"));
    EXPECT_TRUE(shown());
    EXPECT_EQ(info->GetSkinBg(), tb::TBID(HudInfoManager::kWarningSkin));
    general("ignored", 1.0f);
    for (const char* text : {"a", "b", "c"}) banners->enqueueGeneralInfo(tb::TBStr(text), 1.0f);
    // Queued banners are thrown away here, not postponed: each update takes one off while the
    // warning's text stays.
    for (std::size_t left : {2u, 1u, 0u}) {
        step();
        EXPECT_EQ(banners->getQueueSize(), left);
        EXPECT_EQ(textOf(info), "missile");
    }
    banners->hideInfo();
    EXPECT_TRUE(shown()) << "the level interface clears the warning first";
    // hideInfo() has no effect while the warning flag is set, so the order is clearFlags() first,
    // then hideInfo(), which hides the banner without waiting for a step.
    banners->clearFlags();
    banners->hideInfo();
    EXPECT_FALSE(shown());
}

TEST_F(HudInfoManagerTest, AWarningDuringAnObjectiveRunsItsRemainingStepsAndEndsItsAnimations) {
    make();
    banners->objectiveCompleteAndNewObjective("Centre", "Destroy the relay");
    step(3);
    EXPECT_EQ(textOf(info), translate(tb::TBID("OBJECTIVE_COMPLETE")));
    EXPECT_TRUE(tb::TBAnimationManager::HasAnimationsRunning());
    // No step follows this call, so the checks below hold only if showWarning itself runs the
    // pending steps and ends the animations.
    banners->showWarning(tb::TBStr("missile"));
    // The pending new objective ran under the warning: only its text.
    EXPECT_EQ(textOf(objectiveText), "Destroy the relay");
    EXPECT_EQ(textOf(info), "missile");
    EXPECT_FALSE(tb::TBAnimationManager::HasAnimationsRunning());
    EXPECT_EQ(center->GetVisibility(), tb::WIDGET_VISIBILITY_INVISIBLE);
}

TEST_F(HudInfoManagerTest, ANewObjectiveSlidesThePanelInAndDropsGeneralBannersMeanwhile) {
    make();
    banners->enqueueGeneralInfo(tb::TBStr("queued"), 1.0f);
    // A new objective empties the queue as it starts, so the banner queued before it is lost and
    // does not come up later.
    banners->newObjective("Centre", "Find the beacon");
    EXPECT_EQ(banners->getQueueSize(), 0u);
    EXPECT_EQ(textOf(info), translate(tb::TBID("NEW_OBJECTIVE")));
    EXPECT_EQ(textOf(center), "Centre");
    EXPECT_EQ(textOf(objectiveText), "Find the beacon");
    EXPECT_EQ(objective->GetVisibility(), tb::WIDGET_VISIBILITY_VISIBLE);
    general("dropped", 1.0f);
    EXPECT_EQ(textOf(info), translate(tb::TBID("NEW_OBJECTIVE")));
    step(30);
    EXPECT_EQ(objective->GetRect().x, 10) << "back at its place";
    // 90 steps, or 4.5 seconds, have passed by now: the objective's sequence is over although its
    // banner is still fading.
    step(60);
    EXPECT_TRUE(fadingOut());
    EXPECT_FALSE(banners->isObjectiveBusy());
}

// Without a headline the banner is its title alone: the objective is told
// once, by the panel, and no empty box hangs under the title.
TEST_F(HudInfoManagerTest, ANewObjectiveWithoutAHeadlineShowsTheTitleAlone) {
    // The headline case runs first, so the empty one must end with a box hidden that was visible a
    // moment before.
    for (const char* headline : {"Centre", ""}) {
        SCOPED_TRACE(headline);
        make();
        banners->newObjective(headline, "Find the beacon");
        EXPECT_EQ(textOf(info), translate(tb::TBID("NEW_OBJECTIVE")));
        EXPECT_EQ(textOf(objectiveText), "Find the beacon");
        EXPECT_EQ(center->GetVisibility(),
                  *headline != '\0' ? tb::WIDGET_VISIBILITY_VISIBLE : tb::WIDGET_VISIBILITY_INVISIBLE);
        banners.reset();
    }
}

// The panel's holder fits the text before the panel slides in, around the
// place the HUD gives it: the top centre keeps its top, the middle its middle.
TEST_F(HudInfoManagerTest, ThePanelsHolderFitsItsTextAroundItsAnchor) {
    // For a holder fitted to 60 high, the expected y is 100 when it hangs from the top, 400 - 60 =
    // 340 on the bottom and 100 + 240 / 2 = 220 in the middle. Gravity with neither top nor bottom
    // counts as the middle.
    struct Case {
        const char* name;
        std::uint32_t gravity;
        int (*expectedY)(int fitted);  // of a 300-high holder at y 100
    };
    const Case cases[] = {
        {"hangs from the top", tb::WIDGET_GRAVITY_TOP, [](int) { return 100; }},
        {"stands on the bottom", tb::WIDGET_GRAVITY_BOTTOM, [](int fitted) { return 400 - fitted; }},
        {"in the middle", tb::WIDGET_GRAVITY_LEFT | tb::WIDGET_GRAVITY_RIGHT,
         [](int fitted) { return 100 + (300 - fitted) / 2; }},
    };
    root()->RemoveChild(objective);
    objective->SetGravity(tb::WIDGET_GRAVITY_LEFT | tb::WIDGET_GRAVITY_RIGHT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto holder = std::make_unique<tb::TBLayout>();
        holder->SetAxis(tb::AXIS_Y);
        holder->SetGravity(c.gravity);
        root()->AddChild(holder.get());
        holder->SetRect(tb::TBRect(0, 100, 200, 300));
        holder->AddChild(objective);
        make();
        banners->newObjective("Centre", "Find the beacon");
        const int fitted = holder->GetRect().h;
        EXPECT_GT(fitted, 0);
        EXPECT_LT(fitted, 300);
        EXPECT_EQ(holder->GetRect().y, c.expectedY(fitted));
        banners.reset();
        // A widget deletes its children, so the shared objective is taken out before the holder
        // goes, and the holder leaves root() before its unique_ptr frees it.
        holder->RemoveChild(objective);
        root()->RemoveChild(holder.get());
    }
    // Back under root(), which owns it again for the teardown.
    root()->AddChild(objective);
}

TEST_F(HudInfoManagerTest, WithoutAnObjectivePanelTheObjectiveCallsShowNothing) {
    make(false);
    banners->newObjective("Centre", "Find the beacon");
    banners->objectiveCompleteAndNewObjective("Centre", "Next");
    // Three seconds of steps, so that a banner merely delayed would be caught as well.
    step(60);
    EXPECT_FALSE(shown());
    EXPECT_EQ(textOf(objectiveText), "");
    EXPECT_FALSE(banners->isObjectiveBusy());
}

} // namespace
} // namespace zorva::test
