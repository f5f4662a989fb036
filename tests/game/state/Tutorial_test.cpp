#include "game/state/Tutorial.h"

#include <gtest/gtest.h>
#include <json/writer.h>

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

} // namespace
} // namespace zorva
