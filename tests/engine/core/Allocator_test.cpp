/*
 * Checks the byte and block counts of MallocAllocator, the layout in front of a block, and the
 * helpers that build objects in its memory. Most tests own a local allocator, so their counts
 * start at zero and must return there once the blocks are given back. The lifecycle test instead
 * works on the process-wide allocator and needs it to be absent at the start, so it destroys it
 * again at the end. The last two tests cover the ways allocNew can fail: no memory, and a
 * constructor that throws.
 */
#include "engine/core/Allocator.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <new>
#include <thread>
#include <vector>

namespace grelt {
namespace {

TEST(MallocAllocator, AlignedBlockSitsBehindOnePaddingWord) {
    MallocAllocator allocator;
    void* p = allocator.alloc(100, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    // The count covers more than the request: 100 bytes asked for plus 24 of overhead, 16 of which
    // lie in front of the block as header and padding word.
    EXPECT_EQ(allocator.getAllocatedBytes(), 124u);
    // glibc's heap hands out 16-byte aligned blocks: header, one 0xFF word, block.
    std::uint64_t word = 0;
    std::memcpy(&word, static_cast<char*>(p) - 8, 8);
    EXPECT_EQ(word, ~std::uint64_t{0});
    // The header holds the whole 124 bytes, the same figure the statistics report, and not the 100
    // requested.
    std::memcpy(&word, static_cast<char*>(p) - 16, 8);
    EXPECT_EQ(word, 124u);
    allocator.dealloc(p);
    EXPECT_EQ(allocator.getAllocatedBytes(), 0u);
}

struct AlignCase {
    std::size_t size;
    std::size_t alignment;
};

class AllocatorAlignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(AllocatorAlignment, BlocksAreAlignedUsableAndCountedBackToZero) {
    MallocAllocator allocator;
    const auto [size, alignment] = GetParam();
    std::vector<void*> blocks;
    for (int i = 0; i < 16; ++i) {
        void* p = allocator.alloc(size, alignment);
        ASSERT_NE(p, nullptr);
        // An alignment of 0 is accepted and must still give at least 8-byte alignment.
        const std::size_t effective = alignment == 0 ? 8 : alignment;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % effective, 0u);
        std::memset(p, 0xFF, size);  // all-ones user data must not confuse dealloc
        blocks.push_back(p);
    }
    EXPECT_EQ(allocator.getLiveBlockCount(), 16u);
    // Only a lower bound, since padding depends on the alignment. Each block costs at least its
    // size plus 8 bytes, so sixteen blocks of 24 count for 512 or more.
    EXPECT_GE(allocator.getAllocatedBytes(), 16u * (size + 8));
    for (void* p : blocks) {
        allocator.dealloc(p);
    }
    EXPECT_EQ(allocator.getAllocatedBytes(), 0u);
    EXPECT_EQ(allocator.getLiveBlockCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, AllocatorAlignment,
                         ::testing::Values(AlignCase{1, 1}, AlignCase{12, 4}, AlignCase{24, 8}, AlignCase{100, 16},
                                           AlignCase{7, 64}, AlignCase{0, 16}, AlignCase{40, 0},
                                           AlignCase{4096, 256}));

TEST(MallocAllocator, NullDeallocAndHugeRequestsAreHarmless) {
    MallocAllocator allocator;
    allocator.dealloc(nullptr);
    // Adding the overhead to this size would wrap around: with 24 extra bytes the sum becomes 19,
    // and a tiny block would pass for a huge one. The request has to be refused before that,
    // leaving both counts untouched.
    EXPECT_EQ(allocator.alloc(SIZE_MAX - 4, 16), nullptr);
    EXPECT_EQ(allocator.getAllocatedBytes(), 0u);
    EXPECT_EQ(allocator.getLiveBlockCount(), 0u);
}

TEST(MallocAllocator, StatisticsStayExactUnderConcurrentUse) {
    MallocAllocator allocator;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The allocator is shared by reference, while t is copied because the loop goes on
        // changing it as the thread runs.
        threads.emplace_back([&allocator, t] {
            std::vector<void*> blocks;
            for (int i = 0; i < 2000; ++i) {
                blocks.push_back(allocator.alloc(16 + (i % 7) * 8, t % 2 ? 16 : 8));
                // Every third block goes back at once, so frees mix with the other threads'
                // allocations. The remaining 1333 blocks of each thread stay live until its loop
                // ends.
                if (i % 3 == 0) {
                    allocator.dealloc(blocks.back());
                    blocks.pop_back();
                }
            }
            for (void* p : blocks) {
                allocator.dealloc(p);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(allocator.getAllocatedBytes(), 0u);
    EXPECT_EQ(allocator.getLiveBlockCount(), 0u);
}

TEST(GlobalAllocator, LifecycleAndNewDeleteHelpers) {
    EXPECT_EQ(getGlobalAllocator(), nullptr);
    createAllocator();
    MallocAllocator* global = getGlobalAllocator();
    ASSERT_NE(global, nullptr);
    createAllocator();
    EXPECT_EQ(getGlobalAllocator(), global) << "a second create keeps the live allocator";

    struct Probe {
        explicit Probe(int v) : value(v) {}
        // The aligned member raises the alignment of Probe itself to 16, so allocNew is used with
        // a type stricter than a plain int.
        alignas(16) int value;
    };
    Probe* probe = allocNew<Probe>(*global, 7);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->value, 7);
    EXPECT_GT(global->getAllocatedBytes(), 0u);
    // The probe has to go before destroyAllocator, because its memory belongs to the global
    // allocator.
    allocDelete(*global, probe);
    EXPECT_EQ(global->getAllocatedBytes(), 0u);

    destroyAllocator();
    EXPECT_EQ(getGlobalAllocator(), nullptr);
    // Destroying when no allocator exists must be tolerated.
    destroyAllocator();
}

// An allocator without memory makes allocNew throw as new does: a caller
// (a resource's holder, a data source) never takes it for a file that is
// wrong or missing.
TEST(GlobalAllocator, AllocNewWithoutMemoryThrowsBadAlloc) {
    struct Empty final : Allocator {
        void* alloc(std::size_t, std::size_t) override { return nullptr; }
        void dealloc(void*) override {}
        std::uint64_t getAllocatedBytes() const override { return 0; }
    } empty;
    EXPECT_THROW(allocNew<int>(empty, 3), std::bad_alloc);
}

TEST(GlobalAllocator, ThrowingConstructorGivesTheMemoryBack) {
    MallocAllocator allocator;
    struct Throws {
        // No object exists once the constructor has thrown, so the caller has nothing to delete.
        // allocNew itself must return the block and let the original int exception through.
        Throws() { throw 1; }
    };
    EXPECT_THROW(allocNew<Throws>(allocator), int);
    EXPECT_EQ(allocator.getAllocatedBytes(), 0u);
}

} // namespace
} // namespace grelt
