/*
 * Computes tangent frames for a mesh read and written through the caller's callbacks. Faces become
 * corners and triangles, and bit-identical corners share a weld id. Each triangle corner with a
 * usable mapping then adds its angle-weighted tangent to a cluster of the same weld and
 * handedness. Finally each corner reads its cluster's result, or an arbitrary perpendicular frame,
 * and passes it to the setters. Clusters depend on the order of faces, because the first
 * contribution becomes the seed.
 */
#include "mikktspace.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

struct V3 {
    float x = 0, y = 0, z = 0;
};

V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
bool finite(V3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

// Normalises v; false (and v untouched) when it has no usable length.
bool normalize(V3& v) {
    const float len = std::sqrt(dot(v, v));
    // Written as a negated comparison so that a NaN length is refused too.
    if (!(len > 1e-20f) || !std::isfinite(len)) return false;
    v = v * (1.0f / len);
    return true;
}

// Expects a unit n; another length would remove the wrong amount of the normal component.
V3 projectOnPlane(V3 v, V3 n) { return v - n * dot(n, v); }

// Any unit vector perpendicular to a unit n, stable for every direction.
V3 perpendicular(V3 n) {
    // A unit n with |x| of at least 0.57 has |y| of at most about 0.82, so the chosen axis is
    // never close to parallel with n. For n = (1, 0, 0) the y axis is taken and returned
    // unchanged.
    const V3 axis = std::fabs(n.x) < 0.57f ? V3{1, 0, 0} : V3{0, 1, 0};
    V3 t = projectOnPlane(axis, n);
    if (!normalize(t)) return {1, 0, 0};
    return t;
}

struct Corner {
    int face = 0;
    int vert = 0;
    V3 p, n;
    float uv[2] = {0, 0};
    V3 unitN;     // usable unit normal, always finite
    int weld = 0; // id shared by bit-identical corners
};

struct TriCorner {
    int corner = 0;
    // Stays false for a triangle without a usable mapping, or when the tangent vanishes in the
    // normal's plane; the fields below then keep their defaults.
    bool contributes = false;
    int sign = 1;
    float angle = 0;
    V3 tangent, bitangent; // unit, in the corner normal's plane
    float magS = 0, magT = 0;
    // Index into the cluster list; -1 means no group was found.
    int cluster = -1;
};

struct Cluster {
    // The tangent of the first contributor, never updated, so the angle test does not drift as the
    // sums grow.
    V3 seed;
    int sign = 1;
    V3 tangentSum, bitangentSum;
    float magS = 0, magT = 0;
    int contributions = 0;
};

struct WeldKey {
    uint32_t bits[8];
    // Compares bits, not float values: 0.0 and -0.0 stay apart, while NaNs with the same bits
    // match.
    bool operator==(const WeldKey& o) const { return std::memcmp(bits, o.bits, sizeof bits) == 0; }
};

struct WeldHash {
    size_t operator()(const WeldKey& k) const {
        uint64_t h = 1469598103934665603ull;
        for (uint32_t b : k.bits) {
            h ^= b;
            h *= 1099511628211ull;
        }
        // Folds high bits into the low ones, which also matters where size_t is narrower than 64
        // bits.
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

WeldKey weldKeyOf(const Corner& c) {
    const float values[8] = {c.p.x, c.p.y, c.p.z, c.n.x, c.n.y, c.n.z, c.uv[0], c.uv[1]};
    WeldKey key;
    std::memcpy(key.bits, values, sizeof key.bits);
    return key;
}

float cornerAngle(V3 at, V3 next, V3 prev, V3 n) {
    V3 a = projectOnPlane(next - at, n);
    V3 b = projectOnPlane(prev - at, n);
    if (!normalize(a) || !normalize(b)) return 0.0f;
    float c = dot(a, b);
    // Rounding can push the dot product of two unit vectors just past 1, where acos would give
    // NaN.
    c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
    return std::acos(c);
}

bool generate(const SMikkTSpaceContext* ctx, float thresholdDegrees) {
    if (!ctx || !ctx->m_pInterface) return false;
    const SMikkTSpaceInterface& in = *ctx->m_pInterface;
    if (!in.m_getNumFaces || !in.m_getNumVerticesOfFace || !in.m_getPosition || !in.m_getNormal ||
        !in.m_getTexCoord || (!in.m_setTSpaceBasic && !in.m_setTSpace))
        return false;

    const int faceCount = in.m_getNumFaces(ctx);
    if (faceCount <= 0) return true;

    std::vector<Corner> corners;
    std::vector<int> triangles; // three corner indices each
    for (int f = 0; f < faceCount; ++f) {
        const int nv = in.m_getNumVerticesOfFace(ctx, f);
        // Only triangles and quads are handled; other faces are skipped and get no setter call.
        if (nv != 3 && nv != 4) continue;
        const int base = static_cast<int>(corners.size());
        for (int v = 0; v < nv; ++v) {
            Corner c;
            c.face = f;
            c.vert = v;
            float buf[3] = {0, 0, 0};
            in.m_getPosition(ctx, buf, f, v);
            c.p = {buf[0], buf[1], buf[2]};
            buf[0] = buf[1] = buf[2] = 0;
            in.m_getNormal(ctx, buf, f, v);
            c.n = {buf[0], buf[1], buf[2]};
            in.m_getTexCoord(ctx, c.uv, f, v);
            corners.push_back(c);
        }
        triangles.insert(triangles.end(), {base, base + 1, base + 2});
        // Splits a quad along its 0-2 diagonal: with base 4 the triangles are 4, 5, 6 and 4, 6, 7,
        // so corners 4 and 6 each occur twice.
        if (nv == 4) triangles.insert(triangles.end(), {base, base + 2, base + 3});
    }

    // Weld bit-identical corners; give every corner a usable unit normal.
    std::unordered_map<WeldKey, int, WeldHash> welds;
    welds.reserve(corners.size());
    for (Corner& c : corners) {
        // The map's size before insertion is the next free id; for a key already there emplace
        // inserts nothing and returns the old id. The key uses the normal as supplied, not unitN.
        c.weld = welds.emplace(weldKeyOf(c), static_cast<int>(welds.size())).first->second;
        c.unitN = c.n;
        // Zero marks a missing normal for the next loop, which tells it from a real one by its
        // zero length.
        if (!finite(c.unitN) || !normalize(c.unitN)) c.unitN = {0, 0, 0};
    }
    // Corners without a usable normal borrow their first triangle's plane.
    for (size_t t = 0; t < triangles.size(); t += 3) {
        V3 faceN = cross(corners[triangles[t + 1]].p - corners[triangles[t]].p,
                         corners[triangles[t + 2]].p - corners[triangles[t]].p);
        if (!finite(faceN) || !normalize(faceN)) faceN = {0, 0, 1};
        for (int k = 0; k < 3; ++k) {
            Corner& c = corners[triangles[t + k]];
            if (dot(c.unitN, c.unitN) == 0.0f) c.unitN = faceN;
        }
    }

    std::vector<TriCorner> triCorners(triangles.size());
    for (size_t t = 0; t < triangles.size(); t += 3) {
        const Corner* c[3] = {&corners[triangles[t]], &corners[triangles[t + 1]], &corners[triangles[t + 2]]};
        const V3 e1 = c[1]->p - c[0]->p, e2 = c[2]->p - c[0]->p;
        const float du1 = c[1]->uv[0] - c[0]->uv[0], dv1 = c[1]->uv[1] - c[0]->uv[1];
        const float du2 = c[2]->uv[0] - c[0]->uv[0], dv2 = c[2]->uv[1] - c[0]->uv[1];
        const float det = du1 * dv2 - du2 * dv1;
        const V3 area = cross(e1, e2);
        // The determinant is twice the signed UV area and becomes a divisor below, so near-zero
        // mappings are left out, as are triangles with almost no area in space.
        const bool usable = std::isfinite(det) && std::fabs(det) > 1e-20f && finite(area) && dot(area, area) > 1e-30f;
        V3 faceT, faceB;
        if (usable) {
            const float inv = 1.0f / det;
            // Solves the two edge equations for the directions of growing u and v. With edges (1,
            // 0, 0) and (0, 1, 0) and UV steps (1, 0) and (0, 1), det is 1, faceT is (1, 0, 0) and
            // faceB is (0, 1, 0).
            faceT = (e1 * dv2 - e2 * dv1) * inv;
            faceB = (e2 * du1 - e1 * du2) * inv;
        }
        for (int k = 0; k < 3; ++k) {
            TriCorner& tc = triCorners[t + k];
            tc.corner = triangles[t + k];
            if (!usable || !finite(faceT) || !finite(faceB)) continue;
            const V3 n = c[k]->unitN;
            V3 tp = projectOnPlane(faceT, n), bp = projectOnPlane(faceB, n);
            // Lengths are taken before normalize overwrites the vectors.
            const float magS = std::sqrt(dot(tp, tp)), magT = std::sqrt(dot(bp, bp));
            if (!normalize(tp)) continue;
            if (!normalize(bp)) bp = cross(n, tp);
            tc.contributes = true;
            tc.tangent = tp;
            tc.bitangent = bp;
            tc.magS = magS;
            tc.magT = magT;
            // Handedness: 1 when cross(n, tangent) points along growing v, -1 for a mirrored
            // mapping.
            tc.sign = dot(cross(n, tp), faceB) >= 0.0f ? 1 : -1;
            tc.angle = cornerAngle(c[k]->p, c[(k + 1) % 3]->p, c[(k + 2) % 3]->p, n);
            // A sliver still shows which way the mapping runs; keep a tiny weight.
            if (!(tc.angle > 1e-6f)) tc.angle = 1e-6f;
        }
    }

    // Group tri-corners by (weld, handedness), then by angle within a group.
    const bool splitByAngle = std::isfinite(thresholdDegrees) && thresholdDegrees < 180.0f;
    // Cosine falls as the angle grows, so "within the threshold" becomes "dot at least this": 60
    // degrees gives 0.5. Negative thresholds count as 0.
    const float cosThreshold = std::cos((thresholdDegrees < 0.0f ? 0.0f : thresholdDegrees) * 3.14159265358979f / 180.0f);
    std::unordered_map<int64_t, std::vector<int>> clustersOfKey; // key -> cluster ids, first is the default
    std::vector<Cluster> clusters;
    // Packs both parts without collisions: weld 3 gives 6 for sign 1 and 7 for sign -1.
    auto keyOf = [](int weld, int sign) { return static_cast<int64_t>(weld) * 2 + (sign < 0 ? 1 : 0); };
    for (TriCorner& tc : triCorners) {
        if (!tc.contributes) continue;
        std::vector<int>& ids = clustersOfKey[keyOf(corners[tc.corner].weld, tc.sign)];
        int chosen = -1;
        for (int id : ids) {
            // The first cluster that fits wins, not the nearest one.
            if (!splitByAngle || dot(clusters[id].seed, tc.tangent) >= cosThreshold) {
                chosen = id;
                break;
            }
        }
        if (chosen < 0) {
            chosen = static_cast<int>(clusters.size());
            Cluster cl;
            cl.seed = tc.tangent;
            cl.sign = tc.sign;
            clusters.push_back(cl);
            ids.push_back(chosen);
        }
        // Looked up by index only now, since push_back may have moved the clusters.
        Cluster& cl = clusters[chosen];
        cl.tangentSum = cl.tangentSum + tc.tangent * tc.angle;
        cl.bitangentSum = cl.bitangentSum + tc.bitangent * tc.angle;
        cl.magS += tc.magS;
        cl.magT += tc.magT;
        ++cl.contributions;
        tc.cluster = chosen;
    }
    // Non-contributing corners follow a group at the same weld when one exists.
    for (TriCorner& tc : triCorners) {
        if (tc.contributes) continue;
        const int weld = corners[tc.corner].weld;
        // Prefers the unmirrored group when the weld has both.
        for (int sign : {1, -1}) {
            auto it = clustersOfKey.find(keyOf(weld, sign));
            if (it != clustersOfKey.end()) {
                tc.cluster = it->second.front();
                break;
            }
        }
    }

    // Every input corner takes the result of its first tri-corner.
    std::vector<int> clusterOfCorner(corners.size(), -2);
    for (const TriCorner& tc : triCorners) {
        // -2 means not seen yet, distinct from -1 for no group, so a quad corner shared by both
        // triangles keeps the first one's answer even if that is -1.
        if (clusterOfCorner[tc.corner] == -2) clusterOfCorner[tc.corner] = tc.cluster;
    }

    // Results are computed once per cluster so welded corners get identical bits.
    struct Result {
        V3 t, b;
        float sign = 1, magS = 0, magT = 0;
    };
    std::vector<Result> results(clusters.size());
    std::vector<bool> resolved(clusters.size(), false);
    for (size_t ci = 0; ci < corners.size(); ++ci) {
        const Corner& c = corners[ci];
        const int cl = clusterOfCorner[ci];
        Result r;
        if (cl >= 0 && resolved[cl]) {
            r = results[cl];
        } else {
            const V3 n = c.unitN;
            bool ok = false;
            if (cl >= 0) {
                const Cluster& k = clusters[cl];
                r.t = projectOnPlane(k.tangentSum, n);
                ok = normalize(r.t);
                if (ok) {
                    r.sign = static_cast<float>(k.sign);
                    r.b = projectOnPlane(k.bitangentSum, n);
                    // Removes the part along the tangent so that the pair is orthogonal.
                    r.b = r.b - r.t * dot(r.t, r.b);
                    if (!normalize(r.b)) r.b = cross(n, r.t) * r.sign;
                    // Magnitudes are plain averages, unlike the angle-weighted directions; a
                    // cluster always has at least one contribution, so the divisor is not zero.
                    r.magS = k.magS / static_cast<float>(k.contributions);
                    r.magT = k.magT / static_cast<float>(k.contributions);
                    if (!std::isfinite(r.magS)) r.magS = 1.0f;
                    if (!std::isfinite(r.magT)) r.magT = 1.0f;
                }
            }
            // Reached without a cluster, or when opposing tangents cancel out in the sum.
            if (!ok) {
                r.t = perpendicular(n);
                r.sign = 1.0f;
                r.b = cross(n, r.t);
                r.magS = r.magT = 1.0f;
            }
            if (cl >= 0) {
                results[cl] = r;
                resolved[cl] = true;
            }
        }
        const float t[3] = {r.t.x, r.t.y, r.t.z};
        // Both setters are called when both are supplied.
        if (in.m_setTSpaceBasic) in.m_setTSpaceBasic(ctx, t, r.sign, c.face, c.vert);
        if (in.m_setTSpace) {
            const float b[3] = {r.b.x, r.b.y, r.b.z};
            in.m_setTSpace(ctx, t, b, r.magS, r.magT, r.sign > 0.0f ? 1 : 0, c.face, c.vert);
        }
    }
    return true;
}

} // namespace

// At 180 degrees splitting by angle is off, leaving one cluster per weld and handedness.
extern "C" tbool genTangSpaceDefault(const SMikkTSpaceContext* context) { return genTangSpace(context, 180.0f); }

extern "C" tbool genTangSpace(const SMikkTSpaceContext* context, float angularThresholdDegrees) {
    // Running out of memory is reported as 0 instead of letting the exception leave a C function.
    try {
        return generate(context, angularThresholdDegrees) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
