// Building, sorting and submitting 10,000 render operations per frame.

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/GpuProgram.h"
#include "engine/render/RenderManager.h"
#include "engine/render/VertexData.h"
#include "engine/render/metal/RenderBackendMetal.h"
#include "engine/scene/Camera.h"
#include "engine/world/World.h"
#include "engine/world/WorldBuiltins.h"
#include "tests/engine/render/RecordingBackend.h"

namespace grelt {
namespace {

// The number of operations queued per frame, 2D ones included; runFrames also uses it to turn
// frames into items.
constexpr int kOperations = 10000;

// A back end that accepts everything and does nothing, so only the
// renderer's own work is measured.
class NullBackend final : public test::RecordingBackend {
public:
    void frameBegin() override {}
    void frameEnd() override {}
    void bindVertexBuffer(VertexBufferHandle, std::uint32_t) override {}
    void bindIndexBuffer(IndexBufferHandle) override {}
    void bindTexture(GpuProgramHandle, TextureHandle, UniformHandle, std::uint32_t) override {}
    void bindGpuProgram(GpuProgramHandle) override {}
    void setUniformValue(GpuProgramHandle, UniformHandle, const void*) override {}
    void setViewport(const Viewport&) override {}
    void setScissorTest(bool, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void setState(std::uint64_t) override {}
    // The count is passed to DoNotOptimize so that the draw call keeps a visible effect and is not
    // optimised away.
    void draw(PrimitiveType, std::uint32_t count) override { benchmark::DoNotOptimize(count); }
};

// Shared state to go with NullBackend: it stores the world matrix it is given and drops everything
// else, so no uniform work is added to the measured time.
class NullSharedState final : public IGPUProgramSharedState {
public:
    void clear(IRenderBackend&) override {}
    void setWorldMatrix(const glm::mat4& m) override { world = m; }
    void setViewMatrix(const glm::mat4&) override {}
    void setProjectionMatrix(const glm::mat4&) override {}
    void setViewPort(const Viewport&) override {}
    void setFog(float, const glm::vec3&) override {}
    void setAmbientColor(const glm::vec3&) override {}
    void setLight(const Light&, int) override {}
    void updateSharedUniforms(const GpuProgram&) override {}
    void setCameraPosition(const glm::vec3&) override {}
    void setElapsedTime(float) override {}
    glm::mat4 world{1.0f};
};

// Fills the queue like the mesh components: a third lit, a third not lit, a
// third transparent at scattered positions, plus 2D sprites.
class FillProcessor : public EntityComponentProcessor {
public:
    // The passes are held by reference and each queued operation points into them, so the vector
    // must outlive the processor and must not be resized while operations are queued.
    FillProcessor(std::vector<RenderPass>& passes, VertexBufferHandle buffer) : vertexBuffer(buffer), passes_(passes) {}
    VertexBufferHandle vertexBuffer;
    void update(float) override {}
    void draw(RenderQueue& queue) override {
        for (int i = 0; i < kOperations; ++i) {
            RenderOperation op;
            // Multiplying by a large prime and taking the remainder scatters the positions but
            // repeats them exactly in every frame. x lies in -100 to 100 and z in -499 to 0:
            // operation 1 gets x = 80 - 100 = -20 and z = -229. The largest product, 9999 *
            // 104729, still fits in a 32-bit int.
            const float x = static_cast<float>((i * 7919) % 201 - 100);
            const float z = static_cast<float>(-((i * 104729) % 500));
            op.worldTransform = glm::translate(glm::mat4(1.0f), glm::vec3(x, 0.0f, z));
            // Neighbouring operations take different passes, so the queue does not arrive already
            // grouped by pass.
            op.pass = &passes_[static_cast<std::size_t>(i % 3)];
            op.vertexBuffer = vertexBuffer;
            op.count = 6;
            // A separate sort value from 0 to 96, unrelated to the translation above: operation 4
            // gets 124 % 97 = 27.
            op.z = static_cast<float>((i * 31) % 97);
            // One operation in ten goes to the 2D queue, 1,000 per frame, and the other 9,000 go
            // to the group of their pass.
            if (i % 10 == 9) {
                queue.add2D(op);
            } else {
                queue.add(op, op.pass->group);
            }
        }
    }
    // The processor belongs to no entity: it claims none, and removing one changes nothing.
    bool has(Entity) const override { return false; }
    void remove(Entity) override {}

private:
    std::vector<RenderPass>& passes_;
};

// One small quad, a few pixels wide, used by every operation.
VertexData smallQuad() {
    VertexData data(vertexFormatP3Tx2C4());
    // Two triangles that share the diagonal from the lower left to the upper right corner, so
    // those two corners are listed twice. The quad is 0.4 units wide.
    const float corners[6][2] = {{-0.2f, -0.2f}, {0.2f, -0.2f}, {0.2f, 0.2f}, {-0.2f, -0.2f}, {0.2f, 0.2f}, {-0.2f, 0.2f}};
    // The vertices have to exist before pointers to their attributes are taken and written
    // through.
    data.addVertices(6);
    for (int i = 0; i < 6; ++i) {
        float* p = data.getVertexAttribute(i, VertexAttribute::POSITION);
        p[0] = corners[i][0];
        p[1] = corners[i][1];
        p[2] = 0.0f;
        float* t = data.getVertexAttribute(i, VertexAttribute::TEXCOORD);
        // The same texture coordinate on all six corners makes the whole quad sample a single
        // point.
        t[0] = t[1] = 0.5f;
        float* c = data.getVertexAttribute(i, VertexAttribute::COLOR);
        c[0] = c[1] = c[2] = c[3] = 0.5f;
    }
    return data;
}

// The frame loop: fill, sort and submit kOperations per frame.
void runFrames(benchmark::State& state, RenderManager& manager, const std::function<void(World&)>& drawFrame) {
    // Sized once and left alone afterwards, because the operations keep pointers to its elements.
    // It is declared before the world, so it outlives the processor that refers to it.
    std::vector<RenderPass> passes(3);
    const RenderPassGroup groups[] = {RenderPassGroup::LIT, RenderPassGroup::NOT_LIT, RenderPassGroup::TRANSPARENT};
    for (int i = 0; i < 3; ++i) {
        // All three passes share program, colour and texture; what sets them apart is the group
        // and, for the last, the blending.
        passes[i].program = manager.getEmbedResources().coloredProgram;
        passes[i].group = groups[i];
        passes[i].setParam(Id("material_diffuse"), glm::vec4(1.0f));
        passes[i].setParam(Id("diffuseMap"), manager.getEmbedResources().whiteTexture);
    }
    passes[2].setBlending(BlendingMode::ALPHA);
    const VertexData quad = smallQuad();
    // One static buffer of six vertices serves all operations, so the frames do not upload any
    // quad data of their own.
    const VertexBufferHandle buffer = manager.getBackend()->createStaticVertexBuffer(quad.format(), 6, quad.data());
    WorldBuiltins builtins;
    builtins.setCameraFactory([] { return std::make_shared<Camera>(glm::vec3(0, 0, 10), 60.0f, 1.0f, 1000.0f); });
    World world(builtins);
    // The world takes ownership of the processor, which refills the queue whenever the world is
    // drawn.
    world.addProcessor(std::make_unique<FillProcessor>(passes, buffer));

    for (auto _ : state) {
        // The world is drawn but not updated in between, so every frame queues the same
        // operations.
        drawFrame(world);
    }
    state.SetItemsProcessed(state.iterations() * kOperations);
}

void BM_DrawWorld10kNullBackend(benchmark::State& state) {
    RenderManager manager({[](const EngineInitParams&) { return std::make_unique<NullBackend>(); },
                           [] { return std::make_unique<NullSharedState>(); }, false});
    EngineInitParams params;
    params.windowWidth = 64;
    params.windowHeight = 64;
    manager.initialize(params);
    // The manager is captured by reference, which is fine because runFrames calls the function
    // only before it returns.
    runFrames(state, manager, [&](World& world) { manager.drawWorld(world); });
}
BENCHMARK(BM_DrawWorld10kNullBackend)->Unit(benchmark::kMicrosecond);

// The same frames through the Metal back end into a 64 x 64 view of the
// kit's rasteriser; the three-frame limit makes this include the drawing.
void BM_DrawWorld10kMetal(benchmark::State& state) {
    // The manager is given a raw pointer to the view, so the view is declared first and destroyed
    // last.
    MTK::View view(MTK::Rect{0, 0, 64, 64}, MTL::CreateSystemDefaultDevice());
    view.setDepthStencilPixelFormat(MTL::PixelFormat::Depth32Float);
    RenderManager manager(metalBackendFactory());
    EngineInitParams params;
    params.windowWidth = 64;
    params.windowHeight = 64;
    params.nativeView = &view;
    manager.initialize(params);
    runFrames(state, manager, [&](World& world) {
        manager.drawWorld(world);
    });
    // Waits, outside the timed loop, for frames still in flight before the manager and the view
    // are destroyed. The cast relies on the manager having been made with the Metal factory.
    static_cast<RenderBackendMetal*>(manager.getBackend())->waitIdle();
}
BENCHMARK(BM_DrawWorld10kMetal)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace grelt
