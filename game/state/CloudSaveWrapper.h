#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/NonCopyable.h"
#include "game/app/ListenerList.h"
#include "game/state/CloudSave.h"

namespace zorva {

// The cloud-save queue between the game and the cloud save: per key, the
// latest save and load asked for wait here until they may go out. At most
// one save and one load of a key are in flight, and a load never starts
// while a save of its key is in flight, so a load after a save sees it.
// The cloud's results (and its reports of records changed by another
// device) are handed on to this queue's own listeners.
//
// The game controller makes one over its cloud save and calls update()
// once per frame; installed as services().cloudSaves, it also receives the
// automatic cloud save of saveGame (game/state/SavedGame.h). Main thread
// only.
class CloudSaveWrapper : public CloudSave::Listener, public grelt::NonCopyable {
public:
    // The wrapper's listeners hear what the cloud save's do: another
    // device's change arrives as onChangedExternally, never overwritten;
    // load the key to see it.
    using Listener = CloudSave::Listener;

    explicit CloudSaveWrapper(CloudSave& cloud);
    ~CloudSaveWrapper() override;

    // The latest bytes queued for a key replace older ones not yet sent.
    void save(const std::string& key, const std::vector<std::uint8_t>& bytes);
    void load(const std::string& key);
    // Sends what may be sent (saves first, then loads) and looks for
    // records changed by other devices.
    void update();

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    static const std::string& manualSaveKey();
    static const std::string& autoSaveKey();

    void onLoadFinished(const std::string& key, const std::vector<std::uint8_t>& bytes, bool success) override;
    void onSaveFinished(const std::string& key, bool success) override;
    void onChangedExternally(const std::string& key) override;

private:
    CloudSave& m_cloud;
    ListenerList<Listener> m_listeners;
    // Ordered, so requests of several keys go out in the same order every run.
    std::map<std::string, std::vector<std::uint8_t>> m_pendingSaves;
    std::set<std::string> m_savesInFlight;
    std::set<std::string> m_pendingLoads;
    std::set<std::string> m_loadsInFlight;
};

} // namespace zorva
