/*
 * Ends event subscriptions. A Subscription holds a token and a non-owning link to the bus's
 * repository, and on unsubscribing, destruction or move assignment asks that repository to drop
 * the subscriber. The repository keeps one collection per event type and erases it once it is
 * empty and idle.
 */
#include "game/app/EventBus.h"

namespace zorva {

namespace EventBusImplementation {

void SubscribersRepository::unsubscribe(TypeId typeId, SubscriberId subscriberId) {
    auto found = m_collections.find(typeId);
    if (found == m_collections.end()) {
        return;
    }
    if (found->second->unsubscribe(subscriberId)) {
        dropIfDone(typeId, *found->second);
    }
}

void SubscribersRepository::dropIfDone(TypeId typeId, const GenericSubscribersCollection& collection) {
    // A collection still delivering stays, even if empty, since the delivery is using it. After
    // the erase the reference passed in may dangle.
    if (!collection.isDelivering() && collection.isEmpty()) {
        m_collections.erase(typeId);
    }
}

} // namespace EventBusImplementation

EventBus::EventBus() : m_repository(std::make_shared<EventBusImplementation::SubscribersRepository>()) {}

EventBus::Subscription::Subscription(
    EventBusImplementation::Token token,
    const std::shared_ptr<EventBusImplementation::SubscribersRepository>& repository)
    : m_record(std::make_unique<Record>(Record{token, repository})) {}

EventBus::Subscription& EventBus::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        // Ends the subscription held so far before taking over the other's.
        unsubscribe();
        m_record = std::move(other.m_record);
    }
    return *this;
}

EventBus::Subscription::~Subscription() {
    unsubscribe();
}

void EventBus::Subscription::unsubscribe() {
    if (!m_record) {
        return;
    }
    // Emptied first, so a repeated call finds nothing to do. If the repository is gone, the lock
    // fails and only the record is freed.
    std::unique_ptr<Record> record = std::move(m_record);
    if (auto repository = record->repository.lock()) {
        repository->unsubscribe(record->token.typeId, record->token.subscriberId);
    }
}

EventBusImplementation::SubscriberId EventBus::Subscription::getSubscriberId() const {
    return m_record ? m_record->token.subscriberId : 0;
}

} // namespace zorva
