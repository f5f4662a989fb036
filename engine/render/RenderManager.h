#pragma once

#include <functional>
#include <memory>

#include <glm/vec2.hpp>

#include "engine/core/Allocator.h"
#include "engine/core/NonCopyable.h"
#include "engine/render/EngineInitParams.h"
#include "engine/render/IGPUProgramSharedState.h"
#include "engine/render/IRenderBackend.h"
#include "engine/render/RenderOperation.h"
#include "engine/render/RenderPass.h"
#include "engine/render/RenderQueue.h"

namespace grelt {

class GpuProgram;
class World;

// Turns the current world into one frame: owns the back end, the shared GPU
// program state, the per-frame render queue and a few built-in resources.
// Main thread only.
class RenderManager : public NonCopyable {
public:
    // How the manager makes its back end and shared state. The Metal back end
    // supplies one (grelt::metalBackendFactory); tests supply their own.
    struct BackendFactory {
        std::function<std::unique_ptr<IRenderBackend>(const EngineInitParams&)> createBackend;
        std::function<std::unique_ptr<IGPUProgramSharedState>()> createSharedState;
        // Whether the ambient pre-pass runs with this back end (never with
        // Metal).
        bool ambientPrePass = false;
    };

    // What the frame needs from the layers above the renderer. Every hook may
    // be empty.
    struct FrameHooks {
        // Draws the world's particle systems (after the not-lit list).
        std::function<void(RenderManager&, World&)> drawParticles{};
        // Paints the GUI after the 2D list, with the viewport size.
        std::function<void(RenderManager&, const Viewport&)> paintGui{};
        // The "bullet_dbg_draw" console variable: the debug list is drawn
        // only while it answers true.
        std::function<bool()> debugDraw{};
        // Seconds since the frame timer started, as of its last update.
        std::function<float()> elapsedTime{};
    };

    struct EmbedResources {
        // 8 x 8 white RGBA, NEAREST with WRAP.
        TextureHandle whiteTexture = kInvalidHandle;
        // "ColoredPass_*": position, texcoord, colour x "material_diffuse" x
        // "diffuseMap".
        GpuProgram* coloredProgram = nullptr;
        // "AmbientPass_*": "u_globalAmbient" with alpha 1.
        GpuProgram* ambientProgram = nullptr;
        RenderPass ambientPass;
    };

    static constexpr std::uint64_t kAmbientPrePassState = 0x44;
    static constexpr std::uint64_t kLitAfterAmbientState = 0x1104;

    // 640 x 480, nothing created, no way to make a back end.
    RenderManager();
    explicit RenderManager(BackendFactory factory);
    ~RenderManager();

    void setBackendFactory(BackendFactory factory) { factory_ = std::move(factory); }
    void setFrameHooks(FrameHooks hooks) { hooks_ = std::move(hooks); }

    // Copies the parameters, makes a new queue, back end and shared state,
    // sets the clear colour to black and (re)creates the built-in resources.
    void initialize(const EngineInitParams& params);
    // Drops the built-in resources, then the back end.
    void shutdown();

    // One frame of the world; nothing without a back end.
    void drawWorld(World& world);
    // The back end's count of frames (IRenderBackend): the last one
    // submitted whole and the last one drawn and shown; whether one never
    // showed since the last call, its drawing having run out of memory after
    // it left this manager; and a wait for every frame in flight to end.
    std::uint64_t lastFrameSubmitted() const;
    std::uint64_t lastFrameShown() const;
    bool takeFrameNotDrawn();
    void waitIdle();
    // One draw; an operation with count 0 does nothing at all.
    void drawRenderOperation(const RenderOperation& op, RenderPass* overridePass = nullptr);

    IRenderBackend* getBackend() const { return backend_.get(); }
    // METAL while no back end exists.
    RenderBackendID getBackendID() const;
    IGPUProgramSharedState* getSharedState() const { return sharedState_.get(); }
    RenderQueue& getRenderQueue() { return *queue_; }
    EmbedResources& getEmbedResources() { return embed_; }
    const EngineInitParams& getInitParams() const { return params_; }
    const Viewport& getViewport() const { return viewport_; }
    glm::vec2 getScreenSize() const {
        return {static_cast<float>(viewport_.width), static_cast<float>(viewport_.height)};
    }
    bool isAmbientPrePassEnabled() const { return ambientPrePass_; }

    // Device-lost steps, in the order the game calls them: unload, destroy,
    // create, load. Queue and shared state survive.
    void unloadEmbedResources();
    void loadEmbedResources();
    void destroyBackend();
    void createBackend();

private:
    void drawList(const std::vector<RenderOperation>& ops, RenderPass* overridePass = nullptr);

    Allocator& allocator_;
    BackendFactory factory_;
    FrameHooks hooks_;
    EngineInitParams params_;
    std::unique_ptr<RenderQueue> queue_;
    std::unique_ptr<IRenderBackend> backend_;
    std::unique_ptr<IGPUProgramSharedState> sharedState_;
    Viewport viewport_{0, 0, 640, 480};
    bool overrideLighting_ = false;
    std::uint64_t overrideState_ = 0;
    bool ambientPrePass_ = false;
    EmbedResources embed_;
};

}  // namespace grelt
