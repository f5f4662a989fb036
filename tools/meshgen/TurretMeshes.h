#pragma once

// The turret's two bodies, each its own mesh and its own collision shape.
// Both are modelled in one frame whose origin is the barrel's hinge point,
// which is also where the turret is mounted: the barrel's axis runs through
// it along -z, so the tip lies straight ahead of the barrel's origin, and
// the rack is a block around it, mostly below.

#include "tools/meshgen/MeshGenerator.h"

namespace grelt::meshgen {

// A 1.6 x 0.8 x 1.6 block from y = -0.6 to 0.2, material "turret".
GrmeshPart makeTurretRack();
// A 0.3 x 0.3 bar along the z axis from 0.3 to -2.0 (its tip), material
// "turret".
GrmeshPart makeTurretBarrel();

} // namespace grelt::meshgen
