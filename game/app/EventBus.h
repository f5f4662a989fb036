#pragma once

#include "engine/world/TypeId.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zorva {

// The machinery behind EventBus. Kept visible because publishers and the
// subscription tokens reach the repository directly; game code normally only
// sees EventBus and EventBus::Subscription.
namespace EventBusImplementation {

using TypeId = std::int64_t;
using SubscriberId = std::int32_t;
// Marks the subscriptions made while one dormant scope lasted; 0: awake.
using DormantTag = std::uint32_t;

// One distinct id per event type for the life of the process, without any
// registration. The value changes between runs and is never stored.
template <class T>
TypeId getTypeId() {
    return static_cast<TypeId>(grelt::utils::getTypeId<T>());
}

struct Token {
    TypeId typeId = 0;
    SubscriberId subscriberId = 0;
};

class GenericSubscribersCollection {
public:
    virtual ~GenericSubscribersCollection() = default;
    // True when the subscriber was present.
    virtual bool unsubscribe(SubscriberId id) = 0;
    virtual bool isEmpty() const = 0;
    // The subscribers made dormant under the tag hear from the next
    // publication on. Allocates nothing.
    virtual void wake(DormantTag tag) noexcept = 0;

    // While a publication of this type runs (nested ones included) the
    // collection must stay where it is, even when it has become empty.
    bool isDelivering() const { return m_deliveries > 0; }

protected:
    int m_deliveries = 0;
};

// The subscribers of one event type, in the order they subscribed: a
// publication calls them in that order.
//
// Subscribing and unsubscribing are allowed from inside a handler of the same
// type. The subscriber list is never changed while a publication walks it:
// a handler removed during delivery is only marked and is not called again
// (its function object, which may be the one running, is destroyed once the
// outermost publication has finished), and a handler added during delivery
// joins at the end after it, so it first hears the next publication.
template <class T>
class SubscribersCollection final : public GenericSubscribersCollection {
public:
    using Handler = std::function<void(const T&)>;

    // Ids start at 1 and grow by one per subscription; an id still in use
    // (only possible once the counter has wrapped) is skipped. A subscriber
    // made dormant (tag other than 0) is not called until woken.
    SubscriberId addSubscriber(Handler handler, DormantTag dormant = 0) {
        do {
            m_lastId = static_cast<SubscriberId>(static_cast<std::uint32_t>(m_lastId) + 1u);
        } while (isInUse(m_lastId));
        if (isDelivering()) {
            m_joining.push_back(Entry{m_lastId, std::move(handler), true, dormant});
        } else {
            m_subscribers.push_back(Entry{m_lastId, std::move(handler), true, dormant});
        }
        ++m_liveCount;
        return m_lastId;
    }

    void wake(DormantTag tag) noexcept override {
        for (Entry& entry : m_subscribers) {
            if (entry.dormant == tag) entry.dormant = 0;
        }
        for (Entry& entry : m_joining) {
            if (entry.dormant == tag) entry.dormant = 0;
        }
    }

    bool unsubscribe(SubscriberId id) override {
        auto found = find(id);
        if (found != m_subscribers.end()) {
            if (!found->live) {
                return false;
            }
            --m_liveCount;
            if (isDelivering()) {
                found->live = false;
                m_hasRemoved = true;
            } else {
                m_subscribers.erase(found);
            }
            return true;
        }
        for (auto joining = m_joining.begin(); joining != m_joining.end(); ++joining) {
            if (joining->id == id) {
                m_joining.erase(joining);
                --m_liveCount;
                return true;
            }
        }
        return false;
    }

    bool isEmpty() const override { return m_liveCount == 0; }

    // Calls every live handler once, in subscription order. An exception from
    // a handler leaves with the publication; the collection is settled first.
    void deliver(const T& event) {
        ++m_deliveries;
        try {
            for (Entry& entry : m_subscribers) {
                if (entry.live && entry.dormant == 0) {
                    entry.handler(event);
                }
            }
        } catch (...) {
            endDelivery();
            throw;
        }
        endDelivery();
    }

private:
    struct Entry {
        SubscriberId id;
        Handler handler;
        bool live;
        DormantTag dormant;
    };

