/*
 * Gives the resource tests a ready world to load files in and counts what is left on the graphics
 * side. Set-up starts the render manager first, takes a count of what it made for itself, then
 * connects the resource manager to it through the registered holders. A test writes or copies
 * files in, loads them by path and fetches the results by type. Comparing live object counts
 * before and after an unload shows whether the holders gave their objects back.
 */
#pragma once

// A resource manager over an in-memory file system and a render manager on a
// recording back end that reports METAL and keeps the set of live buffers,
// textures and programs, with the renderer's holders registered.

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/RenderManager.h"
#include "engine/resources/MemoryFileSystem.h"
#include "engine/resources/RenderResourceHolders.h"
#include "engine/resources/ResourceManager.h"
#include "tests/engine/render/RecordingBackend.h"

namespace grelt::test {

class LiveBackend : public RecordingBackend {
public:
    // These names stand for what the shaders of a loaded file may look up. A test with other
    // shaders adds its own before loading, as is done for LaserBeam_VertexMain.
    LiveBackend() {
        knownFunctions.push_back("LitMesh_VertexMain");
        knownFunctions.push_back("LitMesh_FragmentMain");
        knownUniforms.push_back("u_worldViewMatrix");
        knownUniforms.push_back("material_specular");
    }

    RenderBackendID id = RenderBackendID::METAL;
    std::set<std::uint32_t> vertexBuffers;
    std::set<std::uint32_t> indexBuffers;
    std::vector<std::vector<std::uint8_t>> indexUploads;

    // The base class makes the handle and the set remembers it until it is destroyed. Destroying a
    // handle that is not in the set changes nothing.
    VertexBufferHandle createStaticVertexBuffer(const VertexFormat& f, std::uint32_t n, const void* b) override {
        const VertexBufferHandle h = RecordingBackend::createStaticVertexBuffer(f, n, b);
        vertexBuffers.insert(h);
        return h;
    }
    void destroyVertexBuffer(VertexBufferHandle h) override { vertexBuffers.erase(h); }
    IndexBufferHandle createIndexBuffer(std::uint32_t n, const void* b, bool i32) override {
        const IndexBufferHandle h = RecordingBackend::createIndexBuffer(n, b, i32);
        indexBuffers.insert(h);
        return h;
    }
    void destroyIndexBuffer(IndexBufferHandle h) override { indexBuffers.erase(h); }
    // Answers from a field, so a test can make the back end report another kind.
    RenderBackendID getID() const override { return id; }

    // Everything but the render manager's own embedded objects.
    std::size_t liveObjects(std::size_t embeddedTextures, std::size_t embeddedPrograms) const {
        // The counts are unsigned, so the embedded objects must still be alive: 5 textures with 2
        // embedded give 3, but 1 with 2 embedded would wrap to a huge number.
        return vertexBuffers.size() + indexBuffers.size() + (textures.size() - embeddedTextures) +
               (programs.size() - embeddedPrograms);
    }
};

class RenderResourceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        render.setBackendFactory({[this](const EngineInitParams&) {
                                      auto made = std::make_unique<LiveBackend>();
                                      // The render manager takes ownership, so the plain pointer
                                      // is kept here first. It is null until initialize has called
                                      // this factory.
                                      backend = made.get();
                                      return made;
                                  },
                                  [] { return std::make_unique<RecordingSharedState>(); }, false});
        EngineInitParams params;
        params.windowWidth = 32;
        params.windowHeight = 32;
        render.initialize(params);
        // Counted after initialize and before any load, so that these are the render manager's own
        // objects alone.
        embeddedTextures = backend->textures.size();
        embeddedPrograms = backend->programs.size();
        auto memory = std::make_unique<MemoryFileSystem>();
        // Taken before the move, so that tests can still write files once the resource manager
        // owns the file system.
        files = memory.get();
        ASSERT_TRUE(resources.setFileSystem(std::move(memory)));
        resources.setLoaderThreadCount(1);
        resources.setLogSink([this](const std::string& line) { logLines.push_back(line); });
        registerRenderResourceHolders(resources, render);
    }

    void TearDown() override {
        // The holders were registered with the render manager, so the resources are let go while
        // it and its back end still exist.
        resources.shutdown();
        render.shutdown();
    }

    bool load(const std::vector<std::string>& paths) {
        // A package that is refused is not flushed; true means that both steps succeeded.
        return resources.loadPackageAsync(paths) && resources.flushLoading();
    }

    // The sample data tree's file at the path, put at the same path here.
    void copyFromDataTree(const std::string& path) {
        // Opened as binary, so images arrive byte for byte. A path that cannot be opened puts an
        // empty file here, which shows only when it is loaded.
        std::ifstream in(std::string(GRELT_SOURCE_DIR) + "/" + path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        files->write(path, text.str());
    }

    template <class T>
    T* get(const std::string& path) {
        // The cast is not checked: T must be the type that the holder of this path hands out.
        return static_cast<T*>(resources.getResource(Id(path)));
    }

    std::size_t liveObjects() const { return backend->liveObjects(embeddedTextures, embeddedPrograms); }

    ResourceManager resources;
    RenderManager render;
    // Owned by the render manager and valid only until it shuts down.
    LiveBackend* backend = nullptr;
    MemoryFileSystem* files = nullptr;
    std::size_t embeddedTextures = 0;
    std::size_t embeddedPrograms = 0;
    std::vector<std::string> logLines;
};

// A unit cube of 12 triangles, normals per face and texcoords per corner.
inline const char* kObjCube = R"(# cube
v -1 -1 -1
v 1 -1 -1
v 1 1 -1
v -1 1 -1
v -1 -1 1
v 1 -1 1
v 1 1 1
v -1 1 1
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 1
vn 0 0 -1
vn 1 0 0
vn -1 0 0
vn 0 1 0
vn 0 -1 0
usemtl crate
f 5/1/1 6/2/1 7/3/1
f 5/1/1 7/3/1 8/4/1
f 2/1/2 1/2/2 4/3/2
f 2/1/2 4/3/2 3/4/2
f 6/1/3 2/2/3 3/3/3
f 6/1/3 3/3/3 7/4/3
f 1/1/4 5/2/4 8/3/4
f 1/1/4 8/3/4 4/4/4
f 8/1/5 7/2/5 3/3/5
f 8/1/5 3/3/5 4/4/5
f 1/1/6 2/2/6 6/3/6
f 1/1/6 6/3/6 5/4/6
)";

} // namespace grelt::test
