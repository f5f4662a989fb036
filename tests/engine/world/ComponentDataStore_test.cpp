/*
 * Checks that ComponentDataStore keeps its records packed in two parallel arrays, finds them by
 * index and generation together, and hands each departing record to a callback. Removal fills the
 * gap with the last record, so the order of insertion is not kept.
 */
#include "engine/world/ComponentDataStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace grelt {
namespace {

const Entity e0 = Entity::make(0, 1);
const Entity e1 = Entity::make(1, 1);
const Entity e2 = Entity::make(2, 1);
const Entity e9 = Entity::make(9, 1);

TEST(ComponentDataStore, RemovalMovesTheLastRecordIntoTheGap) {
    ComponentDataStore<std::string> store;
    store.add(e0, "zero");
    store.add(e1, "one");
    store.add(e9, "nine");

    // From [e0, e1, e9], e9 moves into slot 0, giving [e9, e1]; its lookup must follow it there.
    store.remove(e0);

    EXPECT_FALSE(store.has(e0));
    EXPECT_EQ(store.entities(), (std::vector<Entity>{e9, e1}));
    EXPECT_EQ(store.records(), (std::vector<std::string>{"nine", "one"}));
    EXPECT_EQ(store.get(e9), "nine");
    EXPECT_EQ(store.get(e1), "one");
    store.remove(e1);
    EXPECT_EQ(store.size(), 1u);
    EXPECT_EQ(store.get(e9), "nine");
}

TEST(ComponentDataStore, StaleNullAndUnknownHandlesFindNothing) {
    ComponentDataStore<int> store;
    const Entity reused = Entity::make(0, 2);
    store.add(reused, 7);
    EXPECT_FALSE(store.has(e0));  // same index, older generation
    EXPECT_EQ(store.find(e0), nullptr);
    EXPECT_FALSE(store.has(Entity()));
    EXPECT_FALSE(store.has(e2));
    // Neither call may remove anything: matching by index alone would delete the record of
    // `reused`, which shares index 0 with e0.
    store.remove(e0);
    store.remove(e9);
    EXPECT_EQ(store.get(reused), 7);
}

TEST(ComponentDataStore, AddingTwiceKeepsOneRecord) {
    ComponentDataStore<int> store;
    store.add(e1, 1);
    // A second add returns the record already stored and drops the new value.
    EXPECT_EQ(store.add(e1, 2), 1);
    EXPECT_EQ(store.size(), 1u);
}

TEST(ComponentDataStore, CallbackRunsOnRemovalAndOnClear) {
    std::vector<int> seen;
    {
        ComponentDataStore<int> store([&](int& value) { seen.push_back(value); });
        store.add(e0, 10);
        store.add(e1, 11);
        store.add(e2, 12);
        store.remove(e1);
        EXPECT_EQ(seen, std::vector<int>{11});
    }
    // Destroying the store clears it from the front: removing e1 had moved 12 into its slot,
    // leaving [10, 12].
    EXPECT_EQ(seen, (std::vector<int>{11, 10, 12}));
}

}  // namespace
}  // namespace grelt
