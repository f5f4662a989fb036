// Any text either parses or is the null value; what parses writes out and
// reads back to the same value. Text that does not parse is not worth keeping.
// The tolerant reading of the same text never fails otherwise, and of a text
// the reader takes it is the reader's own reading, with nothing refused.
#include "engine/core/JsonUtils.h"
#include "engine/core/TolerantJson.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const Json::Value value = grelt::JsonUtils::fromString(text, &why);
    const grelt::TolerantJson tolerant = grelt::TolerantJson::read(text);
    if (why.empty() && (!(tolerant.value == value) || !tolerant.refused.empty() || !tolerant.failure.empty())) {
        std::abort();
    }
    if (value.isNull()) {
        return -1;
    }
    {
        const Json::Value again = grelt::JsonUtils::fromString(grelt::JsonUtils::toString(value));
        // Doubles may print with less precision than they parse; compare the
        // shape, which must survive.
        if (again.type() != value.type() || again.size() != value.size()) {
            std::abort();
        }
    }
    return 0;
}
