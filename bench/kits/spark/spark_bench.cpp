// Cost of stepping and drawing a large particle group.
#include "SPK/SPK.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr std::size_t kParticles = 100000;

// Quad vertices as an engine renderer writes them: position, texture coordinate, colour.
struct Vertex {
    float x, y, z, u, v, r, g, b, a;
};

// Holds four vertices for each particle the group has room for, allocated once so that drawing
// never resizes it. Particle i owns vertices 4i to 4i + 3: of 400,000 vertices, the last particle
// writes 399,996 to 399,999.
struct VertexBuffer : SPK::RenderBuffer {
    explicit VertexBuffer(std::size_t capacity) : vertices(capacity * 4) {}
    std::vector<Vertex> vertices;
};

// A plain quad renderer: camera-facing quads with per-particle scale, angle and atlas cell.
class BenchQuadRenderer : public SPK::Renderer, public SPK::QuadRenderBehavior, public SPK::Oriented3DRenderBehavior {
public:
    std::unique_ptr<SPK::RenderBuffer> attachRenderBuffer(const SPK::Group& group) const override {
        return std::make_unique<VertexBuffer>(group.getCapacity());
    }
    void render(const SPK::Group& group, const SPK::DataSet*, SPK::RenderBuffer* buffer) override {
        auto& out = static_cast<VertexBuffer*>(buffer)->vertices;
        // The orientation is worked out from the camera frame, so the frame has to be set first.
        // Its position matches the camera position given in makeSystem.
        setCameraFrame(SPK::Vector3D(0, 0, -1), SPK::Vector3D(0, 1, 0), SPK::Vector3D(0, 0, 50));
        computeGlobalOrientation3D(group);
        const auto& positions = group.getPositions();
        const auto& colors = group.getColors();
        const auto& scales = group.getParamValues(SPK::PARAM_SCALE);
        const auto& angles = group.getParamValues(SPK::PARAM_ANGLE);
        const auto& cells = group.getParamValues(SPK::PARAM_TEXTURE_INDEX);
        const SPK::Vector3D look = currentLook();
        for (std::size_t i = 0; i < group.getNbParticles(); ++i) {
            const float c = std::cos(angles[i]), s = std::sin(angles[i]);
            // Turns the side and up axes together in their own plane: at angle 0 they are
            // unchanged, and at a quarter turn side becomes up and up becomes minus side. Each
            // ends as half the quad's extent, since the corners lie at plus and minus both.
            SPK::Vector3D side = (currentSide() * c + currentUp() * s) * (getScaleX() * scales[i]);
            SPK::Vector3D up = (currentUp() * c - currentSide() * s) * (getScaleY() * scales[i]);
            (void)look;
            const SPK::AtlasCell cell = computeAtlasCell(cells[i]);
            const SPK::Color col = colors[i];
            const float rgba[4] = {col.r / 255.0f, col.g / 255.0f, col.b / 255.0f, col.a / 255.0f};
            const SPK::Vector3D p = positions[i];
            // The corners run round the quad from side + up, and uv follows the same order;
            // changing one without the other would flip or twist the image. The up edge takes
            // vMin.
            const SPK::Vector3D corners[4] = {p + side + up, p - side + up, p - side - up, p + side - up};
            const float uv[4][2] = {{cell.uMax, cell.vMin}, {cell.uMin, cell.vMin}, {cell.uMin, cell.vMax}, {cell.uMax, cell.vMax}};
            for (int k = 0; k < 4; ++k)
                out[4 * i + k] = {corners[k].x, corners[k].y, corners[k].z, uv[k][0], uv[k][1], rgba[0], rgba[1], rgba[2], rgba[3]};
        }
        // Nothing reads the vertices, so this keeps the compiler from dropping the work that fills
        // them.
        benchmark::DoNotOptimize(out.data());
    }
    void computeAABB(SPK::Vector3D& aabbMin, SPK::Vector3D& aabbMax, const SPK::Group&, const SPK::DataSet*) const override {
        aabbMin = aabbMax = SPK::Vector3D(0.0f);
    }
};

