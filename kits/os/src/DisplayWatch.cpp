#include "DisplayWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>
#include <cstdio>

namespace os {
namespace {

// Written by the handlers, which run inside Xlib's calls on the thread
// that made them: plain atomics and a fixed buffer, no lock and no
// allocation.
std::atomic<bool> g_lost{false};
std::atomic<bool> g_told{false};
std::atomic<bool> g_otherErrorTold{false};
std::atomic<bool> g_connectionLost{false};
char g_why[128];
std::atomic<unsigned long> g_window{0};
std::atomic<Display*> g_display{nullptr};

constexpr const char* kWindowDestroyed = "the window was destroyed from outside";

void lose(const char* why) {
    bool expected = false;
    if (g_lost.compare_exchange_strong(expected, true)) {
        std::snprintf(g_why, sizeof g_why, "%s", why);
    }
}

int onError(Display*, XErrorEvent* error) {
    // The only window is ours: one of these says it went before its
    // destruction was heard of.
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        lose(kWindowDestroyed);
    } else if (!g_otherErrorTold.exchange(true)) {
        // Anything else is left alone: the next frame tries again.
        std::fprintf(stderr, "os: X error %d on request %d, going on\n", error->error_code, error->request_code);
    }
    return 0;
}

int onConnectionError(Display*) {
    g_connectionLost = true;
    lose("the connection to the X display was lost");
    return 0;
}

// Returning, rather than exiting as Xlib's default does, makes Xlib give
// the connection up: its calls do nothing from now on, and the run ends at
// its next frame.
void onConnectionErrorExit(Display*, void*) {}

} // namespace

void DisplayWatch::watch(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    g_window = info.info.x11.window;
    g_display = info.info.x11.display;
    XSetErrorHandler(onError);
    XSetIOErrorHandler(onConnectionError);
    XSetIOErrorExitHandler(info.info.x11.display, onConnectionErrorExit, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void DisplayWatch::noteEvent(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11) {
        return;
    }
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && g_window != 0 && x.xdestroywindow.window == g_window) {
        lose(kWindowDestroyed);
    }
}

void DisplayWatch::settle() {
    // A dead connection answers at once: Xlib has given it up.
    if (Display* display = g_display.exchange(nullptr)) XSync(display, False);
}

bool DisplayWatch::connectionLost() { return g_connectionLost; }

bool DisplayWatch::windowGone() {
    Display* display = g_display;
    const unsigned long window = g_window;
    if (g_lost || display == nullptr || window == 0) {
        return g_lost;
    }
    // Answered, or refused with BadWindow (noted by onError), in order after
    // everything asked before it: a destruction from outside that has
    // happened by now is heard of here.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        lose(kWindowDestroyed);
    }
    return g_lost;
}

std::string DisplayWatch::takeLoss() {
    if (!g_lost || g_told.exchange(true)) {
        return {};
    }
    return g_why;
}

} // namespace os
