/*
 * Connects the window's view to the engine: it starts engine and game, steps the engine once per
 * drawn frame and passes os events on as engine input. startupEngine must succeed before frames
 * are drawn through this view, since it becomes its own delegate only at the end. The handlers
 * turn view points into pixels, forward to the input manager when there is one, and report to the
 * trace even when there is none. Held keys, connected pads and last axis values are remembered
 * between events, because one event alone does not tell the whole state the engine needs.
 */
#include "shell/linux/GreltView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/controller/AppDelegate.h"
#include "engine/controller/EngineController.h"
#include "engine/core/InputManager.h"
#include "engine/platform/Platform.h"
#include "os/AudioSession.h"
#include "shell/linux/KeyMap.h"

namespace shell {

namespace {

// Truncation as the platform converts points; out-of-range values (a touch
// far outside any screen) are pinned instead of overflowing.
int toPixel(double value) {
    // Rounds towards zero: 12.9 gives 12 and -0.5 gives 0.
    const double t = std::trunc(value);
    // Written as a negated comparison so that a NaN, which fails every comparison, ends here too;
    // casting it to int would be undefined.
    if (!(t > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (!(t < std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(t);
}

} // namespace

// Answers null without a device, which viewDidLoad passes on as a failed start.
std::unique_ptr<GreltView> GreltView::create(MTK::Rect frame, MTL::DevicePtr device, double screenScale) {
    if (!device) {
        std::fprintf(stderr, "Failed to init View. Metal device is not available\n");
        return nullptr;
    }
    return std::unique_ptr<GreltView>(new GreltView(frame, std::move(device), screenScale));
}

// The frame is in points and screenScale is pixels per point: 1920 pixels at a scale of 2 are a
// frame 960 wide, and a touch at 960 is turned back into pixel 1920.
GreltView::GreltView(MTK::Rect frame, MTL::DevicePtr device, double screenScale)
    : MTK::View(frame, std::move(device)), m_screenScale(screenScale) {
    setMultipleTouchEnabled(true);
    setPreferredFramesPerSecond(60);
    setColorPixelFormat(MTL::PixelFormat::BGRA8Unorm);
    setDepthStencilPixelFormat(MTL::PixelFormat::Depth32Float);
    setUserInteractionEnabled(true);
}

// The engine must be running before onAppStarted, which already loads through its services. Any
// false on the way leaves audio untouched and the view without its delegate.
bool GreltView::startupEngine(int pixelWidth, int pixelHeight) {
    grelt::AppDelegate* game = grelt::getAppDelegate();
    if (game == nullptr) {
        return false;
    }
    grelt::EngineInitParams params = game->getInitParams();
    // The real drawable size replaces whatever size the game's parameters named.
    params.windowWidth = pixelWidth;
    params.windowHeight = pixelHeight;
    params.nativeView = static_cast<MTK::View*>(this);
    if (!grelt::startEngine(params)) {
        return false;
    }
    if (!game->onAppStarted()) {
        return false;
    }
    os::AudioSession& audio = os::AudioSession::shared();
    audio.setCategory(os::AudioSession::Category::Ambient);
    audio.setActive(true);
    // From here on audioSessionInterrupted listens; interruptions before this point are ignored.
    m_observingAudio = true;
    setDelegate(this);
    // Called by hand because viewDidLoad set the drawable size before this view was its own
    // delegate; without it the viewport would wait for the next resize.
    drawableSizeWillChange(*this, drawableSize());
    return true;
}

void GreltView::drawInMTKView(MTK::View&) { grelt::svc().step(); }

void GreltView::drawableSizeWillChange(MTK::View&, MTK::Size size) {
    m_viewportX = toPixel(size.width);
    m_viewportY = toPixel(size.height);
}

// An input manager set on the view goes before the engine's own. Null until the engine is
// initialized, so callers have to check.
grelt::InputManager* GreltView::input() const {
    if (m_input != nullptr) {
        return m_input;
    }
    return grelt::svc().isInitialized() ? &grelt::svc().inputManager() : nullptr;
}

void GreltView::trace(const std::string& line) const {
    if (m_trace) {
        m_trace(line);
    }
}

void GreltView::processTouch(const os::Event& touch) {
    const int x = toPixel(touch.x * m_screenScale);
    const int y = toPixel(touch.y * m_screenScale);
    // The phase goes on as its plain number, so the order of os::Event::Phase must stay in step
    // with the states onTouch expects.
    const int state = static_cast<int>(touch.phase);
    // The mouse also arrives as a touch, under its own id; only a real finger going down marks the
    // touch screen as used.
    if (touch.touchId != os::Event::kMouseTouchId && touch.phase == os::Event::Phase::Began) {
        grelt::platform::setTouchScreenUsed(true);
    }
    if (grelt::InputManager* manager = input()) {
        manager->onTouch(static_cast<std::uint64_t>(touch.touchId), x, y, state);
    }
    trace("touch " + std::to_string(touch.touchId) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
          std::to_string(state));
}

void GreltView::processMouse(const os::Event& mouse) {
    grelt::InputManager* manager = input();
    // A wheel event carries an amount and leaves the pointer where it was, so it ends before any
    // position is sent.
    if (mouse.kind == os::Event::Kind::MouseWheel) {
        if (manager != nullptr) {
            manager->addMouseWheelDelta(mouse.value);
        }
        trace("mouse wheel " + std::to_string(mouse.value));
        return;
    }
    const int x = toPixel(mouse.x * m_screenScale);
    const int y = toPixel(mouse.y * m_screenScale);
    if (manager != nullptr) {
        // The position goes first, so that a button change is seen where the pointer is now and
        // not where it last moved.
        manager->onMouseMove(x, y);
    }
    if (mouse.kind == os::Event::Kind::MouseButton) {
        if (manager != nullptr) {
            manager->setMouseButtonState(mouse.button, mouse.down ? grelt::InputManager::kPressed
                                                                  : grelt::InputManager::kReleased);
        }
        trace("mouse button " + std::to_string(mouse.button) + (mouse.down ? " down " : " up ") +
              std::to_string(x) + " " + std::to_string(y));
    } else {
        trace("mouse move " + std::to_string(x) + " " + std::to_string(y));
    }
}

// Passes a key on under its engine code, which several physical keys may share. The trace comes
// first and so also shows keys without a code.
void GreltView::processKey(const os::Event& key) {
    trace("key " + key.key + (key.down ? " down" : " up"));
    const int code = KeyMap::engineCode(key.scancode);
    if (code == KeyMap::kUnmapped) {
        return;
    }
    bool sharedCodeStillHeld = false;
    if (key.down) {
        m_heldScancodes.insert(key.scancode);
    } else {
        // The released key leaves the set before the search, so it cannot count itself as still
        // held. With two keys of one code down, letting go of the first finds the second and keeps
        // the code pressed; letting go of the second finds none and releases it.
        m_heldScancodes.erase(key.scancode);
        for (std::int32_t held : m_heldScancodes) {
            sharedCodeStillHeld = sharedCodeStillHeld || KeyMap::engineCode(held) == code;
        }
    }
    // A press always gets through, since the flag can only become true on a release.
    if (grelt::InputManager* manager = input(); manager != nullptr && !sharedCodeStillHeld) {
        manager->setKeyState(code, key.down ? grelt::InputManager::kPressed : grelt::InputManager::kReleased);
    }
    // Back and Enter follow each physical key: their release is sent even while another key of the
    // same code is held.
    if (code == KeyMap::kEscape) {
        // A desktop's natural back button.
        if (grelt::AppDelegate* game = grelt::getAppDelegate()) {
            game->onBackButton(key.down);
        }
    } else if (code == KeyMap::kReturn) {
        // Enter goes on in the GUI as the pad's A button does.
        if (grelt::InputManager* manager = input()) {
            manager->onGuiKey(tb::TB_KEY_ENTER, key.down);
        }
    }
}

void GreltView::audioSessionInterrupted(const os::Event& interruption) {
    if (!m_observingAudio) {
        return;
    }
    trace(std::string("audio interruption ") + (interruption.down ? "began" : "ended"));
    // The session is made active again before the handler hears of the end, so that the game can
    // resume its sound on a working session.
    if (!interruption.down) {
        os::AudioSession::shared().setActive(true);
    }
    if (m_audioInterruptions) {
        m_audioInterruptions(interruption.down);
    }
}

// Registers the pad; button and axis events from a pad that is not registered are dropped.
void GreltView::controllerWasConnected(const os::Event& pad) {
    if (!m_pads.insert(pad.pad).second) {
        return;  // already registered: nothing changed
    }
    std::printf("Controller connected\nName: %s\n", pad.name.c_str());
    std::fflush(stdout);
    // Every pad has the standard layout through SDL's game-controller API.
    if (grelt::InputManager* manager = input()) {
        // The same conversion is used on disconnecting, so both calls name the pad by the same id.
        manager->controllerConnected(static_cast<std::uint64_t>(static_cast<std::int64_t>(pad.pad)), 1);
    }
    trace("pad connected " + std::to_string(pad.pad) + " gamepad");
}

void GreltView::controllerWasDisconnected(const os::Event& pad) {
    if (m_pads.erase(pad.pad) == 0) {
        return;  // never connected: the listener must not hear of it
    }
    std::printf("Controller disconnected:\n%s\n", pad.name.c_str());
    std::fflush(stdout);
    // Drops the pad's remembered axes, so that a pad coming back under the same number starts with
    // centred sticks. erase returns the next entry, which keeps the loop valid while it removes.
    for (auto it = m_padAxes.begin(); it != m_padAxes.end();) {
        it = it->first.first == pad.pad ? m_padAxes.erase(it) : std::next(it);
    }
    if (grelt::InputManager* manager = input()) {
        manager->controllerDisconnected(static_cast<std::uint64_t>(static_cast<std::int64_t>(pad.pad)));
    }
    trace("pad disconnected " + std::to_string(pad.pad));
}

namespace {

// Null when there is no input manager, so that callers need only one check.
grelt::MFiControllerListener* listenerOf(grelt::InputManager* manager) {
    return manager != nullptr ? manager->getControllerListener() : nullptr;
}

} // namespace

void GreltView::processPadButton(const os::Event& button) {
    if (m_pads.count(button.pad) == 0) {
        return;
    }
    trace("pad " + std::to_string(button.pad) + " button " + button.name + (button.down ? " down" : " up"));
    grelt::MFiControllerListener* l = listenerOf(input());
    if (l == nullptr) {
        return;
    }
    // SDL's button names; its face buttons sit where the pad profile's do.
    const std::string& name = button.name;
    const bool down = button.down;
    // Shoulder buttons are plain switches here, so their pressure is 1 or 0. Start and guide both
    // pause, on the press only; a name not listed does nothing.
    if (name == "a") l->onButtonA(down);
    else if (name == "b") l->onButtonB(down);
    else if (name == "x") l->onButtonX(down);
    else if (name == "y") l->onButtonY(down);
    else if (name == "dpleft") l->onDpadLeft(down);
    else if (name == "dpright") l->onDpadRight(down);
    else if (name == "dpup") l->onDpadUp(down);
    else if (name == "dpdown") l->onDpadDown(down);
    else if (name == "leftshoulder") l->onLeftShoulder(down, down ? 1.0f : 0.0f);
    else if (name == "rightshoulder") l->onRightShoulder(down, down ? 1.0f : 0.0f);
    else if ((name == "start" || name == "guide") && down) l->onPauseButton();
}

// Remembers the value before looking for a listener, so the stick's state is right once one
// appears. The trace shows the value as it came, before it is clamped to -1..1.
void GreltView::processPadAxis(const os::Event& axis) {
    if (m_pads.count(axis.pad) == 0) {
        return;
    }
    trace("pad " + std::to_string(axis.pad) + " axis " + axis.name + " " + std::to_string(axis.value));
    const float value = std::clamp(axis.value, -1.0f, 1.0f);
    m_padAxes[{axis.pad, axis.name}] = value;
    grelt::MFiControllerListener* l = listenerOf(input());
    if (l == nullptr) {
        return;
    }
    // An event brings one axis, but the listener wants both of a stick; the other is taken from
    // memory, or is 0 if it has not moved yet.
    auto last = [&](const char* name) {
        const auto found = m_padAxes.find({axis.pad, name});
        return found != m_padAxes.end() ? found->second : 0.0f;
    };
    // SDL's stick y grows downwards; the listener's grows upwards.
    if (axis.name == "leftx" || axis.name == "lefty") {
        // With leftx at 0.5 from before, a lefty of -1 (stick pushed up) sends (0.5, 1).
        l->onLeftThumbstick(last("leftx"), -last("lefty"));
    } else if (axis.name == "rightx" || axis.name == "righty") {
        l->onRightThumbstick(last("rightx"), -last("righty"));
    } else if (axis.name == "lefttrigger" || axis.name == "righttrigger") {
        // A trigger has no negative side, so -0.2 counts as 0. Each event sends both the pull and
        // the pressed state, and a pull exactly at the threshold is already a press.
        const float pull = std::max(value, 0.0f);
        const bool pressed = pull >= kTriggerPressThreshold;
        if (axis.name == "lefttrigger") l->onLeftTrigger(pressed, pull);
        else l->onRightTrigger(pressed, pull);
    }
}

} // namespace shell
