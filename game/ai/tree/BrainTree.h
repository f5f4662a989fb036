#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The behaviour-tree kit the AI behaviours are written in. It knows nothing
// of the game: leaves reach their agent through the blackboard, which the
// AI layer defines. One tree belongs to one behaviour and is ticked by it
// alone, once per AI frame, on the main thread.
//
// Ticking allocates nothing: children and settings are fixed when the tree
// is built, and a selector or sequence resumes at the child it stopped at.
namespace BrainTree {

class Blackboard;

class Node {
public:
    enum class Status : std::int32_t { Invalid = 0, Success = 1, Failure = 2, Running = 3 };

    virtual ~Node() = default;

    virtual Status update() = 0;
    virtual void initialize() {}
    virtual void terminate(Status) {}
    virtual void setBlackboard(Blackboard*) {}

    // The one way a parent runs a child: initialize unless the node is still
    // Running from its last tick, update, and terminate once it finished.
    // An exception leaves the status as it was.
    Status tick();

    Status getStatus() const { return m_status; }
    // Invalid makes the next tick initialize the node again.
    void setStatus(Status status) { m_status = status; }
    bool isRunning() const { return m_status == Status::Running; }

private:
    Status m_status = Status::Invalid;
};

using NodePtr = std::shared_ptr<Node>;

class Leaf : public Node {
public:
    void setBlackboard(Blackboard* board) override { blackboard = board; }

protected:
    // Not owned; null until the tree is handed its blackboard.
    Blackboard* blackboard = nullptr;
};

class Composite : public Node {
public:
    void addChild(NodePtr child) { children.push_back(std::move(child)); }
    const std::vector<NodePtr>& getChildren() const { return children; }
    // Reaches every leaf below.
    void setBlackboard(Blackboard* board) override;

protected:
    std::vector<NodePtr> children;
    // The child a selector or sequence is at.
    std::int32_t index = 0;
};

// Runs its children in order until one does not fail; no children succeed.
// A child's std::exception fails this tick without moving on.
class Selector final : public Composite {
public:
    Status update() override;
    void initialize() override { index = 0; }
};

// Runs its children in order until one does not succeed; no children
// succeed. A child's std::exception fails this tick without moving on.
class Sequence final : public Composite {
public:
    Status update() override;
    void initialize() override { index = 0; }
};

// Ticks every child on every tick, finished ones included, and ends as soon
// as enough of them succeeded (or failed) in one tick. Children still
// Running when it ends are not terminated.
class ParallelSequence final : public Composite {
public:
    ParallelSequence() = default;
    ParallelSequence(std::int32_t minSuccessCount, std::int32_t minFailCount, bool resetChildren)
        : minSuccess(minSuccessCount), minFail(minFailCount), resetChildrenOnInitialize(resetChildren) {}

    Status update() override;
    void initialize() override;

    // With the policy, one success (or failure) or all of them are needed;
    // without it, minSuccess and minFail.
    bool useSuccessFailPolicy = false;
    bool successOnAll = true;
    bool failOnAll = true;
    std::int32_t minSuccess = 1;
    std::int32_t minFail = 1;
    // Every child starts afresh when this node starts.
    bool resetChildrenOnInitialize = true;
};

// Lets its one child run while the condition holds (an empty condition
// throws std::bad_function_call). The child is updated directly, so it is
// initialized and terminated with the guard itself and its own status is not
// kept. Without a child the guard fails.
class Guard final : public Composite {
public:
    explicit Guard(std::function<bool()> condition) : m_condition(std::move(condition)) {}

    Status update() override;
    void initialize() override;
    void terminate(Status status) override;

private:
    std::function<bool()> m_condition;
};

class BehaviorTree final : public Node {
public:
    BehaviorTree();
    ~BehaviorTree() override;

    // Ticks the root once; Invalid without one.
    Status update() override;
    void setRoot(NodePtr node) { m_root = std::move(node); }
    const NodePtr& getRoot() const { return m_root; }
    Blackboard& getBlackboard() { return *m_blackboard; }

private:
    NodePtr m_root;
    std::shared_ptr<Blackboard> m_blackboard;
};

} // namespace BrainTree
