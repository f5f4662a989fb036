#include "shell/linux/AppDelegate.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/controller/AppDelegate.h"
#include "engine/controller/EngineController.h"
#include "engine/core/Allocator.h"
#include "engine/core/InputManager.h"
#include "engine/gui/GuiManager.h"
#include "engine/core/Id.h"
#include "engine/platform/Platform.h"
#include "os/GameServer.h"
#include "os/Profile.h"
#include "shell/linux/FramePacer.h"
#include "shell/linux/KeyMap.h"
#include "shell/linux/TerminationSignals.h"
#include "tb/TBAnimation.h"
#include "tb/TBButton.h"
#include "tb/TBWidget.h"
#include "tb/TBWidgetsAnimationManager.h"

namespace shell {

AppDelegate::AppDelegate(ShellOptions options) : m_options(std::move(options)) {}

AppDelegate::~AppDelegate() {
    if (m_launched && !m_terminated) {
        applicationWillTerminate();
    }
}

void AppDelegate::trace(std::string_view line) const {
    if (m_options.trace) {
        std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
        std::fflush(stdout);
    }
}

bool AppDelegate::didFinishLaunching(std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_directory(m_options.bundle / "data", ec)) {
        error = "no data folder in " + m_options.bundle.string();
        return false;
    }
    if (!m_options.input.empty()) {
        m_script = InputScript::load(m_options.input.string(), error);
        if (!m_script) {
            return false;
        }
        if (m_script->usesLog() && !m_logAttached) {
            error = m_options.input.string() + ": until lines wait on the game's event log, which this run has not";
            m_badCommandLine = true;
            return false;
        }
    }
    grelt::platform::setBundleRoot(m_options.bundle);
    if (!m_options.profile.empty()) {
        os::setProfileFolder(m_options.profile);
    }
    // Copies of the profile that runs killed outright left behind.
    ScratchProfile::removeAbandoned();
    if (!m_options.engineSample && (!m_options.showWindow.empty() || !m_options.checkLayoutPass.empty())) {
        // A showcase or the layout tour shows the player's game with sample
        // contents, and what it changes is no part of it.
        if (!m_scratchProfile.copy(os::profileFolder(), error)) {
            return false;
        }
        os::setProfileFolder(m_scratchProfile.folder());
    }
    if (!m_options.engineSample) {
        // One copy of the game to a profile: a second one would save over
        // the first one's progress and settings. A folder that cannot be
        // locked (made or opened) is left to the saves to report.
        std::string why;
        if (os::ProfileLock::acquire(os::profileFolder(), m_profileLock, why) == os::ProfileLock::Result::InUse) {
            error = "the profile " + os::profileFolder().string() + " is in use by another copy of the game";
            m_profileInUse = true;
            return false;
        }
    }
    os::setGameServerUrl(m_options.server);
    if (m_options.noDevice) {
        MTL::setSystemDefaultDeviceAvailable(false);
    }

