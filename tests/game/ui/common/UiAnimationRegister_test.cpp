/*
 * Checks that a register of running animations drops those that end by themselves and aborts the
 * rest, on stopAll as well as on its own destruction. Each test starts opacity fades and then asks
 * the toolkit's animation manager whether one still runs.
 */
#include "game/ui/common/UiAnimationRegister.h"

#include <memory>

#include "tb/TBWidgetsAnimationManager.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

using UiAnimationRegisterTest = UiTest;

tb::TBAnimationObject* fade(tb::TBWidget* widget, double ms) {
    auto* animation = new tb::TBWidgetAnimationOpacity(widget, 0.0f, 1.0f, false);
    tb::TBAnimationManager::StartAnimation(animation, tb::ANIMATION_CURVE_LINEAR, ms);
    return animation;
}

TEST_F(UiAnimationRegisterTest, StopAllAbortsWhatStillRunsAndEndedOnesLeaveByThemselves) {
    auto* widget = new tb::TBWidget;
    root()->AddChild(widget);
    UiAnimationRegister animations;
    animations.add(fade(widget, 50.0));
    animations.add(fade(widget, 5000.0));
    animations.add(fade(widget, 5000.0));
    EXPECT_EQ(animations.getCount(), 3);
    // Three frames are 150 ms: past the 50 ms fade, far short of the 5000 ms ones.
    frames(3);
    EXPECT_EQ(animations.getCount(), 2) << "the short one ended";
    animations.stopAll();
    EXPECT_EQ(animations.getCount(), 0);
    EXPECT_FALSE(tb::TBAnimationManager::HasAnimationsRunning());
}

TEST_F(UiAnimationRegisterTest, ItsEndStopsItsAnimations) {
    auto* widget = new tb::TBWidget;
    root()->AddChild(widget);
    {
        UiAnimationRegister animations;
        animations.add(fade(widget, 5000.0));
    }
    EXPECT_FALSE(tb::TBAnimationManager::HasAnimationsRunning());
    // The register is already gone here, so nothing may call back into it.
    frames(2);
}

} // namespace
} // namespace zorva::test
