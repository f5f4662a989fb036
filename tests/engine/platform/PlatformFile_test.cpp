/*
 * Opens, reads and seeks files below a bundle root and checks which paths are refused. The fixture
 * builds a fresh folder tree on disk for each test and points the process-wide bundle root at it,
 * so paths given to PlatformFile are relative to that tree. Two parameterised suites reuse the
 * fixture, one for seek origins and one for paths that try to leave the bundle.
 */
#include "engine/platform/PlatformFile.h"

#include "engine/platform/Platform.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace grelt {
namespace {

namespace fs = std::filesystem;

// A bundle folder with data/ inside, and a secret file beside the bundle.
class PlatformFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the unique name over the X's in place, so it needs a mutable buffer.
        std::string pattern = (fs::temp_directory_path() / "grelt-bundle-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        outer = pattern;
        // The bundle sits one level down so that "../secret.txt" names a file that exists; its
        // refusal then cannot be put down to a missing file.
        bundle = outer / "bundle";
        fs::create_directories(bundle / "data" / "configs");
        // Each stream is a temporary that is flushed and closed at the end of its statement, so
        // the content is on disk before a test opens it. The next one writes nothing and just
        // creates an empty file.
        std::ofstream(bundle / "data" / "configs" / "ten.bin", std::ios::binary) << "0123456789";
        std::ofstream(bundle / "data" / "empty.txt", std::ios::binary);
        std::ofstream(outer / "secret.txt") << "outside the bundle";
        platform::setBundleRoot(bundle);
    }
    void TearDown() override {
        // The root outlives the fixture, so it is reset before its folder is deleted.
        platform::setBundleRoot({});
        fs::remove_all(outer);
    }

    fs::path outer;
    fs::path bundle;
};

TEST_F(PlatformFileTest, OpensAndReadsABundleFile) {
    auto file = PlatformFile::open("data/configs/ten.bin");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getSize(), 10u);
    EXPECT_EQ(file->tell(), 0);
    char buffer[16] = {};
    EXPECT_EQ(file->read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // Four of the ten bytes are consumed, so asking for 16 returns the 6 left, and the next read
    // returns 0 at the end.
    EXPECT_EQ(file->read(buffer, 16), 6u);
    EXPECT_EQ(file->read(buffer, 16), 0u);
    EXPECT_TRUE(PlatformFile::exists("data/configs/ten.bin"));
}

struct SeekCase {
    std::int32_t offset;
    int origin;
    bool ok;
    std::int64_t position;  // after the seek, starting from position 3
};

class PlatformFileSeek : public PlatformFileTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(PlatformFileSeek, Table) {
    auto file = PlatformFile::open("data/configs/ten.bin");
    ASSERT_NE(file, nullptr);
    // Starting at 3 tells a failed seek that leaves the position alone from one that rewinds to 0.
    ASSERT_TRUE(file->seek(3, PlatformFile::Start));
    const auto& c = GetParam();
    EXPECT_EQ(file->seek(c.offset, c.origin), c.ok);
    EXPECT_EQ(file->tell(), c.position);
}

// Origin 0 counts from the start, 1 from the end (10 - 2 = 8) and 2 from the current position (3 +
// 2 = 5). C's SEEK_CUR and SEEK_END have the last two the other way round. A target before the
// start is refused and the position stays at 3.
INSTANTIATE_TEST_SUITE_P(Table, PlatformFileSeek,
                         ::testing::Values(SeekCase{5, 0, true, 5}, SeekCase{-2, 1, true, 8},
                                           SeekCase{0, 1, true, 10}, SeekCase{2, 2, true, 5},
                                           SeekCase{1, 3, false, 3},   // unknown origin leaves the stream
                                           SeekCase{-1, 99, false, 3}, SeekCase{-4, 0, false, 3}));

TEST_F(PlatformFileTest, EmptyFileOpensWithSizeZero) {
    auto file = PlatformFile::open("data/empty.txt");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getSize(), 0u);
    char c;
    EXPECT_EQ(file->read(&c, 1), 0u);
}

TEST_F(PlatformFileTest, MissingFilesAndFoldersGiveNull) {
    EXPECT_EQ(PlatformFile::open("data/nothing.json"), nullptr);
    EXPECT_FALSE(PlatformFile::exists("data/nothing.json"));
    // Linux lets a folder be opened read-only, so a successful open alone would not prove that the
    // path is a file.
    EXPECT_EQ(PlatformFile::open("data/configs"), nullptr) << "a folder is not a file";
    EXPECT_FALSE(PlatformFile::exists("data"));
}

class PlatformFileEscape : public PlatformFileTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(PlatformFileEscape, PathsThatLeaveTheBundleAreRefused) {
    const std::string& path = GetParam();
    EXPECT_EQ(PlatformFile::open(path), nullptr) << path;
    EXPECT_FALSE(PlatformFile::exists(path)) << path;
}

// The first three all lead to the real file beside the bundle, at different depths. The others
// cover backslash separators, an empty path and an absolute one.
INSTANTIATE_TEST_SUITE_P(Table, PlatformFileEscape,
                         ::testing::Values("../secret.txt", "data/../../secret.txt", "data/configs/../../../secret.txt",
                                           "..\\secret.txt", "", "/etc/hostname"));

TEST_F(PlatformFileTest, AbsolutePathToAFileInsideTheBundleIsStillRefused) {
    const std::string absolute = (bundle / "data" / "configs" / "ten.bin").string();
    EXPECT_EQ(PlatformFile::open(absolute), nullptr);
    EXPECT_NE(PlatformFile::open("./data/configs/ten.bin"), nullptr) << "harmless '.' steps are fine";
    // This path would end inside the bundle, so the rule looks at the steps themselves and not at
    // where they lead.
    EXPECT_EQ(PlatformFile::open("data/configs/../configs/ten.bin"), nullptr) << "any '..' step is refused";
}

} // namespace
} // namespace grelt
