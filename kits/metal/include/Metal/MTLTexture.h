#pragma once
#include "Metal/MTLTypes.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

namespace MTL {

namespace detail {
class TexelSummary;
}

struct TextureDescriptor {
    TextureType textureType = TextureType::Type2D;
    PixelFormat pixelFormat = PixelFormat::RGBA8Unorm;
    UInteger width = 1;
    UInteger height = 1;
    UInteger depth = 1;
    UInteger mipmapLevelCount = 1;
    UInteger sampleCount = 1;
    std::uint32_t usage = 0;
    ResourceOptions resourceOptions = ResourceStorageModeShared;

    static TextureDescriptor texture2DDescriptor(PixelFormat format, UInteger width, UInteger height,
                                                 bool mipmapped);
};

// A 2D texture with its mip chain in CPU memory, rows packed (bytesPerRow =
// width x bytes per pixel). Levels halve down to 1 in each direction.
// PVRTC textures keep their texels decoded as 8-bit RGBA: replaceRegion takes
// a whole compressed level (bytesPerRow 0, pvrtcLevelSize bytes)
// and getBytes reads the decoded texels back.
class Texture {
public:
    struct Level {
        std::uint8_t* data;
        UInteger width;
        UInteger height;
        UInteger bytesPerRow;
    };

    explicit Texture(const TextureDescriptor& descriptor);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    TextureType textureType() const { return TextureType::Type2D; }
    PixelFormat pixelFormat() const { return m_format; }
    UInteger width() const { return m_levels[0].width; }
    UInteger height() const { return m_levels[0].height; }
    UInteger mipmapLevelCount() const { return m_levels.size(); }

    // Copies bytes into a region of one level; regions outside the level are
    // refused with a validation error. For PVRTC, bytes is a whole level.
    void replaceRegion(const Region& region, UInteger mipmapLevel, const void* bytes, UInteger bytesPerRow);
    void getBytes(void* bytes, UInteger bytesPerRow, const Region& region, UInteger mipmapLevel) const;

    // Direct access to a level's storage for the rasteriser and sampler.
    Level level(UInteger index) const { return m_levels[index]; }

    // The texels changed other than through replaceRegion (drawn into, mip
    // levels made): what the rasteriser learnt of them is dropped.
    void contentsChanged() const { m_changes.fetch_add(1, std::memory_order_relaxed); }
    // How many times the texels changed: equal counts of one texture mean
    // the same texels.
    std::uint64_t changeCount() const { return m_changes.load(std::memory_order_relaxed); }
    // What the rasteriser knows of the texels as they are now, made again
    // after they changed. RGBA8 and BGRA8 (PVRTC decoded) only; called on the
    // execution thread. Shared: a pass whose draws took the summary keeps it
    // while the texels change under it (replaced from another thread) and a
    // later draw of the same pass takes a new one.
    std::shared_ptr<detail::TexelSummary> summary() const;

private:
    PixelFormat m_format;
    UInteger m_bytesPerPixel;
    struct FreeStorage {
        void operator()(std::uint8_t* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<std::uint8_t, FreeStorage> m_storage;
    std::vector<Level> m_levels;
    mutable std::atomic<std::uint64_t> m_changes{0};
    mutable std::shared_ptr<detail::TexelSummary> m_summary;
};

using TexturePtr = std::shared_ptr<Texture>;

// Bytes of one compressed PVRTC level of width x height pixels (8 per block,
// at least 2 x 2 blocks); 0 for other formats.
UInteger pvrtcLevelSize(PixelFormat format, UInteger width, UInteger height);

} // namespace MTL
