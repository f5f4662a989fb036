/*
 * Counts the ticks for which the wait leaf stays running, for several times and for both places it
 * can read them from.
 */
#include "game/ai/AIState_Wait.h"

#include <gtest/gtest.h>

#include "tests/game/ai/AiFixture.h"

namespace zorva {
namespace {

using S = BrainTree::Node::Status;

TEST(AIState_WaitTest, WaitsItsTimeFromItsOwnKeyOrTheCommonOne) {
    struct Case {
        const char* key;
        float seconds;
        int runningTicks;
    };
    const Case cases[] = {{"", 0.1f, 3}, {"", 0.0f, 0}, {"escape_wait_timeout", 0.2f, 6}};
    for (const Case& c : cases) {
        ai_fixture::LeafRig rig;
        // 1/32 s is exact in binary, so the sums carry no error: a 0.1 s wait is still running at
        // 0.09375 after three ticks and done at 0.125 on the fourth.
        rig.agent.setFrameTime(0.03125f);
        rig.state.setFloat(*c.key != '\0' ? c.key : "Wait_waitTime", c.seconds);
        auto leaf = rig.make<AIState_Wait>(grelt::Id(c.key));
        int running = 0;
        while (leaf->tick() == S::Running) {
            ++running;
        }
        EXPECT_EQ(running, c.runningTicks) << c.key << " " << c.seconds;
    }
}

} // namespace
} // namespace zorva
