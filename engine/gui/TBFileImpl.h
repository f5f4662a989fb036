#pragma once

#include <cstddef>

#include "tb/TBFile.h"

namespace grelt {

class ResourceDataSource;
class ResourceFileSystem;

// A toolkit file over one resource data source, closed through the file
// system that opened it.
class TBFileImpl : public tb::TBFile {
public:
    // Takes the source; both must be non-null.
    TBFileImpl(ResourceFileSystem& fileSystem, ResourceDataSource* source);
    ~TBFileImpl() override;
    TBFileImpl(const TBFileImpl&) = delete;
    TBFileImpl& operator=(const TBFileImpl&) = delete;

    long Size() override;
    // Only byte reads (element size 1) are served; any other size reads
    // nothing and answers 0.
    size_t Read(void* buf, size_t elemSize, size_t elemCount) override;

    // The opener the GUI manager installs: read mode only, through the
    // installed resource manager's file system; null when it cannot open.
    static tb::TBFile* open(const char* filename, tb::TBFile::TBFileMode mode);

private:
    ResourceFileSystem& m_fileSystem;
    ResourceDataSource* m_source;
};

}  // namespace grelt
