// PVRTC version 1. Every 64-bit block holds two low-resolution colours, A
// and B, and a modulation value per pixel. A pixel's A and B are the bilinear
// blend of the four blocks whose centres surround it (wrapping around the
// texture's edges), and its colour is A and B mixed by its modulation value.
//
// Block (little endian): bits 0-31 modulation, bits 32-63 colours:
//   bit 32        modulation mode
//   bits 33-47    colour A: opaque (bit 47 set) R5 G5 B4, else A3 R4 G4 B3
//   bits 48-63    colour B: opaque (bit 63 set) R5 G5 B5, else A3 R4 G4 B4
// Blocks are stored in Morton order: block y in the even bits of the index,
// block x in the odd ones, the longer side's remaining bits on top.
//
// Colours are widened to 8 bits per channel by repeating their bits before
// they are blended, so a decoded texel may differ from a hardware decoder's
// by a rounding step.
#include "Pvrtc.h"

#include <algorithm>
#include <vector>

namespace MTL::detail {

namespace {

struct Colour {
    int c[4]; // r, g, b, a, 0..255
};

int widen(std::uint32_t value, int bits)
{
    switch (bits) {
    case 3: return static_cast<int>((value << 5) | (value << 2) | (value >> 1));
    case 4: return static_cast<int>((value << 4) | value);
    default: return static_cast<int>((value << 3) | (value >> 2)); // 5
    }
}

Colour colourA(std::uint32_t word)
{
    if (word & 0x8000u)
        return Colour{{widen((word >> 10) & 31, 5), widen((word >> 5) & 31, 5), widen((word >> 1) & 15, 4), 255}};
    return Colour{{widen((word >> 8) & 15, 4), widen((word >> 4) & 15, 4), widen((word >> 1) & 7, 3),
                   widen((word >> 12) & 7, 3)}};
}

Colour colourB(std::uint32_t word)
{
    if (word & 0x80000000u)
        return Colour{{widen((word >> 26) & 31, 5), widen((word >> 21) & 31, 5), widen((word >> 16) & 31, 5), 255}};
    return Colour{{widen((word >> 24) & 15, 4), widen((word >> 20) & 15, 4), widen((word >> 16) & 15, 4),
                   widen((word >> 28) & 7, 3)}};
}

unsigned mortonIndex(unsigned bx, unsigned by, unsigned blocksX, unsigned blocksY)
{
    const unsigned shorter = std::min(blocksX, blocksY);
    unsigned index = 0, shift = 0;
    for (unsigned bit = 1; bit < shorter; bit <<= 1, ++shift) {
        if (by & bit)
            index |= 1u << (2 * shift);
        if (bx & bit)
            index |= 1u << (2 * shift + 1);
    }
    return index | (((blocksX > blocksY ? bx : by) >> shift) << (2 * shift));
}

std::uint32_t read32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Modulation weights (out of 8) of the 2-bit values, and a flag for the
// punch-through value that also clears alpha.
constexpr int kWeight[4] = {0, 3, 5, 8};
constexpr int kPunchWeight[4] = {0, 4, 4, 8};
constexpr int kPunchThrough = 16;

struct Block {
    Colour a, b;
    std::uint32_t modulation;
    bool punchThrough; // modulation mode bit
};

// Modulation weights of every pixel of the level (8ths, kPunchThrough added
// where alpha is cleared), block by block.
class Modulation {
public:
    Modulation(const std::vector<Block>& blocks, unsigned blocksX, unsigned blocksY, PvrtcLayout layout)
        : m_bw(layout.twoBitsPerPixel ? 8 : 4), m_width(blocksX * m_bw), m_height(blocksY * 4),
          m_values(std::size_t(m_width) * m_height, 0)
    {
        std::vector<bool> stored(m_values.size(), true);
        for (unsigned by = 0; by < blocksY; ++by)
            for (unsigned bx = 0; bx < blocksX; ++bx) {
                const Block& block = blocks[by * blocksX + bx];
                if (!layout.twoBitsPerPixel)
                    fourBit(block, bx, by);
                else
                    twoBit(block, bx, by, stored);
            }
        if (layout.twoBitsPerPixel)
            fillInterpolated(stored);
    }

    int at(unsigned x, unsigned y) const { return m_values[std::size_t(y) * m_width + x]; }

private:
    int& value(unsigned x, unsigned y) { return m_values[std::size_t(y) * m_width + x]; }

    void fourBit(const Block& block, unsigned bx, unsigned by)
    {
        for (unsigned j = 0; j < 4; ++j)
            for (unsigned i = 0; i < 4; ++i) {
                const unsigned v = (block.modulation >> (2 * (j * 4 + i))) & 3;
                int w = block.punchThrough ? kPunchWeight[v] : kWeight[v];
                if (block.punchThrough && v == 2)
                    w += kPunchThrough;
                value(bx * 4 + i, by * 4 + j) = w;
            }
    }

    // 2 bits per pixel: one bit per pixel, or, in the interpolated mode, 2-bit
    // values for the pixels of a checkerboard whose other pixels average
    // their neighbours: all four, or the two horizontal or the two vertical
    // ones, as the low bits of the first and of the eleventh stored value say.
    void twoBit(const Block& block, unsigned bx, unsigned by, std::vector<bool>& stored)
    {
        std::uint32_t bits = block.modulation;
        if (!block.punchThrough) {
            for (unsigned j = 0; j < 4; ++j)
                for (unsigned i = 0; i < 8; ++i)
                    value(bx * 8 + i, by * 4 + j) = (bits >> (j * 8 + i)) & 1 ? 8 : 0;
            return;
        }
        int mode = 0; // 0 both directions, 1 horizontal, 2 vertical
        if (bits & 1) {
            mode = bits & (1u << 20) ? 2 : 1;
            // The flag bits stand for their value's high bit.
            bits = (bits & ~(1u << 20)) | ((bits >> 1) & (1u << 20));
        }
        bits = (bits & ~1u) | ((bits >> 1) & 1u);
        unsigned n = 0;
        for (unsigned j = 0; j < 4; ++j)
            for (unsigned i = 0; i < 8; ++i) {
                const std::size_t at = std::size_t(by * 4 + j) * m_width + bx * 8 + i;
                if (((i ^ j) & 1) == 0) {
                    m_values[at] = kWeight[(bits >> (2 * n++)) & 3];
                } else {
                    stored[at] = false;
                    m_values[at] = -1 - mode; // filled in once every block is read
                }
            }
    }