    // A linear search: a type has a handful of subscribers, and publishing,
    // which walks them all, is what happens often.
    typename std::vector<Entry>::iterator find(SubscriberId id) {
        return std::find_if(m_subscribers.begin(), m_subscribers.end(), [id](const Entry& e) { return e.id == id; });
    }

    bool isInUse(SubscriberId id) const {
        if (std::any_of(m_subscribers.begin(), m_subscribers.end(), [id](const Entry& e) { return e.id == id; })) {
            return true;
        }
        return std::any_of(m_joining.begin(), m_joining.end(), [id](const Entry& e) { return e.id == id; });
    }

    void endDelivery() {
        if (--m_deliveries > 0) {
            return;
        }
        if (m_hasRemoved) {
            std::erase_if(m_subscribers, [](const Entry& entry) { return !entry.live; });
            m_hasRemoved = false;
        }
        for (Entry& joining : m_joining) {
            m_subscribers.push_back(std::move(joining));
        }
        m_joining.clear();
    }

    SubscriberId m_lastId = 0;
    std::vector<Entry> m_subscribers;
    std::vector<Entry> m_joining;
    std::size_t m_liveCount = 0;
    bool m_hasRemoved = false;
};

// Event type id -> that type's subscribers. A type has a collection only while
// it has subscribers, so its ids start again at 1 once all have gone.
class SubscribersRepository {
public:
    SubscribersRepository() { m_collections.max_load_factor(1.0f); }
    SubscribersRepository(const SubscribersRepository&) = delete;
    SubscribersRepository& operator=(const SubscribersRepository&) = delete;

    template <class T>
    Token subscribe(typename SubscribersCollection<T>::Handler handler) {
        const TypeId typeId = getTypeId<T>();
        auto& slot = m_collections[typeId];
        if (!slot) {
            slot = std::make_unique<SubscribersCollection<T>>();
        }
        auto& collection = static_cast<SubscribersCollection<T>&>(*slot);
        return Token{typeId, collection.addSubscriber(std::move(handler), m_dormant)};
    }

    // Subscriptions made from now until endDormant are dormant under the
    // tag returned, until woken; scopes nest, the inner one's tag applying
    // while it lasts.
    DormantTag beginDormant() {
        m_dormantBefore.push_back(m_dormant);
        do {
            ++m_lastDormant;
        } while (m_lastDormant == 0);
        m_dormant = m_lastDormant;
        return m_dormant;
    }
    void endDormant() noexcept {
        m_dormant = m_dormantBefore.back();
        m_dormantBefore.pop_back();
    }
    void wake(DormantTag tag) noexcept {
        if (tag == 0) return;
        for (auto& entry : m_collections) entry.second->wake(tag);
    }

    // Synchronous: every handler of exactly type T has run when this returns.
    // Allocates nothing unless a handler subscribes.
    template <class T>
    void notify(const T& event) {
        const TypeId typeId = getTypeId<T>();
        auto found = m_collections.find(typeId);
        if (found == m_collections.end()) {
            return;
        }
        // Handlers may subscribe other types and rehash the map, but never
        // delete a collection that is delivering, so the reference holds.
        auto& collection = static_cast<SubscribersCollection<T>&>(*found->second);
        try {
            collection.deliver(event);
        } catch (...) {
            dropIfDone(typeId, collection);
            throw;
        }
        dropIfDone(typeId, collection);
    }

    void unsubscribe(TypeId typeId, SubscriberId subscriberId);

    // The number of event types that currently have a collection.
    std::size_t getCollectionCount() const { return m_collections.size(); }

private:
    void dropIfDone(TypeId typeId, const GenericSubscribersCollection& collection);

    std::unordered_map<TypeId, std::unique_ptr<GenericSubscribersCollection>> m_collections;
    DormantTag m_dormant = 0;
    DormantTag m_lastDormant = 0;
    std::vector<DormantTag> m_dormantBefore;
};

} // namespace EventBusImplementation

