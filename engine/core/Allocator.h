#pragma once

#include "engine/core/NonCopyable.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

namespace grelt {

// The memory interface engine objects place their data with.
class Allocator : public NonCopyable {
public:
    virtual ~Allocator() = default;

    // Returns null when the memory cannot be had. Alignment is rounded up to
    // a power of two; 0 counts as 8.
    virtual void* alloc(std::size_t size, std::size_t alignment) = 0;
    // Null does nothing.
    virtual void dealloc(void* address) = 0;
    virtual std::uint64_t getAllocatedBytes() const = 0;
};

// Allocator over the system heap. Each block carries an 8-byte header with
// the size taken from the heap, followed by all-ones padding words up to the
// requested alignment, so dealloc finds the header by stepping back.
// Thread-safe: loader threads and the main thread share it.
class MallocAllocator final : public Allocator {
public:
    MallocAllocator() = default;
    ~MallocAllocator() override = default;

    void* alloc(std::size_t size, std::size_t alignment) override;
    void dealloc(void* address) override;
    std::uint64_t getAllocatedBytes() const override;
    std::uint32_t getLiveBlockCount() const;

private:
    mutable std::mutex m_mutex;
    std::uint32_t m_liveBlocks = 0;
    std::uint64_t m_allocatedBytes = 0;
};

// The process-wide allocator. Null before createAllocator and after
// destroyAllocator; createAllocator keeps an existing one.
void createAllocator();
void destroyAllocator();
MallocAllocator* getGlobalAllocator();

// Constructs a T in memory from the allocator; std::bad_alloc when out of
// memory, as new would: a caller must not take it for anything else (a file
// that would not open, a resource that would not decode). If the
// constructor throws, the memory goes back before the exception leaves.
template <typename T, typename... Args>
T* allocNew(Allocator& allocator, Args&&... args) {
    void* memory = allocator.alloc(sizeof(T), alignof(T));
    if (!memory) {
        throw std::bad_alloc();
    }
    try {
        return new (memory) T(std::forward<Args>(args)...);
    } catch (...) {
        allocator.dealloc(memory);
        throw;
    }
}

// Destroys an object made by allocNew with the same allocator. Null is fine.
template <typename T>
void allocDelete(Allocator& allocator, T* object) {
    if (!object) {
        return;
    }
    object->~T();
    allocator.dealloc(static_cast<void*>(object));
}

} // namespace grelt
