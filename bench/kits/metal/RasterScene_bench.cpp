// The rasteriser benchmark scene: 50,000 textured, lit, depth-tested
// triangles in five layers at 1280x720, drawn back to front (btf) and front
// to back (ftb), plus a pass with the depth test off (nodepth) whose
// fragment count is the scene's overdraw figure. The scene is written in
// OpenGL conventions; the projection is converted to clip depth 0..1 and the
// viewport flips y, which covers the same pixels (mirrored in memory).
//
// Time is wall time a frame; CPU is the time of every thread of the process
// (the workers draw), which a machine busy with other work disturbs less.
//
// Set METAL_BENCH_PNG=<file> to write the btf frame as a PNG, and
// METAL_BENCH_FRAMES=<n> to time n frames per run (and warm up with at most
// 10) instead of 100, e.g. to count instructions under callgrind.
#include "Metal/Metal.h"
#include "bench/kits/metal/ClearingPass.h"
#include "MetalKit/MTKView.h"
#include "bench/kits/metal/RasterSceneData.h"
#include "kits/metal/src/Sampler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using raster_scene::kHeight;
using raster_scene::kLayers;
using raster_scene::kWidth;

// Transforms one vertex. Buffer 1 holds the matrix that frame() and smallDraws() pass with
// setVertexBytes, and attributes 0 to 2 are position, normal and texture coordinate as the Scene's
// vertex descriptor lays them out. The five varyings written here are read by index in
// sceneFragment and recordingFragment, so their order has to change in all three together.
void sceneVertex(const MTL::VertexInput& in, MTL::VertexOutput& out)
{
    const float* m = static_cast<const float*>(in.buffer(1).data); // column-major 4x4
    const float* p = in.attribute(0);
    // Row r of a column-major matrix is elements r, 4 + r, 8 + r and 12 + r. The position's w is
    // taken as 1, so the last column is added unscaled. With this projection row 3 holds only
    // m[11] = -1, so a vertex at z = -12 gets w = 12.
    for (int r = 0; r < 4; ++r)
        out.position[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    const float* n = in.attribute(1);
    const float* uv = in.attribute(2);
    out.varyings[0] = n[0];
    out.varyings[1] = n[1];
    out.varyings[2] = n[2];
    out.varyings[3] = uv[0];
    out.varyings[4] = uv[1];
}

// Shades a batch of fragments at once, one per lane. The arithmetic mirrors the GLSL fragment
// shader of the llvmpipe benchmark; a change to the light or its weights belongs in both, or the
// two no longer time the same work.
MTL_SHADER void sceneFragment(const MTL::FragmentInput& in, MTL::FragmentOutput& out)
{
    using namespace MTL;
    const LaneFloat nx = in.varying(0), ny = in.varying(1), nz = in.varying(2);
    // Interpolating between unit normals gives shorter vectors, so the normal has to be scaled
    // back to length 1 for each fragment.
    const LaneFloat inv = lanes::rsqrt(nx * nx + ny * ny + nz * nz);
    // The light direction (0.3, 0.5, 0.8) has length sqrt(0.98), about 0.990, which makes the unit
    // vector roughly (0.303, 0.505, 0.808).
    const float len = std::sqrt(0.3f * 0.3f + 0.5f * 0.5f + 0.8f * 0.8f);
    const float lx = 0.3f / len, ly = 0.5f / len, lz = 0.8f / len;
    // Normals turned away from the light give a negative dot product; the clamp stops them from
    // darkening below the ambient term.
    const LaneFloat diffuse = lanes::max((nx * lx + ny * ly + nz * lz) * inv, lanes::splat(0.0f));
    LaneFloat texel[4];
    in.sample(0, in.varying(3), in.varying(4), texel);
    // Light runs from 0.25 at diffuse 0 to 1.0 at diffuse 1, so a lit colour stays within the
    // texel's own value. Alpha is passed on unlit.
    const LaneFloat light = 0.25f + 0.75f * diffuse;
    out.color[0] = texel[0] * light;
    out.color[1] = texel[1] * light;
    out.color[2] = texel[2] * light;
    out.color[3] = texel[3];
}

// The texture coordinates and lane masks of the batches a frame samples, as
// the fragment function receives them.
struct SampledBatch {
    MTL::LaneFloat u, v;
    std::uint32_t mask;
};

// Guards the push_back in recordingFragment, which may be called from worker threads. The pointer
// itself is set before a frame is encoded and cleared after frame() has waited for it.
std::mutex g_recordLock;
// Borrowed pointer to a vector local to BM_RasterSceneSampling. While it is null,
// recordingFragment only shades.
std::vector<SampledBatch>* g_recording = nullptr;

MTL_SHADER void recordingFragment(const MTL::FragmentInput& in, MTL::FragmentOutput& out)
{
    {
        // The inner scope releases the lock before sceneFragment runs, so shading is not
        // serialised.
        std::lock_guard<std::mutex> lock(g_recordLock);
        if (g_recording)
            g_recording->push_back({in.varying(3), in.varying(4), in.mask});
    }
    sceneFragment(in, out);
}

// Holds the device objects all the benchmarks here share through scene(). The colour and depth
// targets are reused by every pass, which works because each pass clears them and is waited for
// before the next is encoded.
struct Scene {
    MTL::DevicePtr device;
    MTL::CommandQueuePtr queue;
    MTL::BufferPtr vertices;
    MTL::BufferPtr indices;
    MTL::TexturePtr texture;
    MTL::SamplerStatePtr sampler;
    MTL::RenderPipelineStatePtr pipeline;
    MTL::RenderPipelineStatePtr recordingPipeline;
    MTL::DepthStencilStatePtr depthOn;
    MTL::DepthStencilStatePtr depthOff;
    MTL::TexturePtr colour;
    MTL::TexturePtr depth;
    float projection[16];

    Scene()
    {
        // Device and queue come first because buildGeometry() and buildTexture() use them.
        device = MTL::CreateSystemDefaultDevice();
        queue = device->newCommandQueue();
        buildGeometry();
        buildTexture();
        // Functions are registered before the library looks them up by name. The list {0, 1, 2}
        // matches the attributes sceneVertex reads, and 5 the varyings it writes.
        MTL::registerVertexFunction("bench_scene_vertex", sceneVertex, {0, 1, 2}, 5);
        MTL::registerFragmentFunction("bench_scene_fragment", sceneFragment);
        MTL::registerFragmentFunction("bench_scene_recording_fragment", recordingFragment);
        auto library = device->newDefaultLibrary();
        MTL::RenderPipelineDescriptor pd;
        pd.vertexFunction = library->newFunctionWithName("bench_scene_vertex");
        pd.fragmentFunction = library->newFunctionWithName("bench_scene_fragment");
        // Byte offsets follow raster_scene::Vertex: position at 0, normal at 12, texture
        // coordinate at 24, with a stride of 32. A change to that struct has to be carried over
        // here.
        pd.vertexDescriptor.attributes[0] = {MTL::VertexFormat::Float3, 0, 0};
        pd.vertexDescriptor.attributes[1] = {MTL::VertexFormat::Float3, 12, 0};
        pd.vertexDescriptor.attributes[2] = {MTL::VertexFormat::Float2, 24, 0};
        pd.vertexDescriptor.layouts[0].stride = sizeof(raster_scene::Vertex);
        pd.colorAttachments[0].pixelFormat = MTL::PixelFormat::RGBA8Unorm;
        pd.depthAttachmentPixelFormat = MTL::PixelFormat::Depth32Float;
        pipeline = device->newRenderPipelineState(pd);
        // Only the fragment function differs, so a recorded frame covers the same fragments as a
        // timed one.
        pd.fragmentFunction = library->newFunctionWithName("bench_scene_recording_fragment");
        recordingPipeline = device->newRenderPipelineState(pd);
        MTL::DepthStencilDescriptor dd;
        dd.depthCompareFunction = MTL::CompareFunction::LessEqual;
        dd.depthWriteEnabled = true;
        depthOn = device->newDepthStencilState(dd);
        // Every fragment passes and none writes depth, so the result doesn't depend on what the
        // depth texture holds.
        dd.depthCompareFunction = MTL::CompareFunction::Always;
        dd.depthWriteEnabled = false;
        depthOff = device->newDepthStencilState(dd);
        colour = device->newTexture(
            MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::RGBA8Unorm, kWidth, kHeight, false));
        depth = device->newTexture(
            MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::Depth32Float, kWidth, kHeight, false));

        // OpenGL perspective, then clip z' = (z + w) / 2 for depth 0..1.
        float gl[16];
        raster_scene::projection(gl);
        std::memcpy(projection, gl, sizeof gl);
        // Only row 2 (elements 2, 6, 10 and 14) changes. At the near plane z = -1, OpenGL gives
        // clip z = -1 and w = 1, which becomes 0; at z = -100 it gives 100 and 100, which stays
        // 100, so depth is 1 after the divide.
        for (int c = 0; c < 4; ++c)
            projection[c * 4 + 2] = 0.5f * gl[c * 4 + 2] + 0.5f * gl[c * 4 + 3];
    }

    void buildGeometry()
    {
        std::vector<raster_scene::Vertex> v;
        std::vector<std::uint32_t> idx;
        raster_scene::geometry(v, idx);
        // 5 layers of 5,000 quads make 100,000 vertices (3.2 MB) and 150,000 indices (600 KB).
        vertices = device->newBuffer(v.data(), v.size() * sizeof(raster_scene::Vertex));
        indices = device->newBuffer(idx.data(), idx.size() * sizeof(std::uint32_t));
    }

    void buildTexture()
    {
        texture = device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::RGBA8Unorm, 256, 256, true));
        const std::vector<std::uint8_t> texels = raster_scene::texels();
        // Fills level 0 only, at 1,024 bytes a row; the blit below derives the smaller levels that
        // the linear mip filter reads.
        texture->replaceRegion(MTL::Region::Make2D(0, 0, 256, 256), 0, texels.data(), 256 * 4);
        auto cb = queue->commandBuffer();
        auto blit = cb->blitCommandEncoder();
        blit->generateMipmaps(texture);
        blit->endEncoding();
        cb->commit();
        // The mip levels must be complete before use: BM_RasterSceneSampling later reads the
        // texture directly, outside any command buffer.
        cb->waitUntilCompleted();
        MTL::SamplerDescriptor sd;
        sd.minFilter = sd.magFilter = MTL::SamplerMinMagFilter::Linear;
        sd.mipFilter = MTL::SamplerMipFilter::Linear;
        // Texture coordinates are the vertex's x and y, far outside 0..1: the layer at depth 12
        // spans about -12.3 to 12.3 in u. Repeat tiles the checker across it.
        sd.sAddressMode = sd.tAddressMode = MTL::SamplerAddressMode::Repeat;
        sampler = device->newSamplerState(sd);
    }

    // 0 btf, 1 ftb, 2 depth test off (btf order).
    MTL::Statistics frame(int variant, bool record = false)
    {
        MTL::RenderPassDescriptor pass = bench_metal::clearingPass(colour, depth);
        pass.colorAttachments[0].clearColor = {raster_scene::kClear[0], raster_scene::kClear[1], raster_scene::kClear[2],
                                               raster_scene::kClear[3]};
        // 1.0 is the far end of the depth range, so the first layer drawn passes LessEqual
        // wherever it lands.
        pass.depthAttachment.clearDepth = 1.0;
        auto cb = queue->commandBuffer();
        auto enc = cb->renderCommandEncoder(pass);
        enc->setRenderPipelineState(record ? recordingPipeline : pipeline);
        enc->setDepthStencilState(variant == 2 ? depthOff : depthOn);
        enc->setViewport({0, 0, double(kWidth), double(kHeight), 0, 1});
        enc->setVertexBuffer(vertices, 0, 0);
        enc->setVertexBytes(projection, sizeof projection, 1);
        enc->setFragmentTexture(texture, 0);
        enc->setFragmentSamplerState(sampler, 0);
        const unsigned perLayer = raster_scene::kIndicesPerLayer;
        for (int i = 0; i < kLayers; ++i) {
            // Layer 0 is the farthest, so variant 1 counts down: 4, 3, 2, 1, 0.
            int layer = variant == 1 ? kLayers - 1 - i : i;
            // The offset is in bytes: a layer is 30,000 indices of 4 bytes, so layer 4 starts at
            // 480,000.
            enc->drawIndexedPrimitives(MTL::PrimitiveType::Triangle, perLayer, MTL::IndexType::UInt32, indices,
                                       std::size_t(layer) * perLayer * 4);
        }
        enc->endEncoding();
        cb->commit();
        // Waiting makes the caller's timing cover the whole frame, and the statistics are read
        // only once it has finished.
        cb->waitUntilCompleted();
        return cb->statistics();
    }

    // The GUI's and particles' shape of work: many tiny draws, each with its
    // own bytes (a translation), all depth-tested off and blended.
    MTL::Statistics smallDraws(int count)
    {
        MTL::RenderPassDescriptor pass = bench_metal::clearingPass(colour, depth);
        auto cb = queue->commandBuffer();
        auto enc = cb->renderCommandEncoder(pass);
        enc->setRenderPipelineState(pipeline);
        enc->setDepthStencilState(depthOff);
        enc->setViewport({0, 0, double(kWidth), double(kHeight), 0, 1});
        enc->setVertexBuffer(vertices, 0, 0);
        enc->setFragmentTexture(texture, 0);
        enc->setFragmentSamplerState(sampler, 0);
        const unsigned perLayer = raster_scene::kIndicesPerLayer;
        for (int i = 0; i < count; ++i) {
            float moved[16];
            std::memcpy(moved, projection, sizeof moved);
            // Element 12 shifts clip x by 0 to 0.096, so neighbouring draws carry different matrix
            // bytes. At w of about 4 the largest shift is some 15 pixels.
            moved[12] += 0.001f * static_cast<float>(i % 97);
            enc->setVertexBytes(moved, sizeof moved, 1);
            // One quad (two triangles) of the nearest layer per draw.
            const std::size_t quad = static_cast<std::size_t>(i) % (raster_scene::kRows * raster_scene::kColumns);
            // Quads wrap after 5,000, so 10,000 draws cover the layer twice. Draw 5,001 takes quad
            // 1, at byte (120,000 + 6) * 4 = 480,024.
            enc->drawIndexedPrimitives(MTL::PrimitiveType::Triangle, 6, MTL::IndexType::UInt32, indices,
                                       (std::size_t(kLayers - 1) * perLayer + quad * 6) * 4);
        }
        enc->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
        return cb->statistics();
    }
};

