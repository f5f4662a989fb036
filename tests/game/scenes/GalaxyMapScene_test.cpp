#include "game/scenes/GalaxyMapScene.h"

#include <algorithm>

#include "fmod/StudioSystem.h"
#include "fmod/System.h"
#include "game/app/GlobalIds.h"
#include "game/database/LanguageText.h"
#include "game/state/Quest.h"
#include "game/state/QuestManager.h"
#include "game/state/Tutorial.h"
#include "game/scenes/LocationEntrance.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/galaxy_map/GalaxyMapUi.h"
#include "game/ui/hangar/FullScreenWindow.h"
#include "tests/game/scenes/GalaxyMapFixture.h"

namespace zorva::test {
namespace {

using GalaxyMapSceneTest = GalaxyMapTest;

constexpr int kOpening = 3, kShown = 4, kSystemOpening = 5, kSystemShown = 6;

TEST_F(GalaxyMapSceneTest, OpensInTheLastVisitedSystemWithoutAViewChange) {
    start();
    EXPECT_FALSE(scene->isGalaxyMapShown());
    EXPECT_FALSE(scene->isTransitionRunning());
    EXPECT_EQ(scene->getSystemSkybox(), data.database().getSolarSystem(SS_FLAMY)->m_skybox);
    EXPECT_EQ(std::count(simpleEvents.begin(), simpleEvents.end(), kSystemOpening), 0);
    EXPECT_EQ(std::count(simpleEvents.begin(), simpleEvents.end(), kSystemShown), 0);
    EXPECT_EQ(logged("sound event:/GalaxyMap/galaxy_map_1"), 1);
    EXPECT_NE(scene->getAmbience(), nullptr);
}

TEST_F(GalaxyMapSceneTest, AnUnknownLastVisitedSystemOpensTheFirstOfTheMapAndSaysSo) {
    state->m_lastVisitedSolarSystem = grelt::Id("ss_nowhere");
    start();
    EXPECT_EQ(scene->getSystemSkybox(), data.database().getSolarSystem(SS_FLAMY)->m_skybox);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("first system"), std::string::npos);
}

TEST_F(GalaxyMapSceneTest, ViewChangesFadeAndMakeTheNewViewAtTheirEnd) {
    start();
    simpleEvents.clear();
    const int fadesRemoved = flow.fadesRemoved;
    scene->showGalaxyMap();
    EXPECT_EQ(simpleEvents, std::vector<int>{kOpening});
    EXPECT_EQ(flow.fadesRemoved, fadesRemoved + 1) << "the scene switch's fade is dropped";
    frames(29);  // 1.45 s
    EXPECT_TRUE(scene->isTransitionRunning());
    EXPECT_NE(scene->getSolarSystem(), nullptr);
    frames(2);
    EXPECT_EQ(simpleEvents, (std::vector<int>{kOpening, kShown}));
    EXPECT_FALSE(scene->isTransitionRunning());
    EXPECT_TRUE(scene->isGalaxyMapShown());
    EXPECT_EQ(scene->getSolarSystem(), nullptr);

    // Travelling to the system already shown reloads the same skybox: one
    // copy of its path stays.
    scene->showSolarSystem(SS_FLAMY);
    EXPECT_EQ(simpleEvents.back(), kSystemOpening);
    EXPECT_EQ(flow.fadesRemoved, fadesRemoved + 2);
    frames(9);
    EXPECT_EQ(simpleEvents.back(), kSystemOpening);
    frames(2);
    EXPECT_EQ(simpleEvents.back(), kSystemShown);
    EXPECT_NE(scene->getSolarSystem(), nullptr);
    EXPECT_FALSE(scene->isGalaxyMapShown());
    const auto& packages = scene->getPackages();
    EXPECT_EQ(std::count(packages.begin(), packages.end(), scene->getSystemSkybox()), 1);
}

TEST_F(GalaxyMapSceneTest, ANewViewChangeDropsTheOneRunning) {
    start();
    simpleEvents.clear();
    scene->showGalaxyMap();
    frames(10);
    scene->showSolarSystem(SS_FLAMY);
    frames(40);
    EXPECT_EQ(simpleEvents, (std::vector<int>{kOpening, kSystemOpening, kSystemShown}));
    EXPECT_FALSE(scene->isGalaxyMapShown());
}

TEST_F(GalaxyMapSceneTest, ASceneEndedMidViewChangeLeavesNothingOfItInItsWorld) {
    // What a scene leaves behind in its world (the loaded world file's
    // entities) without a view change, then with one cut off halfway.
    std::int32_t left[2] = {};
    for (int run = 0; run < 2; ++run) {
        const std::int32_t before = world().getEntitiesCount();
        start();
        if (run == 1) {
            scene->showGalaxyMap();
            frames(10);
            ASSERT_TRUE(scene->isTransitionRunning());
        }
        scene->onDestroy();
        scene.reset();
        left[run] = world().getEntitiesCount() - before;
    }
    EXPECT_EQ(left[1], left[0]) << "the fade's sprite goes with the scene";
}

TEST_F(GalaxyMapSceneTest, TheBackActionDependsOnWhatIsShown) {
    start();
    GalaxyMapUi& ui = *scene->getUi();
    frames(12);

    // The stack first: a full-screen window is popped.
    ui.pushFullScreenWindow(new FullScreenWindow(), true);
    ui.handleBackButtonPressed(false);
    EXPECT_TRUE(ui.isStackEmpty());
    frames(10);

    // A system with confirmation asks first; confirming leaves for the
    // hangar at the next update.
    ui.handleBackButtonPressed(true);
    ASSERT_EQ(all<InformationPopup>().size(), 1u);
    EXPECT_TRUE(flow.scenes.empty());
    frames(6);
    tapOn(all<InformationPopup>()[0]->GetWidgetByID(tb::TBID("btn_ok")));
    EXPECT_TRUE(flow.scenes.empty());
    frames(2);
    ASSERT_EQ(flow.scenes.size(), 1u);
    EXPECT_EQ(flow.scenes[0].id, HANGAR);

    // Without confirmation it leaves at once.
    flow.scenes.clear();
    ui.handleBackButtonPressed(false);
    frames(2);
    ASSERT_EQ(flow.scenes.size(), 1u);
    EXPECT_EQ(flow.scenes[0].id, HANGAR);

    // While a view change runs nothing happens; on the map it goes back into
    // the last visited system.
    flow.scenes.clear();
    simpleEvents.clear();
    scene->showGalaxyMap();
    ui.handleBackButtonPressed(false);
    EXPECT_EQ(simpleEvents, std::vector<int>{kOpening});
    frames(31);
    ASSERT_TRUE(scene->isGalaxyMapShown());
    ui.handleBackButtonPressed(true);
    EXPECT_EQ(simpleEvents.back(), kSystemOpening);
    frames(2);
    EXPECT_TRUE(flow.scenes.empty());
}

// The tutorial's stages the scene and its HUD show, in order.
class GalaxyMapTutorialTest : public GalaxyMapSceneTest {
protected:
    void SetUp() override {
        GalaxyMapSceneTest::SetUp();
        installed.tutorialStage = [this](grelt::Id stage) { shown.push_back(stage); };
    }
    std::string caption() const {
        tb::TBWidget* name = ui::guiRoot()->GetWidgetByID(tb::TBID("txt_system_id"));
        return name != nullptr ? std::string(name->GetText().CStr()) : std::string();
    }
    bool captionShown() const {
        tb::TBWidget* captions = ui::guiRoot()->GetWidgetByID(tb::TBID("captions_content"));
        return captions != nullptr && captions->GetVisibility() == tb::WIDGET_VISIBILITY_VISIBLE;
    }
    // The map made, then centred on its system (a second).
    void openGalaxyMap() {
        scene->showGalaxyMap();
        frames(31);
        ASSERT_TRUE(scene->isGalaxyMapShown());
        ASSERT_FALSE(scene->isViewAtRest());
    }
    void settle() {
        frames(22);
        ASSERT_TRUE(scene->isViewAtRest());
    }
    void backIntoTheSystem() {
        scene->showSolarSystem(SS_FLAMY);
        frames(11);
        ASSERT_FALSE(scene->isGalaxyMapShown());
    }
    std::vector<grelt::Id> shown;
};

const grelt::Id kSolarSystemStage("TUTORIAL_STAGE_SOLAR_SYSTEM");
const grelt::Id kGalaxyMapStage("TUTORIAL_STAGE_GALAXY_MAP");
const grelt::Id kNextLocationStage("TUTORIAL_STAGE_FIRST_LOCATION_UNLOCKED");

// Shown while the camera still flies in, the hint would be placed by
// labels that are not where they stay.
TEST_F(GalaxyMapTutorialTest, TheSolarSystemHintShowsOnceTheViewHasFlownInAndOnlyOnce) {
    start();
    frames(9);
    EXPECT_TRUE(shown.empty());
    frames(2);
    EXPECT_EQ(shown, std::vector<grelt::Id>{kSolarSystemStage});
    EXPECT_TRUE(state->m_tutorial->isStageCompleted(kSolarSystemStage));
    EXPECT_TRUE(state->m_tutorial->getQueue().empty()) << "nothing left to open over a location's details";

    scene->onDestroy();
    scene.reset();
    start();
    frames(11);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(state->m_tutorial->getQueue().empty());
}

// The caption waits while the map centres (the labels pass under it), then
// says it is the galaxy map, on the first visit with its hint as on every
// other.
TEST_F(GalaxyMapTutorialTest, TheMapShowsItsCaptionAndItsHintOnceItHasCentred) {
    start();
    frames(11);
    ASSERT_FALSE(caption().empty());
    openGalaxyMap();
    EXPECT_FALSE(captionShown());
    EXPECT_EQ(shown, std::vector<grelt::Id>{kSolarSystemStage});
    settle();
    EXPECT_EQ(shown, (std::vector<grelt::Id>{kSolarSystemStage, kGalaxyMapStage}));
    EXPECT_TRUE(captionShown());
    EXPECT_EQ(caption(), translate(tb::TBID("GALAXY_MAP")));

    backIntoTheSystem();
    shown.clear();
    openGalaxyMap();
    settle();
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(captionShown());
    EXPECT_EQ(caption(), translate(tb::TBID("GALAXY_MAP")));
    EXPECT_TRUE(state->m_tutorial->getQueue().empty()) << "no visit queues the shown hint again";
}

TEST_F(GalaxyMapTutorialTest, TheMapShowsTheWayToANewlyOpenedSystem) {
    state->unlockSolarSystem(grelt::Id("ss_big_planet"));
    ASSERT_TRUE(state->m_tutorial->isStageCompleted(kGalaxyMapStage));
    start();
    openGalaxyMap();
    settle();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), kNextLocationStage);
    EXPECT_TRUE(state->m_tutorial->isStageCompleted(kNextLocationStage));
}

