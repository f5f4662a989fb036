/*
 * Turns the text of an XML scene dump into vertex and index parts plus a tree of nodes with key
 * frames. The parts are built first, because the node tree is checked against their number; the
 * animation channels are read last and copied into the finished tree by node name. Number lists go
 * through one small cursor over the element's text, which stays valid only while the parsed
 * document lives. Missing elements come back from pugixml as null nodes, whose loops run zero
 * times, so an incomplete dump yields fewer parts or no root.
 */
#include "engine/resources/AnimatedMesh.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <sstream>

#include <pugixml.hpp>

#include "engine/resources/MeshUtils.h"

namespace grelt {

namespace {

// Numbers of an element's text, read one after another; parsing stops at
// the first word that is not a number.
class Numbers {
public:
    explicit Numbers(const char* text) : at_(text) {}
    // strtof skips leading white space and leaves end at the start when no number follows. The
    // cursor then stays put, so later calls fail at the same word, and out holds 0.
    bool nextFloat(float& out) {
        char* end = nullptr;
        out = std::strtof(at_, &end);
        if (end == at_) {
            return false;
        }
        at_ = end;
        return true;
    }
    bool nextLong(long& out) {
        char* end = nullptr;
        out = std::strtol(at_, &end, 10);
        if (end == at_) {
            return false;
        }
        at_ = end;
        return true;
    }

private:
    const char* at_;
};

// A missing or unreadable "num" counts as 0, so such an element reads as empty.
std::size_t countOf(const pugi::xml_node& node) {
    const unsigned long long num = node.attribute("num").as_ullong(0);
    // A claimed count above what the text could hold is cut to that.
    const std::size_t textLength = std::strlen(node.child_value());
    // n numbers parted by single characters need at least 2n - 1 characters, so the cut never
    // drops a real entry: "1 2 3" has 5 characters and allows 5 / 2 + 1 = 3. It bounds the loops
    // that use the count.
    return static_cast<std::size_t>(std::min<unsigned long long>(num, textLength / 2 + 1));
}

std::vector<glm::vec3> readVectors(const pugi::xml_node& node) {
    std::vector<glm::vec3> out;
    if (!node) {
        return out;
    }
    const std::size_t count = countOf(node);
    Numbers numbers(node.child_value());
    for (std::size_t i = 0; i < count; ++i) {
        glm::vec3 v(0.0f);
        // A vector with fewer than three numbers left is dropped whole, so the result may be
        // shorter than the count.
        if (!numbers.nextFloat(v.x) || !numbers.nextFloat(v.y) || !numbers.nextFloat(v.z)) {
            break;
        }
        out.push_back(v);
    }
    return out;
}

// Builds the subtree from the top down. partCount is the number of parts already read and bounds
// meshIndex; depth is 0 for the root and grows by one per level.
std::shared_ptr<AnimatedMeshNode> readNode(const pugi::xml_node& xml, std::size_t partCount, int depth) {
    auto node = std::make_shared<AnimatedMeshNode>();
    node->name = xml.attribute("name").as_string("");
    Numbers numbers(xml.child("Matrix4").child_value());
    float rows[16] = {};
    for (float& value : rows) {
        if (!numbers.nextFloat(value)) {
            // The numbers after the first unreadable one keep the 0 they were initialised with.
            value = 0.0f;
            break;
        }
    }
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The text lists the matrix row by row while glm indexes the column first, hence the
            // swap: the fourth number, rows[3], lands in transform[3][0], the x translation.
            node->transform[c][r] = rows[r * 4 + c];
        }
    }
    if (pugi::xml_node refs = xml.child("MeshRefs")) {
        Numbers refNumbers(refs.child_value());
        long index = -1;
        // Only the first reference is used. A negative, missing or too large index leaves
        // meshIndex at -1, which stands for no part.
        if (refNumbers.nextLong(index) && index >= 0 && static_cast<std::size_t>(index) < partCount) {
            node->meshIndex = static_cast<std::int32_t>(index);
        }
    }
    // A node at depth kMaxNodeDepth is kept but its children are not read. This also bounds the
    // recursion in assignKeyframes, which walks the same tree.
    if (depth < kMaxNodeDepth) {
        for (pugi::xml_node child : xml.child("NodeList").children("Node")) {
            node->children.push_back(readNode(child, partCount, depth + 1));
        }
    }
    return node;
}

// Nodes sharing a name each get their own copy of the channel; a node without a channel keeps an
// empty key frame list.
void assignKeyframes(AnimatedMeshNode& node, const std::map<std::string, std::vector<AnimatedMeshNode::Keyframe>>& channels) {
    auto it = channels.find(node.name);
    if (it != channels.end()) {
        node.keyframes = it->second;
    }
    for (auto& child : node.children) {
        assignKeyframes(*child, channels);
    }
}

} // namespace

