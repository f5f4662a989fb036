/*
 * Builds small behavior trees with the builder classes and ticks them over an agent that has a
 * state but no world. The tests pin down when data leaves write, which map a value lands in, what
 * is reported while a tree is being built, and which nodes accept children. run() ticks a tree
 * once, and the results are read from the shared state or from the collected reports.
 */
#include "game/ai/tree/AIBuilderNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/ai/AIAgent.h"
#include "game/ai/tree/AIState_Callback.h"
#include "game/ai/tree/Blackboard.h"
#include "game/app/GameServices.h"
#include "game/gameplay/AIAgentState.h"
#include "game/gameplay/LoaderReports.h"

namespace zorva {
namespace {

using S = BrainTree::Node::Status;

// Records what key K held each time it ran.
class KeyReader final : public BrainTree::Leaf {
public:
    S update() override {
        // A pass in which K was not yet written is recorded as -1.
        seen.push_back(blackboard->getAgentState()->getFloat("K", -1.0f));
        return S::Success;
    }
    std::vector<float> seen;
};

// A tree over an agent without a world: the data leaves need only the state.
class TreeBuilderTest : public ::testing::Test {
protected:
    TreeBuilderTest() : agent(nullptr) {
        agent.setState(&state);
        tree.getBlackboard().setAgent(&agent);
        // Set before a test builds its nodes, because empty functions are reported during
        // building, not when the tree runs.
        loaderReports.sink = [this](const std::string& line) { reports.push_back(line); };
        table.loaderReports = &loaderReports;
    }

    S run(const AIBuilderNode& root) {
        root.node->setBlackboard(&tree.getBlackboard());
        tree.setRoot(root.node);
        return tree.update();
    }

    AIAgentState state;
    AIAgent agent;
    BrainTree::BehaviorTree tree;
    std::vector<std::string> reports;
    LoaderReports loaderReports;
    GameServices table;
    // Declared last, so it is built after the table and destroyed before it; the installed
    // services cannot outlast the table they refer to.
    ScopedGameServices installed{table};
};

TEST_F(TreeBuilderTest, AValueFunctionRunsOnEveryPass) {
    float counter = 0.0f;
    auto reader = std::make_shared<KeyReader>();
    // The sequence runs the setter before the reader, so each pass sees the value just computed. A
    // function called only once at build time would give 1, 1, 1 and not 1, 2, 3.
    const AIBuilderNode root = AISequence().addChildren({
        AISetData<float>("K", [&counter] { return counter += 1.0f; }),
        AILeafNode(reader),
    });
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(run(root), S::Success);
    }
    EXPECT_EQ(reader->seen, (std::vector<float>{1.0f, 2.0f, 3.0f}));
}

TEST_F(TreeBuilderTest, AFixedValueIsWrittenOnEveryRunOverWhatAScriptSet) {
    const AIBuilderNode root = AISetData<float>("K", 3.0f);
    run(root);
    // Stands in for a script's write: K goes 3, 5, and back to 3 on the next run.
    state.setFloat("K", 5.0f);
    run(root);
    EXPECT_EQ(state.getFloat("K", 0.0f), 3.0f);
}

TEST_F(TreeBuilderTest, EachTypeGoesToItsOwnMap) {
    const AIBuilderNode root = AISequence().addChildren({
        AISetData<bool>("flag", true),
        AISetData<std::int32_t>("count", 7),
        AISetData<glm::vec3>("spot", glm::vec3(1, 2, 3)),
        AISetData<grelt::Id>("name", grelt::Id("stored")),
        AISetData<bool>("computed", [] { return true; }),
    });
    EXPECT_EQ(run(root), S::Success);
    // A bool is stored as an integer, so the flag reads as 1. The fallbacks differ from the stored
    // values, so a value that was not found cannot pass for one that was.
    EXPECT_EQ(state.getInt("flag", 5), 1);
    EXPECT_EQ(state.getInt("count", 0), 7);
    EXPECT_EQ(state.getVec3("spot", {}), glm::vec3(1, 2, 3));
    EXPECT_EQ(state.getId("name", {}), grelt::Id("stored"));
    EXPECT_TRUE(state.getBool("computed", false));
    // The flag is absent from the float map, so the fallback 2 comes back.
    EXPECT_EQ(state.getFloat("flag", 2.0f), 2.0f);
}

TEST_F(TreeBuilderTest, ACallbackSucceedsInOneTick) {
    int calls = 0;
    EXPECT_EQ(run(AILeafNode(std::make_shared<AIState_Callback>([&calls] { ++calls; }))), S::Success);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(reports.empty());
}

TEST_F(TreeBuilderTest, EmptyConditionsAndCallbacksAreToldOnceWhenBuiltAndFailQuietly) {
    int later = 0;
    // The selector tries its children in order: the guard without a condition fails, the empty
    // callback fails, and the third child succeeds.
    const AIBuilderNode root = AISelector().addChildren({
        AIGuard(std::function<bool()>()).addChild(AISetData<float>("K", 1.0f)),
        AILeafNode(std::make_shared<AIState_Callback>(std::function<void()>())),
        AILeafNode(std::make_shared<AIState_Callback>([&later] { ++later; })),
    });
    // Both reports are present before the first tick, and the count must still be 2 after three
    // passes.
    ASSERT_EQ(reports.size(), 2u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(run(root), S::Success);
    }
    EXPECT_EQ(later, 3);
    // The value under the guard was never written, so a guard with an empty condition keeps its
    // child from running.
    EXPECT_EQ(state.getFloat("K", 0.0f), 0.0f);
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(TreeBuilderTest, OnlyCompositesTakeChildrenAndCopiesShareTheirNode) {
    AISequence sequence;
    const AIBuilderNode copy = sequence;
    // The child is added after the copy was taken, yet the copy's node has it: copying a builder
    // shares the node and does not duplicate the tree.
    sequence.addChild(AISetData<float>("K", 1.0f));
    EXPECT_EQ(dynamic_cast<BrainTree::Composite&>(*copy.node).getChildren().size(), 1u);
    AIBuilderNode leaf = AISetData<float>("K", 1.0f);
    // A data leaf is not a composite, so adding a child throws and nothing is silently dropped.
    EXPECT_THROW(leaf.addChild(AISequence()), std::logic_error);

    AIParallelSequence parallel(2, 3, false);
    const auto& made = dynamic_cast<const BrainTree::ParallelSequence&>(*parallel.node);
    EXPECT_EQ(made.minSuccess, 2);
    EXPECT_EQ(made.minFail, 3);
    EXPECT_FALSE(made.resetChildrenOnInitialize);
    // Giving explicit counts of 2 and 3 leaves the success and fail policy switched off.
    EXPECT_FALSE(made.useSuccessFailPolicy);
}

} // namespace
} // namespace zorva
