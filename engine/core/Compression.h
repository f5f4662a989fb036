#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// zlib streams (RFC 1950 framing). Failures give empty output or false, never
// partly filled results; zlib's own want of memory throws std::bad_alloc, as
// any allocation does, so that it is never taken for a bad stream.
namespace grelt::utils {

using Bytes = std::vector<std::uint8_t>;

// Deflate at level 9.
Bytes zlibCompress(const Bytes& input);
// Empty when the stream is corrupt or ends early. `maxOutputBytes` caps what a
// hostile stream may inflate to (0: no cap).
Bytes zlibUncompress(const Bytes& input, std::size_t maxOutputBytes = 0);
// True only when the stream inflates without error to exactly `destSize` bytes.
bool uncompressTo(std::uint8_t* dest, std::size_t destSize, const std::uint8_t* source, std::size_t sourceSize);

} // namespace grelt::utils
