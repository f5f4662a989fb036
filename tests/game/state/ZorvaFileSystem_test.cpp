/*
 * Checks that the game's files are served from a packed archive first and from plain files in the
 * bundle folder second. The fixture points the platform's bundle root at a temporary folder, a
 * test packs an archive into it, and only then is a ZorvaFileSystem built, since construction
 * throws when the archive is absent or damaged. Reads go through one helper that opens, reads and
 * releases a source, so the open count must be back at zero afterwards. The last test uses the
 * built archive instead of the fixture.
 */
#include "game/state/ZorvaFileSystem.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/Platform.h"
#include "engine/resources/MemoryFileSystem.h"
#include "game/database/StandaloneGameData.h"
#include "game/state/TextArchive.h"
#include "tools/textpack/TextPacker.h"

namespace zorva {
namespace {

namespace fs = std::filesystem;
using Bytes = TextArchive::Bytes;
// Packing and opening share this key, so the archives written by the fixture can be read back.
constexpr const char* kFsTestKey = "fs test key 16 b";

// Reads a whole file as text. A path that can't be opened gives "(none)", which keeps it apart
// from an empty file, which gives "".
std::string fsRead(grelt::ResourceFileSystem& files, std::string_view path) {
    grelt::ScopedDataSource source = grelt::openScoped(files, path);
    if (!source) return "(none)";
    std::string text(source->getSize(), '\0');
    // Cut to the count really read, so a short read shows up as shorter text and not as trailing
    // NULs.
    text.resize(source->read(text.data(), text.size()));
    return text;
}

Bytes fsBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// A bundle in a fresh folder with an archive and a few plain files.
class ZorvaFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable string, and it
        // holds the real folder name after the call.
        std::string pattern = (fs::temp_directory_path() / "zorva-bundle-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        bundle_ = pattern;
        // The bundle root is global to the process, so the old one is kept for TearDown to put
        // back for later tests.
        previousRoot_ = grelt::platform::getBundleRoot();
        grelt::platform::setBundleRoot(bundle_);
        fs::create_directories(bundle_ / "data/script");
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // test opens the file.
        std::ofstream(bundle_ / "data/script/Boot.nut") << "plain boot";
        std::ofstream(bundle_ / "data/script/Plain.nut") << "only plain";
    }
    void TearDown() override {
        grelt::platform::setBundleRoot(previousRoot_);
        fs::remove_all(bundle_);
    }

    void writeArchive(const std::vector<std::pair<std::string, Bytes>>& files) {
        textpack::writeArchive(bundle_ / "data/app01", TextArchive::pack(files, kFsTestKey));
    }

    fs::path bundle_;
    fs::path previousRoot_;
};

TEST_F(ZorvaFileSystemTest, ArchiveComesFirstThenThePlainFiles) {
    // Boot.nut exists in both places with different text, which tells the two sources apart. The
    // second name is packed with backslashes yet found only with forward slashes.
    writeArchive({{"data/script/Boot.nut", fsBytes("archived boot")},
                  {"data\\configs\\win.json", fsBytes("{}")},
                  {"data/empty.txt", {}}});
    ZorvaFileSystem files(ZorvaFileSystem::kArchivePath, kFsTestKey);
    EXPECT_EQ(fsRead(files, "data/script/Boot.nut"), "archived boot") << "the archive hides the plain file";
    EXPECT_EQ(fsRead(files, "data/script/Plain.nut"), "only plain");
    EXPECT_EQ(fsRead(files, "data/configs/win.json"), "{}");
    EXPECT_EQ(fsRead(files, "data\\configs\\win.json"), "(none)") << "paths are looked up as asked";
    EXPECT_EQ(fsRead(files, "data/empty.txt"), "");
    EXPECT_EQ(fsRead(files, "data/missing.txt"), "(none)");

    // A source from another file system is left alone.
    grelt::MemoryFileSystem other;
    other.write("x", "y");
    grelt::ResourceDataSource* foreign = other.open("x");
    // Closing a source that belongs to another file system must neither release it there nor upset
    // the count here.
    files.close(foreign);
    EXPECT_EQ(other.getOpenCount(), 1u);
    other.close(foreign);
    EXPECT_EQ(files.getOpenCount(), 0u);
}

TEST_F(ZorvaFileSystemTest, MissingOrDamagedArchiveStopsConstruction) {
    // Turns the outcome of construction into text: the exception's message, or "(built)" if
    // nothing was thrown.
    const auto errorOf = [] {
        try {
            ZorvaFileSystem files(ZorvaFileSystem::kArchivePath, kFsTestKey);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("(built)");
    };
    // Has to run before writeArchive, while the bundle has no archive yet.
    EXPECT_EQ(errorOf(), "Failed to init filesystem");
    writeArchive({{"a", fsBytes("1")}});
    // Opening for both in and out keeps the contents and starts at offset 0, so just the first
    // byte is overwritten and the file's length stays the same.
    std::fstream(bundle_ / "data/app01", std::ios::in | std::ios::out | std::ios::binary).put('\x7f');
    EXPECT_EQ(errorOf(), "Checksum mismatch");
}

// Loader threads and the main thread open and close at once; run under
// ThreadSanitizer by scripts/test.
TEST_F(ZorvaFileSystemTest, FourThreadsOpenAndCloseAtOnce) {
    std::vector<std::pair<std::string, Bytes>> packed;
    // Each file holds the square of its number, for example data/t5 holds "25", so text served
    // from the wrong entry is noticed.
    for (int i = 0; i < 16; ++i) packed.emplace_back("data/t" + std::to_string(i), fsBytes(std::to_string(i * i)));
    writeArchive(packed);
    ZorvaFileSystem files(ZorvaFileSystem::kArchivePath, kFsTestKey);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                // Threads start one file apart and wrap at 16: in round 15 thread 0 reads t15
                // while thread 1 is back at t0.
                const int i = (round + t) % 16;
                if (fsRead(files, "data/t" + std::to_string(i)) != std::to_string(i * i)) ++wrong;
                if (fsRead(files, "data/script/Plain.nut") != "only plain") ++wrong;
            }
        });
    }
    // Both checks below need the threads finished, as a source still open in one of them would be
    // counted.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(files.getOpenCount(), 0u);
}

// The archive the build packs from the sample tree (read from the
// repository root, where tests run) holds the game's texts, and the game
// data loads through it.
TEST(ZorvaFileSystemShippedTest, GameReadsItsTextsFromTheBuiltArchive) {
    ASSERT_TRUE(fs::exists("data/app01")) << "built by the text_archive target";
    ZorvaFileSystem files;
    grelt::MemoryFileSystem none;
    for (const char* path : {"data/script/Boot.nut", "data/configs/common_gameplay.json", "data/gui/language/lng_en.txt"}) {
        std::ifstream plain(path, std::ios::binary);
        const std::string expected((std::istreambuf_iterator<char>(plain)), std::istreambuf_iterator<char>());
        EXPECT_EQ(fsRead(files, path), expected) << path;
    }
    StandaloneGameData data(files);
    std::string error;
    // A failed boot script ends the test here, before the database is loaded.
    ASSERT_TRUE(data.runBootScript(error)) << error;
    EXPECT_NO_THROW(data.loadDatabase());
}

} // namespace
} // namespace zorva
