#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "engine/platform/Platform.h"
#include "engine/resources/DefaultFileSystem.h"
#include "game/database/StandaloneGameData.h"

namespace zorva {

// The sample tree's game data for a benchmark: the bundle set to the tree,
// the boot script run and, when asked, the database loaded. A benchmark
// whose data cannot be had is skipped with the reason (ready() false).
class SampleGameData {
public:
    enum class Database { Unloaded, Loaded };

    SampleGameData(benchmark::State& state, Database database) {
        grelt::platform::setBundleRoot(GRELT_SOURCE_DIR);
        std::string error;
        m_ready = m_data.runBootScript(error);
        if (!m_ready) {
            state.SkipWithError(error.c_str());
        } else if (database == Database::Loaded) {
            m_data.loadDatabase();
        }
    }

    bool ready() const { return m_ready; }
    StandaloneGameData& data() { return m_data; }

private:
    grelt::DefaultFileSystem m_files;
    StandaloneGameData m_data{m_files};
    bool m_ready = false;
};

} // namespace zorva
