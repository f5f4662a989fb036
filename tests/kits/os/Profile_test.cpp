/*
 * Checks that the standard defaults follow the profile folder, and that a profile folder has one
 * holder at a time. The lock tests share a fixture that gives each a fresh path. They ask for a
 * lock twice in one process, while a forked child holds it and after that child is killed, and on
 * a plain file.
 */
#include "os/Profile.h"
#include "os/UserDefaults.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace os {
namespace {

TEST(Profile, StandardDefaultsLiveUnderTheProfileFolder) {
    // The profile folder is a setting of the whole process, so it is kept here and put back at the
    // end for the tests that follow.
    const auto before = profileFolder();
    EXPECT_FALSE(before.empty());
    setProfileFolder("/tmp/grelt-profile-test");
    EXPECT_EQ(profileFolder(), std::filesystem::path("/tmp/grelt-profile-test"));
    EXPECT_EQ(UserDefaults::standard().folder(), std::filesystem::path("/tmp/grelt-profile-test/defaults"));
    setProfileFolder(before);
}

class ProfileLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps runs side by side apart. The path is cleared but not made, since
        // the first lock test needs acquire to make it.
        folder = std::filesystem::path(::testing::TempDir()) / ("profile_lock_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

// The first holder keeps the folder until it lets go; a second one, in
// this process or another, is told the folder is in use.
TEST_F(ProfileLockTest, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
    std::unique_ptr<ProfileLock> first;
    std::unique_ptr<ProfileLock> second;
    std::string error;
    ASSERT_EQ(ProfileLock::acquire(folder / "nested", first, error), ProfileLock::Result::Locked) << error;
    EXPECT_TRUE(std::filesystem::is_directory(folder / "nested")) << "a missing folder is made";
    EXPECT_EQ(ProfileLock::acquire(folder / "nested", second, error), ProfileLock::Result::InUse);
    EXPECT_EQ(second, nullptr);
    first.reset();
    EXPECT_EQ(ProfileLock::acquire(folder / "nested", second, error), ProfileLock::Result::Locked) << error;
}

// A copy killed while it holds the folder leaves it free: the kernel lets
// the lock go with the process.
TEST_F(ProfileLockTest, AKilledHolderLeavesTheFolderFree) {
    std::filesystem::create_directories(folder);
    // The child sends one byte once it holds the lock; without it the parent could ask for the
    // folder too early and get it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only what a forked child of a threaded process may do.
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        const char done = 'x';
        if (::write(ready[1], &done, 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char done = 0;
    // A child that fails exits without writing. As the parent has closed its own write end, read
    // then returns 0 and the test fails instead of waiting forever.
    ASSERT_EQ(::read(ready[0], &done, 1), 1);
    ::close(ready[0]);
    std::unique_ptr<ProfileLock> lock;
    std::string error;
    EXPECT_EQ(ProfileLock::acquire(folder, lock, error), ProfileLock::Result::InUse);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    // kill may return before the child is gone. Once it is reaped, its descriptors are closed and
    // the lock is gone with them.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(ProfileLock::acquire(folder, lock, error), ProfileLock::Result::Locked) << error;
}

TEST_F(ProfileLockTest, AFileInThePlaceOfTheFolderCannotBeLocked) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "file") << "x";
    std::unique_ptr<ProfileLock> lock;
    std::string error;
    EXPECT_EQ(ProfileLock::acquire(folder / "file", lock, error), ProfileLock::Result::Failed);
    EXPECT_NE(error.find("file"), std::string::npos) << error;
    EXPECT_EQ(lock, nullptr);
}

} // namespace
} // namespace os
