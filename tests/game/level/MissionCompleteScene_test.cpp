/*
 * Drives missions to their end and checks what the player gains and what the results screen shows.
 * A result is made into an outcome and applied to the state first, and only then is the scene
 * entered with it, so the tests can tell the effects of applying from those of showing. They read
 * the effects from the game state, from the collected events and logged calls, and from the
 * scene's window or the overlay on the gui root. Time moves only as the tests run frames, so waits
 * and animations are checked by counting them. Leaving the results is checked by waiting for the
 * hangar scene, or for a new level after a retry.
 */
#include "game/level/MissionCompleteScene.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "game/app/EventBus.h"
#include "game/app/Events.h"
#include "game/database/Inventory.h"
#include "game/database/LanguageText.h"
#include "game/state/MissionOutcome.h"
#include "game/state/PlayerInventory.h"
#include "game/state/PlayerLevel.h"
#include "game/state/PlayerProgressState.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/level/LocationUnlockedOverlay.h"
#include "game/ui/level/MissionCompleteWindow.h"
#include "game/ui/level/MissionFailedWindow.h"
#include "sqrat.h"
#include "sqrat/Script.h"
#include "tb/TBImageWidget.h"
#include "tb/TBWidgetEvent.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

const grelt::Id kLootOre("goods_ore_iron");

// The game's own mission-complete scene, reached as the level reaches it.
class MissionCompleteTest : public LevelTest {
protected:
    // The scene has to be registered before show() can go to it by its id. The subscription notes
    // the id of each simple event from here on, which is what levelUps() counts.
    void SetUp() override {
        LevelTest::SetUp();
        startLevelGame();
        root->scenes().add(MissionCompleteScene::description());
        simpleSub = services().eventBus->subscribe<events::SimpleEvent>(
            [this](const events::SimpleEvent& e) { simple.push_back(e.id); });
    }
    // The subscription is dropped first, because its callback writes into this fixture and the
    // base class then takes the game down.
    void TearDown() override {
        simpleSub = {};
        LevelTest::TearDown();
    }

    // The mission's outcome as the level hands it over: applied when the
    // mission was decided.
    std::shared_ptr<MissionOutcome> decided(const char* mission, bool won, std::int32_t xp, std::int32_t soft,
                                            const Inventory& loot = Inventory()) {
        MissionResult result;
        result.won = won;
        result.xp = xp;
        result.soft = soft;
        result.loot = loot;
        auto outcome = std::make_shared<MissionOutcome>(game->getDatabase()->findMission(grelt::Id(mission)), result);
        outcome->apply(state());
        return outcome;
    }
    // Gives null when the game is in some other scene afterwards, so callers assert the result
    // before using it. A null outcome is passed on as it is.
    MissionCompleteScene* show(std::shared_ptr<const MissionOutcome> outcome) {
        game->gotoSceneImmediately(grelt::Id("mission_complete_scene"),
                                   std::make_shared<MissionCompleteSceneCreationParams>(std::move(outcome)));
        return dynamic_cast<MissionCompleteScene*>(game->getScene());
    }
    MissionCompleteScene* finish(const char* mission, bool won, std::int32_t xp, std::int32_t soft,
                                 const Inventory& loot = Inventory()) {
        return show(decided(mission, won, xp, soft, loot));
    }
    // Null both when there is no result window and when it is the one for a lost mission.
    MissionCompleteWindow* window(MissionCompleteScene* scene) const {
        return dynamic_cast<MissionCompleteWindow*>(scene->getResultWindow());
    }
    std::int64_t soft() const { return state().getCurrency(CurrencyKind::SOFT).amount; }
    // Counts from the start of the test, as the list is not cleared between missions; a test that
    // plays several compares with an earlier count.
    int levelUps() const {
        return static_cast<int>(std::count(simple.begin(), simple.end(), events::simple_event::PLAYER_LEVEL_UP));
    }
    // An overlay that was closed can still hang on the root while it dies, so a dying one counts
    // as gone.
    static LocationUnlockedOverlay* overlay() {
        tb::TBWidget* root = ui::guiRoot();
        for (tb::TBWidget* child = root != nullptr ? root->GetFirstChild() : nullptr; child != nullptr;
             child = child->GetNext()) {
            auto* found = tb::TBSafeCast<LocationUnlockedOverlay>(child);
            if (found != nullptr && !found->GetIsDying()) return found;
        }
        return nullptr;
    }
    // The click goes straight to the widget, without a pointer position or hit test, so it arrives
    // even where a hidden or covered widget would get no real click.
    static void tap(tb::TBWidget* widget) {
        tb::TBWidgetEvent click(tb::EVENT_TYPE_CLICK);
        click.target = widget;
        widget->InvokeEvent(click);
    }
    // The change of scene takes some frames and settling, so it is given up to five rounds; a
    // scene already there costs none.
    bool reachesTheHangar() {
        for (int i = 0; i < 5 && game->getScene()->getId() != HANGAR; ++i) {
            frame();
            settle(400);
        }
        return game->getScene()->getId() == HANGAR;
    }

