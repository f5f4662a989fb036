/*
 * Drives the respawn sequence after the loss of the player's ship through its phases WRECK,
 * COUNTDOWN and DONE. Building the sequence already takes over the camera and the interface;
 * repeated updates then move it on, and reaching DONE gives both back and shows the ship at its
 * respawn position. The tests cover the timing, the layout of the countdown widget, a run without
 * a countdown and an early end through finishNow. They call update themselves, so the step of 0.05
 * s alone decides how the phases advance.
 */
#include "game/level/PlayerRespawnSequence.h"

#include <functional>
#include <string>

#include "engine/gui/GuiManager.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/level/LookAtCamera.h"
#include "game/ui/level/LevelUi.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

using PlayerRespawnSequenceTest = LevelTest;

TEST_F(PlayerRespawnSequenceTest, AThreeSecondRespawnShowsTwoFirstAndEndsAboutFourSecondsAfterTheLoss) {
    startLevelGame();
    LevelScene* scene = play("ss_flamy_battle_1");
    ASSERT_NE(scene, nullptr);
    grelt::World& world = *grelt::svc().world();
    const grelt::Entity player = scene->getPlayer();
    FreehuntRespawnParams params;
    params.respawnPosition = glm::vec3(10, 20, 30);
    params.respawnOrientation = glm::vec3(0, 90, 0);
    params.respawnTime = 3.0f;
    PlayerRespawnSequence respawn(scene->getWorld(), player, scene->getUi(), params);
    // No update has run yet: the constructor itself must swap the camera and switch the interface
    // off.
    EXPECT_NE(dynamic_cast<LookAtCamera*>(world.getCamera().get()), nullptr);
    EXPECT_FALSE(scene->getUi()->isUiVisible());
    EXPECT_FALSE(scene->getUi()->controlsEnabled);

    const float dt = 0.05f;
    float elapsed = 0.0f;
    std::string firstShown;
    // Ten seconds is well beyond the expected four, so a sequence that gets stuck fails the checks
    // below instead of hanging.
    while (respawn.getPhase() != PlayerRespawnSequence::DONE && elapsed < 10.0f) {
        respawn.update(dt);
        elapsed += dt;
        // The widget does not exist while the wreck burns, so it is looked for after each update
        // and the first text found is kept. The ship must still be hidden at that moment.
        if (firstShown.empty() && respawn.getWidget() != nullptr) {
            firstShown = textOf(respawn.getWidget()->GetWidgetByID(tb::TBID("txt_secs_left")));
            EXPECT_FALSE(world.staticMesh<grelt::StaticMeshComponentProcessor>().isVisible(player));
        }
    }
    EXPECT_EQ(firstShown, "2");
    // About 1 s of wreck plus the 3 s respawn time gives 4 s; the two steps of tolerance, 0.1 s,
    // allow for phases that change only at an update.
    EXPECT_NEAR(elapsed, 4.0f, 2 * dt);
    EXPECT_EQ(world.getCamera(), scene->getPlayerCamera());
    EXPECT_TRUE(scene->getUi()->isUiVisible());
    EXPECT_TRUE(scene->getUi()->controlsEnabled);
    EXPECT_TRUE(world.staticMesh<grelt::StaticMeshComponentProcessor>().isVisible(player));
    const glm::vec3 at = world.sceneGraph<grelt::SceneGraphComponentProcessor>().getWorldPosition(player);
    EXPECT_NEAR(glm::length(at - params.respawnPosition), 0.0f, 1e-3f);
}

