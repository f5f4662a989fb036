/*
 * Tests a C string's ending by comparing its last bytes with the suffix.
 */
#include "engine/core/StringUtils.h"

#include <cstring>

namespace grelt::utils {

bool endsWith(const char* text, const char* suffix) {
    if (!text || !suffix) {
        return false;
    }
    const std::size_t textLength = std::strlen(text);
    const std::size_t suffixLength = std::strlen(suffix);
    // A longer suffix would put the comparison's start before the text.
    if (suffixLength > textLength) {
        return false;
    }
    return std::memcmp(text + textLength - suffixLength, suffix, suffixLength) == 0;
}

} // namespace grelt::utils
