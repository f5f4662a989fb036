// Inflating untrusted bytes (saved games, archives) must fail cleanly or
// give back a stream that re-compresses to the same bytes. Bytes without a
// zlib header are not worth keeping.
#include "engine/core/Compression.h"

#include <cstddef>
#include <cstdlib>

namespace {

// What an input may inflate to: eight of the inflater's 32 KiB steps, so
// streams that end within a step, across steps and past the cap are all
// reached. A larger cap only makes each stream that nears it (a few hundred
// bytes of deflate can) cost more to inflate, compress and inflate again.
constexpr std::size_t kMaxInflated = std::size_t{1} << 18;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const grelt::utils::Bytes input(data, data + size);
    const grelt::utils::Bytes inflated = grelt::utils::zlibUncompress(input, kMaxInflated);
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
    // A zlib stream starts with deflate (method 8) and a check of its first
    // two bytes.
    const bool zlibHeader = size >= 2 && (data[0] & 0x0F) == 8 && ((data[0] << 8) | data[1]) % 31 == 0;
    return zlibHeader ? 0 : -1;
}
