/*
 * Checks a store that keeps each key's record in a file of its own: what is written reads back
 * whole, and failures are told apart and explained. Each test works in a fresh temporary folder,
 * often planting files, directories or pipes where a record belongs. The crash tests fork a
 * writer, have it killed, and look at the folder from the parent, with pipes to order the two
 * processes. The later tests cover moving records, the reasons given for failed writes, and the
 * clearing of temporary files that dead writers leave.
 */
#include "os/UserDefaults.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/Unprivileged.h"

namespace os {
namespace {

namespace fs = std::filesystem;

// The length comes from the view, so a std::string with a zero byte inside keeps all its bytes.
std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's in place, so it needs a mutable string, and
        // root is taken from it only afterwards.
        std::string pattern = (fs::temp_directory_path() / "grelt-defaults-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    // Gives bare names, hidden ones included, in the order the directory yields them. That order
    // is unspecified, so a caller comparing several names must sort first.
    std::vector<fs::path> filesIn(const fs::path& folder) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder)) {
            files.push_back(entry.path().filename());
        }
        return files;
    }

    fs::path root;
};

TEST_F(UserDefaultsTest, StoresAndReadsBackRecords) {
    UserDefaults defaults(root / "defaults");
    EXPECT_FALSE(defaults.dataForKey("orwe_a").has_value());
    // Zero bytes and 255 would expose a store that treats records as text or stops at a
    // terminator.
    const std::vector<std::uint8_t> record{0, 1, 2, 255, 0, 42};
    ASSERT_TRUE(defaults.setData("orwe_a", record));
    EXPECT_EQ(defaults.dataForKey("orwe_a"), record);
    ASSERT_TRUE(defaults.setData("orwe_a", bytesOf("newer")));
    EXPECT_EQ(defaults.dataForKey("orwe_a"), bytesOf("newer"));
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(filesIn(root / "defaults").size(), 1u) << "no temporary file left behind";
}

TEST_F(UserDefaultsTest, RecordsOverTheSizeCapAreNeitherWrittenNorRead) {
    UserDefaults defaults(root);
    std::vector<std::uint8_t> atCap(UserDefaults::kMaxRecordBytes, 7);
    ASSERT_TRUE(defaults.setData("save", atCap));
    EXPECT_EQ(defaults.dataForKey("save"), atCap);

    // One byte past the cap is enough to be refused; exactly at the cap still passed above.
    atCap.push_back(7);
    EXPECT_FALSE(defaults.setData("save", atCap));
    EXPECT_EQ(defaults.dataForKey("save")->size(), UserDefaults::kMaxRecordBytes) << "the old record stays";

    // A file put there by something else: sparse, so the test stays cheap.
    const fs::path planted = root / UserDefaults::fileNameForKey("planted");
    std::ofstream(planted).put('x');
    // The file claims 8 GiB. The shift is done in uintmax_t because 1 << 33 does not fit an int.
    fs::resize_file(planted, std::uintmax_t{1} << 33);
    EXPECT_FALSE(defaults.dataForKey("planted").has_value());
}

TEST_F(UserDefaultsTest, EmptyRecordIsKeptAndRemovalForgetsIt) {
    UserDefaults defaults(root);
    ASSERT_TRUE(defaults.setData("empty", {}));
    // An empty record has a value of no bytes, while an absent one has no value. This must be an
    // ASSERT, as the next line dereferences the result.
    ASSERT_TRUE(defaults.dataForKey("empty").has_value());
    EXPECT_TRUE(defaults.dataForKey("empty")->empty());
    EXPECT_TRUE(defaults.removeObjectForKey("empty"));
    EXPECT_FALSE(defaults.dataForKey("empty").has_value());
    EXPECT_TRUE(defaults.removeObjectForKey("empty")) << "removing an absent key is fine";
}

TEST_F(UserDefaultsTest, HostileKeysStayInsideTheFolder) {
    const fs::path folder = root / "defaults";
    UserDefaults defaults(folder);
    // The length 7 is given because the constructor would otherwise stop at the zero byte and
    // store the key as "nul".
    const std::string keys[] = {"../escape", "/etc/passwd", "a/b", ".", "..", "", std::string("nul\0key", 7)};
    for (const auto& key : keys) {
        ASSERT_TRUE(defaults.setData(key, bytesOf(key))) << key;
    }
    // Reading starts only after all keys are written, so two keys sharing a file would show up as
    // a wrong record here.
    for (const auto& key : keys) {
        EXPECT_EQ(defaults.dataForKey(key), bytesOf(key)) << key;
    }
    EXPECT_EQ(filesIn(folder).size(), std::size(keys)) << "each key is one distinct file";
    // The one entry is the defaults folder itself; a key such as "../escape" taken as a path would
    // add a second.
    EXPECT_EQ(filesIn(root).size(), 1u) << "nothing was written beside the folder";
    EXPECT_FALSE(defaults.setData(std::string(UserDefaults::kMaxKeyBytes + 1, 'k'), bytesOf("x")));
}

