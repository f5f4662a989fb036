// Feeds arbitrary bytes to the language loader and looks texts up: loading
// must never crash, hang or read out of bounds, and a lookup always gives a
// text. A file refused as a whole (not text) answers -1.
#include <cstddef>
#include <cstdint>

#include "tb/TBLanguage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tb::TBLanguage language;
    if (!language.LoadData(reinterpret_cast<const char*>(data), size)) return -1;
    for (const char* key : {"TAP_TO_CONTINUE", "LEVEL_REQUIRED", "OK", ""})
        if (!language.GetString(tb::TBID(key))) __builtin_trap();
    return 0;
}