    std::vector<std::int32_t> simple;
    EventBus::Subscription simpleSub;
};

TEST_F(MissionCompleteTest, AWonFreeHuntWithNothingCountsSavesAndGoesToTheHangarWithoutAWindow) {
    const std::int32_t hunts = state().m_freeHuntCounter;
    // No experience, no currency and no loot leave the window nothing to list, yet the win itself
    // still has to be counted and saved.
    MissionCompleteScene* scene = finish("ss_flamy_freehunt", true, 0, 0);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(state().m_freeHuntCounter, hunts + 1);
    EXPECT_TRUE(state().isMissionComplete(grelt::Id("ss_flamy_freehunt")));
    EXPECT_TRUE(logged("save"));
    EXPECT_EQ(scene->getResultWindow(), nullptr);
    EXPECT_TRUE(reachesTheHangar());
}

// The count of won free hunts stops at its end (a save edited to it)
// instead of wrapping, with one line.
TEST_F(MissionCompleteTest, TheFreeHuntCountStopsAtItsEnd) {
    constexpr std::int32_t kEnd = std::numeric_limits<std::int32_t>::max();
    const struct {
        std::int32_t before;
        std::int32_t after;
        // One below the end still counts up to 2147483647 silently; at the end the value stays and
        // the line is told.
        bool told;
    } cases[] = {{0, 1, false}, {kEnd - 1, kEnd, false}, {kEnd, kEnd, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        state().m_freeHuntCounter = c.before;
        ::testing::internal::CaptureStderr();
        ASSERT_NE(finish("ss_flamy_freehunt", true, 0, 0), nullptr);
        const std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(state().m_freeHuntCounter, c.after);
        // Comparing the two truth values also checks that the line is absent in the cases that do
        // not expect it.
        EXPECT_EQ(told.find("zorva: the free-hunt count is at its end (2147483647); it is kept") != std::string::npos,
                  c.told)
            << told;
    }
}

TEST_F(MissionCompleteTest, ALevelUpAddsItsRewardOnceAndTheWindowSumsIt) {
    ASSERT_EQ(state().m_level->getLevel(), 1);
    const std::int64_t before = soft();
    // 120 experience is enough to go from level 1 to level 2, but not to level 3.
    MissionCompleteScene* scene = finish("ss_flamy_battle_1", true, 120, 1000);
    ASSERT_NE(scene, nullptr);
    const GameCurrency reward = MissionCompleteScene::getLevelUpReward();
    ASSERT_GT(reward.amount, 0);
    // The mission's 1000 and one reward: a reward added twice, or added again by the scene, would
    // break the sum.
    EXPECT_EQ(soft(), before + 1000 + reward.amount);
    EXPECT_EQ(levelUps(), 1);
    MissionCompleteWindow* shown = window(scene);
    ASSERT_NE(shown, nullptr);
    const MissionCompleteWindowCreationParams& params = shown->getParams();
    EXPECT_TRUE(params.levelUp);
    EXPECT_EQ(params.levelBefore, 1);
    EXPECT_EQ(params.levelAfter, 2);
    EXPECT_EQ(params.levelUpReward.amount, reward.amount);
    ASSERT_FALSE(shown->getLines().empty());
    // The mission's currency and the level-up reward share the first line instead of getting one
    // each.
    EXPECT_EQ(textOf(shown->getLines()[0]->GetWidgetByID(tb::TBID("txt_count"))),
              formatThousands(1000 + reward.amount));
    EXPECT_EQ(textOf(shown->getLines()[0]->GetWidgetByID(tb::TBID("txt_name"))), "Credits") << "each line names its reward";
}

// The scene only shows the outcome the level applied when it decided the
// mission: nothing of the player's state changes, however often it is
// shown; it saves the game again, and the window shows what the mission
// gave, the level-up among it.
TEST_F(MissionCompleteTest, TheSceneShowsTheAppliedOutcomeAndChangesNothing) {
    ASSERT_EQ(state().m_level->getLevel(), 1);
    const std::int64_t before = soft();
    const std::shared_ptr<MissionOutcome> outcome = decided("ss_flamy_battle_1", true, 120, 1000);
    const GameCurrency reward = MissionCompleteScene::getLevelUpReward();
    EXPECT_EQ(soft(), before + 1000 + reward.amount);
    Json::Value applied = state().toJson();
    // The time of saving may differ between two saves of an unchanged state, so it is taken out of
    // both sides before they are compared.
    applied["__meta"].removeMember("saveTimeStr");
    for (int shown = 0; shown < 2; ++shown) {
        // Taken anew for each showing, so that each has to add exactly one save of its own.
        const int saves = countLogged("save ");
        MissionCompleteScene* scene = show(outcome);
        ASSERT_NE(scene, nullptr);
        Json::Value now = state().toJson();
        now["__meta"].removeMember("saveTimeStr");
        EXPECT_EQ(now, applied);
        EXPECT_EQ(countLogged("save "), saves + 1) << "saved again";
        // One event over both showings: the second showing must not announce the level again.
        EXPECT_EQ(levelUps(), 1);
        ASSERT_NE(window(scene), nullptr);
        EXPECT_TRUE(window(scene)->getParams().levelUp);
        // The mission's own currency, kept apart from the level-up reward that the state received
        // on top of it.
        EXPECT_EQ(window(scene)->getParams().earnedCurrency, 1000);
    }
}

// Shown no outcome, the results have nothing to show: the hangar follows,
// with one line.
TEST_F(MissionCompleteTest, WithoutAnOutcomeTheHangarFollowsAtOnce) {
    ::testing::internal::CaptureStderr();
    // The null outcome still reaches the scene, which has to come up without a window and move on
    // by itself.
    MissionCompleteScene* scene = show(nullptr);
    const std::string told = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(told.find("zorva: the results screen was shown no mission's outcome; on to the hangar"), std::string::npos)
        << told;
    EXPECT_EQ(scene->getResultWindow(), nullptr);
    EXPECT_TRUE(reachesTheHangar());
}

TEST_F(MissionCompleteTest, TheLinesComeInOneByOneEachWithItsSoundThenTheClosingSoundAndTheExperience) {
    Inventory loot;
    loot.addItem(kLootOre, 3);
    loot.addItem(grelt::Id("goods_ore_crystal"), 1);
    MissionCompleteScene* scene = finish("ss_flamy_mining", true, 0, 50, loot);
    ASSERT_NE(window(scene), nullptr);
    const std::vector<tb::TBWidget*> lines = window(scene)->getLines();
    // One line for the currency and one for each of the two kinds of loot; the three pieces of
    // iron ore share a line.
    ASSERT_EQ(lines.size(), 3u);
    tb::TBWidget* experience = window(scene)->GetWidgetByID(tb::TBID("xp_layout"));
    ASSERT_NE(experience, nullptr);
    // The lines all exist from the start and only their opacity changes, so a line counts as in
    // once it is fully opaque.
    const auto opaque = [&lines] {
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [](tb::TBWidget* line) { return line->GetOpacity() >= 1.0f; }));
    };
    // The line break at the end matters: without it the text would also match the closing sound,
    // whose name begins the same way, and the count would be 4 instead of 3.
    const std::string reward = "sound event:/MissionComplete/reward\n";
    EXPECT_EQ(opaque(), 0u);
    // A line a quarter second (frames of 50 ms), never two at once.
    std::size_t shown = 0;
    // Three lines need about 15 frames; the limit of 40 only keeps a window that never shows the
    // experience from hanging the test.
    for (int i = 0; i < 40 && !experience->GetVisibilityCombined(); ++i) {
        frame();
        const std::size_t now = opaque();
        EXPECT_LE(now, shown + 1) << "frame " << i;
        shown = now;
    }
    EXPECT_EQ(opaque(), 3u);
    EXPECT_TRUE(experience->GetVisibilityCombined());
    // Runs on for 0.4 s before counting, so that the closing sound has its time and a sound played
    // too often is caught as well.
    frames(8);
    EXPECT_EQ(countLogged(reward), 3);
    EXPECT_EQ(countLogged("sound event:/MissionComplete/reward_done"), 1);
}

