#include "game/state/Tutorial.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include <sstream>
#include <unordered_set>
#include <utility>
#include <vector>

#include "game/app/EventLog.h"
#include "game/app/GameServices.h"

namespace zorva {
namespace {

TEST(TutorialTest, ACompletedStageIsNotQueuedAgainAndProgressIsSaved) {
    Tutorial tutorial;
    EXPECT_TRUE(tutorial.tryEnqueue(grelt::Id("TUTORIAL_STAGE_SHOP"), 0));
    tutorial.markStageCompleted(grelt::Id("TUTORIAL_STAGE_GALAXY_MAP"));
    EXPECT_FALSE(tutorial.tryEnqueue(grelt::Id("TUTORIAL_STAGE_GALAXY_MAP"), 1));
    EXPECT_EQ(tutorial.getQueue().size(), 1u);

    const Json::Value saved = tutorial.toJson();
    ASSERT_TRUE(saved["m_stageQueue"].isArray());
    EXPECT_EQ(saved["m_stageQueue"][0]["screen"].asInt(), 0);
    EXPECT_EQ(saved["m_stageQueue"][0]["stageId"].asString(), grelt::Id("TUTORIAL_STAGE_SHOP").toString());

    Tutorial back;
    back.fromJson(saved);
    EXPECT_TRUE(back.isStageCompleted(grelt::Id("TUTORIAL_STAGE_GALAXY_MAP")));
    ASSERT_EQ(back.getQueue().size(), 1u);
    EXPECT_EQ(back.getQueue()[0].stageId, grelt::Id("TUTORIAL_STAGE_SHOP"));
    EXPECT_EQ(Tutorial().toJson()["m_stageQueue"], Json::Value(Json::arrayValue));
}

const grelt::Id kShop("TUTORIAL_STAGE_SHOP");
const grelt::Id kGalaxyMap("TUTORIAL_STAGE_GALAXY_MAP");
const grelt::Id kMining("TUTORIAL_STAGE_FIRST_MINING");
const grelt::Id kSpeed("TUTORIAL_STAGE_SPEED_CONTROL");
constexpr std::int32_t kHangar = 0;
constexpr std::int32_t kLevel = 3;

// The stages the installed interface was asked to show, in order.
class TutorialShowTest : public ::testing::Test {
protected:
    TutorialShowTest() { table_.tutorialStage = [this](grelt::Id stage) { shown.push_back(stage); }; }