AnimatedMeshResourceData readAnimatedMeshDump(std::string_view xml) {
    AnimatedMeshResourceData data;
    pugi::xml_document document;
    if (const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size()); !parsed) {
        // No memory to parse says nothing of the dump.
        if (parsed.status == pugi::status_out_of_memory) throw std::bad_alloc();
        // pugixml can keep the part of the tree it read before an error. Clearing it makes the
        // lookups below find nothing, so the result has no parts and a null root.
        document.reset();
    }
    const pugi::xml_node scene = document.child("ASSIMP").child("Scene");

    for (pugi::xml_node mesh : scene.child("MeshList").children("Mesh")) {
        const std::vector<glm::vec3> positions = readVectors(mesh.child("Positions"));
        const std::vector<glm::vec3> normals = readVectors(mesh.child("Normals"));
        std::vector<glm::vec2> texcoords;
        if (pugi::xml_node uv = mesh.child("TextureCoords")) {
            const std::size_t count = countOf(uv);
            Numbers numbers(uv.child_value());
            for (std::size_t i = 0; i < count; ++i) {
                float u = 0.0f;
                float v = 0.0f;
                if (!numbers.nextFloat(u) || !numbers.nextFloat(v)) {
                    break;
                }
                // The vertical coordinate is flipped: 0.25 in the dump becomes 0.75.
                texcoords.emplace_back(u, 1.0f - v);
            }
        }
        auto part = std::make_unique<MeshResourceData::Part>(vertexFormatP3N3Tx2Tan3Bitan3());
        part->materialName = kAnimatedMeshMaterialName;
        bool facesInRange = true;
        for (pugi::xml_node face : mesh.child("FaceList").children("Face")) {
            Numbers numbers(face.child_value());
            // Three corners are taken per face: further numbers are ignored and a missing one
            // reads as 0, so the index list stays a multiple of three.
            for (int corner = 0; corner < 3; ++corner) {
                long index = 0;
                if (!numbers.nextLong(index)) {
                    index = 0;
                }
                // Tested on the long value, before it is narrowed to 16 bits. One bad corner
                // discards the indices of the whole part, and without positions even index 0 is
                // out of range.
                if (index < 0 || static_cast<std::size_t>(index) >= positions.size()) {
                    facesInRange = false;
                }
                part->indices.push_back(static_cast<std::uint16_t>(index));
            }
        }
        if (!facesInRange) {
            part->indices.clear();  // drawn as plain triangles instead of reading past the buffer
        }
        if (!positions.empty()) {
            growVertices(part->vertices, positions.size());
            for (std::size_t i = 0; i < positions.size(); ++i) {
                // Normals and texture coordinates may be fewer than the positions; the vertices
                // left over get zeros.
                const glm::vec3 n = i < normals.size() ? normals[i] : glm::vec3(0.0f);
                const glm::vec2 t = i < texcoords.size() ? texcoords[i] : glm::vec2(0.0f);
                // The order follows the vertex format: position, normal, texture coordinate,
                // tangent, bitangent, 3 + 3 + 2 + 3 + 3 = 14 floats. The last six are placeholders
                // until computeTangentBasis runs, which needs the vertices written first.
                const float values[kTangentVertexFloats] = {positions[i].x, positions[i].y, positions[i].z, n.x, n.y, n.z,
                                                            t.x, t.y, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
                std::memcpy(part->vertices.getVertex(i), values, sizeof(values));
            }
            computeTangentBasis(part->vertices.getVertex(0), positions.size());
        }
        // A part without vertices is added too, so that the indices in "MeshRefs" keep matching
        // the order of the "Mesh" elements.
        data.parts.push_back(std::move(part));
    }

    if (pugi::xml_node root = scene.child("Node")) {
        data.root = readNode(root, data.parts.size(), 0);
    }

    std::map<std::string, std::vector<AnimatedMeshNode::Keyframe>> channels;
    // child() takes the first match, so only the first animation of the list is read.
    for (pugi::xml_node channel : scene.child("AnimationList").child("Animation").child("NodeAnimList").children("NodeAnim")) {
        std::vector<glm::vec3> positions;
        for (pugi::xml_node key : channel.child("PositionKeyList").children("PositionKey")) {
            Numbers numbers(key.child_value());
            glm::vec3 p(0.0f);
            (void)(numbers.nextFloat(p.x) && numbers.nextFloat(p.y) && numbers.nextFloat(p.z));
            // Pushed even when numbers are missing, so that key k stays frame k.
            positions.push_back(p);
        }
        std::vector<glm::quat> rotations;
        for (pugi::xml_node key : channel.child("RotationKeyList").children("RotationKey")) {
            Numbers numbers(key.child_value());
            float q[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            (void)(numbers.nextFloat(q[0]) && numbers.nextFloat(q[1]) && numbers.nextFloat(q[2]) && numbers.nextFloat(q[3]));
            // The text gives x, y, z, w but glm's constructor takes w first: "0 0 0 1" becomes the
            // identity rotation.
            rotations.emplace_back(q[3], q[0], q[1], q[2]);
        }
        // Keys are paired by position in their lists and not by time. With 3 positions and 5
        // rotations there are 5 frames, the last two at position zero; a frame without a rotation
        // keeps the identity.
        std::vector<AnimatedMeshNode::Keyframe> keyframes(std::max(positions.size(), rotations.size()));
        for (std::size_t k = 0; k < keyframes.size(); ++k) {
            if (k < positions.size()) {
                keyframes[k].position = positions[k];
            }
            if (k < rotations.size()) {
                keyframes[k].orientation = rotations[k];
            }
        }
        // A later channel for the same node name replaces the earlier one.
        channels[channel.attribute("node").as_string("")] = std::move(keyframes);
    }
    if (data.root) {
        assignKeyframes(*data.root, channels);
    }
    return data;
}

} // namespace grelt