TEST_F(UserDefaultsTest, RecordWrittenByOneProcessIsReadByAnother) {
    const fs::path folder = root / "defaults";
    const auto record = bytesOf("saved by the child process");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child uses an object of its own, so the record can reach the parent only through the
        // disk. It leaves by _exit, which skips the fixture's clean-up; otherwise the child would
        // delete the folder the parent still reads.
        const bool ok = UserDefaults(folder).setData("orwe_a", record);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(UserDefaults(folder).dataForKey("orwe_a"), record);
}

// The writer is killed by the kernel in the middle of writing (its file size
// limit makes the write raise SIGXFSZ). The previous record must survive.
TEST_F(UserDefaultsTest, WriterKilledMidWriteNeverReplacesThePreviousRecord) {
    const fs::path folder = root / "defaults";
    UserDefaults defaults(folder);
    const auto previous = bytesOf("the previous, complete record");
    ASSERT_TRUE(defaults.setData("orwe_a", previous));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Death by SIGXFSZ normally dumps core, so the limit of 0 keeps a core file from being
        // left behind.
        rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // The record below is 1 << 20 = 1048576 bytes, far past this limit of 4096, so the write
        // cannot finish.
        rlimit small{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &small);
        // Were the signal ignored, the write would merely fail with an error and the child would
        // live on to exit with 3.
        std::signal(SIGXFSZ, SIG_DFL);
        const std::vector<std::uint8_t> big(1 << 20, 0xAB);
        UserDefaults(folder).setData("orwe_a", big);
        ::_exit(3);  // not reached when the kernel kills the writer
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was expected to die mid-write";
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);

    EXPECT_EQ(defaults.dataForKey("orwe_a"), previous);
    // The dead writer's partial temporary file is not a record of any key.
    std::size_t records = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Adds 1 for each name ending in ".rec". A temporary name carries more after that, as in
        // ".rec.tmp.1234.0", whose extension is ".0", so it does not count.
        records += entry.path().extension() == ".rec";
    }
    EXPECT_EQ(records, 1u);
    // And the next write still works.
    ASSERT_TRUE(defaults.setData("orwe_a", bytesOf("after the crash")));
    EXPECT_EQ(defaults.dataForKey("orwe_a"), bytesOf("after the crash"));
}

// A writer killed at an arbitrary moment while rewriting one key over and
// over: whatever the moment, the record is one of the complete versions.
TEST_F(UserDefaultsTest, RecordIsAlwaysCompleteWhateverMomentTheWriterDies) {
    const fs::path folder = root / "defaults";
    // The versions differ in length and in fill, so a mixture matches neither: 200000 B's followed
    // by the last 100000 A's of the longer one would be caught.
    const std::vector<std::uint8_t> a(300000, 'A');
    const std::vector<std::uint8_t> b(200000, 'B');
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        UserDefaults writer(folder);
        // Even rounds write a and odd ones b, so the three reported writes are a, b, a, and each
        // later one replaces the other version.
        for (unsigned i = 0;; ++i) {
            writer.setData("orwe_a", i % 2 ? b : a);
            // The parent reads just three bytes. Reporting every round would in the end fill the
            // pipe and leave the writer blocked there instead of writing.
            if (i < 3) {
                const char done = 'w';
                (void)!::write(pipeFds[1], &done, 1);
            }
        }
    }
    ::close(pipeFds[1]);
    char c = 0;
    // After three reports a record is sure to have been attempted and replaced, so the kill falls
    // into the rewriting and not before the first write.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(::read(pipeFds[0], &c, 1), 1);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFds[0]);
    const auto record = UserDefaults(folder).dataForKey("orwe_a");
    ASSERT_TRUE(record.has_value());
    EXPECT_TRUE(*record == a || *record == b) << "record of " << record->size() << " bytes is torn";
}

