#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/resources/MeshResource.h"
#include "engine/resources/ResourceDataSource.h"

namespace grelt {

// ".grmesh": little-endian, an 18-byte header ("GRME", version 1, vertex
// format, index size 2, part count, parts offset) and packed 140-byte part
// records, each followed by its vertex and index blocks.
inline constexpr std::uint32_t kGrmeshHeaderSize = 18;
inline constexpr std::uint32_t kGrmeshPartRecordSize = 140;
inline constexpr std::uint32_t kGrmeshMaterialNameSize = 128;
inline constexpr std::uint16_t kGrmeshVersion = 1;
// Vertex format code 1: position, texcoord, colour; any other value:
// position, normal, texcoord, tangent, bitangent.
inline constexpr std::uint16_t kGrmeshFormatP3Tx2C4 = 1;
inline constexpr std::uint16_t kGrmeshFormatP3N3Tx2Tan3Bitan3 = 2;

// Null for a wrong magic or version, an index size other than 2, and for a
// file shorter than its header and records claim, or whose indices point
// past the part's vertices: such a file would make the GPU read outside the
// buffer, so it fails as a whole.
std::unique_ptr<MeshResourceData> readGrmesh(ResourceDataSource& source);

// Wavefront OBJ text: triangles per "usemtl" material, tangents generated,
// and (when indexize is on) corners de-duplicated into 16-bit indices.
// Null when a face points outside the lists read so far (or uses a relative
// index): the whole file is refused instead of guessing. Faces before the
// first "usemtl" go to a part with the empty material name.
std::unique_ptr<MeshResourceData> readObjMesh(std::string_view text, bool indexize);
// Reads the whole source first.
std::unique_ptr<MeshResourceData> readObjMesh(ResourceDataSource& source, bool indexize);

} // namespace grelt
