#include "game/state/Tutorial.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include <vector>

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

TEST(TutorialTest, WithoutAnInterfaceAShownStageIsStillCompleted) {
    Tutorial tutorial;
    tutorial.tryEnqueue(kMining, kLevel);
    EXPECT_TRUE(tutorial.tryShow(kLevel));
    EXPECT_TRUE(tutorial.isStageCompleted(kMining));
    EXPECT_TRUE(tutorial.getQueue().empty());
}

} // namespace
} // namespace zorva
