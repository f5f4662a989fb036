#include "os/Window.h"

#include <SDL.h>

#include "DisplayWatch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace os {

Letterbox Letterbox::fit(double frameWidth, double frameHeight, double areaWidth, double areaHeight) {
    Letterbox box;
    box.width = std::max(frameWidth, 0.0);
    box.height = std::max(frameHeight, 0.0);
    if (!(frameWidth > 0.0 && frameHeight > 0.0 && areaWidth > 0.0 && areaHeight > 0.0)) {
        return box;
    }
    box.scale = std::min(areaWidth / frameWidth, areaHeight / frameHeight);
    box.width = frameWidth * box.scale;
    box.height = frameHeight * box.scale;
    box.x = 0.5 * (areaWidth - box.width);
    box.y = 0.5 * (areaHeight - box.height);
    return box;
}

void Letterbox::toFrame(double windowX, double windowY, double& frameX, double& frameY) const {
    frameX = (windowX - x) / scale;
    frameY = (windowY - y) / scale;
}

ScreenRect fitWindow(int width, int height, const ScreenRect& area, const FrameBorders& borders) {
    ScreenRect fitted;
    fitted.width = std::max(width, 1);
    fitted.height = std::max(height, 1);
    const int roomWidth = area.width - borders.left - borders.right;
    const int roomHeight = area.height - borders.top - borders.bottom;
    if (fitted.width > roomWidth || fitted.height > roomHeight) {
        // One factor both ways, so that the frames, drawn at the size asked
        // for, fill the window without bars: the side with less room fills
        // it, the other follows (whole points, in integers).
        const std::int64_t w = fitted.width;
        const std::int64_t h = fitted.height;
        if (std::int64_t{roomWidth} * h <= std::int64_t{roomHeight} * w) {
            fitted.width = std::max(roomWidth, 1);
            fitted.height = static_cast<int>(std::max<std::int64_t>(std::int64_t{roomWidth} * h / w, 1));
        } else {
            fitted.height = std::max(roomHeight, 1);
            fitted.width = static_cast<int>(std::max<std::int64_t>(std::int64_t{roomHeight} * w / h, 1));
        }
    }
    // The frame, not only the client area, is centred.
    fitted.x = area.x + borders.left + (roomWidth - fitted.width) / 2;
    fitted.y = area.y + borders.top + (roomHeight - fitted.height) / 2;
    return fitted;
}

struct Window::State {
    SDL_Window* window = nullptr;
    // The content's size in view points, which pointer positions are in.
    double contentWidth = 1.0;
    double contentHeight = 1.0;
    bool mouseDown = false;
    // Minimised or hidden.
    bool hidden = false;
    // An opened sound output was removed and none has come since.
    bool audioInterrupted = false;
    // The window, or its display, is gone (reported once): nothing more is
    // asked of the window system but taking down what is left.
    bool lost = false;
    // The size the window was asked for, fitted again to its screen once its
    // frame is known; false once that is done or no longer wanted.
    bool fitPending = false;
    int askedWidth = 0;
    int askedHeight = 0;
    // The smallest size the window may have (0: none); a window manager is
    // only asked to keep it, and without one nothing else would.
    int minWidth = 0;
    int minHeight = 0;
    std::unordered_map<SDL_JoystickID, SDL_GameController*> pads;
};

namespace {

// The mouse is one touch with a fixed id; fingers keep SDL's ids, offset so
// they cannot meet the mouse's.
constexpr std::int64_t kMouseTouchId = Event::kMouseTouchId;
constexpr std::int64_t kFingerTouchBase = 1000;

} // namespace

