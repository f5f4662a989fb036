#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "engine/resources/IResourceHolder.h"

namespace grelt {

class GpuProgram;
class RenderManager;
class ResourceManager;

// Holds ".shader" descriptions: the vertex and fragment code per back end
// ("metal_backend_data" function names, or GLSL "vertex" and "fragment"
// paths) and the "uniformNames" the program reads.
class GpuProgramHolder final : public IResourceHolder {
public:
    GpuProgramHolder(ResourceManager& resources, RenderManager& render);
    ~GpuProgramHolder() override;

    void listDependencies(ResourceDataSource&, std::vector<std::string>&) override {}
    bool decodeStartAsync(ResourceDataSource& source, Allocator& allocator) override;
    void decodeCleanup(Allocator&) override {}
    bool createResource(Allocator& allocator) override;
    void destroyResource(Allocator& allocator) override;
    void* getResource() override { return program_.load(std::memory_order_acquire); }

    const std::string& getVertexText() const { return vertex_; }
    const std::string& getFragmentText() const { return fragment_; }
    const std::vector<std::string>& getUniformNames() const { return uniformNames_; }

private:
    ResourceManager& resources_;
    RenderManager& render_;
    std::atomic<GpuProgram*> program_{nullptr};
    std::string vertex_;
    std::string fragment_;
    std::vector<std::string> uniformNames_;
};

} // namespace grelt
