/*
 * Drives the loot box show through a real hangar scene and checks what it changes and what it
 * gives back. A box starts either from a reward passed straight to the scene or from a tap on the
 * HUD's gift button; frames or one direct update then run its stages until the reward window
 * opens. The show borrows input, the HUD, gravity, the light and the camera, so the tests read
 * these from the engine's services before and after. Tapping the collect button ends it, and the
 * scene then has no loot box.
 */
#include "game/scenes/LootBoxAnimation.h"

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/world/Light.h"
#include "engine/world/World.h"
#include "game/app/ArcballCamera.h"
#include "game/app/GameWorlds.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/ui/hangar/HangarHud.h"
#include "game/ui/hangar/HangarUi.h"
#include "tests/game/scenes/HangarFixture.h"
#include "tests/game/state/ProgressFixture.h"

namespace zorva::test {
namespace {

class LootBoxTest : public HangarTest {
protected:
    // Read from the Bullet world itself, so a before and after comparison sees what the simulation
    // really uses.
    static glm::vec3 gravity() {
        const btVector3 g = grelt::svc().world()->physics().getPhysicsWorld()->getGravity();
        return {g.x(), g.y(), g.z()};
    }
    static glm::vec3 lightDirection() {
        return grelt::svc().world()->getRenderingParams().getLightByName(grelt::Id("light1"))->direction;
    }
    // A HUD missing from the tree counts as not shown, the same as a hidden one.
    static bool hudShown() {
        tb::TBWidget* hud = root()->GetWidgetByID(tb::TBID("layout_hud_main"));
        return hud != nullptr && hud->GetVisibility() == tb::WIDGET_VISIBILITY_VISIBLE;
    }
    static bool inputOn() { return grelt::svc().inputManager().isEnabled(); }
    // The daily gift as the player claims it: through the HUD's button.
    void claimGift() {
        // The clock starts at 0 and has to be moved before the tap, because the claim is made at
        // the time it shows.
        clock.now = 1'700'000'000;
        tapOn(root()->GetWidgetByID(tb::TBID("btn_gift")));
        ASSERT_NE(scene->getLootBox(), nullptr);
    }
    static tb::TBWidget* collectButton() { return root()->GetWidgetByID(tb::TBID("btn_collect")); }

