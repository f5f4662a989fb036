/*
 * Checks the behaviour tree by ticking small trees whose leaves play back fixed results. A tick
 * enters at the top node, passes down to the leaves, and a status comes back up. The leaves count
 * their initialize, update and terminate calls, so a test sees which children were reached and
 * whether they were started afresh or resumed, as well as the final status. The cases cover
 * selectors, sequences, parallels, guards, throwing leaves and the tree object with its
 * blackboard.
 */
#include "game/ai/tree/BrainTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace BrainTree {
namespace {

using S = Node::Status;

// A leaf that plays back a list of results, one per update (the last one
// repeats), and counts its calls. A result of Invalid stands for a throw.
class Scripted final : public Leaf {
public:
    explicit Scripted(std::vector<S> results) : m_results(std::move(results)) {}

    S update() override {
        // Counted before the result is looked up, so an update that throws is counted too.
        ++updates;
        // The index stops at the last entry: {Running, Failure} is read at 0, 1, 1 and so on. The
        // list needs at least one result, because element 0 is read even from an empty one.
        const S result = m_results[std::min(m_next++, m_results.size() - 1)];
        if (result == S::Invalid) {
            throw std::runtime_error("scripted failure");
        }
        return result;
    }
    void initialize() override { ++initializes; }
    void terminate(S status) override { terminations.push_back(status); }

    int updates = 0;
    int initializes = 0;
    std::vector<S> terminations;

private:
    std::vector<S> m_results;
    std::size_t m_next = 0;
};

// Returns the concrete type, so a test can still read the counters after the tree has taken the
// leaf as a NodePtr.
std::shared_ptr<Scripted> scripted(std::vector<S> results) { return std::make_shared<Scripted>(std::move(results)); }

// Adds the children in the order given, which is the order a selector or sequence tries them in.
// The node is built with its default arguments; a test that needs others constructs it directly.
template <class C>
std::shared_ptr<C> composite(std::initializer_list<NodePtr> children) {
    auto node = std::make_shared<C>();
    for (const NodePtr& child : children) {
        node->addChild(child);
    }
    return node;
}

// An empty selector has no child that could succeed, yet it reports Success, unlike one whose
// children have all failed.
TEST(BrainTreeTest, EmptySelectorsAndSequencesSucceed) {
    EXPECT_EQ(std::make_shared<Selector>()->tick(), S::Success);
    EXPECT_EQ(std::make_shared<Sequence>()->tick(), S::Success);
}

TEST(BrainTreeTest, SelectorsAndSequencesMoveOnOnlyForTheirOwnResult) {
    struct Case {
        const char* name;
        bool selector;
        std::vector<S> first, second;
        S want;
        // The status alone can't show whether the second child ran: in "selector: success stops"
        // both children would succeed, and only the count of 0 proves that the second was left
        // out.
        int secondUpdates;
    };
    const Case cases[] = {
        {"selector: failure moves on", true, {S::Failure}, {S::Success}, S::Success, 1},
        {"selector: success stops", true, {S::Success}, {S::Success}, S::Success, 0},
        {"selector: all fail", true, {S::Failure}, {S::Failure}, S::Failure, 1},
        {"sequence: success moves on", false, {S::Success}, {S::Failure}, S::Failure, 1},
        {"sequence: failure stops", false, {S::Failure}, {S::Success}, S::Failure, 0},
        {"sequence: all succeed", false, {S::Success}, {S::Success}, S::Success, 1},
        {"running stops either", true, {S::Running}, {S::Success}, S::Running, 0},
    };
    for (const Case& c : cases) {
        auto first = scripted(c.first);
        auto second = scripted(c.second);
        // Both branches are converted to NodePtr because pointers to Selector and Sequence have no
        // common type the conditional operator could pick.
        NodePtr node =
            c.selector ? NodePtr(composite<Selector>({first, second})) : NodePtr(composite<Sequence>({first, second}));
        EXPECT_EQ(node->tick(), c.want) << c.name;
        EXPECT_EQ(second->updates, c.secondUpdates) << c.name;
    }
}

TEST(BrainTreeTest, ASelectorResumesAtItsChildWithoutInitializingItAgain) {
    auto first = scripted({S::Running, S::Failure});
    auto second = scripted({S::Success});
    auto selector = composite<Selector>({first, second});

    EXPECT_EQ(selector->tick(), S::Running);
    // Within this one tick the first child resumes, fails and is terminated, and the selector goes
    // on to the second child, which succeeds.
    EXPECT_EQ(selector->tick(), S::Success);
    EXPECT_EQ(first->initializes, 1);
    EXPECT_EQ(first->updates, 2);
    EXPECT_EQ(first->terminations, std::vector<S>{S::Failure});
    EXPECT_EQ(second->updates, 1);
}

TEST(BrainTreeTest, AParallelSequenceRunsUntilOneChildSucceedsThenStartsAfresh) {
    auto runner = scripted({S::Running});
    auto finisher = scripted({S::Running, S::Running, S::Success, S::Running});
    auto parallel = composite<ParallelSequence>({runner, finisher});

    EXPECT_EQ(parallel->tick(), S::Running);
    EXPECT_EQ(parallel->tick(), S::Running);
    EXPECT_EQ(parallel->tick(), S::Success);
    // The child still running was not told it stopped.
    EXPECT_TRUE(runner->terminations.empty());
    EXPECT_EQ(runner->initializes, 1);

    // Once the parallel has ended, the next tick initializes both children, even the runner, whose
    // last result was Running.
    EXPECT_EQ(parallel->tick(), S::Running);
    EXPECT_EQ(runner->initializes, 2);
    EXPECT_EQ(finisher->initializes, 2);
}

TEST(BrainTreeTest, AParallelSequenceTicksFinishedChildrenAgainWhileItRuns) {
    auto quick = scripted({S::Success});
    auto slow = scripted({S::Running});
    auto parallel = std::make_shared<ParallelSequence>(2, 1, true);
    parallel->addChild(quick);
    parallel->addChild(slow);

    // One success doesn't end this parallel. The quick child finishes in the first tick and is
    // started again in the second, hence two initializes and two terminations.
    EXPECT_EQ(parallel->tick(), S::Running);
    EXPECT_EQ(parallel->tick(), S::Running);
    EXPECT_EQ(quick->initializes, 2);
    EXPECT_EQ(quick->terminations.size(), 2u);
}

TEST(BrainTreeTest, ParallelCountsBeyondItsChildrenNeverEnd) {
    auto parallel = std::make_shared<ParallelSequence>(3, 3, true);
    parallel->addChild(scripted({S::Success}));
    parallel->addChild(scripted({S::Failure}));
    // By the third tick each child has given its result three times, but a tick sees just one
    // success and one failure. The counts of 3 are therefore not reached by adding up over ticks.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(parallel->tick(), S::Running);
    }
}