    // The game's own quit ends the run as closing the window does.
    grelt::platform::setQuitHandler([this] { m_quitRequested = true; });
    // The desktop controls steer with the pointer: hidden and kept inside
    // the window while they do, the user's again on pause.
    grelt::platform::setPointerHook([this](bool release) {
        trace(release ? "pointer released" : "pointer captured");
        if (m_window) m_window->setPointerCaptured(!release);
        // Steering starts from the centre, where a captured pointer is put
        // (headless too, so a run without mouse lines flies straight).
        if (!release && grelt::svc().isInitialized()) {
            grelt::svc().inputManager().onMouseMove(m_options.width / 2, m_options.height / 2);
        }
    });
    grelt::createAllocator();
    m_launched = true;
    if (!m_options.headless) {
        m_window = os::Window::create("Zorva", m_options.width, m_options.height, error);
        if (!m_window) {
            error = "cannot open a window: " + error;
            return false;
        }
        // Frames shrunk into a smaller window would draw the GUI's texts
        // below what a player reads.
        m_window->setMinimumSize(shell::kSmallestWindowWidth, shell::kSmallestWindowHeight);
        // Pointers in view points, however the window is sized later.
        m_window->setContentSize(m_options.width / m_options.scale, m_options.height / m_options.scale);
        if (m_options.fullscreen) {
            m_window->setFullscreen(true);
        }
        grelt::platform::setTouchScreenPresent(m_window->hasTouchScreen());
    }
    m_rootViewController = std::make_unique<GameViewController>();
    m_rootViewController->setAccelerometerReceiver(m_accelerometerReceiver);
    if (!m_rootViewController->viewDidLoad(m_options.width, m_options.height, m_options.scale)) {
        if (m_rootViewController->view() == nullptr) {
            error.clear();  // the view has said why
        } else if (!grelt::svc().isInitialized()) {
            const std::string& why = grelt::lastStartFailure();
            error = why.empty() ? "the engine did not start" : "the engine did not start: " + why;
        } else {
            const std::string why = m_startFailure ? m_startFailure() : std::string();
            error = why.empty() ? "the game did not start" : why;
        }
        return false;
    }
    GreltView& view = *m_rootViewController->view();
    view.setDrawablesAvailable(m_drawing);
    view.setTrace([this](const std::string& line) { trace(line); });
    view.setAudioInterruptionHandler(m_audioInterruptions);
    if (m_window) {
        view.setPresenter([this](const MTL::Texture& colour) {
            std::lock_guard lock(m_frameMutex);
            const int w = static_cast<int>(colour.width());
            const int h = static_cast<int>(colour.height());
            m_frame.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
            colour.getBytes(m_frame.data(), static_cast<MTL::UInteger>(w) * 4,
                            MTL::Region::Make2D(0, 0, static_cast<MTL::UInteger>(w), static_cast<MTL::UInteger>(h)),
                            0);
            m_frameWidth = w;
            m_frameHeight = h;
            m_frameFresh = true;
        });
    }
    m_active = true;
    trace("lifecycle active");
    return true;
}

void AppDelegate::presentLatestFrame() {
    // The window system is called without the lock: the kit's thread hands
    // the next frame over meanwhile, and nothing the window system does
    // (however it fails) can leave that thread waiting on it.
    {
        std::lock_guard lock(m_frameMutex);
        if (!m_window || !m_frameFresh) return;
        m_shownFrame.swap(m_frame);
        m_shownWidth = m_frameWidth;
        m_shownHeight = m_frameHeight;
        m_frameFresh = false;
    }
    m_window->present(m_shownFrame.data(), m_shownWidth, m_shownHeight, static_cast<std::size_t>(m_shownWidth) * 4);
}

namespace {

// The window goes (or comes back) whatever the first step meets: the second
// runs even when the first ran out of memory, whose failure then goes on to
// the input's guard.
template <class First, class Second>
void bothSteps(First&& first, Second&& second) {
    bool ranOut = false;
    try {
        first();
    } catch (const std::bad_alloc&) {
        ranOut = true;
    }
    second();
    if (ranOut) throw std::bad_alloc();
}

} // namespace

void AppDelegate::deliverInput(const os::Event& event) {
    GreltView& view = *m_rootViewController->view();
    switch (event.kind) {
    case os::Event::Kind::Touch:
        view.processTouch(event);
        break;
    case os::Event::Kind::MouseMove:
    case os::Event::Kind::MouseButton:
    case os::Event::Kind::MouseWheel:
        view.processMouse(event);
        break;
    case os::Event::Kind::Key:
        if (!handleWindowKey(event)) {
            view.processKey(event);
        }
        break;
    case os::Event::Kind::PadConnected:
        view.controllerWasConnected(event);
        m_rootViewController->padConnected(event);
        break;
    case os::Event::Kind::PadDisconnected:
        view.controllerWasDisconnected(event);
        m_rootViewController->padDisconnected(event);
        break;
    case os::Event::Kind::PadButton:
        view.processPadButton(event);
        break;
    case os::Event::Kind::PadAxis:
        view.processPadAxis(event);
        break;
    case os::Event::Kind::PadAccelerometer:
        trace("pad " + std::to_string(event.pad) + " accelerometer " + std::to_string(event.x) + " " +
              std::to_string(event.y) + " " + std::to_string(event.z));
        m_rootViewController->processAccelerometer(event);
        break;
    case os::Event::Kind::Minimise:
        // A second minimise while away changes nothing.
        if (m_active) {
            bothSteps([this] { applicationWillResignActive(); }, [this] { applicationDidEnterBackground(); });
        }
        if (m_window && !m_hidden) {
            m_hidden = true;
            m_hiddenSince = std::chrono::steady_clock::now();
            m_hiddenFrames = 0;
        }
        break;
    case os::Event::Kind::Restore:
        if (m_hidden) {
            m_hidden = false;
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - m_hiddenSince).count();
            char line[128];
            std::snprintf(line, sizeof line, "lifecycle hidden for %.2f s: %lld frames, %.1f a second", seconds,
                          static_cast<long long>(m_hiddenFrames),
                          seconds > 0.0 ? static_cast<double>(m_hiddenFrames) / seconds : 0.0);
            trace(line);
        }
        if (!m_active) {
            bothSteps([this] { applicationWillEnterForeground(); }, [this] { applicationDidBecomeActive(); });
        }
        break;
    case os::Event::Kind::AudioInterruption:
        view.audioSessionInterrupted(event);
        break;
    case os::Event::Kind::Close:
    case os::Event::Kind::Lost:
        break;
    }
}

