#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Id.h"
#include "engine/render/Material.h"
#include "engine/resources/AnimatedMesh.h"
#include "engine/scene/Transform.h"
#include "engine/world/ComponentDataStore.h"
#include "engine/world/EntityComponentProcessor.h"

namespace grelt {

class ResourceManager;
class World;

// Plays the node animation of ".anim" meshes: once playing, one key frame
// per accumulated 1/60 s of game time (at most one per update), then the
// last pose is held. Not a built-in: a scene that needs it adds it to its
// world as a game processor (addAnimatedMeshProcessor).
class AnimatedMeshComponentProcessor : public EntityComponentProcessor {
public:
    using FrameTime = std::function<float()>;

    struct Data {
        Transform transform;
        std::vector<MeshPartGpu> parts;
        std::vector<Material> materials;
        std::shared_ptr<const AnimatedMeshNode> root;
        std::uint64_t frame = 0;
        std::int32_t extra = 0;
        Entity entity;
        float accumulator = 0.0f;
        bool playing = false;
    };

    static constexpr float kFrameSeconds = 0.016666668f;

    // frameTime gives the game frame time in seconds; empty reads 0.
    AnimatedMeshComponentProcessor(World& world, ResourceManager& resources, FrameTime frameTime);

    void update(float frameTime) override;
    void draw(RenderQueue& queue) override;
    bool has(Entity entity) const override { return store_.has(entity); }
    void remove(Entity entity) override { store_.remove(entity); }

    // Nothing when the resource is not loaded.
    void add(Entity entity, Id animatedMesh, std::int32_t extra);
    void play(Entity entity);

    const ComponentDataStore<Data>& store() const { return store_; }

    // The local matrix a node shows at a frame (key frame, last key frame
    // once played past the end, or the rest transform).
    static glm::mat4 nodeMatrix(const AnimatedMeshNode& node, std::uint64_t frame, bool playing);

private:
    void drawNode(RenderQueue& queue, Data& data, const AnimatedMeshNode* node, const glm::mat4& matrix);

    World& world_;
    ResourceManager& resources_;
    FrameTime frameTime_;
    ComponentDataStore<Data> store_;
};

// Creates the processor on the world as a game processor, reading the game
// frame time the way the world does.
AnimatedMeshComponentProcessor& addAnimatedMeshProcessor(World& world, ResourceManager& resources,
                                                         AnimatedMeshComponentProcessor::FrameTime frameTime);

} // namespace grelt
