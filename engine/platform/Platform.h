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

// Byte records in the user defaults, written durably at once. An absent key
// loads as an empty vector, like an empty record.
void saveBytes(std::string_view key, const std::vector<std::uint8_t>& bytes);
void loadBytes(std::string_view key, std::vector<std::uint8_t>& bytes);
// The file that holds a key's record, to tell the player where it is.
std::filesystem::path bytesFile(std::string_view key);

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
void readyHook();

} // namespace platform
} // namespace grelt
