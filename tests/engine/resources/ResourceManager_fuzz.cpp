// The dependency walk over any set of files (descriptions naming each other,
// in cycles, out of the data tree, to missing files) ends, lists only files
// that exist inside the data tree and have a holder, and a load of the same
// list releases everything it took when unloaded.
//
// Input: a bundle (see FuzzBundle.h) whose main file is a package, a JSON
// array of paths; a main file that is no such array is refused at once.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/FileSystemHelpers.h"
#include "engine/resources/PackageFile.h"
#include "tests/engine/resources/FuzzBundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static grelt::fuzz::Engine engine;
    const grelt::fuzz::Bundle bundle =
        grelt::fuzz::readBundle(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string mainPath = "data/fuzz/main.package";
    const grelt::fuzz::Engine::Mounted mounted = engine.mount(bundle, mainPath);
    std::vector<std::string> roots;
    if (!grelt::readPackageFile(engine.resources.getFileSystem(), mainPath, roots)) {
        return -1;
    }

    const std::vector<std::string> walked = engine.resources.gatherDependencies(roots);
    for (const std::string& path : walked) {
        if (!grelt::FileSystemHelpers::isSafeRelativePath(path) || !engine.resources.createResourceHolder(path)) {
            std::abort();
        }
        grelt::ScopedDataSource source = grelt::openScoped(engine.resources.getFileSystem(), path);
        if (!source) {
            std::abort();
        }
    }

    if (!engine.resources.loadPackageAsync(roots) || !engine.resources.flushLoading()) {
        std::abort();
    }
    if (engine.resources.getResourceCount() > walked.size()) {
        std::abort();
    }
    engine.resources.unloadPackage(roots);
    if (engine.resources.getResourceCount() != 0 || engine.backend->live() != engine.baseline) {
        std::abort();
    }
    return 0;
}
