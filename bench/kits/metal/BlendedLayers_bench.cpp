// The shape of the game's 2D screens (the galaxy map's layers, the GUI's
// full-screen windows): four full-screen sprites at 1920x1080, each a
// 128x128 texture magnified and placed at a fraction of a pixel, tinted and
// blended over the ones before with source alpha, no depth test. The texels
// all have some colour and alpha, so the kit leaves nothing out: the figure
// is what a blended, bilinearly filtered pixel costs. One worker thread and
// all of them; Time is wall time a frame, CPU the time of every thread.
#include "Metal/Metal.h"
#include "bench/kits/metal/ClearingPass.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr unsigned kWidth = 1920, kHeight = 1080;
constexpr int kLayers = 4;

struct SpriteVertex {
    float x, y;
    float u, v;
    float r, g, b, a;
};

void spriteVertex(const MTL::VertexInput& in, MTL::VertexOutput& out)
{
    const float* p = in.attribute(0);
    out.position[0] = p[0];
    out.position[1] = p[1];
    out.position[2] = 0.5f;
    out.position[3] = 1.0f;
    const float* c = in.attribute(2);
    for (int i = 0; i < 4; ++i)
        out.varyings[i] = c[i];
    out.varyings[4] = in.attribute(1)[0];
    out.varyings[5] = in.attribute(1)[1];
}

MTL_SHADER void spriteFragment(const MTL::FragmentInput& in, MTL::FragmentOutput& out)
{
    MTL::LaneFloat texel[4];
    in.sample(0, in.varying(4), in.varying(5), texel);
    for (int c = 0; c < 4; ++c)
        out.color[c] = in.varying(c) * texel[c];
}

struct Layers {
    MTL::DevicePtr device = MTL::CreateSystemDefaultDevice();
    MTL::CommandQueuePtr queue = device->newCommandQueue();
    MTL::TexturePtr colour, depth, texture;
    MTL::SamplerStatePtr sampler;
    MTL::RenderPipelineStatePtr pipeline;
    std::vector<SpriteVertex> vertices;

    Layers()
    {
        MTL::registerVertexFunction("bench_sprite_vertex", spriteVertex, {0, 1, 2}, 6);
        MTL::registerFragmentFunction("bench_sprite_fragment", spriteFragment, MTL::FragmentTraits{0, 4, 5, 0});
        auto library = device->newDefaultLibrary();
        MTL::RenderPipelineDescriptor pd;
        pd.vertexFunction = library->newFunctionWithName("bench_sprite_vertex");
        pd.fragmentFunction = library->newFunctionWithName("bench_sprite_fragment");
        pd.vertexDescriptor.attributes[0] = {MTL::VertexFormat::Float2, 0, 0};
        pd.vertexDescriptor.attributes[1] = {MTL::VertexFormat::Float2, 8, 0};
        pd.vertexDescriptor.attributes[2] = {MTL::VertexFormat::Float4, 16, 0};
        pd.vertexDescriptor.layouts[0].stride = sizeof(SpriteVertex);
        pd.colorAttachments[0].pixelFormat = MTL::PixelFormat::BGRA8Unorm;
        pd.colorAttachments[0].blendingEnabled = true;
        pd.colorAttachments[0].sourceRGBBlendFactor = pd.colorAttachments[0].sourceAlphaBlendFactor =
            MTL::BlendFactor::SourceAlpha;
        pd.colorAttachments[0].destinationRGBBlendFactor = pd.colorAttachments[0].destinationAlphaBlendFactor =
            MTL::BlendFactor::OneMinusSourceAlpha;
        pd.depthAttachmentPixelFormat = MTL::PixelFormat::Depth32Float;
        pipeline = device->newRenderPipelineState(pd);
        colour = device->newTexture(
            MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::BGRA8Unorm, kWidth, kHeight, false));
        depth = device->newTexture(
            MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::Depth32Float, kWidth, kHeight, false));
        texture = device->newTexture(
            MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::RGBA8Unorm, 128, 128, false));
        std::vector<std::uint8_t> texels(128 * 128 * 4);
        std::uint32_t seed = 7;
        for (std::size_t i = 0; i < texels.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            texels[i] = static_cast<std::uint8_t>(1 + (seed >> 24) % 254);
        }
        texture->replaceRegion(MTL::Region::Make2D(0, 0, 128, 128), 0, texels.data(), 128 * 4);
        MTL::SamplerDescriptor sd;
        sd.minFilter = sd.magFilter = MTL::SamplerMinMagFilter::Linear;
        sd.sAddressMode = sd.tAddressMode = MTL::SamplerAddressMode::Repeat;
        sampler = device->newSamplerState(sd);
        // Each layer a quad over the whole target, a third of a pixel further
        // along than the last, its texels eight pixels wide.
        for (int layer = 0; layer < kLayers; ++layer) {
            const float shift = static_cast<float>(layer) / 3.0f;
            const float u0 = shift / 1024.0f, u1 = u0 + kWidth / 1024.0f, v1 = kHeight / 1024.0f;
            const float tint = 0.6f + 0.1f * static_cast<float>(layer);
            const SpriteVertex corners[4] = {{-1, 1, u0, 0, tint, 1, 1, 0.8f},
                                             {1, 1, u1, 0, 1, tint, 1, 0.8f},
                                             {1, -1, u1, v1, 1, 1, tint, 0.8f},
                                             {-1, -1, u0, v1, tint, tint, 1, 0.8f}};
            for (int i : {0, 1, 2, 0, 2, 3})
                vertices.push_back(corners[i]);
        }
    }

    MTL::Statistics frame()
    {
        MTL::RenderPassDescriptor pass = bench_metal::clearingPass(colour, depth);
        auto cb = queue->commandBuffer();
        auto enc = cb->renderCommandEncoder(pass);
        enc->setRenderPipelineState(pipeline);
        enc->setFragmentTexture(texture, 0);
        enc->setFragmentSamplerState(sampler, 0);
        enc->setVertexBytes(vertices.data(), vertices.size() * sizeof(SpriteVertex), 0);
        enc->drawPrimitives(MTL::PrimitiveType::Triangle, 0, vertices.size());
        enc->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
        return cb->statistics();
    }
};

void BM_BlendedLayers(benchmark::State& state)
{
    static Layers layers;
    const unsigned threads = static_cast<unsigned>(state.range(0));
    MTL::setWorkerThreadCount(threads);
    MTL::setPassReuse(false); // every frame rasterised, as the comparison needs
    MTL::Statistics stats = layers.frame();
    for (auto _ : state)
        stats = layers.frame();
    state.counters["threads"] = threads;
    state.counters["shaded"] = static_cast<double>(stats.shadedFragments);
    MTL::setWorkerThreadCount(0);
    MTL::setPassReuse(true);
}

} // namespace

BENCHMARK(BM_BlendedLayers)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(static_cast<long>(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
