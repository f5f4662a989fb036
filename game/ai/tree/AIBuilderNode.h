#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>

#include "game/ai/tree/AIState_SetData.h"
#include "game/ai/tree/BrainTree.h"

// The vocabulary behaviours write their trees in, once, in their init: the
// whole tree is one nested expression, each composite given its children on
// the spot,
//
//   AISelector().addChildren({
//       AIGuard([this] { return hasTarget(); }).addChild(
//           AISequence().addChildren({
//               AISetData<float>("MoveToPoint_thrustMult", 2.0f),
//               AILeafNode(std::make_shared<AIState_MoveToPoint>()),
//           })),
//       AILeafNode(std::make_shared<AIState_Wait>()),
//   }).node
//
// and the root then gets the tree's blackboard. Copying a builder node
// copies the reference to its tree node.
namespace zorva {

class AIBuilderNode {
public:
    explicit AIBuilderNode(BrainTree::NodePtr made) : node(std::move(made)) {}
    virtual ~AIBuilderNode() = default;
    AIBuilderNode(const AIBuilderNode&) = default;
    AIBuilderNode& operator=(const AIBuilderNode&) = default;

    // Appends the children in order. Only composites take children; adding
    // one to a leaf throws std::logic_error.
    AIBuilderNode& addChildren(std::initializer_list<AIBuilderNode> list);
    AIBuilderNode& addChild(const AIBuilderNode& child);

    BrainTree::NodePtr node;
};

class AISelector : public AIBuilderNode {
public:
    AISelector();
};

class AISequence : public AIBuilderNode {
public:
    AISequence();
};

// Ends with Success once minSuccess children succeeded in one tick, with
// Failure once minFail failed.
class AIParallelSequence : public AIBuilderNode {
public:
    explicit AIParallelSequence(std::int32_t minSuccess = 1, std::int32_t minFail = 1,
                                bool resetChildrenOnInitialize = true);
};

// Takes exactly one child. An empty condition is refused here, with one
// report: the guard then fails on every tick without running its child.
class AIGuard : public AIBuilderNode {
public:
    explicit AIGuard(std::function<bool()> condition);
};

class AILeafNode : public AIBuilderNode {
public:
    explicit AILeafNode(BrainTree::NodePtr leaf) : AIBuilderNode(std::move(leaf)) {}
};

// Writes one AI data entry each time it runs: the given value, or what the
// function gives on that run.
template <class T>
class AISetData : public AIBuilderNode {
public:
    AISetData(const char* key, const T& value) : AIBuilderNode(std::make_shared<AIState_SetData<T>>(key, value)) {}
    template <class F>
    requires std::is_invocable_r_v<T, F&> &&
        (!std::convertible_to<F, T> || std::is_class_v<F>)AISetData(const char* key, F function)
        : AIBuilderNode(std::make_shared<AIState_SetData<T>>(key, std::function<T()>(std::move(function)))) {}
};

} // namespace zorva
