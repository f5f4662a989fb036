#include <benchmark/benchmark.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "bench/game/gameplay/AiBattle.h"

namespace zorva {
namespace {

// The sample enemy fighter's "data" and "ai" components, as JSON text.
std::string sampleFighterBrain() {
    std::ifstream file(std::string(GRELT_SOURCE_DIR) + "/data/entities/enemy_fighter.entity");
    Json::Value description;
    Json::CharReaderBuilder reader;
    std::string errors;
    if (!Json::parseFromStream(reader, file, &description, &errors)) {
        throw std::runtime_error("the sample fighter did not parse: " + errors);
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    std::string components;
    for (const Json::Value& component : description["components"]) {
        const std::string type = component["type"].asString();
        if (type == "data" || type == "ai") {
            components += (components.empty() ? "" : ", ") + Json::writeString(writer, component);
        }
    }
    return components;
}

// The AI benchmarks' battle (see AiBattle.h) flown by real fighters: every
// fighter has the sample enemy fighter's behaviour, tuning and data. One
// iteration is one whole game frame: physics, the AI refresh and the
// fighters' trees, weapons, hits, health and a headless render. 1,000 frames.
void BM_DumbShips_100AndTurrets_20(benchmark::State& state) {
    bench::AiBattle battle(sampleFighterBrain());
    for (auto _ : state) {
        battle.harness.step(1);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["shots_per_frame"] = static_cast<double>(battle.shots->size()) / frames;
    state.counters["hits_per_frame"] = static_cast<double>(battle.hits->size()) / frames;
}
BENCHMARK(BM_DumbShips_100AndTurrets_20)->Iterations(1000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zorva
