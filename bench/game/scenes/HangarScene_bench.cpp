// The hangar, headless at 1280 x 720, through the same view controller and
// game delegate as the program, started straight on it (as --scene hangar
// does): one frame of the idle hangar with its ship and HUD (also at
// 1920 x 1080), the worst
// frame of the daily gift's show up to its reward window, the frame that
// browses to a ship whose hangar model is not loaded (it waits for the
// model), and the worst frame of browsing every ship once from a cold start.

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/game/scenes/SceneRun.h"
#include "engine/resources/ResourceManager.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/database/GameDatabase.h"
#include "game/database/PlayerShipDescription.h"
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
BENCHMARK(BM_OneHangarFrame)->Args({1280, 720})->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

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

// The ships view open over a settled hangar, its camera move over; false
// (the reason given) when it does not come.
bool openShipsView(SceneRun& run, zorva::HangarScene& scene, benchmark::State& state) {
    scene.openShipsView();
    for (int i = 0; i < 120 && scene.isCameraMoving(); ++i) run.frame();
    if (scene.isCameraMoving() || scene.getShips().size() < 2) {
        state.SkipWithError("the ships view did not open on two ships or more");
        return false;
    }
    return true;
}

bool modelLoaded(grelt::Id ship) {
    const zorva::GameDatabase* database = zorva::services().database;
    const zorva::PlayerShipDescription* description = database != nullptr ? database->getPlayerShip(ship) : nullptr;
    return description != nullptr &&
           grelt::svc().resourceManager().isLoaded(grelt::Id(description->getHangarModel(0).c_str()));
}

// The list moves on to the next ship and a frame is drawn: the seconds of
// both, as the player's step takes them.
double browseOn(SceneRun& run, zorva::HangarScene& scene) {
    const auto start = std::chrono::steady_clock::now();
    scene.browseShips(1);
    run.frame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The frame in which the list moves on to a ship whose hangar model is not
// loaded yet: the model is loaded there and then, so the frame waits for
// it. Each iteration starts the game anew, so the model is cold every time.
void BM_BrowsingToAShipWhoseModelIsNotLoaded(benchmark::State& state) {
    for (auto _ : state) {
        SceneRun run(state, "hangar");
        zorva::HangarScene* scene = settledHangar(run, state);
        if (scene == nullptr || !openShipsView(run, *scene, state)) break;
        const std::vector<grelt::Id>& ships = scene->getShips();
        const auto cold = std::find_if(ships.begin() + 1, ships.end(), [](grelt::Id ship) { return !modelLoaded(ship); });
        if (cold == ships.end()) {
            state.SkipWithError("every ship's model was loaded");
            run.stop();
            break;
        }
        const int target = static_cast<int>(cold - ships.begin());
        for (int step = 0; step < target && scene->getCurrentShipIndex() + 1 < target; ++step) browseOn(run, *scene);
        state.SetIterationTime(browseOn(run, *scene));
        if (scene->getCurrentShipIndex() != target || !modelLoaded(ships[static_cast<std::size_t>(target)])) {
            state.SkipWithError("the browsed ship's model did not load");
        }
        run.stop();
    }
}
BENCHMARK(BM_BrowsingToAShipWhoseModelIsNotLoaded)
    ->Args({1280, 720})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// From a cold start, the ships view browses every ship once, first to last:
// the worst of those frames (and of the frames that follow each step).
void BM_BrowsingEveryShipOnceTheWorstFrame(benchmark::State& state) {
    for (auto _ : state) {
        SceneRun run(state, "hangar");
        zorva::HangarScene* scene = settledHangar(run, state);
        if (scene == nullptr || !openShipsView(run, *scene, state)) break;
        const int last = static_cast<int>(scene->getShips().size()) - 1;
        double worst = 0.0;
        for (int step = 0; step < last && scene->getCurrentShipIndex() < last; ++step) {
            worst = std::max(worst, browseOn(run, *scene));
            for (int i = 0; i < 5; ++i) worst = std::max(worst, run.timedFrame());
        }
        state.SetIterationTime(worst);
        if (scene->getCurrentShipIndex() != last) state.SkipWithError("the list did not reach its last ship");
        run.stop();
    }
}
BENCHMARK(BM_BrowsingEveryShipOnceTheWorstFrame)
    ->Args({1280, 720})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

} // namespace
