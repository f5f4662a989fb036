/*
 * Runs behaviour trees: the tree's update ticks its root and composites tick their children, so
 * control descends through nested calls and statuses come back up. Node::tick keeps the order of
 * initialize, update and terminate, and stores the status that decides whether the next tick
 * initializes again. Guard goes round tick and calls its child's methods directly.
 */
#include "game/ai/tree/BrainTree.h"

#include <exception>

#include "game/ai/tree/Blackboard.h"

namespace BrainTree {

Node::Status Node::tick() {
    if (m_status != Status::Running) {
        initialize();
    }
    const Status result = update();
    // Stored before terminate runs, so terminate already sees the new status; during update,
    // getStatus still gives the previous one.
    m_status = result;
    if (result != Status::Running) {
        terminate(result);
    }
    return m_status;
}

void Composite::setBlackboard(Blackboard* board) {
    for (const NodePtr& child : children) {
        child->setBlackboard(board);
    }
}

namespace {

// Selector and sequence differ only in which result moves them on.
Node::Status runInOrder(const std::vector<NodePtr>& children, std::int32_t& index, Node::Status moveOnWith) {
    if (children.empty()) {
        return Node::Status::Success;
    }
    try {
        for (;;) {
            // The index outlives the call, so a Running child is ticked again without redoing the
            // earlier ones. Once the last child has moved on, the index equals the size;
            // initialize must reset it, or at() throws and the tick fails.
            const Node::Status status = children.at(static_cast<std::size_t>(index))->tick();
            if (status != moveOnWith) {
                return status;
            }
            if (++index == static_cast<std::int32_t>(children.size())) {
                return moveOnWith;
            }
        }
    } catch (const std::exception&) {
        return Node::Status::Failure;
    }
}

} // namespace

Node::Status Selector::update() { return runInOrder(children, index, Status::Failure); }

Node::Status Sequence::update() { return runInOrder(children, index, Status::Success); }

Node::Status ParallelSequence::update() {
    const auto count = static_cast<std::int32_t>(children.size());
    std::int32_t neededSuccesses = minSuccess;
    std::int32_t neededFailures = minFail;
    if (useSuccessFailPolicy) {
        neededSuccesses = successOnAll ? count : 1;
        neededFailures = failOnAll ? count : 1;
    }
    std::int32_t successes = 0;
    std::int32_t failures = 0;
    for (const NodePtr& child : children) {
        const Status status = child->tick();
        successes += status == Status::Success ? 1 : 0;
        failures += status == Status::Failure ? 1 : 0;
    }
    // Success is tested first: when one of each is enough, a success and a failure in the same
    // tick give Success.
    if (successes >= neededSuccesses) {
        return Status::Success;
    }
    if (failures >= neededFailures) {
        return Status::Failure;
    }
    return Status::Running;
}

void ParallelSequence::initialize() {
    if (!resetChildrenOnInitialize) {
        return;
    }
    // A child left Running when this node last ended would otherwise resume where it stopped.
    for (const NodePtr& child : children) {
        child->setStatus(Status::Invalid);
    }
}

Node::Status Guard::update() {
    // The condition is tested on every update, so a child in progress stops as soon as it turns
    // false; terminate then passes it the Failure.
    if (!m_condition() || children.empty()) {
        return Status::Failure;
    }
    return children.front()->update();
}

void Guard::initialize() {
    if (!children.empty()) {
        children.front()->initialize();
    }
}

void Guard::terminate(Status status) {
    if (!children.empty()) {
        children.front()->terminate(status);
    }
}

BehaviorTree::BehaviorTree() : m_blackboard(std::make_shared<Blackboard>()) {}

BehaviorTree::~BehaviorTree() = default;

Node::Status BehaviorTree::update() {
    // Clears only the tree's own status. The root keeps its own, so a Running root resumes.
    setStatus(Status::Invalid);
    if (!m_root) {
        return Status::Invalid;
    }
    setStatus(m_root->tick());
    return getStatus();
}

} // namespace BrainTree
