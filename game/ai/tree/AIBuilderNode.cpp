/*
 * Builds behaviour tree nodes behind small wrappers that can be nested in one expression. Each
 * constructor makes its tree node, and addChild links the child's node into the parent's. Both
 * adding calls return the wrapper itself, so they can be chained.
 */
#include "game/ai/tree/AIBuilderNode.h"

#include <stdexcept>

#include "game/gameplay/LoaderReports.h"

namespace zorva {

AIBuilderNode& AIBuilderNode::addChildren(std::initializer_list<AIBuilderNode> list) {
    for (const AIBuilderNode& child : list) {
        addChild(child);
    }
    return *this;
}

AIBuilderNode& AIBuilderNode::addChild(const AIBuilderNode& child) {
    // The cast asks the tree node, not the wrapper: children in an initializer list are copied
    // down to plain AIBuilderNode, yet their nodes keep their real type. A null node fails here
    // too.
    auto* composite = dynamic_cast<BrainTree::Composite*>(node.get());
    if (composite == nullptr) {
        throw std::logic_error("AIBuilderNode: only a composite takes children");
    }
    // The node is shared, not cloned, so adding one wrapper twice puts the same node in two
    // places.
    composite->addChild(child.node);
    return *this;
}

AISelector::AISelector() : AIBuilderNode(std::make_shared<BrainTree::Selector>()) {}

AISequence::AISequence() : AIBuilderNode(std::make_shared<BrainTree::Sequence>()) {}

AIParallelSequence::AIParallelSequence(std::int32_t minSuccess, std::int32_t minFail, bool resetChildrenOnInitialize)
    : AIBuilderNode(std::make_shared<BrainTree::ParallelSequence>(minSuccess, minFail, resetChildrenOnInitialize)) {}

namespace {

// A guard without a condition would throw on every tick; it is told once,
// here, and fails quietly instead.
std::function<bool()> checkedCondition(std::function<bool()> condition) {
    if (condition) {
        return condition;
    }
    reportLoaderProblem("ai", "a behaviour tree guard has no condition; it never lets its child run");
    return [] { return false; };
}

} // namespace

AIGuard::AIGuard(std::function<bool()> condition)
    : AIBuilderNode(std::make_shared<BrainTree::Guard>(checkedCondition(std::move(condition)))) {}

} // namespace zorva
