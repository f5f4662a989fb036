// Stepping 100,000 particles and writing their quads.

#include <benchmark/benchmark.h>

#include "SPK/SPK.h"
#include "engine/particles/QuadParticleSystemRenderer.h"
#include "engine/render/RenderManager.h"

namespace {

constexpr std::size_t kParticles = 100000;

// Builds one group filled with particles, ready to be stepped and drawn. Each benchmark declares
// its render manager before the scene, so the scene and its buffer are destroyed first.
struct Scene {
    explicit Scene(grelt::RenderManager& render) {
        renderer = grelt::QuadParticleSystemRenderer::create(render, 1.0f, 1.0f);
        renderer->setTexturingMode(SPK::TEXTURE_MODE_2D);
        group = SPK::Group::create(kParticles);
        // Immortal particles do not die of age, so the load stays the same however many steps the
        // benchmark runs.
        group->setImmortal(true);
        group->setRadius(0.1f);
        // A negative flow makes the emitter release its whole tank at once, so a single step fills
        // the group with kParticles.
        group->addEmitter(SPK::RandomEmitter::create(SPK::Sphere::create(SPK::Vector3D(0.0f), 5.0f), true,
                                                     static_cast<int>(kParticles), -1.0f, 0.5f, 2.0f));
        group->setColorInterpolator(
            SPK::SimpleInterpolator<SPK::Color>::create(SPK::Color(255, 200, 50, 255), SPK::Color(80, 0, 0, 0)));
        group->setParamInterpolator(SPK::PARAM_SCALE, SPK::SimpleInterpolator<float>::create(1.0f, 0.2f));
        group->addModifier(SPK::Gravity::create(SPK::Vector3D(0.0f, -1.0f, 0.0f)));
        group->addModifier(SPK::Friction::create(0.1f));
        group->setRenderer(renderer);
        system = SPK::System::create();
        system->addGroup(group);
        system->setSeed(1);
        // The step mode is static and so shared by all systems in the process. With a real step
        // the given time is used as it is, in one step per call.
        SPK::System::useRealStep();
        // This first step gives birth to the particles before timing starts; without it
        // BM_BuildQuads would have an empty group.
        system->updateParticles(1.0f / 60.0f);
        buffer = std::make_unique<grelt::MyRenderBuffer>(render, kParticles);
    }

    SPK::Ref<grelt::QuadParticleSystemRenderer> renderer;
    SPK::Ref<SPK::Group> group;
    SPK::Ref<SPK::System> system;
    std::unique_ptr<grelt::MyRenderBuffer> buffer;
};

void BM_UpdateParticles(benchmark::State& state) {
    grelt::RenderManager render;
    Scene scene(render);
    for (auto _ : state) {
        scene.system->updateParticles(1.0f / 60.0f);
        benchmark::DoNotOptimize(scene.group->getPositions().data());
    }
    // The count is read from the group after the loop, so the rate follows the particles that
    // really exist.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * scene.group->getNbParticles()));
}
BENCHMARK(BM_UpdateParticles)->Unit(benchmark::kMillisecond);

// No step runs in the loop, so the quads are built from the particles as the constructor's single
// step left them.
void BM_BuildQuads(benchmark::State& state) {
    grelt::RenderManager render;
    Scene scene(render);
    const glm::mat4 view(1.0f);
    const glm::mat4 model(1.0f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.renderer->buildQuads(*scene.group, *scene.buffer, view, model));
        // The quads go into the scene's buffer, which is not read back here; the clobber keeps the
        // compiler from dropping those writes.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * scene.group->getNbParticles()));
}
BENCHMARK(BM_BuildQuads)->Unit(benchmark::kMillisecond);

void BM_UpdateAndBuild(benchmark::State& state) {
    grelt::RenderManager render;
    Scene scene(render);
    const glm::mat4 view(1.0f);
    const glm::mat4 model(1.0f);
    for (auto _ : state) {
        scene.system->updateParticles(1.0f / 60.0f);
        benchmark::DoNotOptimize(scene.renderer->buildQuads(*scene.group, *scene.buffer, view, model));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * scene.group->getNbParticles()));
}
BENCHMARK(BM_UpdateAndBuild)->Unit(benchmark::kMillisecond);

} // namespace
