#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "SPK/System.h"
#include "engine/resources/IResourceHolder.h"

namespace Json {
class Value;
}

namespace grelt {

class RenderManager;
class ResourceManager;

// Holds ".vfx" particle effects: a JSON description of the groups of one
// kit system (emitters, zones, renderer, interpolators, modifiers) and two
// system settings. The resource is a pointer to an SPK::Ref<SPK::System>:
// a template that is never stepped or drawn; users take SPK::copy of it.
//
// Renderer textures are dependencies, so they are loaded before the effect
// is built. A document without "groups", or whose groups all fail to
// build, fails creation.
class ParticleSystemHolder final : public IResourceHolder {
public:
    ParticleSystemHolder(ResourceManager& resources, RenderManager& render);
    ~ParticleSystemHolder() override;

    // The "texture" of every group's "Renderer", in group order.
    void listDependencies(ResourceDataSource& source, std::vector<std::string>& dependencies) override;
    bool decodeStartAsync(ResourceDataSource& source, Allocator& allocator) override;
    void decodeCleanup(Allocator& allocator) override;
    bool createResource(Allocator& allocator) override;
    void destroyResource(Allocator& allocator) override;
    void* getResource() override { return system_.load(std::memory_order_acquire); }

    static void collectDependencies(const Json::Value& document, std::vector<std::string>& dependencies);

    // The system a parsed document describes, or none.
    SPK::Ref<SPK::System> buildSystem(const Json::Value& document) const;

    // Elements 0 to 3 of the array under the key (missing elements 0); the
    // default when the key is absent or not an array.
    static glm::vec4 readVec4(const Json::Value& object, const char* key, const glm::vec4& fallback);

    // Group capacities above this are cut to it: the
    // capacity comes from the file and sizes per-group storage.
    static constexpr int kMaxGroupCapacity = 1000000;

private:
    ResourceManager& resources_;
    RenderManager& render_;
    std::unique_ptr<Json::Value> document_;
    std::atomic<SPK::Ref<SPK::System>*> system_{nullptr};
};

} // namespace grelt
