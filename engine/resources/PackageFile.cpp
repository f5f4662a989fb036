#include "engine/resources/PackageFile.h"

#include "engine/resources/JsonFileReader.h"
#include "engine/resources/ResourceManager.h"

namespace grelt {

bool readPackageFile(ResourceFileSystem& fileSystem, std::string_view path, std::vector<std::string>& paths) {
    const Json::Value document = JsonUtils::fromFile(fileSystem, path);
    if (!document.isArray()) {
        return false;
    }
    std::vector<std::string> found;
    found.reserve(document.size());
    for (const Json::Value& entry : document) {
        if (!entry.isString()) {
            return false;
        }
        found.push_back(entry.asString());
    }
    paths.insert(paths.end(), found.begin(), found.end());
    return true;
}

bool readPackageFile(std::string_view path, std::vector<std::string>& paths) {
    ResourceManager* manager = ResourceManager::installed();
    return manager != nullptr && readPackageFile(manager->getFileSystem(), path, paths);
}

} // namespace grelt
