/*
 * Tests the text packer twice over: collectFiles() as a function, and the textpack program with
 * its key file and archive. Both work on a small tree that the fixture builds in a new temporary
 * folder, with three files to pack and one in a folder that is not named. The archive is read back
 * with TextArchive::read, so packer and reader have to agree on format and key.
 */
#include "tools/textpack/TextPacker.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace zorva::textpack {
namespace {

namespace fs = std::filesystem;

class TextPackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zorva-textpack-XXXXXX").string();
        // mkdtemp replaces the six X in the string itself, so pattern holds the real folder name
        // only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "data/script/sub");
        fs::create_directories(root_ / "data/configs");
        fs::create_directories(root_ / "data/other");
        std::ofstream(root_ / "data/script/Boot.nut") << "boot";
        std::ofstream(root_ / "data/script/sub/Deep.nut") << "deep";
        std::ofstream(root_ / "data/configs/a.json") << "{}";
        // Lies beside the named folders, to show that nothing else in the tree is packed.
        std::ofstream(root_ / "data/other/skip.txt") << "not packed";
    }
    void TearDown() override { fs::remove_all(root_); }

    TextArchive::Bytes readFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return TextArchive::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    fs::path root_;
};

TEST_F(TextPackerTest, CollectsTheNamedFoldersByTreePathInOrder) {
    const Files files = collectFiles(root_, {"data/script", "data/configs"});
    std::vector<std::string> names;
    for (const auto& [name, content] : files) names.push_back(name);
    // The folders were passed with data/script first, yet data/configs comes first here: the order
    // follows the paths, not the arguments.
    EXPECT_EQ(names, (std::vector<std::string>{"data/configs/a.json", "data/script/Boot.nut", "data/script/sub/Deep.nut"}));
    EXPECT_EQ(files[2].second, (TextArchive::Bytes{'d', 'e', 'e', 'p'}));
    EXPECT_THROW(collectFiles(root_, {"data/missing"}), std::runtime_error);
    // data/configs does exist, so this throws because the path leads out of the root and not
    // because the folder is missing.
    EXPECT_THROW(collectFiles(root_ / "data/script", {"../configs"}), std::runtime_error);
    EXPECT_THROW(collectFiles(root_, {"/etc"}), std::runtime_error);
}

// The program itself, as the build runs it, with a key of the test's own.
TEST_F(TextPackerTest, ProgramPacksAnArchiveTheGameReads) {
    // The link leads to the running test program, and textpack is expected in the same folder.
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "textpack";
    ASSERT_TRUE(fs::exists(program));
    // The key is 16 characters. The newline after it is not part of it, as the read below passes
    // the key without one.
    std::ofstream(root_ / "key") << "packer key 16 by\n";
    const fs::path out = root_ / "app01";
    // The paths are not quoted, so the temporary folder's path must not contain spaces.
    const std::string command = program.string() + " --key-file " + (root_ / "key").string() + " " + out.string() +
                                " " + root_.string() + " data/script data/configs > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const TextArchive::Bytes first = readFile(out);
    const TextArchive::Files files = TextArchive::read(first, "packer key 16 by");
    EXPECT_EQ(files.size(), 3u);
    EXPECT_EQ(files.at("data/script/Boot.nut"), (TextArchive::Bytes{'b', 'o', 'o', 't'}));
    EXPECT_EQ(files.count("data/other/skip.txt"), 0u);

    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(readFile(out), first) << "the same tree packs to the same bytes";

    // Replaces the key with one of 9 characters. The command stays the same, since the program
    // reads the key file on each run.
    std::ofstream(root_ / "key") << "too short";
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_EQ(readFile(out), first) << "a refused run leaves the archive alone";
}

} // namespace
} // namespace zorva::textpack
