/*
 * Normalizes a direction, or logs a warning and returns the caller's fallback when the vector is
 * not finite or cannot be normalized.
 */
#include "SPK/Zone.h"

#include "SPK/Log.h"

#include "MathUtil.h"

#include <cmath>
#include <utility>

namespace SPK {

Vector3D Zone::checkedDirection(const Vector3D& v, const Vector3D& fallback, const char* where) {
    Vector3D n;
    if (detail::isFinite(v) && detail::tryNormalize(v, n)) return n;
    logMessage(LogLevel::Warning, std::string(where) + " - the vector is null - the default is used");
    return fallback;
}

} // namespace SPK
