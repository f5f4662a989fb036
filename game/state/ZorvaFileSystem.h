#pragma once

// The game's file system: the text archive first, then the bundle's plain
// files. A file in the archive hides a plain file of the same path.
//
// At start-up, before any package or script loads, the game controller
// calls
//
//   zorva::installGameFileSystem(grelt::svc().resourceManager());
//
// which reads "data/app01" whole and hands the file system to the resource
// manager. It throws std::runtime_error when the archive is missing ("Failed
// to init filesystem") or damaged (see TextArchive::read): the game cannot
// start without its texts.
//
// open and close may be called from the resource loader threads and the
// main thread at once.

#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/resources/ResourceFileSystem.h"

namespace grelt {
class ResourceManager;
}

namespace zorva {

class ZorvaFileSystem final : public grelt::ResourceFileSystem {
public:
    // The archive's path in the bundle.
    static constexpr const char* kArchivePath = "data/app01";

    // Reads the archive at the bundle path with the key (tests use their
    // own); throws as described above.
    explicit ZorvaFileSystem(std::string_view archivePath = kArchivePath, std::string_view key = {});
    ~ZorvaFileSystem() override;

    grelt::ResourceDataSource* open(std::string_view path) override;
    void close(grelt::ResourceDataSource* source) override;

    std::size_t getOpenCount() const;

private:
    mutable std::recursive_mutex m_mutex;
    std::unordered_map<grelt::ResourceDataSource*, grelt::ResourceFileSystem*> m_openSources;
    std::vector<std::unique_ptr<grelt::ResourceFileSystem>> m_partitions;
};

// Builds the game's file system and installs it in the resource manager.
// False when the resource manager refuses it (a load is in flight).
bool installGameFileSystem(grelt::ResourceManager& resources);

} // namespace zorva
