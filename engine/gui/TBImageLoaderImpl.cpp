#include "engine/gui/TBImageLoaderImpl.h"

#include <climits>

#include "engine/core/StringUtils.h"
#include "engine/resources/ImageDecoders.h"
#include "engine/resources/ResourceDataSource.h"
#include "engine/resources/ResourceFileSystem.h"
#include "engine/resources/ResourceManager.h"

namespace grelt {

namespace {

// The toolkit takes 8-bit RGBA pixels only. Compressed KTX levels are not
// pixels, and handing their bytes over as width x height x 4 would read past
// them, so such an image is dropped like one that failed to decode.
std::unique_ptr<PixelData> keepRgba(std::unique_ptr<PixelData> image) {
    if (!image || image->format != PixelFormat::RGBA || image->levels.empty()) {
        return nullptr;
    }
    const PixelData::Level& level = image->levels[0];
    if (level.width == 0 || level.height == 0 || level.width > INT_MAX || level.height > INT_MAX ||
        level.bytes.size() / 4 / level.width < level.height) {
        return nullptr;
    }
    return image;
}

}  // namespace

TBImageLoaderImpl::TBImageLoaderImpl(std::unique_ptr<PixelData> image) : m_image(keepRgba(std::move(image))) {}

int TBImageLoaderImpl::Width() {
    return m_image ? static_cast<int>(m_image->levels[0].width) : 0;
}

int TBImageLoaderImpl::Height() {
    return m_image ? static_cast<int>(m_image->levels[0].height) : 0;
}

std::uint32_t* TBImageLoaderImpl::Data() {
    return m_image ? reinterpret_cast<std::uint32_t*>(m_image->levels[0].bytes.data()) : nullptr;
}

tb::TBImageLoader* TBImageLoaderImpl::create(const char* filename) {
    ResourceManager* resources = ResourceManager::installed();
    if (filename == nullptr || resources == nullptr) {
        return nullptr;
    }
    ResourceFileSystem& fileSystem = resources->getFileSystem();
    ScopedDataSource source = openScoped(fileSystem, filename);
    if (!source) {
        return nullptr;
    }
    if (utils::endsWith(filename, ".texture")) {
        return new TBImageLoaderImpl(loadTextureImage(fileSystem, *source));
    }
    // A bare image file (a skin bitmap): the same decoders, picked by suffix.
    source.reset();
    return new TBImageLoaderImpl(decodeImage(fileSystem, filename, true));
}

}  // namespace grelt
