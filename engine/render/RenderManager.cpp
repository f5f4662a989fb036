/*
 * Owns the back end, the shared program state and the render queue, and draws a world with them.
 * initialize builds the back end from the factory and loads the built-in texture and programs;
 * shutdown releases them in the reverse order. drawWorld feeds the shared state, fills and sorts
 * the queue, then sends its lists one by one through drawRenderOperation. The lighting override
 * fields carry the ambient pre-pass state from drawWorld to those draws.
 */
#include "engine/render/RenderManager.h"

#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/render/GpuProgram.h"
#include "engine/render/RenderAllocator.h"
#include "engine/scene/Camera.h"
#include "engine/world/World.h"

namespace grelt {

RenderManager::RenderManager() : RenderManager(BackendFactory{}) {}

// The allocator is chosen once, here; a global allocator created later is not picked up by this
// manager.
RenderManager::RenderManager(BackendFactory factory)
    : allocator_(renderAllocator()), factory_(std::move(factory)), queue_(std::make_unique<RenderQueue>()) {}

// shutdown comes first: it frees the programs through a live back end and tells the shared state,
// which must therefore still exist.
RenderManager::~RenderManager() {
    shutdown();
    sharedState_.reset();
    queue_.reset();
}

RenderBackendID RenderManager::getBackendID() const {
    return backend_ ? backend_->getID() : RenderBackendID::METAL;
}

void RenderManager::initialize(const EngineInitParams& params) {
    params_ = params;
    queue_ = std::make_unique<RenderQueue>();
    viewport_ = Viewport{0, 0, params.windowWidth, params.windowHeight};
    // The old resources belong to the old back end: drop them while it lives.
    unloadEmbedResources();
    createBackend();
    // Replaced only after createBackend, whose destroyBackend call still has to notify the old
    // shared state.
    sharedState_ = factory_.createSharedState ? factory_.createSharedState() : nullptr;
    if (backend_) {
        backend_->setClearData(glm::vec3(0.0f), 1.0f);
    }
    loadEmbedResources();
}

void RenderManager::shutdown() {
    unloadEmbedResources();
    destroyBackend();
}

void RenderManager::createBackend() {
    ambientPrePass_ = factory_.ambientPrePass;
    // The old back end goes before the factory runs, so the two don't hold the same view at once.
    // With no factory function backend_ stays null, and drawing does nothing.
    destroyBackend();
    backend_ = factory_.createBackend ? factory_.createBackend(params_) : nullptr;
}

void RenderManager::destroyBackend() {
    if (sharedState_) {
        // Told while the back end still exists, so the shared state can drop its reference before
        // it dangles.
        sharedState_->onBackendDestroyed();
    }
    backend_.reset();
}

void RenderManager::loadEmbedResources() {
    unloadEmbedResources();
    if (!backend_) {
        return;
    }
    PixelData white;
    white.format = PixelFormat::RGBA;
    // 8 x 8 pixels of 4 bytes give 256 bytes of 255, an opaque white image.
    white.levels.push_back(PixelData::Level{std::vector<std::uint8_t>(8 * 8 * 4, 255), 8, 8});
    embed_.whiteTexture = backend_->createTexture(white, TextureFlag::NEAREST | TextureFlag::WRAP);

    embed_.coloredProgram =
        createGpuProgramFromFunctionNames(*backend_, "ColoredPass_VertexMain", "ColoredPass_FragmentMain",
                                          {"material_diffuse", "u_worldViewProjectionMatrix", "diffuseMap"}, allocator_);
    embed_.ambientProgram =
        createGpuProgramFromFunctionNames(*backend_, "AmbientPass_VertexMain", "AmbientPass_FragmentMain",
                                          {"u_worldViewProjectionMatrix", "u_globalAmbient"}, allocator_);
    embed_.ambientPass = RenderPass();
    // Stays null when the back end refused the functions; drawRenderOperation then skips the
    // pre-pass draws.
    embed_.ambientPass.program = embed_.ambientProgram;
    embed_.ambientPass.state = RenderState::DEFAULT;
    embed_.ambientPass.group = RenderPassGroup::UNDEFINED;
}

void RenderManager::unloadEmbedResources() {
    if (backend_ && embed_.whiteTexture != kInvalidHandle) {
        backend_->destroyTexture(embed_.whiteTexture);
    }
    // Called even without a back end, in which case just the records are freed.
    destroyGpuProgram(backend_.get(), embed_.coloredProgram);
    destroyGpuProgram(backend_.get(), embed_.ambientProgram);
    // Resetting the handles and pointers lets this run again, as it does on loading, without a
    // double release.
    embed_ = EmbedResources();
}

void RenderManager::drawList(const std::vector<RenderOperation>& ops, RenderPass* overridePass) {
    for (const RenderOperation& op : ops) {
        drawRenderOperation(op, overridePass);
    }
}

void RenderManager::drawWorld(World& world) {
    if (!backend_) {
        return;
    }
    IRenderBackend& backend = *backend_;
    overrideLighting_ = false;
    overrideState_ = 0;

    const std::shared_ptr<Camera> camera = world.getCamera();
    if (sharedState_) {
        // clear resets the frame's values, so it has to precede the camera position and the time.
        sharedState_->clear(backend);
        sharedState_->setCameraPosition(camera ? camera->getPosition() : glm::vec3(0.0f));
        sharedState_->setElapsedTime(hooks_.elapsedTime ? hooks_.elapsedTime() : 0.0f);
    }
    backend.frameBegin();
    backend.setScissorTest(false, 0, 0, 0, 0);

    RenderQueue& queue = *queue_;
    queue.clear();
    world.collectRenderOperations(queue);

    backend.setViewport(viewport_);
    const WorldRenderingParams& rendering = world.getRenderingParams();
    if (sharedState_) {
        sharedState_->setViewPort(viewport_);
        sharedState_->setProjectionMatrix(camera ? camera->getProjectionMatrix() : glm::mat4(1.0f));
        sharedState_->setViewMatrix(camera ? camera->getViewMatrix() : glm::mat4(1.0f));
        sharedState_->setAmbientColor(rendering.getAmbientLight());
        sharedState_->setFog(rendering.getFogDensity(), rendering.getFogColor());
    }
    if (camera) {
        queue.sort(*camera);
    } else {
        // Without a camera the list is sorted as seen from the origin down -Z, which agrees with
        // the identity view matrix set above.
        queue.sort(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f));
    }
    if (sharedState_) {
        // Lights come from the queue, so it must be filled by now, and they follow setViewMatrix
        // because directions are turned into view space.
        sharedState_->setLight(queue.getLight(0), 0);
        sharedState_->setLight(queue.getLight(1), 1);
    }

