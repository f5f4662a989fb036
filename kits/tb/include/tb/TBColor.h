#pragma once
#include <cstdint>

namespace tb {

class TBColor {
public:
    uint8_t r = 0, g = 0, b = 0, a = 255;
    TBColor() = default;
    TBColor(int r_, int g_, int b_, int a_ = 255)
        : r(uint8_t(r_)), g(uint8_t(g_)), b(uint8_t(b_)), a(uint8_t(a_)) {}

    void Set(const TBColor& c) { *this = c; }
    // Reads "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa". Anything else leaves
    // the colour unchanged and answers false.
    bool SetFromString(const char* str, int len = -1);
    uint32_t AsRGBA() const { return (uint32_t(r) << 24) | (uint32_t(g) << 16) | (uint32_t(b) << 8) | a; }
    bool operator==(const TBColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const TBColor& o) const { return !(*this == o); }
};

}  // namespace tb
