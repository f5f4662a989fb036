#pragma once

// Small images built in memory for decoder and holder tests.

#include <cstdint>
#include <string>
#include <vector>

#include <stb_image_write.h>
#include <webp/encode.h>

namespace grelt::test {

inline void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// channels 1 to 4; every pixel the same value per channel.
inline std::string pngFile(int width, int height, int channels, std::vector<std::uint8_t> pixel) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) {
        pixels.insert(pixels.end(), pixel.begin(), pixel.begin() + channels);
    }
    std::string out;
    stbi_write_png_to_func(appendBytes, &out, width, height, channels, pixels.data(), width * channels);
    return out;
}

inline std::string webpFile(int width, int height, bool alpha) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) {
        pixels.insert(pixels.end(), {200, 100, 50});
        if (alpha) {
            pixels.push_back(128);
        }
    }
    std::uint8_t* encoded = nullptr;
    const std::size_t size = alpha ? WebPEncodeLosslessRGBA(pixels.data(), width, height, width * 4, &encoded)
                                   : WebPEncodeLosslessRGB(pixels.data(), width, height, width * 3, &encoded);
    std::string out(reinterpret_cast<const char*>(encoded), size);
    WebPFree(encoded);
    return out;
}

inline void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

// A KTX 1.1 file of a compressed GL_RGB texture of 4 bits per pixel (PVRTC
// sized: at least 32 bytes a level) with a full mip chain.
inline std::string ktxFile(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                           std::uint32_t baseFormat = 0x1907, std::uint32_t faces = 1, std::uint32_t keyValueBytes = 8) {
    std::string out = "\xABKTX 11\xBB\r\n\x1A\n";
    put32(out, 0x04030201);
    put32(out, 0);        // glType
    put32(out, 1);        // glTypeSize
    put32(out, 0);        // glFormat
    put32(out, 0x8C00);   // glInternalFormat: PVRTC RGB 4 bpp
    put32(out, baseFormat);
    put32(out, width);
    put32(out, height);
    put32(out, 0);
    put32(out, 0);
    put32(out, faces);
    put32(out, levels);
    put32(out, keyValueBytes);
    out.append(keyValueBytes, '\0');
    for (std::uint32_t i = 0; i < levels; ++i) {
        const std::uint32_t w = std::max<std::uint32_t>(width >> i, 1);
        const std::uint32_t h = std::max<std::uint32_t>(height >> i, 1);
        const std::uint32_t size = std::max<std::uint32_t>(w * h / 2, 32);
        put32(out, size);
        out.append(size, static_cast<char>(i + 1));
    }
    return out;
}

} // namespace grelt::test
