#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "os/Profile.h"
#include "os/Window.h"
#include "shell/linux/GameViewController.h"
#include "shell/linux/HuntingHand.h"
#include "shell/linux/InputScript.h"
#include "shell/linux/ScratchProfile.h"
#include "shell/linux/ShellOptions.h"

namespace tb {
class TBWidget;
}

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
    // Whether that refusal was the command line's fault (a mission the game
    // data does not have): the run then ends with status 2, not 1.
    void setUsageFailureSource(std::function<bool()> source) { m_usageFailure = std::move(source); }
    // Whether the game ended the run itself for a failure (no memory left
    // for its main menu), asked once it has ended: the status is then 1.
    void setEndFailureSource(std::function<bool()> source) { m_endFailure = std::move(source); }
    // Whether the game's delegate refused to start for want of memory.
    void setStartOutOfMemorySource(std::function<bool()> source) { m_startOutOfMemory = std::move(source); }

    // The scene the game shows after each frame (its id hash) and how many
    // scenes it has shown so far; input lines anchored to scenes and
    // --exit-on-scene go by it. Without a source no scene is ever shown.
    struct SceneReport {
        std::uint32_t id = 0;
        std::uint64_t shown = 0;
    };
    void setSceneSource(std::function<SceneReport()> source) { m_sceneSource = std::move(source); }
    // What a battle's HUD shows after each frame, for the input script's
    // hunting hand. Without a source the hand never sees a HUD.
    void setHudSource(std::function<HudView()> source) { m_hudSource = std::move(source); }
    // Told the number of each frame before its input is delivered (the
    // event log's frame numbers).
    void setFrameObserver(std::function<void(std::int64_t frame)> observer) { m_frameObserver = std::move(observer); }
    // While it answers true, a headless run without --frames and without
    // input left goes on (a test tool working through the game's screens).
    void setBusySource(std::function<bool()> source) { m_busy = std::move(source); }
    // Frames are worked out but not drawn: the engine steps, the GUI lays
    // itself out, nothing is rasterised (a run that only reads the widgets).
    void setDrawing(bool drawing) { m_drawing = drawing; }
    // The game's event log is handed to noteLogLine, line by line: the
    // input script's until lines wait on it. Without it a script with until
    // lines is refused (a bad command line).
    void attachEventLog() { m_logAttached = true; }
    // A line the game's event log wrote in the current frame ("KIND DETAILS").
    void noteLogLine(std::string_view line) {
        if (m_script) m_script->noteLog(m_frameNumber, line);
    }
    // Told, as the run ends, what the last frame shown (the one --screenshot
    // writes) offered the player: "FRAME ID..." with the frame's number and
    // the id numbers of the buttons a click could press in it, or "none"
    // when no frame showed. The event log's "shown" line.
    void setShownReport(std::function<void(const std::string& details)> report) { m_shownReport = std::move(report); }

    // The run's exit status when --exit-on-scene is given and the frames
    // run out before the scene showed.
    static constexpr int kSceneNotReached = 3;
    // A headless run waiting for its scene without --frames gives up after
    // this many frames.
    static constexpr std::int64_t kSceneWaitFrames = 100000;
    // The exit status of a run whose input script clicked a widget that did
    // not show (visible and taking input) within kClickWaitFrames frames
    // (the same time of the frame clock at 30 frames a second where the
    // frames are shorter), or waited for one that did not show (visible) in
    // as many.
    static constexpr int kClickNotFound = 4;
    static constexpr std::int64_t kClickWaitFrames = 600;
    // The exit status of a second copy started on a profile another copy
    // runs on.
    static constexpr int kProfileInUse = 2;
    // The exit status of a run whose window, or the display it was on,
    // went away under it (destroyed from outside, the X server's connection
    // lost): the game is saved and the run ends.
    static constexpr int kWindowLost = 5;

    // The widget an input script's click or wait line names under the root:
    // an id, or ids joined by '/' for one inside another
    // ("btn_gift/notif_icon"), each looked for under the last; "ID:N" is the
    // N-th widget of that id there, counted in the order the toolkit looks
    // for one (the tabs of a tab bar, which all have the id "tab"). Null
    // when there is none.
    static tb::TBWidget* findScripted(tb::TBWidget* root, const std::string& path);

    // The last frame drawn, as a PNG file; empty when written, else why not.
    std::string saveScreenshot(const std::string& path) const;
    // An until line fails the run the same way when its log line has not
    // come within this many frames (a whole fight may come first), or the
    // same time of the frame clock at 30 frames a second where the frames
    // are shorter.
    static constexpr std::int64_t kLogWaitFrames = 12000;
    // A wait of `frames` frames at 30 frames a second, in this run's frames.
    std::int64_t atThirtyFramesASecond(std::int64_t frames) const;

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
    // Any event but the window's end: the view's touches, keys and pads,
    // the game's sensors, the window's own keys and its minimising and
    // restoring.
    void deliverInput(const os::Event& event);
    // F11, or Return with Alt held, toggles full screen; true when the key
    // was one of those (it then goes no further).
    bool handleWindowKey(const os::Event& key);
    void presentLatestFrame();
    // Asks for no memory of its own: the lifecycle steps it tells of run
    // when memory may have run out.
    void trace(std::string_view line) const;
    // After a frame: takes note of a newly shown scene; true when it is the
    // one the run was to end at.
    bool noteShownScene(std::int64_t frame);
    // The input script's click, wait or hunt line due in this frame, if
    // any. A click taps the widget's centre now and lifts the finger in the
    // next frame; a hunt line gives the mouse to the hunting hand or takes it
    // back. False when a click's or wait's widget has not shown in time (the
    // run then fails).
    bool deliverRunnerLine(std::int64_t frame);
    // The hunting hand's move for this frame, after it looked at the HUD.
    bool deliverHand();
    // The hand's events (frame pixels) as the platform's (view points).
    bool handleHandEvents(std::vector<os::Event> events);
    // False when an until line of the input script has waited too long
    // for its log line (the run then fails).
    bool awaitLog(std::int64_t frame);
    // After a frame: the buttons it offers, kept while it may still show.
    void noteFrameButtons(std::int64_t frame);
    // The buttons of the last frame shown, told to the shown report.
    void reportShownFrame();

    ShellOptions m_options;
    std::optional<InputScript> m_script;
    std::unique_ptr<os::Window> m_window;
    std::unique_ptr<GameViewController> m_rootViewController;
    GameViewController::AccelerometerReceiver m_accelerometerReceiver;
    std::function<void(bool began)> m_audioInterruptions;
    std::function<std::string()> m_startFailure;
    std::function<bool()> m_usageFailure;
    std::function<bool()> m_endFailure;
    std::function<bool()> m_startOutOfMemory;
    std::function<SceneReport()> m_sceneSource;
    std::function<void(const std::string&)> m_shownReport;
    // The frames submitted lately (the renderer's numbers) with the shell's
    // frame number and the buttons they offered, newest last.
    struct FrameButtons {
        std::uint64_t submitted = 0;
        std::int64_t frame = 0;
        std::vector<std::uint32_t> buttons;
    };
    std::vector<FrameButtons> m_recentFrames;
    std::function<void(std::int64_t)> m_frameObserver;
    std::function<bool()> m_busy;
    bool m_drawing = true;
    std::function<HudView()> m_hudSource;
    std::optional<HuntingHand> m_hand;
    ShownScene m_shownScene;
    // The frame the pending click became due in (-1: none waits), and the
    // finger to lift in the next frame.
    std::int64_t m_clickDueSince = -1;
    std::optional<os::Event> m_clickRelease;
    bool m_clickFailed = false;
    // The frame the pending until line became due in (-1: none waits).
    std::int64_t m_untilDueSince = -1;
    bool m_logAttached = false;
    std::int64_t m_frameNumber = 0;
    bool m_badCommandLine = false;
    bool m_launched = false;
    bool m_active = false;
    // This run's hold on its profile folder (the game's runs only).
    std::unique_ptr<os::ProfileLock> m_profileLock;
    // The copy a run of the test options that show the player's game works
    // on instead of the profile.
    ScratchProfile m_scratchProfile;
    bool m_profileInUse = false;
    // Minimised: frames only keep the run going, at the pacer's hidden
    // rate; how long and how many, for the trace.
    bool m_hidden = false;
    std::chrono::steady_clock::time_point m_hiddenSince{};
    std::int64_t m_hiddenFrames = 0;
    // Alt keys held, and keys whose release belongs to the window (the
    // Return of an Alt+Return, F11).
    std::set<std::int32_t> m_altHeld;
    std::set<std::int32_t> m_windowKeys;
    bool m_terminated = false;
    // The game asked to end (platform::quitApp): the run stops after the frame.
    bool m_quitRequested = false;

    // The newest finished frame, handed over from the kit's execution thread.
    std::mutex m_frameMutex;
    std::vector<std::uint8_t> m_frame;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    bool m_frameFresh = false;
    // The frame being shown, taken from the hand-over (main thread only).
    std::vector<std::uint8_t> m_shownFrame;
    int m_shownWidth = 0;
    int m_shownHeight = 0;
    // Why the window went away, once it did.
    std::optional<std::string> m_windowLost;
};

} // namespace shell