    if (ambientPrePass_) {
        // With the pre-pass the lit list is drawn twice: first with the ambient pass, then with
        // its own passes. The override stays on for the second round but with
        // kLitAfterAmbientState, and is switched off before the unlit list.
        overrideLighting_ = true;
        overrideState_ = kAmbientPrePassState;
        drawList(queue.lit(), &embed_.ambientPass);
        overrideState_ = kLitAfterAmbientState;
    }
    drawList(queue.lit());
    overrideLighting_ = false;
    drawList(queue.notLit());
    if (hooks_.drawParticles) {
        hooks_.drawParticles(*this, world);
    }
    drawList(queue.transparent());
    if (hooks_.debugDraw && hooks_.debugDraw()) {
        drawList(queue.debug());
    }

    // Screen space: origin at the top-left corner, y down.
    if (sharedState_) {
        // Maps pixels to clip space. With a 640 x 480 viewport, x = 0 goes to -1 and x = 640 to 2
        // - 1 = 1, while y = 0 goes to 1 and y = 480 to -2 + 1 = -1.
        glm::mat4 ortho(0.0f);
        ortho[0][0] = 2.0f / static_cast<float>(viewport_.width);
        ortho[1][1] = -2.0f / static_cast<float>(viewport_.height);
        ortho[2][2] = -1.0f;
        ortho[3][0] = -1.0f;
        ortho[3][1] = 1.0f;
        ortho[3][3] = 1.0f;
        sharedState_->setProjectionMatrix(ortho);
        sharedState_->setViewMatrix(glm::mat4(1.0f));
    }
    drawList(queue.twoD());
    if (hooks_.paintGui) {
        hooks_.paintGui(*this, viewport_);
    }
    backend.frameEnd();
}

std::uint64_t RenderManager::lastFrameSubmitted() const { return backend_ != nullptr ? backend_->lastFrameSubmitted() : 0; }

std::uint64_t RenderManager::lastFrameShown() const { return backend_ != nullptr ? backend_->lastFrameShown() : 0; }

void RenderManager::waitIdle() {
    if (backend_ != nullptr) backend_->waitIdle();
}

bool RenderManager::takeFrameNotDrawn() { return backend_ != nullptr && backend_->takeFrameNotDrawn(); }

void RenderManager::drawRenderOperation(const RenderOperation& op, RenderPass* overridePass) {
    if (op.count == 0 || !backend_) {
        return;
    }
    IRenderBackend& backend = *backend_;
    if (sharedState_) {
        // Set before updateSharedUniforms, which writes the matrices that depend on it.
        sharedState_->setWorldMatrix(op.worldTransform);
    }
    // The override replaces the operation's own pass. If both are null, the program and state
    // already set stay in use.
    RenderPass* pass = overridePass != nullptr ? overridePass : op.pass;
    if (pass != nullptr) {
        // A pass without a program (its shader failed to load) has nothing
        // to draw with; drawing would reuse whatever program came before.
        if (pass->program == nullptr) {
            return;
        }
        backend.bindGpuProgram(pass->program->getHandle());
        if (sharedState_) {
            sharedState_->updateSharedUniforms(*pass->program);
        }
        pass->bindParams(backend);
        // Under the override only the cull bits come from the pass, so its faces are culled as
        // usual; the remaining bits come from overrideState_.
        backend.setState(overrideLighting_ ? ((overrideState_ & ~RenderState::CULL_MASK) |
                                              (pass->state & RenderState::CULL_MASK))
                                           : pass->state);
    }
    // Binding a vertex buffer makes the next draw non-indexed, so the index buffer has to be bound
    // after it.
    backend.bindVertexBuffer(op.vertexBuffer, op.startVertex);
    if (op.indexBuffer != kInvalidHandle) {
        backend.bindIndexBuffer(op.indexBuffer);
    }
    backend.draw(op.type, op.count);
}

}  // namespace grelt
