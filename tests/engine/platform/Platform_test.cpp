/*
 * Exercises the platform layer: saved records, device facts, app hooks and bundle paths. The
 * record tests share a fixture that redirects the profile folder to a temporary one, then save,
 * damage, move and reload records while watching the return values, the log and the remembered
 * failure. Much of the state behind these calls is process-wide, so tests put back what they
 * change or compare against a value taken at the start.
 */
#include "engine/platform/Platform.h"

#include "os/Log.h"
#include "os/Profile.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace grelt::platform {
namespace {

namespace fs = std::filesystem;

class PlatformBytes : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "grelt-profile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        profile = pattern;
        // The profile folder is global, so the earlier one is kept and restored in TearDown before
        // the temporary folder goes.
        previous = os::profileFolder();
        os::setProfileFolder(profile);
    }
    void TearDown() override {
        os::setProfileFolder(previous);
        fs::remove_all(profile);
    }
    fs::path profile;
    fs::path previous;
};

TEST_F(PlatformBytes, SaveThenLoad) {
    // The zero byte in the middle and the 0xFF show that a record is raw bytes and does not end at
    // a null.
    const std::vector<std::uint8_t> record{'_', 'Z', 0, 1, 0xFF};
    saveBytes("orwe_a", record);
    // Filled beforehand to show that loading replaces the content and does not append to it.
    std::vector<std::uint8_t> loaded{9, 9, 9};
    loadBytes("orwe_a", loaded);
    EXPECT_EQ(loaded, record);
    EXPECT_TRUE(fs::exists(profile / "defaults")) << "records live under the profile folder";
}

TEST_F(PlatformBytes, AbsentKeyAndEmptyRecordBothLoadEmpty) {
    std::vector<std::uint8_t> loaded{1, 2, 3};
    loadBytes("never_saved", loaded);
    EXPECT_TRUE(loaded.empty());
    // An empty record leaves the same empty vector as an absent key, so the bytes alone cannot
    // tell a caller which it was.
    saveBytes("empty", {});
    loaded = {4};
    loadBytes("empty", loaded);
    EXPECT_TRUE(loaded.empty());
}

TEST_F(PlatformBytes, ARecordThatCannotBeReadLoadsEmptyButSaysSo) {
    std::vector<std::uint8_t> loaded{1};
    EXPECT_EQ(loadBytes("orwe_a", loaded).state, RecordState::Absent);
    // Putting a folder where the record file belongs makes the path exist but fail to read, and
    // unlike permission bits this also works for root.
    fs::create_directories(recordFile("orwe_a") / "inside");
    const RecordLoad load = loadBytes("orwe_a", loaded);
    EXPECT_EQ(load.state, RecordState::Unreadable);
    EXPECT_TRUE(loaded.empty());
    // The file name is "k", the key's bytes in hexadecimal and ".rec": o is 6f, r is 72, w is 77,
    // e is 65, _ is 5f and a is 61.
    EXPECT_EQ(load.file, profile / "defaults" / "k6f7277655f61.rec");
    EXPECT_FALSE(load.reason.empty());
}

