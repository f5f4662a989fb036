/*
 * Turns touch, mouse, key and controller events into state that the game polls, and passes
 * pointer, wheel and key events on to the GUI root. Events write the current state and set edge
 * flags; the game reads them, and endFrame then makes the current state the previous one and
 * clears the flags. Touches stay recorded while input is disabled, so their slots are still given
 * back when the fingers lift.
 */
#include "engine/core/InputManager.h"

#include <algorithm>
#include <cmath>

#include "tb/TBWidget.h"

namespace grelt {

namespace {

// One mask for the whole process: slots are a property of the screen, not
// of a manager.
std::uint32_t g_takenSlots = 0;

// Takes the lowest free slot: with slots 0 and 2 taken the answer is 1. Once the finger in slot 0
// lifts, the next new finger gets slot 0 and drives the mouse, even if others are still down.
int takeSlot() {
    for (int slot = 0; slot < InputManager::kTouchSlots; ++slot) {
        if ((g_takenSlots & (1u << slot)) == 0) {
            g_takenSlots |= 1u << slot;
            return slot;
        }
    }
    return -1;
}

void freeSlot(int slot) {
    if (slot >= 0 && slot < InputManager::kTouchSlots) {
        g_takenSlots &= ~(1u << slot);
    }
}

bool validKey(int key) {
    return key >= 0 && key < InputManager::kKeyCount;
}

bool validButton(int button) {
    return button >= 0 && button < InputManager::kMouseButtonCount;
}

std::uint64_t controllerKey(std::uint64_t key) {
    // Adding and removing both go through this mask, so they agree on the entry: 0x100000005 and 5
    // are the same controller.
    return key & 0xFFFFFFFFu;
}

}  // namespace

InputManager::InputManager() {
    m_previousKeys.fill(kReleased);
    m_currentKeys.fill(kReleased);
}

InputManager::~InputManager() {
    for (const auto& [id, touch] : m_touches) {
        freeSlot(touch.slot);
    }
}

std::uint32_t InputManager::takenSlots() {
    return g_takenSlots;
}

tb::TBWidget* InputManager::guiRoot() const {
    return m_guiRoot ? m_guiRoot() : nullptr;
}

void InputManager::moveMouse(std::int32_t x, std::int32_t y) {
    m_current.x = x;
    m_current.y = y;
    // The delta is measured from the position at the last endFrame, not from the last event, so
    // several moves in one frame add up: from 10 by way of 15 to 22 gives 12.
    m_current.dx = x - m_previous.x;
    m_current.dy = y - m_previous.y;
}

void InputManager::setButton(int button, std::int32_t state) {
    // A repeated state must not count as a new press or release edge.
    if (m_current.buttons[button] == state) {
        return;
    }
    m_current.buttons[button] = state;
    (state == kPressed ? m_buttonWentDown : m_buttonWentUp)[button] = true;
}

void InputManager::onTouch(std::uint64_t touchId, std::int32_t x, std::int32_t y, std::int32_t phase) {
    if (phase < 0 || phase > kTouchCancelled) {
        return;
    }
    if (phase == kTouchBegan) {
        // A second begin for a finger already down would take another slot and overwrite the
        // record of the first, which could then never be freed.
        if (m_touches.count(touchId) != 0) {
            return;
        }
        const int slot = takeSlot();
        // A finger that finds no slot is not recorded, so its later moves and its end are ignored
        // too.
        if (slot < 0) {
            return;
        }
        m_touches[touchId] = Touch{slot, x, y, kTouchBegan};
        if (!m_enabled) {
            return;
        }
        if (slot == 0) {
            setButton(0, kPressed);
            moveMouse(x, y);
            m_pressedThisFrame = true;
            m_pressConsumed = false;
            m_pressedWidget.Set(nullptr);
            m_pressHadTarget = false;
        }
        if (tb::TBWidget* root = guiRoot()) {
            if (slot == 0) {
                // What the toolkit gives the press to: the widget holding
                // the pointer, else the one under it that takes input.
                tb::TBWidget* target = tb::TBWidget::captured_widget;
                if (target == nullptr) target = root->GetWidgetAt(x, y, true);
                while (target != nullptr && target->GetDisabled()) target = target->GetParent();
                // The root itself does not count as a target, so a press on the bare background
                // stays the game's.
                m_pressedWidget.Set(target != root ? target : nullptr);
                // Remembered apart from the pointer, which becomes null when the widget is
                // deleted. Without this flag, a press that hit nothing would look the same as one
                // whose widget is gone.
                m_pressHadTarget = m_pressedWidget.Get() != nullptr;
            }
            root->InvokePointerDown(x, y, slot == 0 ? 1 : 0, tb::TB_MODIFIER_NONE, true, slot);
            // Has to follow the call above, because the widget may close its window while handling
            // the press.
            if (slot == 0) consumeIfClosed();
        }
        return;
    }

    const auto it = m_touches.find(touchId);
    if (it == m_touches.end()) {
        return;
    }
    Touch& touch = it->second;
    touch.x = x;
    touch.y = y;
    touch.phase = phase;
    // Copied out because the reference into the map dies with the erase below, while the slot is
    // still needed after it.
    const int slot = touch.slot;
    if (phase == kTouchMoved) {
        if (!m_enabled) {
            return;
        }
        if (slot == 0) {
            moveMouse(x, y);
        }
        if (tb::TBWidget* root = guiRoot()) {
            root->InvokePointerMove(x, y, tb::TB_MODIFIER_NONE, true, slot);
        }
        return;
    }

    // Ended or cancelled. The record goes before the GUI hears of it: a
    // widget reacting to the release may disable input or start a new touch.
    freeSlot(slot);
    m_touches.erase(it);
    // Checked only after the slot and the record are gone, so a finger lifted while input is
    // disabled does not keep its slot.
    if (!m_enabled) {
        return;
    }
    if (slot == 0) {
        setButton(0, kReleased);
        moveMouse(x, y);
    }
    if (tb::TBWidget* root = guiRoot()) {
        if (phase == kTouchEnded) {
            root->InvokePointerUp(x, y, tb::TB_MODIFIER_NONE, true, slot);
        } else {
            root->InvokePointerCancel(slot);
        }
    }
    if (slot == 0) {
        // The GUI has now heard the release, so this catches windows that close on release. The
        // consumed mark lasts from press to release, so a press withheld in an earlier frame also
        // loses its release edge here. The fields are cleared last because the check reads them.
        consumeIfClosed();
        if (m_pressConsumed) m_buttonWentUp[0] = false;
        m_pressedWidget.Set(nullptr);
        m_pressHadTarget = false;
        m_pressConsumed = false;
    }
}

void InputManager::consumeIfClosed() {
    // A widget of the GUI whose window was taken away: no longer under the
    // root (Die removes it from its parent at once), dying, or deleted.
    const auto closed = [this](tb::TBWidget* widget) {
        if (widget == nullptr || widget->GetIsDying()) return true;
        tb::TBWidget* root = guiRoot();
        return root == nullptr || !root->IsAncestorOf(widget);
    };
    if (m_pressConsumed || !m_pressHadTarget || !closed(m_pressedWidget.Get())) return;
    m_pressConsumed = true;
    // Only a press edge of this frame can still be withheld; one from an earlier frame was already
    // there for the game to read.
    if (m_pressedThisFrame) m_buttonWentDown[0] = false;
}

void InputManager::endFrame() {
    // Position and button states carry over into the next frame, and the saved position becomes
    // the base of its deltas. Only the movement, the wheel and the edges start again from zero.
    m_previous = m_current;
    m_previousKeys = m_currentKeys;
    m_current.dx = 0;
    m_current.dy = 0;
    m_current.wheelDelta = 0.0f;
    m_buttonWentDown.fill(false);
    m_buttonWentUp.fill(false);
    m_keyWentUp.fill(false);
    m_pressedThisFrame = false;
}

void InputManager::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (!enabled) {
        // Held keys and buttons go back to released without a release edge, and the pointer
        // returns to 0, 0. The touch records and their slots are kept.
        m_guiWheelRest = 0.0f;
        m_previous = PointerState{};
        m_current = PointerState{};
        m_previousKeys.fill(kReleased);
        m_currentKeys.fill(kReleased);
        m_buttonWentDown.fill(false);
        m_buttonWentUp.fill(false);
        m_keyWentUp.fill(false);
    }
}

