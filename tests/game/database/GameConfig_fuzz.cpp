// Feeds arbitrary text to the game database as each of its configuration
// files in turn (galaxy map, solar systems, a narrative file, common
// gameplay), the others as the sample tree has them. The load either
// finishes or stops with its one-line error naming the file; any other
// exception, crash or sanitizer report is a finding. Text that is not JSON
// is not worth keeping.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "engine/core/JsonUtils.h"
#include "engine/resources/MemoryFileSystem.h"
#include "game/database/GameDatabase.h"
#include "tests/game/database/SampleFiles.h"

namespace {

constexpr const char* kConfigs[] = {
    zorva::GameDatabase::kGalaxyMapPath,
    zorva::GameDatabase::kSolarSystemsPath,
    "data/configs/narrative_common.json",
    zorva::GameDatabase::kCommonGameplayPath,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (grelt::JsonUtils::fromString(text).isNull()) {
        return -1;
    }
    for (const char* fuzzed : kConfigs) {
        grelt::MemoryFileSystem files;
        for (const char* config : kConfigs) {
            files.write(config, config == fuzzed ? text : zorva::testing::sampleFile(config));
        }
        zorva::GameDatabase database;
        database.setLogSink([](const std::string&) {});
        try {
            // Without a script machine: the script tables read as missing.
            database.load(nullptr, files);
        } catch (const std::runtime_error& error) {
            const std::string what = error.what();
            if (what.rfind("Failed to find settings", 0) != 0 && what.rfind(std::string(fuzzed) + ": ", 0) != 0) {
                std::abort();
            }
        }
    }
    return 0;
}
