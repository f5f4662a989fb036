/*
 * Checks a bus that delivers each published event to the handlers subscribed to exactly its type,
 * in the order they subscribed. Handlers of a type share a collection that exists only while it
 * has subscribers, and the Subscription returned by subscribe() owns the handler's place in it:
 * destroying, replacing or unsubscribing it removes the handler. Delivery is immediate and may
 * nest, so much of the file covers handlers that publish, subscribe, unsubscribe or throw while a
 * delivery is running. The rest covers dormant subscriptions, refused handlers and moved or
 * outliving Subscriptions.
 */
#include "game/app/EventBus.h"
#include "game/app/Events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorva {
namespace {

using events::SimpleEvent;

struct Other {
    int value = 0;
};
struct NobodyListens {};

using Subscription = EventBus::Subscription;

// IDs are counted per event type, so SimpleEvent's 1 and Other's 1 exist side by side. An ID alone
// does not identify a subscriber.
TEST(EventBus, SubscriberIdsCountFromOneAndRestartOnceATypeHasNoSubscribers) {
    EventBus bus;
    auto ignore = [](const SimpleEvent&) {};
    Subscription first = bus.subscribe<SimpleEvent>(ignore);
    Subscription second = bus.subscribe<SimpleEvent>(ignore);
    Subscription otherType = bus.subscribe<Other>([](const Other&) {});
    EXPECT_EQ(first.getSubscriberId(), 1);
    EXPECT_EQ(second.getSubscriberId(), 2);
    EXPECT_EQ(otherType.getSubscriberId(), 1);
    EXPECT_EQ(bus.getRepository().getCollectionCount(), 2u);

    // While one subscriber is left the collection stays and keeps counting.
    first.unsubscribe();
    Subscription third = bus.subscribe<SimpleEvent>(ignore);
    // The freed 1 is not handed out again while the second subscriber keeps the collection alive.
    EXPECT_EQ(third.getSubscriberId(), 3);

    second.unsubscribe();
    third.unsubscribe();
    // Only Other's collection is left; the next SimpleEvent subscriber starts a new one, with a
    // new count.
    EXPECT_EQ(bus.getRepository().getCollectionCount(), 1u);
    Subscription again = bus.subscribe<SimpleEvent>(ignore);
    EXPECT_EQ(again.getSubscriberId(), 1);
}

TEST(EventBus, PublishingCallsEveryHandlerOfExactlyThatType) {
    EventBus bus;
    std::vector<std::string> log;
    Subscription a = bus.subscribe<SimpleEvent>([&](const SimpleEvent& e) { log.push_back("a" + std::to_string(e.id)); });
    Subscription b = bus.subscribe<SimpleEvent>([&](const SimpleEvent& e) { log.push_back("b" + std::to_string(e.id)); });
    Subscription text = bus.subscribe<std::string>([&](const std::string& s) { log.push_back("text " + s); });
    Subscription other = bus.subscribe<Other>([&](const Other& o) { log.push_back("other" + std::to_string(o.value)); });

    bus.publish(SimpleEvent{29});
    EXPECT_EQ(log, (std::vector<std::string>{"a29", "b29"}));

    log.clear();
    // Wrapped so that the event is a std::string, the type the handler subscribed to; a bare
    // literal is a char array.
    bus.publish(std::string("boss_down"));
    bus.publish(NobodyListens{});
    EXPECT_EQ(log, (std::vector<std::string>{"text boss_down"}));
}

// publish() is a plain nested call and not a queue. Both Other handlers finish before event 2
// starts, and event 2 begins and ends within event 1, so a handler can be entered again before it
// has returned.
TEST(EventBus, AnEventPublishedByAHandlerIsDeliveredBeforeThatHandlerReturns) {
    EventBus bus;
    std::vector<std::string> log;
    Subscription outer = bus.subscribe<SimpleEvent>([&](const SimpleEvent& e) {
        log.push_back("begin " + std::to_string(e.id));
        if (e.id == 1) {
            bus.publish(Other{7});
            bus.publish(SimpleEvent{2});
        }
        log.push_back("end " + std::to_string(e.id));
    });
    Subscription inner1 = bus.subscribe<Other>([&](const Other& o) { log.push_back("other " + std::to_string(o.value)); });
    Subscription inner2 = bus.subscribe<Other>([&](const Other& o) { log.push_back("other " + std::to_string(o.value)); });

    bus.publish(SimpleEvent{1});
    EXPECT_EQ(log, (std::vector<std::string>{"begin 1", "other 7", "other 7", "begin 2", "end 2", "end 1"}));
}

// Whoever subscribed first hears first, whatever the ids and however the
// subscriptions came and went: a battle's rules that subscribed before the
// AI hear of a kill before the AI does.
TEST(EventBus, HandlersOfATypeAreCalledInTheOrderTheySubscribed) {
    EventBus bus;
    std::vector<int> heard;
    // The subscriptions must be kept, because dropping one would remove its handler at once.
    std::vector<Subscription> subs;
    const auto listener = [&](int name) {
        // name is copied because it is a parameter of listener and gone when the handler runs;
        // heard is shared by reference.
        return bus.subscribe<SimpleEvent>([&heard, name](const SimpleEvent&) { heard.push_back(name); });
    };
    // Enough handlers that a hashed container would walk them in another order.
    for (int name = 0; name < 40; ++name) subs.push_back(listener(name));
    std::vector<int> expected;
    for (int name = 0; name < 40; ++name) expected.push_back(name);
    bus.publish(SimpleEvent{});
    EXPECT_EQ(heard, expected);

    // The gaps left by those that went close up; a newcomer comes last.
    for (int name : {0, 7, 39}) subs[name].unsubscribe();
    Subscription late = listener(100);
    std::erase_if(expected, [](int name) { return name == 0 || name == 7 || name == 39; });
    expected.push_back(100);
    heard.clear();
    bus.publish(SimpleEvent{});
    EXPECT_EQ(heard, expected);
}

TEST(EventBus, AHandlerRemovedDuringDeliveryIsNotCalledAfterwards) {
    EventBus bus;
    int calls[3] = {0, 0, 0};
    // Empty at first and captured by reference, so each handler can reach a subscription that is
    // made after it.
    Subscription subs[3];
    // The first to subscribe runs first and removes the second, which never
    // runs; the third still does.
    subs[0] = bus.subscribe<SimpleEvent>([&](const SimpleEvent&) {
        ++calls[0];
        subs[1].unsubscribe();
    });
    subs[1] = bus.subscribe<SimpleEvent>([&](const SimpleEvent&) {
        ++calls[1];
        subs[0].unsubscribe();
    });
    subs[2] = bus.subscribe<SimpleEvent>([&](const SimpleEvent&) { ++calls[2]; });

    bus.publish(SimpleEvent{});
    EXPECT_EQ(calls[0], 1);
    EXPECT_EQ(calls[1], 0);
    EXPECT_EQ(calls[2], 1);
    // Had the second handler run, it would have removed this one.
    EXPECT_TRUE(subs[0].isActive());
    EXPECT_FALSE(subs[1].isActive());

    bus.publish(SimpleEvent{});
    EXPECT_EQ(calls[0], 2);
    EXPECT_EQ(calls[1], 0);
    EXPECT_EQ(calls[2], 2);
}

TEST(EventBus, AHandlerMayUnsubscribeItselfWhileItRuns) {
    EventBus bus;
    std::vector<std::string> log;
    Subscription self;
    // The handler reads its own captures after unsubscribing: its function
    // object must still be alive then (AddressSanitizer checks).
    const std::string label(64, 'x');
    // self is captured by reference because it is assigned only after the handler has been made.
    self = bus.subscribe<SimpleEvent>([&log, &self, label](const SimpleEvent&) {
        self.unsubscribe();
        log.push_back(label);
    });

    bus.publish(SimpleEvent{});
    // Nobody is left to hear this one, so the log keeps a single entry.
    bus.publish(SimpleEvent{});
    EXPECT_EQ(log, std::vector<std::string>{label});
    // It was the type's last subscriber: its collection went once delivery ended.
    EXPECT_EQ(bus.getRepository().getCollectionCount(), 0u);
    Subscription next = bus.subscribe<SimpleEvent>([](const SimpleEvent&) {});
    EXPECT_EQ(next.getSubscriberId(), 1);
}

TEST(EventBus, AHandlerSubscribedDuringDeliveryHearsFromTheNextPublication) {
    EventBus bus;
    std::vector<Subscription> joined;
    int joinerCalls = 0;
    Subscription recruiter = bus.subscribe<SimpleEvent>([&](const SimpleEvent& e) {
        if (e.id == 1) {
            // Kept outside the handler, or the new subscription would end as soon as the handler
            // returned. The check on the ID stops event 2 from recruiting again.
            joined.push_back(bus.subscribe<SimpleEvent>([&](const SimpleEvent&) { ++joinerCalls; }));
            joined.push_back(bus.subscribe<Other>([&](const Other&) { ++joinerCalls; }));
        }
    });

    bus.publish(SimpleEvent{1});
    EXPECT_EQ(joinerCalls, 0);
    ASSERT_EQ(joined.size(), 2u);
    // The newcomer has its ID and place at once, even though the running delivery passes it by.
    EXPECT_EQ(joined[0].getSubscriberId(), 2);

    bus.publish(SimpleEvent{2});
    bus.publish(Other{});
    // One call from each of the two joiners, for their own event types.
    EXPECT_EQ(joinerCalls, 2);
}

// Event 1 reaches the victim, then the republisher sends event 2 from inside that delivery; it
// reaches the victim again, and then the remover drops it. Two deliveries of the type are open at
// that moment, and the removal has to hold for both and for later publications.
TEST(EventBus, ARemovalInsideANestedPublicationOfTheSameTypeHolds) {
    EventBus bus;
    bool victimRemoved = false;
    int callsAfterRemoval = 0;
    int victimCalls = 0;
    Subscription victim = bus.subscribe<SimpleEvent>([&](const SimpleEvent&) {
        ++victimCalls;
        if (victimRemoved) {
            ++callsAfterRemoval;
        }
    });
    Subscription republisher = bus.subscribe<SimpleEvent>([&](const SimpleEvent& e) {
        if (e.id == 1) {
            bus.publish(SimpleEvent{2});
        }
    });
    Subscription remover = bus.subscribe<SimpleEvent>([&](const SimpleEvent& e) {
        if (e.id == 2 && !victimRemoved) {
            victim.unsubscribe();
            victimRemoved = true;
        }
    });

    bus.publish(SimpleEvent{1});
    EXPECT_TRUE(victimRemoved);
    EXPECT_EQ(callsAfterRemoval, 0);
    EXPECT_LE(victimCalls, 2);

    bus.publish(SimpleEvent{1});
    EXPECT_EQ(callsAfterRemoval, 0);
}

// The handler is the type's last subscriber and unsubscribes before it throws, so the removal is
// still pending when the exception leaves publish(). Delivery has to be closed on that path too,
// otherwise the empty collection would remain. The count of 0 and the restarted ID of 1 show that
// it does not.
TEST(EventBus, AThrowingHandlerLeavesTheBusSettled) {
    EventBus bus;
    Subscription thrower;
    thrower = bus.subscribe<SimpleEvent>([&](const SimpleEvent&) {
        thrower.unsubscribe();
        throw std::runtime_error("handler failed");
    });

    EXPECT_THROW(bus.publish(SimpleEvent{}), std::runtime_error);
    EXPECT_EQ(bus.getRepository().getCollectionCount(), 0u);
    int calls = 0;
    Subscription later = bus.subscribe<SimpleEvent>([&](const SimpleEvent&) { ++calls; });
    EXPECT_EQ(later.getSubscriberId(), 1);
    bus.publish(SimpleEvent{});
    EXPECT_EQ(calls, 1);
}

// Subscriptions made while a dormant scope lasts (a snapshot's copies of
// the player's records) hear nothing, however often their type is
// published, until the scope's tag wakes them; then they hear from the next
// publication on, in the place their subscription took. An inner scope's
// subscriptions keep their own tag, and those made after a scope has ended
// are awake. Dormant subscriptions are dropped as any other.
TEST(EventBus, DormantSubscriptionsHearNothingUntilWoken) {
    EventBus bus;
    std::vector<std::string> heard;
    const auto listener = [&](const char* name) {
        return bus.subscribe<SimpleEvent>([&heard, name](const SimpleEvent&) { heard.emplace_back(name); });
    };
    Subscription first = listener("first");
    // Held in an optional so that the scope can be ended midway while the subscriptions made in it
    // live on.
    std::optional<EventBus::Dormant> outer(&bus);
    const auto outerTag = outer->tag();
    Subscription reserve = listener("reserve");
    Subscription inner;
    EventBusImplementation::DormantTag innerTag = 0;
    {
        const EventBus::Dormant nested(&bus);
        innerTag = nested.tag();
        inner = listener("inner");
    }
    // The inner scope has ended, so this one falls under the outer tag again.
    Subscription dropped = listener("dropped");
    outer.reset();
    EXPECT_NE(outerTag, 0u);
    EXPECT_NE(innerTag, outerTag);
    Subscription last = listener("last");

    bus.publish(SimpleEvent{});
    bus.publish(SimpleEvent{});
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "last", "first", "last"}));

    // Removed before the wake, so waking the tag it carried does not bring it back.
    dropped.unsubscribe();
    bus.wake(outerTag);
    heard.clear();
    bus.publish(SimpleEvent{});
    // "reserve" is heard between the other two, where it subscribed, and not at the end. "inner"
    // is still asleep because it carries the other tag.
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "reserve", "last"}));

    bus.wake(innerTag);
    heard.clear();
    bus.publish(SimpleEvent{});
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "reserve", "inner", "last"}));
}

