#include "os/CloudStore.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace os {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> cloudBytes(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

class CloudStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "grelt-cloud-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = fs::path(pattern) / "cloud";
    }
    void TearDown() override { fs::remove_all(folder.parent_path()); }

    // Another process (another device) changes the store and exits.
    template <class F>
    void otherProcess(F change) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CloudStore store(folder);
            change(store);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    fs::path folder;
};

// A save cut short on any device leaves a temporary file in the shared
// folder; the next store made there clears it, whatever its key, and
// keeps the records and anything that is no temporary file.
TEST_F(CloudStoreTest, TemporaryFilesOfKilledWritersAreRemovedWhenAStoreIsMade) {
    otherProcess([](CloudStore& other) { other.setData("orwe_cloud_save", cloudBytes("kept")); });
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string tail = ".tmp." + std::to_string(gone) + ".0";
    const std::vector<std::string> torn = {"." + UserDefaults::fileNameForKey("orwe_cloud_save") + tail,
                                           "." + UserDefaults::fileNameForKey("orwe_cloud_save_auto") + tail};
    for (const std::string& name : torn) std::ofstream(folder / name) << "torn";
    std::ofstream(folder / "notes.txt") << "not ours";

    CloudStore store(folder);
    for (const std::string& name : torn) EXPECT_FALSE(fs::exists(folder / name)) << name;
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    EXPECT_EQ(store.dataForKey("orwe_cloud_save"), cloudBytes("kept"));
    EXPECT_TRUE(store.pollChanges().empty());
}

TEST_F(CloudStoreTest, ReportsWritesAndRemovalsOfOtherProcessesOnly) {
    CloudStore store(folder);
    ASSERT_TRUE(store.setData("mine", cloudBytes("local")));
    EXPECT_TRUE(store.pollChanges().empty()) << "our own write is no change";

    otherProcess([](CloudStore& other) {
        other.setData("orwe_cloud_save", cloudBytes("from the other device"));
        other.setData("orwe_cloud_save_auto", cloudBytes("auto"));
    });
    EXPECT_EQ(store.pollChanges(), (std::vector<std::string>{"orwe_cloud_save", "orwe_cloud_save_auto"}));
    EXPECT_TRUE(store.pollChanges().empty()) << "reported once";
    EXPECT_EQ(store.dataForKey("orwe_cloud_save"), cloudBytes("from the other device"));
    EXPECT_EQ(store.dataForKey("mine"), cloudBytes("local")) << "their writes left our key alone";

    otherProcess([](CloudStore& other) {
        other.setData("mine", cloudBytes("local"));  // the same bytes: nothing changed
        std::filesystem::remove(other.folder() / UserDefaults::fileNameForKey("orwe_cloud_save_auto"));
    });
    EXPECT_EQ(store.pollChanges(), (std::vector<std::string>{"orwe_cloud_save_auto"}));
    EXPECT_FALSE(store.dataForKey("orwe_cloud_save_auto").has_value());
}

TEST_F(CloudStoreTest, RecordsPresentAtStartAreNoChange) {
    {
        CloudStore first(folder);
        first.setData("k/../x", cloudBytes("v"));
    }
    CloudStore store(folder);
    EXPECT_TRUE(store.pollChanges().empty());
    EXPECT_EQ(store.dataForKey("k/../x"), cloudBytes("v"));
    EXPECT_TRUE(fs::exists(folder / UserDefaults::fileNameForKey("k/../x")));
    EXPECT_FALSE(store.dataForKey("absent").has_value());
}

} // namespace
} // namespace os
