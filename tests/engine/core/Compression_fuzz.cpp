// Inflating untrusted bytes (saved games, archives) must fail cleanly or
// give back a stream that re-compresses to the same bytes.
#include "engine/core/Compression.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const grelt::utils::Bytes input(data, data + size);
    const grelt::utils::Bytes inflated = grelt::utils::zlibUncompress(input, 1 << 22);
    if (!inflated.empty()) {
        const grelt::utils::Bytes again = grelt::utils::zlibUncompress(grelt::utils::zlibCompress(inflated));
        if (again != inflated) {
            std::abort();
        }
        grelt::utils::Bytes exact(inflated.size());
        if (!grelt::utils::uncompressTo(exact.data(), exact.size(), data, size) || exact != inflated) {
            std::abort();
        }
    }
    std::uint8_t small[64];
    grelt::utils::uncompressTo(small, sizeof(small), data, size);
    return 0;
}
