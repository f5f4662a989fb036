#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grelt {

class AppDelegate;

// The game's application delegate, registered once by the program entry.
void setAppDelegate(AppDelegate* delegate);
AppDelegate* getAppDelegate();

namespace platform {

// The bundle root: the folder that holds data/ (default: the working folder).
void setBundleRoot(const std::filesystem::path& root);
std::filesystem::path getBundleRoot();
// The full path of a bundle file, or nothing when the relative path would
// leave the bundle (absolute, ".." step, empty).
std::optional<std::filesystem::path> resolveBundlePath(std::string_view relativePath);

// What loading a byte record found. An absent key loads as an empty
// vector, like an empty record; so does a record that is there but cannot
// be read, which only the state tells apart.
enum class RecordState { Stored, Absent, Unreadable };
struct RecordLoad {
    RecordState state = RecordState::Absent;
    std::filesystem::path file;  // where the key's record lives
    std::string reason;          // why it could not be read
};

// Byte records in the user defaults, written durably at once. A save that
// fails logs one line naming the file and the reason (not again while the
// same failure repeats) and answers false; the previous record then stays.
bool saveBytes(std::string_view key, const std::vector<std::uint8_t>& bytes);
// Loading first clears away what saves of the key cut short by a killed
// process left behind.
RecordLoad loadBytes(std::string_view key, std::vector<std::uint8_t>& bytes);
// Moves a record, readable or not, to a key that holds nothing. False, with
// why in `reason` when given, when it could not.
bool moveRecord(std::string_view fromKey, std::string_view toKey, std::string* reason = nullptr);
// For a record that could neither be used nor moved aside: from now on this
// process never writes over it, and saving the key fails, saying why.
void keepRecordUntouched(std::string_view key, std::string reason);
// For a record that must not be replaced before a copy of it is kept: each
// save of the key first calls `keep`, and fails, saying why (`keep` fills
// it in), until `keep` answers that the copy is kept; from then on the key
// saves as any other.
void holdRecordUntilKept(std::string_view key, std::function<bool(std::string& why)> keep);
// A record written as it is, durably, for a copy the game keeps: not one of
// the game's saves (no line, not counted, no failure kept). False, with why
// in `reason` when given, when it could not be written.
bool writeRecord(std::string_view key, const std::vector<std::uint8_t>& bytes, std::string* reason = nullptr);
// The file that holds a key's record.
std::filesystem::path recordFile(std::string_view key);
// A save of the key that never reached the user defaults: the game refused
// to write its record (a number in it no reader takes, a document too
// large). It is the last save, failed, as one that could not be stored is,
// with the reason; no line is logged, the refusal has said why.
void noteRefusedSave(std::string_view key, const std::string& reason);
// "FILE: reason" of the last save when it failed; nothing when it succeeded
// or nothing was saved yet.
std::optional<std::string> lastSaveFailure();
// How many saves this process has tried, stored, failed or refused: whether
// a save was tried at all since a moment is the difference.
std::uint64_t savesTried();

// Screen density from the device model table; 326 for models not in it.
std::int32_t getScreenDPI();
std::int32_t getScreenDPIForModel(std::string_view model);

// Device facts. The model identifier is the machine name on a desktop
// ("x86_64") unless one was set to emulate a device class.
std::string getDeviceModel();
void setDeviceModel(std::optional<std::string> model);
unsigned getHardwareThreads();
// Low-end class: phone models whose identifier begins with "iPhone6".
bool isLowEndDevice();

// Device orientation as the shell reports it (3 is landscape-left, the
// default for a desktop window).
void setDeviceOrientation(int orientation);
bool isLandscapeLeft();

// Whether a finger touched a touch screen in this run (the level's touch
// controls are chosen then); the shell says so at the first touch.
void setTouchScreenUsed(bool used);
bool touchScreenUsed();
// Whether the machine has a touch screen, touched yet or not; the shell
// says so when its window opens.
void setTouchScreenPresent(bool present);
bool touchScreenPresent();

// The shell installs what starting and stopping the accelerometer means;
// without handlers these do nothing.
void setAccelerometerHandlers(std::function<void()> start, std::function<void()> stop);
void startAccelerometer();
void stopAccelerometer();

// Nothing is scheduled on this platform; answers whether the delay is positive.
bool scheduleLocalNotification(std::int32_t number, std::string_view text, double delaySeconds);
void cancelLocalNotification(std::int32_t number);
// Asks the shell to end the program the normal way (the game is told it
// terminates and saves). Nothing happens until a shell installs what quitting
// means.
void setQuitHandler(std::function<void()> handler);
void quitApp();
void setPointerVisible(bool visible);
// What the desktop control scheme asks of the pointer: true when the game
// pauses (the pointer is the player's again), false when it resumes (the
// shell hides it and keeps it inside the window while it steers). Nothing
// until a shell installs a hook.
void setPointerHook(std::function<void(bool release)> hook);
void pointerHook(bool release);
void readyHook();

} // namespace platform
} // namespace grelt
