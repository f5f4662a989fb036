// One frame of the mining location, headless at 320 x 180, 1280 x 720 and
// 1920 x 1080, with 150 ore
// asteroids ahead of the ship and in view: the physics of the field, the
// mining HUD's pointers over every rock and the drawing of them.

#include <filesystem>
#include <fstream>

#include <benchmark/benchmark.h>

#include "bench/game/level/LevelRun.h"
#include "engine/controller/EngineController.h"
#include "engine/gui/GuiManager.h"
#include "tb/TBWidget.h"
#include "tb/TBWidgetEvent.h"

namespace {

using zorva_bench::LevelRun;

// The mining mission's field replaced by a block of 150 rocks, 15 across,
// 5 high and 2 deep, in front of the exit portal.
constexpr const char* kField = R"(
foreach (mission in g_missions.ss_flamy) {
    if (mission.id != "ss_flamy_mining") continue;
    local field = [];
    for (local i = 0; i < 150; ++i) {
        field.append({ kind = i % 2 == 0 ? "large_iron" : "small_soil", size = 1.0,
                       pos = grelt.vec3((i % 15 - 7) * 10.0, 40 + ((i / 15) % 5 - 2) * 9.0, -70.0 - (i / 75) * 25.0) });
    }
    mission.scene_visual = function() { return MiningScenery(id, field); };
}
)";

// The hint the location opens with pauses the game until it is tapped.
bool closeTheHint() {
    tb::TBWidget* root = grelt::svc().guiManager().getRoot();
    tb::TBWidget* hint = root != nullptr ? root->GetWidgetByID(tb::TBID("hud_global_notification")) : nullptr;
    if (hint == nullptr || !hint->GetVisibilityCombined()) return false;
    tb::TBWidgetEvent click(tb::EVENT_TYPE_CLICK);
    click.target = hint;
    hint->InvokeEvent(click);
    return true;
}

void BM_OneMiningFrameWith150Asteroids(benchmark::State& state) {
    const std::filesystem::path script = std::filesystem::temp_directory_path() / "zorva_mining_field_bench.nut";
    std::ofstream(script) << kField;
    LevelRun::game().setExtraScript(script.string());
    LevelRun run(state, "ss_flamy_mining");
    if (!run.launch()) return;
    // Past the portal intro; the hint shows as it ends.
    bool hintClosed = false;
    for (int i = 0; i < 900 && !hintClosed; ++i) {
        run.frame();
        hintClosed = closeTheHint();
    }
    if (!hintClosed) {
        state.SkipWithError("the mining hint never showed");
        run.stop();
        return;
    }
    for (int i = 0; i < 30; ++i) run.frame();
    for (auto _ : state) run.frame();
    run.stop();
    LevelRun::game().setExtraScript(std::string());
    std::filesystem::remove(script);
}
BENCHMARK(BM_OneMiningFrameWith150Asteroids)->Args({320, 180})->Args({1280, 720})->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