    void fillInterpolated(const std::vector<bool>& stored)
    {
        auto wrapped = [&](int x, int y) {
            const unsigned wx = static_cast<unsigned>((x + static_cast<int>(m_width)) % static_cast<int>(m_width));
            const unsigned wy = static_cast<unsigned>((y + static_cast<int>(m_height)) % static_cast<int>(m_height));
            return m_values[std::size_t(wy) * m_width + wx];
        };
        for (unsigned y = 0; y < m_height; ++y)
            for (unsigned x = 0; x < m_width; ++x) {
                const std::size_t at = std::size_t(y) * m_width + x;
                if (stored[at])
                    continue;
                // Neighbours of a checkerboard gap are always stored values.
                const int mode = -1 - m_values[at];
                const int ix = static_cast<int>(x), iy = static_cast<int>(y);
                const int h = wrapped(ix - 1, iy) + wrapped(ix + 1, iy);
                const int v = wrapped(ix, iy - 1) + wrapped(ix, iy + 1);
                m_values[at] = mode == 1 ? (h + 1) / 2 : mode == 2 ? (v + 1) / 2 : (h + v + 2) / 4;
            }
    }

    unsigned m_bw, m_width, m_height;
    std::vector<int> m_values;
};

} // namespace

std::size_t pvrtcLevelSize(unsigned width, unsigned height, PvrtcLayout layout)
{
    const unsigned blocksX = std::max(width / (layout.twoBitsPerPixel ? 8u : 4u), 2u);
    const unsigned blocksY = std::max(height / 4u, 2u);
    return std::size_t(blocksX) * blocksY * 8;
}

void decodePvrtc(const std::uint8_t* data, unsigned width, unsigned height, PvrtcLayout layout, std::uint8_t* rgba)
{
    const unsigned bw = layout.twoBitsPerPixel ? 8 : 4;
    const unsigned blocksX = std::max(width / bw, 2u);
    const unsigned blocksY = std::max(height / 4u, 2u);
    std::vector<Block> blocks(std::size_t(blocksX) * blocksY);
    for (unsigned by = 0; by < blocksY; ++by)
        for (unsigned bx = 0; bx < blocksX; ++bx) {
            const std::uint8_t* p = data + std::size_t(mortonIndex(bx, by, blocksX, blocksY)) * 8;
            const std::uint32_t colours = read32(p + 4);
            blocks[by * blocksX + bx] = Block{colourA(colours), colourB(colours), read32(p), (colours & 1u) != 0};
        }
    const Modulation modulation(blocks, blocksX, blocksY, layout);

    // Blocks' colours sit at their centres; a pixel blends the four around
    // it with weights in steps of 1/bw across and 1/4 down.
    const int half = static_cast<int>(bw / 2);
    for (unsigned y = 0; y < height; ++y) {
        const int py = static_cast<int>(y) - 2;
        const int by0 = (py < 0 ? py - 3 : py) / 4;
        const int fy = py - by0 * 4;
        const unsigned r0 = static_cast<unsigned>(by0 + static_cast<int>(blocksY)) % blocksY;
        const unsigned r1 = (r0 + 1) % blocksY;
        for (unsigned x = 0; x < width; ++x) {
            const int px = static_cast<int>(x) - half;
            const int bx0 = (px < 0 ? px - static_cast<int>(bw) + 1 : px) / static_cast<int>(bw);
            const int fx = px - bx0 * static_cast<int>(bw);
            const unsigned c0 = static_cast<unsigned>(bx0 + static_cast<int>(blocksX)) % blocksX;
            const unsigned c1 = (c0 + 1) % blocksX;
            const Block* corner[4] = {&blocks[r0 * blocksX + c0], &blocks[r0 * blocksX + c1],
                                      &blocks[r1 * blocksX + c0], &blocks[r1 * blocksX + c1]};
            const int weight[4] = {(static_cast<int>(bw) - fx) * (4 - fy), fx * (4 - fy),
                                   (static_cast<int>(bw) - fx) * fy, fx * fy};
            const int total = static_cast<int>(bw) * 4;
            int m = modulation.at(x, y);
            const bool punch = m >= kPunchThrough;
            if (punch)
                m -= kPunchThrough;
            std::uint8_t* out = rgba + (std::size_t(y) * width + x) * 4;
            for (int ch = 0; ch < 4; ++ch) {
                int a = 0, b = 0;
                for (int k = 0; k < 4; ++k) {
                    a += corner[k]->a.c[ch] * weight[k];
                    b += corner[k]->b.c[ch] * weight[k];
                }
                // (A (8 - m) + B m) / 8 of the blends, rounded once.
                const int scale = total * 8;
                const int v = (a * (8 - m) + b * m + scale / 2) / scale;
                out[ch] = static_cast<std::uint8_t>(v);
            }
            if (punch || !layout.alpha)
                out[3] = punch && layout.alpha ? 0 : 255;
        }
    }
}

} // namespace MTL::detail
