/*
 * Checks that a source opened from the in-memory file system keeps the bytes it was opened with,
 * whatever is later written or removed under its path, and that open sources are counted.
 */
#include "engine/resources/MemoryFileSystem.h"

#include <gtest/gtest.h>

namespace grelt {
namespace {

TEST(MemoryFileSystemTest, OpenSourcesKeepTheirBytesWhenTheFileChanges) {
    MemoryFileSystem files;
    files.write("data/a.json", "abc");
    EXPECT_EQ(files.open("data/b.json"), nullptr);
    ResourceDataSource* source = files.open("data/a.json");
    ASSERT_NE(source, nullptr);
    files.write("data/a.json", "changed");
    files.remove("data/a.json");
    char bytes[8] = {};
    EXPECT_EQ(source->read(bytes, sizeof bytes), 3u);
    EXPECT_STREQ(bytes, "abc");
    // The failed open of data/b.json is not counted.
    EXPECT_EQ(files.getOpenCount(), 1u);
    files.close(source);
    files.close(nullptr);
    EXPECT_EQ(files.getOpenCount(), 0u);
    EXPECT_EQ(files.open("data/a.json"), nullptr);
}

} // namespace
} // namespace grelt