// The game's publish-and-subscribe bus: a publisher hands a value of some
// event type (a structure of zorva::events, or a std::string for text events)
// to publish(), which calls every handler subscribed to exactly that type
// before it returns. No queue, no priorities, no inheritance between types.
// Main thread only: there is no lock. A handler may publish further events,
// and subscribe or unsubscribe anything, including itself.
//
// The handlers of one type are called in the order they subscribed (one
// added during a publication first hears the next one), so that what one
// handler does before another is the same in every run: a subscriber that
// must hear an event before another subscribes before it.
class EventBus {
public:
    // Owns one registration and undoes it when destroyed, reassigned or
    // unsubscribed. Safe to outlive the bus.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(EventBusImplementation::Token token,
                     const std::shared_ptr<EventBusImplementation::SubscribersRepository>& repository);
        Subscription(Subscription&& other) noexcept = default;
        Subscription& operator=(Subscription&& other) noexcept;
        ~Subscription();

        void unsubscribe();
        bool isActive() const { return m_record != nullptr; }
        // Meaningful only while active.
        EventBusImplementation::SubscriberId getSubscriberId() const;

    private:
        struct Record {
            EventBusImplementation::Token token;
            std::weak_ptr<EventBusImplementation::SubscribersRepository> repository;
        };
        std::unique_ptr<Record> m_record;
    };

    EventBus();
    EventBus(const EventBus&) = delete;
    EventBus& operator=(const EventBus&) = delete;

    // An empty handler is refused: the result is an inactive subscription and
    // nothing is registered.
    template <class T>
    [[nodiscard]] Subscription subscribe(std::function<void(const T&)> handler) {
        checkEventType<T>();
        if (!handler) {
            return {};
        }
        return Subscription(m_repository->subscribe<T>(std::move(handler)), m_repository);
    }

    // A member function bound to its object, the usual form for game objects
    // that keep their subscriptions as members.
    template <class T, class Owner>
    [[nodiscard]] Subscription subscribe(Owner* owner, void (Owner::*method)(const T&)) {
        if (owner == nullptr || method == nullptr) {
            return {};
        }
        return subscribe<T>([owner, method](const T& event) { (owner->*method)(event); });
    }

    template <class T>
    void publish(const T& event) {
        checkEventType<T>();
        m_repository->notify(event);
    }

    EventBusImplementation::SubscribersRepository& getRepository() { return *m_repository; }

    // Subscriptions held in reserve: those made while a scope lasts are
    // registered whole (all the memory they take is taken) but hear
    // nothing until wake is given the scope's tag, which allocates nothing
    // and cannot fail. A snapshot of the player's state keeps its copies of
    // the records so: they hear nothing of the change they may replace,
    // and putting them back asks for no memory.
    class Dormant {
    public:
        explicit Dormant(EventBus* bus) : m_bus(bus) {
            if (m_bus != nullptr) m_tag = m_bus->m_repository->beginDormant();
        }
        ~Dormant() {
            if (m_bus != nullptr) m_bus->m_repository->endDormant();
        }
        Dormant(const Dormant&) = delete;
        Dormant& operator=(const Dormant&) = delete;
        EventBusImplementation::DormantTag tag() const { return m_tag; }

    private:
        EventBus* m_bus;
        EventBusImplementation::DormantTag m_tag = 0;
    };
    void wake(EventBusImplementation::DormantTag tag) noexcept { m_repository->wake(tag); }

    // Publications held back: while a transaction of the player's state is
    // made and written, what it announces waits (publish() of
    // GameServices.h hands it here), so that nothing is announced of a
    // change the record could not keep. stopHolding hands back what waited,
    // in the order it was published, for the caller to publish or drop.
    bool isHolding() const { return m_holding; }
    void holdBack(std::function<void()> publication) { m_held.push_back(std::move(publication)); }
    void startHolding() { m_holding = true; }
    std::vector<std::function<void()>> stopHolding() {
        m_holding = false;
        return std::exchange(m_held, {});
    }

private:
    template <class T>
    static constexpr void checkEventType() {
        static_assert(!std::is_pointer_v<T> && !std::is_array_v<T>,
                      "text events are std::string; a character pointer or array would be a type of its own");
    }

    std::shared_ptr<EventBusImplementation::SubscribersRepository> m_repository;
    bool m_holding = false;
    std::vector<std::function<void()>> m_held;
};

} // namespace zorva