bool AppDelegate::handle(const os::Event& event) {
    switch (event.kind) {
    case os::Event::Kind::Close:
        return false;
    case os::Event::Kind::Lost:
        // Nothing more can be shown: the run ends as a closed window's does,
        // the game saved, and says why.
        trace("window lost: " + event.name);
        m_windowLost = event.name;
        return false;
    default:
        // What an event sets off in the GUI and the game (a widget's handler,
        // a window opening, a pause) runs under the engine's guard: one that
        // runs out of memory is dropped, and the game hears of it.
        grelt::svc().deliverInput([&] { deliverInput(event); });
        return true;
    }
}

bool AppDelegate::handleWindowKey(const os::Event& key) {
    const int code = KeyMap::engineCode(key.scancode);
    if (code == KeyMap::kAlt) {
        if (key.down) {
            m_altHeld.insert(key.scancode);
        } else {
            m_altHeld.erase(key.scancode);
        }
        return false;
    }
    if (!key.down) {
        // The release of a key whose press toggled the window.
        return m_windowKeys.erase(key.scancode) != 0;
    }
    if (code != KeyMap::kF11 && !(code == KeyMap::kReturn && !m_altHeld.empty())) {
        return false;
    }
    m_windowKeys.insert(key.scancode);
    if (m_window) {
        m_window->setFullscreen(!m_window->isFullscreen());
        trace(m_window->isFullscreen() ? "window fullscreen" : "window windowed");
    }
    return true;
}

namespace {

// The frame as the screen shows it: the layer is opaque, so the cleared
// background (alpha 0 in the drawable) is written opaque too. Empty when it
// was written, else why not.
std::string writeScreenshot(const MTK::View& view, const std::string& path) {
    MTL::TexturePtr frame = view.lastPresentedTexture();
    if (!frame || !view.device()) {
        return "no frame to write to " + path;
    }
    const MTL::UInteger w = frame->width();
    const MTL::UInteger h = frame->height();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w * h * 4));
    frame->getBytes(bytes.data(), w * 4, MTL::Region::Make2D(0, 0, w, h), 0);
    for (std::size_t i = 3; i < bytes.size(); i += 4) {
        bytes[i] = 255;
    }
    MTL::TexturePtr opaque = view.device()->newTexture(
        MTL::TextureDescriptor::texture2DDescriptor(frame->pixelFormat(), w, h, false));
    if (!opaque) {
        return "no frame to write to " + path;
    }
    opaque->replaceRegion(MTL::Region::Make2D(0, 0, w, h), 0, bytes.data(), w * 4);
    errno = 0;
    if (!MTK::writePNG(*opaque, path)) {
        const int error = errno;
        return "cannot write " + path + (error != 0 ? ": " + std::generic_category().message(error) : std::string());
    }
    return {};
}

} // namespace