TEST_F(MissionCompleteTest, TwoLevelsAtOnceEndTheBarFullAndTheTopLevelShowsOnlyItsNotice) {
    // 300 experience carries the player from level 1 to level 3 in one step.
    MissionCompleteScene* scene = finish("ss_flamy_battle_1", true, 300, 10);
    ASSERT_NE(window(scene), nullptr);
    EXPECT_EQ(window(scene)->getParams().levelAfter, 3);
    // After more than one level the bar goes to its full width instead of stopping at the fraction
    // reached within the new level.
    EXPECT_FLOAT_EQ(window(scene)->getParams().experienceTo, 1.0f);
    // A single event is sent for the whole rise, not one for each level.
    EXPECT_EQ(levelUps(), 1);
    // The bar is made, over the layout's stripe, once the lines are in, and
    // fills from the old fraction to its whole track in sight; the track
    // shows the way still to go.
    for (int i = 0; i < 40 && window(scene)->getExperienceStripe() == nullptr; ++i) frame();
    const ProgressStripe* stripe = window(scene)->getExperienceStripe();
    ASSERT_NE(stripe, nullptr);
    tb::TBWidget* bar = window(scene)->GetWidgetByID(tb::TBID("progress_bar_stripe"));
    tb::TBWidget* track = window(scene)->GetWidgetByID(tb::TBID("progress_bar_track"));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(bar->GetParent(), track);
    const int full = stripe->getFullRect().w;
    ASSERT_NE(track->GetLayoutParams(), nullptr);
    EXPECT_GT(full, 0);
    EXPECT_EQ(full, track->GetLayoutParams()->pref_w) << "the layout's width for the bar";
    EXPECT_EQ(stripe->getFullRect().x, 0);
    // Between the two level texts, overlapping neither.
    tb::TBWidget* before = window(scene)->GetWidgetByID(tb::TBID("txt_prev_level"));
    tb::TBWidget* after = window(scene)->GetWidgetByID(tb::TBID("txt_next_level"));
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_GT(before->GetRect().w, 0);
    EXPECT_GE(track->GetRect().x, before->GetRect().x + before->GetRect().w);
    EXPECT_LE(track->GetRect().x + full, after->GetRect().x);
    frame();
    // The starting width for the checks below, taken while the bar still has some way to go.
    int last = bar->GetRect().w;
    EXPECT_LT(last, full);
    // Growing widths alone would also pass for a bar that jumps from empty to full in one frame,
    // so a width strictly between the two must be seen.
    bool seenPartway = false;
    for (int i = 0; i < 60; ++i) {
        frame();
        const int now = bar->GetRect().w;
        EXPECT_GE(now, last) << "frame " << i;
        seenPartway = seenPartway || (now > 0 && now < full);
        last = now;
    }
    EXPECT_TRUE(seenPartway);
    EXPECT_EQ(last, full);

    // Far more than the remaining levels need, so the next mission starts with the player already
    // at the top.
    state().m_level->addExperience(100000);
    scene = finish("ss_flamy_battle_1", true, 10, 10);
    ASSERT_NE(window(scene), nullptr);
    EXPECT_TRUE(window(scene)->getParams().levelIsMax);
    // A full second, in which the single currency line comes in and a bar would have been made if
    // there were one.
    frames(20);
    EXPECT_EQ(window(scene)->getExperienceStripe(), nullptr) << "no bar at the top level";
    tb::TBWidget* experience = window(scene)->GetWidgetByID(tb::TBID("xp_layout"));
    ASSERT_NE(experience, nullptr);
    // The notice takes the place of the level texts inside the layout, so it is now the first
    // child there.
    EXPECT_EQ(experience->GetWidgetByID(tb::TBID("txt_prev_level")), nullptr);
    ASSERT_NE(experience->GetFirstChild(), nullptr);
    EXPECT_EQ(textOf(experience->GetFirstChild()), "You have reached the highest level");
}

