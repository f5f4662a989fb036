/*
 * Turns an RGBA picture into a KTX file of PVRTC blocks. writePvrtcKtx halves the picture level by
 * level, writes the header and then has encodePvrtc4 compress each level, largest first. The
 * encoder needs two passes, because a pixel is decoded from the colours of four neighbouring
 * blocks: every block's two colours must be settled before the first pixel can choose its mix.
 * Alpha is averaged in the smaller levels but not encoded.
 */
#include "tools/meshgen/KtxWriter.h"

#include <algorithm>
#include <array>

namespace grelt::meshgen {

namespace {

using Rgb = std::array<int, 3>;

// Rounds to the nearest step: 128 in 5 bits is (128 * 31 + 127) / 255 = 16.
int quantize(int value, int bits) { return std::clamp((value * ((1 << bits) - 1) + 127) / 255, 0, (1 << bits) - 1); }

// Repeats the top bits below so that the full range is reached: 31 in 5 bits and 15 in 4 bits both
// become 255, and 16 in 5 bits becomes 132. Any width other than 5 is treated as 4.
int widen(int value, int bits) { return bits == 5 ? (value << 3) | (value >> 2) : (value << 4) | value; }

// Morton index of block (bx, by): y in the even bits, x in the odd ones, the
// longer side's remaining bits on top.
std::uint32_t mortonIndex(std::uint32_t bx, std::uint32_t by, std::uint32_t blocksX, std::uint32_t blocksY) {
    // In a grid of 8 x 4 blocks, block (5, 2) gets bits 1 and 2 from the loop, which is 6, and
    // then 5 >> 2 = 1 shifted up by 4, in all 22. Both sides must be powers of two; with 3 x 3
    // blocks, block (2, 2) would get 12, past the end of the nine.
    const std::uint32_t shorter = std::min(blocksX, blocksY);
    std::uint32_t index = 0;
    std::uint32_t shift = 0;
    for (std::uint32_t bit = 1; bit < shorter; bit <<= 1, ++shift) {
        if (by & bit) index |= 1u << (2 * shift);
        if (bx & bit) index |= 1u << (2 * shift + 1);
    }
    return index | (((blocksX > blocksY ? bx : by) >> shift) << (2 * shift));
}

// Coordinates past the edge wrap around, which lets a level smaller than its blocks fill them by
// repeating. They must not be negative.
Rgb texel(const Picture& p, int x, int y) {
    const std::uint8_t* t = &p.rgba[(static_cast<std::size_t>(y % p.height) * p.width + x % p.width) * 4];
    return {t[0], t[1], t[2]};
}

// Low byte first, in keeping with the endianness word in the header.
void putKtx32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

Picture halve(const Picture& p) {
    Picture h;
    h.width = std::max(1, p.width / 2);
    h.height = std::max(1, p.height / 2);
    h.rgba.resize(static_cast<std::size_t>(h.width) * h.height * 4);
    for (int y = 0; y < h.height; ++y) {
        for (int x = 0; x < h.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int k = 0; k < 4; ++k) {
                    // A side that is already 1 pixel long has no second sample, so the clamp reads
                    // the same one twice.
                    const int sx = std::min(2 * x + (k & 1), p.width - 1);
                    const int sy = std::min(2 * y + (k >> 1), p.height - 1);
                    sum += p.rgba[(static_cast<std::size_t>(sy) * p.width + sx) * 4 + c];
                }
                // Adding 2 rounds to nearest: a sum of 2 gives 1, not 0.
                h.rgba[(static_cast<std::size_t>(y) * h.width + x) * 4 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    return h;
}

}  // namespace

std::vector<std::uint8_t> encodePvrtc4(const Picture& picture) {
    // At least two blocks each way: 16 x 8 pixels make 4 x 2 blocks or 64 bytes, while 1 x 1 still
    // makes 2 x 2 blocks or 32 bytes.
    const int blocksX = std::max(picture.width / 4, 2);
    const int blocksY = std::max(picture.height / 4, 2);
    // First each block's two colours: A the mean of its darker half, B of
    // its brighter half, quantized as stored and widened back to 8 bits.
    struct Endpoints {
        // The bits are what goes into the file; a and b are the same colours widened again, so the
        // second pass measures its error against colours the block can really hold.
        int bits[6];  // A: R5 G5 B4, B: R5 G5 B5
        Rgb a, b;
    };
    std::vector<Endpoints> ends(static_cast<std::size_t>(blocksX) * blocksY);
    for (int by = 0; by < blocksY; ++by) {
        for (int bx = 0; bx < blocksX; ++bx) {
            Rgb px[16];
            int mean = 0;
            for (int i = 0; i < 16; ++i) {
                px[i] = texel(picture, bx * 4 + i % 4, by * 4 + i / 4);
                mean += px[i][0] + px[i][1] + px[i][2];
            }
            Rgb lo{}, hi{};
            int nLo = 0, nHi = 0;
            for (const Rgb& p : px) {
                // mean is the sum over all 16 pixels and is never divided, so the pixel's side is
                // multiplied by 16 instead. In a block of one colour no pixel is above it, and all
                // of them count as dark.
                const bool bright = (p[0] + p[1] + p[2]) * 16 > mean;
                for (int c = 0; c < 3; ++c) (bright ? hi : lo)[c] += p[c];
                ++(bright ? nHi : nLo);
            }
            for (int c = 0; c < 3; ++c) {
                // lo has to be averaged first: with no bright pixels hi takes over the finished
                // average, not the sum.
                lo[c] = nLo ? lo[c] / nLo : hi[c] / nHi;
                hi[c] = nHi ? hi[c] / nHi : lo[c];
            }
            Endpoints& e = ends[static_cast<std::size_t>(by) * blocksX + bx];
            const int bits[6] = {5, 5, 4, 5, 5, 5};
            for (int c = 0; c < 3; ++c) {
                e.bits[c] = quantize(lo[c], bits[c]);
                e.bits[3 + c] = quantize(hi[c], 5);
                e.a[c] = widen(e.bits[c], bits[c]);
                e.b[c] = widen(e.bits[3 + c], 5);
            }
        }
    }
    // Then each pixel's modulation: the mix of its blended colours (each
    // block's colours sit at its centre and blend bilinearly, wrapping
    // around the edges) nearest to the picture.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(blocksX) * blocksY * 8);
    for (int by = 0; by < blocksY; ++by) {
        for (int bx = 0; bx < blocksX; ++bx) {
            std::uint32_t modulation = 0;
            for (int i = 0; i < 16; ++i) {
                const int x = bx * 4 + i % 4, y = by * 4 + i / 4;
                // Shifted by half a block, as the colours sit at block centres: x = 2 gives fx = 0
                // and takes its own block's colour alone, x = 0 lies halfway between two blocks.
                const int px = x - 2, py = y - 2;
                // Division in C++ rounds toward zero, so negative values are lowered by 3 first to
                // round down: -2 and -1 both give block -1, which the next lines wrap to the last
                // block.
                const int bx0 = (px < 0 ? px - 3 : px) / 4, by0 = (py < 0 ? py - 3 : py) / 4;
                const int fx = px - 4 * bx0, fy = py - 4 * by0;
                const int c0 = (bx0 + blocksX) % blocksX, c1 = (c0 + 1) % blocksX;
                const int r0 = (by0 + blocksY) % blocksY, r1 = (r0 + 1) % blocksY;
                const Endpoints* corner[4] = {&ends[r0 * blocksX + c0], &ends[r0 * blocksX + c1],
                                              &ends[r1 * blocksX + c0], &ends[r1 * blocksX + c1]};
                // The four weights add up to 16, so a and b below hold colours times 16.
                const int weight[4] = {(4 - fx) * (4 - fy), fx * (4 - fy), (4 - fx) * fy, fx * fy};
                Rgb a{}, b{};
                for (int k = 0; k < 4; ++k) {
                    for (int c = 0; c < 3; ++c) {
                        a[c] += corner[k]->a[c] * weight[k];
                        b[c] += corner[k]->b[c] * weight[k];
                    }
                }
                const Rgb want = texel(picture, x, y);
                // The share of colour B in eighths for each of the four 2-bit codes.
                static constexpr int kWeights[4] = {0, 3, 5, 8};
                int best = 0;
                int bestError = -1;
                for (int v = 0; v < 4; ++v) {
                    int error = 0;
                    for (int c = 0; c < 3; ++c) {
                        // 16 from the blend times 8 from the mix makes 128; the 64 rounds to
                        // nearest.
                        const int mixed = (a[c] * (8 - kWeights[v]) + b[c] * kWeights[v] + 64) / 128;
                        error += (mixed - want[c]) * (mixed - want[c]);
                    }
                    // On a tie the lower code stays.
                    if (bestError < 0 || error < bestError) {
                        bestError = error;
                        best = v;
                    }
                }
                // Two bits per pixel in row order: pixel (1, 1) is i = 5 and takes bits 10 and 11.
                modulation |= static_cast<std::uint32_t>(best) << (2 * i);
            }
            const int* e = ends[static_cast<std::size_t>(by) * blocksX + bx].bits;
            // Bits 15 and 31 mark both colours as opaque, which gives A its 5, 5 and 4 bits and B
            // 5 for each channel. Bit 0 stays clear and selects the mode with the weights 0, 3, 5
            // and 8.
            const std::uint32_t colours = 0x8000u | (static_cast<std::uint32_t>(e[0]) << 10) |
                                          (static_cast<std::uint32_t>(e[1]) << 5) | (static_cast<std::uint32_t>(e[2]) << 1) |
                                          0x80000000u | (static_cast<std::uint32_t>(e[3]) << 26) |
                                          (static_cast<std::uint32_t>(e[4]) << 21) | (static_cast<std::uint32_t>(e[5]) << 16);
            // Blocks are visited row by row but stored by Morton index, each exactly once.
            const std::size_t at = static_cast<std::size_t>(mortonIndex(static_cast<std::uint32_t>(bx),
                                                                        static_cast<std::uint32_t>(by),
                                                                        static_cast<std::uint32_t>(blocksX),
                                                                        static_cast<std::uint32_t>(blocksY))) *
                                   8;
            for (int k = 0; k < 4; ++k) {
                out[at + k] = static_cast<std::uint8_t>(modulation >> (8 * k));
                out[at + 4 + k] = static_cast<std::uint8_t>(colours >> (8 * k));
            }
        }
    }
    return out;
}

std::vector<std::uint8_t> writePvrtcKtx(const Picture& picture) {
    // Each level is made from the one before: 64 x 16 goes through 32 x 8, 16 x 4, 8 x 2, 4 x 1
    // and 2 x 1 to 1 x 1, seven levels in all.
    std::vector<Picture> levels{picture};
    while (levels.back().width > 1 || levels.back().height > 1) levels.push_back(halve(levels.back()));
    // The identifier and the thirteen words after it make a header of 64 bytes, and their order is
    // fixed by the format. An 8 x 8 picture adds four levels of 4 + 32 bytes, 208 bytes
    // altogether.
    std::vector<std::uint8_t> out = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
    putKtx32(out, 0x04030201);  // endianness
    putKtx32(out, 0);           // glType: compressed
    putKtx32(out, 1);           // glTypeSize
    putKtx32(out, 0);           // glFormat: compressed
    putKtx32(out, 0x8C00);      // GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG
    putKtx32(out, 0x1907);      // GL_RGB
    putKtx32(out, static_cast<std::uint32_t>(picture.width));
    putKtx32(out, static_cast<std::uint32_t>(picture.height));
    putKtx32(out, 0);  // depth
    putKtx32(out, 0);  // array elements
    putKtx32(out, 1);  // faces
    putKtx32(out, static_cast<std::uint32_t>(levels.size()));
    putKtx32(out, 0);  // key/value bytes
    for (const Picture& level : levels) {
        // Level sizes are whole blocks of 8 bytes, so no mip padding follows.
        const std::vector<std::uint8_t> blocks = encodePvrtc4(level);
        putKtx32(out, static_cast<std::uint32_t>(blocks.size()));
        out.insert(out.end(), blocks.begin(), blocks.end());
    }
    return out;
}

}  // namespace grelt::meshgen
