#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "MetalKit/MetalKit.h"
#include "os/Event.h"

namespace grelt {
class InputManager;
}

namespace shell {

// The drawing view: a MetalKit view that is its own delegate once the engine
// has started, delivering one engine step per draw and passing the
// platform's input to the engine's input manager: touches (in view points)
// in pixels, keys as engine key codes, game controllers to the registry and
// their buttons and sticks to the game's controller listener.
class GreltView final : public MTK::View, public MTK::ViewDelegate {
public:
    // Null without a device, after logging why.
    static std::unique_ptr<GreltView> create(MTK::Rect frame, MTL::DevicePtr device, double screenScale);

    // Asks the game for its parameters, starts the engine at `pixelWidth` x
    // `pixelHeight`, starts the game, then begins taking frames. False when
    // the engine or the game did not start; then no frame is ever drawn.
    bool startupEngine(int pixelWidth, int pixelHeight);

    void drawInMTKView(MTK::View& view) override;
    void drawableSizeWillChange(MTK::View& view, MTK::Size size) override;

    // Every touch of one phase: point x scale, truncated.
    void processTouch(const os::Event& touch);
    // The pointer without a touch: its moves, its right and middle buttons
    // and its wheel drive the emulated mouse (the free-fly camera turns
    // with the right button held).
    void processMouse(const os::Event& mouse);
    // A key goes down or up; Escape is also the game's back button.
    void processKey(const os::Event& key);
    void controllerWasConnected(const os::Event& pad);
    void controllerWasDisconnected(const os::Event& pad);
    void processPadButton(const os::Event& button);
    void processPadAxis(const os::Event& axis);
    // The sound output went away or came back. Heard once the game has
    // started: a begin goes to the game (which suspends its mixer); an end
    // re-activates the audio session first.
    void audioSessionInterrupted(const os::Event& interruption);
    // The game's side of audio interruptions, told began true or false.
    void setAudioInterruptionHandler(std::function<void(bool began)> handler) {
        m_audioInterruptions = std::move(handler);
    }

    // Where input goes: by default the running engine's input manager (none
    // while the engine is down); a test may name its own.
    void setInputManager(grelt::InputManager* input) { m_input = input; }
    // Told one line for each input event delivered, for the shell's trace.
    void setTrace(std::function<void(const std::string&)> trace) { m_trace = std::move(trace); }

    int viewportX() const { return m_viewportX; }
    int viewportY() const { return m_viewportY; }
    double screenScale() const { return m_screenScale; }

    // A trigger is pressed from this far in (0..1), clear of resting noise.
    static constexpr float kTriggerPressThreshold = 0.1f;

private:
    GreltView(MTK::Rect frame, MTL::DevicePtr device, double screenScale);
    grelt::InputManager* input() const;
    void trace(const std::string& line) const;

    std::int32_t m_viewportX = 0;
    std::int32_t m_viewportY = 0;
    double m_screenScale = 1.0;
    grelt::InputManager* m_input = nullptr;
    std::function<void(const std::string&)> m_trace;
    std::function<void(bool began)> m_audioInterruptions;
    // Set once the game has started: interruptions are observed from then on.
    bool m_observingAudio = false;
    // Keys held now: two keys may share an engine code (both shifts), which
    // is released only when the last of them is.
    std::set<std::int32_t> m_heldScancodes;
    std::set<std::int32_t> m_pads;
    // Sticks come one axis at a time and the listener takes both: the last
    // value of every (pad, axis).
    std::map<std::pair<std::int32_t, std::string>, float> m_padAxes;
};

} // namespace shell
