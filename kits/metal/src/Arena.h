#pragma once
// Bump allocator for per-frame data: blocks are kept between frames, so a
// steady frame allocates nothing from the heap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace MTL::detail {

// Standard-size arena blocks released by one arena and taken by the next:
// command lists live for one frame, and fresh blocks every frame would cost
// page faults on every byte they touch.
class ArenaBlockPool {
public:
    static constexpr std::size_t kBlock = 1 << 20;
    static constexpr std::size_t kKept = 64;

    static std::uint8_t* take()
    {
        ArenaBlockPool& pool = instance();
        std::lock_guard<std::mutex> lock(pool.m_mutex);
        if (pool.m_free.empty())
            return static_cast<std::uint8_t*>(::operator new(kBlock, std::align_val_t{64}));
        std::uint8_t* block = pool.m_free.back();
        pool.m_free.pop_back();
        return block;
    }

    static void give(std::uint8_t* block)
    {
        ArenaBlockPool& pool = instance();
        {
            std::lock_guard<std::mutex> lock(pool.m_mutex);
            if (pool.m_free.size() < kKept) {
                pool.m_free.push_back(block);
                return;
            }
        }
        ::operator delete(block, std::align_val_t{64});
    }

private:
    // Room for every block kept, made with the pool: giving a block back
    // runs in destructors, which must not ask for memory.
    ArenaBlockPool() { m_free.reserve(kKept); }

    static ArenaBlockPool& instance()
    {
        // Never destroyed: arenas of thread-local storage may give blocks back
        // after static destruction has begun.
        static ArenaBlockPool* pool = new ArenaBlockPool;
        return *pool;
    }
    std::mutex m_mutex;
    std::vector<std::uint8_t*> m_free;
};

// Standard blocks go back to the pool; oversized ones to the heap.
struct ArenaBlockDeleter {
    std::size_t size;
    void operator()(std::uint8_t* p) const
    {
        if (size == ArenaBlockPool::kBlock)
            ArenaBlockPool::give(p);
        else
            ::operator delete(p, std::align_val_t{64});
    }
};

class alignas(64) Arena {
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
            Block b;
            b.size = bytes + align > kBlock ? bytes + align : kBlock;
            std::uint8_t* data = b.size == kBlock
                                     ? ArenaBlockPool::take()
                                     : static_cast<std::uint8_t*>(::operator new(b.size, std::align_val_t{64}));
            b.data = std::unique_ptr<std::uint8_t, ArenaBlockDeleter>(data, ArenaBlockDeleter{b.size});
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
    static constexpr std::size_t kBlock = ArenaBlockPool::kBlock;
    struct Block {
        std::unique_ptr<std::uint8_t, ArenaBlockDeleter> data;
        std::size_t size = 0;
    };
    std::vector<Block> m_blocks;
    std::size_t m_current = 0;
    std::size_t m_used = 0;
};

} // namespace MTL::detail
