// Layout and paint of a 200-widget screen through the GUI manager, the
// engine's toolkit renderer and the Metal back end on the kit's rasteriser.
#include <benchmark/benchmark.h>

#include <string>

#include "tb/TBLayout.h"
#include "tb/TBWidget.h"
#include "tests/engine/gui/GuiTestSupport.h"

namespace grelt {
namespace {

constexpr int kScreen = 256;

std::string screenLayout() {
    // 1 outer layout + 20 rows x (1 row layout + 9 widgets) = 201 widgets.
    std::string s = "TBLayout: axis: y, distribution: available, gravity: all, id: screen\n";
    for (int r = 0; r < 20; ++r) {
        s += "\tTBLayout: axis: x, distribution: gravity, spacing: 2\n";
        for (int c = 0; c < 3; ++c) {
            s += "\t\tTBButton: text: \"B" + std::to_string(r * 3 + c) + "\"\n";
            s += "\t\tTBTextField: text: \"Label\", gravity: left right\n";
            s += "\t\tTBTextField: text: \"Value 12\"\n";
        }
    }
    return s;
}

struct Screen {
    test::GuiSurface surface{kScreen};
    tb::TBWidget* top = nullptr;
    Screen() {
        const std::string skin = "data/gui/skins/default/";
        for (const char* file : {"skin.tb.txt", "window.png", "button.png", "button_pressed.png", "focus.png",
                                 "close.png", "check.png", "tab.png", "spinner.png"}) {
            surface.addSourceFile(skin + file);
        }
        surface.addSourceFile("data/gui/fonts/Jura-DemiBold.ttf");
        surface.gui.loadSkin(skin + "skin.tb.txt");
        surface.gui.addFont("data/gui/fonts/Jura-DemiBold.ttf", "Orb");
        surface.gui.setDefaultFont("Orb", 9);
        surface.files->write("data/gui/bench/screen.tb.txt", screenLayout());
        surface.gui.loadLayout("data/gui/bench/screen.tb.txt");
        top = surface.gui.getRoot()->GetFirstChild();
    }
};

void BM_GuiLayout200(benchmark::State& state) {
    Screen screen;
    if (!screen.top || screen.top->GetNumChildren() != 20) {
        state.SkipWithError("the screen layout did not load");
        return;
    }
    int width = kScreen;
    for (auto _ : state) {
        width = width == kScreen ? kScreen - 16 : kScreen;
        for (tb::TBWidget* row = screen.top->GetFirstChild(); row; row = row->GetNext())
            for (tb::TBWidget* w = row->GetFirstChild(); w; w = w->GetNext())
                w->InvalidateLayout(tb::INVALIDATE_LAYOUT_RECURSIVE);
        screen.top->SetRect(tb::TBRect(0, 0, width, kScreen));
        screen.top->ValidateLayout();
        benchmark::DoNotOptimize(screen.top->GetFirstChild()->GetRect());
    }
}
BENCHMARK(BM_GuiLayout200);

// One GUI frame: the manager's update, then the render manager's frame with
// the GUI pass (batching, one vertex upload, a draw per batch, rasterising).
void BM_GuiFrame200Metal(benchmark::State& state) {
    Screen screen;
    if (!screen.top) {
        state.SkipWithError("the screen layout did not load");
        return;
    }
    screen.surface.frame();
    for (auto _ : state) {
        screen.surface.frame();
    }
    const auto* batcher = screen.surface.gui.getRenderer()->getBatcher();
    state.counters["batch_capacity"] = batcher ? static_cast<double>(batcher->batches.capacity()) : 0.0;
}
BENCHMARK(BM_GuiFrame200Metal)->Unit(benchmark::kMillisecond);


}  // namespace
}  // namespace grelt
