#pragma once

#include "engine/resources/ResourceFileSystem.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace grelt {

// Files kept in memory under their resource paths: packages built at run
// time (tools, benchmarks) and fixtures. Thread-safe like DefaultFileSystem;
// a file replaced or removed while open stays readable through that source.
class MemoryFileSystem final : public ResourceFileSystem {
public:
    MemoryFileSystem();
    ~MemoryFileSystem() override;

    void write(std::string path, std::string content);
    void remove(std::string_view path);

    ResourceDataSource* open(std::string_view path) override;
    void close(ResourceDataSource* source) override;

    std::size_t getOpenCount() const;
    std::size_t getOpenedTotal() const;

private:
    struct OpenFile;

    mutable std::mutex m_mutex;
    std::unordered_map<std::string, std::shared_ptr<const std::string>> m_files;
    std::unordered_map<ResourceDataSource*, std::unique_ptr<OpenFile>> m_open;
    std::size_t m_openedTotal = 0;
};

} // namespace grelt
