/*
 * Drives a list of delayed actions with chosen frame times to pin down when each fires. The steps
 * run in the order they were added, each waiting for the one before.
 */
#include "game/app/TimedStepList.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zorva {
namespace {

TEST(TimedStepList, OneUpdateFiresAtMostOneStepAndDelaysCountFromTheStepBefore) {
    std::vector<std::string> fired;
    TimedStepList steps;
    steps.add(1.5f, [&] { fired.push_back("a"); });
    steps.add(0.0f, [&] { fired.push_back("b"); });
    steps.add(1.0f, [&] { fired.push_back("c"); });
    steps.update(5.0f);
    EXPECT_EQ(fired, std::vector<std::string>{"a"}) << "a 5 s update fires one step";
    steps.update(0.1f);
    EXPECT_EQ(fired.size(), 2u) << "a zero delay fires at the next update";
    // The overshoot of "a" was dropped: "c" needs a whole second from "b".
    for (int i = 0; i < 9; ++i) steps.update(0.1f);
    EXPECT_EQ(fired.size(), 2u);
    // The nine updates above make 0.9 s since "b"; this tenth one completes the second.
    steps.update(0.1f);
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(steps.isFinished());
    steps.update(10.0f);
    EXPECT_EQ(fired.size(), 3u);
}

TEST(TimedStepList, AnActionMayAddTheNextStep) {
    int count = 0;
    TimedStepList steps;
    // The function has a name so that it can add itself again; steps and count are captured by
    // reference and outlive the updates.
    std::function<void()> again = [&] {
        if (++count < 3) steps.add(0.5f, again);
    };
    steps.add(0.5f, again);
    // The count reaches 3 at the third update, and the other seven find an empty list.
    for (int i = 0; i < 10; ++i) steps.update(0.5f);
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(steps.isFinished());
}

} // namespace
} // namespace zorva
