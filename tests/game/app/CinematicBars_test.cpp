/*
 * Checks the two bars that slide in from the top and bottom of the screen, and the prompt that
 * goes with them. The bars are sprite entities in the world, moved by show(), hide() and update();
 * the prompt is a GUI widget. With tap-to-continue on, a first tap reveals the prompt and a second
 * calls back. Taps go through the engine's input, so the bars must be updated before the frame
 * ends.
 */
#include "game/app/CinematicBars.h"

#include <gtest/gtest.h>

#include "engine/gui/GuiManager.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "tb/TBWidget.h"
#include "tests/game/app/EngineFixture.h"

namespace zorva::utils {
namespace {

// A 1000 x 400 screen: bars 34 pixels high.
class CinematicBarsTest : public test::EngineTest {
protected:
    void SetUp() override { startEngine(1000, 400); }

    static glm::vec3 at(grelt::Entity bar) {
        return world().sceneGraph<grelt::SceneGraphComponentProcessor>().getLocalPosition(bar);
    }

    // A tap of the first finger, released in the next frame.
    void tap() {
        input().onTouch(1, 500, 200, grelt::InputManager::kTouchBegan);
        frame();
        // No frame() follows here: the release has to be still fresh when the bars are updated, so
        // the caller runs releaseFrame() or update() next.
        input().onTouch(1, 500, 200, grelt::InputManager::kTouchEnded);
    }

    // The frame in which the tap's release is seen: input first, then the
    // bars' update, then the engine's end of frame.
    void releaseFrame(CinematicBars& bars) { bars.update(0.0f); frame(); }
};

TEST_F(CinematicBarsTest, BarsWaitOffScreenAndSlideInAndOutInHalfASecond) {
    CinematicBars bars(world());
    const auto& sprites = world().sprite2d<grelt::Sprite2DComponentProcessor>();
    EXPECT_NEAR(sprites.getSize(bars.getTopBar()).x, 1000.0f, 1e-3f);
    EXPECT_NEAR(sprites.getSize(bars.getTopBar()).y, 34.0f, 1e-3f);
    // Positions are those of a bar's upper edge, with y growing downwards: the top bar slides from
    // -34 to 0, the bottom one from 400 to 400 - 34 = 366.
    EXPECT_EQ(at(bars.getTopBar()), glm::vec3(0.0f, -34.0f, 0.0f));
    EXPECT_EQ(at(bars.getBottomBar()), glm::vec3(0.0f, 400.0f, 0.0f));

    bars.show();
    bars.update(0.25f);
    // The slide is linear: 0.25 of 0.5 s is half of 34 pixels.
    EXPECT_NEAR(at(bars.getTopBar()).y, -17.0f, 1e-3f);
    EXPECT_NEAR(at(bars.getBottomBar()).y, 383.0f, 1e-3f);
    bars.update(0.25f);
    EXPECT_EQ(at(bars.getTopBar()), glm::vec3(0.0f));
    EXPECT_NEAR(at(bars.getBottomBar()).y, 366.0f, 1e-3f);

    // Showing again while sliding out restarts from the hidden positions.
    bars.hide();
    bars.update(0.25f);
    EXPECT_NEAR(at(bars.getTopBar()).y, -17.0f, 1e-3f);
    bars.show();
    bars.update(0.1f);
    // The bar was at -17 when show() was called. Starting over at -34, 0.1 s is a fifth of the
    // way, which gives -27.2.
    EXPECT_NEAR(at(bars.getTopBar()).y, -34.0f + 0.2f * 34.0f, 1e-3f);
}

TEST_F(CinematicBarsTest, AFirstTapShowsThePromptAndASecondOneContinues) {
    CinematicBars bars(world());
    int taps = 0;
    bars.setOnTap([&] { ++taps; });
    bars.setTapToContinue(true);
    bars.show();
    tb::TBWidget* prompt = bars.getPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->GetParent(), grelt::svc().guiManager().getRoot());
    EXPECT_EQ(prompt->GetVisibility(), tb::WIDGET_VISIBILITY_INVISIBLE);

    tap();
    releaseFrame(bars);
    EXPECT_EQ(prompt->GetVisibility(), tb::WIDGET_VISIBILITY_VISIBLE);
    EXPECT_EQ(taps, 0);
    bars.update(0.0f);  // the same release is not seen twice
    tap();
    releaseFrame(bars);
    EXPECT_EQ(taps, 1);

    bars.hide();
    EXPECT_EQ(prompt->GetVisibility(), tb::WIDGET_VISIBILITY_INVISIBLE);
    // A tap after hide() must neither bring the prompt back nor call back again.
    tap();
    releaseFrame(bars);
    EXPECT_EQ(prompt->GetVisibility(), tb::WIDGET_VISIBILITY_INVISIBLE);
    EXPECT_EQ(taps, 1);
}

TEST_F(CinematicBarsTest, WithoutTapToContinueTapsDoNothing) {
    CinematicBars bars(world());
    int taps = 0;
    bars.setOnTap([&] { ++taps; });
    // Two taps, because the first would only reveal the prompt even if the mode were on.
    tap();
    releaseFrame(bars);
    tap();
    releaseFrame(bars);
    EXPECT_EQ(bars.getPrompt()->GetVisibility(), tb::WIDGET_VISIBILITY_INVISIBLE);
    EXPECT_EQ(taps, 0);
}

TEST_F(CinematicBarsTest, TheCallbackMayDeleteTheBars) {
    auto bars = std::make_unique<CinematicBars>(world());
    bars->setTapToContinue(true);
    // The second tap destroys the bars inside their own update, so update must not use any member
    // after the callback returns.
    bars->setOnTap([&] { bars.reset(); });
    tap();
    releaseFrame(*bars);
    tap();
    bars->update(0.0f);
    EXPECT_EQ(bars, nullptr);
}

TEST_F(CinematicBarsTest, DeletingTheBarsRemovesTheirSpritesAndPrompt) {
    const std::int32_t before = world().getEntitiesCount();
    // Becomes null when the widget is deleted, where a plain pointer would dangle.
    tb::TBWidgetSafePointer prompt;
    {
        CinematicBars bars(world());
        prompt.Set(bars.getPrompt());
        // Only the two bars are entities; the prompt isn't counted here.
        EXPECT_EQ(world().getEntitiesCount(), before + 2);
    }
    EXPECT_EQ(world().getEntitiesCount(), before);
    frame();  // the GUI deletes dying widgets in its update
    EXPECT_EQ(prompt.Get(), nullptr);
}

} // namespace
} // namespace zorva::utils
