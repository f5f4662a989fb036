#include "engine/gui/TBImageLoaderImpl.h"

#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include <json/json.h>

#include "engine/core/FileSystemHelpers.h"
#include "engine/core/StringUtils.h"
#include "engine/resources/ResourceDataSource.h"
#include "engine/resources/ResourceFileSystem.h"
#include "engine/resources/ResourceManager.h"

// The decoder itself is compiled into the toolkit kit (PNG, JPEG, TGA, BMP).
#include <stb/stb_image.h>

namespace grelt {

namespace {

bool readAll(ResourceDataSource& source, std::vector<std::uint8_t>& out) {
    const std::size_t size = source.getSize();
    if (size == 0 || size > TBImageLoaderImpl::kMaxFileBytes) {
        return false;
    }
    out.resize(size);
    return source.read(out.data(), size) == size;
}

std::unique_ptr<PixelData> decode(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return nullptr;
    }
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (pixels == nullptr) {
        return nullptr;
    }
    auto image = std::make_unique<PixelData>();
    image->format = PixelFormat::RGBA;
    PixelData::Level level;
    level.width = static_cast<std::uint64_t>(width);
    level.height = static_cast<std::uint64_t>(height);
    level.bytes.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    stbi_image_free(pixels);
    image->levels.push_back(std::move(level));
    return image;
}

}  // namespace

TBImageLoaderImpl::TBImageLoaderImpl(std::unique_ptr<PixelData> image) : m_image(std::move(image)) {}

int TBImageLoaderImpl::Width() {
    return m_image && !m_image->levels.empty() ? static_cast<int>(m_image->levels[0].width) : 0;
}

int TBImageLoaderImpl::Height() {
    return m_image && !m_image->levels.empty() ? static_cast<int>(m_image->levels[0].height) : 0;
}

std::uint32_t* TBImageLoaderImpl::Data() {
    if (!m_image || m_image->levels.empty() || m_image->levels[0].bytes.empty()) {
        return nullptr;
    }
    return reinterpret_cast<std::uint32_t*>(m_image->levels[0].bytes.data());
}

tb::TBImageLoader* TBImageLoaderImpl::create(const char* filename) {
    ResourceManager* resources = ResourceManager::installed();
    if (filename == nullptr || resources == nullptr) {
        return nullptr;
    }
    ResourceFileSystem& fileSystem = resources->getFileSystem();
    std::vector<std::uint8_t> bytes;
    {
        ScopedDataSource source = openScoped(fileSystem, filename);
        if (!source) {
            return nullptr;
        }
        if (!readAll(*source, bytes)) {
            return new TBImageLoaderImpl(nullptr);
        }
    }
    if (!utils::endsWith(filename, ".texture")) {
        return new TBImageLoaderImpl(decode(bytes));
    }

    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value description;
    std::string errors;
    const char* begin = reinterpret_cast<const char*>(bytes.data());
    if (!reader->parse(begin, begin + bytes.size(), &description, &errors) || !description.isObject() ||
        !description["path"].isString()) {
        return new TBImageLoaderImpl(nullptr);
    }
    const std::string imagePath = description["path"].asString();
    if (!FileSystemHelpers::isSafeRelativePath(imagePath)) {
        return new TBImageLoaderImpl(nullptr);
    }
    ScopedDataSource image = openScoped(fileSystem, imagePath);
    if (!image || !readAll(*image, bytes)) {
        return new TBImageLoaderImpl(nullptr);
    }
    return new TBImageLoaderImpl(decode(bytes));
}

}  // namespace grelt
