#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Id.h"
#include "engine/resources/MeshResource.h"

namespace grelt {

// A node of an animated mesh: a rest transform, an optional part and one
// key frame per animation frame. Trees are shared between the resource and
// every component drawing it and are never written after decoding.
struct AnimatedMeshNode {
    struct Keyframe {
        glm::vec3 position{0.0f};
        // x, y, z, w
        glm::quat orientation{1.0f, 0.0f, 0.0f, 0.0f};
    };

    glm::mat4 transform{1.0f};
    std::string name;
    std::vector<std::shared_ptr<AnimatedMeshNode>> children;
    std::int32_t meshIndex = -1;
    std::vector<Keyframe> keyframes;
};

struct AnimatedMeshResourceData {
    std::vector<std::unique_ptr<MeshResourceData::Part>> parts;
    std::shared_ptr<AnimatedMeshNode> root;
};

struct AnimatedMeshResource {
    std::vector<MeshPartGpu> parts;
    std::vector<Id> partMaterialNames;
    Id materialLib;
    std::shared_ptr<const AnimatedMeshNode> root;
};

// Every part of a dump is named this; the dump's own material references
// are not read.
inline constexpr const char* kAnimatedMeshMaterialName = "02___Default";

// Reads an XML scene dump (root "ASSIMP"). Text that does not parse reads
// as an empty dump. Nodes naming a part the dump does not have, faces
// pointing past a part's vertices and trees deeper than kMaxNodeDepth are
// dropped, so a bad dump cannot make the drawing code read out of bounds
// or recurse without end.
AnimatedMeshResourceData readAnimatedMeshDump(std::string_view xml);
inline constexpr int kMaxNodeDepth = 256;

} // namespace grelt
