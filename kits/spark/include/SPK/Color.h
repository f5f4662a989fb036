/*
 * Stores four byte channels, opaque white by default, and lets code reach them by name or by
 * index.
 */
#pragma once
// An 8-bit RGBA colour, the form particles carry and renderers read.

#include <cstdint>

namespace SPK {

struct Color {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    std::uint8_t a = 255;

    constexpr Color() = default;
    constexpr Color(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha = 255)
        : r(red), g(green), b(blue), a(alpha) {}

    // Indices 0, 1 and 2 pick r, g and b; anything else, even -1, falls through to a.
    constexpr std::uint8_t operator[](int channel) const {
        return channel == 0 ? r : channel == 1 ? g : channel == 2 ? b : a;
    }
    constexpr std::uint8_t& operator[](int channel) {
        return channel == 0 ? r : channel == 1 ? g : channel == 2 ? b : a;
    }
    constexpr bool operator==(const Color&) const = default;
};

} // namespace SPK
