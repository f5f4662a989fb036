/*
 * Generates tangents with MikkTSpace and merges equal vertices, both on raw 56-byte vertices. The
 * library never sees the buffer itself: it asks for faces and corners through callbacks, which
 * find the vertex through the context's user pointer and write the result back into the same
 * vertex. Merging is separate and works on plain bytes with an ordered table.
 */
#include "engine/resources/MeshUtils.h"

#include <cstring>
#include <map>
#include <new>
#include <string_view>

#include "mikktspace.h"

namespace grelt {

namespace {

// Borrowed by the callbacks for the length of one genTangSpaceDefault call; count is in vertices,
// not bytes.
struct TangentContext {
    std::uint8_t* bytes;
    std::size_t count;
};

// Corners lie one after another without indices: face 2, corner 1 is vertex 7, at byte 392.
float* vertexFloats(const SMikkTSpaceContext* context, int face, int corner) {
    auto* user = static_cast<TangentContext*>(context->m_pUserData);
    return reinterpret_cast<float*>(user->bytes +
                                    (static_cast<std::size_t>(face) * 3 + static_cast<std::size_t>(corner)) *
                                        kTangentVertexBytes);
}

// Rounds down, so 8 vertices make 2 faces and the last two are never visited.
int getNumFaces(const SMikkTSpaceContext* context) {
    return static_cast<int>(static_cast<TangentContext*>(context->m_pUserData)->count / 3);
}

int getNumVerticesOfFace(const SMikkTSpaceContext*, int) { return 3; }

void getPosition(const SMikkTSpaceContext* context, float out[3], int face, int corner) {
    std::memcpy(out, vertexFloats(context, face, corner), 3 * sizeof(float));
}

void getNormal(const SMikkTSpaceContext* context, float out[3], int face, int corner) {
    std::memcpy(out, vertexFloats(context, face, corner) + 3, 3 * sizeof(float));
}

void getTexCoord(const SMikkTSpaceContext* context, float out[2], int face, int corner) {
    std::memcpy(out, vertexFloats(context, face, corner) + 6, 2 * sizeof(float));
}

void setTSpaceBasic(const SMikkTSpaceContext* context, const float t[3], float sign, int face, int corner) {
    float* v = vertexFloats(context, face, corner);
    float n[3];
    std::memcpy(n, v + 3, sizeof(n));
    // With normal (0,0,1), tangent (1,0,0) and sign 1 this gives (0,1,0); sign -1 gives (0,-1,0).
    // Only floats 8 to 13 are written, so the inputs the other callbacks read stay unchanged.
    const float b[3] = {sign * (n[1] * t[2] - n[2] * t[1]), sign * (n[2] * t[0] - n[0] * t[2]),
                        sign * (n[0] * t[1] - n[1] * t[0])};
    std::memcpy(v + 8, t, 3 * sizeof(float));
    std::memcpy(v + 11, b, sizeof(b));
}

// Unsigned byte-wise order, the order of a memory comparison.
struct VertexBytesLess {
    // The views' lengths are ignored, so each key must cover a full vertex. Comparing bytes keeps
    // a strict order even with NaN, but 0.0 and -0.0 count as different.
    bool operator()(std::string_view a, std::string_view b) const {
        return std::memcmp(a.data(), b.data(), kTangentVertexBytes) < 0;
    }
};

} // namespace

void computeTangentBasis(std::uint8_t* vertexBytes, std::size_t vertexCount) {
    if (vertexBytes == nullptr || vertexCount < 3) {
        return;
    }
    // Zeroed first, so m_setTSpace, which is not set below, is null and the library reports
    // through the basic callback alone.
    SMikkTSpaceInterface callbacks{};
    callbacks.m_getNumFaces = getNumFaces;
    callbacks.m_getNumVerticesOfFace = getNumVerticesOfFace;
    callbacks.m_getPosition = getPosition;
    callbacks.m_getNormal = getNormal;
    callbacks.m_getTexCoord = getTexCoord;
    callbacks.m_setTSpaceBasic = setTSpaceBasic;
    TangentContext user{vertexBytes, vertexCount};
    SMikkTSpaceContext context{&callbacks, &user};
    // Every callback is given: the only way left to fail is memory running
    // out, which leaves the mesh without tangents rather than wrong.
    if (!genTangSpaceDefault(&context)) {
        throw std::bad_alloc();
    }
}

void growVertices(VertexData& vertices, std::size_t count) {
    if (!vertices.addVertices(count)) {
        throw std::bad_alloc();
    }
}

void meshIndexize(const std::uint8_t* vertexBytes, std::size_t vertexCount, VertexData& vertices,
                  std::vector<std::uint16_t>& indices) {
    // Keys view the input bytes, which outlive the table.
    std::map<std::string_view, std::uint16_t, VertexBytesLess> table;
    // Both outputs are appended to, so the room is added to what is already there.
    indices.reserve(indices.size() + vertexCount);
    for (std::size_t i = 0; i < vertexCount; ++i) {
        const auto* vertex = vertexBytes + i * kTangentVertexBytes;
        std::string_view key(reinterpret_cast<const char*>(vertex), kTangentVertexBytes);
        auto it = table.find(key);
        if (it != table.end()) {
            indices.push_back(it->second);
            continue;
        }
        growVertices(vertices, 1);
        // Numbering follows the output's own count: corners A B C A C D into an empty output store
        // A B C D with indices 0 1 2 0 2 3. Vertices present before the call shift the numbers but
        // are not matched, since the table starts empty.
        const std::size_t at = vertices.getVerticesCount() - 1;
        std::memcpy(vertices.getVertex(at), vertex, kTangentVertexBytes);
        const auto index = static_cast<std::uint16_t>(at);
        indices.push_back(index);
        table.emplace(key, index);
    }
}

} // namespace grelt
