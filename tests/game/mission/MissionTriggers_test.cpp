#include "game/mission/MissionTriggers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/database/GameDataFixture.h"

namespace zorva::testing {
namespace {

class MissionTriggersTest : public GameDataFixture {
protected:
    // The triggers of a mission whose "isCompleted" answers the expression.
    MissionTriggers answering(const std::string& answer) {
        run("g_mission <- { function triggers() { return { function isCompleted() { return " + answer + "; } }; } };");
        return MissionTriggers(global("g_mission").object(), [this](const std::string& line) { told.push_back(line); });
    }

    std::vector<std::string> told;
};

// A script's answer counts as the script language counts it: false, null, 0
// and 0.0 are false, everything else is true. An answer of another kind
// than a bool is told once for the mission, however often it comes.
TEST_F(MissionTriggersTest, AnswersCountByTheScriptsTruthAndAWrongKindIsToldOnce) {
    struct Case {
        const char* answer;
        bool truth;
        const char* kind;  // null: a bool, nothing told
    };
    const Case cases[] = {
        {"true", true, nullptr},   {"false", false, nullptr}, {"1", true, "an integer"},
        {"0", false, "an integer"}, {"2.5", true, "a float"}, {"0.0", false, "a float"},
        {"\"no\"", true, "a string"}, {"{}", true, "a table"}, {"null", false, "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        told.clear();
        MissionTriggers triggers = answering(c.answer);
        ASSERT_TRUE(triggers.isValid());
        for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(triggers.askBool("isCompleted"), c.truth);
        if (c.kind == nullptr) {
            EXPECT_TRUE(told.empty()) << told.front();
            continue;
        }
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], std::string("\"isCompleted\" answered ") + c.kind + ", not a bool; read as " +
                               (c.truth ? "true" : "false"));
    }
}

// A missing or failing answer is told once too, and read as false.
TEST_F(MissionTriggersTest, AMissingOrFailingAnswerIsToldOnceAndReadAsFalse) {
    run("g_mission <- { function triggers() { return { function isCompleted() { throw \"broken\"; } }; } };");
    MissionTriggers failing(global("g_mission").object(), [this](const std::string& line) { told.push_back(line); });
    for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(failing.askBool("isCompleted"));
    for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(failing.askBool("wonMission"));
    EXPECT_EQ(told, (std::vector<std::string>{"\"isCompleted\" failed; read as false and not asked again",
                                              "the trigger object has no \"wonMission\"; read as false"}));
}

} // namespace
} // namespace zorva::testing