TEST(BrainTreeTest, TheSuccessFailPolicyNeedsAllOrOne) {
    auto parallel = composite<ParallelSequence>({scripted({S::Success}), scripted({S::Running})});
    parallel->useSuccessFailPolicy = true;
    parallel->successOnAll = true;
    EXPECT_EQ(parallel->tick(), S::Running);
    // The flag is read during the tick, so changing it between two ticks of the same node takes
    // effect at once: one success of two children is now enough.
    parallel->successOnAll = false;
    EXPECT_EQ(parallel->tick(), S::Success);
}

TEST(BrainTreeTest, AGuardThatTurnsFalseHandsFailureToItsChildsTerminate) {
    bool open = true;
    auto child = scripted({S::Running});
    // The condition holds a reference to the local flag, so setting it to false later changes what
    // the guard sees without rebuilding the tree.
    auto guard = std::make_shared<Guard>([&open] { return open; });
    guard->addChild(child);
    auto sequence = composite<Sequence>({guard});

    EXPECT_EQ(sequence->tick(), S::Running);
    EXPECT_EQ(sequence->tick(), S::Running);
    EXPECT_EQ(child->initializes, 1);
    open = false;
    EXPECT_EQ(sequence->tick(), S::Failure);
    // The count stays at 2 because the closed guard terminates its child without updating it a
    // third time.
    EXPECT_EQ(child->updates, 2);
    EXPECT_EQ(child->terminations, std::vector<S>{S::Failure});
    // Updated directly, the child keeps no status of its own.
    EXPECT_EQ(child->getStatus(), S::Invalid);
}

TEST(BrainTreeTest, AThrowingChildFailsTheTickAndKeepsItsStatus) {
    auto child = scripted({S::Running, S::Invalid, S::Success});
    auto selector = composite<Selector>({child});
    EXPECT_EQ(selector->tick(), S::Running);
    // The exception doesn't leave the selector's tick; it comes back as Failure.
    EXPECT_EQ(selector->tick(), S::Failure);
    EXPECT_EQ(child->getStatus(), S::Running);
    // Still Running, so the next tick continues without initialize.
    EXPECT_EQ(selector->tick(), S::Success);
    EXPECT_EQ(child->initializes, 1);

    auto thrower = scripted({S::Invalid});
    EXPECT_EQ(composite<Sequence>({thrower})->tick(), S::Failure);
    // This leaf threw in its first update, so it has no earlier result to keep and still has the
    // status it started with.
    EXPECT_EQ(thrower->getStatus(), S::Invalid);
}

TEST(BrainTreeTest, AnEmptyGuardConditionIsABadCallThatTheNearestSequenceFails) {
    auto guard = std::make_shared<Guard>(std::function<bool()>());
    guard->addChild(scripted({S::Success}));
    // The guard's own tick lets the exception through; turning it into Failure is the work of the
    // composite above, as the next check shows.
    EXPECT_THROW(guard->tick(), std::bad_function_call);
    EXPECT_EQ(composite<Sequence>({guard})->tick(), S::Failure);
}

TEST(BrainTreeTest, ATreeWithoutRootIsInvalidAndOneWithARootTicksIt) {
    BehaviorTree tree;
    EXPECT_EQ(tree.update(), S::Invalid);
    auto root = scripted({S::Running, S::Success});
    tree.setRoot(root);
    EXPECT_EQ(tree.update(), S::Running);
    EXPECT_EQ(tree.update(), S::Success);
    EXPECT_EQ(tree.getStatus(), S::Success);
    EXPECT_EQ(root->initializes, 1);
}

TEST(BrainTreeTest, TheBlackboardReachesEveryLeafThroughTheComposites) {
    class Watcher final : public Leaf {
    public:
        S update() override { return S::Success; }
        // Makes the pointer inherited from the node readable from the test.
        Blackboard* board() const { return blackboard; }
    };
    auto deep = std::make_shared<Watcher>();
    auto guard = std::make_shared<Guard>([] { return true; });
    guard->addChild(composite<ParallelSequence>({deep}));
    auto root = composite<Selector>({composite<Sequence>({guard})});
    BehaviorTree tree;
    // Set once on the top node after the tree is assembled; it has to pass through a selector, a
    // sequence, a guard and a parallel to reach the leaf.
    root->setBlackboard(&tree.getBlackboard());
    EXPECT_EQ(deep->board(), &tree.getBlackboard());
}

} // namespace
} // namespace BrainTree
