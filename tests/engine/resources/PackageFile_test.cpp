/*
 * Checks how a package file, a JSON array of resource paths, is turned into a list of strings. The
 * texts are put into an in-memory file system and read through the form that takes one, and the
 * last test goes through the globally installed resource manager instead. Paths are appended to
 * the caller's list, and a refusal must leave that list as it was. The tests also fix the wording
 * of the reasons and the two ways of treating entries that are not strings.
 */
#include "engine/resources/PackageFile.h"

#include "engine/resources/JsonFileReader.h"
#include "engine/resources/MemoryFileSystem.h"
#include "engine/resources/ResourceManager.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace grelt {
namespace {

TEST(PackageFileTest, AppendsThePathsOfAWellFormedPackageOnly) {
    MemoryFileSystem files;
    files.write("data/packages/good.package", R"(["data/a.entity", "data/b.world"])");
    files.write("data/packages/object.package", R"({"paths": ["data/a.entity"]})");
    // The good path comes before the number, so a reader that appended while it went along would
    // leave it behind on refusal.
    files.write("data/packages/mixed.package", R"(["data/a.entity", 3])");
    files.write("data/packages/broken.package", R"(["data/a.entity")");
    const std::vector<std::string> before{"data/first.entity"};

    // Starts with one entry, to show that reading appends and does not replace.
    std::vector<std::string> paths = before;
    EXPECT_TRUE(readPackageFile(files, "data/packages/good.package", paths));
    EXPECT_EQ(paths, (std::vector<std::string>{"data/first.entity", "data/a.entity", "data/b.world"}));

    // The last of these was not written above, so it stands for a file that cannot be opened.
    for (const char* bad : {"data/packages/object.package", "data/packages/mixed.package",
                            "data/packages/broken.package", "data/packages/absent.package"}) {
        std::vector<std::string> untouched = before;
        EXPECT_FALSE(readPackageFile(files, bad, untouched)) << bad;
        EXPECT_EQ(untouched, before) << bad;
    }
}

TEST(PackageFileTest, EveryFormTheJsonReaderAcceptsGivesTheSamePaths) {
    // Plain texts take the quick path; comments, escapes, a value after the
    // array or blanks JSON does not know go through the JSON reader.
    const std::vector<std::string> expected{"data/a.entity", "data/b\xc3\xa9.world", ""};
    // The two bytes c3 a9 are the UTF-8 form of U+00E9, so the text that spells it as an escape
    // must give the same bytes as those that hold it directly.
    MemoryFileSystem files;
    const std::vector<std::string> texts = {
        "[\"data/a.entity\", \"data/b\xc3\xa9.world\", \"\"]",
        " \r\n[ \"data/a.entity\",\t\"data/b\xc3\xa9.world\" ,\n\"\" ]\n",
        "// the sample\n[\"data/a.entity\", /* b */ \"data/b\xc3\xa9.world\", \"\"]",
        "[\"data\\/a.entity\", \"data/b\\u00e9.world\", \"\"]",
        "[\"data/a.entity\", \"data/b\xc3\xa9.world\", \"\"] trailing",
    };
    for (const std::string& text : texts) {
        files.write("data/packages/p.package", text);
        std::vector<std::string> paths;
        // Filled beforehand to show that success clears the reason and does not merely leave it
        // alone.
        std::string why = "untouched";
        EXPECT_TRUE(readPackageFile(files, "data/packages/p.package", paths, &why)) << text;
        EXPECT_EQ(paths, expected) << text;
        EXPECT_EQ(why, "") << text;
    }
}

TEST(PackageFileTest, ARefusedPackageSaysWhyNamingIt) {
    MemoryFileSystem files;
    // One byte over the limit: 33554432 + 1 = 33554433. The reason must be the size, though blanks
    // alone would not parse either.
    files.write("data/packages/huge.package", std::string(JsonUtils::kMaxFileBytes + 1, ' '));
    files.write("data/packages/empty.package", "");
    files.write("data/packages/object.package", R"({"paths": []})");
    files.write("data/packages/mixed.package", R"(["data/a.entity", 3, "data/b.entity"])");
    // A file that is absent is refused with the reason cleared, so an empty reason does not mean
    // success; the return value has to be looked at.
    const std::pair<const char*, const char*> cases[] = {
        {"data/packages/huge.package", "data/packages/huge.package is 33554433 bytes, above the 33554432 a JSON file may have"},
        {"data/packages/empty.package", "data/packages/empty.package is empty"},
        {"data/packages/object.package", "data/packages/object.package is not a list of resource paths"},
        {"data/packages/mixed.package", "data/packages/mixed.package lists something that is not a path"},
        {"data/packages/absent.package", ""},
    };
    for (const auto& [path, says] : cases) {
        std::vector<std::string> paths;
        std::string why = "untouched";
        EXPECT_FALSE(readPackageFile(files, path, paths, &why)) << path;
        EXPECT_EQ(why, says);
    }
    // The game's reader passes over what is not a path.
    std::vector<std::string> paths;
    // With SkipOthers the 3 is dropped and the paths on both sides of it keep their order. The
    // reason may be null when the caller does not want it.
    EXPECT_TRUE(readPackageFile(files, "data/packages/mixed.package", paths, nullptr, PackageEntries::SkipOthers));
    EXPECT_EQ(paths, (std::vector<std::string>{"data/a.entity", "data/b.entity"}));
}

TEST(PackageFileTest, TheOneArgumentFormReadsThroughTheInstalledManager) {
    std::vector<std::string> paths;
    // With no manager installed there is no file system to read from, and the call must return
    // false.
    ResourceManager::install(nullptr);
    EXPECT_FALSE(readPackageFile("data/packages/p.package", paths));
    ResourceManager manager;
    auto files = std::make_unique<MemoryFileSystem>();
    // Written before the move, since the file system belongs to the manager afterwards.
    files->write("data/packages/p.package", R"(["data/x.entity"])");
    manager.setFileSystem(std::move(files));
    ResourceManager::install(&manager);
    EXPECT_TRUE(readPackageFile("data/packages/p.package", paths));
    // The manager is local to this test, so it is taken out of the global slot before it is
    // destroyed. The paths are the test's own strings and stay usable.
    ResourceManager::install(nullptr);
    EXPECT_EQ(paths, std::vector<std::string>{"data/x.entity"});
}

} // namespace
} // namespace grelt
