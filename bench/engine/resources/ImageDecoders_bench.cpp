// Decoding a 2048 x 2048 texture: PNG through stb_image and lossless WebP.
#include "engine/resources/ImageDecoders.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <stb_image_write.h>
#include <webp/encode.h>

#include "engine/resources/MemoryDataSource.h"

namespace {

constexpr int kSize = 2048;

// Makes an opaque RGBA test image from a fine XOR pattern in red and stepped bands in green and
// blue, the same on each call, so both decoders get equal pixels.
std::vector<std::uint8_t> picture() {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kSize + x) * 4];
            // The cast keeps the low 8 bits: x = 300 and y = 5 give 297, stored as 41.
            p[0] = static_cast<std::uint8_t>(x ^ y);
            p[1] = static_cast<std::uint8_t>((x / 16) * 7);
            p[2] = static_cast<std::uint8_t>((y / 8) * 3);
            p[3] = 255;
        }
    }
    return rgba;
}

// stb_image_write may hand over the file in several pieces, so each is added to the string behind
// context.
void append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

void BM_DecodePng2048(benchmark::State& state) {
    const std::vector<std::uint8_t> rgba = picture();
    std::string png;
    stbi_write_png_to_func(append, &png, kSize, kSize, 4, rgba.data(), kSize * 4);
    for (auto _ : state) {
        // A new source per pass, so that each decode starts at the first byte.
        grelt::MemoryDataSource source(png.data(), static_cast<std::int32_t>(png.size()));
        auto image = grelt::decodeStbImage(source, true);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_DecodePng2048)->Unit(benchmark::kMillisecond);

void BM_DecodeWebp2048(benchmark::State& state) {
    const std::vector<std::uint8_t> rgba = picture();
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), kSize, kSize, kSize * 4, &encoded);
    // The bytes are copied before WebPFree releases the encoder's own buffer.
    const std::string webp(reinterpret_cast<const char*>(encoded), size);
    WebPFree(encoded);
    for (auto _ : state) {
        grelt::MemoryDataSource source(webp.data(), static_cast<std::int32_t>(webp.size()));
        auto image = grelt::decodeWebp(source, true);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_DecodeWebp2048)->Unit(benchmark::kMillisecond);

} // namespace
