// Feeds arbitrary bytes to the text archive reader: the first byte chooses
// a whole archive (even) or an inflated blob (odd), so the table reader is
// reached without passing the cipher. Any input must be refused with an
// exception or read, never crash or read outside its buffers.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

#include "game/state/TextArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    try {
        if (data[0] & 1) {
            (void)zorva::TextArchive::readBlob(rest);
        } else {
            (void)zorva::TextArchive::read(rest, "fuzz key 16 byte");
        }
    } catch (const std::exception&) {
    }
    return 0;
}
