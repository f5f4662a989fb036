// Loading a level-sized package on one and on two loader threads: 40
// textures of 1024 x 1024 (half PNG, half WebP, mipmapped as the game's
// are), 20 meshes of a few thousand triangles and their material libraries,
// onto the Metal back end of the kit. The loader threads decode; the
// calling thread walks dependencies and creates what was decoded, as a
// level load does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>
#include <webp/encode.h>

#include "MetalKit/MetalKit.h"
#include "engine/render/RenderManager.h"
#include "engine/render/metal/RenderBackendMetal.h"
#include "engine/render/metal/ShaderFunctions.h"
#include "engine/resources/MemoryFileSystem.h"
#include "engine/resources/RenderResourceHolders.h"
#include "engine/resources/ResourceManager.h"

namespace {

constexpr int kTextures = 40;
constexpr int kMeshes = 20;
constexpr int kSide = 1024;
constexpr int kGrid = 48;  // a mesh is a kGrid x kGrid grid of quads

// Smooth colour fields with some fine detail, so that neither format
// compresses the image to nothing.
std::vector<std::uint8_t> pixels(int seed) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kSide + x) * 4];
            const float fx = static_cast<float>(x) / kSide;
            const float fy = static_cast<float>(y) / kSide;
            // A hash of position and seed cut to its low four bits, giving 0 to 15. It is unsigned
            // so that the products wrap around instead of overflowing.
            const unsigned noise = (static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u ^
                                    static_cast<unsigned>(seed) * 83492791u) & 15u;
            // The sine spans 7 to 247 and the noise adds at most 7, so the value stays within 7 to
            // 254 and does not wrap in the cast.
            p[0] = static_cast<std::uint8_t>(127 + 120 * std::sin(fx * 9.0f + static_cast<float>(seed)) + noise / 2);
            p[1] = static_cast<std::uint8_t>(127 + 120 * std::cos(fy * 7.0f + fx * 3.0f));
            // A checkerboard of 32-pixel squares, with noise on the dark ones only; an odd seed
            // swaps light and dark.
            p[2] = static_cast<std::uint8_t>((x / 32 + y / 32 + seed) % 2 == 0 ? 200 : 60 + noise);
            p[3] = 255;
        }
    }
    return rgba;
}

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

std::string pngOf(const std::vector<std::uint8_t>& rgba) {
    std::string out;
    stbi_write_png_to_func(appendBytes, &out, kSide, kSide, 4, rgba.data(), kSide * 4);
    return out;
}

std::string webpOf(const std::vector<std::uint8_t>& rgba) {
    std::uint8_t* encoded = nullptr;
    // Lossy encoding at quality 85, so unlike the PNG pictures these do not keep the pixels
    // exactly.
    const std::size_t size = WebPEncodeRGBA(rgba.data(), kSide, kSide, kSide * 4, 85.0f, &encoded);
    std::string out(reinterpret_cast<const char*>(encoded), size);
    WebPFree(encoded);
    return out;
}

// Writes a wavy sheet as OBJ text: 49 x 49 = 2,401 points and 48 x 48 x 2 = 4,608 triangles. The
// seed shifts the wave along x, so each mesh has its own heights.
std::string gridObj(int seed) {
    std::string obj;
    for (int y = 0; y <= kGrid; ++y) {
        for (int x = 0; x <= kGrid; ++x) {
            const float h = 0.2f * std::sin(static_cast<float>(x + seed) * 0.4f) * std::cos(static_cast<float>(y) * 0.3f);
            obj += "v " + std::to_string(x) + " " + std::to_string(h) + " " + std::to_string(y) + "\n";
            obj += "vt " + std::to_string(static_cast<float>(x) / kGrid) + " " + std::to_string(static_cast<float>(y) / kGrid) + "\n";
            obj += "vn 0 1 0\n";
        }
    }
    // The name must match the material id "surface" in the .mtl files that Level writes.
    obj += "usemtl surface\n";
    // OBJ indices start at 1 and a row holds kGrid + 1 points: at(0, 0) is 1 and at(0, 1) is 50.
    auto at = [](int x, int y) { return std::to_string(y * (kGrid + 1) + x + 1); };
    for (int y = 0; y < kGrid; ++y) {
        for (int x = 0; x < kGrid; ++x) {
            const std::string a = at(x, y), b = at(x + 1, y), c = at(x + 1, y + 1), d = at(x, y + 1);
            // One index serves position, texcoord and normal because each point wrote one of each.
            // The corner order a, c, b, and a, d, c below, makes both triangles face up along +y,
            // like the written normals.
            obj += "f " + a + "/" + a + "/" + a + " " + c + "/" + c + "/" + c + " " + b + "/" + b + "/" + b + "\n";
            obj += "f " + a + "/" + a + "/" + a + " " + d + "/" + d + "/" + d + " " + c + "/" + c + "/" + c + "\n";
        }
    }
    return obj;
}

