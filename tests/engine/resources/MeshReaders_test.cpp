/*
 * Checks what the OBJ and .grmesh readers build from good input and that they answer bad input
 * with a null mesh. OBJ text is written inline or taken from the fixture's cube, while .grmesh
 * bytes come from the mesh generator, so writer and reader are held against each other. Damaged
 * .grmesh files are made from one good file by changing a byte or cutting the end. Parts hold
 * vertices as raw bytes, which the tests view as floats or compare with memcmp.
 */
#include "engine/resources/MeshReaders.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/resources/MemoryDataSource.h"
#include "tests/engine/resources/RenderResourceFixture.h"
#include "tools/meshgen/MeshGenerator.h"

namespace grelt {
namespace {

// For the 14-float layout, floats 0-2 are the position, 3-5 the normal, 6-7 the texcoord, 8-10 the
// tangent and 11-13 the bitangent. The pointer looks into the part's own storage, so the mesh must
// outlive it.
const float* floatsOf(const MeshResourceData::Part& part, std::size_t vertex) {
    return reinterpret_cast<const float*>(part.vertices.getVertex(vertex));
}

// The source is gone when this returns, and callers often pass a temporary vector, so the mesh has
// to hold its own copy of the vertex and index bytes.
std::unique_ptr<MeshResourceData> grmesh(const std::vector<std::uint8_t>& bytes) {
    MemoryDataSource source(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return readGrmesh(source);
}

TEST(MeshReadersTest, ObjCubeIsIndexedIntoTwentyFourCorners) {
    auto data = readObjMesh(test::kObjCube, true);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->parts.size(), 1u);
    const auto& part = *data->parts[0];
    EXPECT_EQ(part.materialName, "crate");
    // Six faces of four corners share no vertex across an edge, because the normals differ: 6 * 4
    // = 24. The 12 triangles still need 12 * 3 = 36 indices.
    EXPECT_EQ(part.vertices.getVerticesCount(), 24u);
    EXPECT_EQ(part.indices.size(), 36u);
    for (std::uint16_t index : part.indices) {
        EXPECT_LT(index, 24u);
    }
}

TEST(MeshReadersTest, WithoutIndexingEveryCornerIsAVertex) {
    auto data = readObjMesh(test::kObjCube, false);
    ASSERT_NE(data, nullptr);
    const auto& part = *data->parts[0];
    EXPECT_EQ(part.vertices.getVerticesCount(), 36u);
    // Unindexed vertices stay in the order of the face lines, so vertex 2 below is the third
    // corner of the first face.
    EXPECT_TRUE(part.indices.empty());
    // Face 0 corner 2 is 7/3/1: position (1, 1, 1), texcoord (1, 1 - 1), normal +z.
    const float* v = floatsOf(part, 2);
    EXPECT_EQ((std::vector<float>(v, v + 8)), (std::vector<float>{1, 1, 1, 0, 0, 1, 1, 0}));
    EXPECT_NEAR(v[8], 1.0f, 1e-5f) << "tangent generated";
}

TEST(MeshReadersTest, TexcoordsFlipVAndBareFacesGetZeroNormals) {
    auto data = readObjMesh("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.25 0.25\nusemtl a\nf 1 2 3\n", false);
    ASSERT_NE(data, nullptr);
    const float* v = floatsOf(*data->parts[0], 1);
    // The file has a texcoord, but the face names none, so the corner keeps (0, 0) and no flip to
    // 1 - v is applied to it.
    EXPECT_EQ((std::vector<float>(v, v + 8)), (std::vector<float>{1, 0, 0, 0, 0, 0, 0, 0}));

    auto uv = readObjMesh("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.25 0.25\nusemtl a\nf 1/1 2/1 3/1\n", false);
    ASSERT_NE(uv, nullptr);
    EXPECT_FLOAT_EQ(floatsOf(*uv->parts[0], 0)[6], 0.25f);
    // The flip: 1 - 0.25 = 0.75, while u stays as written.
    EXPECT_FLOAT_EQ(floatsOf(*uv->parts[0], 0)[7], 0.75f);
}

TEST(MeshReadersTest, OneMaterialNamedTwiceGivesOnePart) {
    // The last face returns to "a", adding its first three corners to the three already there. Its
    // fourth, 4/4/4, lies past the lists, yet the file still reads, so a skipped corner is not
    // range checked.
    auto data = readObjMesh(
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\nusemtl b\nf 1 2 3\nusemtl a\nf 3 2 1 4/4/4\n", false);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->parts.size(), 2u);
    EXPECT_EQ(data->parts[0]->materialName, "a");
    EXPECT_EQ(data->parts[0]->vertices.getVerticesCount(), 6u) << "the quad's fourth corner is skipped";
    EXPECT_EQ(data->parts[1]->vertices.getVerticesCount(), 3u);
}

TEST(MeshReadersTest, FacesOutsideTheListsRefuseTheFile) {
    // Indices count from 1, so two positions allow 1 and 2 only. The last index is larger than 64
    // bits can hold and must not wrap round into a valid one.
    const char* cases[] = {
        "v 0 0 0\nv 1 0 0\nusemtl a\nf 1 2 3\n",             // position past the list
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf -1 -2 -3\n",  // relative indices
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1/2 2/2 3/2\n",  // texcoord past the list
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1//9 2//9 3//9\n",  // normal past the list
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2\n",             // a face cut short
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 x 3\n",           // not a number
        "v 0 0 0\nusemtl a\nf 99999999999999999999 1 1\n",          // overflowing index
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(readObjMesh(text, true), nullptr);
    }
}

TEST(MeshReadersTest, FacesBeforeAnyMaterialGoToAnUnnamedPart) {
    auto data = readObjMesh("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", true);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->parts.size(), 1u);
    EXPECT_EQ(data->parts[0]->materialName, "");
    EXPECT_EQ(data->parts[0]->indices.size(), 3u);
}

TEST(MeshReadersTest, GeneratedGrmeshReadsBackItsParts) {
    const auto ship = meshgen::makeShip();
    auto data = grmesh(meshgen::writeGrmesh(2, ship));
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->parts.size(), ship.size());
    for (std::size_t p = 0; p < ship.size(); ++p) {
        const auto& part = *data->parts[p];
        EXPECT_EQ(part.materialName, ship[p].material);
        EXPECT_EQ(part.indices, ship[p].indices);
        // Fatal on a mismatch, because the memcmp below reads this many bytes from both sides.
        ASSERT_EQ(part.vertices.size(), ship[p].vertices.size() * sizeof(float));
        EXPECT_EQ(std::memcmp(part.vertices.data(), ship[p].vertices.data(), part.vertices.size()), 0);
        EXPECT_EQ(part.vertices.format(), vertexFormatP3N3Tx2Tan3Bitan3());
    }
}

TEST(MeshReadersTest, GrmeshVertexCountFollowsTheFormat) {
    struct Case {
        std::uint16_t format;
        std::size_t floats;
    };
    // Formats 2 and 7 both take 14 floats, a stride of 56 bytes; format 1 takes 9, a stride of 36.
    // Ten vertices are thus 560 or 360 bytes, and the count has to come from the right stride.
    for (const Case c : {Case{1, 9}, Case{2, 14}, Case{7, 14}}) {
        meshgen::GrmeshPart part;
        part.material = "m";
        part.vertices.assign(10 * c.floats, 0.5f);
        auto bytes = meshgen::writeGrmesh(c.format == 1 ? 1 : 2, {part});
        // The writer is handed only 1 or 2, so the format number is put into the header
        // afterwards. This works for 7 because its vertices are as long as those of format 2.
        bytes[6] = static_cast<std::uint8_t>(c.format);
        auto data = grmesh(bytes);
        ASSERT_NE(data, nullptr) << c.format;
        EXPECT_EQ(data->parts[0]->vertices.getVerticesCount(), 10u) << c.format;
        EXPECT_EQ(data->parts[0]->vertices.format().stride, c.floats * 4) << c.format;
    }
    EXPECT_NE(grmesh(meshgen::writeGrmesh(2, {})), nullptr) << "no parts is a valid mesh";
}

TEST(MeshReadersTest, BadOrLyingGrmeshFilesAreRefused) {
    // The unpatched file must read first, or the refusals below would prove nothing. Each patch
    // works on a fresh copy, so the damages do not add up.
    const auto good = meshgen::writeGrmesh(2, {meshgen::makeBox("crate", 1, 1, 1)});
    ASSERT_NE(grmesh(good), nullptr);
    auto patched = [&](std::size_t at, std::uint8_t value) {
        auto bytes = good;
        bytes[at] = value;
        return bytes;
    };
    EXPECT_EQ(grmesh(patched(0, 'X')), nullptr) << "magic";
    EXPECT_EQ(grmesh(patched(4, 2)), nullptr) << "version 2";
    EXPECT_EQ(grmesh(patched(8, 4)), nullptr) << "index size";
    EXPECT_EQ(grmesh(patched(14, 0xFF)), nullptr) << "parts offset past the end";
    // This sets the top byte of the length whose lowest byte the next check sets. 0x7F there makes
    // it more than two thousand million bytes.
    EXPECT_EQ(grmesh(patched(18 + 7, 0x7F)), nullptr) << "vertex bytes past the end";
    // A lowest byte of 1 makes the length odd, and no multiple of 56 is odd.
    EXPECT_EQ(grmesh(patched(18 + 4, 1)), nullptr) << "vertex bytes not a whole vertex";
    auto badIndex = good;
    // The file ends with its indices, low byte first, so this raises the last one to at least
    // 0x7F00, or 32512.
    badIndex[badIndex.size() - 1] = 0x7F;
    EXPECT_EQ(grmesh(badIndex), nullptr) << "index past the vertices";
    // Stops one byte short of the full length, which is the one that must read.
    for (std::size_t length = 0; length < good.size(); ++length) {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(grmesh(cut), nullptr) << length;
    }
}

} // namespace
} // namespace grelt
