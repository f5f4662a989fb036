#pragma once

#include "engine/core/NonCopyable.h"
#include "engine/resources/ResourceDataSource.h"

#include <memory>
#include <string_view>

namespace grelt {

// Turns resource paths into data sources. A source from open() is handed
// back with close() of the same file system, never deleted directly.
class ResourceFileSystem : public NonCopyable {
public:
    virtual ~ResourceFileSystem() = default;

    // Null when there is no such resource.
    virtual ResourceDataSource* open(std::string_view path) = 0;
    // Releases a source this file system returned; anything else is ignored.
    virtual void close(ResourceDataSource* source) = 0;
};

// Closes its source through the file system that opened it.
class DataSourceCloser {
public:
    DataSourceCloser() = default;
    explicit DataSourceCloser(ResourceFileSystem* fileSystem) : m_fileSystem(fileSystem) {}
    void operator()(ResourceDataSource* source) const {
        if (m_fileSystem && source) {
            m_fileSystem->close(source);
        }
    }

private:
    ResourceFileSystem* m_fileSystem = nullptr;
};

using ScopedDataSource = std::unique_ptr<ResourceDataSource, DataSourceCloser>;

// open() whose result closes itself.
inline ScopedDataSource openScoped(ResourceFileSystem& fileSystem, std::string_view path) {
    return ScopedDataSource(fileSystem.open(path), DataSourceCloser(&fileSystem));
}

} // namespace grelt
