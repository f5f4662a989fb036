// The game controller as the input manager's game-pad listener: every report
// goes to the GUI as key presses, so menus can be driven with the pad, and to
// the current pad receiver.
#include "engine/controller/EngineController.h"
#include "engine/core/InputManager.h"
#include "engine/gui/GuiManager.h"
#include "game/app/Events.h"
#include "game/flow/GameController.h"
#include "game/scenes/GameScene.h"
#include "game/scenes/GamepadListener.h"
#include "game/ui/common/UiHelpers.h"
#include "tb/TBWidget.h"

namespace zorva {

namespace {

// The input manager's value for a controller with a gamepad profile.
constexpr std::int32_t kGamepadProfile = 1;

} // namespace

// Asked afresh by each handler that respects it, so a change in the input manager takes effect at
// the very next report. The connection handlers and onBackButton do not ask.
bool GameController::inputEnabled() const { return grelt::svc().inputManager().isEnabled(); }

// Sends one half of a key press into the widget tree and returns what InvokeKey answers, or false
// while the GUI has no root. Escape alone is redirected to a window; other keys start at the root.
bool GameController::sendKey(int key, tb::SPECIAL_KEY special, bool down) {
    tb::TBWidget* root = grelt::svc().guiManager().getRoot();
    if (root == nullptr) return false;
    // Back closes the window on top first, wherever the focus was left (a
    // window that closed may have handed it to the screen underneath).
    tb::TBWidget* top = special == tb::TB_KEY_ESC ? utils::topWindowForBack(root) : nullptr;
    return (top != nullptr ? top : root)->InvokeKey(key, special, tb::TB_MODIFIER_NONE, down);
}

// Press and release are sent as two separate calls, so for Escape the top window is looked up
// again for the release: the press may have closed the first one.
void GameController::sendKeyPress(int key, tb::SPECIAL_KEY special) {
    sendKey(key, special, true);
    sendKey(key, special, false);
}

void GameController::onControllerConnected() {
    // Only controllers with the gamepad profile count; connecting another kind while none of these
    // is present publishes nothing.
    if (grelt::svc().inputManager().getControllersCount(kGamepadProfile) > 0) {
        publish(events::SimpleEvent{events::simple_event::GAMEPAD_CONNECTED});
    }
}

void GameController::onControllerDisconnected() {
    // Published only when the last gamepad is gone: with two connected, losing one leaves a count
    // of 1 and no event.
    if (grelt::svc().inputManager().getControllersCount(kGamepadProfile) == 0) {
        publish(events::SimpleEvent{events::simple_event::GAMEPAD_DISCONNECTED});
    }
}

void GameController::onButtonA(bool pressed) {
    if (!inputEnabled()) return;
    // The GUI gets the key before the listener gets the button, and the listener is read
    // afterwards, so one replaced while the key was handled is not called.
    sendKey(0, tb::TB_KEY_ENTER, pressed);
    if (m_gamepadListener != nullptr) m_gamepadListener->onButtonA(pressed);
}

void GameController::onButtonX(bool pressed) {
    if (inputEnabled() && m_gamepadListener != nullptr) m_gamepadListener->onButtonX(pressed);
}

void GameController::onButtonY(bool /*pressed*/) {}

void GameController::onButtonB(bool pressed) {
    if (!inputEnabled()) return;
    sendKey(0, tb::TB_KEY_ESC, pressed);
    if (m_gamepadListener != nullptr) m_gamepadListener->onButtonB(pressed);
}

// Returns whether the press counts as used up. It does when input is disabled, which swallows it,
// and when the scene is asked to pause; in an active scene with pauseIsEscape it depends on
// whether a widget took the key.
bool GameController::pauseButton() {
    if (!inputEnabled()) {
        return true;
    }
    const SceneDescription* scene =
        m_scene != nullptr ? m_scenes.find(m_scene->getId()) : nullptr;
    if (scene != nullptr && scene->pauseIsEscape && m_sceneActive) {
        // The scene's own windows answer Escape.
        const bool down = sendKey(0, tb::TB_KEY_ESC, true);
        // Kept in a variable of its own: written straight into the || below, the release would be
        // skipped whenever the press was handled.
        const bool up = sendKey(0, tb::TB_KEY_ESC, false);
        return down || up;
    }
    // Here the Escape result is ignored, and m_scene is read only after the key was handled, since
    // that may have changed it.
    sendKeyPress(0, tb::TB_KEY_ESC);
    if (m_scene != nullptr) m_scene->onPauseRequested();
    return true;
}

void GameController::onDpadLeft(bool pressed) {
    if (!inputEnabled()) return;
    // The pad stands in for a fully pushed left stick: -1 on x while held and 0 once released. The
    // GUI gets the letter key as well.
    if (m_gamepadListener != nullptr) m_gamepadListener->onLeftStick(pressed ? -1.0f : 0.0f, 0.0f);
    sendKey('a', tb::TB_KEY_UNDEFINED, pressed);
}

void GameController::onDpadRight(bool pressed) {
    if (!inputEnabled()) return;
    if (m_gamepadListener != nullptr) m_gamepadListener->onLeftStick(pressed ? 1.0f : 0.0f, 0.0f);
    sendKey('d', tb::TB_KEY_UNDEFINED, pressed);
}

void GameController::onDpadUp(bool pressed) {
    if (!inputEnabled()) return;
    // Up is positive on y, so up gives 1 and down gives -1.
    if (m_gamepadListener != nullptr) m_gamepadListener->onLeftStick(0.0f, pressed ? 1.0f : 0.0f);
    sendKey('w', tb::TB_KEY_UNDEFINED, pressed);
}

void GameController::onDpadDown(bool pressed) {
    if (!inputEnabled()) return;
    if (m_gamepadListener != nullptr) m_gamepadListener->onLeftStick(0.0f, pressed ? -1.0f : 0.0f);
    sendKey('s', tb::TB_KEY_UNDEFINED, pressed);
}

void GameController::onLeftShoulder(bool pressed, float value) {
    if (inputEnabled() && m_gamepadListener != nullptr) m_gamepadListener->onLeftShoulder(pressed, value);
}

void GameController::onRightShoulder(bool pressed, float value) {
    if (inputEnabled() && m_gamepadListener != nullptr) m_gamepadListener->onRightShoulder(pressed, value);
}

void GameController::onLeftTrigger(bool pressed, float value) {
    if (inputEnabled() && m_gamepadListener != nullptr) m_gamepadListener->onLeftTrigger(pressed, value);
}

void GameController::onRightTrigger(bool pressed, float value) {
    if (inputEnabled() && m_gamepadListener != nullptr) m_gamepadListener->onRightTrigger(pressed, value);
}

void GameController::onLeftThumbstick(float x, float y) {
    // Unlike the D-pad and the right stick, this stick sends no keys to the GUI.
    if (inputEnabled() && m_gamepadListener != nullptr) m_gamepadListener->onLeftStick(x, y);
}

void GameController::onRightThumbstick(float x, float y) {
    if (!inputEnabled()) return;
    // Stored even without a listener, but not while input is disabled: the last value then stays.
    m_rightStick = glm::vec2(x, y);
    if (m_gamepadListener != nullptr) m_gamepadListener->onRightStick(x, y);
    // One key press per report off centre: a held stick keeps stepping
    // through a menu as it moves.
    if (x < 0.0f) {
        // Only x steps through menus. There is no threshold here, so a report of -0.1 counts as a
        // full press, and only exactly 0 sends nothing.
        sendKeyPress(0, tb::TB_KEY_LEFT);
    } else if (x > 0.0f) {
        sendKeyPress(0, tb::TB_KEY_RIGHT);
    }
}

void GameController::onBackButton(bool pressed) {
    // Back does not ask inputEnabled, so it works while other input is off. The pause request
    // waits for the release, so that one press and release asks for it once.
    sendKey(0, tb::TB_KEY_ESC, pressed);
    if (!pressed && m_scene != nullptr) m_scene->onPauseRequested();
}

} // namespace zorva
