#pragma once

// stb_image, built into the engine rather than taken prebuilt, so that the
// sanitizers and the fuzzer's coverage see into the PNG, JPEG, TGA and BMP
// readers. Its symbols stay private to this file pair: the GUI kit may
// carry its own copy.

#include <cstddef>
#include <cstdint>

namespace grelt::stb {

struct Reader {
    void* user;
    int (*read)(void* user, char* data, int size);
    void (*skip)(void* user, int bytes);
    int (*eof)(void* user);
};

// Width, height and channel count from the header alone; false when no
// reader knows the header. Memory running out throws std::bad_alloc.
bool info(const Reader& reader, int& width, int& height, int& channels);

// The decoded pixels (free with release), or null; desiredChannels 0 keeps
// the file's own. The heap refusing a request of at most largestRequest
// bytes is memory running out, and throws std::bad_alloc; a larger request
// refused is the file's fault, and gives null like any other.
std::uint8_t* load(const Reader& reader, int& width, int& height, int& channels, int desiredChannels,
                   std::size_t largestRequest);
void release(std::uint8_t* pixels);

} // namespace grelt::stb
