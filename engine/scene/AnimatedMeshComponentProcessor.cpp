/*
 * Draws node-tree meshes posed from key frames that advance with time. add copies the parts and
 * materials from a loaded resource and shares its node tree, update refreshes each entity's world
 * transform and steps its frame, and draw walks the tree, multiplying matrices from parent to
 * child. Since draw uses the transform stored by the last update or by add, a moved entity shows
 * its new place only after an update. Pacing comes from the frameTime_ callback, not from update's
 * argument.
 */
#include "engine/scene/AnimatedMeshComponentProcessor.h"

#include "engine/render/RenderQueue.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"

namespace grelt {

AnimatedMeshComponentProcessor::AnimatedMeshComponentProcessor(World& world, ResourceManager& resources,
                                                               FrameTime frameTime)
    : world_(world), resources_(resources), frameTime_(std::move(frameTime)) {}

void AnimatedMeshComponentProcessor::add(Entity entity, Id animatedMesh, std::int32_t extra) {
    const auto* resource = static_cast<const AnimatedMeshResource*>(resources_.getResource(animatedMesh));
    // Adding an entity twice keeps the first record, with its current frame and playing state.
    if (resource == nullptr || store_.has(entity)) {
        return;
    }
    Data data;
    data.transform = world_.sceneGraph<SceneGraphComponentProcessor>().getWorldTransformRecord(entity);
    data.parts = resource->parts;
    data.root = resource->root;
    data.entity = entity;
    data.extra = extra;
    copyLibraryMaterials(resources_, resource->materialLib, resource->partMaterialNames, data.materials);
    // drawNode indexes parts and materials with the same number, so the lists are made equally
    // long; parts left without a library material get a default one.
    data.materials.resize(data.parts.size());
    store_.add(entity, std::move(data));
}

void AnimatedMeshComponentProcessor::play(Entity entity) {
    // Playing again does not rewind: the frame and accumulator carry on from where they are.
    if (Data* data = store_.find(entity)) {
        data->playing = true;
    }
}

void AnimatedMeshComponentProcessor::update(float /*frameTime*/) {
    const float dt = frameTime_ ? frameTime_() : 0.0f;
    auto& sceneGraph = world_.sceneGraph<SceneGraphComponentProcessor>();
    auto& records = store_.records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        Data& data = records[i];
        data.transform = sceneGraph.getWorldTransformRecord(store_.entities()[i]);
        if (data.playing) {
            data.accumulator += dt;
            // The accumulator restarts from zero, so time beyond the threshold is dropped: with
            // updates of 0.010 s it reaches 0.020 on the second one, and the frame steps once per
            // 0.020 s.
            if (data.accumulator >= kFrameSeconds) {
                data.accumulator = 0.0f;
                ++data.frame;
            }
        }
    }
}

// With three key frames, frame 2 uses the last one; frame 3 holds that pose while playing is set
// and otherwise falls back to the rest transform. A node without key frames shows its rest
// transform at any frame.
glm::mat4 AnimatedMeshComponentProcessor::nodeMatrix(const AnimatedMeshNode& node, std::uint64_t frame, bool playing) {
    const std::size_t count = node.keyframes.size();
    const AnimatedMeshNode::Keyframe* key = nullptr;
    if (frame < count) {
        key = &node.keyframes[static_cast<std::size_t>(frame)];
    } else if (playing && count > 0) {
        key = &node.keyframes.back();
    }
    if (key == nullptr) {
        return node.transform;
    }
    const glm::quat& q = key->orientation;
    // Builds the matrix column by column: three rotation columns from the quaternion, then the
    // position. The formula assumes a unit quaternion. For 90 degrees about z (z = w = 0.7071) the
    // first column comes out as (0, 1, 0), so x turns onto y.
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(1.0f - 2.0f * (q.y * q.y + q.z * q.z), 2.0f * (q.x * q.y + q.z * q.w),
                     2.0f * (q.x * q.z - q.y * q.w), 0.0f);
    m[1] = glm::vec4(2.0f * (q.x * q.y - q.z * q.w), 1.0f - 2.0f * (q.x * q.x + q.z * q.z),
                     2.0f * (q.y * q.z + q.x * q.w), 0.0f);
    m[2] = glm::vec4(2.0f * (q.x * q.z + q.y * q.w), 2.0f * (q.y * q.z - q.x * q.w),
                     1.0f - 2.0f * (q.x * q.x + q.y * q.y), 0.0f);
    m[3] = glm::vec4(key->position, 1.0f);
    return m;
}

void AnimatedMeshComponentProcessor::drawNode(RenderQueue& queue, Data& data, const AnimatedMeshNode* node,
                                              const glm::mat4& matrix) {
    if (node == nullptr) {
        return;
    }
    const std::int32_t p = node->meshIndex;
    // A negative or too large index only means that this node draws nothing; its children are
    // still visited below.
    if (p >= 0 && static_cast<std::size_t>(p) < data.parts.size() && static_cast<std::size_t>(p) < data.materials.size()) {
        emitPartOperations(queue, matrix, data.parts[static_cast<std::size_t>(p)], data.materials[static_cast<std::size_t>(p)]);
    }
    const glm::mat4 childMatrix = matrix * nodeMatrix(*node, data.frame, data.playing);
    for (const auto& child : node->children) {
        drawNode(queue, data, child.get(), childMatrix);
    }
}

void AnimatedMeshComponentProcessor::draw(RenderQueue& queue) {
    for (Data& data : store_.records()) {
        drawNode(queue, data, data.root.get(), data.transform.combined);
    }
}

AnimatedMeshComponentProcessor& addAnimatedMeshProcessor(World& world, ResourceManager& resources,
                                                         AnimatedMeshComponentProcessor::FrameTime frameTime) {
    // When the processor already exists, the resources and frameTime passed in are ignored.
    if (auto* existing = world.findProcessor<AnimatedMeshComponentProcessor>()) {
        return *existing;
    }
    return world.addProcessor(std::make_unique<AnimatedMeshComponentProcessor>(world, resources, std::move(frameTime)));
}

} // namespace grelt
