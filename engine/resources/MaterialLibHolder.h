#pragma once

#include <atomic>
#include <memory>

#include "engine/resources/IResourceHolder.h"

namespace Json {
class Value;
}

namespace grelt {

class MaterialLib;
class RenderManager;
class ResourceManager;

// Holds ".mtl" material libraries. Every sampler texture and every pass
// program (other than the embedded "colored" one) is a dependency, so the
// library is built only once they are loaded.
class MaterialLibHolder final : public IResourceHolder {
public:
    MaterialLibHolder(ResourceManager& resources, RenderManager& render);
    ~MaterialLibHolder() override;

    // Per material, in its first technique's passes: each sampler "path",
    // then the "shader" unless it is "colored". Duplicates stay.
    void listDependencies(ResourceDataSource& source, std::vector<std::string>& dependencies) override;
    bool decodeStartAsync(ResourceDataSource& source, Allocator& allocator) override;
    void decodeCleanup(Allocator& allocator) override;
    bool createResource(Allocator& allocator) override;
    void destroyResource(Allocator& allocator) override;
    void* getResource() override { return library_.load(std::memory_order_acquire); }

    static void collectDependencies(const Json::Value& document, std::vector<std::string>& dependencies);

private:
    ResourceManager& resources_;
    RenderManager& render_;
    std::unique_ptr<Json::Value> document_;
    std::atomic<MaterialLib*> library_{nullptr};
    Allocator* allocator_ = nullptr;
};

} // namespace grelt