TEST_F(MissionCompleteTest, ACompletedLocationQueuesItsBonusOnce) {
    for (const char* mission : {"ss_flamy_battle_1", "ss_flamy_battle_2", "ss_flamy_battle_3", "ss_flamy_boss"}) {
        finish(mission, true, 0, 5);
    }
    // The last mission is won a second time with the location already complete, which must not put
    // another entry in the queue.
    finish("ss_flamy_boss", true, 0, 5);
    const auto& queue = state().m_playerProgressState->bonusQueue;
    EXPECT_EQ(std::count(queue.begin(), queue.end(), 0), 1);
}

TEST_F(MissionCompleteTest, ALootWeaponIsOwnedAfterwardsBesideTheOre) {
    Inventory loot;
    loot.addItem(grelt::Id("laser_red"), 1);
    loot.addItem(kLootOre, 3);
    // Compared with the count before, so the test does not depend on what a new player already
    // owns.
    const std::int32_t ironBefore = state().m_playerInventory->m_otherItems.getItemCount(kLootOre);
    finish("ss_flamy_battle_1", true, 0, 0, loot);
    // Weapons are kept as single items and ore as a count, so one loot list has to be split
    // between the two stores.
    const auto& owned = state().m_playerInventory->m_uniqueItems;
    EXPECT_TRUE(std::any_of(owned.begin(), owned.end(),
                            [](const UniquePlayerItem& item) { return item.m_name == grelt::Id("laser_red"); }));
    EXPECT_EQ(state().m_playerInventory->m_otherItems.getItemCount(kLootOre), ironBefore + 3);
}

