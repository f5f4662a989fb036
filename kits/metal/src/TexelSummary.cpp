/*
 * Works out which parts of a texture's level 0 hold any non-zero texel or any alpha, and whether
 * all levels consist of one repeated texel. The constructor does only the uniform scan, which
 * stops at the first differing texel. ensureBlocks must run before any rectangle query, since it
 * fills the two summed-area tables and the block shift that count reads. After that each query
 * costs four table reads, whatever the size of the rectangle.
 */
#include "TexelSummary.h"

#include <cstring>

namespace MTL::detail {

namespace {

// Copies the four bytes with memcpy, so the level's byte pointer needs no cast to a wider type.
// Only valid for formats with 4 bytes per texel.
std::uint32_t texelAt(const Texture::Level& level, UInteger x, UInteger y)
{
    std::uint32_t bits;
    std::memcpy(&bits, level.data + y * level.bytesPerRow + x * 4, 4);
    return bits;
}

} // namespace

TexelSummary::TexelSummary(const Texture& texture)
{
    const Texture::Level base = texture.level(0);
    m_uniformTexel = texelAt(base, 0, 0);
    m_uniform = true;
    for (UInteger i = 0; i < texture.mipmapLevelCount() && m_uniform; ++i) {
        const Texture::Level l = texture.level(i);
        for (UInteger y = 0; y < l.height && m_uniform; ++y)
            for (UInteger x = 0; x < l.width; ++x)
                if (texelAt(l, x, y) != m_uniformTexel) {
                    m_uniform = false;
                    break;
                }
    }
}

void TexelSummary::ensureBlocks(const Texture& texture)
{
    if (m_blocks)
        return;
    const Texture::Level l = texture.level(0);
    const int width = static_cast<int>(l.width), height = static_cast<int>(l.height);
    // Fine enough for magnified sprites, small enough to make in passing.
    int shift = 0;
    // Doubles the block size until a table fits in 131072 entries. A 256x256 level needs 257 * 257
    // = 66049 and keeps one texel per block; 512x512 would need 263169, so it goes to 2x2 blocks
    // and 66049 entries.
    while (((std::size_t(width) >> shift) + 1) * ((std::size_t(height) >> shift) + 1) > (std::size_t(1) << 17))
        ++shift;
    const int blocksX = (width + (1 << shift) - 1) >> shift;
    const int blocksY = (height + (1 << shift) - 1) >> shift;
    const std::size_t stride = std::size_t(blocksX) + 1;
    // Made aside and taken only whole: tables that could not be had (out of
    // memory) leave the summary without blocks, to be made at the next use,
    // never with tables too short for its counts.
    std::vector<std::uint32_t> anyTexel(stride * (std::size_t(blocksY) + 1), 0);
    std::vector<std::uint32_t> anyAlpha(anyTexel.size(), 0);
    // Mark the blocks, then sum.
    for (int y = 0; y < height; ++y) {
        // Blocks are stored one row and one column in. Row 0 and column 0 stay zero, so neither
        // the summing below nor count needs a special case at the edges.
        const std::size_t row = (std::size_t(y >> shift) + 1) * stride;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t t = texelAt(l, UInteger(x), UInteger(y));
            const std::size_t at = row + std::size_t(x >> shift) + 1;
            // Or-ing in a 0 or 1 keeps each entry at most 1 however many texels match, so the sums
            // count blocks and can be compared with blocks().
            anyTexel[at] |= t != 0;
            anyAlpha[at] |= (t >> 24) != 0;
        }
    }
    for (std::vector<std::uint32_t>* table : {&anyTexel, &anyAlpha}) {
        std::vector<std::uint32_t>& s = *table;
        for (int by = 1; by <= blocksY; ++by)
            for (int bx = 1; bx <= blocksX; ++bx) {
                const std::size_t at = std::size_t(by) * stride + std::size_t(bx);
                // The entries to the left and above are already sums, and both include the area up
                // and to the left, so that is taken off once.
                s[at] += s[at - 1] + s[at - stride] - s[at - stride - 1];
            }
    }
    m_anyTexel.swap(anyTexel);
    m_anyAlpha.swap(anyAlpha);
    m_blockShift = shift;
    m_blocksX = blocksX;
    m_blocks = true;
}

std::uint32_t TexelSummary::count(const std::vector<std::uint32_t>& table, int x0, int y0, int x1, int y1) const
{
    const std::size_t stride = std::size_t(m_blocksX) + 1;
    const int shift = m_blockShift;
    // The corners are inclusive: with a shift of 1, x0 = 2 and x1 = 5 give bx0 = 1 and bx1 = 3,
    // which covers blocks 1 and 2.
    const std::size_t bx0 = std::size_t(x0 >> shift), by0 = std::size_t(y0 >> shift);
    const std::size_t bx1 = std::size_t(x1 >> shift) + 1, by1 = std::size_t(y1 >> shift) + 1;
    return table[by1 * stride + bx1] - table[by0 * stride + bx1] - table[by1 * stride + bx0] + table[by0 * stride + bx0];
}

} // namespace MTL::detail
