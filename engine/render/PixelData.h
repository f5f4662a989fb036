#pragma once

#include <cstdint>
#include <vector>

namespace grelt {

// Layout of decoded image bytes as the decoders hand them to a back end.
enum class PixelFormat : std::uint32_t {
    RGB = 1,         // 3 bytes per pixel, rows packed, top row first
    RGBA = 2,        // 4 bytes per pixel
    COMPRESSED = 4,  // bytes as stored in a KTX file
};

// Texture creation flags: filtering in bits 0-2, wrap mode in bits 3-4.
using TextureFlags = std::uint32_t;

struct TextureFlag {
    static constexpr TextureFlags NEAREST = 1;
    static constexpr TextureFlags BILINEAR = 2;
    static constexpr TextureFlags TRILINEAR = 3;
    static constexpr TextureFlags ANISOTROPIC = 4;
    static constexpr TextureFlags FILTER_MASK = 0x07;
    static constexpr TextureFlags WRAP = 0x08;
    static constexpr TextureFlags CLAMP = 0x10;
    static constexpr TextureFlags WRAP_MASK = 0x18;
};

// A decoded image with its mip levels, level 0 first.
struct PixelData {
    struct Level {
        std::vector<std::uint8_t> bytes;
        std::uint64_t width = 0;
        std::uint64_t height = 0;
    };

    std::vector<Level> levels;
    PixelFormat format = PixelFormat::RGBA;
    std::uint32_t glInternalFormat = 0;
    std::uint32_t glBaseInternalFormat = 0;
};

}  // namespace grelt
