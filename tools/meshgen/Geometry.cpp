/*
 * Builds mesh parts triangle by triangle: the shapes all end in addTriangle, which appends three
 * fresh vertices of 14 floats (position, normal, texture, tangent, bitangent) and their indices to
 * the given part. The shapes only work out corner points and pass them on counter-clockwise seen
 * from outside, since that order alone decides where a normal points. appendMoved instead copies
 * finished vertices from another part and shifts their indices. Nothing already in a part is
 * changed, so several shapes can be added to one part in turn.
 */
#include "tools/meshgen/Geometry.h"

#include <cmath>
#include <cstdint>
#include <cstddef>

namespace grelt::meshgen {

V3 sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 scaled(V3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A vector of length zero comes back as zero instead of being divided by zero, so a triangle
// without area gets a zero normal and no NaNs.
V3 normalize(V3 v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? V3{v.x / l, v.y / l, v.z / l} : V3{0.0f, 0.0f, 0.0f};
}

// The normal is the cross product of edges a-b and a-c: a (0,0,0), b (1,0,0), c (0,1,0) give
// normal (0,0,1), tangent (1,0,0) and bitangent (0,1,0). The tangent follows edge a-b, whatever
// the texture coordinates are.
void addTriangle(GrmeshPart& part, V3 a, V3 b, V3 c, float ua, float va, float ub, float vb, float uc, float vc) {
    const V3 n = normalize(cross(sub(b, a), sub(c, a)));
    V3 t = normalize(sub(b, a));
    const V3 bt = cross(n, t);
    const V3 p[3] = {a, b, c};
    const float uv[3][2] = {{ua, va}, {ub, vb}, {uc, vc}};
    for (int i = 0; i < 3; ++i) {
        // Taken before the vertex goes in, so it is that vertex's own number. With 16 bits a part
        // can hold at most 65536 vertices, which is 21845 whole triangles.
        part.indices.push_back(static_cast<std::uint16_t>(part.vertices.size() / 14));
        const float v[14] = {p[i].x, p[i].y, p[i].z, n.x, n.y, n.z, uv[i][0], uv[i][1], t.x, t.y, t.z, bt.x, bt.y, bt.z};
        part.vertices.insert(part.vertices.end(), v, v + 14);
    }
}

// The quad is cut along the diagonal a-c, so the four corners should lie in one plane; otherwise
// the halves get different normals.
void addQuad(GrmeshPart& part, V3 a, V3 b, V3 c, V3 d) {
    addTriangle(part, a, b, c, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    addTriangle(part, a, c, d, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
}

void addDeltaHull(GrmeshPart& hull, V3 nose, V3 tailTop, V3 tailBottom, V3 wingLeft, V3 wingRight) {
    addTriangle(hull, nose, tailTop, wingRight, 0.5f, 0.0f, 0.5f, 1.0f, 1.0f, 1.0f);
    addTriangle(hull, nose, wingLeft, tailTop, 0.5f, 0.0f, 0.0f, 1.0f, 0.5f, 1.0f);
    addTriangle(hull, nose, wingRight, tailBottom, 0.5f, 0.0f, 1.0f, 1.0f, 0.5f, 1.0f);
    addTriangle(hull, nose, tailBottom, wingLeft, 0.5f, 0.0f, 0.5f, 1.0f, 0.0f, 1.0f);
    addTriangle(hull, wingRight, tailTop, tailBottom, 1.0f, 0.0f, 0.5f, 0.0f, 0.5f, 1.0f);
    addTriangle(hull, wingLeft, tailBottom, tailTop, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.0f);
}

// The half sizes must be positive: a single negative one swaps two opposite sides and turns the
// faces inward. Six quads make 12 triangles and 36 vertices, none shared, which keeps the edges
// hard.
void addBox(GrmeshPart& part, V3 centre, V3 half) {
    const float x0 = centre.x - half.x, x1 = centre.x + half.x;
    const float y0 = centre.y - half.y, y1 = centre.y + half.y;
    const float z0 = centre.z - half.z, z1 = centre.z + half.z;
    const V3 c[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                     {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    addQuad(part, c[4], c[5], c[6], c[7]);  // +z
    addQuad(part, c[1], c[0], c[3], c[2]);  // -z
    addQuad(part, c[5], c[1], c[2], c[6]);  // +x
    addQuad(part, c[0], c[4], c[7], c[3]);  // -x
    addQuad(part, c[7], c[6], c[2], c[3]);  // +y
    addQuad(part, c[0], c[1], c[5], c[4]);  // -y
}

void addLoft(GrmeshPart& part, const std::vector<Station>& stations, int sides, float turn, float x) {
    // This also keeps the divisors below, sides and stations.size() - 1, above zero.
    if (stations.size() < 2 || sides < 3) return;
    // The half sizes reach to the corners, not to the flat sides: four sides with a turn of pi/4
    // and both halves 1 give corners at 0.707, a square 1.41 wide.
    const auto corner = [&](const Station& s, int k) {
        const float a = turn + 6.2831853f * static_cast<float>(k) / static_cast<float>(sides);
        return V3{x + s.halfWidth * std::cos(a), s.y + s.halfHeight * std::sin(a), s.z};
    };
    const auto isPoint = [](const Station& s) { return s.halfWidth <= 0.0f && s.halfHeight <= 0.0f; };
    for (std::size_t i = 0; i + 1 < stations.size(); ++i) {
        const Station& front = stations[i];
        const Station& back = stations[i + 1];
        // The texture's v goes by station number, not by distance along z: four stations lie at 0,
        // 1/3, 2/3 and 1.
        const float v0 = static_cast<float>(i) / static_cast<float>(stations.size() - 1);
        const float v1 = static_cast<float>(i + 1) / static_cast<float>(stations.size() - 1);
        for (int k = 0; k < sides; ++k) {
            const float u0 = static_cast<float>(k) / static_cast<float>(sides);
            const float u1 = static_cast<float>(k + 1) / static_cast<float>(sides);
            // Each quad is cut along b-d. Where one end is a point, two of its corners coincide
            // and one half has no area, so only the other half is added.
            const V3 a = corner(front, k), b = corner(front, k + 1);
            const V3 c = corner(back, k + 1), d = corner(back, k);
            // The corners run counter-clockwise seen from the tail (+z).
            if (!isPoint(front)) addTriangle(part, a, b, d, u0, v0, u1, v0, u0, v1);
            if (!isPoint(back)) addTriangle(part, b, c, d, u1, v0, u1, v1, u0, v1);
        }
    }
    // Caps: fans from the centre of each end that is not a point.
    const Station& nose = stations.front();
    const Station& tail = stations.back();
    const V3 noseCentre{x, nose.y, nose.z};
    const V3 tailCentre{x, tail.y, tail.z};
    for (int k = 0; k < sides; ++k) {
        // The nose fan takes its corners in the opposite order to the tail's, because it faces -z.
        if (!isPoint(nose)) addTriangle(part, noseCentre, corner(nose, k + 1), corner(nose, k), 0.5f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f);
        if (!isPoint(tail)) addTriangle(part, tailCentre, corner(tail, k), corner(tail, k + 1), 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f);
    }
}

void addPlate(GrmeshPart& part, const std::vector<V3>& outline) {
    // A fan from corner 0, each triangle added in both windings with its own normal: four corners
    // give four triangles, fewer than three give none.
    for (std::size_t i = 1; i + 1 < outline.size(); ++i) {
        addTriangle(part, outline[0], outline[i], outline[i + 1], 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f);
        addTriangle(part, outline[0], outline[i + 1], outline[i], 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    }
}

void addSpike(GrmeshPart& part, V3 base, V3 tip, float half) {
    const V3 axis = normalize(sub(tip, base));
    // A helper nearly parallel to the axis would make the cross product almost zero, so a steep
    // spike uses x instead of y.
    const V3 helper = std::fabs(axis.y) < 0.9f ? V3{0.0f, 1.0f, 0.0f} : V3{1.0f, 0.0f, 0.0f};
    const V3 u = scaled(normalize(cross(axis, helper)), half);
    const V3 w = scaled(normalize(cross(axis, u)), half);
    // The corners lie at distance half from the base, so the square's side is 1.41 times half.
    const V3 corners[4] = {add(base, u), add(base, w), sub(base, u), sub(base, w)};
    for (int k = 0; k < 4; ++k) {
        addTriangle(part, corners[k], corners[(k + 1) % 4], tip, 0.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f);
    }
    addTriangle(part, corners[0], corners[2], corners[1], 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    addTriangle(part, corners[0], corners[3], corners[2], 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
}

void appendMoved(GrmeshPart& part, const GrmeshPart& other, V3 offset, float scale, bool upright) {
    // Read before the loop adds vertices, as the copied indices count from here. The other part
    // must be a different object, since the loop runs to its current size.
    const std::size_t first = part.vertices.size() / 14;
    // A rotation, not a mirroring, so the winding stays valid: (0,1,0) becomes (0,0,1), and x
    // never changes.
    const auto turn = [upright](float& y, float& z) {
        if (!upright) return;
        const float oldY = y;
        y = -z;
        z = oldY;
    };
    for (std::size_t i = 0; i + 14 <= other.vertices.size(); i += 14) {
        float v[14];
        for (std::size_t k = 0; k < 14; ++k) v[k] = other.vertices[i + k];
        v[0] *= scale;
        v[1] *= scale;
        v[2] *= scale;
        turn(v[1], v[2]);   // position
        turn(v[4], v[5]);   // normal
        turn(v[9], v[10]);  // tangent
        turn(v[12], v[13]); // bitangent
        v[0] += offset.x;
        v[1] += offset.y;
        v[2] += offset.z;
        part.vertices.insert(part.vertices.end(), v, v + 14);
    }
    for (const std::uint16_t index : other.indices) {
        part.indices.push_back(static_cast<std::uint16_t>(first + index));
    }
}

} // namespace grelt::meshgen
