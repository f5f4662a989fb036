#pragma once

#include <span>
#include <string_view>

#include "engine/core/Allocator.h"
#include "engine/resources/ResourceFileSystem.h"
#include "game/state/TextArchive.h"

namespace zorva {

// The files of the text archive, read whole when it is built: opening one
// is a look-up and a memory source over its kept copy. Paths are looked up
// exactly as asked (archive names are stored with '/' separators).
//
// Not locked itself: ZorvaFileSystem calls it under its own mutex.
class TextBlobPartition final : public grelt::ResourceFileSystem {
public:
    // Throws as TextArchive::read does.
    TextBlobPartition(std::span<const std::uint8_t> archive, std::string_view key);
    ~TextBlobPartition() override;

    grelt::ResourceDataSource* open(std::string_view path) override;
    void close(grelt::ResourceDataSource* source) override;

    std::size_t fileCount() const { return m_files.size(); }

private:
    TextArchive::Files m_files;
    grelt::MallocAllocator m_allocator;
};

} // namespace zorva
