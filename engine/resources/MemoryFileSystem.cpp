/*
 * Maps paths to immutable shared strings and hands out memory sources over them. Each open source
 * is owned by an OpenFile record in m_open, keyed by the source's address, until close or the
 * destruction of the file system. One mutex guards both maps and the counter.
 */
#include "engine/resources/MemoryFileSystem.h"

#include "engine/resources/MemoryDataSource.h"

#include <limits>

namespace grelt {

struct MemoryFileSystem::OpenFile {
    // `content` is declared before `source` and so is initialized first, which lets the source
    // take its data pointer. Holding the shared string keeps those bytes alive after write or
    // remove drops the map's reference.
    explicit OpenFile(std::shared_ptr<const std::string> bytes)
        : content(std::move(bytes)), source(content->data(), static_cast<std::int32_t>(content->size())) {}
    std::shared_ptr<const std::string> content;
    MemoryDataSource source;
};

// Defined here, where OpenFile is complete, because the map of unique_ptr needs its destructor.
MemoryFileSystem::MemoryFileSystem() = default;
MemoryFileSystem::~MemoryFileSystem() = default;

void MemoryFileSystem::write(std::string path, std::string content) {
    auto bytes = std::make_shared<const std::string>(std::move(content));
    std::lock_guard<std::mutex> guard(m_mutex);
    m_files[std::move(path)] = std::move(bytes);
}

void MemoryFileSystem::remove(std::string_view path) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_files.erase(std::string(path));
}

ResourceDataSource* MemoryFileSystem::open(std::string_view path) {
    std::lock_guard<std::mutex> guard(m_mutex);
    auto file = m_files.find(std::string(path));
    // MemoryDataSource takes a 32-bit signed size, so a larger file is refused like a missing one
    // instead of having its size truncated.
    if (file == m_files.end() || file->second->size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return nullptr;
    }
    auto open = std::make_unique<OpenFile>(file->second);
    // The address is taken before the record moves into the map; moving the unique_ptr leaves the
    // record itself in place.
    ResourceDataSource* source = &open->source;
    m_open.emplace(source, std::move(open));
    ++m_openedTotal;
    return source;
}

void MemoryFileSystem::close(ResourceDataSource* source) {
    std::lock_guard<std::mutex> guard(m_mutex);
    // Destroys the source, so the pointer is dead afterwards. A pointer that is not in the map is
    // ignored.
    m_open.erase(source);
}

std::size_t MemoryFileSystem::getOpenCount() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_open.size();
}

std::size_t MemoryFileSystem::getOpenedTotal() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_openedTotal;
}

} // namespace grelt
