#pragma once

// A level's scenery: the debris shards a broken ship throws, the sky around
// the level and the pictures of glows, lens flares and stars. Everything is
// computed without a random generator, so every run writes the same files.

#include "tools/meshgen/MeshGenerator.h"

namespace grelt::meshgen {

// Debris piece `index` (9 to 20, as the files BD9 to BD20 are named): a
// flattened, twisted shard about one unit across, material "debris"; each
// index has its own proportions.
GrmeshPart makeDebrisShard(int index);

// The inside of a sphere of that radius, seen from its centre: smooth
// normals pointing inward, the picture wrapped once around (u) and from pole
// to pole (v), material "skybox".
GrmeshPart makeSkybox(float radius, int rings, int segments);

// The outside of a sphere of that radius: makeSkybox turned inside out
// (normals pointing away from the centre, triangles wound to face out), of
// the given material. Closed, so it serves as its own collision mesh: the
// shield a ship raises around itself.
GrmeshPart makeShieldSphere(const std::string& material, float radius, int rings, int segments);

// A torus lying in the XY plane around the origin: the tube of radius
// `tube` runs around a circle of radius `radius`, with `around` steps along
// the circle and `across` around the tube; outward normals, u along the
// circle (several times, so the picture keeps its proportions), v around
// the tube. Closed, so it serves as its own collision mesh.
GrmeshPart makeRing(const std::string& material, float radius, float tube, int around, int across);

// Light pictures are white scaled by their strength, alpha alike, so they
// look the same added to the screen or alpha-blended.
// White light fading from the centre to transparent edges: a marker light's
// and the sun's glow.
Picture makeGlowPicture(int size);
// A lens flare's three shapes on transparent: a soft disc, a thin
// halo ring and a hexagon with a brighter rim.
Picture makeLensDiscPicture(int size);
Picture makeLensRingPicture(int size);
Picture makeLensHexagonPicture(int size);
// Rays out of a bright centre.
Picture makeSunRaysPicture(int size);
// A night sky: dark blue with a haze band and fixed white and tinted stars,
// each a small round dot that fades from its middle.
Picture makeStarsPicture(int width, int height);

} // namespace grelt::meshgen
