/*
 * Reads a small text through a toolkit file object backed by the installed ResourceManager, with
 * an in-memory file system standing behind it, and uses that file system's open count to show that
 * no handle is left open.
 */
#include "engine/gui/TBFileImpl.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/resources/MemoryFileSystem.h"
#include "engine/resources/ResourceManager.h"

namespace grelt {
namespace {

class TBFileImplTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto fs = std::make_unique<MemoryFileSystem>();
        files = fs.get();
        resources.setFileSystem(std::move(fs));
        ResourceManager::install(&resources);
        files->write("data/gui/a.txt", "hello world");
    }
    void TearDown() override { ResourceManager::install(nullptr); }
    ResourceManager resources;
    MemoryFileSystem* files = nullptr;
};

TEST_F(TBFileImplTest, ReadsBytesAndClosesThroughTheFileSystem) {
    std::unique_ptr<tb::TBFile> file(TBFileImpl::open("data/gui/a.txt", tb::TBFile::MODE_READ));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(files->getOpenCount(), 1u);
    EXPECT_EQ(file->Size(), 11);
    char buffer[16] = {};
    // The refused read must not move the position: the next read still starts at "hello", and the
    // request for 16 bytes then gets the 6 left of 11.
    EXPECT_EQ(file->Read(buffer, 4, 2), 0u) << "only byte reads are served";
    EXPECT_EQ(file->Read(buffer, 1, 5), 5u);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(file->Read(buffer, 1, 16), 6u);
    file.reset();
    EXPECT_EQ(files->getOpenCount(), 0u);
}

TEST_F(TBFileImplTest, NullForMissingFilesOtherModesAndNoResourceManager) {
    EXPECT_EQ(TBFileImpl::open("data/gui/missing.txt", tb::TBFile::MODE_READ), nullptr);
    EXPECT_EQ(TBFileImpl::open("data/gui/a.txt", static_cast<tb::TBFile::TBFileMode>(1)), nullptr);
    EXPECT_EQ(TBFileImpl::open(nullptr, tb::TBFile::MODE_READ), nullptr);
    // The fixture still owns the manager and its file system, so the open count can be read after
    // uninstalling.
    ResourceManager::install(nullptr);
    EXPECT_EQ(TBFileImpl::open("data/gui/a.txt", tb::TBFile::MODE_READ), nullptr);
    EXPECT_EQ(files->getOpenCount(), 0u);
}

}  // namespace
}  // namespace grelt
