#include "tools/meshgen/TurretMeshes.h"

#include <cstddef>

namespace grelt::meshgen {

namespace {

// Moves every position of a 14-float part (the position comes first).
GrmeshPart shifted(GrmeshPart part, float x, float y, float z) {
    constexpr std::size_t kStride = 14;
    for (std::size_t i = 0; i + 2 < part.vertices.size(); i += kStride) {
        part.vertices[i] += x;
        part.vertices[i + 1] += y;
        part.vertices[i + 2] += z;
    }
    return part;
}

} // namespace

GrmeshPart makeTurretRack() { return shifted(makeBox("turret", 0.8f, 0.4f, 0.8f), 0.0f, -0.2f, 0.0f); }

GrmeshPart makeTurretBarrel() { return shifted(makeBox("turret", 0.15f, 0.15f, 1.15f), 0.0f, 0.0f, -0.85f); }

} // namespace grelt::meshgen