// Only a record that is not there reads as absent: one that is there but
// cannot be read must never pass for no record, or a new one would replace it.
TEST_F(UserDefaultsTest, ARecordThatCannotBeReadIsNotAbsent) {
    struct Case {
        const char* name;
        // Receives the path where the record would be and puts the obstacle there.
        std::function<void(const fs::path& record)> make;
        UserDefaults::Record::State state;
        const char* reason;
    };
    const Case cases[] = {
        {"absent", [](const fs::path&) {}, UserDefaults::Record::State::Absent, ""},
        {"folder", [](const fs::path& r) { fs::create_directories(r / "inside"); },
         UserDefaults::Record::State::Unreadable, "folder"},
        {"over the cap",
         [](const fs::path& r) {
             // resize_file needs a file that exists, so one byte is written first; the file then
             // grows to one byte over the cap.
             std::ofstream(r).put('x');
             fs::resize_file(r, UserDefaults::kMaxRecordBytes + 1);
         },
         UserDefaults::Record::State::Unreadable, "larger than"},
        {"pipe", [](const fs::path& r) { ASSERT_EQ(::mkfifo(r.c_str(), 0600), 0); },
         UserDefaults::Record::State::Unreadable, "not a regular file"},
    };
    for (const Case& c : cases) {
        // Each case has a folder of its own, so the obstacle of one never stands in the way of the
        // next.
        const fs::path folder = root / c.name;
        fs::create_directories(folder);
        UserDefaults defaults(folder);
        c.make(defaults.pathForKey("orwe_a"));
        // For the pipe this call must also return: a plain blocking open for reading would wait
        // for a writer that never comes.
        const UserDefaults::Record record = defaults.recordForKey("orwe_a");
        EXPECT_EQ(record.state, c.state) << c.name;
        EXPECT_TRUE(record.bytes.empty()) << c.name;
        EXPECT_NE(record.reason.find(c.reason), std::string::npos) << c.name << ": " << record.reason;
        EXPECT_FALSE(defaults.dataForKey("orwe_a").has_value()) << c.name;
    }
    // A file where the folder should be: no record can be there.
    std::ofstream(root / "plain") << "x";
    // Absent and not Unreadable, unlike a directory in the record's own place: here the path leads
    // through a plain file, so nothing can exist below it.
    EXPECT_EQ(UserDefaults(root / "plain").recordForKey("orwe_a").state, UserDefaults::Record::State::Absent);
}