// The level's files, made once per process: encoding takes longer than
// loading. Eight distinct pictures serve the forty textures (each decoded on
// its own all the same), so that making them stays quick.
struct Level {
    Level() {
        constexpr int kPictures = 8;
        // A global of stb_image_write, so it must be set before the first picture is encoded and
        // stays in force for later PNG writes in this process.
        stbi_write_png_compression_level = 6;
        // Even pictures become PNG and odd ones WebP, four of each.
        for (int i = 0; i < kPictures; ++i) {
            const std::vector<std::uint8_t> rgba = pixels(i);
            (i % 2 == 0 ? this->png : this->webp).push_back(i % 2 == 0 ? pngOf(rgba) : webpOf(rgba));
        }
        // The list has to exist before the first call to add, which writes through the pointer.
        files = std::make_shared<std::vector<std::pair<std::string, std::string>>>();
        add("data/shaders/lit_mesh.shader", R"({"uniformNames": ["u_worldViewProjectionMatrix", "diffuseMap",
            "material_diffuse"], "metal_backend_data": {"vertexFunctionName": "LitMesh_VertexMain",
            "fragmentFunctionName": "LitMesh_FragmentMain"}})");
        for (int i = 0; i < kTextures; ++i) {
            const bool webp = i % 2 == 1;
            const std::string image = "data/level/t" + std::to_string(i) + (webp ? ".webp" : ".png");
            // Halving i counts within one format, and the remainder reuses the four pictures: t9
            // takes webp[4 % 4], the first one, and t10 takes png[5 % 4], the second.
            add(image, webp ? this->webp[(i / 2) % this->webp.size()] : this->png[(i / 2) % this->png.size()]);
            add("data/level/t" + std::to_string(i) + ".texture",
                R"({"path": ")" + image + R"(", "filtering": "TRILINEAR", "wrap_mode": "WRAP"})");
        }
        for (int i = 0; i < kMeshes; ++i) {
            const std::string n = std::to_string(i);
            // Mesh i takes textures 2i and 2i + 1, one PNG and one WebP, so the 20 meshes together
            // reach all 40 textures without sharing: mesh 19 uses t38 and t39.
            const std::string diffuse = "data/level/t" + std::to_string(2 * i) + ".texture";
            const std::string detail = "data/level/t" + std::to_string(2 * i + 1) + ".texture";
            add("data/level/m" + n + ".obj", gridObj(i));
            add("data/level/m" + n + ".mtl", R"({"materials": [{"id": "surface", "techniques": [{"id": "default",
                "passes": [{"shader": "data/shaders/lit_mesh.shader", "is_lit": true, "samplers": [
                {"id": "diffuseMap", "path": ")" + diffuse + R"("}, {"id": "detailMap", "path": ")" + detail +
                R"("}], "shader_params": {"material_diffuse": [1, 1, 1, 1]}}]}]}]})");
            // Only the .mesh paths go into the package. Geometry, library, shader and textures are
            // reached from there through the paths in the files, so a broken path shows up as a
            // wrong resource count in BM_LoadLevel.
            add("data/level/m" + n + ".mesh",
                R"({"path": "data/level/m)" + n + R"(.obj", "material_lib": "data/level/m)" + n + R"(.mtl"})");
            package.push_back("data/level/m" + n + ".mesh");
        }
    }
    void add(std::string path, std::string content) { files->emplace_back(std::move(path), std::move(content)); }

    std::shared_ptr<std::vector<std::pair<std::string, std::string>>> files;
    std::vector<std::string> package;
    std::vector<std::string> png;
    std::vector<std::string> webp;
};

// Built on the first call and kept until the process ends, so the runs with one and two threads
// load the same files.
const Level& level() {
    static const Level made;
    return made;
}

void BM_LoadLevel(benchmark::State& state) {
    // Fetched before the timed loop, so encoding the pictures is not measured.
    const Level& files = level();
    grelt::registerMetalShaderFunctions();
    // Declared before the render manager, which gets a raw pointer to it, so that the view is
    // destroyed after it.
    MTK::View view(MTK::Rect{0, 0, 64, 64}, MTL::CreateSystemDefaultDevice());
    view.setDepthStencilPixelFormat(MTL::PixelFormat::Depth32Float);
    grelt::RenderManager render(grelt::metalBackendFactory());
    grelt::EngineInitParams params;
    params.windowWidth = 64;
    params.windowHeight = 64;
    params.nativeView = &view;
    render.initialize(params);

    grelt::ResourceManager resources;
    auto memory = std::make_unique<grelt::MemoryFileSystem>();
    for (const auto& [path, content] : *files.files) memory->write(path, content);
    resources.setFileSystem(std::move(memory));
    resources.setLoaderThreadCount(static_cast<std::size_t>(state.range(0)));
    grelt::registerRenderResourceHolders(resources, render);

    // Meshes, their libraries, the program and every texture.
    const std::size_t expected = static_cast<std::size_t>(kMeshes * 2 + kTextures + 1);
    for (auto _ : state) {
        resources.loadPackageAsync(files.package);
        // Loading is asynchronous, so the flush is what makes the timed part cover the whole level
        // and not just the request.
        resources.flushLoading();
        state.PauseTiming();
        // 20 meshes, 20 libraries, 40 textures and one program make 81; the image and .obj files
        // are not counted as resources.
        if (resources.getResourceCount() != expected) {
            state.SkipWithError("the level did not load whole");
        }
        // Unloading is kept off the clock and lets the next pass load everything again instead of
        // finding it already there.
        resources.unloadPackage(files.package);
        state.ResumeTiming();
    }
    // The resources are shut down first, while the render manager they were created with is still
    // working.
    resources.shutdown();
    render.shutdown();
    state.counters["resources"] = static_cast<double>(expected);
}

// Real time, because the calling thread's CPU time would leave out the decoding done on the loader
// threads.
BENCHMARK(BM_LoadLevel)->ArgName("loader_threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
