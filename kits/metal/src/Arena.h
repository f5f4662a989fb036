#pragma once
// Bump allocator for per-frame data: blocks are kept between frames, so a
// steady frame allocates nothing from the heap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace MTL::detail {

class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    void* allocate(std::size_t bytes, std::size_t align = 16)
    {
        for (;;) {
            if (m_current < m_blocks.size()) {
                Block& b = m_blocks[m_current];
                std::size_t at = (m_used + align - 1) & ~(align - 1);
                if (at + bytes <= b.size) {
                    m_used = at + bytes;
                    return b.data.get() + at;
                }
                ++m_current;
                m_used = 0;
                continue;
            }
            std::size_t size = bytes + align > kBlock ? bytes + align : kBlock;
            Block b;
            b.data.reset(static_cast<std::uint8_t*>(::operator new(size, std::align_val_t{64})));
            b.size = size;
            m_blocks.push_back(std::move(b));
            m_current = m_blocks.size() - 1;
            m_used = 0;
        }
    }

    template <class T>
    T* allocateArray(std::size_t count)
    {
        return static_cast<T*>(allocate(sizeof(T) * (count ? count : 1), alignof(T) < 16 ? 16 : alignof(T)));
    }

    // Forgets every allocation but keeps the blocks.
    void reset()
    {
        m_current = 0;
        m_used = 0;
    }

private:
    static constexpr std::size_t kBlock = 1 << 20;
    struct Deleter {
        void operator()(std::uint8_t* p) const { ::operator delete(p, std::align_val_t{64}); }
    };
    struct Block {
        std::unique_ptr<std::uint8_t, Deleter> data;
        std::size_t size = 0;
    };
    std::vector<Block> m_blocks;
    std::size_t m_current = 0;
    std::size_t m_used = 0;
};

} // namespace MTL::detail