TEST_F(UserDefaultsTest, ARecordWithoutReadPermissionIsUnreadable) {
    // Permission bits do not stop root from reading, so the check has to run as an ordinary user
    // or be skipped.
    const grelt::test::Unprivileged user;
    if (!user.unavailable().empty()) GTEST_SKIP() << user.unavailable();
    UserDefaults defaults(root);
    ASSERT_TRUE(defaults.setData("orwe_a", bytesOf("locked away")));
    ASSERT_EQ(::chmod(defaults.pathForKey("orwe_a").c_str(), 0), 0);
    user.giveOver(root);
    // The verdict travels back as a status, 0 for the expected state and reason, and is checked
    // outside the call.
    const int status = user.run([&] {
        const UserDefaults::Record record = defaults.recordForKey("orwe_a");
        return record.state == UserDefaults::Record::State::Unreadable &&
                       record.reason.find("Permission denied") != std::string::npos
                   ? 0
                   : 1;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(UserDefaultsTest, MovingARecordNeverReplacesAnother) {
    UserDefaults defaults(root);
    // A directory with something in it stands in for a record that cannot be read, and the entry
    // inside shows later that the move took everything along.
    fs::create_directories(defaults.pathForKey("dir") / "inside");
    ASSERT_TRUE(defaults.setData("taken", bytesOf("taken")));
    std::string why;
    EXPECT_FALSE(defaults.moveObject("dir", "taken", &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(defaults.dataForKey("taken"), bytesOf("taken"));
    // Readable or not, a record moves whole.
    ASSERT_TRUE(defaults.moveObject("dir", "aside", &why)) << why;
    EXPECT_TRUE(fs::is_directory(defaults.pathForKey("aside") / "inside"));
    EXPECT_EQ(defaults.recordForKey("dir").state, UserDefaults::Record::State::Absent);
    EXPECT_FALSE(defaults.moveObject("nothing", "aside2", &why));
}

TEST_F(UserDefaultsTest, FailedWritesSayWhy) {
    std::ofstream(root / "blocker") << "x";
    std::string why;
    EXPECT_FALSE(UserDefaults(root / "blocker").setData("k", bytesOf("v"), &why));
    EXPECT_NE(why.find("folder"), std::string::npos) << why;
    UserDefaults defaults(root / "defaults");
    // A file cannot be renamed over a directory, so this write gets as far as the replacement and
    // fails there.
    fs::create_directories(defaults.pathForKey("k") / "inside");
    EXPECT_FALSE(defaults.setData("k", bytesOf("v"), &why));
    EXPECT_NE(why.find("cannot replace it"), std::string::npos) << why;
    EXPECT_TRUE(fs::is_directory(defaults.pathForKey("k") / "inside")) << "what was there stays";
    // The directory still stands at "k", so a reason of "larger" shows that the size is what gets
    // reported, ahead of the failed replacement.
    EXPECT_FALSE(defaults.setData("k", std::vector<std::uint8_t>(UserDefaults::kMaxRecordBytes + 1), &why));
    EXPECT_NE(why.find("larger"), std::string::npos) << why;
}

// What killed writers leave is cleared away; a write still running in
// another process (it holds its file's lock) and other keys' files are not.
TEST_F(UserDefaultsTest, StaleTemporaryFilesOfAKeyAreRemovedLiveOnesKept) {
    UserDefaults defaults(root);
    // A temporary name is a dot, the record's file name, ".tmp.", the writer's process id, a dot
    // and a number, for example ".k6f7277655f61.rec.tmp.1234.0".
    const std::string prefix = "." + UserDefaults::fileNameForKey("orwe_a") + ".tmp.";
    // A process that has ended: a child, reaped.
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) ::_exit(0);
    // Until it is reaped, an ended child still occupies its process id and would look alive to a
    // check by id.
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    std::ofstream(root / (prefix + std::to_string(gone) + ".0")) << "torn";
    std::ofstream(root / (prefix + std::to_string(gone) + ".1")) << "torn too";
    const std::string otherKey = "." + UserDefaults::fileNameForKey("other") + ".tmp." + std::to_string(gone) + ".0";
    std::ofstream(root / otherKey) << "another key's";

    // A live writer: a child that holds its temporary file locked.
    int ready[2];
    // One pipe tells the parent that the lock is held, the other keeps the child, and so its lock,
    // alive until the folder has been listed.
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const fs::path mine = root / (prefix + std::to_string(::getpid()) + ".0");
        const int fd = ::open(mine.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ::flock(fd, LOCK_EX);
        char c = 'r';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    // Without this wait the clean-up could run before the file exists or while it is not yet
    // locked.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    defaults.removeStaleTemporaries("orwe_a");
    std::vector<fs::path> left = filesIn(root);
    std::sort(left.begin(), left.end());
    // Both of the dead process's files for this key go; the other key's file stays although the
    // same dead process id is in its name.
    std::vector<fs::path> expected = {otherKey, prefix + std::to_string(writer) + ".0"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    (void)!::write(release[1], &c, 1);
    ASSERT_EQ(::waitpid(writer, nullptr, 0), writer);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

// In a container process ids start again at every run: a run killed
// mid-write leaves temporary files named with the id the next run holds.
// Its first save neither collides with them nor keeps them past clean-up.
TEST_F(UserDefaultsTest, TemporaryFilesLeftUnderOurOwnProcessIdNeitherBlockASaveNorStay) {
    UserDefaults defaults(root);
    const std::string prefix =
        "." + UserDefaults::fileNameForKey("orwe_a") + ".tmp." + std::to_string(::getpid()) + ".";
    // Every name a per-process counter would give for the writes this
    // program can have made so far.
    constexpr int kLeftovers = 4096;
    // Each stream is a temporary that closes at the end of its statement, so the loop does not
    // hold thousands of files open.
    for (int n = 0; n < kLeftovers; ++n) std::ofstream(root / (prefix + std::to_string(n))) << "torn";

    std::string why;
    ASSERT_TRUE(defaults.setData("orwe_a", bytesOf("first save"), &why)) << why;
    EXPECT_EQ(defaults.dataForKey("orwe_a"), bytesOf("first save"));

    defaults.removeStaleTemporaries("orwe_a");
    // The id in these names belongs to a running process, this one, and still they must go. An id
    // that is alive is therefore no reason to keep a file that nobody holds locked.
    EXPECT_EQ(filesIn(root), std::vector<fs::path>{UserDefaults::fileNameForKey("orwe_a")});
}

TEST_F(UserDefaultsTest, FileNamesAreHexOfTheKey) {
    // Each byte of the key becomes two lower-case hex digits between "k" and ".rec": o is 6f, r
    // 72, w 77, e 65, _ 5f and a 61.
    EXPECT_EQ(UserDefaults::fileNameForKey("orwe_a"), "k6f7277655f61.rec");
    EXPECT_EQ(UserDefaults::fileNameForKey(""), "k.rec");
    // The names are 6162 and 4142 in hex, so they stay distinct even on a file system that ignores
    // case.
    EXPECT_NE(UserDefaults::fileNameForKey("ab"), UserDefaults::fileNameForKey("AB"));
}

TEST_F(UserDefaultsTest, UnwritableFolderReportsFailure) {
    // A regular file where the folder should be.
    std::ofstream(root / "blocker") << "x";
    // Creating the object over a plain file must not throw; the trouble shows only as a false
    // write and an absent value.
    UserDefaults defaults(root / "blocker");
    EXPECT_FALSE(defaults.setData("k", bytesOf("v")));
    EXPECT_FALSE(defaults.dataForKey("k").has_value());
}

} // namespace
} // namespace os
