#pragma once

#include "engine/core/Allocator.h"
#include "engine/platform/PlatformFile.h"
#include "engine/resources/ResourceDataSource.h"

#include <memory>
#include <string_view>

namespace grelt {

// A data source over one bundle file.
class FileDataSource final : public ResourceDataSource {
public:
    explicit FileDataSource(std::unique_ptr<PlatformFile> file);

    // Opens the bundle path and places the source with the allocator; null
    // when the file cannot be opened. Free it with allocDelete(allocator, ...).
    static FileDataSource* create(std::string_view path, Allocator& allocator);

    std::size_t read(void* destination, std::size_t count) override;
    std::size_t getSize() const override;
    std::int64_t tell() const override;
    bool seek(std::int32_t offset, int origin) override;

private:
    std::unique_ptr<PlatformFile> m_file;
};

} // namespace grelt
