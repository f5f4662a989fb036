#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "os/Event.h"

namespace os {

// Where a frame shows in a window of another shape: scaled by one factor
// both ways so that it fits, centred, the rest of the window left black.
// A frame point (fx, fy) shows at (x + fx * scale, y + fy * scale).
struct Letterbox {
    double x = 0.0;
    double y = 0.0;
    double scale = 1.0;
    double width = 0.0;  // the frame's size in the window
    double height = 0.0;

    // A frame of frameWidth x frameHeight in a window of areaWidth x
    // areaHeight (any units, the same for both); the identity for empty
    // sizes.
    static Letterbox fit(double frameWidth, double frameHeight, double areaWidth, double areaHeight);
    // The frame point under a window point; outside the frame for a point
    // on the black bars.
    void toFrame(double windowX, double windowY, double& frameX, double& frameY) const;
};

// A part of the screen, in points.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// What a window manager's frame (title bar, edges) adds around a window's
// client area, in points.
struct FrameBorders {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

// Where a window asked for at width x height opens so that it fits, its
// frame included, in `area` (the usable part of the screen it opens on):
// at the size asked for when that fits, else at the largest size of the
// same shape that does, never smaller than 1 x 1; centred in the area. The
// client area, in the area's coordinates.
ScreenRect fitWindow(int width, int height, const ScreenRect& area, const FrameBorders& borders);

// A desktop window on SDL2 that shows finished frames and turns SDL's
// events into os::Event: the mouse's left button and touch-screen fingers
// become touches, keys stay keys, game controllers come through SDL's
// game-controller API, and minimising (or hiding), restoring and closing
// become lifecycle events. The window may be resized or made full screen:
// frames keep their size and are scaled to fit (letterboxed), and pointer
// positions are reported in the frame's own view points, whatever the
// window's size. Frames are copied into the window's own surface, with no
// GL renderer in between. Main thread only.
class Window {
public:
    // Null, with the reason in `error`, when SDL has no video device or the
    // window cannot be made. The window opens at width x height points,
    // which is also the size of its content in view points until
    // setContentSize says otherwise; on a screen too small for that, frame
    // included, it opens smaller, at the same shape (see fitWindow). The
    // frame is known once the window manager has put it around the window:
    // the window is fitted again then, once, unless the user has resized it
    // or made it full screen by then.
    //
    // SDL's own handlers of SIGINT and SIGTERM are not installed: what those
    // signals mean is the program's to say.
    static std::unique_ptr<Window> create(const std::string& title, int width, int height, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The size of the content in view points: pointer positions are
    // reported in this space, mapped through the letterbox of the window's
    // current size.
    void setContentSize(double width, double height);
    // Copies a BGRA frame of the given size into the window, scaled to fit,
    // and shows it.
    void present(const std::uint8_t* bgra, int width, int height, std::size_t rowBytes);
    // Showing a frame waits for the display's vertical sync (never, with a
    // plain surface update: the caller paces).
    bool presentWaitsForSync() const;
    // The display's refresh rate in frames per second; 0 when SDL does not
    // know it.
    int refreshRate() const;
    // Everything that happened since the last call.
    std::vector<Event> pollEvents();
    // Returns once an event is waiting (left for pollEvents) or `timeoutMs`
    // has passed: how a hidden window waits without spinning.
    void waitForEvents(int timeoutMs);
    // While captured the pointer is hidden and cannot leave the window (a
    // game steering with it); it starts at the window's centre. Released, it
    // is the user's again.
    void setPointerCaptured(bool captured);
    // The user cannot make the window smaller than this (nor does fitting
    // it to its screen): a window that is smaller grows to it.
    void setMinimumSize(int width, int height);
    // Full screen at the desktop's resolution, or back to a window.
    void setFullscreen(bool fullscreen);
    bool isFullscreen() const;
    // Minimised or hidden: nothing of it is on the screen.
    bool isHidden() const;
    // A touch screen is attached (a touch pad is not one).
    bool hasTouchScreen() const;
    // The window's size in points.
    void size(int& width, int& height) const;

private:
    Window() = default;
    // Once the window's frame is known: shrunk to fit the screen with it,
    // when it does not.
    void fitToScreen();
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace os
