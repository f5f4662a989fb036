// Feeds arbitrary script text to the game database as its boot script: the
// text runs in a machine with the engine's and the catalogs' script types
// (stopped at a time budget if it never ends), then the database reads the
// tables it left, with the sample tree's configuration files. Whatever the
// tables hold, the load must finish: records it cannot use are reported and
// skipped. Text that does not compile is not worth keeping.
//
// Most mutated scripts do not compile: that is found in a machine set up
// once, and only text that compiles gets a machine of its own.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/resources/MemoryFileSystem.h"
#include "game/database/GameDatabase.h"
#include "game/database/StandaloneGameData.h"
#include "tests/game/database/SampleFiles.h"
#include "tests/support/ScriptCompileCheck.h"

namespace {

constexpr const char* kBootScript = "data/script/Boot.nut";
constexpr const char* kConfigs[] = {zorva::GameDatabase::kCommonGameplayPath, zorva::GameDatabase::kSolarSystemsPath,
                                    zorva::GameDatabase::kGalaxyMapPath, "data/configs/narrative_common.json"};

// The configuration files, read once; the database only reads them.
grelt::MemoryFileSystem& sampleConfigs() {
    static grelt::MemoryFileSystem files;
    static const bool written = [] {
        for (const char* path : kConfigs) files.write(path, zorva::testing::sampleFile(path));
        return true;
    }();
    (void)written;
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    grelt::MemoryFileSystem& files = sampleConfigs();
    static zorva::StandaloneGameData checking(files);
    static zorva::test::ScriptCompileCheck check(checking.vm());
    if (!check.compiles(text, kBootScript)) {
        return -1;
    }
    zorva::StandaloneGameData game(files);
    grelt::ScriptManager& scripts = game.scripts();
    scripts.setLogSink([](const std::string&) {});
    scripts.setTimeBudget(std::chrono::milliseconds(200));
    // A script that stops with an error leaves what it defined so far, as
    // in the game.
    (void)scripts.doString(text, kBootScript);
    game.database().setLogSink([](const std::string&) {});
    game.loadDatabase();
    return 0;
}
