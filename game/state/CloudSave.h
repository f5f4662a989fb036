#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/NonCopyable.h"

namespace grelt {
class TimeManager;
}
namespace os {
class CloudStore;
}

namespace zorva {

// The cloud save over the platform's cloud key-value store (a folder shared
// by every process of the user, see os::CloudStore). Saves and loads finish
// at once, but their results reach the listeners through the given time
// manager's next-update queue, never during the call.
//
// A save writes only its own key: records other devices saved are never
// rewritten. A record another process changed is reported to the listeners
// (onChangedExternally) when poll() finds it; nothing is written back.
//
// The game controller makes the game's one at start-up (over <profile>/cloud,
// posting to the engine's time manager) and hands it to the cloud-save
// wrapper, the one that reads it; tests build their own. Main thread only.
class CloudSave : public grelt::NonCopyable {
public:
    class Listener {
    public:
        virtual void onLoadFinished(const std::string& key, const std::vector<std::uint8_t>& bytes, bool success) = 0;
        virtual void onSaveFinished(const std::string& key, bool success) = 0;
        // Another process (device) wrote or removed the key's record.
        virtual void onChangedExternally(const std::string& /*key*/) {}
        virtual ~Listener() = default;
    };

    CloudSave(const std::filesystem::path& folder, grelt::TimeManager& results);
    ~CloudSave();

    // Each listener at most once, in registration order.
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    // Success false when the record could not be written (the old one stays).
    void saveData(const std::string& key, const std::vector<std::uint8_t>& bytes);
    // A key without a record loads as success with empty bytes.
    void loadData(const std::string& key);
    // Looks for records changed by other processes and reports them.
    void poll();

private:
    struct Shared;

    std::unique_ptr<os::CloudStore> m_store;
    grelt::TimeManager& m_results;
    // The listener list outlives this object while results are queued, so
    // a result posted before destruction finds an empty list, not freed memory.
    std::shared_ptr<Shared> m_shared;
};

} // namespace zorva
