// The hangar, headless at 1280 x 720, through the same view controller and
// game delegate as the program, started straight on it (as --scene hangar
// does): one frame of the idle hangar with its ship and HUD, and the worst
// frame of the daily gift's show up to its reward window.

#include <algorithm>

#include "bench/game/scenes/SceneRun.h"
#include "game/scenes/HangarScene.h"
#include "game/scenes/LootBoxAnimation.h"
#include "tb/TBWidget.h"

namespace {

using zorva_bench::SceneRun;

zorva::HangarScene* hangar() {
    const zorva::GameController* controller = SceneRun::game().controller();
    return controller != nullptr ? dynamic_cast<zorva::HangarScene*>(controller->getScene()) : nullptr;
}

// The hangar after its HUD has slid in, or null (the reason given).
zorva::HangarScene* settledHangar(SceneRun& run, benchmark::State& state) {
    if (run.launch() < 0.0) return nullptr;
    for (int i = 0; i < 120; ++i) run.frame();
    zorva::HangarScene* scene = hangar();
    if (scene == nullptr) {
        state.SkipWithError("no hangar scene");
        run.stop();
    }
    return scene;
}

void BM_OneHangarFrame(benchmark::State& state) {
    SceneRun run(state, "hangar");
    if (settledHangar(run, state) == nullptr) return;
    for (auto _ : state) run.frame();
    run.stop();
}
BENCHMARK(BM_OneHangarFrame)->Args({1280, 720})->Unit(benchmark::kMicrosecond);

// From the box's spawn to its reward window; the window is then collected
// and the hangar comes back before the next show.
void BM_TheLootBoxsWorstFrame(benchmark::State& state) {
    SceneRun run(state, "hangar");
    zorva::HangarScene* scene = settledHangar(run, state);
    if (scene == nullptr) return;
    zorva::DailyRewardData reward;
    reward.m_items.addItem(grelt::Id("loot_box_1"), 25);
    reward.m_softCurrency = 2500;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        scene->showLootBoxAnimation(reward);
        run.frame();
        double worst = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (int i = 0; i < 600 && scene->getLootBox() != nullptr && scene->getLootBox()->getRewardWindow() == nullptr; ++i) {
            worst = std::max(worst, run.timedFrame());
        }
        if (scene->getLootBox() == nullptr || scene->getLootBox()->getRewardWindow() == nullptr) {
            state.SkipWithError("the reward window never opened");
            break;
        }
        state.SetIterationTime(worst);
        scene->getLootBox()->getRewardWindow()->Die();
        for (int i = 0; i < 600 && scene->getLootBox() != nullptr; ++i) run.frame();
    }
    run.stop();
}
BENCHMARK(BM_TheLootBoxsWorstFrame)->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace
