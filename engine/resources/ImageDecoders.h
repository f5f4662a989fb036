#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/render/PixelData.h"
#include "engine/resources/ResourceDataSource.h"
#include "engine/resources/ResourceFileSystem.h"

namespace grelt {

// Image decoders for textures. Each returns null for input it refuses; none
// keeps state, so loader threads may run several at once. With force-RGBA
// on, every uncompressed result is 8-bit RGBA (what the Metal back end
// takes); off, images without alpha stay RGB.

// Opens the path through the file system and picks the decoder by suffix:
// ".webp", ".ktx", anything else through stb_image (PNG, JPEG).
std::unique_ptr<PixelData> decodeImage(ResourceFileSystem& fileSystem, std::string_view path, bool forceRgba);

std::unique_ptr<PixelData> decodeWebp(ResourceDataSource& source, bool forceRgba);

// KTX 1.1 holding one compressed 2D GL_RGB texture with its mip chain
// (format COMPRESSED). Level data is checked against the file, so a
// truncated or lying file gives null rather than short levels.
std::unique_ptr<PixelData> decodeKtx(ResourceDataSource& source);
inline constexpr std::uint32_t kKtxHeaderSize = 64;
inline constexpr std::uint32_t kGlRgb = 0x1907;
// No 32-bit texture has more levels than this.
inline constexpr std::uint32_t kKtxMaxLevels = 32;

// Grey and grey-with-alpha images are refused, even with force-RGBA on.
std::unique_ptr<PixelData> decodeStbImage(ResourceDataSource& source, bool forceRgba);

// The "path" image of a ".texture" description, decoded as RGBA; null when
// the description has no "path". Ignores filtering, wrap mode and "_lq".
std::unique_ptr<PixelData> loadTextureImage(ResourceFileSystem& fileSystem, ResourceDataSource& description);

} // namespace grelt
