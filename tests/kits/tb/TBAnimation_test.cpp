/*
 * Drives the animation manager with the fixture's hand-moved clock and checks what animations do
 * to widgets and report to listeners. A test starts an animation, advances the clock and calls
 * TBAnimationManager::Update, since progress is applied only in that call. Animations end by
 * running out, by being aborted or by their widget being deleted, and the listener's stop call
 * tells the first from the others. The manager disposes of an ended animation, so the tests don't
 * delete any themselves.
 */
#include "tb/TBAnimation.h"

#include <gtest/gtest.h>

#include <new>

#include "TBCoreFixture.h"
#include "tb/TBWidgetsAnimationManager.h"

using namespace tb;
using tbtest::TBCoreFixture;

namespace {

TEST(TBAnimationCurve, SampleValues) {
    struct Case { ANIMATION_CURVE c; float p; float v; };
    // The expected values fit p cubed for speeding up, 1 - (1 - p) cubed for slowing down and p *
    // p * (3 - 2p) for the Bezier curve: 0.0625 * 2.5 = 0.15625. The last two cases lie outside 0
    // to 1 and must be clamped to the nearer end.
    for (Case k : {Case{ANIMATION_CURVE_LINEAR, 0.25f, 0.25f}, Case{ANIMATION_CURVE_SLOW_DOWN, 0.5f, 0.875f},
                   Case{ANIMATION_CURVE_SPEED_UP, 0.5f, 0.125f}, Case{ANIMATION_CURVE_BEZIER, 0.25f, 0.15625f},
                   Case{ANIMATION_CURVE_SMOOTH, 0.5f, 0.5f}, Case{ANIMATION_CURVE_SMOOTH, 1.0f, 1.0f},
                   Case{ANIMATION_CURVE_SLOW_DOWN, 2.0f, 1.0f}, Case{ANIMATION_CURVE_SPEED_UP, -1.0f, 0.0f}})
        EXPECT_FLOAT_EQ(tb_animation_curve(k.c, k.p), k.v) << k.c << " " << k.p;
}

// Counts the calls rather than noting that they came, so a stop reported twice would show.
struct StopLog : TBAnimationListener {
    int starts = 0, stops = 0;
    bool aborted = false;
    float last = -1;
    void OnAnimationStart(TBAnimationObject*) override { ++starts; }
    void OnAnimationUpdate(TBAnimationObject*, float p) override { last = p; }
    void OnAnimationStop(TBAnimationObject*, bool a) override { ++stops; aborted = a; }
};

class AnimationTest : public TBCoreFixture {};

TEST_F(AnimationTest, OpacityTimedFromFirstUpdateAndDiesAtEnd) {
    auto* w = new TBWidget();
    root.AddChild(w);
    TBWidgetSafePointer safe(w);
    auto* anim = new TBWidgetAnimationOpacity(w, 0.001f, 1.0f, false);
    StopLog log;
    anim->AddListener(&log);
    TBAnimationManager::StartAnimation(anim, ANIMATION_CURVE_SLOW_DOWN, 250, ANIMATION_TIME_FIRST_UPDATE);
    EXPECT_EQ(log.starts, 1);
    // Starting already applies the source value, before any update.
    EXPECT_FLOAT_EQ(w->GetOpacity(), 0.001f);
    clock.Advance(1000);  // time before the first update does not count
    TBAnimationManager::Update();
    EXPECT_FLOAT_EQ(w->GetOpacity(), 0.001f);
    clock.Advance(125);
    TBAnimationManager::Update();
    // 125 of 250 ms is a progress of 0.5, which the slow-down curve turns into 0.875.
    EXPECT_NEAR(w->GetOpacity(), 0.001f + 0.999f * 0.875f, 1e-5);
    EXPECT_TRUE(TBWidgetsAnimationManager::HasAnimationsRunning(w));
    clock.Advance(125);
    TBAnimationManager::Update();
    EXPECT_FLOAT_EQ(w->GetOpacity(), 1.0f);
    EXPECT_EQ(log.stops, 1);
    EXPECT_FALSE(log.aborted);
    EXPECT_FALSE(TBAnimationManager::HasAnimationsRunning());
    EXPECT_EQ(safe.Get(), w);

    // The last argument asks for the widget to be deleted when the fade completes. From then on w
    // dangles, so only the safe pointer may be consulted.
    auto* fade = new TBWidgetAnimationOpacity(w, 1.0f, 0.001f, true);
    // Timing begins at this call, so a single update 100 ms later is enough to finish the fade.
    TBAnimationManager::StartAnimation(fade, ANIMATION_CURVE_LINEAR, 100, ANIMATION_TIME_IMMEDIATELY);
    clock.Advance(100);
    TBAnimationManager::Update();
    EXPECT_EQ(safe.Get(), nullptr);  // died at the end
}

TEST_F(AnimationTest, AbortStopsWithAbortedAndKeepsWidget) {
    auto* w = new TBWidget();
    root.AddChild(w);
    TBWidgetSafePointer safe(w);
    auto* fade = new TBWidgetAnimationOpacity(w, 1.0f, 0.001f, true);
    StopLog log;
    fade->AddListener(&log);
    TBAnimationManager::StartAnimation(fade, ANIMATION_CURVE_SLOW_DOWN, 200);
    TBAnimationManager::Update();
    clock.Advance(50);
    TBAnimationManager::Update();
    // At 50 of 200 ms the curve gives 1 - 0.75 cubed, about 0.58, so the opacity is near 0.42.
    // Aborting must leave it there, neither jumping to the end nor going back.
    float mid = w->GetOpacity();
    TBWidgetsAnimationManager::AbortAnimations(w);
    EXPECT_EQ(log.stops, 1);
    EXPECT_TRUE(log.aborted);
    // The fade was to delete the widget at its end, but an aborted fade must not.
    EXPECT_EQ(safe.Get(), w);
    EXPECT_FLOAT_EQ(w->GetOpacity(), mid);
    EXPECT_FALSE(TBWidgetsAnimationManager::HasAnimationsRunning(w));
}

TEST_F(AnimationTest, RectAnimationsAndDeltaMode) {
    auto* w = new TBWidget();
    root.AddChild(w);
    w->SetRect(TBRect(100, 300, 200, 100));
    TBRect to = w->GetRect();
    auto* slide = new TBWidgetAnimationRect(w, TBRect(100, 700, 200, 100), to);
    TBAnimationManager::StartAnimation(slide, ANIMATION_CURVE_LINEAR, 100);
    EXPECT_EQ(w->GetRect(), TBRect(100, 700, 200, 100));
    TBAnimationManager::Update();
    clock.Advance(50);
    TBAnimationManager::Update();
    // Half way from y 700 to y 300 is 500; the other sides are equal in both rectangles and stay
    // put.
    EXPECT_EQ(w->GetRect(), TBRect(100, 500, 200, 100));
    clock.Advance(50);
    TBAnimationManager::Update();
    EXPECT_EQ(w->GetRect(), to);

    // Grow from the centre, as a pop-up does.
    w->SetRect(TBRect(200, 350, 0, 0));
    // The rectangle given here is a change, not a place: the widget's 200, 350, 0, 0 plus -100,
    // -50, 200, 100 ends at 100, 300, 200, 100.
    TBAnimationManager::StartAnimation(new TBWidgetAnimationRect(w, TBRect(-100, -50, 200, 100), TBWidgetAnimationRect::MODE_DELTA_IN),
                                       ANIMATION_CURVE_LINEAR, 100);
    TBAnimationManager::Update();
    clock.Advance(100);
    TBAnimationManager::Update();
    EXPECT_EQ(w->GetRect(), TBRect(100, 300, 200, 100));
}

TEST_F(AnimationTest, DeletingWidgetAbortsItsAnimations) {
    auto* w = new TBWidget();
    root.AddChild(w);
    StopLog log;
    auto* a = new TBWidgetAnimationOpacity(w, 0.0f, 1.0f, false);
    a->AddListener(&log);
    TBAnimationManager::StartAnimation(a, ANIMATION_CURVE_LINEAR, 100);
    // The animation still points at the widget, so the deletion has to end it at once rather than
    // leave it for the next update.
    delete w;
    EXPECT_EQ(log.stops, 1);
    EXPECT_TRUE(log.aborted);
    EXPECT_FALSE(TBAnimationManager::HasAnimationsRunning());
    clock.Advance(200);
    TBAnimationManager::Update();  // nothing left to touch the deleted widget
}

// The stop callback removes a second animation while the manager is walking its list, so the walk
// must survive entries other than the current one disappearing.
TEST_F(AnimationTest, ListenerMayAbortAnotherAnimationDuringUpdate) {
    auto* w = new TBWidget();
    root.AddChild(w);
    auto* a = new TBWidgetAnimationOpacity(w, 0.0f, 1.0f, false);
    auto* b = new TBWidgetAnimationRect(w, TBRect(0, 0, 1, 1), TBRect(0, 0, 10, 10));
    struct Aborter : TBAnimationListener {
        TBAnimationObject* victim;
        void OnAnimationStop(TBAnimationObject*, bool) override { TBAnimationManager::AbortAnimation(victim); }
    } aborter;
    aborter.victim = b;
    a->AddListener(&aborter);
    // A duration of 0 finishes this animation in the first update, while the other still has its
    // 100 ms to run.
    TBAnimationManager::StartAnimation(a, ANIMATION_CURVE_LINEAR, 0, ANIMATION_TIME_IMMEDIATELY);
    TBAnimationManager::StartAnimation(b, ANIMATION_CURVE_LINEAR, 100, ANIMATION_TIME_IMMEDIATELY);
    TBAnimationManager::Update();
    EXPECT_FALSE(TBAnimationManager::HasAnimationsRunning());
}

// An animation whose stop fails in a listener (out of memory) has ended
// all the same: it runs no more and is deleted, the failure going on.
TEST_F(AnimationTest, AnAnimationWhoseStopFailsEndsAllTheSame) {
    // Sets an outside flag from its destructor, so the test can learn of the deletion without
    // touching the freed object.
    struct Counted : TBAnimationObject {
        bool* deleted;
        explicit Counted(bool* flag) : deleted(flag) {}
        ~Counted() override { *deleted = true; }
    };
    struct Failing : TBAnimationListener {
        void OnAnimationStop(TBAnimationObject*, bool) override { throw std::bad_alloc(); }
    } failing;
    bool deleted = false;
    auto* animation = new Counted(&deleted);
    animation->AddListener(&failing);
    TBAnimationManager::StartAnimation(animation, ANIMATION_CURVE_LINEAR, 10, ANIMATION_TIME_IMMEDIATELY);
    // 20 ms is past the 10 ms duration, so the next update reaches the stop and the throwing
    // listener.
    clock.Advance(20);
    EXPECT_THROW(TBAnimationManager::Update(), std::bad_alloc);
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(TBAnimationManager::HasAnimationsRunning());
    // Had the animation stayed in the list, its listener could throw again here and fail the test.
    TBAnimationManager::Update();
}

}  // namespace
