/*
 * Parses "#rgb", "#rgba", "#rrggbb" and "#rrggbbaa" into 8-bit channels.
 */
#include "tb/TBColor.h"

#include <cstring>

namespace tb {

static int hexval(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool TBColor::SetFromString(const char* str, int len) {
    if (!str) return false;
    // A negative length means the string ends at its terminator.
    size_t n = len < 0 ? std::strlen(str) : static_cast<size_t>(len);
    if (n < 1 || str[0] != '#') return false;
    int v[8];
    size_t digits = n - 1;
    if (digits != 3 && digits != 4 && digits != 6 && digits != 8) return false;
    // All digits are checked before a channel is written, so a bad string leaves the colour
    // unchanged.
    for (size_t i = 0; i < digits; ++i)
        if ((v[i] = hexval(str[i + 1])) < 0) return false;
    if (digits <= 4) {
        // Times 17 doubles the digit: 8 becomes 136, the same as "88", and f becomes 255. Alpha is
        // opaque when not given.
        r = uint8_t(v[0] * 17); g = uint8_t(v[1] * 17); b = uint8_t(v[2] * 17);
        a = digits == 4 ? uint8_t(v[3] * 17) : 255;
    } else {
        r = uint8_t(v[0] * 16 + v[1]); g = uint8_t(v[2] * 16 + v[3]); b = uint8_t(v[4] * 16 + v[5]);
        a = digits == 8 ? uint8_t(v[6] * 16 + v[7]) : 255;
    }
    return true;
}

}  // namespace tb
