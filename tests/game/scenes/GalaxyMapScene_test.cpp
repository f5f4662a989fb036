#include "game/scenes/GalaxyMapScene.h"

#include <algorithm>

#include "fmod/StudioSystem.h"
#include "fmod/System.h"
#include "game/app/GlobalIds.h"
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
        sounds->update();
    }
    EXPECT_EQ(soundInstances("event:/GalaxyMap/galaxy_map_2"), 0);
    scene.reset();
}

} // namespace
} // namespace zorva::test