// Captures the platform's log lines while it lives.
class LogLines {
public:
    LogLines() {
        // The sink holds this object's address, so the object must stay in place until its
        // destructor removes the sink. Each line is copied because the view may not last beyond
        // the call.
        os::setLogSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    // Clears the sink without restoring an earlier one, so two of these must not overlap.
    ~LogLines() { os::setLogSink(nullptr); }
    std::vector<std::string> lines;
};

TEST_F(PlatformBytes, AFailedSaveSaysWhereAndWhyOnceAndIsRemembered) {
    const std::vector<std::uint8_t> record{'r'};
    ASSERT_TRUE(saveBytes("orwe_a", record));
    EXPECT_FALSE(lastSaveFailure());
    fs::remove_all(profile / "defaults");
    // With a plain file under that name the records' folder cannot be created, so each save fails
    // in the same way.
    std::ofstream(profile / "defaults") << "a file where the records' folder should be";
    LogLines log;
    EXPECT_FALSE(saveBytes("orwe_a", record));
    EXPECT_FALSE(saveBytes("orwe_a", record));
    // Both calls still return false; only the second log line is held back.
    ASSERT_EQ(log.lines.size(), 1u) << "the same failure again is not said again";
    EXPECT_NE(log.lines[0].find((profile / "defaults" / "k6f7277655f61.rec").string()), std::string::npos)
        << log.lines[0];
    ASSERT_TRUE(lastSaveFailure());
    EXPECT_NE(lastSaveFailure()->find("folder"), std::string::npos) << *lastSaveFailure();

    // Once the blocking file is gone, the next save makes the folder itself and clears the
    // remembered failure.
    fs::remove(profile / "defaults");
    EXPECT_TRUE(saveBytes("orwe_a", record));
    EXPECT_FALSE(lastSaveFailure()) << "the last save worked";
}

// A save the game refused to write counts as the last save, failed, with
// its reason and no line of the platform's own (the refusal said why);
// every save tried is counted, stored or not.
TEST_F(PlatformBytes, ARefusedSaveIsTheLastSaveAndFailedAndEverySaveTriedIsCounted) {
    const std::vector<std::uint8_t> record{'r'};
    // Earlier tests may have saved too, so only the difference counts: two stored saves and one
    // refused make 3.
    const std::uint64_t before = savesTried();
    ASSERT_TRUE(saveBytes("orwe_a", record));
    LogLines log;
    noteRefusedSave("orwe_a", "m_tiltCalibration[1] is not a finite number");
    EXPECT_TRUE(log.lines.empty());
    ASSERT_TRUE(lastSaveFailure());
    EXPECT_EQ(*lastSaveFailure(),
              (profile / "defaults" / "k6f7277655f61.rec").string() + ": m_tiltCalibration[1] is not a finite number");
    std::vector<std::uint8_t> stored;
    loadBytes("orwe_a", stored);
    EXPECT_EQ(stored, record) << "nothing was written";
    ASSERT_TRUE(saveBytes("orwe_a", record));
    EXPECT_FALSE(lastSaveFailure());
    EXPECT_EQ(savesTried(), before + 3);
}

TEST_F(PlatformBytes, ARecordKeptUntouchedIsNeverWrittenOverUntilMovedAway) {
    const std::vector<std::uint8_t> old{'o', 'l', 'd'};
    ASSERT_TRUE(saveBytes("orwe_a", old));
    // From here a save to this key fails, with the reason given here in its log line, and the
    // bytes on disk stay as they were.
    keepRecordUntouched("orwe_a", "it could not be read");
    LogLines log;
    EXPECT_FALSE(saveBytes("orwe_a", {'n', 'e', 'w'}));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("it could not be read"), std::string::npos) << log.lines[0];
    std::vector<std::uint8_t> loaded;
    loadBytes("orwe_a", loaded);
    EXPECT_EQ(loaded, old);

    std::string why;
    // Moving the record away also lifts the block, so the next save to the old key succeeds while
    // the old bytes live on under the new one.
    ASSERT_TRUE(moveRecord("orwe_a", "orwe_a.aside", &why)) << why;
    EXPECT_TRUE(saveBytes("orwe_a", {'n', 'e', 'w'}));
    loadBytes("orwe_a.aside", loaded);
    EXPECT_EQ(loaded, old);
    // The target already holds the old bytes, so this move is refused, although the source exists
    // again.
    EXPECT_FALSE(moveRecord("orwe_a", "orwe_a.aside", &why)) << "a move never replaces a record";
}

struct DpiCase {
    const char* model;
    std::int32_t dpi;
};

class ScreenDpi : public ::testing::TestWithParam<DpiCase> {};

TEST_P(ScreenDpi, Table) {
    EXPECT_EQ(getScreenDPIForModel(GetParam().model), GetParam().dpi) << GetParam().model;
}

