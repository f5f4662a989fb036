#include "game/ui/common/SpeedControlTutorialAnimation.h"

#include <cmath>

#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

using SpeedControlTutorialAnimationTest = UiTest;

SpeedControlTutorialAnimation* openLesson() {
    for (tb::TBWidget* child = grelt::svc().guiManager().getRoot()->GetFirstChild(); child != nullptr;
         child = child->GetNext()) {
        if (auto* lesson = dynamic_cast<SpeedControlTutorialAnimation*>(child)) return lesson;
    }
    return nullptr;
}

TEST_F(SpeedControlTutorialAnimationTest, ATouchInTheFirstSecondIsIgnoredTheNextClosesItAtTheEnginesNextUpdate) {
    int closed = 0;
    auto* lesson = new SpeedControlTutorialAnimation;
    lesson->onClosed = [&] { ++closed; };
    ASSERT_EQ(openLesson(), lesson);
    tap(kWidth / 2, kHeight / 2);
    frames(18);  // 0.9 s
    tap(kWidth / 2, kHeight / 2);
    frames(1);
    EXPECT_EQ(openLesson(), lesson) << "still deaf at 0.95 s";
    EXPECT_FALSE(lesson->isClosing());

    frames(2);  // past a second
    tap(10, 10);
    EXPECT_TRUE(lesson->isClosing());
    EXPECT_EQ(openLesson(), lesson) << "it goes at the next update, not inside the touch";
    EXPECT_EQ(closed, 0);
    tap(10, 10);  // while closing: nothing more
    frames(2);  // the engine's queue takes it in at one update and runs it at the next
    EXPECT_EQ(openLesson(), nullptr);
    EXPECT_EQ(closed, 1);
    frames(3);
    EXPECT_EQ(closed, 1);
}

// The desktop's lesson says to turn the mouse wheel: a turn closes it. A
// click closes it as the button comes up, so that the game, going on, finds
// the button up and fires nothing; none of it goes past the lesson.
TEST_F(SpeedControlTutorialAnimationTest, TheWheelClosesItAndAClickClosesItOnReleaseAndNeitherGoesFurther) {
    struct Case {
        const char* what;
        bool wheel;
    };
    for (const Case c : {Case{"a turn of the wheel", true}, Case{"a click", false}}) {
        SCOPED_TRACE(c.what);
        int closed = 0;
        auto* lesson = new SpeedControlTutorialAnimation(SpeedControlTutorialAnimation::kWheelLayout);
        lesson->onClosed = [&] { ++closed; };
        EXPECT_TRUE(root()->InvokeWheel(kWidth / 2, kHeight / 2, 0, -1, tb::TB_MODIFIER_NONE)) << "taken, even while deaf";
        // A button already down as the lesson came, let go after its first
        // second: no click of the lesson's.
        EXPECT_TRUE(root()->InvokePointerDown(kWidth / 2, kHeight / 2, 1, tb::TB_MODIFIER_NONE, false));
        frames(21);
        EXPECT_TRUE(root()->InvokePointerUp(kWidth / 2, kHeight / 2, tb::TB_MODIFIER_NONE, false));
        EXPECT_FALSE(lesson->isClosing());
        if (c.wheel) {
            EXPECT_TRUE(root()->InvokeWheel(kWidth / 2, kHeight / 2, 0, 1, tb::TB_MODIFIER_NONE));
        } else {
            EXPECT_TRUE(root()->InvokePointerDown(kWidth / 2, kHeight / 2, 1, tb::TB_MODIFIER_NONE, false));
            EXPECT_FALSE(lesson->isClosing()) << "held: the lesson waits for the button to come up";
            EXPECT_TRUE(root()->InvokePointerUp(kWidth / 2, kHeight / 2, tb::TB_MODIFIER_NONE, false));
        }
        EXPECT_TRUE(lesson->isClosing());
        frames(2);
        EXPECT_EQ(openLesson(), nullptr);
        EXPECT_EQ(closed, 1);
    }
}