bool InputManager::onGuiKey(tb::SPECIAL_KEY key, bool down) {
    tb::TBWidget* root = m_enabled ? guiRoot() : nullptr;
    return root != nullptr && root->InvokeKey(0, key, tb::TB_MODIFIER_NONE, down);
}

void InputManager::getMousePosition(std::int32_t& x, std::int32_t& y) const {
    x = m_current.x;
    y = m_current.y;
}

void InputManager::getMouseDelta(std::int32_t& dx, std::int32_t& dy) const {
    dx = m_current.dx;
    dy = m_current.dy;
}

bool InputManager::isMouseButtonPressed(int button) const {
    return validButton(button) && m_current.buttons[button] == kPressed;
}

bool InputManager::mouseButtonWasPressed(int button) const {
    return validButton(button) && m_buttonWentDown[button];
}

bool InputManager::mouseButtonWasReleased(int button) const {
    return validButton(button) && m_buttonWentUp[button];
}

bool InputManager::isKeyPressed(int key) const {
    return validKey(key) && m_currentKeys[key] == kPressed;
}

bool InputManager::keyWasReleased(int key) const {
    return validKey(key) && m_keyWentUp[key];
}

void InputManager::setKeyState(int key, std::int32_t state) {
    if (!validKey(key) || !m_enabled) {
        return;
    }
    const std::int32_t next = state == kPressed ? kPressed : kReleased;
    // Only a change from pressed to released makes an edge, so releasing a key that is already up
    // reports nothing.
    if (m_currentKeys[key] == kPressed && next == kReleased) {
        m_keyWentUp[key] = true;
    }
    m_currentKeys[key] = next;
}