    testing::TestProgressServices clock{installed, 0};
};

TEST_F(LootBoxTest, OneLongFrameRunsEveryStageInOrderAndOpensTheWindow) {
    start();
    frames(2);
    DailyRewardData reward;
    reward.m_softCurrency = 100;
    scene->showLootBoxAnimation(reward);
    LootBoxAnimation& box = *scene->getLootBox();
    // One step of 2 s outlasts the whole show, whose window otherwise opens between 1.75 s and
    // 1.85 s. Stages that fall due together must still run in number order.
    box.update(2.0f);
    EXPECT_EQ(box.stagesRun(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_NE(box.getRewardWindow(), nullptr);
    EXPECT_TRUE(inputOn());
    EXPECT_FALSE(hudShown()) << "the HUD comes back only when the show ends";
}

TEST_F(LootBoxTest, TheGiftIsSavedBeforeTheShowAndTheShowPutsEverythingBack) {
    start();
    frames(2);
    const glm::vec3 gravityBefore = gravity();
    const glm::vec3 lightBefore = lightDirection();
    const std::int64_t currencyBefore = state->getCurrency(CurrencyKind::SOFT).amount;
    claimGift();
    // Counted after the claim, so the equal count at the end shows that collecting does not save
    // again.
    const int savesAtClaim = flow.saves;
    const std::int64_t granted = state->getCurrency(CurrencyKind::SOFT).amount;
    EXPECT_GT(granted, currencyBefore) << "granted at the claim";
    EXPECT_FALSE(inputOn());
    EXPECT_FALSE(hudShown());

    // The stages are independent countdowns: by 0.85 s the landing, the
    // portal and the swing have run, the rest not.
    frames(17);
    EXPECT_EQ(scene->getLootBox()->stagesRun(), (std::vector<int>{1, 2, 5}));
    frames(18);  // 1.75 s
    EXPECT_FALSE(inputOn());
    EXPECT_EQ(collectButton(), nullptr);
    // Frames 36 and 37 reach 1.85 s, and within them the window opens and input returns.
    frames(2);
    EXPECT_TRUE(inputOn());
    ASSERT_NE(collectButton(), nullptr);

    tapOn(collectButton());
    frames(2);
    EXPECT_EQ(scene->getLootBox(), nullptr);
    EXPECT_TRUE(hudShown());
    EXPECT_EQ(state->getCurrency(CurrencyKind::SOFT).amount, granted) << "collecting adds nothing";
    EXPECT_EQ(flow.saves, savesAtClaim);
    EXPECT_EQ(gravity(), gravityBefore);
    EXPECT_EQ(lightDirection(), lightBefore);
    EXPECT_EQ(grelt::svc().world()->getCamera().get(), scene->getArcballCamera());
}

TEST_F(LootBoxTest, AHangarEndingMidwayKeepsTheGiftAndTouchesNothingFreed) {
    start();
    frames(2);
    claimGift();
    const std::int64_t granted = state->getCurrency(CurrencyKind::SOFT).amount;
    // Stops the show after some stages have run but before the window, while input is still off.
    frames(20);  // 1.0 s
    // As the scene change does: the scene goes, then its GUI, then its world.
    scene->onDestroy();
    scene.reset();
    grelt::svc().guiManager().replaceRoot();
    createGenericWorld();
    frames(3);
    EXPECT_EQ(state->getCurrency(CurrencyKind::SOFT).amount, granted);
    EXPECT_TRUE(inputOn());
}

// Each entry names what it is under its picture, as the goods are named
// elsewhere in the game.
TEST_F(LootBoxTest, TheWindowListsGoodsInCatalogueOrderAndTheCurrencyLast) {
    start();
    frames(2);
    struct Case {
        std::int64_t currency;
        std::vector<std::string> texts;
        std::vector<std::string> names;
    };
    for (const Case& c : {Case{2500, {"x 3", "x 25", "2,500"}, {"Crystal ore", "Loot box", "Credits"}},
                          Case{0, {"x 3", "x 25"}, {"Crystal ore", "Loot box"}}}) {
        DailyRewardData reward;
        // Added in the opposite order to the one expected, so the list cannot pass by keeping the
        // order of insertion.
        reward.m_items.addItem(grelt::Id("loot_box_1"), 25);
        reward.m_items.addItem(grelt::Id("goods_ore_crystal"), 3);
        // A zero amount must give no entry at all, not one that reads 0.
        reward.m_softCurrency = c.currency;
        scene->showLootBoxAnimation(reward);
        scene->getLootBox()->update(2.0f);
        tb::TBWidget* list = root()->GetWidgetByID(tb::TBID("rewards_layout"));
        ASSERT_NE(list, nullptr);
        std::vector<std::string> texts;
        std::vector<std::string> names;
        for (tb::TBWidget* entry = list->GetFirstChild(); entry != nullptr; entry = entry->GetNext()) {
            texts.push_back(textOf(entry->GetWidgetByID(tb::TBID("txt_count"))));
            names.push_back(textOf(entry->GetWidgetByID(tb::TBID("txt_name"))));
        }
        EXPECT_EQ(texts, c.texts) << c.currency;
        EXPECT_EQ(names, c.names) << c.currency;
        keyPress(tb::TB_KEY_ESC);
        EXPECT_NE(collectButton(), nullptr) << "Escape does not close it";
        tapOn(collectButton());
        // The box has to be gone before the next case, which shows another in the same scene.
        frames(2);
        EXPECT_EQ(scene->getLootBox(), nullptr);
    }
}

} // namespace
} // namespace zorva::test
