#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render/VertexData.h"

namespace grelt {

// Both operations work on vertices of vertexFormatP3N3Tx2Tan3Bitan3: 14
// floats, position 0-2, normal 3-5, texcoord 6-7, tangent 8-10, bitangent
// 11-13, taken three at a time as triangles.
inline constexpr std::size_t kTangentVertexFloats = 14;
inline constexpr std::size_t kTangentVertexBytes = kTangentVertexFloats * sizeof(float);

// Writes the tangent and bitangent (sign x cross(normal, tangent)) of every
// vertex that belongs to a whole triangle; a trailing vertex or two keep
// theirs. Memory running out throws std::bad_alloc.
void computeTangentBasis(std::uint8_t* vertexBytes, std::size_t vertexCount);

// Appends each distinct vertex (all 56 bytes compared) once to `vertices`,
// in first-seen order, and one 16-bit index per input vertex to `indices`.
// Past 65536 distinct vertices the indices wrap. Memory running out throws
// std::bad_alloc.
void meshIndexize(const std::uint8_t* vertexBytes, std::size_t vertexCount, VertexData& vertices,
                  std::vector<std::uint16_t>& indices);

// Grows the vertices by count, or throws std::bad_alloc: the mesh readers'
// counts are bounded by their files' bytes, so only memory can refuse them,
// and a mesh short of memory is not a broken file.
void growVertices(VertexData& vertices, std::size_t count);

} // namespace grelt