void InputManager::onMouseMove(std::int32_t x, std::int32_t y) {
    if (m_enabled) {
        moveMouse(x, y);
    }
}

void InputManager::setMouseButtonState(int button, std::int32_t state) {
    if (m_enabled && button > 0 && validButton(button)) {
        setButton(button, state == kPressed ? kPressed : kReleased);
    }
}

void InputManager::addMouseWheelDelta(float delta) {
    // The remainder is carried from call to call, so a single NaN would spoil later wheel input as
    // well.
    if (!m_enabled || !std::isfinite(delta)) {
        return;
    }
    m_current.wheelDelta += delta;
    // The clamp keeps the sum well inside the range of int for the cast below.
    m_guiWheelRest = std::clamp(m_guiWheelRest + delta, -1000.0f, 1000.0f);
    // The cast cuts toward zero in both directions: three deltas of 0.4 add up to about 1.2, which
    // sends one notch and keeps 0.2, and -1.2 sends one the other way and keeps -0.2.
    const int notches = static_cast<int>(m_guiWheelRest);
    if (notches == 0) {
        return;
    }
    // Whole notches are used up even when there is no root, so they do not pile up and reach a
    // later GUI at once.
    m_guiWheelRest -= static_cast<float>(notches);
    if (tb::TBWidget* root = guiRoot()) {
        // Away from the user is up the list: the toolkit counts down.
        root->InvokeWheel(m_current.x, m_current.y, 0, -notches, tb::TB_MODIFIER_NONE);
    }
}

void InputManager::addController(std::uint64_t key, std::int32_t value) {
    // Adding a known key again replaces its value and does not raise the count.
    m_controllers[controllerKey(key)] = value;
}

void InputManager::removeController(std::uint64_t key) {
    m_controllers.erase(controllerKey(key));
}

std::int32_t InputManager::getControllersCount(std::int32_t value) const {
    std::int32_t count = 0;
    for (const auto& [key, v] : m_controllers) {
        count += v == value ? 1 : 0;
    }
    return count;
}

void InputManager::controllerConnected(std::uint64_t key, std::int32_t value) {
    // The registry changes before the listener is told, so a listener that asks for the controller
    // count sees the new one.
    addController(key, value);
    if (m_listener) {
        m_listener->onControllerConnected();
    }
}

void InputManager::controllerDisconnected(std::uint64_t key) {
    // The listener is told even when the key was not registered.
    removeController(key);
    if (m_listener) {
        m_listener->onControllerDisconnected();
    }
}

}  // namespace grelt
