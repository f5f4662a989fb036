/*
 * Converts an Id's value to and from decimal text; numbers too large for 32 bits read as 0.
 */
#include "engine/core/Id.h"

#include <sstream>

namespace grelt {

Id Id::fromString(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::uint32_t value = 0;
    in >> value;
    if (in.fail()) {
        value = 0;
    }
    return fromValue(value);
}

std::string Id::toString() const {
    return std::to_string(m_id);
}

} // namespace grelt
