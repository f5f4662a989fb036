/*
 * Builds and takes down the setting that particle tests run in. The constructor starts the render
 * manager first, because the resource holders registered at its end are given a reference to it.
 * Tests put files into the in-memory tree, load them as packages and then look at what the
 * recording back end kept. The destructor unloads those packages while the renderer is still
 * running, and shuts it down afterwards.
 */
#pragma once

// A render manager on the recording back end and a resource manager over
// in-memory files, both knowing the renderer's and the particles' file kinds.

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <json/value.h>

#include "engine/core/JsonUtils.h"
#include "engine/particles/ParticleComponents.h"
#include "engine/render/RenderManager.h"
#include "engine/resources/MemoryFileSystem.h"
#include "engine/resources/RenderResourceHolders.h"
#include "engine/resources/ResourceManager.h"
#include "tests/engine/render/RecordingBackend.h"

namespace grelt::test {

// Binary mode keeps the bytes of images and other non-text files as they are. A file that cannot
// be opened gives an empty string, not an error.
inline std::string readRepoFile(const std::string& path) {
    std::ifstream in(std::string(GRELT_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ParticleEnvironment {
    ParticleEnvironment() {
        // The factory hands ownership to the manager and leaves a plain pointer in backend, which
        // stays null until the manager calls it.
        render = std::make_unique<RenderManager>(RenderManager::BackendFactory{
            [this](const EngineInitParams&) {
                auto made = std::make_unique<RecordingBackend>();
                backend = made.get();
                return made;
            },
            [] { return std::make_unique<RecordingSharedState>(); }});
        EngineInitParams params;
        params.windowWidth = 32;
        params.windowHeight = 32;
        render->initialize(params);
        auto fileSystem = std::make_unique<MemoryFileSystem>();
        files = fileSystem.get();
        resources.setFileSystem(std::move(fileSystem));
        resources.setLogSink([](const std::string&) {});
        registerRenderResourceHolders(resources, *render);
        registerParticleResourceHolders(resources, *render);
    }
    ~ParticleEnvironment() {
        for (const auto& package : loaded) resources.unloadPackage(package);
        render->shutdown();
    }

    // Copies repository files into the in-memory tree under the same paths.
    void copyFromRepo(const std::string& path) { files->write(path, readRepoFile(path)); }

    // Remembers a package only once it has loaded fully, so the destructor does not unload one
    // that failed.
    bool load(const std::vector<std::string>& paths) {
        if (!resources.loadPackageAsync(paths) || !resources.flushLoading()) return false;
        loaded.push_back(paths);
        return true;
    }

    // Declared before resources and therefore destroyed after it, since the holders inside refer
    // to this manager.
    std::unique_ptr<RenderManager> render;
    RecordingBackend* backend = nullptr;
    ResourceManager resources;
    MemoryFileSystem* files = nullptr;
    std::vector<std::vector<std::string>> loaded;
};

inline Json::Value parse(const std::string& text) { return JsonUtils::fromString(text); }

}  // namespace grelt::test
