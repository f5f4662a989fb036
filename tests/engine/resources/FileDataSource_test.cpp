/*
 * Reads a real bundle file through a source created from a caller's allocator, and checks that the
 * allocator's byte count returns to zero both after a source is deleted and after creation is
 * refused.
 */
#include "engine/resources/FileDataSource.h"

#include "BundleFixture.h"

namespace grelt {
namespace {

using FileDataSourceTest = testing::BundleFixture;

TEST_F(FileDataSourceTest, ForwardsToTheBundleFile) {
    write("data/ten.bin", "0123456789");
    MallocAllocator allocator;
    FileDataSource* source = FileDataSource::create("data/ten.bin", allocator);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->getSize(), 10u);
    // Three back from the end of ten bytes is position 7. Asking for eight bytes there gives the
    // three that remain, "789", as a short count and not as a failure.
    EXPECT_TRUE(source->seek(-3, ResourceDataSource::End));
    EXPECT_EQ(source->tell(), 7);
    char out[8];
    EXPECT_EQ(source->read(out, 8), 3u);
    EXPECT_EQ(std::string(out, 3), "789");
    // 7 is none of the known origins, so the seek is refused.
    EXPECT_FALSE(source->seek(0, 7));
    allocDelete(allocator, source);
    EXPECT_EQ(allocator.getAllocatedBytes(), 0u);
}

TEST_F(FileDataSourceTest, MissingOrEscapingPathsGiveNullAndAllocateNothing) {
    // The file is really written, so the null for its path comes from leaving the bundle and not
    // from a missing file.
    std::ofstream(outer / "secret.txt") << "outside";
    MallocAllocator allocator;
    for (const char* path : {"data/none.bin", "../secret.txt", "/etc/hostname"}) {
        EXPECT_EQ(FileDataSource::create(path, allocator), nullptr) << path;
    }
    EXPECT_EQ(allocator.getAllocatedBytes(), 0u);
}

} // namespace
} // namespace grelt
