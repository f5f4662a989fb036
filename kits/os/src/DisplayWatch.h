#pragma once

#include <string>

union SDL_Event;
struct SDL_Window;

namespace os {

// The X display under a window, watched so that losing it ends a run
// cleanly. SDL's X error handler, and Xlib's default one behind it, end
// the program from inside whatever X call met the error (presenting a
// frame, polling events), with the caller's locks held and its threads
// running: a window destroyed from outside, or a connection the X server
// dropped, then hangs or crashes the program with nothing saved. Watched,
// an X error on the window or a lost connection is only noted, Xlib gives
// a dead connection up instead of exiting, and the window reports the loss
// as an event of the next poll.
//
// The handlers are the process's (Xlib has one of each), so the watch is
// too; it watches the one window a program opens. Nothing happens for
// another video driver than X11 (headless, Wayland).
class DisplayWatch {
public:
    // Installs the handlers for the window's display and asks SDL for the
    // display's own events, which tell when the window is destroyed.
    static void watch(SDL_Window* window);
    // A display event SDL passed on: the watched window's destruction.
    static void noteEvent(const SDL_Event& event);
    // Before SDL lets its display go: the answers to the requests made so
    // far come to these handlers (a window destroyed from outside cannot be
    // destroyed again), not to Xlib's default one SDL puts back as it
    // closes the display, which would end the program.
    static void settle();
    // The connection is gone: SDL must not be asked to take its window and
    // display down, which waits for answers that never come.
    static bool connectionLost();
    // The window, or the connection to its display, is gone, as the X server
    // answers now (a round trip): whatever was noted so far, then a question
    // about the window itself, whose refusal the handlers note. SDL must not
    // be asked to take a window down that is gone: it hides the window first
    // and waits for the server to say it is unmapped, which the server never
    // says of a window that no longer exists. False for another video driver
    // than X11.
    static bool windowGone();
    // Why the window was lost, the first time it is asked after the loss;
    // empty otherwise.
    static std::string takeLoss();
};

} // namespace os
