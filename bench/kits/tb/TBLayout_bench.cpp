// Layout and paint of a 200-widget screen: rows of buttons, text fields and
// edit fields in nested layouts, drawn through a renderer that only records.
#include <benchmark/benchmark.h>

#include <string>

#include "TestRenderer.h"
#include "tb/TBCore.h"
#include "tb/TBLayout.h"
#include "tb/TBSkin.h"
#include "tb/TBWidget.h"
#include "tb/TBWidgetsReader.h"

namespace {

std::string ScreenLayout() {
    // 1 outer layout + 20 rows x (1 row layout + 9 widgets) = 201 widgets.
    std::string s = "TBLayout: axis: y, distribution: available, gravity: all, id: screen\n";
    for (int r = 0; r < 20; ++r) {
        s += "\tTBLayout: axis: x, distribution: gravity, spacing: 4\n";
        for (int c = 0; c < 3; ++c) {
            s += "\t\tTBButton: text: \"Button " + std::to_string(r * 3 + c) + "\"\n";
            s += "\t\tTBTextField: text: \"Label\", gravity: left right\n";
            s += "\t\tTBEditField: text: \"Some <color #d5a060>styled</color> text\", styling: 1, adapt-to-content: 1\n";
        }
    }
    return s;
}

struct Screen {
    tbtest::TestRenderer renderer;
    tb::TBWidget root;
    Screen() {
        tb::tb_core_init(&renderer, 1280);
        tb::g_tb_skin->Load(GRELT_SOURCE_DIR "/data/gui/skins/default/skin.tb.txt");
        root.SetRect(tb::TBRect(0, 0, 1280, 720));
        std::string layout = ScreenLayout();
        tb::g_widgets_reader->LoadData(&root, layout.c_str());
    }
    ~Screen() {
        root.DeleteAllChildren();
        tb::tb_core_shutdown();
    }
};

void BM_Layout200(benchmark::State& state) {
    Screen screen;
    tb::TBWidget* top = screen.root.GetFirstChild();
    int h = 720;
    if (!top || top->GetNumChildren() != 20) {
        state.SkipWithError("the screen layout did not load");
        return;
    }
    for (auto _ : state) {
        // Alternate widths so every row and widget gets a new rectangle, and
        // drop the cached preferred sizes as a changed text or skin would.
        h = h == 720 ? 700 : 720;
        for (tb::TBWidget* row = top->GetFirstChild(); row; row = row->GetNext())
            for (tb::TBWidget* w = row->GetFirstChild(); w; w = w->GetNext()) w->InvalidateLayout(tb::INVALIDATE_LAYOUT_RECURSIVE);
        top->SetRect(tb::TBRect(0, 0, h == 720 ? 1280 : 1200, h));
        top->ValidateLayout();
        benchmark::DoNotOptimize(top->GetFirstChild()->GetRect());
    }
}
BENCHMARK(BM_Layout200);

void BM_Paint200(benchmark::State& state) {
    Screen screen;
    screen.root.InvokeProcess();
    size_t calls = 0;
    for (auto _ : state) {
        screen.renderer.BeginPaint(1280, 720);
        screen.root.InvokePaint(tb::TBSkinPaintProps());
        screen.renderer.EndPaint();
        calls = screen.renderer.calls.size();
    }
    state.counters["draw_calls"] = static_cast<double>(calls);
}
BENCHMARK(BM_Paint200);

}  // namespace
