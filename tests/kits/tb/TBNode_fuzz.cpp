// Feeds arbitrary bytes to the node reader: it must answer with a tree or an
// error, never crash or read out of bounds.
#include <cstddef>
#include <cstdint>

#include "tb/TBNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tb::TBNode root;
    root.ReadData(reinterpret_cast<const char*>(data), size, "fuzz.tb.txt");
    root.GetNode("WindowInfo>size");
    root.GetValueString("a>b>c", "");
    return 0;
}
