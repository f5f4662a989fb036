#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "os/Window.h"
#include "shell/linux/GameViewController.h"
#include "shell/linux/InputScript.h"
#include "shell/linux/ShellOptions.h"

namespace shell {

// The application: launches (allocator, window, root controller, engine),
// runs the frame loop, maps window and scripted events onto the activity
// changes the game hears about, and terminates.
class AppDelegate {
public:
    explicit AppDelegate(ShellOptions options);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The whole life of the program; its exit status. Start-up failures
    // print one line to stderr and answer non-zero.
    int run();

    const ShellOptions& options() const { return m_options; }

    // Where the accelerometer's availability and samples go (the game's
    // handlers); set before run.
    void setAccelerometerReceiver(GameViewController::AccelerometerReceiver receiver) {
        m_accelerometerReceiver = std::move(receiver);
    }

    // Where audio interruptions go (the game's handlers: began true, ended
    // false); set before run.
    void setAudioInterruptionHandler(std::function<void(bool began)> handler) {
        m_audioInterruptions = std::move(handler);
    }

    // Why the game's delegate refused to start, asked when it did.
    void setStartFailureSource(std::function<std::string()> source) { m_startFailure = std::move(source); }

    // Activity changes, forwarded to the game's delegate.
    void applicationWillResignActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

private:
    bool didFinishLaunching(std::string& error);
    // False once the program should end.
    bool handle(const os::Event& event);
    void presentLatestFrame();
    void trace(const std::string& line) const;

    ShellOptions m_options;
    std::optional<InputScript> m_script;
    std::unique_ptr<os::Window> m_window;
    std::unique_ptr<GameViewController> m_rootViewController;
    GameViewController::AccelerometerReceiver m_accelerometerReceiver;
    std::function<void(bool began)> m_audioInterruptions;
    std::function<std::string()> m_startFailure;
    bool m_launched = false;
    bool m_active = false;
    bool m_terminated = false;
    // The game asked to end (platform::quitApp): the run stops after the frame.
    bool m_quitRequested = false;

    // The newest finished frame, handed over from the kit's execution thread.
    std::mutex m_frameMutex;
    std::vector<std::uint8_t> m_frame;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    bool m_frameFresh = false;
};

} // namespace shell
