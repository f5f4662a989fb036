#include "game/scenes/GameScene.h"

#include <json/value.h>

#include "engine/controller/EngineController.h"
#include "engine/resources/JsonFileReader.h"
#include "engine/resources/ResourceManager.h"

namespace zorva {

void loadPackageManifest(const std::string& path, std::vector<std::string>& paths) {
    const Json::Value manifest = grelt::JsonUtils::fromFile(grelt::svc().resourceManager().getFileSystem(), path);
    if (!manifest.isArray()) {
        return;
    }
    for (const Json::Value& item : manifest) {
        if (item.isString()) {
            paths.push_back(item.asString());
        }
    }
}

} // namespace zorva
