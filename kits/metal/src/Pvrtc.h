#pragma once
// PVRTC (version 1) decoding: compressed levels are turned into the kit's
// 8-bit RGBA texels when they are uploaded, so they sample like any texture.
#include <cstddef>
#include <cstdint>

namespace MTL::detail {

struct PvrtcLayout {
    bool twoBitsPerPixel = false; // 8x4 pixels per block instead of 4x4
    bool alpha = true;            // false: the RGB formats, whose alpha reads as 1
};

// Bytes of one level: 8 per block, at least 2 x 2 blocks. Width and height
// are powers of two.
std::size_t pvrtcLevelSize(unsigned width, unsigned height, PvrtcLayout layout);

// Decodes one level of width x height pixels from pvrtcLevelSize bytes into
// width x height x 4 bytes of RGBA, rows top first.
void decodePvrtc(const std::uint8_t* blocks, unsigned width, unsigned height, PvrtcLayout layout,
                 std::uint8_t* rgba);

} // namespace MTL::detail
