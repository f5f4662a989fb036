/*
 * Checks a data source that reads from a buffer in memory: reads stop at the end, and a seek
 * either lands between 0 and the size or leaves the position alone. A table of seeks from position
 * 4 in a buffer of ten bytes covers both outcomes, each followed by a read of the rest.
 */
#include "engine/resources/MemoryDataSource.h"

#include <gtest/gtest.h>
#include <string>

namespace grelt {
namespace {

// The array has an eleventh byte, the terminating zero. The tests pass 10 as the size, so no read
// may return it.
const char kTen[] = "0123456789";

TEST(MemoryDataSource, ReadsUpToTheEnd) {
    MemoryDataSource source(kTen, 10);
    ASSERT_TRUE(source.seek(8, ResourceDataSource::Start));
    char out[5] = {};
    EXPECT_EQ(source.read(out, 5), 2u);
    EXPECT_EQ(std::string(out, 2), "89");
    EXPECT_EQ(source.read(out, 5), 0u);
    EXPECT_EQ(source.tell(), 10);
    EXPECT_EQ(source.getSize(), 10u);
}

// Origin 0 counts from the start, 1 from the end and 2 from the current position. So {-4, 1} gives
// 10 - 4 = 6 and {3, 2} gives 4 + 3 = 7.
struct SeekCase {
    std::int32_t offset;
    int origin;
    bool ok;
    std::int64_t position;  // after the seek, from position 4
};

class MemorySeek : public ::testing::TestWithParam<SeekCase> {};

TEST_P(MemorySeek, Table) {
    MemoryDataSource source(kTen, 10);
    ASSERT_TRUE(source.seek(4, ResourceDataSource::Start));
    const auto& c = GetParam();
    EXPECT_EQ(source.seek(c.offset, c.origin), c.ok);
    EXPECT_EQ(source.tell(), c.position);
    // Whatever happened, a read only ever sees bytes of the buffer.
    char out[32];
    const std::size_t n = source.read(out, sizeof(out));
    // A seek to 6 leaves 4 bytes to read; a refused seek stays at 4 and leaves 6.
    EXPECT_EQ(n, static_cast<std::size_t>(10 - c.position));
    EXPECT_EQ(std::string(out, n), std::string(kTen + c.position, n));
}

// Position 10 is allowed, as it is the end itself. Adding INT32_MAX to position 4 does not fit in
// 32 bits, so the target has to be computed in a wider type to be refused.
INSTANTIATE_TEST_SUITE_P(Table, MemorySeek,
                         ::testing::Values(SeekCase{0, 1, true, 10}, SeekCase{-4, 1, true, 6},
                                           SeekCase{10, 0, true, 10}, SeekCase{3, 2, true, 7},
                                           SeekCase{-4, 2, true, 0},
                                           SeekCase{11, 0, false, 4},   // beyond the end
                                           SeekCase{1, 1, false, 4},
                                           SeekCase{-1, 0, false, 4},   // before the start
                                           SeekCase{-11, 1, false, 4},
                                           SeekCase{-5, 2, false, 4},
                                           SeekCase{INT32_MAX, 2, false, 4},
                                           SeekCase{INT32_MIN, 1, false, 4},
                                           SeekCase{0, 3, false, 4}));  // unknown origin

TEST(MemoryDataSource, NullOrNegativeBufferIsEmpty) {
    // The claimed 50 bytes count for nothing without a buffer.
    MemoryDataSource none(nullptr, 50);
    char out[4];
    EXPECT_EQ(none.getSize(), 0u);
    EXPECT_EQ(none.read(out, 4), 0u);
    MemoryDataSource negative(kTen, -3);
    EXPECT_EQ(negative.getSize(), 0u);
    EXPECT_FALSE(negative.seek(1, ResourceDataSource::Start));
    EXPECT_EQ(negative.read(out, 4), 0u);
}

TEST(MemoryDataSource, MadeWithAnAllocator) {
    MallocAllocator allocator;
    MemoryDataSource* source = makeMemoryDataSource(kTen, 10, allocator);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->tell(), 0);
    EXPECT_GT(allocator.getAllocatedBytes(), 0u);
    allocDelete(allocator, source);
    EXPECT_EQ(allocator.getAllocatedBytes(), 0u);
}

} // namespace
} // namespace grelt
