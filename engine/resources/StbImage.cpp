#include "engine/resources/StbImage.h"

#include "engine/resources/ImageDecoders.h"

// stb's own limit, behind the engine's check of the header.
#define STBI_MAX_DIMENSIONS grelt::kMaxImageDimension

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace grelt::stb {

namespace {

stbi_io_callbacks callbacksOf(const Reader& reader) { return stbi_io_callbacks{reader.read, reader.skip, reader.eof}; }

} // namespace

bool info(const Reader& reader, int& width, int& height, int& channels) {
    const stbi_io_callbacks callbacks = callbacksOf(reader);
    return stbi_info_from_callbacks(&callbacks, reader.user, &width, &height, &channels) != 0;
}

std::uint8_t* load(const Reader& reader, int& width, int& height, int& channels, int desiredChannels) {
    const stbi_io_callbacks callbacks = callbacksOf(reader);
    return stbi_load_from_callbacks(&callbacks, reader.user, &width, &height, &channels, desiredChannels);
}

void release(std::uint8_t* pixels) { stbi_image_free(pixels); }

} // namespace grelt::stb
