#pragma once

#include "engine/core/Allocator.h"
#include "engine/resources/ResourceDataSource.h"

#include <cstdint>

namespace grelt {

// A data source over a byte buffer it does not own; the buffer must outlive
// it. The position always stays within [0, size]: a seek that would leave
// that range fails and leaves the position where it was, so no read can copy
// bytes from outside the buffer.
class MemoryDataSource final : public ResourceDataSource {
public:
    // A null buffer or a negative size is an empty source.
    MemoryDataSource(const void* buffer, std::int32_t size);

    std::size_t read(void* destination, std::size_t count) override;
    std::size_t getSize() const override { return static_cast<std::size_t>(m_size); }
    std::int64_t tell() const override { return m_position; }
    bool seek(std::int32_t offset, int origin) override;

private:
    const std::uint8_t* m_start;
    std::int64_t m_position = 0;
    std::int32_t m_size;
};

// Places a memory source with the allocator, positioned at the start; null
// when out of memory. Free it with allocDelete(allocator, ...).
MemoryDataSource* makeMemoryDataSource(const void* buffer, std::int32_t size, Allocator& allocator);

} // namespace grelt
