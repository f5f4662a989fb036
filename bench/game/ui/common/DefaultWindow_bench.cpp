// Default windows on the real engine, headless at 320 x 180 with the game's
// skin, fonts and texts: opening and closing a hundred (layout, opening
// animation, death and deletion), and one engine frame (GUI update and the
// GUI pass on the kit's rasteriser) with fifty of them open.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "MetalKit/MetalKit.h"
#include "engine/controller/EngineController.h"
#include "engine/gui/GuiManager.h"
#include "engine/platform/Platform.h"
#include "game/app/EventBus.h"
#include "game/app/GameServices.h"
#include "game/ui/common/DefaultWindow.h"
#include "tb/TBWidget.h"

namespace zorva {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;

// The engine the way the shell runs it, each frame a fixed 1/60 s.
struct HeadlessGame {
    MTK::View view{MTK::Rect{0, 0, kWidth, kHeight}, MTL::CreateSystemDefaultDevice()};
    EventBus bus;
    GameServices installed;
    std::unique_ptr<ScopedGameServices> scope;
    bool ready = false;

    HeadlessGame() {
        grelt::platform::setBundleRoot(GRELT_SOURCE_DIR);
        view.setDepthStencilPixelFormat(MTL::PixelFormat::Depth32Float);
        view.setDrawableSize({kWidth, kHeight});
        grelt::EngineInitParams params;
        params.windowWidth = kWidth;
        params.windowHeight = kHeight;
        params.nativeView = &view;
        if (!grelt::startEngine(params)) return;
        grelt::EngineController& engine = grelt::svc();
        engine.timer().setFixedFrameTime(1.0f / 60.0f);
        engine.createWorld();
        grelt::GuiManager& gui = engine.guiManager();
        ready = gui.loadSkin("data/gui/skins/default/skin.tb.txt") && gui.loadLanguage("data/gui/language/lng_en.txt") &&
                gui.addFont("data/gui/fonts/Jura-DemiBold.ttf", "Orb");
        gui.setDefaultFont("Orb", 10);
        installed.eventBus = &bus;
        scope = std::make_unique<ScopedGameServices>(installed);
    }
    ~HeadlessGame() {
        scope.reset();
        grelt::stopEngine();
    }

    void frame() {
        struct Drawer : MTK::ViewDelegate {
            void drawInMTKView(MTK::View&) override { grelt::svc().step(); }
            void drawableSizeWillChange(MTK::View&, MTK::Size) override {}
        } drawer;
        view.setDelegate(&drawer);
        view.draw();
        view.setDelegate(nullptr);
    }
};

DefaultWindow* openWindow() {
    auto* window = new DefaultWindow(nullptr);
    window->loadLayout("data/gui/info_popup.tb.txt");
    window->show();
    return window;
}

void BM_OpenAndCloseHundredDefaultWindows(benchmark::State& state) {
    HeadlessGame game;
    if (!game.ready) {
        state.SkipWithError("the engine or the GUI data did not come up");
        return;
    }
    std::vector<tb::TBWidgetSafePointer> windows(100);
    for (auto _ : state) {
        for (tb::TBWidgetSafePointer& window : windows) window.Set(openWindow());
        grelt::svc().guiManager().update();  // the opening animations take their first step
        for (tb::TBWidgetSafePointer& window : windows) static_cast<DefaultWindow*>(window.Get())->Close();
        grelt::svc().guiManager().update();
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_OpenAndCloseHundredDefaultWindows)->Unit(benchmark::kMillisecond);

void BM_FrameWithFiftyWindowsOpen(benchmark::State& state) {
    HeadlessGame game;
    if (!game.ready) {
        state.SkipWithError("the engine or the GUI data did not come up");
        return;
    }
    for (int i = 0; i < 50; ++i) openWindow();
    for (int i = 0; i < 20; ++i) game.frame();  // opened and settled
    for (auto _ : state) {
        game.frame();
    }
}
BENCHMARK(BM_FrameWithFiftyWindowsOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace zorva
