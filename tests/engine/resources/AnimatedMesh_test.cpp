/*
 * Feeds XML text to readAnimatedMeshDump and checks the nodes, keyframes and vertex parts that
 * come back, without files or a resource system. The helpers build the text: dump() supplies the
 * document around three fragments, kTriangle is one valid mesh, and keys() makes the body of an
 * animation channel. The tests cover a full node tree, the vertex layout of a part, and damaged or
 * hostile input. The last group matters most for safety, since node mesh references and face
 * indices are later used to reach into buffers.
 */
#include "engine/resources/AnimatedMesh.h"

#include <gtest/gtest.h>

namespace grelt {
namespace {

// Nodes go straight under Scene, beside the mesh and animation lists. An empty argument leaves its
// section without entries.
std::string dump(const std::string& nodes, const std::string& meshes, const std::string& animations) {
    return "<?xml version=\"1.0\"?><ASSIMP><Scene>" + nodes + "<MeshList>" + meshes + "</MeshList><AnimationList>" +
           animations + "</AnimationList></Scene></ASSIMP>";
}

// The first texture coordinate has 0.25 as its second number so that a vertical flip shows up as
// 0.75. No material is given, yet the part is expected to carry a material name.
const std::string kTriangle = R"(<Mesh><Positions num="3" num_components="3">0 0 0 1 0 0 0 1 0</Positions>
    <Normals num="3">0 0 1 0 0 1 0 0 1</Normals>
    <TextureCoords num="3" num_components="2">0 0.25 1 0 0 1</TextureCoords>
    <FaceList num="1"><Face num="3">0 1 2</Face></FaceList></Mesh>)";

// Position key i is (i, 0, 0), so a keyframe's position tells which key it came from. The two
// counts are separate to allow channels of uneven length.
std::string keys(int positions, int rotations) {
    std::string out = "<PositionKeyList>";
    for (int i = 0; i < positions; ++i) out += "<PositionKey>" + std::to_string(i) + " 0 0</PositionKey>";
    out += "</PositionKeyList><RotationKeyList>";
    for (int i = 0; i < rotations; ++i) out += "<RotationKey>0 0 1 0</RotationKey>";
    return out + "</RotationKeyList>";
}

TEST(AnimatedMeshTest, NodeTreeWithTransformsMeshRefsAndKeyframes) {
    const std::string xml = dump(
        R"(<Node name="root"><Matrix4>1 0 0 5  0 1 0 6  0 0 1 7  0 0 0 1</Matrix4><NodeList>
              <Node name="a"><Matrix4>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</Matrix4><MeshRefs>2 3</MeshRefs></Node>
              <Node name="b"><Matrix4>1 0 0 0 0 1</Matrix4>
                <NodeList><Node name="c"><MeshRefs>0</MeshRefs></Node></NodeList></Node>
           </NodeList></Node>)",
        kTriangle + kTriangle + kTriangle,
        "<Animation><NodeAnimList><NodeAnim node=\"b\">" + keys(10, 4) +
            "</NodeAnim><NodeAnim node=\"c\">" + keys(1, 1) + "</NodeAnim><NodeAnim node=\"c\">" + keys(2, 3) +
            "</NodeAnim></NodeAnimList></Animation>"
            "<Animation><NodeAnimList><NodeAnim node=\"a\">" + keys(5, 5) + "</NodeAnim></NodeAnimList></Animation>");
    AnimatedMeshResourceData data = readAnimatedMeshDump(xml);
    ASSERT_EQ(data.parts.size(), 3u);
    ASSERT_NE(data.root, nullptr);
    EXPECT_EQ(data.root->name, "root");
    // glm indexes a matrix by column while the dump lists it by row, so column 3 collects every
    // fourth number: 5, 6, 7 and 1.
    EXPECT_EQ(data.root->transform[3], glm::vec4(5, 6, 7, 1)) << "translation from the 4th, 8th and 12th numbers";
    EXPECT_EQ(data.root->meshIndex, -1);
    ASSERT_EQ(data.root->children.size(), 2u);
    const AnimatedMeshNode& a = *data.root->children[0];
    EXPECT_EQ(a.meshIndex, 2) << "only the first MeshRefs integer";
    EXPECT_TRUE(a.keyframes.empty()) << "the second animation is ignored";
    const AnimatedMeshNode& b = *data.root->children[1];
    // The matrix of b stops after six numbers. Column 2 would take the 3rd, 7th, 11th and 15th,
    // and an identity default would have left a 1 in it.
    EXPECT_EQ(b.transform[2], glm::vec4(0.0f)) << "numbers that cannot be read are 0";
    // Ten position keys against four rotation keys give ten keyframes: the longer list sets the
    // count. Index 3 is the last with a rotation key and index 4 the first without.
    ASSERT_EQ(b.keyframes.size(), 10u);
    EXPECT_EQ(b.keyframes[9].position, glm::vec3(9, 0, 0));
    // The glm constructor takes w first, so this is z = 1 and w = 0, matching the key text "0 0 1
    // 0".
    EXPECT_EQ(b.keyframes[3].orientation, glm::quat(0, 0, 0, 1)) << "x y z w read as (x, y, z, w)";
    EXPECT_EQ(b.keyframes[4].orientation, glm::quat(1, 0, 0, 0)) << "identity past the rotation keys";
    ASSERT_EQ(b.children.size(), 1u);
    // Node c has two channels, keys(1, 1) and then keys(2, 3). Three keyframes show that the
    // second won, and keyframe 2 has no position key, so its position is zero.
    EXPECT_EQ(b.children[0]->keyframes.size(), 3u) << "a later channel replaces an earlier one";
    EXPECT_EQ(b.children[0]->keyframes[2].position, glm::vec3(0.0f));
}