// An unset variable, text without a leading number, zero and negative values all give 100; "25"
// gives 25.
int timedFrames()
{
    const char* frames = std::getenv("METAL_BENCH_FRAMES");
    const int n = frames ? std::atoi(frames) : 0;
    return n > 0 ? n : 100;
}

Scene& scene()
{
    // Built on first use, so registering the benchmarks at start-up creates no device. Later runs
    // get the same objects.
    static Scene s;
    return s;
}

void BM_RasterScene(benchmark::State& state)
{
    const int variant = static_cast<int>(state.range(0));
    const unsigned threads = static_cast<unsigned>(state.range(1));
    Scene& s = scene();
    MTL::setWorkerThreadCount(threads);
    MTL::setPassReuse(false); // every frame rasterised, as the comparison needs
    MTL::Statistics stats;
    // Warm-up frames run outside the timed loop and never outnumber the timed ones.
    for (int i = 0; i < std::min(10, timedFrames()); ++i)
        stats = s.frame(variant);
    for (auto _ : state)
        stats = s.frame(variant);
    state.counters["threads"] = threads;
    state.counters["rasterized"] = static_cast<double>(stats.rasterizedFragments);
    state.counters["passed"] = static_cast<double>(stats.shadedFragments);
    state.counters["triangles"] = static_cast<double>(stats.primitives);
    // Written after the loop, so encoding the file is not timed; the colour texture still holds
    // the last frame.
    if (const char* png = std::getenv("METAL_BENCH_PNG"); png && variant == 0)
        MTK::writePNG(*s.colour, png);
    state.SetLabel(variant == 0 ? "btf" : variant == 1 ? "ftb" : "nodepth");
    // The worker count and pass reuse are not part of the Scene, so each benchmark sets them for
    // itself and sets them again before it returns.
    MTL::setWorkerThreadCount(0);
    MTL::setPassReuse(true);
}

