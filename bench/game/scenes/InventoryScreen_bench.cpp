// The hangar's inventory, headless at 1280 x 720 in the running hangar (its
// HUD, its stack and the popup tracker that hears every widget), holding 300
// items: 294 weapons at every level on the first page and the sample's six
// kinds of goods stacked on the second. Measured: opening the screen through
// the HUD's button up to its first drawn frame, and one frame with it open
// (also at 1920 x 1080).

#include "bench/game/scenes/SceneRun.h"
#include "engine/gui/GuiManager.h"
#include "game/flow/GameController.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/ui/hangar/HangarHud.h"
#include "game/ui/hangar/InventoryScreen.h"
#include "tb/TBWidget.h"

namespace {

using zorva_bench::SceneRun;

constexpr int kItems = 300;

zorva::HangarHud* hudOf(tb::TBWidget* button) {
    for (tb::TBWidget* up = button; up != nullptr; up = up->GetParent()) {
        if (auto* hud = tb::TBSafeCast<zorva::HangarHud>(up)) return hud;
    }
    return nullptr;
}

// The settled hangar's inventory button, with the player holding the
// items; null (the reason given) when the hangar did not come.
tb::TBWidget* inventoryButton(SceneRun& run, benchmark::State& state) {
    if (run.launch() < 0.0) return nullptr;
    for (int i = 0; i < 120; ++i) run.frame();
    const zorva::GameController* controller = SceneRun::game().controller();
    zorva::GameState* game = controller != nullptr ? controller->getGameState() : nullptr;
    tb::TBWidget* root = grelt::svc().guiManager().getRoot();
    tb::TBWidget* button = root != nullptr ? root->GetWidgetByID(tb::TBID("btn_inventory")) : nullptr;
    if (game == nullptr || button == nullptr || hudOf(button) == nullptr) {
        state.SkipWithError("no hangar with its inventory button");
        run.stop();
        return nullptr;
    }
    zorva::PlayerInventory& items = *game->m_playerInventory;
    // The weapons (two kinds at every level, a third marked new) and the
    // goods stacks.
    for (int i = 0; i < kItems - 6; ++i) {
        items.addItem(grelt::Id(i % 2 == 0 ? "pixel_gun" : "laser_red"), 1, i % 3 == 0);
        items.m_uniqueItems.back().m_upgradeLevel = 1 + i % 5;
    }
    for (const char* goods : {"goods_ore_asteroid_soil", "goods_ore_iron", "goods_ore_crystal", "loot_box_1",
                              "ship_part_avalon", "scanning_probe"}) {
        items.addItem(grelt::Id(goods), 50, false);
    }
    return button;
}

void click(tb::TBWidget* widget) {
    tb::TBWidgetEvent ev(tb::EVENT_TYPE_CLICK);
    widget->InvokeEvent(ev);
}

void BM_OpeningAnInventoryOf300Items(benchmark::State& state) {
    SceneRun run(state, "hangar");
    tb::TBWidget* button = inventoryButton(run, state);
    if (button == nullptr) return;
    zorva::HangarHud* hud = hudOf(button);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        click(button);
        run.frame();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (tb::TBSafeCast<zorva::InventoryScreen>(hud->getTopWindow()) == nullptr) {
            state.SkipWithError("the inventory did not open");
            break;
        }
        hud->popFullScreenWindow();
        for (int i = 0; i < 40; ++i) run.frame();
    }
    run.stop();
}
BENCHMARK(BM_OpeningAnInventoryOf300Items)->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_OneFrameWithTheInventoryOpen(benchmark::State& state) {
    SceneRun run(state, "hangar");
    tb::TBWidget* button = inventoryButton(run, state);
    if (button == nullptr) return;
    click(button);
    for (int i = 0; i < 40; ++i) run.frame();
    if (tb::TBSafeCast<zorva::InventoryScreen>(hudOf(button)->getTopWindow()) == nullptr) {
        state.SkipWithError("the inventory did not open");
        run.stop();
        return;
    }
    for (auto _ : state) run.frame();
    run.stop();
}
BENCHMARK(BM_OneFrameWithTheInventoryOpen)->Args({1280, 720})->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
