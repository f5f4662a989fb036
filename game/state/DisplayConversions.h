#pragma once

// Number conversions the ship and upgrade screens apply to catalog values
// before showing them.
namespace zorva {

inline float toDisplayPercent(float x) { return x * 100.0f; }
inline float toDisplayInverse10(float x) { return 10.0f / x; }
inline float toDisplayInverse100(float x) { return 100.0f / x; }
// The value as it is.
inline float toDisplayIdentity(float x) { return x; }

} // namespace zorva
