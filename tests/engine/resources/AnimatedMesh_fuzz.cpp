// Any text read as a scene dump gives nodes that only name existing parts
// and parts whose indices stay inside their vertices. Text that gives no
// node and no part is not worth keeping.
#include "engine/resources/AnimatedMesh.h"

#include <cstdlib>
#include <string_view>

namespace {

void checkNode(const grelt::AnimatedMeshNode& node, std::size_t parts, int depth) {
    if (depth > grelt::kMaxNodeDepth || node.meshIndex >= static_cast<std::int32_t>(parts)) {
        std::abort();
    }
    for (const auto& child : node.children) {
        checkNode(*child, parts, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    const grelt::AnimatedMeshResourceData mesh =
        grelt::readAnimatedMeshDump(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& part : mesh.parts) {
        for (std::uint16_t index : part->indices) {
            if (index >= part->vertices.getVerticesCount()) {
                std::abort();
            }
        }
    }
    if (mesh.root) {
        checkNode(*mesh.root, mesh.parts.size(), 0);
    }
    return mesh.root || !mesh.parts.empty() ? 0 : -1;
}