// The countdown is drawn: its words and its number each get a place of
// their own, inside the screen, the whole centred on it.
TEST_F(PlayerRespawnSequenceTest, TheCountdownShowsItsWordsAndNumberInTheMiddleOfTheScreen) {
    startLevelGame();
    LevelScene* scene = play("ss_flamy_battle_1");
    ASSERT_NE(scene, nullptr);
    FreehuntRespawnParams params;
    params.respawnTime = 3.0f;
    PlayerRespawnSequence respawn(scene->getWorld(), scene->getPlayer(), scene->getUi(), params);
    while (respawn.getWidget() == nullptr && respawn.getPhase() != PlayerRespawnSequence::DONE) respawn.update(0.05f);
    tb::TBWidget* widget = respawn.getWidget();
    ASSERT_NE(widget, nullptr);
    // The rectangles are read only after a frame has run with the widget in place, so that its
    // layout can settle.
    frames(1);
    tb::TBWidget* root = grelt::svc().guiManager().getRoot();
    const tb::TBRect screen(0, 0, root->GetRect().w, root->GetRect().h);
    const auto onScreen = [](tb::TBWidget* shown) {
        int x = 0;
        int y = 0;
        // GetRect is relative to the parent, so the widget's own origin (0, 0) is converted to
        // root coordinates to compare widgets at different depths.
        shown->ConvertToRoot(x, y);
        return tb::TBRect(x, y, shown->GetRect().w, shown->GetRect().h);
    };
    int texts = 0;
    // The walk calls itself for the children, which needs a named std::function captured by
    // reference; a lambda held in auto could not refer to itself here.
    const std::function<void(tb::TBWidget*)> look = [&](tb::TBWidget* shown) {
        if (!shown->GetText().IsEmpty()) {
            ++texts;
            const tb::TBRect at = onScreen(shown);
            EXPECT_TRUE(shown->GetVisibilityCombined()) << shown->GetText().CStr();
            EXPECT_GT(at.w, 0) << shown->GetText().CStr();
            EXPECT_GT(at.h, 0) << shown->GetText().CStr();
            // Clip returns the overlap with the screen, which equals the rectangle only if it lies
            // wholly inside. One at x = -5 with width 50 would come back as x = 0, width 45, and
            // fail.
            EXPECT_TRUE(at.Clip(screen) == at) << shown->GetText().CStr();
        }
        for (tb::TBWidget* child = shown->GetFirstChild(); child != nullptr; child = child->GetNext()) look(child);
    };
    look(widget);
    EXPECT_EQ(texts, 2) << "the words and the number";
    const tb::TBRect whole = onScreen(widget);
    // Integer halves drop the odd pixel (201 / 2 is 100), so the centres may differ by one.
    EXPECT_NEAR(whole.x + whole.w / 2, screen.w / 2, 1);
    EXPECT_NEAR(whole.y + whole.h / 2, screen.h / 2, 1);
}

TEST_F(PlayerRespawnSequenceTest, ARespawnTimeOfZeroEndsWithTheFlame) {
    startLevelGame();
    LevelScene* scene = play("ss_flamy_battle_1");
    ASSERT_NE(scene, nullptr);
    // The default parameters are used unchanged. The loop leaves at the first phase other than
    // WRECK, which must already be DONE, so no countdown comes between.
    PlayerRespawnSequence respawn(scene->getWorld(), scene->getPlayer(), scene->getUi(), FreehuntRespawnParams{});
    int updates = 0;
    while (respawn.getPhase() == PlayerRespawnSequence::WRECK) {
        respawn.update(0.05f);
        ++updates;
    }
    EXPECT_EQ(respawn.getPhase(), PlayerRespawnSequence::DONE);
    // Twenty updates of 0.05 s are the one second of burning wreck that also precedes a countdown.
    EXPECT_NEAR(updates, 20, 1);
}

// The mission can end while the ship is away, with its wreck still burning
// (no countdown yet) or during the countdown: either way the ship is back at
// once, shown, with the player's camera and interface, and nothing of the
// countdown stays on the screen.
TEST_F(PlayerRespawnSequenceTest, AMissionEndingWhileTheShipIsAwayBringsItBackAtOnceInEitherPhase) {
    startLevelGame();
    LevelScene* scene = play("ss_flamy_battle_1");
    ASSERT_NE(scene, nullptr);
    grelt::World& world = *grelt::svc().world();
    const grelt::Entity player = scene->getPlayer();
    // Both passes use the same scene and player, so the second one also relies on the first having
    // given everything back.
    for (const int phase : {int(PlayerRespawnSequence::WRECK), int(PlayerRespawnSequence::COUNTDOWN)}) {
        SCOPED_TRACE(phase);
        FreehuntRespawnParams params;
        params.respawnTime = 3.0f;
        PlayerRespawnSequence respawn(scene->getWorld(), player, scene->getUi(), params);
        // A new sequence is already in WRECK, so the first pass makes no update; COUNTDOWN is
        // reached after about 20.
        for (int i = 0; i < 200 && respawn.getPhase() != phase; ++i) respawn.update(0.05f);
        ASSERT_EQ(respawn.getPhase(), phase);
        respawn.finishNow();
        EXPECT_TRUE(respawn.isDone());
        // A dying widget can still exist while it animates out, so either no widget or one marked
        // as dying is accepted.
        EXPECT_TRUE(respawn.getWidget() == nullptr || respawn.getWidget()->GetIsDying());
        EXPECT_EQ(world.getCamera(), scene->getPlayerCamera());
        EXPECT_TRUE(scene->getUi()->isUiVisible());
        EXPECT_TRUE(world.staticMesh<grelt::StaticMeshComponentProcessor>().isVisible(player));
        // Finishing a second time must change nothing: the sequence stays done.
        respawn.finishNow();
        EXPECT_TRUE(respawn.isDone());
    }
}

} // namespace
} // namespace zorva::test
