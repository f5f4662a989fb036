#pragma once

#include "engine/core/Allocator.h"
#include "engine/resources/ResourceFileSystem.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace grelt {

// Reads plain files of the bundle through PlatformFile. Paths go to the
// platform layer unchanged, which refuses any that would leave the bundle.
// open and close may be called from loader threads and the main thread at
// once; each source is then used by one thread.
class DefaultFileSystem final : public ResourceFileSystem {
public:
    // Sources are placed with the given allocator, or with the global one
    // (or a private heap allocator when there is no global one yet).
    explicit DefaultFileSystem(Allocator* allocator = nullptr);
    // Closes any source still open.
    ~DefaultFileSystem() override;

    static std::unique_ptr<DefaultFileSystem> create() { return std::make_unique<DefaultFileSystem>(); }

    ResourceDataSource* open(std::string_view path) override;
    void close(ResourceDataSource* source) override;

    std::size_t getOpenCount() const;

private:
    Allocator& allocator();

    mutable std::recursive_mutex m_mutex;
    Allocator* m_allocator;
    // Each source remembers the allocator it was placed with, so it is
    // freed correctly even if the global allocator changed since.
    std::unordered_map<ResourceDataSource*, Allocator*> m_open;
};

} // namespace grelt
