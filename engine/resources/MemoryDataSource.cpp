/*
 * Serves reads and seeks from a caller's byte buffer through a position that reads advance and
 * seeks replace. A seek target is worked out in 64 bits and checked before it is stored.
 */
#include "engine/resources/MemoryDataSource.h"

#include <algorithm>
#include <cstring>

namespace grelt {

MemoryDataSource::MemoryDataSource(const void* buffer, std::int32_t size)
    : m_start(static_cast<const std::uint8_t*>(buffer)), m_size(buffer && size > 0 ? size : 0) {}

std::size_t MemoryDataSource::read(void* destination, std::size_t count) {
    if (!destination || count == 0) {
        return 0;
    }
    // Cannot wrap around, since the position never exceeds the size.
    const auto remaining = static_cast<std::size_t>(m_size - m_position);
    const std::size_t n = std::min(count, remaining);
    // Skipping the copy for zero bytes also keeps a null m_start away from memcpy.
    if (n > 0) {
        std::memcpy(destination, m_start + m_position, n);
        m_position += static_cast<std::int64_t>(n);
    }
    return n;
}

bool MemoryDataSource::seek(std::int32_t offset, int origin) {
    std::int64_t target = 0;
    switch (origin) {
    case Start:
        target = offset;
        break;
    case End:
        // Widened before adding, so a large size plus a positive offset cannot overflow. With size
        // 10, offset -4 gives position 6.
        target = static_cast<std::int64_t>(m_size) + offset;
        break;
    case Current:
        target = m_position + offset;
        break;
    default:
        return false;
    }
    // The position just past the last byte is allowed; a read there returns 0.
    if (target < 0 || target > m_size) {
        return false;
    }
    m_position = target;
    return true;
}

MemoryDataSource* makeMemoryDataSource(const void* buffer, std::int32_t size, Allocator& allocator) {
    return allocNew<MemoryDataSource>(allocator, buffer, size);
}

} // namespace grelt