    GameServices table_;
    ScopedGameServices installed_{table_};
    std::vector<grelt::Id> shown;
};

TEST_F(TutorialShowTest, AScreenShowsOnlyTheFirstStageQueuedForItAndCompletesIt) {
    Tutorial tutorial;
    tutorial.tryEnqueue(kShop, kHangar);
    tutorial.tryEnqueue(kMining, kLevel);

    EXPECT_TRUE(tutorial.tryShow(kLevel));
    EXPECT_EQ(shown, std::vector<grelt::Id>{kMining});
    EXPECT_TRUE(tutorial.isStageCompleted(kMining));
    ASSERT_EQ(tutorial.getQueue().size(), 1u);
    EXPECT_EQ(tutorial.getQueue()[0].stageId, kShop);

    EXPECT_FALSE(tutorial.tryShow(kLevel)) << "nothing left for the level";
    EXPECT_FALSE(tutorial.tryEnqueue(kMining, kLevel)) << "a completed stage refuses";
    EXPECT_EQ(shown.size(), 1u);
}

// A run's event log names every stage shown, by its text; an id that is no
// stage is written as its number.
TEST_F(TutorialShowTest, EveryStageShownIsLoggedByName) {
    std::ostringstream text;
    EventLog log(text);
    table_.eventLog = &log;
    Tutorial tutorial;
    tutorial.tryEnqueue(kShop, kHangar);
    tutorial.tryEnqueue(grelt::Id("NO_SUCH_STAGE"), kHangar);
    tutorial.tryEnqueue(kSpeed, kLevel);
    tutorial.tryShow(kLevel);
    tutorial.tryShow(kHangar);
    tutorial.tryShow(kHangar);
    table_.eventLog = nullptr;
    std::vector<std::string> lines;
    std::istringstream in(text.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find("tutorial ")));
    EXPECT_EQ(lines, (std::vector<std::string>{"tutorial TUTORIAL_STAGE_SPEED_CONTROL", "tutorial TUTORIAL_STAGE_SHOP",
                                               "tutorial " + grelt::Id("NO_SUCH_STAGE").toString()}));
}

TEST_F(TutorialShowTest, AStageCompletedWhileQueuedIsPassedOverNotShown) {
    Tutorial tutorial;
    tutorial.tryEnqueue(kSpeed, kLevel);
    tutorial.tryEnqueue(kMining, kLevel);
    tutorial.markStageCompleted(kSpeed);

    EXPECT_TRUE(tutorial.tryShow(kLevel));
    EXPECT_EQ(shown, std::vector<grelt::Id>{kMining});
    EXPECT_FALSE(tutorial.tryShow(kLevel));
}

TEST_F(TutorialShowTest, AScreenShowsItsOwnStagePastOlderEntries) {
    // An older level hint queued first must not keep the mining hint, and
    // with it the mining exit, waiting.
    Tutorial tutorial;
    tutorial.tryEnqueue(kSpeed, kLevel);
    tutorial.tryEnqueue(kMining, kLevel);

    EXPECT_TRUE(tutorial.tryShowStage(kMining));
    EXPECT_EQ(shown, std::vector<grelt::Id>{kMining});
    EXPECT_TRUE(tutorial.isStageCompleted(kMining));
    EXPECT_FALSE(tutorial.isStageCompleted(kSpeed));
    ASSERT_EQ(tutorial.getQueue().size(), 1u);
    EXPECT_EQ(tutorial.getQueue()[0].stageId, kSpeed);
    EXPECT_FALSE(tutorial.tryShowStage(kMining));
}

// Screens queue their hint at every visit and scripts at every attempt: the
// saved queue keeps one entry per stage however often that happens, and a
// stage that waits for one screen is not queued for another besides.
TEST(TutorialTest, AStageAlreadyQueuedIsNotQueuedAgain) {
    Tutorial tutorial;
    EXPECT_TRUE(tutorial.tryEnqueue(kGalaxyMap, 1));
    for (int visit = 0; visit < 3; ++visit) EXPECT_FALSE(tutorial.tryEnqueue(kGalaxyMap, 1));
    EXPECT_FALSE(tutorial.tryEnqueue(kGalaxyMap, kHangar));
    EXPECT_TRUE(tutorial.tryEnqueue(kSpeed, kLevel));
    ASSERT_EQ(tutorial.getQueue().size(), 2u);
    EXPECT_EQ(tutorial.getQueue()[0].stageId, kGalaxyMap);
    EXPECT_EQ(tutorial.getQueue()[0].screen, 1);
    EXPECT_EQ(tutorial.getQueue()[1].stageId, kSpeed);
    EXPECT_EQ(tutorial.toJson()["m_stageQueue"].size(), 2u);

    // Shown, it is completed and refused from then on.
    EXPECT_TRUE(tutorial.tryShow(1));
    EXPECT_FALSE(tutorial.tryEnqueue(kGalaxyMap, 1));
    EXPECT_EQ(tutorial.getQueue().size(), 1u);
}

TEST(TutorialTest, ASaveHoldingRepeatsOfAStageLoadsWithItsFirstEntryOnly) {
    Json::Value saved(Json::objectValue);
    saved["m_stages"] = Json::Value(Json::arrayValue);
    for (const auto& [screen, stage] : {std::pair{1, kGalaxyMap}, std::pair{3, kSpeed}, std::pair{1, kGalaxyMap},
                                        std::pair{0, kGalaxyMap}}) {
        Json::Value entry(Json::objectValue);
        entry["screen"] = screen;
        entry["stageId"] = stage.toString();
        saved["m_stageQueue"].append(entry);
    }
    Tutorial tutorial;
    tutorial.fromJson(saved);
    ASSERT_EQ(tutorial.getQueue().size(), 2u);
    EXPECT_EQ(tutorial.getQueue()[0].stageId, kGalaxyMap);
    EXPECT_EQ(tutorial.getQueue()[0].screen, 1);
    EXPECT_EQ(tutorial.getQueue()[1].stageId, kSpeed);
}

// A save holding a queue hundreds of thousands long, of stages the game does
// not know and repeats of those it does: it loads in one pass over the
// queue, keeping each known stage's first entry, and says what it left out.
TEST(TutorialTest, AVeryLongSavedQueueLoadsToTheStagesTheGameKnows) {
    constexpr int kUnknown = 300000;
    Json::Value saved(Json::objectValue);
    Json::Value& queue = saved["m_stageQueue"];
    Json::Value& stages = saved["m_stages"];
    const auto append = [&queue](std::int32_t screen, grelt::Id stage) {
        Json::Value entry(Json::objectValue);
        entry["screen"] = screen;
        entry["stageId"] = stage.toString();
        queue.append(std::move(entry));
    };
    for (int i = 0; i < kUnknown; ++i) {
        append(0, grelt::Id::fromValue(static_cast<std::uint32_t>(i)));
        if (i % 3 == 0) append(i % 4, i % 2 == 0 ? kSpeed : kGalaxyMap);
        stages.append(grelt::Id::fromValue(static_cast<std::uint32_t>(i)).toString());
    }
    stages.append(kShop.toString());
    Tutorial tutorial;
    ::testing::internal::CaptureStderr();
    tutorial.fromJson(saved);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "zorva: saved game: m_tutorial.m_stages: 300000 stages the game does not know are left out\n"
              "zorva: saved game: m_tutorial.m_stageQueue: 300000 entries of stages the game does not know are left out\n"
              "zorva: saved game: m_tutorial.m_stageQueue: 99998 repeated entries are left out\n");
    ASSERT_EQ(tutorial.getQueue().size(), 2u);
    EXPECT_EQ(tutorial.getQueue()[0].stageId, kSpeed);
    EXPECT_EQ(tutorial.getQueue()[0].screen, 0);
    EXPECT_EQ(tutorial.getQueue()[1].stageId, kGalaxyMap);
    EXPECT_EQ(tutorial.getQueue()[1].screen, 3);
    EXPECT_EQ(tutorial.getCompletedStages(), (std::unordered_set<grelt::Id>{kShop}));
    // What it keeps it writes, and reads back without a line.
    Tutorial back;
    ::testing::internal::CaptureStderr();
    back.fromJson(tutorial.toJson());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(back.toJson(), tutorial.toJson());
}

TEST(TutorialTest, WithoutAnInterfaceAShownStageIsStillCompleted) {
    Tutorial tutorial;
    tutorial.tryEnqueue(kMining, kLevel);
    EXPECT_TRUE(tutorial.tryShow(kLevel));
    EXPECT_TRUE(tutorial.isStageCompleted(kMining));
    EXPECT_TRUE(tutorial.getQueue().empty());
}

} // namespace
} // namespace zorva
