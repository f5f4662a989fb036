#include "mikktspace.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace {

struct Vertex {
    std::array<float, 3> p;
    std::array<float, 3> n;
    std::array<float, 2> uv;
};

// A triangle list (face f = vertices 3f..3f+2) with one output slot per vertex.
struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<std::array<float, 3>> tangent;
    std::vector<float> sign;
    std::vector<int> writes;

    explicit Mesh(std::vector<Vertex> v)
        : vertices(std::move(v)), tangent(vertices.size(), {9, 9, 9}), sign(vertices.size(), 0),
          writes(vertices.size(), 0) {}
};

Mesh& meshOf(const SMikkTSpaceContext* c) { return *static_cast<Mesh*>(c->m_pUserData); }

SMikkTSpaceInterface makeInterface() {
    SMikkTSpaceInterface in{};
    in.m_getNumFaces = [](const SMikkTSpaceContext* c) { return static_cast<int>(meshOf(c).vertices.size() / 3); };
    in.m_getNumVerticesOfFace = [](const SMikkTSpaceContext*, int) { return 3; };
    in.m_getPosition = [](const SMikkTSpaceContext* c, float out[3], int f, int v) {
        std::memcpy(out, meshOf(c).vertices[3 * f + v].p.data(), 3 * sizeof(float));
    };
    in.m_getNormal = [](const SMikkTSpaceContext* c, float out[3], int f, int v) {
        std::memcpy(out, meshOf(c).vertices[3 * f + v].n.data(), 3 * sizeof(float));
    };
    in.m_getTexCoord = [](const SMikkTSpaceContext* c, float out[2], int f, int v) {
        std::memcpy(out, meshOf(c).vertices[3 * f + v].uv.data(), 2 * sizeof(float));
    };
    in.m_setTSpaceBasic = [](const SMikkTSpaceContext* c, const float t[3], float s, int f, int v) {
        Mesh& m = meshOf(c);
        m.tangent[3 * f + v] = {t[0], t[1], t[2]};
        m.sign[3 * f + v] = s;
        ++m.writes[3 * f + v];
    };
    return in;
}

bool generate(Mesh& mesh) {
    SMikkTSpaceInterface in = makeInterface();
    SMikkTSpaceContext ctx{&in, &mesh};
    return genTangSpaceDefault(&ctx) != 0;
}

constexpr std::array<float, 3> kUp{0, 0, 1};

// Unit square in the xy plane, two triangles, uv = (x, y) unless mirrored in u.
std::vector<Vertex> quad(bool mirrorU, float x0 = 0) {
    auto v = [&](float x, float y) { return Vertex{{x0 + x, y, 0}, kUp, {mirrorU ? -x : x, y}}; };
    return {v(0, 0), v(1, 0), v(1, 1), v(0, 0), v(1, 1), v(0, 1)};
}

void expectNear(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-5f) << "component " << i;
}

TEST(MikkTSpace, FlatQuadTangentFollowsU) {
    Mesh mesh(quad(false));
    ASSERT_TRUE(generate(mesh));
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        EXPECT_EQ(mesh.writes[i], 1);
        expectNear(mesh.tangent[i], {1, 0, 0});
        EXPECT_EQ(mesh.sign[i], 1.0f);
    }
}

