/*
 * Delivers messages to handlers now or at a set time, through one queue shared by all of them.
 * Posting inserts by fire time and resets the system timer if the new message comes first;
 * ProcessMessages then hands over what is due. The queue owns its messages and has no lock, so
 * calls must not overlap across threads.
 */
#include "tb/TBMessageHandler.h"

#include <algorithm>
#include <list>
#include <memory>

#include "tb/TBSystem.h"

namespace tb {

namespace {

// Sorted by fire time, then by sequence.
std::list<TBMessage*> g_queue;
uint64_t g_sequence = 0;

void insert_sorted(TBMessage* m) {
    // Passing equal fire times puts a new message behind earlier ones, which keeps posting order.
    auto it = g_queue.begin();
    while (it != g_queue.end() && (*it)->GetFireTime() <= m->GetFireTime()) ++it;
    g_queue.insert(it, m);
}

}  // namespace

// Queued messages hold a plain pointer to their handler, so none may outlive it.
TBMessageHandler::~TBMessageHandler() { DeleteAllMessages(); }

bool TBMessageHandler::PostMessage(TBID message, TBMessageData* data) {
    return PostMessageOnTime(message, data, 0);
}

bool TBMessageHandler::PostMessageDelayed(TBID message, TBMessageData* data, uint32_t delay_in_ms) {
    return PostMessageOnTime(message, data, TBSystem::GetTimeMS() + delay_in_ms);
}

bool TBMessageHandler::PostMessageOnTime(TBID message, TBMessageData* data, double fire_time_ms) {
    // The data is the message's from here on, posted or not.
    std::unique_ptr<TBMessageData> owned(data);
    auto m = std::make_unique<TBMessage>();
    m->message = message;
    m->data = std::move(owned);
    m->fire_time_ms_ = fire_time_ms;
    m->sequence_ = g_sequence++;
    m->handler_ = this;
    // m still owns the message here, so nothing leaks if the insertion throws.
    insert_sorted(m.get());
    TBMessage* posted = m.release();
    if (g_queue.front() == posted) TBSystem::RescheduleTimer(fire_time_ms);
    return true;
}

TBMessage* TBMessageHandler::GetMessageByID(TBID message) {
    for (TBMessage* m : g_queue)
        if (m->handler_ == this && m->message == message) return m;
    return nullptr;
}

void TBMessageHandler::DeleteMessage(TBMessage* msg) {
    // Searching by address first means msg is not read unless it is still queued.
    auto it = std::find(g_queue.begin(), g_queue.end(), msg);
    if (it == g_queue.end() || msg->handler_ != this) return;
    g_queue.erase(it);
    delete msg;
}

void TBMessageHandler::DeleteAllMessages() {
    for (auto it = g_queue.begin(); it != g_queue.end();) {
        if ((*it)->handler_ == this) {
            delete *it;
            it = g_queue.erase(it);
        } else {
            ++it;
        }
    }
}

void TBMessageHandler::ProcessMessages() {
    double now = TBSystem::GetTimeMS();
    // Messages posted during delivery get a sequence at or above this limit and wait for the next
    // call, so a handler that reposts cannot keep the loop running.
    uint64_t limit = g_sequence;
    for (;;) {
        // Starts from the front each time, because a handler may have changed the queue.
        auto it = std::find_if(g_queue.begin(), g_queue.end(),
                               [&](TBMessage* m) { return m->GetFireTime() <= now && m->sequence_ < limit; });
        if (it == g_queue.end() || (*it)->GetFireTime() > now) break;
        // Out of the queue before it is delivered: a handler that fails
        // (out of memory) drops its message rather than meeting it again.
        std::unique_ptr<TBMessage> m(*it);
        g_queue.erase(it);
        m->handler_->OnMessageReceived(m.get());
    }
}

double TBMessageHandler::GetNextMessageFireTime() { return g_queue.empty() ? -1.0 : g_queue.front()->GetFireTime(); }

}  // namespace tb
