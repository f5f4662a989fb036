// Any bytes either read as a ".grmesh" whose indices stay inside their
// part, or are refused; the same bytes read as OBJ text never index outside
// the vertices either. Bytes that neither reader takes are not worth keeping.
#include "engine/resources/MeshReaders.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/resources/MemoryDataSource.h"

namespace {

void checkParts(const grelt::MeshResourceData& data) {
    for (const auto& part : data.parts) {
        for (std::uint16_t index : part->indices) {
            if (index >= part->vertices.getVerticesCount()) {
                std::abort();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    grelt::MemoryDataSource source(data, static_cast<std::int32_t>(size));
    const bool grmeshMagic = size >= 4 && std::memcmp(data, "GRME", 4) == 0;
    auto mesh = grelt::readGrmesh(source);
    if (mesh) {
        checkParts(*mesh);
    }
    auto obj = grelt::readObjMesh(std::string_view(reinterpret_cast<const char*>(data), size), true);
    if (obj) {
        checkParts(*obj);
    }
    return grmeshMagic || obj ? 0 : -1;
}
