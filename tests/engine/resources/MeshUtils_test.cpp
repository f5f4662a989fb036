/*
 * Checks the two steps that turn loose triangle corners into an indexed mesh: computing tangent
 * frames and merging equal vertices. Vertices are built by hand as 14 floats and handed over as
 * raw bytes, three in a row making a triangle. Tangents are written in place, while indexing
 * leaves its input alone and fills a separate vertex store and index list.
 */
#include "engine/resources/MeshUtils.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace grelt {
namespace {

using Vertex = std::array<float, kTangentVertexFloats>;

// The normal is +z, and the tangent and bitangent start as 9, which no unit vector can contain, so
// a frame that was not written stands out.
Vertex vertex(float x, float y, float u, float v) {
    return {x, y, 0.0f, 0.0f, 0.0f, 1.0f, u, v, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f};
}

std::uint8_t* bytes(std::vector<Vertex>& vertices) { return reinterpret_cast<std::uint8_t*>(vertices.data()); }

TEST(MeshUtilsTest, TangentsFollowUAndTheSignFlipsTheBitangent) {
    // u grows along +x; v along +y in the first, along -y in the mirrored one.
    std::vector<Vertex> straight = {vertex(0, 0, 0, 0), vertex(1, 0, 1, 0), vertex(0, 1, 0, 1)};
    std::vector<Vertex> mirrored = {vertex(0, 0, 0, 1), vertex(1, 0, 1, 1), vertex(0, 1, 0, 0)};
    computeTangentBasis(bytes(straight), 3);
    computeTangentBasis(bytes(mirrored), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(straight[i][8], 1.0f, 1e-5f);
        EXPECT_NEAR(straight[i][9], 0.0f, 1e-5f);
        // The bitangent is the sign times normal cross tangent: (0, 0, 1) x (1, 0, 0) = (0, 1, 0).
        EXPECT_NEAR(straight[i][12], 1.0f, 1e-5f) << "bitangent (0, 1, 0) for sign +1";
        EXPECT_NEAR(mirrored[i][8], 1.0f, 1e-5f);
        EXPECT_NEAR(mirrored[i][12], -1.0f, 1e-5f) << "bitangent (0, -1, 0) for sign -1";
        EXPECT_NEAR(mirrored[i][11], 0.0f, 1e-5f);
    }
}

TEST(MeshUtilsTest, ATrailingVertexKeepsItsTangentFrame) {
    std::vector<Vertex> vertices = {vertex(0, 0, 0, 0), vertex(1, 0, 1, 0), vertex(0, 1, 0, 1),
                                    vertex(0, 0, 0, 0), vertex(1, 0, 1, 0), vertex(0, 1, 0, 1),
                                    vertex(5, 5, 0, 0)};
    // Seven vertices are two whole triangles and one left over, which must be neither read as a
    // triangle nor written.
    computeTangentBasis(bytes(vertices), vertices.size());
    EXPECT_NEAR(vertices[5][8], 1.0f, 1e-5f);
    for (int f = 8; f < 14; ++f) {
        EXPECT_EQ(vertices[6][f], 9.0f);
    }
}

TEST(MeshUtilsTest, IndexizeKeepsFirstOccurrencesAndOneIndexPerCorner) {
    std::vector<Vertex> vertices = {vertex(0, 0, 0, 0), vertex(1, 0, 1, 0), vertex(0, 1, 0, 1),
                                    vertex(0, 0, 0, 0), vertex(1, 0, 1, 0), vertex(0, 1, 0, 1)};
    VertexData out(vertexFormatP3N3Tx2Tan3Bitan3());
    std::vector<std::uint16_t> indices;
    meshIndexize(bytes(vertices), vertices.size(), out, indices);
    EXPECT_EQ(out.getVerticesCount(), 3u);
    // Vertices 3 to 5 repeat 0 to 2 and so take their indices; the output keeps the order of first
    // occurrence.
    EXPECT_EQ(indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(std::memcmp(out.getVertex(2), vertices[2].data(), kTangentVertexBytes), 0);
}

TEST(MeshUtilsTest, IndexizeComparesBitsNotNumbers) {
    // 0.0f and -0.0f compare equal as numbers but differ in the sign bit, so the middle vertex
    // stays separate.
    std::vector<Vertex> vertices = {vertex(0.0f, 0, 0, 0), vertex(-0.0f, 0, 0, 0), vertex(0.0f, 0, 0, 0)};
    VertexData out(vertexFormatP3N3Tx2Tan3Bitan3());
    std::vector<std::uint16_t> indices;
    meshIndexize(bytes(vertices), vertices.size(), out, indices);
    EXPECT_EQ(out.getVerticesCount(), 2u);
    EXPECT_EQ(indices, (std::vector<std::uint16_t>{0, 1, 0}));
}

} // namespace
} // namespace grelt
