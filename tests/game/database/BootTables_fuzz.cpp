// Feeds arbitrary script text to the game database as its boot script: the
// text runs in a machine with the engine's and the catalogs' script types
// (stopped at a time budget if it never ends), then the database reads the
// tables it left, with the sample tree's configuration files. Whatever the
// tables hold, the load must finish: records it cannot use are reported and
// skipped. Text that does not compile is not worth keeping.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/resources/MemoryFileSystem.h"
#include "game/database/GameDatabase.h"
#include "game/database/StandaloneGameData.h"
#include "tests/game/database/SampleFiles.h"

namespace {

constexpr const char* kBootScript = "data/script/Boot.nut";
constexpr const char* kConfigs[] = {zorva::GameDatabase::kCommonGameplayPath, zorva::GameDatabase::kSolarSystemsPath,
                                    zorva::GameDatabase::kGalaxyMapPath, "data/configs/narrative_common.json"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    grelt::MemoryFileSystem files;
    for (const char* path : kConfigs) files.write(path, zorva::testing::sampleFile(path));
    zorva::StandaloneGameData game(files);
    grelt::ScriptManager& scripts = game.scripts();
    scripts.setLogSink([](const std::string&) {});
    scripts.setTimeBudget(std::chrono::milliseconds(200));
    HSQUIRRELVM vm = scripts.getVM();
    const SQInteger top = sq_gettop(vm);
    const bool compiles = SQ_SUCCEEDED(sq_compilebuffer(vm, text.data(), static_cast<SQInteger>(text.size()),
                                                        kBootScript, SQFalse));
    sq_settop(vm, top);
    if (!compiles) {
        return -1;
    }
    // A script that stops with an error leaves what it defined so far, as
    // in the game.
    (void)scripts.doString(text, kBootScript);
    game.database().setLogSink([](const std::string&) {});
    game.loadDatabase();
    return 0;
}
