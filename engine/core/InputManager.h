#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "tb/TBWidgetEvent.h"
#include "tb/TBWidgetSafePointer.h"

namespace tb {
class TBWidget;
}

namespace grelt {

// The game's receiver of game-controller input. The shell registers a
// controller with the input manager first and then tells the listener.
class MFiControllerListener {
public:
    virtual ~MFiControllerListener() = default;
    virtual void onControllerConnected() = 0;
    virtual void onControllerDisconnected() = 0;
    virtual void onButtonA(bool pressed) = 0;
    virtual void onButtonX(bool pressed) = 0;
    virtual void onButtonY(bool pressed) = 0;
    virtual void onButtonB(bool pressed) = 0;
    virtual void onPauseButton() = 0;
    virtual void onDpadLeft(bool pressed) = 0;
    virtual void onDpadRight(bool pressed) = 0;
    virtual void onDpadUp(bool pressed) = 0;
    virtual void onDpadDown(bool pressed) = 0;
    virtual void onLeftShoulder(bool pressed, float value) = 0;
    virtual void onRightShoulder(bool pressed, float value) = 0;
    virtual void onLeftTrigger(bool pressed, float value) = 0;
    virtual void onRightTrigger(bool pressed, float value) = 0;
    virtual void onLeftThumbstick(float x, float y) = 0;
    virtual void onRightThumbstick(float x, float y) = 0;
};

// Touches, the emulated mouse, key states and game controllers.
// Touches become pointer events of the GUI root, one pointer slot per finger
// (15 slots); the finger in slot 0 also drives the emulated mouse. Main
// thread only.
class InputManager {
public:
    // Button and key states.
    static constexpr std::int32_t kPressed = 0;
    static constexpr std::int32_t kReleased = 1;
    static constexpr int kKeyCount = 81;
    static constexpr int kMouseButtonCount = 3;
    static constexpr int kTouchSlots = 15;

    // Phases of onTouch.
    enum TouchPhase : std::int32_t { kTouchEnded = 0, kTouchBegan = 1, kTouchMoved = 2, kTouchCancelled = 3 };

    struct PointerState {
        std::int32_t x = 0, y = 0;
        std::int32_t dx = 0, dy = 0;
        float wheelDelta = 0.0f;
        std::array<std::int32_t, kMouseButtonCount> buttons{kReleased, kReleased, kReleased};
    };

    struct Touch {
        std::int32_t slot = 0;
        std::int32_t x = 0, y = 0;
        std::int32_t phase = kTouchBegan;
    };

    // Where touches go: the GUI manager's current root (it is replaced at
    // every scene change, so it is asked for on each event). Empty or a
    // null answer: touches reach no GUI.
    using GuiRootSource = std::function<tb::TBWidget*()>;

    InputManager();
    // Gives back the slots of touches still down, so a later manager of the
    // same process can use all fifteen.
    ~InputManager();
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    void setGuiRootSource(GuiRootSource source) { m_guiRoot = std::move(source); }

    // touchId identifies the finger for its whole life (the platform's touch
    // object); phases above 3 are ignored.
    void onTouch(std::uint64_t touchId, std::int32_t x, std::int32_t y, std::int32_t phase);
    // Once per engine frame, after everything read this frame's input.
    void endFrame();

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    std::int32_t getMousePositionX() const { return m_current.x; }
    std::int32_t getMousePositionY() const { return m_current.y; }
    void getMousePosition(std::int32_t& x, std::int32_t& y) const;
    void getMouseDelta(std::int32_t& dx, std::int32_t& dy) const;
    float getMouseWheelDelta() const { return m_current.wheelDelta; }
    // Out-of-range buttons and keys read as released. The edges are those
    // of this frame: a press (or release) that came since the last endFrame,
    // even when the button went back before the frame read it, so a press
    // and release between two frames is one click, not none. A press of the
    // first touch that closed what it landed on in the GUI (a window, a hint
    // banner, a popup's dimmer: gone or dying once the GUI heard the press or
    // its release) was the GUI's: its edges are not the game's, so a quick
    // click that closes a window never also taps what lies beneath it.
    bool isMouseButtonPressed(int button) const;
    bool mouseButtonWasPressed(int button) const;
    bool mouseButtonWasReleased(int button) const;
    bool isKeyPressed(int key) const;
    bool keyWasReleased(int key) const;
    // For a platform that has a keyboard (the desktop shell); out-of-range
    // keys are ignored.
    void setKeyState(int key, std::int32_t state);
    // For a platform that has a mouse (the desktop shell): the pointer moved
    // with no touch down, a button changed (the primary one belongs to the
    // first touch, so only 1 and 2 are taken), the wheel turned. Ignored
    // while input is disabled. The wheel also reaches the GUI under the
    // pointer, in whole notches (towards the user scrolls a list on; the
    // fractions of a smooth wheel add up).
    void onMouseMove(std::int32_t x, std::int32_t y);
    void setMouseButtonState(int button, std::int32_t state);
    void addMouseWheelDelta(float delta);
    // For a platform that has a keyboard: a key the GUI is driven with
    // (Enter continues, as the pad's A button does) goes to the GUI root.
    // Ignored while input is disabled; true when the GUI took it.
    bool onGuiKey(tb::SPECIAL_KEY key, bool down);

    // The registry keeps the low 32 bits of the key: two controllers whose
    // keys share them are one entry.
    void addController(std::uint64_t key, std::int32_t value);
    void removeController(std::uint64_t key);
    bool hasControllers() const { return !m_controllers.empty(); }
    // Controllers whose value equals the argument (1: with a gamepad profile).
    std::int32_t getControllersCount(std::int32_t value) const;
    // Registration, then the listener (if any) is told.
    void controllerConnected(std::uint64_t key, std::int32_t value);
    void controllerDisconnected(std::uint64_t key);

    // Not owned; null drops controller events.
    void setControllerListener(MFiControllerListener* listener) { m_listener = listener; }
    MFiControllerListener* getControllerListener() const { return m_listener; }

    const std::unordered_map<std::uint64_t, Touch>& touches() const { return m_touches; }
    // The process-wide mask of taken touch slots (bit n = slot n).
    static std::uint32_t takenSlots();

private:
    void moveMouse(std::int32_t x, std::int32_t y);
    void setButton(int button, std::int32_t state);
    tb::TBWidget* guiRoot() const;
    // The GUI's answer to a press or a release of the first touch: when what
    // the press landed on is now gone or dying, the press is withheld.
    void consumeIfClosed();

    PointerState m_previous;
    PointerState m_current;
    std::array<std::int32_t, kKeyCount> m_previousKeys;
    std::array<std::int32_t, kKeyCount> m_currentKeys;
    // What went down or up since the last endFrame, whatever the state now.
    std::array<bool, kMouseButtonCount> m_buttonWentDown{};
    std::array<bool, kMouseButtonCount> m_buttonWentUp{};
    std::array<bool, kKeyCount> m_keyWentUp{};
    bool m_enabled = true;
    std::unordered_map<std::uint64_t, Touch> m_touches;
    MFiControllerListener* m_listener = nullptr;
    std::unordered_map<std::uint64_t, std::int32_t> m_controllers;
    GuiRootSource m_guiRoot;
    // What the first touch's press landed on in the GUI, while it is down;
    // whether its press edge came this frame; whether the GUI took it.
    tb::TBWidgetSafePointer m_pressedWidget;
    bool m_pressHadTarget = false;
    bool m_pressedThisFrame = false;
    bool m_pressConsumed = false;
    float m_guiWheelRest = 0.0f;
};

}  // namespace grelt
