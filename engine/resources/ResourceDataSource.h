#pragma once

#include <cstddef>
#include <cstdint>

namespace grelt {

// The bytes of one resource. Readers never learn whether they come from a
// file or from memory. Used by one thread at a time.
class ResourceDataSource {
public:
    // Seek origins (the same codes as PlatformFile).
    enum Origin : int { Start = 0, End = 1, Current = 2 };

    virtual ~ResourceDataSource() = default;

    // Copies up to `count` bytes from the current position and advances it.
    virtual std::size_t read(void* destination, std::size_t count) = 0;
    virtual std::size_t getSize() const = 0;
    virtual std::int64_t tell() const = 0;
    virtual bool seek(std::int32_t offset, int origin) = 0;
};

} // namespace grelt
