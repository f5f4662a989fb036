#pragma once

#include "engine/resources/IResourceHolder.h"

#include <atomic>
#include <string>
#include <vector>

namespace Json {
class Value;
}

namespace grelt {

class ResourceManager;

// Holds ".entity" and ".world" descriptions. The parsed description is both
// the decoded data and the live resource, so it is visible through
// getResource from the end of decode on.
class EntityHolder final : public IResourceHolder {
public:
    EntityHolder() = default;
    // Frees a description that was never destroyed (a holder dropped after
    // its decode, or still held when the manager goes).
    ~EntityHolder() override;

    // Lists the "path" of every "mesh" and "vfx" component, the entity's own
    // first, then its children's, depth first.
    void listDependencies(ResourceDataSource& source, std::vector<std::string>& dependencies) override;
    // Fails for text that does not parse and for a top value that is not an
    // object: neither describes an entity or a world.
    bool decodeStartAsync(ResourceDataSource& source, Allocator& allocator) override;
    void decodeCleanup(Allocator&) override {}
    bool createResource(Allocator&) override { return true; }
    void destroyResource(Allocator& allocator) override;
    void* getResource() override;

    const Json::Value* getDescription() const { return m_description.load(std::memory_order_acquire); }

    // The description of a loaded (or decoded) ".entity" or ".world" file of
    // that manager; null for any other kind of resource or no entry.
    static const Json::Value* findDescription(const ResourceManager& manager, const std::string& path);

    static void collectDependencies(const Json::Value& entity, std::vector<std::string>& dependencies);

private:
    std::atomic<Json::Value*> m_description{nullptr};
    Allocator* m_allocator = nullptr;
};

} // namespace grelt
