#pragma once

#include <functional>

#include <glm/mat4x4.hpp>

#include "SPK/System.h"
#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/particles/ParticleQuadIndexBuffer.h"
#include "engine/world/ComponentDataStore.h"
#include "engine/world/EntityComponentProcessor.h"

namespace grelt {

class RenderManager;
class ResourceManager;
class World;

// Gives entities their own particle system: a deep copy of a loaded ".vfx"
// effect (or a system built in code), moved with the entity, stepped every
// world update by the game frame time and drawn by render(), which the
// render manager calls between the not-lit and the transparent lists.
//
// Stepping settings are the kit's and shared by every system: constructing a
// processor resets them to real stepping with a 0.1 s clamp, and
// useRealStep / useConstantStep change them for everyone.
class ParticleSystemComponentProcessor : public EntityComponentProcessor {
public:
    using FrameTime = std::function<float()>;

    struct Data {
        glm::mat4 worldMatrix{1.0f};
        SPK::Ref<SPK::System> system;
        Entity entity;
        // Above 0: the system pauses once it has run longer than this.
        float lifeTime = -1.0f;
        float elapsed = 0.0f;
        bool paused = false;
        bool visible = true;
        bool worldTransformed = true;
    };

    // `frameTime` gives the game delta of the frame (0 when empty).
    ParticleSystemComponentProcessor(World& world, RenderManager& render, ResourceManager& resources,
                                     FrameTime frameTime);
    ~ParticleSystemComponentProcessor() override;

    void update(float frameTime) override;
    // Particles are not queued: see render().
    void draw(RenderQueue&) override {}
    bool has(Entity entity) const override { return store_.has(entity); }
    void remove(Entity entity) override { store_.remove(entity); }

    // Nothing when the effect is not loaded; else a deep copy of it.
    void addWithResource(Entity entity, Id effect);
    // Null systems are refused (nothing added).
    void add(Entity entity, const SPK::Ref<SPK::System>& system);

    static void useRealStep();
    static void useConstantStep(float step);

    // Effects end by their life time, by removing the component or by
    // destroying the entity; stopping does nothing.
    void stop(Entity entity);
    void pause(Entity entity, bool paused);
    void setVisible(Entity entity, bool visible);
    void setSystemLifeTime(Entity entity, float lifeTime);
    float getSystemLifeTime(Entity entity) const;
    void setWorldTransformed(Entity entity, bool worldTransformed);
    bool isWorldTransformed(Entity entity) const;
    // None for an entity without the component.
    SPK::Ref<SPK::System> getSystem(Entity entity) const;
    // Has the component and is not paused.
    bool isPlaying(Entity entity) const;

    // Draws every running, visible system through the render manager.
    void render();

    const ComponentDataStore<Data>& store() const { return store_; }
    const ParticleQuadIndexBuffer& indexBuffer() const { return indices_; }

private:
    World& world_;
    RenderManager& render_;
    ResourceManager& resources_;
    FrameTime frameTime_;
    ComponentDataStore<Data> store_;
    ParticleQuadIndexBuffer indices_;
};

} // namespace grelt
