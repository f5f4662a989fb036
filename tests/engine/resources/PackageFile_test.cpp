#include "engine/resources/PackageFile.h"

#include "engine/resources/MemoryFileSystem.h"
#include "engine/resources/ResourceManager.h"

#include <gtest/gtest.h>

namespace grelt {
namespace {

TEST(PackageFileTest, AppendsThePathsOfAWellFormedPackageOnly) {
    MemoryFileSystem files;
    files.write("data/packages/good.package", R"(["data/a.entity", "data/b.world"])");
    files.write("data/packages/object.package", R"({"paths": ["data/a.entity"]})");
    files.write("data/packages/mixed.package", R"(["data/a.entity", 3])");
    files.write("data/packages/broken.package", R"(["data/a.entity")");
    const std::vector<std::string> before{"data/first.entity"};

    std::vector<std::string> paths = before;
    EXPECT_TRUE(readPackageFile(files, "data/packages/good.package", paths));
    EXPECT_EQ(paths, (std::vector<std::string>{"data/first.entity", "data/a.entity", "data/b.world"}));

    for (const char* bad : {"data/packages/object.package", "data/packages/mixed.package",
                            "data/packages/broken.package", "data/packages/absent.package"}) {
        std::vector<std::string> untouched = before;
        EXPECT_FALSE(readPackageFile(files, bad, untouched)) << bad;
        EXPECT_EQ(untouched, before) << bad;
    }
}

TEST(PackageFileTest, TheOneArgumentFormReadsThroughTheInstalledManager) {
    std::vector<std::string> paths;
    ResourceManager::install(nullptr);
    EXPECT_FALSE(readPackageFile("data/packages/p.package", paths));
    ResourceManager manager;
    auto files = std::make_unique<MemoryFileSystem>();
    files->write("data/packages/p.package", R"(["data/x.entity"])");
    manager.setFileSystem(std::move(files));
    ResourceManager::install(&manager);
    EXPECT_TRUE(readPackageFile("data/packages/p.package", paths));
    ResourceManager::install(nullptr);
    EXPECT_EQ(paths, std::vector<std::string>{"data/x.entity"});
}

} // namespace
} // namespace grelt
