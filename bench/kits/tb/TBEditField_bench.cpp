// A frame of a field showing a long text without spaces (a megabyte pasted
// into a layout or a language file): the text is laid out once, and each
// frame should cost what the field shows, whatever the text's length. The
// arguments are the kind of field and the text's length in KiB; the time a
// frame takes should not grow with the length, whatever the alignment: a
// run that reaches into the screen is drawn from the pen position measured
// nearest the screen's left edge, not walked from its first character.
#include <benchmark/benchmark.h>

#include <string>

#include "CountingFont.h"
#include "TestRenderer.h"
#include "tb/TBCore.h"
#include "tb/TBEditField.h"
#include "tb/TBFont.h"
#include "tb/TBLayout.h"
#include "tb/TBWidget.h"

namespace {

struct Field {
    const char* name;
    bool multiline;
    tb::TB_TEXT_ALIGN align;
};

constexpr Field kFields[] = {
    {"single line, left", false, tb::TB_TEXT_ALIGN_LEFT},
    {"single line, centred", false, tb::TB_TEXT_ALIGN_CENTER},
    {"single line, right", false, tb::TB_TEXT_ALIGN_RIGHT},
    {"wrapping, centred", true, tb::TB_TEXT_ALIGN_CENTER},
};

// A 1280x720 screen holding one field of 600x80 in a layout that asks the
// field's preferred size (it adapts to its content), as a popup's text does.
struct Screen {
    long pairs = 0;
    tbtest::TestRenderer renderer;
    tb::TBWidget root;
    tb::TBLayout* layout = nullptr;
    tb::TBEditField* field = nullptr;

    Screen(const Field& kind, const std::string& text) {
        tb::tb_core_init(&renderer, 1280);
        tb::g_font_manager->AddRenderer(new tbtest::CountingFont(pairs));
        tb::g_font_manager->AddFontInfo(tbtest::CountingFont::kFile, "Counting");
        tb::TBFontDescription font;
        font.SetID(tb::TBID("Counting"));
        font.SetSize(16);
        root.SetRect(tb::TBRect(0, 0, 1280, 720));
        layout = new tb::TBLayout();
        layout->SetRect(tb::TBRect(340, 320, 600, 80));
        root.AddChild(layout);
        field = new tb::TBEditField();
        field->SetFontDescription(font);
        field->SetMultiline(kind.multiline);
        field->SetTextAlign(kind.align);
        field->SetAdaptToContentSize(true);
        field->SetText(text.c_str());
        layout->AddChild(field);
    }
    ~Screen() {
        root.DeleteAllChildren();
        tb::tb_core_shutdown();
    }
    // A frame: the layout validated (the field's size asked again, as a
    // changed neighbour makes it) and the screen painted.
    void Frame() {
        layout->InvalidateLayout(tb::INVALIDATE_LAYOUT_RECURSIVE);
        root.InvokeProcess();
        renderer.BeginPaint(1280, 720);
        root.InvokePaint(tb::TBSkinPaintProps());
        renderer.EndPaint();
    }
};

void BM_LongUnbrokenTextFrame(benchmark::State& state) {
    const Field& kind = kFields[state.range(0)];
    const std::string text(static_cast<size_t>(state.range(1)) * 1024, 'W');
    Screen screen(kind, text);
    screen.Frame();  // the first frame lays the text out
    size_t drawn = 0;
    for (auto _ : state) {
        screen.Frame();
        drawn = screen.renderer.calls.size();
    }
    state.SetLabel(kind.name);
    state.counters["glyphs_drawn"] = static_cast<double>(drawn);
}
BENCHMARK(BM_LongUnbrokenTextFrame)
    ->ArgsProduct({{0, 1, 2, 3}, {64, 1024, 4096}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