// The number after the comma matters: iPad2,4 gives 132 but iPad2,7 gives 163. Unknown names fall
// back to 326, and the trailing space in the last row shows that the whole name has to match.
INSTANTIATE_TEST_SUITE_P(Table, ScreenDpi,
                         ::testing::Values(DpiCase{"iPad1,1", 132}, DpiCase{"iPad2,4", 132},
                                           DpiCase{"iPhone1,1", 163}, DpiCase{"iPad2,7", 163},
                                           DpiCase{"iPad3,1", 264}, DpiCase{"iPad6,8", 264},
                                           DpiCase{"iPhone7,2", 326}, DpiCase{"iPad5,2", 326},
                                           DpiCase{"iPhone7,1", 401}, DpiCase{"iPhone9,4", 401},
                                           DpiCase{"x86_64", 326}, DpiCase{"", 326},
                                           DpiCase{"iPhone7,1 ", 326}));

TEST(Platform, DeviceFactsFollowTheModel) {
    utsname name{};
    ASSERT_EQ(uname(&name), 0);
    // With no override set, the model is the machine name that uname reports.
    EXPECT_EQ(getDeviceModel(), name.machine);
    EXPECT_FALSE(isLowEndDevice());
    EXPECT_EQ(getScreenDPI(), getScreenDPIForModel(name.machine));
    // The override drives both the low-end flag and the DPI, so one call changes both answers.
    setDeviceModel("iPhone6,2");
    EXPECT_TRUE(isLowEndDevice());
    EXPECT_EQ(getScreenDPI(), 326);
    setDeviceModel("iPhone9,2");
    EXPECT_FALSE(isLowEndDevice());
    EXPECT_EQ(getScreenDPI(), 401);
    // Drops the override so that later tests see the real machine again.
    setDeviceModel(std::nullopt);
    // The standard library may report 0 when the thread count is unknown, so a floor of 1 matters
    // to anyone who sizes a pool by it.
    EXPECT_GE(getHardwareThreads(), 1u);
}

TEST(Platform, HooksAndNotifications) {
    // A delay of 0 is refused, while 86400 seconds, one day, is accepted.
    EXPECT_FALSE(scheduleLocalNotification(0, "local_notification_every_day", 0.0));
    EXPECT_TRUE(scheduleLocalNotification(0, "local_notification_every_day", 86400.0));
    cancelLocalNotification(0);
    // No quit handler is set yet, so this returns and the test goes on.
    quitApp();
    setPointerVisible(false);
    readyHook();

    int started = 0, stopped = 0;
    startAccelerometer();  // no handlers yet: nothing happens
    setAccelerometerHandlers([&] { ++started; }, [&] { ++stopped; });
    startAccelerometer();
    stopAccelerometer();
    stopAccelerometer();
    EXPECT_EQ(started, 1);
    // Stops are not matched to starts: the handler runs on each call, even the second in a row.
    EXPECT_EQ(stopped, 2);
    // The handlers capture locals by reference and must be removed before the test returns.
    setAccelerometerHandlers({}, {});

    int quits = 0;
    setQuitHandler([&] { ++quits; });
    quitApp();
    EXPECT_EQ(quits, 1);
    setQuitHandler({});
    quitApp();
    EXPECT_EQ(quits, 1);

    EXPECT_TRUE(isLandscapeLeft());
    setDeviceOrientation(4);
    EXPECT_FALSE(isLandscapeLeft());
    setDeviceOrientation(3);
}

TEST(Platform, AppDelegateRegistry) {
    EXPECT_EQ(getAppDelegate(), nullptr);
    // The address is made up; the registry only stores and returns it here, so nothing may
    // dereference it.
    auto* fake = reinterpret_cast<AppDelegate*>(0x1000);
    setAppDelegate(fake);
    EXPECT_EQ(getAppDelegate(), fake);
    setAppDelegate(nullptr);
}

TEST(Platform, BundlePathsResolveUnderTheRoot) {
    setBundleRoot("/srv/zorva");
    // Nothing here creates this folder, so resolving works without the file being on disk.
    EXPECT_EQ(resolveBundlePath("data/x.json"), fs::path("/srv/zorva/data/x.json"));
    EXPECT_FALSE(resolveBundlePath("../x").has_value());
    // An absolute path is refused even though it lies under the root.
    EXPECT_FALSE(resolveBundlePath("/srv/zorva/data/x.json").has_value());
    // An empty root means the current folder, which also undoes the change for other tests.
    setBundleRoot({});
    EXPECT_EQ(getBundleRoot(), fs::path("."));
}

} // namespace
} // namespace grelt::platform
