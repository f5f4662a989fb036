/*
 * Hands out file-backed sources and records each open one with the allocator that placed it. A
 * source goes from open, which creates and records it, to close, which looks it up, frees it and
 * drops the record; the destructor frees whatever is left. One mutex guards the record.
 */
#include "engine/resources/DefaultFileSystem.h"

#include "engine/resources/FileDataSource.h"

namespace grelt {
namespace {

Allocator& fallbackAllocator() {
    static MallocAllocator allocator;
    return allocator;
}

} // namespace

DefaultFileSystem::DefaultFileSystem(Allocator* allocator) : m_allocator(allocator) {}

DefaultFileSystem::~DefaultFileSystem() {
    std::lock_guard lock(m_mutex);
    // Keys are stored only by open, from a FileDataSource, so the downcast holds.
    for (auto& [source, allocator] : m_open) {
        allocDelete(*allocator, static_cast<FileDataSource*>(source));
    }
    m_open.clear();
}

Allocator& DefaultFileSystem::allocator() {
    if (m_allocator) {
        return *m_allocator;
    }
    if (Allocator* global = getGlobalAllocator()) {
        return *global;
    }
    return fallbackAllocator();
}

ResourceDataSource* DefaultFileSystem::open(std::string_view path) {
    std::lock_guard lock(m_mutex);
    Allocator& placement = allocator();
    FileDataSource* source = FileDataSource::create(path, placement);
    if (!source) {
        return nullptr;
    }
    try {
        m_open.emplace(source, &placement);
    } catch (...) {
        // No room to remember it: it is not handed out, and goes at once.
        allocDelete(placement, source);
        throw;
    }
    return source;
}

void DefaultFileSystem::close(ResourceDataSource* source) {
    std::lock_guard lock(m_mutex);
    const auto it = m_open.find(source);
    if (it == m_open.end()) {
        // A pointer that is not on record, such as null, is ignored.
        return;
    }
    // Freed before the erase, which invalidates the iterator that supplies both pointers.
    allocDelete(*it->second, static_cast<FileDataSource*>(it->first));
    m_open.erase(it);
}

std::size_t DefaultFileSystem::getOpenCount() const {
    std::lock_guard lock(m_mutex);
    return m_open.size();
}

} // namespace grelt