// An empty function or a null owner yields an inactive Subscription and no exception, and no
// collection is created for it. Callers have to look at isActive() to notice.
TEST(EventBus, AnEmptyHandlerIsRefused) {
    EventBus bus;
    std::function<void(const SimpleEvent&)> empty;
    Subscription refused = bus.subscribe(empty);
    struct Listener {
        void on(const SimpleEvent&) {}
    };
    // The cast gives the null pointer a type, from which the owner's class can be deduced.
    Subscription noOwner = bus.subscribe(static_cast<Listener*>(nullptr), &Listener::on);
    EXPECT_FALSE(refused.isActive());
    EXPECT_FALSE(noOwner.isActive());
    EXPECT_EQ(bus.getRepository().getCollectionCount(), 0u);
    EXPECT_NO_THROW(bus.publish(SimpleEvent{}));
}

TEST(EventBusSubscription, DestroyingTheOwnerUnsubscribesItsMemberHandler) {
    EventBus bus;
    struct Listener {
        explicit Listener(EventBus& bus) : subscription(bus.subscribe(this, &Listener::onEvent)) {}
        void onEvent(const SimpleEvent& e) { heard.push_back(e.id); }
        std::vector<int> heard;
        // Declared last, so it is built after heard and destroyed before it: the handler is never
        // subscribed while the vector it writes to does not exist.
        Subscription subscription;
    };
    std::vector<int> heard;
    {
        Listener listener(bus);
        bus.publish(SimpleEvent{27});
        // Copied out because the listener is gone when the result is checked.
        heard = listener.heard;
    }
    EXPECT_EQ(heard, std::vector<int>{27});
    EXPECT_EQ(bus.getRepository().getCollectionCount(), 0u);
    EXPECT_NO_THROW(bus.publish(SimpleEvent{28}));
}

