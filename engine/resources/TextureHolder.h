#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/IRenderBackend.h"
#include "engine/render/PixelData.h"
#include "engine/resources/IResourceHolder.h"

namespace Json {
class Value;
}

namespace grelt {

class RenderManager;
class ResourceManager;

// A live texture: the back end's handle and the size of level 0.
struct Texture {
    TextureHandle handle = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

// Holds ".texture" descriptions: {"path": image, "filtering", "wrap_mode"}.
// The image is decoded on the loader thread and uploaded on creation.
class TextureHolder final : public IResourceHolder {
public:
    TextureHolder(ResourceManager& resources, RenderManager& render);
    ~TextureHolder() override;

    void listDependencies(ResourceDataSource&, std::vector<std::string>&) override {}
    bool decodeStartAsync(ResourceDataSource& source, Allocator& allocator) override;
    void decodeCleanup(Allocator& allocator) override;
    bool createResource(Allocator& allocator) override;
    void destroyResource(Allocator& allocator) override;
    void* getResource() override { return texture_.load(std::memory_order_acquire); }

    TextureFlags getFlags() const { return flags_; }
    // The image file that was decoded (the "_lq" variant when it was used).
    const std::string& getImagePath() const { return imagePath_; }

    // Filtering and wrap flags of a description: 0x0C without either key.
    static TextureFlags computeFlags(const Json::Value& description);
    // main.png -> main_lq.png; empty for a path without '.'.
    static std::string lowQualityVariant(const std::string& path);

private:
    ResourceManager& resources_;
    RenderManager& render_;
    std::unique_ptr<PixelData> decoded_;
    std::atomic<Texture*> texture_{nullptr};
    Allocator* allocator_ = nullptr;
    TextureFlags flags_ = 0;
    std::string imagePath_;
};

} // namespace grelt