// The texture sampling of one btf frame alone, on one thread: every batch
// the fragment function samples, sampled again.
void BM_RasterSceneSampling(benchmark::State& state)
{
    Scene& s = scene();
    std::vector<SampledBatch> batches;
    MTL::setWorkerThreadCount(1);
    MTL::setPassReuse(false);
    // The vector is a local, so the pointer must be cleared before this function returns. frame()
    // returns only after the pass has completed, so no fragment call is still appending when it is
    // cleared.
    g_recording = &batches;
    s.frame(0, true);
    g_recording = nullptr;
    MTL::setWorkerThreadCount(0);
    MTL::setPassReuse(true);
    const MTL::SamplerDescriptor& sampler = s.sampler->descriptor();
    MTL::LaneFloat rgba[4];
    float sum = 0.0f;
    for (auto _ : state)
        for (const SampledBatch& b : batches) {
            MTL::detail::sampleLanes(*s.texture, sampler, b.u, b.v, b.mask, rgba);
            // Summing one lane and handing the sum to DoNotOptimize keeps the compiler from
            // dropping the sampling. An iteration replays the whole frame; divide its time by
            // "batches" for the cost of one.
            sum += rgba[0][0];
        }
    benchmark::DoNotOptimize(sum);
    state.counters["batches"] = static_cast<double>(batches.size());
}