TEST(AnimatedMeshTest, PartsReadPositionsNormalsAndFlippedTexcoords) {
    AnimatedMeshResourceData data = readAnimatedMeshDump(dump("", kTriangle, ""));
    ASSERT_EQ(data.parts.size(), 1u);
    const auto& part = *data.parts[0];
    EXPECT_EQ(part.materialName, "02___Default");
    EXPECT_EQ(part.indices, (std::vector<std::uint16_t>{0, 1, 2}));
    ASSERT_EQ(part.vertices.getVerticesCount(), 3u);
    const auto* v = reinterpret_cast<const float*>(part.vertices.getVertex(0));
    // A vertex starts with eight floats: position, normal, then texture coordinate, whose second
    // value is 1 - 0.25 = 0.75.
    EXPECT_EQ((std::vector<float>(v, v + 8)), (std::vector<float>{0, 0, 0, 0, 0, 1, 0, 0.75f}));
    // From vertex 0 to vertex 1 both x and u go from 0 to 1, so the tangent's x, the ninth float,
    // should be close to 1.
    EXPECT_GT(v[8], 0.9f) << "tangents generated along u";
    EXPECT_EQ(data.root, nullptr);
}

TEST(AnimatedMeshTest, BadDumpsGiveEmptyOrSafeData) {
    EXPECT_TRUE(readAnimatedMeshDump("<ASSIMP><Scene><MeshList>").parts.empty()) << "does not parse";
    EXPECT_TRUE(readAnimatedMeshDump("").parts.empty());
    EXPECT_EQ(readAnimatedMeshDump("<other/>").root, nullptr);

    // A mesh reference past the parts and faces past the vertices would
    // make drawing read outside the buffers.
    AnimatedMeshResourceData data = readAnimatedMeshDump(
        dump(R"(<Node name="r"><MeshRefs>7</MeshRefs></Node>)",
             R"(<Mesh><Positions num="3">0 0 0 1 0 0 0 1 0</Positions><FaceList><Face>0 1 9</Face></FaceList></Mesh>
                <Mesh><Positions num="4000000000">0 0 0</Positions></Mesh>)",
             ""));
    ASSERT_EQ(data.parts.size(), 2u);
    // Index 9 does not exist among three vertices, so the whole face is dropped while the part
    // keeps its vertices.
    EXPECT_TRUE(data.parts[0]->indices.empty());
    EXPECT_EQ(data.parts[0]->vertices.getVerticesCount(), 3u);
    // The vertex count follows the three numbers present, not the declared num, so a huge num
    // cannot force a huge buffer.
    EXPECT_EQ(data.parts[1]->vertices.getVerticesCount(), 1u);
    EXPECT_EQ(data.root->meshIndex, -1);

    // The root is at depth 0, so a tree cut at kMaxNodeDepth has one more level than that. The
    // check needs the limit to stay well below the 1000 nodes nested here.
    std::string deep;
    for (int i = 0; i < 1000; ++i) deep += "<Node><NodeList>";
    for (int i = 0; i < 1000; ++i) deep += "</NodeList></Node>";
    AnimatedMeshResourceData deepData = readAnimatedMeshDump(dump(deep, "", ""));
    int depth = 0;
    for (const AnimatedMeshNode* n = deepData.root.get(); n != nullptr;
         n = n->children.empty() ? nullptr : n->children[0].get()) {
        ++depth;
    }
    EXPECT_EQ(depth, kMaxNodeDepth + 1);
}

} // namespace
} // namespace grelt