TEST_F(MissionCompleteTest, ALevelUpWithoutAUsableRewardAnswerStillLevelsUpAndAddsOnlyTheMissionsCurrency) {
    struct Case {
        const char* name;
        const char* script;
    };
    // The three ways the script can fail to give a reward: no function at all, one that throws,
    // and one that returns a bare number.
    const Case cases[] = {
        {"missing", "delete ::GetLevelUpReward;"},
        {"raising", "::GetLevelUpReward <- function(level) { throw \"no table for \" + level; }"},
        {"a number", "::GetLevelUpReward <- function(level) { return 500; }"},
    };
    HSQUIRRELVM vm = Sqrat::DefaultVM::Get();
    ASSERT_NE(vm, nullptr);
    // Keeps hold of the game's own function, since the first case deletes its slot and the others
    // replace it.
    const Sqrat::Object boot = Sqrat::RootTable(vm).GetSlot("GetLevelUpReward");
    ASSERT_FALSE(boot.IsNull());
    ASSERT_GT(MissionCompleteScene::getLevelUpReward().amount, 0);
    std::int32_t level = state().m_level->getLevel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sqrat::Script script(vm);
        std::string error;
        ASSERT_TRUE(script.CompileString(c.script, error)) << error;
        ASSERT_TRUE(script.Run(error)) << error;
        // Each of the failures ends as a reward of zero rather than an error that reaches the
        // caller.
        EXPECT_EQ(MissionCompleteScene::getLevelUpReward().amount, 0);

        const std::int64_t before = soft();
        const int ups = levelUps();
        // Exactly what is missing to the next level, so each case gains one level and lands on its
        // threshold.
        const std::int32_t toNext =
            state().m_level->getExperienceForLevel(level + 1) - state().m_level->getExperience();
        MissionCompleteScene* scene = finish("ss_flamy_battle_1", true, toNext, 1000);
        // Put back before the assertions that follow, as one that fails leaves the test at once
        // and the broken function would stay in the script machine.
        Sqrat::RootTable(vm).SetValue("GetLevelUpReward", boot);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(soft(), before + 1000);
        EXPECT_EQ(levelUps(), ups + 1);
        ASSERT_NE(window(scene), nullptr);
        EXPECT_TRUE(window(scene)->getParams().levelUp);
        EXPECT_EQ(window(scene)->getParams().levelAfter, level + 1);
        EXPECT_EQ(window(scene)->getParams().levelUpReward.amount, 0);
        // Each case starts from the level that the one before reached.
        level = state().m_level->getLevel();
    }
}

