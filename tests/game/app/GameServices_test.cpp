/*
 * Checks how the global services table is swapped and used. A ScopedGameServices puts a caller's
 * table behind services() for as long as the scope lives, and free functions such as publish()
 * look up the bus there at the moment of the call. Without an installed table the lookup still
 * works but finds null pointers.
 */
#include "game/app/GameServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/app/Events.h"

namespace zorva {
namespace {

TEST(GameServices, EmptyUntilInstalledAndRestoredAfterScope) {
    EXPECT_EQ(services().eventBus, nullptr);
    GameServices outer;
    // Only compared with null, never followed, so any address will do.
    outer.database = reinterpret_cast<GameDatabase*>(&outer);
    {
        ScopedGameServices installOuter(outer);
        EXPECT_EQ(&services(), &outer);
        GameServices inner;
        {
            ScopedGameServices installInner(inner);
            EXPECT_EQ(&services(), &inner);
            EXPECT_EQ(services().database, nullptr);
        }
        EXPECT_EQ(&services(), &outer);
    }
    EXPECT_EQ(services().database, nullptr);
}

TEST(GameServices, AScopeEndingBeforeANewerOneLeavesTheNewerInstalled) {
    GameServices first;
    GameServices second;
    auto older = std::make_unique<ScopedGameServices>(first);
    auto newer = std::make_unique<ScopedGameServices>(second);
    // Scopes end out of order here: the older must not uninstall the newer, nor may the newer's
    // end bring back the first table.
    older.reset();
    EXPECT_EQ(&services(), &second);
    newer.reset();
    EXPECT_EQ(services().eventBus, nullptr);
    EXPECT_NE(&services(), &first);
}

TEST(GameServices, PublishAndSubscribeGoThroughTheInstalledBusAndDoNothingWithoutOne) {
    std::vector<std::int32_t> heard;
    // Nothing installed: nothing to hear, nothing to subscribe to.
    publish(events::SimpleEvent{events::simple_event::QUEST_CLAIMED});
    EXPECT_FALSE(subscribe<events::SimpleEvent>([](const events::SimpleEvent&) {}).isActive());

    EventBus bus;
    GameServices table;
    table.eventBus = &bus;
    ScopedGameServices installed(table);
    EventBus::Subscription subscription =
        subscribe<events::SimpleEvent>([&](const events::SimpleEvent& event) { heard.push_back(event.id); });
    EXPECT_TRUE(subscription.isActive());
    publish(events::SimpleEvent{events::simple_event::QUEST_CLAIMED});
    bus.publish(events::SimpleEvent{events::simple_event::CURRENCY_CHANGED});
    // QUEST_CLAIMED is 39, CURRENCY_CHANGED 0; the first publish, before any bus, left nothing.
    EXPECT_EQ(heard, (std::vector<std::int32_t>{39, 0}));
}

} // namespace
} // namespace zorva