std::unique_ptr<Window> Window::create(const std::string& title, int width, int height, std::string& error) {
    // The window's own surface, not one SDL keeps in a GL texture: frames
    // come from memory, and a GL renderer (a software one on a machine
    // without a GPU) costs many times the plain update. The environment's
    // SDL_FRAMEBUFFER_ACCELERATION still has the last word.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SDL would turn SIGINT and SIGTERM into a quit event while its video
    // runs, and leave them at their default (the program killed, nothing
    // saved) while it does not: the program handles them the same way
    // headless or not, itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<Window> made(new Window());
    made->m_state = std::make_unique<State>();
    State& s = *made->m_state;
    s.contentWidth = width;
    s.contentHeight = height;
    s.askedWidth = width;
    s.askedHeight = height;
    // The screen it opens on, as far as it is known before the window
    // manager has framed the window: the frame is allowed for once it is.
    int openWidth = width;
    int openHeight = height;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        const ScreenRect fitted = fitWindow(width, height, {usable.x, usable.y, usable.w, usable.h}, {});
        openWidth = fitted.width;
        openHeight = fitted.height;
    }
    s.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                                openWidth, openHeight, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (s.window == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
    s.fitPending = true;
    DisplayWatch::watch(s.window);
    return made;
}

Window::~Window() {
    if (!m_state) {
        return;
    }
    for (auto& [id, pad] : m_state->pads) {
        SDL_GameControllerClose(pad);
    }
    if (m_state->lost || DisplayWatch::windowGone()) {
        // Left to the end of the process, which lets the connection go with
        // it: SDL takes a window down by hiding it first and waiting for the
        // X server to say it is unmapped, an answer that never comes for a
        // window already destroyed (nor from a dead connection), and it
        // takes the window down again when its video closes.
        return;
    }
    if (m_state->window != nullptr) SDL_DestroyWindow(m_state->window);
    DisplayWatch::settle();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

void Window::setContentSize(double width, double height) {
    if (width > 0.0 && height > 0.0) {
        m_state->contentWidth = width;
        m_state->contentHeight = height;
    }
}

void Window::present(const std::uint8_t* bgra, int width, int height, std::size_t rowBytes) {
    State& s = *m_state;
    if (bgra == nullptr || width <= 0 || height <= 0 || s.lost) {
        return;
    }
    // The frame is already in memory, drawn by the CPU: handing it to the
    // window system as it is costs one copy.
    SDL_Surface* target = SDL_GetWindowSurface(s.window);
    if (target == nullptr) {
        return;
    }
    // B, G, R, A in memory is ARGB8888 on little-endian machines, and the
    // same bytes as a window's usual RGB888 with its unused fourth byte:
    // taken as the window's own format the copy needs no conversion.
    const Uint32 targetFormat = target->format->format;
    const Uint32 frameFormat = targetFormat == SDL_PIXELFORMAT_RGB888 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888;
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(bgra), width, height, 32,
                                                            static_cast<int>(rowBytes), frameFormat);
    if (frame == nullptr) {
        return;
    }
    // Frames are opaque whatever their alpha says.
    SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
    // In whole pixels, the bars and the frame meeting without a seam.
    const Letterbox box = Letterbox::fit(width, height, target->w, target->h);
    SDL_Rect to;
    to.w = std::clamp(static_cast<int>(std::lround(box.width)), 1, std::max(target->w, 1));
    to.h = std::clamp(static_cast<int>(std::lround(box.height)), 1, std::max(target->h, 1));
    to.x = (target->w - to.w) / 2;
    to.y = (target->h - to.h) / 2;
    // The bars around a frame of another shape than the window.
    const SDL_Rect bars[] = {{0, 0, target->w, to.y},
                             {0, to.y + to.h, target->w, target->h - to.y - to.h},
                             {0, to.y, to.x, to.h},
                             {to.x + to.w, to.y, target->w - to.x - to.w, to.h}};
    for (const SDL_Rect& bar : bars) {
        if (bar.w > 0 && bar.h > 0) SDL_FillRect(target, &bar, SDL_MapRGB(target->format, 0, 0, 0));
    }
    if (to.w == width && to.h == height) {
        SDL_BlitSurface(frame, nullptr, target, &to);
    } else if (frameFormat == targetFormat) {
        SDL_SoftStretchLinear(frame, nullptr, target, &to);
    } else {
        SDL_BlitScaled(frame, nullptr, target, &to);
    }
    SDL_FreeSurface(frame);
    SDL_UpdateWindowSurface(s.window);
}

