/*
 * Serves the archive's files from memory. The constructor reads them all, and a failed read throws
 * before a partition exists.
 */
#include "game/state/TextBlobPartition.h"

#include <string>

#include "engine/resources/MemoryDataSource.h"

namespace zorva {

TextBlobPartition::TextBlobPartition(std::span<const std::uint8_t> archive, std::string_view key)
    : m_files(TextArchive::read(archive, key)) {}

TextBlobPartition::~TextBlobPartition() = default;

grelt::ResourceDataSource* TextBlobPartition::open(std::string_view path) {
    const auto it = m_files.find(std::string(path));
    if (it == m_files.end()) return nullptr;
    // The source reads the bytes kept in m_files, so it must not be used after the partition is
    // gone.
    return grelt::makeMemoryDataSource(it->second.data(), static_cast<std::int32_t>(it->second.size()), m_allocator);
}

// Must free through the same allocator that open passed on.
void TextBlobPartition::close(grelt::ResourceDataSource* source) {
    // ZorvaFileSystem only hands back sources this partition opened.
    grelt::allocDelete(m_allocator, static_cast<grelt::MemoryDataSource*>(source));
}

} // namespace zorva