// A Subscription has one owner. Assigning over subB first gives up its own handler, so only a is
// counted afterwards, and the source of each move is left inactive.
TEST(EventBusSubscription, MovingALiveSubscriptionOverAnotherUnsubscribesTheReplacedOne) {
    EventBus bus;
    int a = 0;
    int b = 0;
    Subscription subA = bus.subscribe<SimpleEvent>([&](const SimpleEvent&) { ++a; });
    Subscription subB = bus.subscribe<SimpleEvent>([&](const SimpleEvent&) { ++b; });

    subB = std::move(subA);
    EXPECT_FALSE(subA.isActive());
    bus.publish(SimpleEvent{});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);

    Subscription moved(std::move(subB));
    EXPECT_FALSE(subB.isActive());
    bus.publish(SimpleEvent{});
    EXPECT_EQ(a, 2);

    moved.unsubscribe();
    // Unsubscribing twice is allowed, and the second call does nothing.
    moved.unsubscribe();
    EXPECT_FALSE(moved.isActive());
    bus.publish(SimpleEvent{});
    EXPECT_EQ(a, 2);
    EXPECT_EQ(bus.getRepository().getCollectionCount(), 0u);
}

// The bus is destroyed first, so unsubscribing must notice that it is gone instead of reaching
// into it.
TEST(EventBusSubscription, ASubscriptionMayOutliveItsBus) {
    Subscription kept;
    {
        EventBus bus;
        kept = bus.subscribe<SimpleEvent>([](const SimpleEvent&) {});
        EXPECT_TRUE(kept.isActive());
    }
    kept.unsubscribe();
    EXPECT_FALSE(kept.isActive());
}

} // namespace
} // namespace zorva
