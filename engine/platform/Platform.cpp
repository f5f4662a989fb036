/*
 * Holds the process-wide state between the game and its shell: bundle root, installed handlers,
 * device flags and the bookkeeping of saved records. One mutex guards the paths, handlers and save
 * bookkeeping, while the delegate and the simple flags are atomics. Callbacks are copied under the
 * mutex and called after it is released, so they may call back into these functions. A save first
 * consults the table of held records, then writes, then notes its outcome for later queries.
 */
#include "engine/platform/Platform.h"

#include "engine/core/FileSystemHelpers.h"

#include "os/DeviceInfo.h"
#include "os/Log.h"
#include "os/UserDefaults.h"

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace grelt {
namespace {

// Not owned; null until a delegate is registered.
std::atomic<AppDelegate*> g_appDelegate{nullptr};

std::mutex g_mutex;
std::filesystem::path g_bundleRoot;
std::function<void()> g_startAccelerometer;
std::function<void()> g_stopAccelerometer;
std::function<void()> g_quit;
std::function<void(bool)> g_pointerHook;
std::atomic<int> g_orientation{3};
std::atomic<bool> g_touchScreenUsed{false};
std::atomic<bool> g_touchScreenPresent{false};
// Record files this process must not write over, with why, and what may
// release one. By file, not by key: the same key in another profile folder
// is another record.
struct HeldRecord {
    std::string reason;
    std::function<bool(std::string&)> keep;  // none: held for the whole run
};
// Guarded by g_mutex. saveBytes consults it and drops an entry once its copy is kept; moveRecord
// drops the entry of a record that has moved away.
std::map<std::filesystem::path, HeldRecord> g_untouchedRecords;
std::optional<std::string> g_lastSaveFailure;
std::uint64_t g_savesTried = 0;

// A copy runs outside the lock, so the handler may install another.
void runHandler(const std::function<void()>& installed) {
    std::function<void()> handler;
    {
        std::lock_guard lock(g_mutex);
        handler = installed;
    }
    if (handler) {
        handler();
    }
}

struct DpiEntry {
    std::string_view model;
    std::int32_t dpi;
};

constexpr std::array<DpiEntry, 60> kDpiTable{{
    {"iPad1,1", 132}, {"iPad1,2", 132}, {"iPad2,1", 132}, {"iPad2,2", 132}, {"iPad2,3", 132},
    {"iPad2,4", 132},
    {"iPod1,1", 163}, {"iPod2,1", 163}, {"iPod3,1", 163}, {"iPhone1,1", 163}, {"iPhone1,2", 163},
    {"iPhone2,1", 163}, {"iPad2,5", 163}, {"iPad2,6", 163}, {"iPad2,7", 163},
    {"iPad3,1", 264}, {"iPad3,2", 264}, {"iPad3,3", 264}, {"iPad3,4", 264}, {"iPad3,5", 264},
    {"iPad3,6", 264}, {"iPad4,1", 264}, {"iPad4,2", 264}, {"iPad4,3", 264}, {"iPad5,3", 264},
    {"iPad5,4", 264}, {"iPad6,3", 264}, {"iPad6,4", 264}, {"iPad6,7", 264}, {"iPad6,8", 264},
    {"iPod4,1", 326}, {"iPod5,1", 326}, {"iPod7,1", 326}, {"iPhone3,1", 326}, {"iPhone3,2", 326},
    {"iPhone3,3", 326}, {"iPhone4,1", 326}, {"iPhone5,1", 326}, {"iPhone5,2", 326}, {"iPhone5,3", 326},
    {"iPhone5,4", 326}, {"iPhone6,1", 326}, {"iPhone6,2", 326}, {"iPhone7,2", 326}, {"iPhone8,1", 326},
    {"iPhone8,4", 326}, {"iPhone9,1", 326}, {"iPhone9,3", 326}, {"iPad4,4", 326}, {"iPad4,5", 326},
    {"iPad4,6", 326}, {"iPad4,7", 326}, {"iPad4,8", 326}, {"iPad4,9", 326}, {"iPad5,1", 326},
    {"iPad5,2", 326},
    {"iPhone7,1", 401}, {"iPhone8,2", 401}, {"iPhone9,2", 401}, {"iPhone9,4", 401},
}};

// Missing rows would be filled silently with an empty model and dpi 0, and they would gather at
// the end, so checking the last row is enough. A new last row with another density needs this
// value changed too.
static_assert(kDpiTable.back().dpi == 401, "every row of the table is filled in");

constexpr std::int32_t kDefaultDpi = 326;

} // namespace

void setAppDelegate(AppDelegate* delegate) {
    g_appDelegate.store(delegate);
}

AppDelegate* getAppDelegate() {
    return g_appDelegate.load();
}

namespace platform {

void setBundleRoot(const std::filesystem::path& root) {
    std::lock_guard lock(g_mutex);
    g_bundleRoot = root;
}

std::filesystem::path getBundleRoot() {
    std::lock_guard lock(g_mutex);
    // An empty root means none was set, and "." then resolves against the working folder.
    return g_bundleRoot.empty() ? std::filesystem::path(".") : g_bundleRoot;
}

std::optional<std::filesystem::path> resolveBundlePath(std::string_view relativePath) {
    if (!FileSystemHelpers::isSafeRelativePath(relativePath)) {
        return std::nullopt;
    }
    // No lock is held here: getBundleRoot takes the mutex itself, and a std::mutex must not be
    // locked twice by one thread.
    return getBundleRoot() / std::filesystem::path(relativePath);
}

// Works in three steps: look for a hold on the file, write unless it is held, then record the
// outcome. The mutex is taken separately for each piece of bookkeeping and never across the write
// or the call to `keep`.
bool saveBytes(std::string_view key, const std::vector<std::uint8_t>& bytes) {
    os::UserDefaults defaults = os::UserDefaults::standard();
    const std::filesystem::path file = defaults.pathForKey(key);
    std::string reason;
    bool untouchable = false;
    std::function<bool(std::string&)> keep;
    {
        std::lock_guard lock(g_mutex);
        if (const auto held = g_untouchedRecords.find(file); held != g_untouchedRecords.end()) {
            // Held until shown otherwise. Without a `keep` function it stays so, and the stored
            // reason becomes the failure text.
            untouchable = true;
            reason = held->second.reason;
            keep = held->second.keep;
        }
    }
    // Outside the lock: keeping the copy writes a record of its own.
    if (keep) {
        // On false, `keep` has put its reason in `reason` and the save fails with it. On true the
        // hold is erased, so later saves do not ask again.
        if (keep(reason)) {
            untouchable = false;
            std::lock_guard lock(g_mutex);
            g_untouchedRecords.erase(file);
        }
    }
    bool saved = false;
    if (!untouchable) {
        saved = defaults.setData(key, bytes, &reason);
        defaults.synchronize();
    }
    std::optional<std::string> failure;
    if (!saved) {
        failure = defaults.pathForKey(key).string() + ": " + reason;
    }
    bool repeated = false;
    {
        std::lock_guard lock(g_mutex);
        // Compared before the old failure is replaced. The first failure logs, an identical one
        // right after it does not, and a success in between clears the stored text so that the
        // same failure logs again.
        repeated = failure && g_lastSaveFailure == failure;
        g_lastSaveFailure = failure;
        ++g_savesTried;
    }
    if (failure && !repeated) {
        os::log("Could not save " + *failure);
    }
    return saved;
}

RecordLoad loadBytes(std::string_view key, std::vector<std::uint8_t>& bytes) {
    // Cleared first, so an absent or unreadable record leaves no bytes from an earlier load in the
    // caller's vector.
    bytes.clear();
    const os::UserDefaults defaults = os::UserDefaults::standard();
    defaults.removeStaleTemporaries(key);
    os::UserDefaults::Record record = defaults.recordForKey(key);
    RecordLoad load;
    load.file = defaults.pathForKey(key);
    switch (record.state) {
    case os::UserDefaults::Record::State::Stored:
        load.state = RecordState::Stored;
        bytes = std::move(record.bytes);
        break;
    case os::UserDefaults::Record::State::Absent:
        load.state = RecordState::Absent;
        break;
    case os::UserDefaults::Record::State::Unreadable:
        load.state = RecordState::Unreadable;
        load.reason = std::move(record.reason);
        break;
    }
    return load;
}

// The hold on the source file is released only after the move succeeds; a failed move leaves the
// record where it was, still protected.
bool moveRecord(std::string_view fromKey, std::string_view toKey, std::string* reason) {
    os::UserDefaults defaults = os::UserDefaults::standard();
    if (!defaults.moveObject(fromKey, toKey, reason)) {
        return false;
    }
    // Nothing is left there to protect.
    std::lock_guard lock(g_mutex);
    g_untouchedRecords.erase(defaults.pathForKey(fromKey));
    return true;
}

void keepRecordUntouched(std::string_view key, std::string reason) {
    const std::filesystem::path file = recordFile(key);
    std::lock_guard lock(g_mutex);
    // Replaces any earlier hold on the file, including one that waited for a copy. The empty
    // function is what makes saveBytes refuse without asking.
    g_untouchedRecords[file] = HeldRecord{std::move(reason), {}};
}

// Nothing is called here; `keep` first runs at the next save of the key, on the thread that saves.
// It must hold a function, since an empty one would count as a permanent hold.
void holdRecordUntilKept(std::string_view key, std::function<bool(std::string& why)> keep) {
    const std::filesystem::path file = recordFile(key);
    std::lock_guard lock(g_mutex);
    g_untouchedRecords[file] = HeldRecord{{}, std::move(keep)};
}

// Leaves the mutex and the table of holds alone, so a `keep` function can call it during a save to
// store its copy.
bool writeRecord(std::string_view key, const std::vector<std::uint8_t>& bytes, std::string* reason) {
    os::UserDefaults defaults = os::UserDefaults::standard();
    const bool written = defaults.setData(key, bytes, reason);
    defaults.synchronize();
    return written;
}

std::filesystem::path recordFile(std::string_view key) { return os::UserDefaults::standard().pathForKey(key); }

void noteRefusedSave(std::string_view key, const std::string& reason) {
    const std::string failure = recordFile(key).string() + ": " + reason;
    std::lock_guard lock(g_mutex);
    // Stored in the form saveBytes uses, so a following save that fails with the same text counts
    // as a repeat and is not logged.
    g_lastSaveFailure = failure;
    ++g_savesTried;
}

std::optional<std::string> lastSaveFailure() {
    std::lock_guard lock(g_mutex);
    return g_lastSaveFailure;
}

std::uint64_t savesTried() {
    std::lock_guard lock(g_mutex);
    return g_savesTried;
}

// A linear search for the exact identifier: "iPhone7,1" gives 401, while "x86_64" matches no row
// and gets the default.
std::int32_t getScreenDPIForModel(std::string_view model) {
    for (const auto& entry : kDpiTable) {
        if (entry.model == model) {
            return entry.dpi;
        }
    }
    return kDefaultDpi;
}

std::int32_t getScreenDPI() {
    // Goes through the current model, so setting a model to emulate changes the density as well.
    return getScreenDPIForModel(getDeviceModel());
}

std::string getDeviceModel() {
    return os::DeviceInfo::modelIdentifier();
}

void setDeviceModel(std::optional<std::string> model) {
    os::DeviceInfo::setModelIdentifier(std::move(model));
}

unsigned getHardwareThreads() {
    return os::DeviceInfo::hardwareThreads();
}

bool isLowEndDevice() {
    // A prefix test: "iPhone6,2" matches, "iPhone7,2" does not.
    return getDeviceModel().starts_with("iPhone6");
}

void setDeviceOrientation(int orientation) {
    g_orientation.store(orientation);
}

bool isLandscapeLeft() {
    return g_orientation.load() == 3;
}

void setTouchScreenUsed(bool used) { g_touchScreenUsed = used; }

bool touchScreenUsed() { return g_touchScreenUsed; }

void setTouchScreenPresent(bool present) { g_touchScreenPresent = present; }

bool touchScreenPresent() { return g_touchScreenPresent; }

// Both handlers are replaced under one lock, so a pair is never half installed. An empty function
// removes a handler.
void setAccelerometerHandlers(std::function<void()> start, std::function<void()> stop) {
    std::lock_guard lock(g_mutex);
    g_startAccelerometer = std::move(start);
    g_stopAccelerometer = std::move(stop);
}

void startAccelerometer() { runHandler(g_startAccelerometer); }

void stopAccelerometer() { runHandler(g_stopAccelerometer); }

bool scheduleLocalNotification(std::int32_t, std::string_view, double delaySeconds) {
    // A delay of exactly 0 answers false.
    return delaySeconds > 0.0;
}

void cancelLocalNotification(std::int32_t) {}

void setQuitHandler(std::function<void()> handler) {
    std::lock_guard lock(g_mutex);
    g_quit = std::move(handler);
}

void quitApp() { runHandler(g_quit); }

void setPointerVisible(bool) {}

void setPointerHook(std::function<void(bool release)> hook) {
    std::lock_guard lock(g_mutex);
    g_pointerHook = std::move(hook);
}

// The same copy-then-call pattern as runHandler, repeated because this hook takes an argument. The
// hook may therefore install another one while it runs.
void pointerHook(bool release) {
    std::function<void(bool)> hook;
    {
        std::lock_guard lock(g_mutex);
        hook = g_pointerHook;
    }
    if (hook) hook(release);
}

void readyHook() {}

} // namespace platform
} // namespace grelt
