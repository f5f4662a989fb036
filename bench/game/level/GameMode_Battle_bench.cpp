// A battle run by its mission script, headless at 1/30 s a frame through
// the same view controller and game delegate as the program started with
// --mission: one frame of the first battle with 60 fighters the script put
// in the field and the player's gun firing at them (at 320 x 180, 1280 x 720
// and 1920 x 1080), and 100,000 calls of
// zorva.HasTag from a script inside that level.

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/game/level/LevelRun.h"
#include "engine/controller/EngineController.h"
#include "engine/core/InputManager.h"
#include "engine/script/ScriptManager.h"
#include "game/ui/controls/Desktop.h"
#include "sqrat.h"

namespace {

using zorva_bench::LevelRun;

constexpr const char* kMission = "ss_flamy_battle_1";

// The first battle's script, replaced: once the intro is over, 60 fighters
// come in three rings ahead of the player, and the battle never ends by
// itself. HasTagLoop is the call the second benchmark times.
const char* const kScript = R"(
class CrowdTriggers extends StoryBattleTriggers {
    placed = false;
    function onUpdate(dt) {
        base.onUpdate(dt);
        if (placed) return;
        placed = true;
        for (local i = 0; i < 60; ++i) {
            local ring = i % 3;
            local angle = i * 6.2832 / 60;
            local at = grelt.vec3((60 + 30 * ring) * cos(angle), 12 * (ring - 1), 140 + (60 + 30 * ring) * sin(angle));
            zorva.LevelEntitiesFactory.newNpcShip("data/entities/enemy_fighter.entity", at, grelt.vec3(0, 0, 0));
        }
    }
    function isCompleted() { return false; }
}
g_missions.ss_flamy[0].triggers = function() { return CrowdTriggers("OBJ_FLAMY_OUTPOST", { soft = 250 }); };

function HasTagLoop(count) {
    local player = zorva.getEntityByName("entity_name_player");
    local found = 0;
    for (local i = 0; i < count; ++i) {
        if (zorva.HasTag(player, "NPC_ENEMY_TAG")) found++;
    }
    return found;
}
)";

// The game in the battle, past the story's introduction, with the fighters
// placed and the fire key held; false when it could not get there.
bool enterBattle(LevelRun& run, const std::filesystem::path& script) {
    std::ofstream(script) << kScript;
    LevelRun::game().setExtraScript(script.string());
    LevelRun::game().setFixedFrameTime(1.0f / 30.0f);
    if (!run.launch(LevelRun::StoryIntro::Seen)) return false;
    // The battle's intro (3.2 s), then a second of the fighters closing in.
    for (int i = 0; i < 150; ++i) run.frame();
    grelt::svc().inputManager().setKeyState(zorva::controls::Desktop::kKeySpace, grelt::InputManager::kPressed);
    return true;
}

void BM_BattleFrameWithSixtyFighters(benchmark::State& state) {
    const std::filesystem::path script = std::filesystem::temp_directory_path() / "zorva_battle_bench.nut";
    LevelRun run(state, kMission);
    if (!enterBattle(run, script)) return;
    for (auto _ : state) run.frame();
    // What the frames ran with at their end: the fighters (and the level's
    // two raiders) still flying.
    grelt::ScriptManager& scripts = grelt::svc().scriptManager();
    if (scripts.doString("::g_benchEnemies <- zorva.CountWithTag(\"NPC_ENEMY_TAG\");", "bench")) {
        state.counters["enemies_at_end"] =
            static_cast<double>(Sqrat::RootTable(scripts.getVM()).GetSlot("g_benchEnemies").Cast<int>());
    }
    run.stop();
    std::filesystem::remove(script);
}
BENCHMARK(BM_BattleFrameWithSixtyFighters)->Args({320, 180})->Args({1280, 720})->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_HundredThousandHasTagCallsFromAScript(benchmark::State& state) {
    const std::filesystem::path script = std::filesystem::temp_directory_path() / "zorva_hastag_bench.nut";
    LevelRun run(state, kMission);
    if (!enterBattle(run, script)) return;
    grelt::ScriptManager& scripts = grelt::svc().scriptManager();
    for (auto _ : state) {
        if (!scripts.doString("HasTagLoop(100000);", "bench")) {
            state.SkipWithError(scripts.getLastError().c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 100000);
    run.stop();
    std::filesystem::remove(script);
}
BENCHMARK(BM_HundredThousandHasTagCallsFromAScript)->Args({320, 180})->Unit(benchmark::kMillisecond);

} // namespace
