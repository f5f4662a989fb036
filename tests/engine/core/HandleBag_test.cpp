/*
 * Exercises the bag that issues entity handles: an index is reused after release, but under a
 * higher generation, so old copies of a handle stop being valid. The tests follow that cycle
 * through reuse order, wrap-around, stale releases, cleanup, growth and the index limit. The
 * allocator's counters show whether the memory came back.
 */
#include "engine/core/HandleBag.h"

#include <gtest/gtest.h>
#include <set>

namespace grelt {
namespace {

class HandleBagTest : public ::testing::Test {
protected:
    // Bags are locals of the test bodies, so they are destroyed before this allocator, which they
    // need to free their arrays.
    MallocAllocator allocator;
};

TEST_F(HandleBagTest, FirstHandlesAreGenerationOne) {
    HandleBag bag(allocator);
    EXPECT_EQ(bag.getNew(), 0x80000u);
    EXPECT_EQ(bag.getNew(), 0x80001u);
    EXPECT_EQ(bag.getLiveCount(), 2);
}

TEST_F(HandleBagTest, ReleasedIndexComesBackWithTheNextGeneration) {
    HandleBag bag(allocator);
    const auto first = bag.getNew();
    EXPECT_TRUE(bag.release(first));
    EXPECT_FALSE(bag.isValid(first));
    const auto second = bag.getNew();
    EXPECT_EQ(second, 0x100000u);
    EXPECT_TRUE(bag.isValid(second));
    EXPECT_FALSE(bag.isValid(first));
    EXPECT_EQ(HandleBag::getIdx(second), 0u);
}

// Freed indices are taken in last-in, first-out order: 5, then 3. Only when none is left does a
// fresh index, 6, follow the six already issued.
TEST_F(HandleBagTest, LastReleasedIsFirstReused) {
    HandleBag bag(allocator);
    std::uint32_t handles[6];
    for (auto& h : handles) {
        h = bag.getNew();
    }
    bag.release(handles[3]);
    bag.release(handles[5]);
    EXPECT_EQ(HandleBag::getIdx(bag.getNew()), 5u);
    EXPECT_EQ(HandleBag::getIdx(bag.getNew()), 3u);
    EXPECT_EQ(HandleBag::getIdx(bag.getNew()), 6u);
}

TEST_F(HandleBagTest, GenerationWrapsFrom8191BackToOne) {
    HandleBag bag(allocator);
    std::uint32_t h = bag.getNew();
    std::set<std::uint32_t> generations;
    // The first handle has generation 1 and each round adds one, so 8190 rounds end at 1 + 8190 =
    // 8191, the largest value 13 bits hold.
    for (int i = 0; i < 8190; ++i) {
        ASSERT_TRUE(bag.release(h));
        h = bag.getNew();
        generations.insert(h >> 19);
    }
    EXPECT_EQ(h, Entity::make(0, 8191).getID());
    EXPECT_EQ(generations.count(0), 0u) << "generation 0 would make a null-looking handle";
    ASSERT_TRUE(bag.release(h));
    // 8191 releases in all: the very first handle is issued again.
    EXPECT_EQ(bag.getNew(), 0x80000u);
}

TEST_F(HandleBagTest, NullAndForeignHandlesAreNeverValid) {
    HandleBag bag(allocator);
    bag.getNew();
    EXPECT_FALSE(bag.isValid(0u));
    EXPECT_FALSE(bag.isValid(Entity()));
    EXPECT_FALSE(bag.isValid(Entity::make(7, 1)));  // index never issued
    EXPECT_FALSE(bag.isValid(Entity::make(0, 2)));  // generation not current
    EXPECT_TRUE(bag.isValid(Entity::make(0, 1)));
}

TEST_F(HandleBagTest, StaleReleaseIsIgnoredSoNoIndexIsIssuedTwice) {
    HandleBag bag(allocator);
    const auto a = bag.getNew();
    ASSERT_TRUE(bag.release(a));
    // If this second release were accepted, index 0 would be free twice and b and c would both get
    // it.
    EXPECT_FALSE(bag.release(a));
    EXPECT_FALSE(bag.release(0u));
    const auto b = bag.getNew();
    const auto c = bag.getNew();
    EXPECT_NE(HandleBag::getIdx(b), HandleBag::getIdx(c));
    EXPECT_TRUE(bag.isValid(b));
    EXPECT_TRUE(bag.isValid(c));
    EXPECT_EQ(bag.getLiveCount(), 2);
}

TEST_F(HandleBagTest, CleanupForgetsEverythingAndFreesItsMemory) {
    HandleBag bag(allocator);
    std::vector<std::uint32_t> handles;
    for (int i = 0; i < 100; ++i) {
        handles.push_back(bag.getNew());
    }
    bag.release(handles[10]);
    EXPECT_GT(allocator.getAllocatedBytes(), 0u);
    bag.cleanup();
    EXPECT_EQ(allocator.getAllocatedBytes(), 0u);
    EXPECT_EQ(bag.getLiveCount(), 0);
    // This must run before the next getNew: cleanup also forgets generations, so the handle issued
    // below equals handles[0] and would make it valid again.
    for (auto h : handles) {
        EXPECT_FALSE(bag.isValid(h));
    }
    EXPECT_EQ(bag.getNew(), 0x80000u);
}

TEST_F(HandleBagTest, ManyHandlesStayDistinctAcrossGrowth) {
    {
        HandleBag bag(allocator);
        std::set<std::uint32_t> seen;
        for (int i = 0; i < 5000; ++i) {
            const auto h = bag.getNew();
            EXPECT_TRUE(seen.insert(h).second);
        }
        for (auto h : seen) {
            EXPECT_TRUE(bag.isValid(h));
        }
        EXPECT_EQ(bag.getSlotCount(), 5000u);
    }
    EXPECT_EQ(allocator.getAllocatedBytes(), 0u) << "the destructor returns both arrays";
    EXPECT_EQ(allocator.getLiveBlockCount(), 0u);
}

} // namespace
} // namespace grelt

namespace grelt {
namespace {

// Index 0 counts too, so the inclusive loop issues kMaxIndex + 1 handles. One more index would not
// fit in its bits, so getNew returns null and the live count stays put. The refusal is not final:
// releasing one handle lets its index return with generation 2.
TEST(HandleBagLimit, RefusesRatherThanAliasingPastTheIndexRange) {
    MallocAllocator allocator;
    HandleBag bag(allocator);
    std::uint32_t last = 0;
    for (std::uint32_t i = 0; i <= Entity::kMaxIndex; ++i) {
        last = bag.getNew();
        ASSERT_NE(last, HandleBag::kNullHandle) << i;
    }
    EXPECT_EQ(HandleBag::getIdx(last), Entity::kMaxIndex);
    EXPECT_EQ(bag.getNew(), HandleBag::kNullHandle) << "index 0 would be issued again";
    EXPECT_EQ(bag.getLiveCount(), static_cast<std::int32_t>(Entity::kMaxIndex + 1));
    ASSERT_TRUE(bag.release(last));
    EXPECT_EQ(bag.getNew(), Entity::make(Entity::kMaxIndex, 2).getID());
}

} // namespace
} // namespace grelt
