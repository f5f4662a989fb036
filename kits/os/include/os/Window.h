#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "os/Event.h"

namespace os {

// A desktop window on SDL2 that shows finished frames and turns SDL's
// events into os::Event: the mouse's left button and touch-screen fingers
// become touches (in window points), keys stay keys, game controllers come
// through SDL's game-controller API, and minimising, restoring and closing
// become lifecycle events. Main thread only.
class Window {
public:
    // Null, with the reason in `error`, when SDL has no video device or the
    // window cannot be made.
    static std::unique_ptr<Window> create(const std::string& title, int width, int height, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Copies a BGRA frame of the given size into the window and shows it.
    void present(const std::uint8_t* bgra, int width, int height, std::size_t rowBytes);
    // Showing a frame waits for the display's vertical sync.
    bool presentWaitsForSync() const;
    // The display's refresh rate in frames per second; 0 when SDL does not
    // know it.
    int refreshRate() const;
    // Everything that happened since the last call.
    std::vector<Event> pollEvents();
    // While captured the pointer is hidden and cannot leave the window (a
    // game steering with it); it starts at the window's centre. Released, it
    // is the user's again.
    void setPointerCaptured(bool captured);

private:
    Window() = default;
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace os