TEST(MikkTSpace, TangentTableByMapping) {
    struct Case {
        const char* name;
        std::array<float, 2> uv[3];
        std::array<float, 3> tangent;
        float sign;
    };
    // Triangle (0,0,0) (1,0,0) (0,1,0) with normal +z under different mappings.
    const Case cases[] = {
        {"identity", {{0, 0}, {1, 0}, {0, 1}}, {1, 0, 0}, 1},
        {"u along y", {{0, 0}, {0, 1}, {1, 0}}, {0, 1, 0}, -1},
        {"mirrored u", {{0, 0}, {-1, 0}, {0, 1}}, {-1, 0, 0}, -1},
        {"mirrored v", {{0, 0}, {1, 0}, {0, -1}}, {1, 0, 0}, -1},
        {"rotated 180", {{0, 0}, {-1, 0}, {0, -1}}, {-1, 0, 0}, 1},
        {"scaled u", {{0, 0}, {4, 0}, {0, 1}}, {1, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh({{{0, 0, 0}, kUp, c.uv[0]}, {{1, 0, 0}, kUp, c.uv[1]}, {{0, 1, 0}, kUp, c.uv[2]}});
        ASSERT_TRUE(generate(mesh));
        for (int i = 0; i < 3; ++i) {
            expectNear(mesh.tangent[i], c.tangent);
            EXPECT_EQ(mesh.sign[i], c.sign);
        }
    }
}

TEST(MikkTSpace, TangentIsProjectedIntoTheNormalPlane) {
    // Normals tilted off the face plane: the tangent must stay unit length and perpendicular to them.
    const float s = std::sqrt(0.5f);
    const std::array<float, 3> n{s, 0, s};
    Mesh mesh({{{0, 0, 0}, n, {0, 0}}, {{1, 0, 0}, n, {1, 0}}, {{0, 1, 0}, n, {0, 1}}});
    ASSERT_TRUE(generate(mesh));
    for (int i = 0; i < 3; ++i) {
        const auto& t = mesh.tangent[i];
        EXPECT_NEAR(t[0] * t[0] + t[1] * t[1] + t[2] * t[2], 1.0f, 1e-5f);
        EXPECT_NEAR(t[0] * n[0] + t[1] * n[1] + t[2] * n[2], 0.0f, 1e-5f);
        expectNear(t, {s, 0, -s});
    }
}

TEST(MikkTSpace, MirroredHalfSplitsSharedCorners) {
    // Two quads side by side sharing the edge x = 1; the right one mirrors u around that edge, so the
    // shared corners have equal position, normal and uv but opposite handedness.
    auto v = [](float x, float y, float u) { return Vertex{{x, y, 0}, kUp, {u, y}}; };
    Mesh mesh({v(0, 0, 0), v(1, 0, 1), v(1, 1, 1), v(0, 0, 0), v(1, 1, 1), v(0, 1, 0),
               v(1, 0, 1), v(2, 0, 0), v(2, 1, 0), v(1, 0, 1), v(2, 1, 0), v(1, 1, 1)});
    ASSERT_TRUE(generate(mesh));
    for (int i = 0; i < 6; ++i) {
        expectNear(mesh.tangent[i], {1, 0, 0});
        EXPECT_EQ(mesh.sign[i], 1.0f);
    }
    for (int i = 6; i < 12; ++i) {
        expectNear(mesh.tangent[i], {-1, 0, 0});
        EXPECT_EQ(mesh.sign[i], -1.0f);
    }
}

TEST(MikkTSpace, SharedCornersGetBitIdenticalResults) {
    // A bent strip: two triangles meeting at an angle with shared smooth normals at the hinge.
    const float s = std::sqrt(0.5f);
    const std::array<float, 3> hinge{0, -s, s};
    Mesh mesh({{{0, 0, 0}, hinge, {0, 0.5f}}, {{1, 0, 0}, hinge, {1, 0.5f}}, {{0, -1, 0}, kUp, {0, 0}},
               {{1, 0, 0}, hinge, {1, 0.5f}}, {{0, 0, 0}, hinge, {0, 0.5f}}, {{1, 0, 1}, {0, -1, 0}, {1, 1}}});
    ASSERT_TRUE(generate(mesh));
    // Vertex 0 and 4 are the same corner, as are 1 and 3.
    EXPECT_EQ(std::memcmp(mesh.tangent[0].data(), mesh.tangent[4].data(), sizeof(float) * 3), 0);
    EXPECT_EQ(std::memcmp(mesh.tangent[1].data(), mesh.tangent[3].data(), sizeof(float) * 3), 0);
    EXPECT_EQ(mesh.sign[0], mesh.sign[4]);
    EXPECT_EQ(mesh.sign[1], mesh.sign[3]);
    for (int i = 0; i < 6; ++i) {
        const auto& t = mesh.tangent[i];
        const auto& n = mesh.vertices[i].n;
        EXPECT_NEAR(t[0] * n[0] + t[1] * n[1] + t[2] * n[2], 0.0f, 1e-5f);
    }
}

TEST(MikkTSpace, DegenerateInputGivesFiniteUnitOutput) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<Vertex> tri;
    };
    const Case cases[] = {
        {"all uv equal", {{{0, 0, 0}, kUp, {0.5f, 0.5f}}, {{1, 0, 0}, kUp, {0.5f, 0.5f}}, {{0, 1, 0}, kUp, {0.5f, 0.5f}}}},
        {"collinear uv", {{{0, 0, 0}, kUp, {0, 0}}, {{1, 0, 0}, kUp, {1, 1}}, {{0, 1, 0}, kUp, {2, 2}}}},
        {"zero area", {{{1, 1, 1}, kUp, {0, 0}}, {{1, 1, 1}, kUp, {1, 0}}, {{1, 1, 1}, kUp, {0, 1}}}},
        {"zero normal", {{{0, 0, 0}, {0, 0, 0}, {0, 0}}, {{1, 0, 0}, {0, 0, 0}, {1, 0}}, {{0, 1, 0}, {0, 0, 0}, {0, 1}}}},
        {"nan position", {{{nan, 0, 0}, kUp, {0, 0}}, {{1, 0, 0}, kUp, {1, 0}}, {{0, 1, 0}, kUp, {0, 1}}}},
        {"inf uv", {{{0, 0, 0}, kUp, {inf, 0}}, {{1, 0, 0}, kUp, {1, 0}}, {{0, 1, 0}, kUp, {0, 1}}}},
        {"nan normal", {{{0, 0, 0}, {nan, nan, nan}, {0, 0}}, {{1, 0, 0}, kUp, {1, 0}}, {{0, 1, 0}, kUp, {0, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh(c.tri);
        ASSERT_TRUE(generate(mesh));
        for (int i = 0; i < 3; ++i) {
            const auto& t = mesh.tangent[i];
            ASSERT_TRUE(std::isfinite(t[0]) && std::isfinite(t[1]) && std::isfinite(t[2]));
            EXPECT_NEAR(t[0] * t[0] + t[1] * t[1] + t[2] * t[2], 1.0f, 1e-5f);
            EXPECT_TRUE(mesh.sign[i] == 1.0f || mesh.sign[i] == -1.0f);
        }
    }
}

TEST(MikkTSpace, DegenerateTriangleTakesItsNeighboursTangent) {
    // The third triangle has no uv extent but shares corner 0 with a good triangle.
    Mesh mesh({{{0, 0, 0}, kUp, {0, 0}}, {{1, 0, 0}, kUp, {1, 0}}, {{0, 1, 0}, kUp, {0, 1}},
               {{0, 0, 0}, kUp, {0, 0}}, {{-1, 0, 0}, kUp, {0, 0}}, {{0, -1, 0}, kUp, {0, 0}}});
    ASSERT_TRUE(generate(mesh));
    expectNear(mesh.tangent[3], {1, 0, 0});
    EXPECT_EQ(mesh.sign[3], 1.0f);
}

TEST(MikkTSpace, TrailingVerticesAreNotWritten) {
    std::vector<Vertex> v = quad(false);
    v.push_back({{5, 5, 5}, kUp, {0, 0}});
    Mesh mesh(v);
    ASSERT_TRUE(generate(mesh));
    EXPECT_EQ(mesh.writes[6], 0);
    EXPECT_EQ(mesh.tangent[6][0], 9.0f);
}

TEST(MikkTSpace, QuadFacesAreSplitIntoTwoTriangles) {
    struct QuadMesh {
        Vertex v[4];
        float tangent[4][3];
        float sign[4];
    } q{{{{0, 0, 0}, kUp, {0, 0}}, {{0, 1, 0}, kUp, {0, 1}}, {{1, 1, 0}, kUp, {1, 1}}, {{1, 0, 0}, kUp, {1, 0}}}, {}, {}};
    SMikkTSpaceInterface in{};
    in.m_getNumFaces = [](const SMikkTSpaceContext*) { return 1; };
    in.m_getNumVerticesOfFace = [](const SMikkTSpaceContext*, int) { return 4; };
    in.m_getPosition = [](const SMikkTSpaceContext* c, float o[3], int, int v) {
        std::memcpy(o, static_cast<QuadMesh*>(c->m_pUserData)->v[v].p.data(), 12);
    };
    in.m_getNormal = [](const SMikkTSpaceContext* c, float o[3], int, int v) {
        std::memcpy(o, static_cast<QuadMesh*>(c->m_pUserData)->v[v].n.data(), 12);
    };
    in.m_getTexCoord = [](const SMikkTSpaceContext* c, float o[2], int, int v) {
        std::memcpy(o, static_cast<QuadMesh*>(c->m_pUserData)->v[v].uv.data(), 8);
    };
    in.m_setTSpaceBasic = [](const SMikkTSpaceContext* c, const float t[3], float s, int, int v) {
        auto& m = *static_cast<QuadMesh*>(c->m_pUserData);
        std::memcpy(m.tangent[v], t, 12);
        m.sign[v] = s;
    };
    SMikkTSpaceContext ctx{&in, &q};
    ASSERT_TRUE(genTangSpaceDefault(&ctx));
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(q.tangent[i][0], 1.0f, 1e-5f);
        EXPECT_NEAR(q.tangent[i][1], 0.0f, 1e-5f);
        EXPECT_EQ(q.sign[i], 1.0f);
    }
}

TEST(MikkTSpace, AngularThresholdSeparatesDivergingTangents) {
    // Corner 0 shared by two same-handed triangles whose u directions differ by 90 degrees.
    const std::vector<Vertex> tris{{{0, 0, 0}, kUp, {0, 0}}, {{1, 0, 0}, kUp, {1, 0}}, {{0, 1, 0}, kUp, {0, 1}},
                                   {{0, 0, 0}, kUp, {0, 0}}, {{-1, 0, 0}, kUp, {0, -1}}, {{0, -1, 0}, kUp, {1, 0}}};
    Mesh smooth(tris), split(tris);
    SMikkTSpaceInterface in = makeInterface();
    SMikkTSpaceContext a{&in, &smooth}, b{&in, &split};
    ASSERT_TRUE(genTangSpace(&a, 180.0f));
    ASSERT_TRUE(genTangSpace(&b, 45.0f));
    EXPECT_EQ(smooth.sign[0], smooth.sign[3]);
    EXPECT_EQ(std::memcmp(smooth.tangent[0].data(), smooth.tangent[3].data(), 12), 0);
    expectNear(split.tangent[0], {1, 0, 0});
    expectNear(split.tangent[3], {0, -1, 0});
}

TEST(MikkTSpace, MissingCallbacksFailWithoutWriting) {
    Mesh mesh(quad(false));
    SMikkTSpaceInterface in = makeInterface();
    in.m_getTexCoord = nullptr;
    SMikkTSpaceContext ctx{&in, &mesh};
    EXPECT_FALSE(genTangSpaceDefault(&ctx));
    EXPECT_FALSE(genTangSpaceDefault(nullptr));
    SMikkTSpaceContext noInterface{nullptr, &mesh};
    EXPECT_FALSE(genTangSpaceDefault(&noInterface));
    for (int w : mesh.writes) EXPECT_EQ(w, 0);
}

TEST(MikkTSpace, ConcurrentRunsMatchASerialRun) {
    // A wavy grid large enough that two threads overlap in time.
    std::vector<Vertex> grid;
    const int n = 40;
    auto vert = [&](int i, int j) {
        const float x = i / float(n), y = j / float(n);
        const float z = 0.1f * std::sin(6 * x) * std::cos(5 * y);
        return Vertex{{x, y, z}, {-0.6f * std::cos(6 * x) * std::cos(5 * y), 0.5f * std::sin(6 * x) * std::sin(5 * y), 1}, {x, y * (i < n / 2 ? 1.f : -1.f)}};
    };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            grid.insert(grid.end(), {vert(i, j), vert(i + 1, j), vert(i + 1, j + 1)});
            grid.insert(grid.end(), {vert(i, j), vert(i + 1, j + 1), vert(i, j + 1)});
        }
    Mesh reference(grid);
    ASSERT_TRUE(generate(reference));
    Mesh a(grid), b(grid);
    bool okA = false, okB = false;
    std::thread ta([&] { okA = generate(a); });
    std::thread tb([&] { okB = generate(b); });
    ta.join();
    tb.join();
    ASSERT_TRUE(okA && okB);
    for (Mesh* m : {&a, &b}) {
        EXPECT_EQ(std::memcmp(m->tangent.data(), reference.tangent.data(), reference.tangent.size() * 12), 0);
        EXPECT_EQ(m->sign, reference.sign);
    }
}

} // namespace
