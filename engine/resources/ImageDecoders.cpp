/*
 * Decodes KTX, WebP and the formats stb_image reads into PixelData. decodeImage picks a decoder by
 * suffix, while readImageSize goes by content and tries three header readers in turn. Each decoder
 * checks the claimed size with imageSizeAllowed before it allocates pixel storage.
 * loadTextureImage reaches decodeImage through the path in a JSON description, and appendMipChain
 * can then extend an RGBA result. Header peeks go through peekAt, which rewinds the source so that
 * the next reader starts at the same place.
 */
#include "engine/resources/ImageDecoders.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <json/value.h>
#include <webp/decode.h>

#include "engine/core/StringUtils.h"
#include "engine/resources/JsonFileReader.h"
#include "engine/resources/StbImage.h"

namespace grelt {

namespace {

// Builds a little-endian value byte by byte, so neither host byte order nor alignment matters: 01
// 02 03 04 gives 0x04030201.
std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::size_t remainingBytes(const ResourceDataSource& source) {
    const std::int64_t at = source.tell();
    const std::size_t size = source.getSize();
    // A failed tell or a position past the end counts as nothing left; the subtraction would
    // otherwise wrap to a huge number.
    return at < 0 || static_cast<std::size_t>(at) > size ? 0 : size - static_cast<std::size_t>(at);
}

int stbRead(void* user, char* data, int size) {
    // A negative size cast to size_t would turn into an enormous request.
    if (size <= 0) {
        return 0;
    }
    return static_cast<int>(static_cast<ResourceDataSource*>(user)->read(data, static_cast<std::size_t>(size)));
}

// stb_image also passes a negative n to step back, which a seek from the current position handles.
void stbSkip(void* user, int n) { static_cast<ResourceDataSource*>(user)->seek(n, ResourceDataSource::Current); }

int stbEof(void* user) {
    auto* source = static_cast<ResourceDataSource*>(user);
    return source->tell() >= static_cast<std::int64_t>(source->getSize()) ? 1 : 0;
}

stb::Reader stbReader(ResourceDataSource& source) { return stb::Reader{&source, stbRead, stbSkip, stbEof}; }

// Runs a header peek and puts the source back where it was.
template <class Peek>
auto peekAt(ResourceDataSource& source, Peek peek) {
    const std::int64_t at = source.tell();
    auto result = peek();
    source.seek(static_cast<std::int32_t>(at), ResourceDataSource::Start);
    return result;
}

constexpr std::uint8_t kKtxMagic[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};

std::optional<ImageSize> ktxSize(ResourceDataSource& source) {
    std::uint8_t header[kKtxHeaderSize];
    if (source.read(header, sizeof(header)) != sizeof(header) || std::memcmp(header, kKtxMagic, 4) != 0) {
        return std::nullopt;
    }
    // The same two offsets that decodeKtx takes its width and height from.
    return ImageSize{u32(header + 36), u32(header + 40)};
}

// Enough of a WebP file for its header, the extended one included.
constexpr std::size_t kWebpHeaderBytes = 64;

std::optional<ImageSize> webpSize(const std::uint8_t* data, std::size_t size) {
    int width = 0;
    int height = 0;
    // WebPGetInfo needs only the start of the file, so the caller can pass a short prefix instead
    // of the whole image.
    if (!WebPGetInfo(data, size, &width, &height) || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    return ImageSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

std::optional<ImageSize> stbSize(ResourceDataSource& source) {
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stb::info(stbReader(source), width, height, channels) || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    return ImageSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

constexpr std::uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// stb sizes its buffer for compressed PNG data from each chunk's declared
// length before reading it, so a few hundred bytes claiming a 1.5 GB chunk
// would allocate that much. Every chunk up to the end marker must fit in
// what the file holds; other kinds pass.
bool pngChunksFit(ResourceDataSource& source) {
    std::uint8_t signature[8];
    if (source.read(signature, sizeof(signature)) != sizeof(signature) ||
        std::memcmp(signature, kPngSignature, sizeof(signature)) != 0) {
        // Not a PNG, or too short to be one: left for stb to judge.
        return true;
    }
    std::uint8_t chunk[8];
    while (source.read(chunk, sizeof(chunk)) == sizeof(chunk)) {
        // PNG lengths are big-endian, unlike what u32 reads. The 64-bit type keeps the addition
        // below from wrapping: 0xFFFFFFFF + 4 would be 3 in 32 bits.
        const std::uint64_t length = (std::uint64_t{chunk[0]} << 24) | (std::uint64_t{chunk[1]} << 16) |
                                     (std::uint64_t{chunk[2]} << 8) | std::uint64_t{chunk[3]};
        // The 4 extra bytes are the checksum after the chunk data. With 20 bytes left, a length of
        // 16 passes and 17 is refused.
        if (length + 4 > remainingBytes(source)) {
            return false;
        }
        // The chunk type is the second half of the eight bytes just read.
        if (std::memcmp(chunk + 4, "IEND", 4) == 0) {
            return true;
        }
        source.seek(static_cast<std::int32_t>(length + 4), ResourceDataSource::Current);
    }
    // The file ended without an end marker, but every length it declared did fit.
    return true;
}

} // namespace

bool imageSizeAllowed(std::uint64_t width, std::uint64_t height) {
    // The sides are tested first, which keeps the product at 2^28 or less. 4096 x 4096 is exactly
    // the pixel limit and passes; 16384 x 1025 is over it. Zero passes too, so a caller that
    // refuses empty images has to test for that itself.
    return width <= kMaxImageDimension && height <= kMaxImageDimension && width * height <= kMaxImagePixels;
}

std::optional<ImageSize> readImageSize(ResourceDataSource& source) {
    if (auto size = peekAt(source, [&] { return ktxSize(source); })) {
        return size;
    }
    auto webp = peekAt(source, [&] {
        std::uint8_t header[kWebpHeaderBytes];
        // The count actually read is passed on, so a file shorter than the buffer never exposes
        // uninitialised bytes.
        return webpSize(header, source.read(header, sizeof(header)));
    });
    if (webp) {
        return webp;
    }
    // stb comes last because TGA has no signature at its start, which makes its header test the
    // loosest.
    return peekAt(source, [&] { return stbSize(source); });
}

std::unique_ptr<PixelData> decodeImage(ResourceFileSystem& fileSystem, std::string_view path, bool forceRgba) {
    ScopedDataSource source = openScoped(fileSystem, path);
    if (!source) {
        return nullptr;
    }
    // endsWith takes a C string, and a string_view need not end in a null character.
    const std::string text(path);
    if (utils::endsWith(text.c_str(), ".webp")) {
        return decodeWebp(*source, forceRgba);
    }
    if (utils::endsWith(text.c_str(), ".ktx")) {
        return decodeKtx(*source);
    }
    return decodeStbImage(*source, forceRgba);
}

std::unique_ptr<PixelData> decodeKtx(ResourceDataSource& source) {
    std::uint8_t header[kKtxHeaderSize];
    if (source.read(header, sizeof(header)) != sizeof(header)) {
        return nullptr;
    }
    // The word at 12 shows whether the file's byte order matches u32. Type and format must be 0,
    // as KTX demands for compressed data, and depth, array and face counts must describe a single
    // 2D image.
    if (std::memcmp(header, kKtxMagic, 4) != 0 || u32(header + 12) != 0x04030201u || u32(header + 16) != 0 ||
        u32(header + 24) != 0 || u32(header + 44) != 0 || u32(header + 48) != 0 || u32(header + 52) > 1) {
        return nullptr;
    }
    // PVRTC only, the RGB variants over GL_RGB and the RGBA ones over
    // GL_RGBA: another compressed format would be drawn as PVRTC garbage.
    const std::uint32_t internalFormat = u32(header + 28);
    const std::uint32_t baseFormat = u32(header + 32);
    const bool rgb = internalFormat == 0x8C00 || internalFormat == 0x8C01;
    const bool rgba = internalFormat == 0x8C02 || internalFormat == 0x8C03;
    if (!(rgb && baseFormat == kGlRgb) && !(rgba && baseFormat == kGlRgba)) {
        return nullptr;
    }
    const std::uint32_t levelCount = u32(header + 56);
    const std::uint32_t keyValueBytes = u32(header + 60);
    // The level limit bounds the resize below and keeps the shifts by i under 32. The key-value
    // block is checked against the file before it is skipped.
    if (levelCount < 1 || levelCount > kKtxMaxLevels || keyValueBytes > remainingBytes(source) ||
        !source.seek(static_cast<std::int32_t>(keyValueBytes), ResourceDataSource::Current)) {
        return nullptr;
    }
    const std::uint64_t width = u32(header + 36);
    const std::uint64_t height = u32(header + 40);
    if (!imageSizeAllowed(width, height)) {
        return nullptr;
    }

    auto image = std::make_unique<PixelData>();
    image->format = PixelFormat::COMPRESSED;
    image->glInternalFormat = internalFormat;
    image->glBaseInternalFormat = baseFormat;
    // Sized for all levels at once, so those not reached by the loop exist but stay empty.
    image->levels.resize(levelCount);

    std::uint64_t level0Rounded = 0;
    for (std::uint32_t i = 0; i < levelCount; ++i) {
        std::uint8_t sizeBytes[4];
        if (source.read(sizeBytes, 4) != 4) {
            return nullptr;
        }
        const std::uint64_t imageSize = u32(sizeBytes);
        // Level data is padded to 4 bytes: a size of 5 takes up 8, and 8 stays 8. In 64 bits a
        // size near the 32-bit limit cannot wrap to a small one.
        const std::uint64_t rounded = (imageSize + 3) & ~std::uint64_t{3};
        if (i == 0) {
            level0Rounded = rounded;
        } else if (rounded > level0Rounded) {
            break;  // later levels stay empty; the back end skips them
        }
        // Tested before the resize, so a level never allocates more than the file still holds.
        if (rounded > remainingBytes(source)) {
            return nullptr;
        }
        PixelData::Level& level = image->levels[i];
        level.bytes.resize(static_cast<std::size_t>(rounded));
        // The padding is read as well, which leaves the source at the next level's size field; the
        // resize after it drops the padding again.
        if (rounded > 0 && source.read(level.bytes.data(), level.bytes.size()) != level.bytes.size()) {
            return nullptr;
        }
        level.bytes.resize(static_cast<std::size_t>(imageSize));
        // A side never falls below 1: a width of 4 gives 4, 2, 1, 1.
        level.width = std::max<std::uint64_t>(width >> i, 1);
        level.height = std::max<std::uint64_t>(height >> i, 1);
    }
    return image;
}

std::unique_ptr<PixelData> decodeStbImage(ResourceDataSource& source, bool forceRgba) {
    const std::optional<ImageSize> size = peekAt(source, [&] { return stbSize(source); });
    // Both peeks rewind, so the load below starts from the same position. The cheap size test
    // comes before the walk over the chunks.
    if (!size || !imageSizeAllowed(size->width, size->height) || !peekAt(source, [&] { return pngChunksFit(source); })) {
        return nullptr;
    }
    // No request of a reader exceeds this for an image of the size checked
    // (16-bit samples of four channels, the compressed data gathered whole,
    // a converted copy); a refused request within it is memory running out.
    const std::size_t largestRequest = 16 * (std::size_t{size->width} + 16) * (std::size_t{size->height} + 16) +
                                       2 * source.getSize() + (std::size_t{1} << 20);
    int width = 0;
    int height = 0;
    int channels = 0;
    // Given back however the copy below ends: it can run out of memory.
    const std::unique_ptr<std::uint8_t, void (*)(std::uint8_t*)> pixels(
        stb::load(stbReader(source), width, height, channels, forceRgba ? 4 : 0, largestRequest), stb::release);
    if (pixels == nullptr) {
        return nullptr;
    }
    // The header was read twice; a source that changed in between is not
    // trusted past the checked size.
    if ((channels != 3 && channels != 4) || width <= 0 || height <= 0 ||
        !imageSizeAllowed(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))) {
        return nullptr;
    }
    // channels is the file's own count even when four were asked for: a forced RGB file reports 3
    // but has 4 bytes per pixel in the buffer.
    const int bytesPerPixel = forceRgba ? 4 : channels;
    auto image = std::make_unique<PixelData>();
    image->format = bytesPerPixel == 4 ? PixelFormat::RGBA : PixelFormat::RGB;
    PixelData::Level level;
    level.width = static_cast<std::uint64_t>(width);
    level.height = static_cast<std::uint64_t>(height);
    const std::size_t byteCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * bytesPerPixel;
    // Copied, because the buffer belongs to stb and is released when this function returns.
    level.bytes.assign(pixels.get(), pixels.get() + byteCount);
    image->levels.push_back(std::move(level));
    return image;
}

std::unique_ptr<PixelData> decodeWebp(ResourceDataSource& source, bool forceRgba) {
    const std::size_t size = remainingBytes(source);
    std::vector<std::uint8_t> bytes(size);
    // The decoder needs the whole file in one block, so a short read is a failure.
    if (size == 0 || source.read(bytes.data(), size) != size) {
        return nullptr;
    }
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        return nullptr;
    }
    // Fills in only the header facts, so the size can be refused before any pixels are allocated.
    const VP8StatusCode read = WebPGetFeatures(bytes.data(), bytes.size(), &config.input);
    // Tested ahead of the general status check, which would report it as a bad image.
    if (read == VP8_STATUS_OUT_OF_MEMORY) {
        throw std::bad_alloc();
    }
    const WebPBitstreamFeatures& features = config.input;
    if (read != VP8_STATUS_OK || features.width <= 0 || features.height <= 0 ||
        !imageSizeAllowed(static_cast<std::uint64_t>(features.width), static_cast<std::uint64_t>(features.height))) {
        return nullptr;
    }
    const bool rgba = features.has_alpha || forceRgba;
    const int bytesPerPixel = rgba ? 4 : 3;
    // Rows are packed without padding: 100 RGB pixels take 300 bytes.
    const std::size_t stride = static_cast<std::size_t>(features.width) * bytesPerPixel;
    auto image = std::make_unique<PixelData>();
    image->format = rgba ? PixelFormat::RGBA : PixelFormat::RGB;
    PixelData::Level level;
    level.width = static_cast<std::uint64_t>(features.width);
    level.height = static_cast<std::uint64_t>(features.height);
    level.bytes.resize(stride * static_cast<std::size_t>(features.height));
    // Decoded into the level, through the interface that tells libwebp's
    // own memory running out apart from a broken file.
    config.output.colorspace = rgba ? MODE_RGBA : MODE_RGB;
    // libwebp writes straight into level.bytes, so the vector must not be resized or moved until
    // the decode is done.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = level.bytes.data();
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size = level.bytes.size();
    const VP8StatusCode decoded = WebPDecode(bytes.data(), bytes.size(), &config);
    // Frees only memory libwebp allocated itself, so the vector is untouched. It runs before the
    // status checks so that each way out is covered.
    WebPFreeDecBuffer(&config.output);
    if (decoded == VP8_STATUS_OUT_OF_MEMORY) {
        throw std::bad_alloc();
    }
    if (decoded != VP8_STATUS_OK) {
        return nullptr;
    }
    image->levels.push_back(std::move(level));
    return image;
}

std::unique_ptr<PixelData> loadTextureImage(ResourceFileSystem& fileSystem, ResourceDataSource& description) {
    const Json::Value document = JsonUtils::fromSource(description);
    if (!document.isObject() || !document["path"].isString()) {
        return nullptr;
    }
    // Forced to RGBA, the format appendMipChain requires; a ".ktx" path still comes back
    // compressed.
    return decodeImage(fileSystem, document["path"].asString(), true);
}

void appendMipChain(PixelData& image) {
    if (image.format != PixelFormat::RGBA || image.levels.size() != 1) {
        return;
    }
    const std::uint64_t width = image.levels[0].width;
    const std::uint64_t height = image.levels[0].height;
    // The loops below trust the dimensions, so the bytes must cover them.
    if (width == 0 || height == 0 || image.levels[0].bytes.size() < width * height * 4) {
        return;
    }
    // Runs until both sides are 1: 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x 1. An image that
    // starts at 1 x 1 gains nothing.
    while (image.levels.back().width > 1 || image.levels.back().height > 1) {
        const PixelData::Level& src = image.levels.back();
        PixelData::Level dst;
        dst.width = std::max<std::uint64_t>(1, src.width / 2);
        dst.height = std::max<std::uint64_t>(1, src.height / 2);
        dst.bytes.resize(dst.width * dst.height * 4);
        const std::uint64_t srcRow = src.width * 4;
        for (std::uint64_t y = 0; y < dst.height; ++y) {
            // The clamp matters once a side has reached 1: for a 4 x 1 level both r0 and r1 point
            // at row 0, so that row is averaged with itself.
            const std::uint8_t* r0 = src.bytes.data() + std::min(2 * y, src.height - 1) * srcRow;
            const std::uint8_t* r1 = src.bytes.data() + std::min(2 * y + 1, src.height - 1) * srcRow;
            std::uint8_t* out = dst.bytes.data() + y * dst.width * 4;
            for (std::uint64_t x = 0; x < dst.width; ++x) {
                const std::uint64_t x0 = std::min(2 * x, src.width - 1) * 4;
                const std::uint64_t x1 = std::min(2 * x + 1, src.width - 1) * 4;
                for (int c = 0; c < 4; ++c) {
                    out[x * 4 + c] =
                        static_cast<std::uint8_t>((r0[x0 + c] + r0[x1 + c] + r1[x0 + c] + r1[x1 + c] + 2) >> 2);
                }
            }
        }
        // Appending may reallocate the levels and leave src dangling, so it comes after the last
        // use of src, which is fetched anew on each turn.
        image.levels.push_back(std::move(dst));
    }
}

} // namespace grelt