int AppDelegate::run() {
    // From the start: a signal that comes while the game starts up ends the
    // run at its first frame.
    const TerminationSignals signals;
    std::string error;
    bool launched = false;
    bool outOfMemory = false;
    try {
        launched = didFinishLaunching(error);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }
    if (!launched) {
        // Said without asking for memory: there may be none.
        if (outOfMemory || grelt::lastStartRanOutOfMemory() || (m_startOutOfMemory && m_startOutOfMemory())) {
            std::fputs("zorva: there is not enough memory for the game to start; the saved game is left as it was\n",
                       stderr);
        } else if (!error.empty()) {
            std::fprintf(stderr, "zorva: %s\n", error.c_str());
        }
        const bool usage = m_badCommandLine || (m_usageFailure && m_usageFailure());
        if (m_launched) {
            // Undo what did start, quietly: no game to tell. What cannot be
            // taken down for want of memory goes with the process.
            try {
                grelt::platform::setQuitHandler({});
                grelt::platform::setPointerHook({});
                grelt::stopEngine();
                m_rootViewController.reset();
                m_window.reset();
                grelt::destroyAllocator();
            } catch (const std::bad_alloc&) {
                std::fflush(nullptr);
                std::_Exit(1);
            }
            m_terminated = true;
        }
        return usage || m_profileInUse ? 2 : 1;
    }

    GreltView& view = *m_rootViewController->view();
    // Headless frames are recordings and run as fast as they can.
    const FramePacer::Clock::duration interval =
        m_window ? FramePacer::intervalFor(m_window->presentWaitsForSync(), m_window->refreshRate())
                 : FramePacer::Clock::duration::zero();
    // A hidden window waits for its events rather than spinning.
    FramePacer pacer(
        interval, FramePacer::Clock::now,
        [](FramePacer::Clock::time_point until) { std::this_thread::sleep_until(until); },
        [this](FramePacer::Clock::time_point until) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - FramePacer::Clock::now());
            if (m_window && left.count() > 0) m_window->waitForEvents(static_cast<int>(left.count()));
        });
    bool running = true;
    bool sceneReached = false;
    for (std::int64_t frame = 0; running && (!m_options.frames || frame < *m_options.frames); ++frame) {
        m_frameNumber = frame;
        if (m_frameObserver) {
            m_frameObserver(frame);
        }
        if (m_script) {
            if (m_clickRelease) {
                running = handle(*m_clickRelease);
                m_clickRelease.reset();
            }
            for (const os::Event& event : m_script->take(frame, &m_shownScene)) {
                running = running && handle(event);
            }
            running = running && deliverRunnerLine(frame) && awaitLog(frame);
        }
        running = running && deliverHand();
        if (m_window) {
            for (const os::Event& event : m_window->pollEvents()) {
                running = running && handle(event);
            }
        }
        if (const int signal = signals.taken(); signal != 0) {
            // Asked to end from outside (a logout, kill, Ctrl+C): as closing
            // the window does, whatever the game is doing.
            trace(std::string("lifecycle ") + TerminationSignals::name(signal));
            running = false;
        }
        if (!running) {
            break;
        }
        const bool skipped = grelt::svc().isSuspended();
        view.draw();
        if (m_options.trace) {
            trace("frame " + std::to_string(frame) + (skipped ? " skipped" : " drawn"));
        }
        presentLatestFrame();
        noteFrameButtons(frame);
        if (noteShownScene(frame)) {
            sceneReached = true;
            break;
        }
        if (m_quitRequested) {
            break;
        }
        if (m_hidden) {
            ++m_hiddenFrames;
        }
        // Headless frames are recordings and never wait, hidden or not.
        pacer.wait(m_hidden && m_window != nullptr);
        if (!m_options.frames && !m_window) {
            if (!m_options.exitOnScene.empty()) {
                // A run waiting for a scene that never shows must still end.
                if (frame + 1 >= kSceneWaitFrames) break;
            } else if ((!m_script || m_script->empty()) && !(m_busy && m_busy())) {
                // Headless with nothing left to happen and no frame budget:
                // one more frame would be like every other, so stop rather
                // than spin.
                break;
            }
        }
    }

    try {
        reportShownFrame();
    } catch (const std::bad_alloc&) {
        // A test's report: a run without memory for it goes without.
    }
    const std::uint64_t savesBefore = grelt::platform::savesTried();
    try {
        applicationWillTerminate();
    } catch (const std::bad_alloc&) {
        // The game is saved (or has said why not) before it is taken down:
        // what could not be taken down for want of memory goes with the
        // process, at once.
        std::fputs("zorva: out of memory while the game was taken down; the run ends here\n", stderr);
        std::fflush(nullptr);
        std::_Exit(1);
    }
    const bool savedAtEnd = grelt::platform::savesTried() > savesBefore;
    int status = m_clickFailed ? kClickNotFound : 0;
    if (m_windowLost) {
        // What became of the player's progress, as it is: nothing was saved
        // at all by a game whose boot script failed, nor by the engine's
        // sample, which keeps none.
        std::string progress = ", nothing saved";
        if (savedAtEnd) {
            const std::optional<std::string> failure = grelt::platform::lastSaveFailure();
            progress = failure ? ", the game not saved (" + *failure + ")" : ", the game saved";
        }
        std::fprintf(stderr, "zorva: %s; the run ends%s\n", m_windowLost->c_str(), progress.c_str());
        status = kWindowLost;
    }
    if (m_endFailure && m_endFailure()) {
        // The game ended the run itself and has said why in its own line.
        status = 1;
    } else if (!m_options.exitOnScene.empty() && !sceneReached) {
        std::fprintf(stderr, "zorva: the run ended before the scene %s showed\n", m_options.exitOnScene.c_str());
        status = kSceneNotReached;
    }
    if (!m_options.screenshot.empty()) {
        try {
            if (const std::string failure = writeScreenshot(view, m_options.screenshot.string()); !failure.empty()) {
                std::fprintf(stderr, "zorva: %s\n", failure.c_str());
                status = 1;
            }
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "zorva: out of memory; the last frame was not written to %s\n",
                         m_options.screenshot.c_str());
            status = 1;
        }
    }
    // Nobody watches a headless run: its status is what tells that the
    // player's progress was not kept (the platform has said why).
    if (m_options.headless && grelt::platform::lastSaveFailure()) {
        status = 1;
    }
    return status;
}

