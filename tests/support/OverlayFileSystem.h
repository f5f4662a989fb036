#pragma once

#include <string_view>

#include "engine/resources/DefaultFileSystem.h"
#include "engine/resources/MemoryFileSystem.h"

namespace zorva::test {

// The data tree on disk with files of the test's own laid over it: a path
// written to `extra` is read from there, every other from the tree.
class OverlayFileSystem : public grelt::ResourceFileSystem {
public:
    grelt::ResourceDataSource* open(std::string_view path) override {
        if (grelt::ResourceDataSource* source = extra.open(path)) return source;
        return disk.open(path);
    }
    // Each file system ignores a source it did not open.
    void close(grelt::ResourceDataSource* source) override {
        extra.close(source);
        disk.close(source);
    }

    grelt::MemoryFileSystem extra;
    grelt::DefaultFileSystem disk;
};

} // namespace zorva::test
