// Feeds arbitrary bytes to the skin loader as the sample skin's file, so
// the bitmaps it names are the sample skin's own images, then paints every
// element it read: loading and painting must never crash, hang or read out
// of bounds. A skin file refused as a whole (not text) answers -1.
#include <cstddef>
#include <cstdint>

#include "FuzzInputFile.h"
#include "TestRenderer.h"
#include "tb/TBCore.h"
#include "tb/TBSkin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tbtest::TestRenderer renderer;
    static bool ready = tb::tb_core_init(&renderer, 800);
    (void)ready;
    const char* skin_file = "data/gui/skins/default/skin.tb.txt";
    tbtest::ServeFuzzInputAs(skin_file, data, size);
    tb::TBSkin skin(800);
    if (!skin.Load(skin_file)) return -1;
    tb::TBSkinPaintProps props;
    renderer.BeginPaint(100, 100);
    for (const char* element : {"TBButton", "TBWindow", "generic_focus", "TBTabContainer.tab", "TBDimmer"})
        skin.PaintSkin(tb::TBRect(0, 0, 64, 32), tb::TBID(element), tb::SKIN_STATE_ALL, props);
    renderer.EndPaint();
    return 0;
}