std::string AppDelegate::saveScreenshot(const std::string& path) const {
    if (!m_rootViewController || m_rootViewController->view() == nullptr) return "no frame to write to " + path;
    return writeScreenshot(*m_rootViewController->view(), path);
}

namespace {

// The widget, or a widget holding it, is being moved or resized by an
// animation.
bool isMoving(tb::TBWidget* widget) {
    for (tb::TBAnimationObject* animation : tb::TBAnimationManager::GetAnimations()) {
        auto* rect = tb::TBSafeCast<tb::TBWidgetAnimationRect>(animation);
        if (rect != nullptr && rect->m_widget != nullptr &&
            (rect->m_widget == widget || rect->m_widget->IsAncestorOf(widget))) {
            return true;
        }
    }
    return false;
}

// A touch at the root's point would reach the widget (or a widget inside it)
// rather than something over it: a window, a story panel, a hint. The GUI
// hands a touch to the topmost widget there that takes input, or to its
// nearest enabled parent.
bool receivesTouchAt(tb::TBWidget* root, tb::TBWidget* widget, int x, int y) {
    tb::TBWidget* hit = root->GetWidgetAt(x, y, true);
    while (hit != nullptr && hit->GetDisabled()) hit = hit->GetParent();
    return hit == widget || (hit != nullptr && widget->IsAncestorOf(hit));
}

// The count-th widget of that id under `in` (1 the first), in the order the
// toolkit looks for one: a widget before its children, children in order.
tb::TBWidget* nthWithId(tb::TBWidget* in, const tb::TBID& id, int& count) {
    for (tb::TBWidget* child = in->GetFirstChild(); child != nullptr; child = child->GetNext()) {
        if (child->GetID() == id && --count == 0) return child;
        if (tb::TBWidget* found = nthWithId(child, id, count)) return found;
    }
    return nullptr;
}

// Where a click would press the widget (its centre, in root pixels) if it
// could be pressed now: shown, enabled, taking input, placed on the screen
// and at rest there, and nothing lying over its centre.
std::optional<std::pair<int, int>> pressPoint(tb::TBWidget* root, tb::TBWidget* widget) {
    if (root == nullptr || widget == nullptr || widget->GetIsDying() || !widget->GetVisibilityCombined() ||
        widget->GetDisabled() || widget->GetIgnoreInputCombined() || widget->GetRect().w <= 0 || widget->GetRect().h <= 0) {
        return std::nullopt;
    }
    int x = widget->GetRect().w / 2;
    int y = widget->GetRect().h / 2;
    widget->ConvertToRoot(x, y);
    if (isMoving(widget) || x < 0 || y < 0 || x >= root->GetRect().w || y >= root->GetRect().h ||
        !receivesTouchAt(root, widget, x, y)) {
        return std::nullopt;
    }
    return std::make_pair(x, y);
}

// The id numbers of the buttons under `in` a click could press now.
void pressableButtons(tb::TBWidget* root, tb::TBWidget* in, std::vector<std::uint32_t>& ids) {
    for (tb::TBWidget* child = in->GetFirstChild(); child != nullptr; child = child->GetNext()) {
        if (!child->GetVisibilityCombined()) continue;
        if (tb::TBSafeCast<tb::TBButton>(child) != nullptr && static_cast<std::uint32_t>(child->GetID()) != 0 &&
            pressPoint(root, child)) {
            ids.push_back(static_cast<std::uint32_t>(child->GetID()));
        }
        pressableButtons(root, child, ids);
    }
}

} // namespace

