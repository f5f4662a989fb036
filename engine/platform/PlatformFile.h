#pragma once

#include "engine/core/NonCopyable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace grelt {

// A read-only file of the application bundle (the folder that holds data/,
// see platform::setBundleRoot). Used by one thread at a time.
class PlatformFile : public NonCopyable {
public:
    // Seek origins.
    enum Origin : int { Start = 0, End = 1, Current = 2 };

    virtual ~PlatformFile() = default;

    // Size measured when the file was opened.
    virtual std::size_t getSize() const = 0;
    virtual std::int64_t tell() const = 0;
    // False for an unknown origin (the position is left alone) or a failed seek.
    virtual bool seek(std::int32_t offset, int origin) = 0;
    // Bytes actually read.
    virtual std::size_t read(void* destination, std::size_t count) = 0;

    // Opens a regular file by its path relative to the bundle root. Null
    // when it does not exist, cannot be opened, or the path would leave the
    // bundle (absolute, or with a ".." step).
    static std::unique_ptr<PlatformFile> open(std::string_view path);
    static bool exists(std::string_view path);
};

} // namespace grelt
