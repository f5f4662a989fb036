/*
 * Runs a chain of fades over plain widgets, frame by frame, and follows it through each widget's
 * opacity and the number of onStep calls. The widgets are children of the root and the chain only
 * animates them, so a test can destroy either first. Whichever goes, the widgets that remain must
 * end at full opacity.
 */
#include "game/ui/common/FadeAnimationChain.h"

#include <memory>
#include <vector>

#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

class FadeAnimationChainTest : public UiTest {
protected:
    std::vector<tb::TBWidget*> widgets(int count) {
        std::vector<tb::TBWidget*> list;
        for (int i = 0; i < count; ++i) {
            auto* widget = new tb::TBWidget;
            root()->AddChild(widget);
            list.push_back(widget);
        }
        return list;
    }
};

TEST_F(FadeAnimationChainTest, FourWidgetsStepFourTimesAndEndVisible) {
    const std::vector<tb::TBWidget*> list = widgets(4);
    auto chain = std::make_unique<FadeAnimationChain>(list, 2, 100.0);
    int steps = 0;
    chain->onStep = [&] { ++steps; };
    EXPECT_FLOAT_EQ(list[3]->GetOpacity(), 0.001f);
    frames(4);
    EXPECT_EQ(steps, 1) << "the second widget started";
    EXPECT_LT(list[2]->GetOpacity(), 0.01f) << "the third waits its turn";
    frames(20);
    // Four widgets give four steps: one as each of the second, third and fourth starts, and one at
    // the end.
    EXPECT_EQ(steps, 4);
    EXPECT_FALSE(chain->isRunning());
    for (tb::TBWidget* widget : list) EXPECT_FLOAT_EQ(widget->GetOpacity(), 1.0f);
}

TEST_F(FadeAnimationChainTest, DestroyedMidwayItLeavesEveryWidgetVisible) {
    const std::vector<tb::TBWidget*> list = widgets(4);
    auto chain = std::make_unique<FadeAnimationChain>(list, 2, 100.0);
    frames(4);
    chain.reset();
    for (tb::TBWidget* widget : list) EXPECT_FLOAT_EQ(widget->GetOpacity(), 1.0f);
    EXPECT_FALSE(tb::TBAnimationManager::HasAnimationsRunning());
    // Ten more frames show that no leftover fade changes an opacity once the chain is gone.
    frames(10);
    for (tb::TBWidget* widget : list) EXPECT_FLOAT_EQ(widget->GetOpacity(), 1.0f);
}

TEST_F(FadeAnimationChainTest, AnEmptyListStartsNothingAndAWidgetGoneIsSkipped) {
    FadeAnimationChain empty({}, 0, 100.0);
    EXPECT_FALSE(empty.isRunning());
    const std::vector<tb::TBWidget*> list = widgets(3);
    FadeAnimationChain chain(list, 0, 100.0);
    // This widget goes before its turn, so the chain has to pass over it to reach list[2].
    delete list[1];
    frames(12);
    EXPECT_FLOAT_EQ(list[2]->GetOpacity(), 1.0f);
}

} // namespace
} // namespace zorva::test
