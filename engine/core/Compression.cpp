/*
 * Packs and unpacks zlib data held in memory. The two vector functions pump a stream through a 32
 * KB stack buffer and append each filled part to the output, handing it back only once zlib
 * reports the stream's end. uncompressTo instead inflates in one call into a buffer whose exact
 * size the caller already knows.
 */
#include "engine/core/Compression.h"

#include <limits>
#include <new>
#include <zlib.h>

namespace grelt::utils {
namespace {

constexpr std::size_t kChunk = 32768;

bool fitsInUInt(std::size_t n) {
    return n <= std::numeric_limits<uInt>::max();
}

// Ends the stream however its use ends: the output growing can run out of
// memory, and a stream left open keeps zlib's buffers.
template <int (*End)(z_streamp)>
struct StreamEnd {
    z_stream& stream;
    ~StreamEnd() { End(&stream); }
};

} // namespace

Bytes zlibCompress(const Bytes& input) {
    // avail_in is a uInt, so a larger size would be cut short by the cast below.
    if (!fitsInUInt(input.size())) {
        return {};
    }
    z_stream stream{};
    if (const int init = deflateInit(&stream, 9); init != Z_OK) {
        if (init == Z_MEM_ERROR) throw std::bad_alloc();
        return {};
    }
    // Declared only after a successful init, so the end call never runs on a stream that was not
    // opened.
    const StreamEnd<deflateEnd> end{stream};
    Bytes output;
    std::uint8_t buffer[kChunk];
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    int result = Z_OK;
    do {
        stream.next_out = buffer;
        stream.avail_out = kChunk;
        // Z_OK under Z_FINISH means more output is waiting: a 70000-byte result arrives as 32768,
        // 32768 and 4464 bytes.
        result = deflate(&stream, Z_FINISH);
        if (result == Z_STREAM_ERROR) {
            break;
        }
        output.insert(output.end(), buffer, buffer + (kChunk - stream.avail_out));
    } while (result == Z_OK || result == Z_BUF_ERROR);
    if (result != Z_STREAM_END) {
        return {};
    }
    return output;
}

Bytes zlibUncompress(const Bytes& input, std::size_t maxOutputBytes) {
    if (input.empty() || !fitsInUInt(input.size())) {
        return {};
    }
    z_stream stream{};
    if (const int init = inflateInit(&stream); init != Z_OK) {
        // Out of memory is no fault of the input's.
        if (init == Z_MEM_ERROR) throw std::bad_alloc();
        return {};
    }
    const StreamEnd<inflateEnd> end{stream};
    Bytes output;
    std::uint8_t buffer[kChunk];
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    int result = Z_OK;
    for (;;) {
        stream.next_out = buffer;
        stream.avail_out = kChunk;
        result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_MEM_ERROR) {
            throw std::bad_alloc();
        }
        if (result != Z_OK && result != Z_STREAM_END) {
            break;  // corrupt data, or Z_BUF_ERROR: the input ran out before the end
        }
        const std::size_t produced = kChunk - stream.avail_out;
        // Checked before the append, so output never outgrows the cap: with a cap of 40000, a
        // second full chunk would make 65536 and is refused.
        if (maxOutputBytes != 0 && output.size() + produced > maxOutputBytes) {
            // Only marks the result as failed, so the check after the loop returns empty; nothing
            // is thrown here.
            result = Z_MEM_ERROR;
            break;
        }
        output.insert(output.end(), buffer, buffer + produced);
        if (result == Z_STREAM_END) {
            break;
        }
        if (produced == 0 && stream.avail_in == 0) {
            result = Z_BUF_ERROR;
            break;
        }
    }
    if (result != Z_STREAM_END) {
        return {};
    }
    return output;
}

bool uncompressTo(std::uint8_t* dest, std::size_t destSize, const std::uint8_t* source, std::size_t sourceSize) {
    if (!dest || !source || sourceSize == 0) {
        return false;
    }
    uLongf destLen = static_cast<uLongf>(destSize);
    // uLong can be narrower than size_t, so a size changed by the cast is turned away.
    if (destLen != destSize || static_cast<uLong>(sourceSize) != sourceSize) {
        return false;
    }
    const int result = uncompress(dest, &destLen, source, static_cast<uLong>(sourceSize));
    // uncompress overwrites destLen with the bytes it produced; a shorter stream also gives Z_OK,
    // and only this comparison rejects it.
    return result == Z_OK && destLen == destSize;
}

} // namespace grelt::utils
