#include "os/GameCenter.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace os {
namespace {

namespace fs = std::filesystem;

class GameCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "grelt-gamecenter-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(GameCenterTest, KeepsTheBestScoreAndHighestCompletionAcrossInstances) {
    std::string error;
    {
        GameCenter center(root / "gamecenter.json");
        EXPECT_TRUE(center.scores().empty());
        EXPECT_TRUE(center.reportScore("lb.flamy", 120, error));
        EXPECT_TRUE(center.reportScore("lb.flamy", 80, error));
        EXPECT_TRUE(center.reportScore("lb.cold", -5, error));
        EXPECT_TRUE(center.reportAchievement("ach.one", 100.0, error));
        EXPECT_TRUE(center.reportAchievement("ach.one", 40.0, error));
        EXPECT_TRUE(center.reportAchievement("ach.two", 250.0, error));
    }
    GameCenter reopened(root / "gamecenter.json");
    EXPECT_EQ(reopened.scores(), (std::map<std::string, std::int64_t>{{"lb.cold", -5}, {"lb.flamy", 120}}));
    EXPECT_EQ(reopened.achievements(), (std::map<std::string, double>{{"ach.one", 100.0}, {"ach.two", 100.0}}));
}

TEST_F(GameCenterTest, AnUnreadableRecordCountsAsEmptyAndIsReplacedByTheNextReport) {
    for (const char* content : {"not json", "[1, 2]", "{\"scores\": 7}"}) {
        std::ofstream(root / "gamecenter.json") << content;
        GameCenter center(root / "gamecenter.json");
        EXPECT_TRUE(center.scores().empty()) << content;
        std::string error;
        EXPECT_TRUE(center.reportScore("lb", 3, error));
        EXPECT_EQ(center.scores(), (std::map<std::string, std::int64_t>{{"lb", 3}}));
    }
}

TEST_F(GameCenterTest, AFailedWriteIsReported) {
    // The record's folder is a file: nothing can be written there.
    std::ofstream(root / "blocked") << "x";
    GameCenter center(root / "blocked" / "gamecenter.json");
    std::string error;
    EXPECT_FALSE(center.reportAchievement("ach", 100.0, error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace os