TEST_F(MissionCompleteTest, ALostMissionChangesAndSavesNothing) {
    const std::int64_t before = soft();
    const std::int32_t experience = state().m_level->getExperience();
    // The result carries experience and currency although it is lost, so the checks below show
    // that they are held back and were not merely zero.
    MissionCompleteScene* scene = finish("ss_flamy_mining", false, 40, 100);
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(dynamic_cast<MissionFailedWindow*>(scene->getResultWindow()), nullptr);
    EXPECT_FALSE(logged("save"));
    EXPECT_EQ(soft(), before);
    EXPECT_EQ(state().m_level->getExperience(), experience);
    EXPECT_FALSE(state().isMissionComplete(grelt::Id("ss_flamy_mining")));
    EXPECT_EQ(state().m_playerProgressState->miningCount, 0);

    // Once the window is gone nothing keeps the scene, and the hangar is next.
    scene->getResultWindow()->Die();
    EXPECT_TRUE(reachesTheHangar());
}

TEST_F(MissionCompleteTest, RetryAfterALossPlaysTheSameMissionAgainOnceTheClickIsOver) {
    MissionCompleteScene* scene = finish("ss_flamy_mining", false, 0, 0);
    ASSERT_NE(scene, nullptr);
    auto* failed = dynamic_cast<MissionFailedWindow*>(scene->getResultWindow());
    ASSERT_NE(failed, nullptr);
    tb::TBWidget* retry = failed->GetWidgetByID(tb::TBID("btn_retry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_FALSE(retry->GetVisibilityCombined()) << "retry waits before it is offered";
    // At most 300 frames, 15 s, for the button to appear; the assertion after the loop tells a
    // timeout from success.
    for (int i = 0; i < 300 && !retry->GetVisibilityCombined(); ++i) frame();
    ASSERT_TRUE(retry->GetVisibilityCombined());

    tb::TBWidgetEvent click(tb::EVENT_TYPE_CLICK);
    retry->InvokeEvent(click);
    tb::TBWidgetEvent again(tb::EVENT_TYPE_CLICK);
    // A second click, before any frame has run, must neither start the mission twice nor touch a
    // scene that is already gone.
    retry->InvokeEvent(again);
    // The scene and its window outlive their own click.
    EXPECT_EQ(game->getScene(), scene);
    EXPECT_EQ(scene->getResultWindow(), failed);

    // level() stays null until the new level's scene is up, so the change is given a few rounds,
    // as for the hangar.
    for (int i = 0; i < 5 && level() == nullptr; ++i) {
        frame();
        settle(400);
    }
    ASSERT_NE(level(), nullptr);
    EXPECT_EQ(level()->getMissionId(), grelt::Id("ss_flamy_mining"));
}


// A mission that opened a system tells it first, on a screen of its own
// that ignores taps for a second; the results come after it, once, and
// offer continue once their experience has shown.
TEST_F(MissionCompleteTest, AnOpenedSystemIsToldFirstThenTheResultsOnceWithTheirContinue) {
    // The boss at the outpost is the system's last main mission.
    finish("ss_flamy_battle_1", true, 0, 5);
    // The other battles have to be won first, since the system opens only when the last of its
    // missions is complete.
    finish("ss_flamy_battle_2", true, 0, 5);
    finish("ss_flamy_battle_3", true, 0, 5);
    MissionCompleteScene* scene = finish("ss_flamy_boss", true, 0, 5);
    ASSERT_NE(window(scene), nullptr);
    ASSERT_EQ(window(scene)->getParams().unlockedLocation, grelt::Id("ss_big_planet"));
    tb::TBWidget* next = window(scene)->GetWidgetByID(tb::TBID("btn_continue"));
    ASSERT_NE(next, nullptr);

    LocationUnlockedOverlay* news = overlay();
    ASSERT_NE(news, nullptr) << "the news comes first";
    EXPECT_EQ(textOf(news->GetWidgetByID(tb::TBID("txt_location_id"))), "Big Planet");
    auto* picture = news->GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("img_preview"));
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->GetImage().IsEmpty());
    frames(2);
    // The window already exists, with its parameters filled in, but stays hidden until the news is
    // closed.
    EXPECT_FALSE(window(scene)->GetVisibilityCombined()) << "no results under the news";

    // Deaf until its prompt shows a second later.
    tap(news);
    // With the two frames above this is 0.6 s, still inside the deaf second; the 12 frames further
    // down bring it to 1.2 s, when a tap counts.
    frames(10);
    ASSERT_EQ(overlay(), news) << "a tap in the first second closed the news";
    EXPECT_FALSE(window(scene)->GetVisibilityCombined());
    frames(12);
    // All of it on the screen, the title and the prompt with the picture
    // between them, which keeps its shape.
    tb::TBWidget* gui = ui::guiRoot();
    const tb::TBRect screen(0, 0, gui->GetRect().w, gui->GetRect().h);
    for (const char* id : {"txt_title", "txt_location_id", "img_preview", "tap_to_continue"}) {
        tb::TBWidget* shown = news->GetWidgetByID(tb::TBID(id));
        ASSERT_NE(shown, nullptr) << id;
        EXPECT_TRUE(shown->GetVisibilityCombined()) << id;
        int x = 0;
        int y = 0;
        shown->ConvertToRoot(x, y);
        // A widget's own rectangle is relative to its parent, so the position is converted to the
        // root's before it is compared with the screen.
        const tb::TBRect at(x, y, shown->GetRect().w, shown->GetRect().h);
        EXPECT_GT(at.h, 0) << id;
        // Clipping leaves a rectangle unchanged only if it lies wholly inside the screen; one that
        // sticks out on any side comes back smaller.
        EXPECT_TRUE(at.Clip(screen) == at) << id << " at " << at.x << "," << at.y << " " << at.w << "x" << at.h;
    }
    // The width must be 1.8 times the height, as in 180 by 100, give or take 0.05.
    EXPECT_NEAR(static_cast<float>(picture->GetRect().w) / static_cast<float>(picture->GetRect().h), 1.8f, 0.05f);
    tap(news);
    EXPECT_EQ(overlay(), nullptr);

    // The results, once: their lines, the experience, then continue.
    for (int i = 0; i < 200 && !next->GetVisibilityCombined(); ++i) {
        frame();
        // Checked in every frame, because a window that vanished briefly and came back would pass
        // a check made only at the end.
        ASSERT_TRUE(window(scene)->GetVisibilityCombined()) << "the results went away again, frame " << i;
        ASSERT_EQ(overlay(), nullptr);
    }
    EXPECT_TRUE(next->GetVisibilityCombined());
    // Continue is offered only after the last line is in, so a player cannot leave halfway through
    // them.
    EXPECT_FALSE(window(scene)->bringingLinesIn());
    ASSERT_FALSE(window(scene)->getLines().empty());
    EXPECT_TRUE(window(scene)->getLines().front()->GetVisibilityCombined());
    tap(next);
    EXPECT_TRUE(reachesTheHangar());
}

TEST_F(MissionCompleteTest, ASystemWithoutSettingsIsToldWithoutAPictureAndStillGoesOn) {
    int continued = 0;
    // The overlay puts itself on the gui root when it is made, which is why overlay() finds it at
    // once and the test does not delete it.
    auto* news = new LocationUnlockedOverlay(grelt::Id("ss_nowhere"), [&continued] { ++continued; });
    ASSERT_EQ(overlay(), news);
    auto* picture = news->GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("img_preview"));
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->GetImage().IsEmpty());
    // 1.1 s, just past the second in which the overlay ignores input.
    frames(22);
    // Letting go of Enter closes the news as a tap does, and the callback runs exactly once.
    tb::TBWidgetEvent enter(tb::EVENT_TYPE_KEY_UP);
    enter.special_key = tb::TB_KEY_ENTER;
    news->InvokeEvent(enter);
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(overlay(), nullptr);
}

} // namespace
} // namespace zorva::test
