#pragma once

#include <cmath>

// Easing curves and the tween that the fade, the cinematic bars, the camera
// moves and the arcball swipe run on. Every curve takes the start value b,
// the change c, the elapsed time t and the duration d, for floats and glm
// vectors alike.
namespace zorva::utils {

template <class T>
T EaseLinear(const T& b, const T& c, float t, float d) {
    return b + c * (t / d);
}

template <class T>
T EaseIn(const T& b, const T& c, float t, float d) {
    const float x = t / d;
    return b + c * (x * x * x);
}

template <class T>
T EaseOut(const T& b, const T& c, float t, float d) {
    const float u = t / d - 1.0f;
    return b + c * (u * u * u + 1.0f);
}

// Overshoots the end by about 10% before it settles.
template <class T>
T EaseOutBack(const T& b, const T& c, float t, float d) {
    const float u = t / d - 1.0f;
    return b + c * (u * u * (2.70158f * u + 1.70158f) + 1.0f);
}

template <class T>
using EasingFunction = T (*)(const T&, const T&, float, float);

// A value moving from start to start + change over a duration. The last step
// lands exactly on the end value, whatever the curve gives there.
template <class T>
struct Tween {
    Tween(EasingFunction<T> easingFunction, const T& from, const T& delta, float seconds)
        : easing(easingFunction), start(from), change(delta), current(from), duration(seconds) {}

    void update(float dt) {
        if (done) {
            return;
        }
        elapsed += dt;
        if (duration <= elapsed) {
            done = true;
            current = start + change;
        } else {
            current = easing(start, change, elapsed, duration);
        }
    }

    EasingFunction<T> easing;
    bool done = false;
    T start;
    T change;
    T current;
    float elapsed = 0.0f;
    float duration;
};

// The share of what is left that a value closing on its goal at `rate` a
// second covers in `seconds`: a frame-by-frame chase that comes out the same
// at any frame rate (a share of rate x seconds a frame would close faster in
// long frames and overshoot once they are longer than 1 / rate).
inline float approachShare(float rate, float seconds) {
    return seconds > 0.0f && rate > 0.0f ? 1.0f - std::exp(-rate * seconds) : 0.0f;
}

} // namespace zorva::utils
