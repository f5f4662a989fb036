// Feeds arbitrary bytes to the node reader, then inflates whatever it read
// as a layout: both must answer with a tree or an error, never crash, hang
// or read out of bounds. Input the reader refuses as a whole (not text)
// answers -1, so it is not kept in the corpus.
#include <cstddef>
#include <cstdint>

#include "tb/TBCore.h"
#include "tb/TBNode.h"
#include "tb/TBWidget.h"
#include "tb/TBWidgetsReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = tb::tb_core_init(nullptr, 800);
    (void)ready;
    tb::TBNode root;
    if (!root.ReadData(reinterpret_cast<const char*>(data), size, "tests/kits/tb/corpus/node/fuzz.tb.txt")) return -1;
    root.GetNode("WindowInfo>size");
    root.GetValueString("a>b>c", "");
    tb::TBWidget widget;
    widget.SetRect(tb::TBRect(0, 0, 640, 480));
    tb::g_widgets_reader->LoadNodeTree(&widget, &root);
    widget.InvokeProcess();
    return 0;
}
