#pragma once

// What the description and dependency fuzz targets share: a fuzz input read
// as a bundle of files, and the engine's loaders over an in-memory file
// system and a recording back end, set up once per process.
//
// A bundle is text: what comes before the first line "@@ PATH" is the main
// file, and each such line starts one more file under PATH, up to the next
// one; the line break just before an "@@" line belongs to the marker, not
// to the file. Binary files (images, meshes) ride in the same way.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/particles/ParticleComponents.h"
#include "engine/render/RenderManager.h"
#include "engine/render/RenderQueue.h"
#include "engine/resources/MemoryFileSystem.h"
#include "engine/resources/RenderResourceHolders.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/MeshComponentLoaders.h"
#include "engine/scene/SceneComponents.h"
#include "engine/world/DescriptionLoaders.h"
#include "engine/world/WorldBuiltins.h"
#include "tests/engine/render/RecordingBackend.h"

namespace grelt::fuzz {

struct Bundle {
    std::string main;
    std::vector<std::pair<std::string, std::string>> files;
};

inline Bundle readBundle(std::string_view text) {
    Bundle bundle;
    std::string* into = &bundle.main;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        if (line.substr(0, 3) == "@@ ") {
            if (!into->empty() && into->back() == '\n') into->pop_back();
            bundle.files.emplace_back(std::string(line.substr(3)), std::string());
            into = &bundle.files.back().second;
        } else {
            into->append(line);
            if (!last) into->push_back('\n');
        }
        if (last) break;
        at = end + 1;
    }
    return bundle;
}

// The recording back end, answering as Metal or as GL (which reads GLSL
// files and expands their includes), counting what is alive.
class FuzzBackend final : public test::RecordingBackend {
public:
    FuzzBackend() {
        knownFunctions.push_back("LitMesh_VertexMain");
        knownFunctions.push_back("LitMesh_FragmentMain");
        knownUniforms.push_back("u_worldViewMatrix");
        knownUniforms.push_back("material_specular");
    }
    RenderBackendID id = RenderBackendID::METAL;
    RenderBackendID getID() const override { return id; }
    std::size_t live() const { return textures.size() + programs.size() + buffers_.size(); }
    VertexBufferHandle createStaticVertexBuffer(const VertexFormat& f, std::uint32_t n, const void* b) override {
        return made(test::RecordingBackend::createStaticVertexBuffer(f, n, b));
    }
    VertexBufferHandle createDynamicVertexBuffer(const VertexFormat& f, std::uint32_t n, const void* b) override {
        return made(test::RecordingBackend::createDynamicVertexBuffer(f, n, b));
    }
    void destroyVertexBuffer(VertexBufferHandle handle) override { buffers_.erase(handle); }
    IndexBufferHandle createIndexBuffer(std::uint32_t n, const void* b, bool i32) override {
        return made(test::RecordingBackend::createIndexBuffer(n, b, i32));
    }
    void destroyIndexBuffer(IndexBufferHandle handle) override { buffers_.erase(handle); }
    // What the recording keeps of a texture or a program goes with it: a
    // fuzz run makes and destroys millions.
    void destroyTexture(TextureHandle handle) override {
        test::RecordingBackend::destroyTexture(handle);
        textureFlags.erase(handle);
    }
    void destroyGpuProgram(GpuProgramHandle handle) override {
        test::RecordingBackend::destroyGpuProgram(handle);
        std::erase_if(uniformValues, [handle](const auto& entry) { return entry.first.first == handle; });
    }

private:
    // Buffers alive by handle (vertex and index buffers draw from one
    // counter): destroying the empty handle, or one twice, is allowed of a
    // back end and must not count as a release.
    std::uint32_t made(std::uint32_t handle) {
        if (handle != kInvalidHandle) buffers_.insert(handle);
        return handle;
    }
    std::set<std::uint32_t> buffers_;
};

// One per process: the managers, every engine file kind and every built-in
// component, as the engine controller wires them.
struct Engine {
    Engine() {
        render.setBackendFactory({[this](const EngineInitParams&) {
                                      auto made = std::make_unique<FuzzBackend>();
                                      backend = made.get();
                                      return made;
                                  },
                                  [] { return std::make_unique<test::RecordingSharedState>(); }, false});
        EngineInitParams params;
        params.windowWidth = 16;
        params.windowHeight = 16;
        render.initialize(params);
        baseline = backend->live();
        resources.setLoaderThreadCount(1);
        resources.setLogSink([](const std::string&) {});
        auto memory = std::make_unique<MemoryFileSystem>();
        files = memory.get();
        resources.setFileSystem(std::move(memory));
        ResourceManager::install(&resources);
        registerRenderResourceHolders(resources, render);
        registerParticleResourceHolders(resources, render);
        registerSceneComponents(builtins);
        registerMeshComponents(builtins, resources, render);
        registerDescriptionLoaders(builtins, &resources);
        registerParticleComponents(builtins, resources, render);
        PhysicsComponentProcessor::Environment physics;
        physics.settings = [this] { return PhysicsSettings::readFile(resources.getFileSystem(), "data/configs/physics.json"); };
        physics.frameTime = [] { return 1.0f / 60.0f; };
        registerPhysicsComponents(builtins, std::move(physics));
        RenderQueue::installLightWriter(builtins);
        builtins.setFrameTime([] { return 1.0f / 60.0f; });
    }

    // The bundle's files, the main one under `mainPath`, for as long as the
    // returned guard lives. Leaving then with nothing of the input kept (its
    // files, the back end's log) keeps each input's allocations balanced:
    // libFuzzer re-runs an input and scans the heap for leaks whenever one
    // ends holding more blocks than it started with.
    class Mounted {
    public:
        Mounted(Engine& engine, const Bundle& bundle, const std::string& mainPath) : engine_(engine) {
            paths_.push_back(mainPath);
            engine_.files->write(mainPath, bundle.main);
            for (const auto& [path, content] : bundle.files) {
                paths_.push_back(path);
                engine_.files->write(path, content);
            }
        }
        ~Mounted() {
            for (const std::string& path : paths_) engine_.files->remove(path);
            engine_.backend->log->clear();
        }
        Mounted(const Mounted&) = delete;
        Mounted& operator=(const Mounted&) = delete;

    private:
        Engine& engine_;
        std::vector<std::string> paths_;
    };
    Mounted mount(const Bundle& bundle, const std::string& mainPath) { return Mounted(*this, bundle, mainPath); }

    RenderManager render;
    FuzzBackend* backend = nullptr;
    std::size_t baseline = 0;
    ResourceManager resources;
    MemoryFileSystem* files = nullptr;  // owned by resources
    WorldBuiltins builtins;
};

} // namespace grelt::fuzz
