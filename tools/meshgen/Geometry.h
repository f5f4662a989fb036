#pragma once

// The few building blocks the generated meshes are made of: a 3D point, flat
// triangles and quads with their normals and tangents, and whole closed
// shapes (a delta hull, a box, a lofted hull, a flat plate, a spike).

#include <vector>

#include "tools/meshgen/MeshGenerator.h"

namespace grelt::meshgen {

struct V3 {
    float x, y, z;
};

V3 sub(V3 a, V3 b);
V3 add(V3 a, V3 b);
V3 scaled(V3 v, float s);
V3 cross(V3 a, V3 b);
V3 normalize(V3 v);

// Appends a flat triangle (counter-clockwise seen from outside).
void addTriangle(GrmeshPart& part, V3 a, V3 b, V3 c, float ua, float va, float ub, float vb, float uc, float vc);
// a b c d counter-clockwise; texture (0,1) (1,1) (1,0) (0,0).
void addQuad(GrmeshPart& part, V3 a, V3 b, V3 c, V3 d);

// A closed delta hull facing out: four faces from the nose to the wing tips
// and the tail's top and bottom edge, and the two faces of the tail.
void addDeltaHull(GrmeshPart& hull, V3 nose, V3 tailTop, V3 tailBottom, V3 wingLeft, V3 wingRight);

// A closed axis-aligned box around the centre.
void addBox(GrmeshPart& part, V3 centre, V3 half);

// One cross-section of a lofted hull at z: a regular polygon of half sizes
// (halfWidth, halfHeight) around (0, y); a section of size 0 is a point.
struct Station {
    float z = 0.0f;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    float y = 0.0f;
};
// A closed hull through the stations (from the nose, lowest z, to the tail),
// each a polygon of `sides` corners, the first at `turn` radians from +x;
// the ends are capped. Shifted sideways by x.
void addLoft(GrmeshPart& part, const std::vector<Station>& stations, int sides, float turn, float x = 0.0f);

// A flat plate seen from both sides (a wing, a fin): the outline's corners
// in order, a convex polygon.
void addPlate(GrmeshPart& part, const std::vector<V3>& outline);

// A four-sided spike from the base centre to the tip, its base a square of
// half size `half` across the spike.
void addSpike(GrmeshPart& part, V3 base, V3 tip, float half);

// Appends the other part's triangles to the part, each point scaled, then,
// with `upright`, turned a quarter about x (y becomes z: a ring lying in the
// XY plane comes to lie flat in XZ), then moved by the offset.
void appendMoved(GrmeshPart& part, const GrmeshPart& other, V3 offset, float scale = 1.0f, bool upright = false);

} // namespace grelt::meshgen
