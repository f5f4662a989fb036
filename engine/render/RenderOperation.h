#pragma once

#include <cstdint>

#include <glm/mat4x4.hpp>

#include "engine/render/IRenderBackend.h"

namespace grelt {

class RenderPass;

// One draw call.
struct RenderOperation {
    // Model-to-world; its translation is the position used for sorting.
    glm::mat4 worldTransform{1.0f};
    // Not owned. Null keeps the program, parameters and state bound by the
    // previous operation.
    RenderPass* pass = nullptr;
    PrimitiveType type = PrimitiveType::TRIANGLES;
    VertexBufferHandle vertexBuffer = kInvalidHandle;
    // 0 draws without indices.
    IndexBufferHandle indexBuffer = kInvalidHandle;
    std::uint32_t startVertex = 0;
    // Vertices, or indices with an index buffer; 0 draws nothing.
    std::uint32_t count = 0;
    // Ordering key of the 2D list only.
    float z = 0.0f;
};

}  // namespace grelt
