#pragma once
// What the rasteriser knows of one state of a texture's 8-bit texels: where
// level 0 is empty (all four channels zero, or alpha zero), texel by texel up
// to 256x256 and by blocks of 2x2 or more beyond (at most 128K blocks), and
// whether every texel of every level is the same. Made on the
// execution thread when a draw first needs it after the texels changed.
#include "Metal/MTLTexture.h"

#include <cstdint>
#include <vector>

namespace MTL::detail {

class TexelSummary {
public:

    // Only the uniform texel is found here; the block tables come with
    // ensureBlocks.
    explicit TexelSummary(const Texture& texture);

    std::uint64_t version() const { return m_version; }
    void setVersion(std::uint64_t version) { m_version = version; }

    // Every texel of every level holds the same four bytes.
    bool uniform() const { return m_uniform; }
    std::uint32_t uniformTexel() const { return m_uniformTexel; }

    void ensureBlocks(const Texture& texture);
    // Whether a texel of level 0 in the rectangle (inclusive, inside the
    // level) is not all zeros / has alpha above zero. Answers for whole
    // blocks: yes may mean a neighbour in the same block.
    bool anyTexel(int x0, int y0, int x1, int y1) const { return count(m_anyTexel, x0, y0, x1, y1) != 0; }
    bool anyAlpha(int x0, int y0, int x1, int y1) const { return count(m_anyAlpha, x0, y0, x1, y1) != 0; }
    // Whether every block of the rectangle holds such a texel.
    bool everyTexel(int x0, int y0, int x1, int y1) const { return count(m_anyTexel, x0, y0, x1, y1) == blocks(x0, y0, x1, y1); }
    bool everyAlpha(int x0, int y0, int x1, int y1) const { return count(m_anyAlpha, x0, y0, x1, y1) == blocks(x0, y0, x1, y1); }
    // The blocks of the rectangle that hold such a texel, and all its
    // blocks: one look answers both any and every.
    std::uint32_t texelBlocks(int x0, int y0, int x1, int y1) const { return count(m_anyTexel, x0, y0, x1, y1); }
    std::uint32_t alphaBlocks(int x0, int y0, int x1, int y1) const { return count(m_anyAlpha, x0, y0, x1, y1); }
    std::uint32_t blocks(int x0, int y0, int x1, int y1) const
    {
        return static_cast<std::uint32_t>(((x1 >> m_blockShift) - (x0 >> m_blockShift) + 1) *
                                          ((y1 >> m_blockShift) - (y0 >> m_blockShift) + 1));
    }

private:
    std::uint32_t count(const std::vector<std::uint32_t>& table, int x0, int y0, int x1, int y1) const;

    std::uint64_t m_version = 0;
    bool m_uniform = false;
    std::uint32_t m_uniformTexel = 0;
    bool m_blocks = false;
    int m_blockShift = 0;
    int m_blocksX = 0;
    // Summed-area tables over blocks, (m_blocksX + 1) per row: the blocks
    // above and to the left of an entry that hold such a texel.
    std::vector<std::uint32_t> m_anyTexel;
    std::vector<std::uint32_t> m_anyAlpha;
};

} // namespace MTL::detail