void arguments(benchmark::internal::Benchmark* b)
{
    // hardware_concurrency() may return 0 when the count is unknown; max turns that into 1 thread.
    const long cores = std::max(1u, std::thread::hardware_concurrency());
    for (long variant : {0, 1, 2})
        for (long threads : {1L, cores})
            b->Args({variant, threads});
}

void BM_SmallDraws(benchmark::State& state)
{
    const int draws = static_cast<int>(state.range(0));
    const unsigned threads = static_cast<unsigned>(state.range(1));
    Scene& s = scene();
    MTL::setWorkerThreadCount(threads);
    MTL::setPassReuse(false); // every frame rasterised, as the comparison needs
    MTL::Statistics stats = s.smallDraws(draws);
    for (auto _ : state)
        stats = s.smallDraws(draws);
    state.counters["threads"] = threads;
    state.counters["draws"] = draws;
    state.counters["triangles"] = static_cast<double>(stats.primitives);
    // The two flags together give elapsed time / (draws * iterations), in seconds: 10,000 draws in
    // 20 ms report 0.000002, or 2 microseconds a draw.
    state.counters["per_draw_us"] = benchmark::Counter(static_cast<double>(draws),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    MTL::setWorkerThreadCount(0);
    MTL::setPassReuse(true);
}

} // namespace

// The drawing can happen on worker threads, so wall time is what counts; the per-draw counter is
// computed from it too.
BENCHMARK(BM_SmallDraws)
    ->ArgNames({"draws", "threads"})
    ->Args({10000, 1})
    ->Args({10000, static_cast<long>(std::max(1u, std::thread::hardware_concurrency()))})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_RasterSceneSampling)->Unit(benchmark::kMillisecond);

// timedFrames() is evaluated here during static initialisation, so METAL_BENCH_FRAMES has to be in
// the environment before the program starts. The fixed iteration count replaces the library's own
// search for one.
BENCHMARK(BM_RasterScene)
    ->ArgNames({"variant", "threads"})
    ->Apply(arguments)
    ->Iterations(timedFrames())
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