bool Window::presentWaitsForSync() const {
    // A window surface's update shows at once: the caller keeps the pace.
    return false;
}

int Window::refreshRate() const {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(m_state->window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) {
        return 0;
    }
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

void Window::waitForEvents(int timeoutMs) {
    if (!m_state->lost) SDL_WaitEventTimeout(nullptr, std::max(timeoutMs, 0));
}

void Window::setFullscreen(bool fullscreen) {
    // The user's choice from now on.
    m_state->fitPending = false;
    if (!m_state->lost) SDL_SetWindowFullscreen(m_state->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Window::setMinimumSize(int width, int height) {
    m_state->minWidth = std::max(width, 1);
    m_state->minHeight = std::max(height, 1);
    SDL_SetWindowMinimumSize(m_state->window, m_state->minWidth, m_state->minHeight);
}

void Window::fitToScreen() {
    State& s = *m_state;
    if (!s.fitPending || s.lost) {
        return;
    }
    FrameBorders borders;
    if (SDL_GetWindowBordersSize(s.window, &borders.top, &borders.left, &borders.bottom, &borders.right) != 0) {
        // The video driver cannot tell: the screen was allowed for at opening.
        s.fitPending = false;
        return;
    }
    if (borders.top == 0 && borders.left == 0 && borders.bottom == 0 && borders.right == 0) {
        return;  // not framed yet, or never (no window manager)
    }
    s.fitPending = false;
    SDL_Rect usable;
    const int display = SDL_GetWindowDisplayIndex(s.window);
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) {
        return;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(s.window, &width, &height);
    const ScreenRect area{usable.x, usable.y, usable.w, usable.h};
    if (width + borders.left + borders.right <= area.width && height + borders.top + borders.bottom <= area.height) {
        return;  // where the window manager put it
    }
    const ScreenRect fitted = fitWindow(s.askedWidth, s.askedHeight, area, borders);
    SDL_SetWindowSize(s.window, fitted.width, fitted.height);
    SDL_SetWindowPosition(s.window, fitted.x, fitted.y);
}

bool Window::isFullscreen() const { return (SDL_GetWindowFlags(m_state->window) & SDL_WINDOW_FULLSCREEN) != 0; }

bool Window::isHidden() const { return m_state->hidden; }

bool Window::hasTouchScreen() const {
    for (int i = 0; i < SDL_GetNumTouchDevices(); ++i) {
        if (SDL_GetTouchDeviceType(SDL_GetTouchDevice(i)) == SDL_TOUCH_DEVICE_DIRECT) return true;
    }
    return false;
}

void Window::size(int& width, int& height) const { SDL_GetWindowSize(m_state->window, &width, &height); }

std::vector<Event> Window::pollEvents() {
    State& s = *m_state;
    std::vector<Event> events;
    int windowWidth = 1;
    int windowHeight = 1;
    SDL_GetWindowSize(s.window, &windowWidth, &windowHeight);
    // Pointers in the content's view points, however the window was sized.
    const Letterbox box = Letterbox::fit(s.contentWidth, s.contentHeight, windowWidth, windowHeight);
    const auto place = [&box](double windowX, double windowY, Event& out) { box.toFrame(windowX, windowY, out.x, out.y); };
    std::unordered_map<std::int32_t, std::optional<std::size_t>> accelerometerSlot;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        Event out;
        switch (e.type) {
        case SDL_QUIT:
            out.kind = Event::Kind::Close;
            events.push_back(out);
            break;
        case SDL_SYSWMEVENT:
            DisplayWatch::noteEvent(e);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_RESIZED || e.window.event == SDL_WINDOWEVENT_MAXIMIZED) {
                // Sized by the user (or the window manager for them): theirs
                // from now on. The fitting's own resize comes after it is
                // done.
                s.fitPending = false;
            }
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !s.lost &&
                (SDL_GetWindowFlags(s.window) &
                 (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) == 0 &&
                (e.window.data1 < s.minWidth || e.window.data2 < s.minHeight)) {
                // Made smaller than the window may be by a program that
                // does not ask the window manager (xdotool windowsize, any
                // client without one): set back to the smallest size. A
                // window the manager has maximized or made full screen is
                // its to size: setting it back would only fight it.
                SDL_SetWindowSize(s.window, std::max(e.window.data1, s.minWidth), std::max(e.window.data2, s.minHeight));
            }
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                out.kind = Event::Kind::Close;
                events.push_back(out);
            } else if ((e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) &&
                       !s.hidden) {
                s.hidden = true;
                out.kind = Event::Kind::Minimise;
                events.push_back(out);
            } else if ((e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) &&
                       s.hidden) {
                s.hidden = false;
                out.kind = Event::Kind::Restore;
                events.push_back(out);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touch screens also send synthetic mouse events; the finger
            // events already carry those touches.
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            if (e.button.button == SDL_BUTTON_RIGHT || e.button.button == SDL_BUTTON_MIDDLE) {
                out.kind = Event::Kind::MouseButton;
                out.button = e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
                out.down = e.type == SDL_MOUSEBUTTONDOWN;
                place(e.button.x, e.button.y, out);
                events.push_back(out);
                break;
            }
            if (e.button.button != SDL_BUTTON_LEFT) break;
            s.mouseDown = e.type == SDL_MOUSEBUTTONDOWN;
            out.kind = Event::Kind::Touch;
            out.touchId = kMouseTouchId;
            place(e.button.x, e.button.y, out);
            out.phase = s.mouseDown ? Event::Phase::Began : Event::Phase::Ended;
            events.push_back(out);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            // With the left button down the mouse is a moving touch.
            out.kind = s.mouseDown ? Event::Kind::Touch : Event::Kind::MouseMove;
            out.touchId = kMouseTouchId;
            place(e.motion.x, e.motion.y, out);
            out.phase = Event::Phase::Moved;
            if (out.kind == Event::Kind::MouseMove && !events.empty() &&
                events.back().kind == Event::Kind::MouseMove) {
                events.back() = out;  // only where the pointer ended up matters
            } else {
                events.push_back(out);
            }
            break;
        case SDL_MOUSEWHEEL:
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            out.kind = Event::Kind::MouseWheel;
            out.value = e.wheel.preciseY * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
            events.push_back(out);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            out.kind = Event::Kind::Touch;
            // Wrapping arithmetic: the id is SDL's to choose.
            out.touchId = static_cast<std::int64_t>(static_cast<std::uint64_t>(e.tfinger.fingerId) +
                                                    static_cast<std::uint64_t>(kFingerTouchBase));
            place(static_cast<double>(e.tfinger.x) * windowWidth, static_cast<double>(e.tfinger.y) * windowHeight, out);
            out.phase = e.type == SDL_FINGERDOWN   ? Event::Phase::Began
                        : e.type == SDL_FINGERUP ? Event::Phase::Ended
                                                 : Event::Phase::Moved;
            events.push_back(out);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.key.repeat != 0) break;
            out.kind = Event::Kind::Key;
            out.scancode = static_cast<std::int32_t>(e.key.keysym.scancode);
            out.key = SDL_GetKeyName(e.key.keysym.sym);
            out.down = e.type == SDL_KEYDOWN;
            events.push_back(out);
            break;
        case SDL_AUDIODEVICEREMOVED:
        case SDL_AUDIODEVICEADDED: {
            // A desktop's audio interruption: the opened output device goes
            // (unplugged headphones, a stopped sound server), and a new
            // output device ends it. SDL names every device present when its
            // audio starts as added; those end nothing.
            const bool removed = e.type == SDL_AUDIODEVICEREMOVED;
            if (e.adevice.iscapture != 0 || removed == s.audioInterrupted) break;
            s.audioInterrupted = removed;
            out.kind = Event::Kind::AudioInterruption;
            out.down = removed;
            events.push_back(out);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED: {
            SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
            if (pad == nullptr) break;
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            if (s.pads.count(id) != 0) {
                // SDL announces pads present at start-up twice; the second
                // open only added a reference.
                SDL_GameControllerClose(pad);
                break;
            }
            s.pads[id] = pad;
            out.kind = Event::Kind::PadConnected;
            out.pad = id;
            const char* name = SDL_GameControllerName(pad);
            out.name = name != nullptr ? name : "";
            out.hasAccelerometer = SDL_GameControllerHasSensor(pad, SDL_SENSOR_ACCEL) == SDL_TRUE &&
                                   SDL_GameControllerSetSensorEnabled(pad, SDL_SENSOR_ACCEL, SDL_TRUE) == 0;
            // The screen stays on while someone plays with a pad.
            SDL_DisableScreenSaver();
            events.push_back(out);
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto found = s.pads.find(e.cdevice.which);
            if (found == s.pads.end()) break;
            out.kind = Event::Kind::PadDisconnected;
            out.pad = found->first;
            const char* name = SDL_GameControllerName(found->second);
            out.name = name != nullptr ? name : "";
            SDL_GameControllerClose(found->second);
            s.pads.erase(found);
            if (s.pads.empty()) {
                SDL_EnableScreenSaver();
            }
            events.push_back(out);
            break;
        }
        case SDL_CONTROLLERSENSORUPDATE: {
            if (e.csensor.sensor != SDL_SENSOR_ACCEL || s.pads.count(e.csensor.which) == 0) break;
            out.kind = Event::Kind::PadAccelerometer;
            out.pad = e.csensor.which;
            out.x = e.csensor.data[0];
            out.y = e.csensor.data[1];
            out.z = e.csensor.data[2];
            // Pads sample far faster than frames come; the newest sample of
            // each pad stands for all of this poll's.
            auto& last = accelerometerSlot[out.pad];
            if (last.has_value()) {
                events[*last] = out;
            } else {
                last = events.size();
                events.push_back(out);
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            out.kind = Event::Kind::PadButton;
            out.pad = e.cbutton.which;
            const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(e.cbutton.button));
            out.name = name != nullptr ? name : "";
            out.down = e.type == SDL_CONTROLLERBUTTONDOWN;
            events.push_back(out);
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            out.kind = Event::Kind::PadAxis;
            out.pad = e.caxis.which;
            const char* name = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(e.caxis.axis));
            out.name = name != nullptr ? name : "";
            out.value = e.caxis.value < 0 ? e.caxis.value / 32768.0f : e.caxis.value / 32767.0f;
            events.push_back(out);
            break;
        }
        default:
            break;
        }
    }
    fitToScreen();
    if (std::string why = DisplayWatch::takeLoss(); !why.empty()) {
        s.lost = true;
        Event lost;
        lost.kind = Event::Kind::Lost;
        lost.name = std::move(why);
        events.push_back(lost);
    }
    return events;
}

void Window::setPointerCaptured(bool captured) {
    if (m_state->lost) return;
    SDL_SetWindowGrab(m_state->window, captured ? SDL_TRUE : SDL_FALSE);
    SDL_ShowCursor(captured ? SDL_DISABLE : SDL_ENABLE);
    if (captured) {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(m_state->window, &w, &h);
        SDL_WarpMouseInWindow(m_state->window, w / 2, h / 2);
    }
}

} // namespace os