// The quests button's badge says a completed quest waits to be claimed: as
// the HUD is built, and again whenever a quest moves on or is claimed.
TEST_F(GalaxyMapSceneTest, TheQuestsBadgeFollowsTheQuestsWaitingToBeClaimed) {
    QuestManager& quests = *state->m_questManager;
    quests.m_activeQuests.clear();
    auto quest = std::make_unique<QuestCountable>("quest_first_blood", 2);
    quest->data["currentCount"] = 2;
    quests.m_activeQuests["quest_first_blood"] = std::move(quest);
    ASSERT_EQ(quests.countCompletedQuests(), 1u);
    start();
    tb::TBWidget* button = ui::guiRoot()->GetWidgetByID(tb::TBID("btn_quests"));
    ASSERT_NE(button, nullptr);
    auto badged = [button] {
        tb::TBWidget* badge = button->GetWidgetByID(tb::TBID("notif_icon"));
        return badge != nullptr && !badge->GetIsDying();
    };
    EXPECT_TRUE(badged()) << "a quest to claim as the map opens";

    quests.m_activeQuests.clear();
    bus.publish(events::SimpleEvent{events::simple_event::QUEST_CLAIMED});
    EXPECT_FALSE(badged());
    auto next = std::make_unique<QuestCountable>("quest_buy_weapon", 1);
    next->data["currentCount"] = 1;
    quests.m_activeQuests["quest_buy_weapon"] = std::move(next);
    bus.publish(events::SimpleEvent{events::simple_event::QUEST_PROGRESS});
    EXPECT_TRUE(badged());
    EXPECT_EQ(logged("badge btn_quests on"), 2);
    EXPECT_EQ(logged("badge btn_quests off"), 1);
}

TEST_F(GalaxyMapSceneTest, EndingTheSceneStopsTheAmbienceAndReleasesWhatItLoaded) {
    start();
    ASSERT_NE(scene->getAmbience(), nullptr);
    grelt::ResourceManager& resources = grelt::svc().resourceManager();
    const grelt::Id skybox(scene->getSystemSkybox());
    ASSERT_TRUE(resources.isLoaded(skybox));
    scene->onDestroy();
    EXPECT_EQ(scene->getAmbience(), nullptr);
    EXPECT_FALSE(resources.isLoaded(skybox));
    EXPECT_FALSE(resources.isLoaded(grelt::Id("data/materials/galaxy_map_materials.mtl")));
    // Stopped with its one-second fade-out and released: the audio system
    // frees it once the fade has been mixed.
    FMOD::System* core = nullptr;
    ASSERT_EQ(sounds->getStudioSystem()->getCoreSystem(&core), FMOD_OK);
    std::vector<float> block(4800 * 2);
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(core->mixOutput(block.data(), 4800), FMOD_OK);
        sounds->update(&world());
    }
    EXPECT_EQ(soundInstances("event:/GalaxyMap/galaxy_map_2"), 0);
    scene.reset();
}

} // namespace
} // namespace zorva::test
