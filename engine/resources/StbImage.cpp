#include "engine/resources/StbImage.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

#include "engine/resources/ImageDecoders.h"

namespace grelt::stb {

namespace {

// The decode under way on this thread: the largest request it may make of
// the heap, and whether one within that was refused. A refusal within it is
// memory running out, no fault of the file's; one beyond it is the file's
// (a damaged or hostile one asking for more than any image of its size
// needs), and is refused as such.
thread_local std::size_t t_largestRequest = 0;
thread_local bool t_ranOut = false;

// stb's heap goes through the allocation operators, as every other
// allocation does, so that it runs out where they do.
void* allocate(std::size_t size) {
    void* memory = ::operator new(size, std::nothrow);
    if (memory == nullptr && size <= t_largestRequest) t_ranOut = true;
    return memory;
}

void* reallocate(void* old, std::size_t oldSize, std::size_t newSize) {
    void* memory = allocate(newSize);
    if (memory != nullptr && old != nullptr) {
        std::memcpy(memory, old, std::min(oldSize, newSize));
        ::operator delete(old);
    }
    return memory;
}

void deallocate(void* memory) { ::operator delete(memory); }

} // namespace

} // namespace grelt::stb

// stb's own limit, behind the engine's check of the header.
#define STBI_MAX_DIMENSIONS grelt::kMaxImageDimension

#define STBI_MALLOC(size) grelt::stb::allocate(size)
#define STBI_REALLOC_SIZED(block, oldSize, newSize) grelt::stb::reallocate(block, oldSize, newSize)
#define STBI_FREE(block) grelt::stb::deallocate(block)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace grelt::stb {

namespace {

// What stb makes to read a header (a JPEG decoder's state is the largest).
constexpr std::size_t kHeaderRequest = std::size_t{1} << 20;

stbi_io_callbacks callbacksOf(const Reader& reader) { return stbi_io_callbacks{reader.read, reader.skip, reader.eof}; }

// Runs a decode whose requests up to largestRequest bytes are memory's to
// refuse: stb gives up where the heap refused (freeing what it held), and
// the refusal is thrown as memory running out rather than answered as a
// file stb cannot read.
template <class Decode>
auto watching(std::size_t largestRequest, Decode&& decode) {
    t_largestRequest = largestRequest;
    t_ranOut = false;
    auto result = decode();
    t_largestRequest = 0;
    if (std::exchange(t_ranOut, false) && !result) throw std::bad_alloc();
    return result;
}

} // namespace

bool info(const Reader& reader, int& width, int& height, int& channels) {
    const stbi_io_callbacks callbacks = callbacksOf(reader);
    return watching(kHeaderRequest, [&] {
        return stbi_info_from_callbacks(&callbacks, reader.user, &width, &height, &channels) != 0;
    });
}

std::uint8_t* load(const Reader& reader, int& width, int& height, int& channels, int desiredChannels,
                   std::size_t largestRequest) {
    const stbi_io_callbacks callbacks = callbacksOf(reader);
    return watching(largestRequest, [&] {
        return stbi_load_from_callbacks(&callbacks, reader.user, &width, &height, &channels, desiredChannels);
    });
}

void release(std::uint8_t* pixels) { stbi_image_free(pixels); }

} // namespace grelt::stb
