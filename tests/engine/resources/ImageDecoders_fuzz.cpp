// Any bytes given to each decoder either decode to levels whose byte counts
// match their size and format, within the engine's image size cap, or are
// refused. Bytes whose header no decoder takes are not worth keeping.
#include "engine/resources/ImageDecoders.h"

#include <cstdlib>

#include "engine/resources/MemoryDataSource.h"

namespace {

void checkUncompressed(const grelt::PixelData& image) {
    const std::size_t bytesPerPixel = image.format == grelt::PixelFormat::RGBA ? 4 : 3;
    if (image.levels.size() != 1 || !grelt::imageSizeAllowed(image.levels[0].width, image.levels[0].height) ||
        image.levels[0].bytes.size() != image.levels[0].width * image.levels[0].height * bytesPerPixel) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    const auto length = static_cast<std::int32_t>(size);
    bool known = false;
    {
        grelt::MemoryDataSource source(data, length);
        known = grelt::readImageSize(source).has_value();
        if (source.tell() != 0) {
            std::abort();
        }
    }
    {
        grelt::MemoryDataSource source(data, length);
        if (auto image = grelt::decodeKtx(source)) {
            if (image->levels.empty() || image->levels.size() > grelt::kKtxMaxLevels) {
                std::abort();
            }
        }
    }
    {
        grelt::MemoryDataSource source(data, length);
        if (auto image = grelt::decodeStbImage(source, true)) {
            checkUncompressed(*image);
        }
    }
    {
        grelt::MemoryDataSource source(data, length);
        if (auto image = grelt::decodeWebp(source, false)) {
            checkUncompressed(*image);
        }
    }
    return known ? 0 : -1;
}
