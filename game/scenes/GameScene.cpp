/*
 * Appends a manifest's resource paths to the caller's list and passes its problem text back to the
 * caller or on to the log.
 */
#include "game/scenes/GameScene.h"

#include "engine/controller/EngineController.h"
#include "engine/resources/PackageFile.h"
#include "engine/resources/ResourceManager.h"

namespace zorva {

void loadPackageManifest(const std::string& path, std::vector<std::string>& paths, std::string* why) {
    grelt::ResourceManager& resources = grelt::svc().resourceManager();
    std::string problem;
    if (!grelt::readPackageFile(resources.getFileSystem(), path, paths, &problem, grelt::PackageEntries::SkipOthers) &&
        why == nullptr && !problem.empty()) {
        resources.log(problem);
    }
    // Assigned on every call, so text from an earlier read does not linger.
    if (why != nullptr) *why = problem;
}

} // namespace zorva
