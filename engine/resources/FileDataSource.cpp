/*
 * Adapts a platform file to the data source interface: create opens the file first and allocates a
 * source only if that worked, and the read, size and position calls go straight to the file the
 * source owns.
 */
#include "engine/resources/FileDataSource.h"

namespace grelt {

FileDataSource::FileDataSource(std::unique_ptr<PlatformFile> file) : m_file(std::move(file)) {}

FileDataSource* FileDataSource::create(std::string_view path, Allocator& allocator) {
    auto file = PlatformFile::open(path);
    if (!file) {
        return nullptr;
    }
    return allocNew<FileDataSource>(allocator, std::move(file));
}

std::size_t FileDataSource::read(void* destination, std::size_t count) {
    return m_file->read(destination, count);
}

std::size_t FileDataSource::getSize() const {
    return m_file->getSize();
}

std::int64_t FileDataSource::tell() const {
    return m_file->tell();
}

bool FileDataSource::seek(std::int32_t offset, int origin) {
    return m_file->seek(offset, origin);
}

} // namespace grelt
