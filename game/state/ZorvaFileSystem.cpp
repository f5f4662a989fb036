/*
 * Serves resource files from an ordered list of partitions and remembers which one opened each
 * source. The constructor loads the archive before adding the plain file system, so a failed read
 * leaves no file system at all. Opening asks the partitions in order, and closing goes back
 * through the recorded owner. One mutex guards the record of open sources across threads.
 */
#include "game/state/ZorvaFileSystem.h"

#include <stdexcept>

#include "engine/platform/PlatformFile.h"
#include "engine/resources/DefaultFileSystem.h"
#include "engine/resources/ResourceManager.h"
#include "game/state/TextArchive.h"
#include "game/state/TextBlobPartition.h"

namespace zorva {
namespace {

std::vector<std::uint8_t> readArchive(std::string_view path) {
    const std::unique_ptr<grelt::PlatformFile> file = grelt::PlatformFile::open(path);
    if (!file) throw std::runtime_error("Failed to init filesystem");
    // A file past the largest archive the reader accepts would be refused
    // after reading it; refuse it before.
    if (file->getSize() > TextArchive::kMaxBlobBytes + TextArchive::kHeaderBytes + 64) {
        throw std::runtime_error("Failed to uncompress a text file");
    }
    std::vector<std::uint8_t> bytes(file->getSize());
    // A short read counts as failure, so a truncated buffer never reaches the archive reader.
    if (file->read(bytes.data(), bytes.size()) != bytes.size()) throw std::runtime_error("Failed to init filesystem");
    return bytes;
}

} // namespace

ZorvaFileSystem::ZorvaFileSystem(std::string_view archivePath, std::string_view key) {
    const std::vector<std::uint8_t> archive = readArchive(archivePath);
    // The order of these two pushes is the lookup order; swapping them would let plain files hide
    // archive texts.
    m_partitions.push_back(
        std::make_unique<TextBlobPartition>(archive, key.empty() ? std::string_view(TextArchive::buildKey()) : key));
    m_partitions.push_back(std::make_unique<grelt::DefaultFileSystem>());
}

ZorvaFileSystem::~ZorvaFileSystem() {
    std::lock_guard lock(m_mutex);
    // Sources still open are closed here, while the partitions that own them are alive; the
    // members are destroyed only after this body.
    for (auto& [source, partition] : m_openSources) partition->close(source);
    m_openSources.clear();
}

grelt::ResourceDataSource* ZorvaFileSystem::open(std::string_view path) {
    std::lock_guard lock(m_mutex);
    for (auto& partition : m_partitions) {
        if (grelt::ResourceDataSource* source = partition->open(path)) {
            // close has only the pointer to go by, so the owner is recorded before the source is
            // handed out.
            m_openSources.emplace(source, partition.get());
            return source;
        }
    }
    return nullptr;
}

void ZorvaFileSystem::close(grelt::ResourceDataSource* source) {
    std::lock_guard lock(m_mutex);
    const auto it = m_openSources.find(source);
    // A pointer that is not on record, such as one already closed, is ignored and reaches no
    // partition.
    if (it == m_openSources.end()) return;
    it->second->close(source);
    m_openSources.erase(it);
}

std::size_t ZorvaFileSystem::getOpenCount() const {
    std::lock_guard lock(m_mutex);
    return m_openSources.size();
}

bool installGameFileSystem(grelt::ResourceManager& resources) {
    return resources.setFileSystem(std::make_unique<ZorvaFileSystem>());
}

} // namespace zorva