// Both layouts, the finger's and the mouse wheel's, run the same cycle: the
// panel slides in from the left; the finger is pressed down onto the centre
// (0.4 s), dragged down to 1.7 times its height on the screen (1 s), faded
// out (1 s), and pressed again, for as long as the lesson is up.
TEST_F(SpeedControlTutorialAnimationTest, TheFingerPressesDragsAndLiftsInACycleWhileThePanelSlidesIn) {
    for (const char* layout : {SpeedControlTutorialAnimation::kLayout, SpeedControlTutorialAnimation::kWheelLayout}) {
        SCOPED_TRACE(layout);
        auto* lesson = new SpeedControlTutorialAnimation(layout);
        // Frames of 50 ms until the finger is in the phase; -1 when it does
        // not come within two seconds.
        const auto framesUntil = [this, lesson](int phase) {
            for (int count = 1; count <= 40; ++count) {
                frames(1);
                if (lesson->getPhase() == phase) return count;
            }
            return -1;
        };
        tb::TBWidget* finger = lesson->getFinger();
        tb::TBWidget* panel = lesson->GetWidgetByID(tb::TBID("tutorial_rect"));
        ASSERT_NE(finger, nullptr);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(lesson->GetRect(), tb::TBRect(0, 0, kWidth, kHeight));
        EXPECT_LT(panel->GetRect().x + panel->GetRect().w, 1) << "the panel starts off the screen to the left";
        const int restW = lesson->getFingerRest().w;
        const int restH = lesson->getFingerRest().h;
        ASSERT_GT(restW, 0);
        ASSERT_GT(restH, 0);
        EXPECT_EQ(lesson->getPhase(), SpeedControlTutorialAnimation::PRESS);

        const int press = framesUntil(SpeedControlTutorialAnimation::DRAG);
        EXPECT_GE(press, 8);
        EXPECT_LE(press, 10);
        const tb::TBRect pressed = finger->GetRect();
        EXPECT_EQ(pressed, tb::TBRect(kWidth / 2 - restW / 2, kHeight / 2 - restH / 2, restW, restH));
        EXPECT_GT(finger->GetOpacity(), 0.99f);
        frames(2);
        EXPECT_GE(panel->GetRect().x, 0) << "slid in";

        const int drag = framesUntil(SpeedControlTutorialAnimation::LIFT) + 2;
        EXPECT_GE(drag, 20);
        EXPECT_LE(drag, 22);
        EXPECT_EQ(finger->GetRect(), tb::TBRect(pressed.x, static_cast<int>(1.7f * static_cast<float>(pressed.y)),
                                                 restW, restH));

        const int lift = framesUntil(SpeedControlTutorialAnimation::PRESS);
        EXPECT_GE(lift, 20);
        EXPECT_LE(lift, 22);
        EXPECT_LT(finger->GetOpacity(), 0.01f) << "lifted out of sight";
        ASSERT_GT(framesUntil(SpeedControlTutorialAnimation::DRAG), 0) << "round again";
        EXPECT_EQ(finger->GetRect(), pressed);
        lesson->Die();
        frames(1);
    }
}

// A lesson that goes while its finger moves takes the finger's animation
// along with it, and nothing calls back into it afterwards.
TEST_F(SpeedControlTutorialAnimationTest, ClosingMidStrokeEndsTheCycle) {
    int closed = 0;
    auto* lesson = new SpeedControlTutorialAnimation;
    lesson->onClosed = [&] { ++closed; };
    frames(12);  // dragging
    ASSERT_EQ(lesson->getPhase(), SpeedControlTutorialAnimation::DRAG);
    lesson->Die();
    frames(40);
    EXPECT_EQ(openLesson(), nullptr);
    EXPECT_EQ(closed, 1);
}

} // namespace
} // namespace zorva::test
