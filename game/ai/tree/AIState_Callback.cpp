/*
 * Runs a stored function as one step of a tree; an empty one is reported once at construction and
 * then checked again on each update.
 */
#include "game/ai/tree/AIState_Callback.h"

#include "game/gameplay/LoaderReports.h"

namespace zorva {

AIState_Callback::AIState_Callback(std::function<void()> callback) : m_callback(std::move(callback)) {
    if (!m_callback) {
        reportLoaderProblem("ai", "a behaviour tree callback is empty; that step always fails");
    }
}

BrainTree::Node::Status AIState_Callback::update() {
    if (!m_callback) {
        return Status::Failure;
    }
    m_callback();
    return Status::Success;
}

} // namespace zorva
