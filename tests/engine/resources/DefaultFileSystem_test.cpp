/*
 * Tests opening and closing files of the bundle through DefaultFileSystem, with the allocator's
 * byte count as the leak check. Each open() hands out a separate source that goes back through
 * close() on the same file system. Whatever remains open is released when the file system is
 * destroyed. The tests also cover calls to close() that must have no effect, the choice of
 * allocator, and use from several threads.
 */
#include "engine/resources/DefaultFileSystem.h"

#include "BundleFixture.h"
#include "engine/resources/MemoryDataSource.h"

#include <thread>
#include <vector>

namespace grelt {
namespace {

class DefaultFileSystemTest : public testing::BundleFixture {
protected:
    // As a fixture member it outlives the file systems created in the test bodies, whose
    // destructors still give memory back to it.
    MallocAllocator allocator;
};

TEST_F(DefaultFileSystemTest, SamePathTwiceGivesIndependentSources) {
    write("data/ten.bin", "0123456789");
    DefaultFileSystem fs(&allocator);
    ResourceDataSource* a = fs.open("data/ten.bin");
    ResourceDataSource* b = fs.open("data/ten.bin");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    char out[4];
    a->read(out, 4);
    EXPECT_EQ(a->tell(), 4);
    // Reading four bytes through a must not move b, since each source keeps its own position.
    EXPECT_EQ(b->tell(), 0);
    fs.close(a);
    EXPECT_EQ(b->read(out, 4), 4u);
    EXPECT_EQ(std::string(out, 4), "0123");
    fs.close(b);
    EXPECT_EQ(fs.getOpenCount(), 0u);
    EXPECT_EQ(allocator.getAllocatedBytes(), 0u);
}

TEST_F(DefaultFileSystemTest, MissingFileIsNull) {
    DefaultFileSystem fs(&allocator);
    EXPECT_EQ(fs.open("data/missing.json"), nullptr);
    // This path climbs out of the bundle root and gets null, just like a missing file.
    EXPECT_EQ(fs.open("../outside.json"), nullptr);
    EXPECT_EQ(fs.getOpenCount(), 0u);
}

TEST_F(DefaultFileSystemTest, ClosingForeignOrClosedSourcesChangesNothing) {
    write("data/a.txt", "a");
    DefaultFileSystem fs(&allocator);
    ResourceDataSource* mine = fs.open("data/a.txt");
    ASSERT_NE(mine, nullptr);
    const auto bytes = allocator.getAllocatedBytes();

    MemoryDataSource foreign("xyz", 3);
    fs.close(&foreign);
    fs.close(nullptr);
    // This one shares the allocator but did not open the source, so ownership is decided per file
    // system, not per allocator.
    DefaultFileSystem other(&allocator);
    other.close(mine);
    EXPECT_EQ(allocator.getAllocatedBytes(), bytes);
    EXPECT_EQ(fs.getOpenCount(), 1u);

    fs.close(mine);
    fs.close(mine);  // already closed: ignored, not a double free
    EXPECT_EQ(allocator.getAllocatedBytes(), 0u);
}

TEST_F(DefaultFileSystemTest, DestructionClosesWhatIsStillOpen) {
    write("data/a.txt", "a");
    {
        DefaultFileSystem fs(&allocator);
        ASSERT_NE(fs.open("data/a.txt"), nullptr);
        EXPECT_GT(allocator.getAllocatedBytes(), 0u);
    }
    EXPECT_EQ(allocator.getAllocatedBytes(), 0u);
}

TEST_F(DefaultFileSystemTest, UsesTheGlobalAllocatorByDefault) {
    write("data/a.txt", "a");
    // The global allocator must exist before create() runs, and the inner scope ends the source
    // and the file system before destroyAllocator().
    createAllocator();
    {
        auto fs = DefaultFileSystem::create();
        ScopedDataSource source = openScoped(*fs, "data/a.txt");
        ASSERT_NE(source, nullptr);
        EXPECT_GT(getGlobalAllocator()->getAllocatedBytes(), 0u);
    }
    EXPECT_EQ(getGlobalAllocator()->getAllocatedBytes(), 0u);
    destroyAllocator();
    // Without a global allocator it still works.
    DefaultFileSystem fs;
    ScopedDataSource source = openScoped(fs, "data/a.txt");
    EXPECT_NE(source, nullptr);
}

TEST_F(DefaultFileSystemTest, ConcurrentOpenAndClose) {
    write("data/a.txt", "abcdef");
    DefaultFileSystem fs(&allocator);
    std::vector<std::thread> threads;
    // Workers only count failures here, and the main thread checks the total after joining them.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                ResourceDataSource* s = fs.open("data/a.txt");
                char out[6];
                if (!s || s->read(out, 6) != 6 || std::string(out, 6) != "abcdef") {
                    ++wrong;
                }
                // A failed open leaves s null, which close() ignores, so the loop needs no extra
                // branch.
                fs.close(s);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(fs.getOpenCount(), 0u);
    EXPECT_EQ(allocator.getAllocatedBytes(), 0u);
}

} // namespace
} // namespace grelt