void AppDelegate::noteFrameButtons(std::int64_t frame) {
    if (!m_shownReport || !grelt::svc().isInitialized()) return;
    const std::uint64_t submitted = grelt::svc().renderManager().lastFrameSubmitted();
    if (submitted == 0 || (!m_recentFrames.empty() && m_recentFrames.back().submitted == submitted)) return;
    try {
        FrameButtons buttons;
        buttons.submitted = submitted;
        buttons.frame = frame;
        if (tb::TBWidget* root = grelt::svc().guiManager().getRoot()) pressableButtons(root, root, buttons.buttons);
        // A frame shows within the few the renderer keeps in flight.
        if (m_recentFrames.size() >= 8) m_recentFrames.erase(m_recentFrames.begin());
        m_recentFrames.push_back(std::move(buttons));
    } catch (const std::bad_alloc&) {
        // Not kept: should it be the last one shown, the report says none.
    }
}

void AppDelegate::reportShownFrame() {
    if (!m_shownReport || !grelt::svc().isInitialized()) return;
    grelt::svc().renderManager().waitIdle();
    const std::uint64_t shown = grelt::svc().renderManager().lastFrameShown();
    std::string details = "none";
    for (const FrameButtons& recent : m_recentFrames) {
        if (recent.submitted != shown) continue;
        details = std::to_string(recent.frame);
        for (const std::uint32_t id : recent.buttons) {
            details += ' ';
            details += std::to_string(id);
        }
    }
    m_shownReport(details);
}

tb::TBWidget* AppDelegate::findScripted(tb::TBWidget* root, const std::string& path) {
    tb::TBWidget* found = root;
    std::size_t from = 0;
    while (found != nullptr && from <= path.size()) {
        const std::size_t end = std::min(path.find('/', from), path.size());
        std::string part = path.substr(from, end - from);
        int count = 1;
        if (const std::size_t mark = part.rfind(':'); mark != std::string::npos) {
            const std::string number = part.substr(mark + 1);
            if (number.empty() || number.size() > 4 || number.find_first_not_of("0123456789") != std::string::npos) {
                return nullptr;
            }
            count = std::stoi(number);
            part.erase(mark);
        }
        found = count > 0 ? nthWithId(found, tb::TBID(part.c_str()), count) : nullptr;
        from = end + 1;
    }
    return found;
}

bool AppDelegate::handleHandEvents(std::vector<os::Event> events) {
    bool running = true;
    for (os::Event& event : events) {
        // The hand works in frame pixels; events come in view points.
        event.x /= m_options.scale;
        event.y /= m_options.scale;
        running = running && handle(event);
    }
    return running;
}

bool AppDelegate::deliverHand() {
    if (!m_hand) {
        return true;
    }
    const double seconds = m_options.dt ? *m_options.dt : 1.0 / 60.0;
    return handleHandEvents(m_hand->step(m_hudSource ? m_hudSource() : HudView{}, seconds));
}