// A full group of 100,000 immortal particles with typical interpolators and modifiers.
SPK::Ref<SPK::System> makeSystem(bool sorting) {
    SPK::System::useRealStep();
    auto system = SPK::System::create();
    system->setSeed(1);
    auto group = SPK::Group::create(kParticles);
    group->setLifeTime(5.0f, 10.0f);
    // With no deaths the particle count stays constant, so each timed iteration handles the same
    // load and the count read after the loop holds for all of them.
    group->setImmortal(true);
    group->enableSorting(sorting);
    // The tank equals the group's capacity, and a negative flow makes SPARK release the whole tank
    // at once.
    group->addEmitter(SPK::RandomEmitter::create(SPK::Sphere::create(SPK::Vector3D(0), 10.0f), true,
                                                 static_cast<int>(kParticles), -1.0f, 0.5f, 2.0f));
    group->setColorInterpolator(
        SPK::SimpleInterpolator<SPK::Color>::create(SPK::Color(255, 200, 100, 255), SPK::Color(50, 50, 50, 0)));
    group->setParamInterpolator(SPK::PARAM_SCALE, SPK::RandomInterpolator<float>::create(0.5f, 1.0f, 2.0f, 3.0f));
    group->setParamInterpolator(SPK::PARAM_ANGLE, SPK::RandomInitializer<float>::create(0.0f, 6.28f));
    group->setParamInterpolator(SPK::PARAM_ROTATION_SPEED, SPK::RandomInitializer<float>::create(-1.0f, 1.0f));
    group->setParamInterpolator(SPK::PARAM_TEXTURE_INDEX, SPK::RandomInitializer<float>::create(0.0f, 16.0f));
    group->addModifier(SPK::Gravity::create(SPK::Vector3D(0, -1, 0)));
    group->addModifier(SPK::Friction::create(0.1f));
    group->addModifier(SPK::Rotator::create());
    auto renderer = std::make_shared<BenchQuadRenderer>();
    // 4 x 4 gives 16 cells, which the texture index range of 0 to 16 above spans.
    renderer->setAtlasDimensions(4, 4);
    group->setRenderer(renderer);
    system->addGroup(group);
    system->setCameraPosition(SPK::Vector3D(0, 0, 50));
    // Emits the particles before the caller starts timing; without this step the render and copy
    // benchmarks would work on an empty group.
    system->updateParticles(1.0f / 60);
    return system;
}

void BM_Update100k(benchmark::State& state) {
    auto system = makeSystem(false);
    for (auto _ : state) system->updateParticles(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(system->getNbParticles()));
}
BENCHMARK(BM_Update100k)->Unit(benchmark::kMillisecond);

// Differs from BM_Update100k only in sorting, so the gap between the two is what sorting costs.
void BM_UpdateSorted100k(benchmark::State& state) {
    auto system = makeSystem(true);
    for (auto _ : state) system->updateParticles(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(system->getNbParticles()));
}
BENCHMARK(BM_UpdateSorted100k)->Unit(benchmark::kMillisecond);

void BM_RenderQuads100k(benchmark::State& state) {
    auto system = makeSystem(false);
    // No update runs between draws, so each iteration writes the same particles' quads.
    for (auto _ : state) system->renderParticles();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(system->getNbParticles()));
}
BENCHMARK(BM_RenderQuads100k)->Unit(benchmark::kMillisecond);

void BM_Emit100k(benchmark::State& state) {
    for (auto _ : state) {
        // The emitter's tank is spent by one update, so each iteration needs a new system;
        // building it is kept out of the timing.
        state.PauseTiming();
        auto system = SPK::System::create();
        auto group = SPK::Group::create(kParticles);
        group->addEmitter(SPK::RandomEmitter::create(SPK::Sphere::create(), true, static_cast<int>(kParticles), -1.0f, 1.0f, 2.0f));
        group->setColorInterpolator(SPK::SimpleInterpolator<SPK::Color>::create(SPK::Color(), SPK::Color(0, 0, 0, 0)));
        system->addGroup(group);
        state.ResumeTiming();
        system->updateParticles(1.0f / 60);
        benchmark::DoNotOptimize(group->getNbParticles());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kParticles));
}
BENCHMARK(BM_Emit100k)->Unit(benchmark::kMillisecond);

void BM_CopySystem100k(benchmark::State& state) {
    auto system = makeSystem(false);
    // The copy is a temporary, so destroying it is timed along with making it.
    for (auto _ : state) benchmark::DoNotOptimize(SPK::copy(system));
}
BENCHMARK(BM_CopySystem100k)->Unit(benchmark::kMillisecond);

} // namespace
