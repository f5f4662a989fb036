/*
 * Serves the toolkit's reads from the engine's resources: open() wraps a data source, the object
 * reads from it and its deletion closes it, so the file system, held by reference, must outlive
 * the file.
 */
#include "engine/gui/TBFileImpl.h"

#include "engine/resources/ResourceDataSource.h"
#include "engine/resources/ResourceFileSystem.h"
#include "engine/resources/ResourceManager.h"

namespace grelt {

TBFileImpl::TBFileImpl(ResourceFileSystem& fileSystem, ResourceDataSource* source)
    : m_fileSystem(fileSystem), m_source(source) {}

TBFileImpl::~TBFileImpl() {
    m_fileSystem.close(m_source);
}

long TBFileImpl::Size() {
    return static_cast<long>(m_source->getSize());
}

size_t TBFileImpl::Read(void* buf, size_t elemSize, size_t elemCount) {
    if (elemSize != 1 || buf == nullptr) {
        return 0;
    }
    // With one-byte elements the byte count is the element count, so the source's answer needs no
    // conversion.
    return m_source->read(buf, elemCount);
}

tb::TBFile* TBFileImpl::open(const char* filename, tb::TBFile::TBFileMode mode) {
    if (filename == nullptr || mode != tb::TBFile::MODE_READ) {
        return nullptr;
    }
    ResourceManager* resources = ResourceManager::installed();
    if (resources == nullptr) {
        return nullptr;
    }
    ResourceFileSystem& fileSystem = resources->getFileSystem();
    ResourceDataSource* source = fileSystem.open(filename);
    if (source == nullptr) {
        return nullptr;
    }
    // The caller owns the file and deletes it.
    return new TBFileImpl(fileSystem, source);
}

}  // namespace grelt
