#include "shell/linux/ScratchProfile.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "os/Profile.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// The temporary folder is one of the test's own while it runs.
class ScratchProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* previous = std::getenv("TMPDIR")) m_previous = previous;
        m_folder = fs::path(::testing::TempDir()) / ("scratch_" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        ::setenv("TMPDIR", m_folder.c_str(), 1);
    }
    void TearDown() override {
        if (m_previous) {
            ::setenv("TMPDIR", m_previous->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        fs::remove_all(m_folder);
    }
    // A process number no process has: a child's that has ended.
    static pid_t endedProcess() {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return child;
    }
    fs::path made(const std::string& name) {
        const fs::path path = m_folder / name;
        fs::create_directories(path / "defaults");
        std::ofstream(path / "defaults" / "record.rec") << "saved";
        return path;
    }

    fs::path m_folder;
    std::optional<std::string> m_previous;
};

// A copy whose run is gone (its process ended, its lock free) goes at the
// next start; one whose process runs, or whose lock is held, stays, and so
// does everything else in the temporary folder.
TEST_F(ScratchProfileTest, OnlyTheCopiesWhoseRunIsGoneAreRemoved) {
    const std::string ended = std::to_string(endedProcess());
    const fs::path abandoned = made("zorva-profile-" + ended + "-aB3dE9");
    const fs::path older = made("zorva-profile-Qx81Zt");
    const fs::path running = made("zorva-profile-" + std::to_string(::getpid()) + "-kL02mN");
    const fs::path locked = made("zorva-profile-" + ended + "-lOcKeD");
    const fs::path lockedOlder = made("zorva-profile-lOcKeD");
    const fs::path other = made("zorva-profiles-" + ended + "-other");
    std::ofstream(m_folder / ("zorva-profile-" + ended + "-file")) << "not a folder";
    const fs::path target = made("kept-target");
    fs::create_directory_symlink(target, m_folder / ("zorva-profile-" + ended + "-link"));
    std::unique_ptr<os::ProfileLock> held;
    std::unique_ptr<os::ProfileLock> heldOlder;
    std::string why;
    ASSERT_EQ(os::ProfileLock::acquire(locked, held, why), os::ProfileLock::Result::Locked) << why;
    ASSERT_EQ(os::ProfileLock::acquire(lockedOlder, heldOlder, why), os::ProfileLock::Result::Locked) << why;

    EXPECT_EQ(ScratchProfile::removeAbandoned(), 2);
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_FALSE(fs::exists(older));
    EXPECT_TRUE(fs::exists(running / "defaults" / "record.rec"));
    EXPECT_TRUE(fs::exists(locked / "defaults" / "record.rec"));
    EXPECT_TRUE(fs::exists(lockedOlder / "defaults" / "record.rec"));
    EXPECT_TRUE(fs::exists(other / "defaults" / "record.rec"));
    EXPECT_TRUE(fs::exists(m_folder / ("zorva-profile-" + ended + "-file")));
    EXPECT_TRUE(fs::exists(target / "defaults" / "record.rec"));

    held.reset();
    EXPECT_EQ(ScratchProfile::removeAbandoned(), 1) << "its lock let go";
    EXPECT_FALSE(fs::exists(locked));
}

// A copy is named after the process that made it, which keeps it from a
// start meanwhile, and goes with its object.
TEST_F(ScratchProfileTest, ACopyIsNamedAfterItsProcessAndGoesWithIt) {
    const fs::path profile = made("player");
    fs::path copied;
    {
        ScratchProfile scratch;
        std::string error;
        ASSERT_TRUE(scratch.copy(profile, error)) << error;
        copied = scratch.folder();
        EXPECT_EQ(copied.parent_path(), m_folder);
        EXPECT_EQ(copied.filename().string().rfind("zorva-profile-" + std::to_string(::getpid()) + "-", 0), 0u);
        EXPECT_TRUE(fs::exists(copied / "defaults" / "record.rec"));
        EXPECT_EQ(ScratchProfile::removeAbandoned(), 0);
        EXPECT_TRUE(fs::exists(copied));
    }
    EXPECT_FALSE(fs::exists(copied));
    EXPECT_TRUE(fs::exists(profile / "defaults" / "record.rec"));
}

} // namespace
} // namespace shell