bool AppDelegate::deliverRunnerLine(std::int64_t frame) {
    const ScriptedEvent* line = m_script->dueRunnerLine(frame, &m_shownScene);
    if (line == nullptr) {
        return true;
    }
    if (line->kill) {
        trace("kill");
        std::fflush(stdout);
        ::raise(SIGKILL);
    }
    if (line->hunt) {
        trace(*line->hunt ? (line->standOff ? "hunt stand-off" : "hunt") : "hunt off");
        bool running = true;
        if (*line->hunt) {
            if (!m_hand) m_hand.emplace(m_options.width, m_options.height);
            m_hand->setStandOff(line->standOff);
        } else if (m_hand) {
            running = handleHandEvents(m_hand->letGo());
            m_hand.reset();
        }
        m_script->runnerLineDone();
        return running;
    }
    if (m_clickDueSince < 0) {
        m_clickDueSince = frame;
    }
    tb::TBWidget* root = grelt::svc().isInitialized() ? grelt::svc().guiManager().getRoot() : nullptr;
    tb::TBWidget* widget = findScripted(root, line->click);
    // A widget that is there but cannot be pressed yet (fading in, deaf for
    // a while, disabled, not yet placed on the screen or still moving, as a
    // window is while it opens) is waited for like one that is not there.
    const bool shown = widget != nullptr && !widget->GetIsDying() && widget->GetVisibilityCombined();
    if (line->waitOnly && shown) {
        trace("wait " + line->click);
        m_script->runnerLineDone();
        m_clickDueSince = -1;
        return true;
    }
    const std::optional<std::pair<int, int>> point = line->waitOnly ? std::nullopt : pressPoint(root, widget);
    if (!point) {
        const std::int64_t limit = atThirtyFramesASecond(kClickWaitFrames);
        if (frame - m_clickDueSince < limit) {
            return true;
        }
        std::fprintf(stderr,
                     line->waitOnly ? "zorva: the input script's wait saw no widget \"%s\" in %lld frames\n"
                                    : "zorva: the input script's click found no widget \"%s\" to press in %lld frames\n",
                     line->click.c_str(), static_cast<long long>(limit));
        m_clickFailed = true;
        return false;
    }
    os::Event touch;
    touch.kind = os::Event::Kind::Touch;
    touch.touchId = os::Event::kMouseTouchId;  // a mouse click on a desktop
    // Touches are in view points.
    touch.x = point->first / m_options.scale;
    touch.y = point->second / m_options.scale;
    touch.phase = os::Event::Phase::Began;
    trace("click " + line->click);
    m_script->runnerLineDone();
    m_clickDueSince = -1;
    m_clickRelease = touch;
    m_clickRelease->phase = os::Event::Phase::Ended;
    return handle(touch);
}

bool AppDelegate::awaitLog(std::int64_t frame) {
    const ScriptedEvent* until = m_script->dueUntil(frame, &m_shownScene);
    if (until == nullptr) {
        m_untilDueSince = -1;
        return true;
    }
    if (m_untilDueSince < 0) {
        m_untilDueSince = frame;
    }
    const std::int64_t limit = atThirtyFramesASecond(kLogWaitFrames);
    if (frame - m_untilDueSince < limit) {
        return true;
    }
    std::fprintf(stderr, "zorva: the input script's until saw no log line \"%s\" in %lld frames\n", until->until.c_str(),
                 static_cast<long long>(limit));
    m_clickFailed = true;
    return false;
}

std::int64_t AppDelegate::atThirtyFramesASecond(std::int64_t frames) const {
    // The frame clock's time of that many frames of 1/30 s, in as many more
    // frames as the frames are shorter, so that a run at 90 frames a second
    // waits as long for the same screen or fight as one at 30.
    const double seconds = m_options.dt ? *m_options.dt : 1.0 / 60.0;
    return std::max<std::int64_t>(frames, std::llround(static_cast<double>(frames) / (30.0 * seconds)));
}

bool AppDelegate::noteShownScene(std::int64_t frame) {
    if (!m_sceneSource) {
        return false;
    }
    const SceneReport report = m_sceneSource();
    if (report.shown == m_shownScene.shown) {
        return false;
    }
    m_shownScene = ShownScene{report.id, frame, report.shown};
    trace("scene " + std::to_string(report.id) + " shown");
    return !m_options.exitOnScene.empty() && report.id == grelt::Id(m_options.exitOnScene).getId();
}

void AppDelegate::applicationWillResignActive() {
    trace("lifecycle resign-active");
    m_active = false;
    if (grelt::AppDelegate* game = grelt::getAppDelegate()) game->onAppWillResignActive();
}

void AppDelegate::applicationDidEnterBackground() {
    trace("lifecycle background");
    if (grelt::AppDelegate* game = grelt::getAppDelegate()) game->onAppDidEnterBackground();
}

void AppDelegate::applicationWillEnterForeground() {
    trace("lifecycle foreground");
    if (grelt::AppDelegate* game = grelt::getAppDelegate()) game->onAppWillEnterForeground();
}

void AppDelegate::applicationDidBecomeActive() {
    trace("lifecycle active");
    m_active = true;
    if (grelt::AppDelegate* game = grelt::getAppDelegate()) game->onAppDidBecomeActive();
}

void AppDelegate::applicationWillTerminate() {
    if (m_terminated) {
        return;
    }
    m_terminated = true;
    grelt::platform::setQuitHandler({});
    trace("lifecycle terminate");
    if (grelt::AppDelegate* game = grelt::getAppDelegate()) game->onAppEnded();
    grelt::platform::setPointerHook({});
    grelt::stopEngine();
    grelt::destroyAllocator();
}

} // namespace shell
