#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/render/PixelData.h"
#include "engine/resources/ResourceDataSource.h"
#include "engine/resources/ResourceFileSystem.h"

namespace grelt {

// Image decoders for textures. Each returns null for input it refuses and
// throws std::bad_alloc when memory runs out (no fault of the input's); none
// keeps state, so loader threads may run several at once. With force-RGBA
// on, every uncompressed result is 8-bit RGBA (what the Metal back end
// takes); off, images without alpha stay RGB.

// Opens the path through the file system and picks the decoder by suffix:
// ".webp", ".ktx", anything else through stb_image (PNG, JPEG, TGA, BMP).
std::unique_ptr<PixelData> decodeImage(ResourceFileSystem& fileSystem, std::string_view path, bool forceRgba);

std::unique_ptr<PixelData> decodeWebp(ResourceDataSource& source, bool forceRgba);

// KTX 1.1 holding one compressed 2D GL_RGB texture with its mip chain
// (format COMPRESSED). Level data is checked against the file, so a
// truncated or lying file gives null rather than short levels.
std::unique_ptr<PixelData> decodeKtx(ResourceDataSource& source);
inline constexpr std::uint32_t kKtxHeaderSize = 64;
inline constexpr std::uint32_t kGlRgb = 0x1907;
inline constexpr std::uint32_t kGlRgba = 0x1908;
// No 32-bit texture has more levels than this.
inline constexpr std::uint32_t kKtxMaxLevels = 32;

// One size cap for every image the engine (and the GUI, through
// loadTextureImage) decodes: a header claiming more is refused before
// anything is allocated for it. No back end takes a side above 16384, and
// 16 Mi pixels (64 MiB as RGBA) is far above any texture the game ships,
// while a few bytes of header could otherwise ask for gigabytes.
inline constexpr std::uint32_t kMaxImageDimension = 16384;
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{16} << 20;
inline constexpr std::uint32_t kKtxMaxDimension = kMaxImageDimension;
bool imageSizeAllowed(std::uint64_t width, std::uint64_t height);

struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
// The size a header claims, read the way the decoder for that kind reads
// it (KTX, WebP, then PNG, JPEG, TGA, BMP); nothing when no decoder takes the
// header. Leaves the source where it was.
std::optional<ImageSize> readImageSize(ResourceDataSource& source);

// PNG, JPEG, TGA and BMP. Grey and grey-with-alpha images are refused,
// even with force-RGBA on.
std::unique_ptr<PixelData> decodeStbImage(ResourceDataSource& source, bool forceRgba);

// The "path" image of a ".texture" description, decoded as RGBA; null when
// the description has no "path". Ignores filtering, wrap mode and "_lq".
std::unique_ptr<PixelData> loadTextureImage(ResourceFileSystem& fileSystem, ResourceDataSource& description);

// Appends the whole mip chain below level 0 of a one-level RGBA image: each
// level halves the one above (never below 1) and each pixel is the rounded
// mean of its 2x2 block, the last row or column repeated at odd edges, which
// is what the Metal back end builds on the GPU. Loader threads call it so
// that a mipmapped texture arrives ready to upload. Other images are left
// as they are.
void appendMipChain(PixelData& image);

} // namespace grelt
