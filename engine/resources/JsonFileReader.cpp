#include "engine/resources/JsonFileReader.h"

#include "engine/resources/ResourceManager.h"

#include <string>

namespace grelt::JsonUtils {

Json::Value fromFile(ResourceFileSystem& fileSystem, std::string_view path) {
    try {
        ScopedDataSource source = openScoped(fileSystem, path);
        if (!source) {
            return Json::Value();
        }
        return fromSource(*source);
    } catch (...) {
        return Json::Value();
    }
}

Json::Value fromFile(std::string_view path) {
    ResourceManager* manager = ResourceManager::installed();
    if (manager == nullptr) {
        return Json::Value();
    }
    return fromFile(manager->getFileSystem(), path);
}

Json::Value fromSource(ResourceDataSource& source) {
    try {
        const std::size_t size = source.getSize();
        std::string text(size, '\0');
        const std::size_t got = source.read(text.data(), size);
        text.resize(got);
        return fromString(text);
    } catch (...) {
        return Json::Value();
    }
}

} // namespace grelt::JsonUtils
