#pragma once

// The models of the game's ship kinds, one silhouette each, so that a player
// tells at a glance what comes at them and what they are buying: every kind
// of enemy (fighter-sized craft, drones, big ships, each boss) and the
// player's ships. Each is modelled nose toward -z, up +y, in the size its
// entities expect, from two materials, "hull" and "trim" (the player ships
// add their "cockpit"), which each model's own material library colours.
// Every model is closed, so it serves as its own collision hull.

#include <string>
#include <vector>

#include "tools/meshgen/MeshGenerator.h"

namespace grelt::meshgen {

struct ShipModel {
    // The file names under meshes/: NAME.grmesh, its NAME.mesh and NAME.mtl.
    std::string name;
    std::vector<GrmeshPart> parts;
};

// Every ship kind's model, in a fixed order.
std::vector<ShipModel> makeShipModels();

// The shape the Endurance collides as, under its model: the delta with its
// engines, tail fins and canopy that it has always been hit and pushed as,
// so that a new look leaves its fights as they were (the Tornado X keeps
// the small ship's wedge, meshes/ship.grmesh, the same way).
std::vector<GrmeshPart> makeEnduranceHull();

} // namespace grelt::meshgen
