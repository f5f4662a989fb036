/*
 * Holds requests per key until update() passes them to the cloud save, and marks the key as in
 * flight until its finished callback arrives. Those marks decide what a later update() may send,
 * so waiting requests move only while update() keeps being called.
 */
#include "game/state/CloudSaveWrapper.h"

namespace zorva {

CloudSaveWrapper::CloudSaveWrapper(CloudSave& cloud) : m_cloud(cloud) {
    m_cloud.addListener(this);
}

CloudSaveWrapper::~CloudSaveWrapper() {
    m_cloud.removeListener(this);
}

const std::string& CloudSaveWrapper::manualSaveKey() {
    static const std::string key = "orwe_cloud_save";
    return key;
}

const std::string& CloudSaveWrapper::autoSaveKey() {
    static const std::string key = "orwe_cloud_save_auto";
    return key;
}

void CloudSaveWrapper::save(const std::string& key, const std::vector<std::uint8_t>& bytes) {
    m_pendingSaves[key] = bytes;
}

void CloudSaveWrapper::load(const std::string& key) {
    m_pendingLoads.insert(key);
}

void CloudSaveWrapper::update() {
    for (auto it = m_pendingSaves.begin(); it != m_pendingSaves.end();) {
        if (m_savesInFlight.count(it->first) != 0) {
            ++it;
            continue;
        }
        m_savesInFlight.insert(it->first);
        // The iterator moves on before its node is taken out; the node keeps key and bytes alive
        // for the call.
        const auto request = m_pendingSaves.extract(it++);
        m_cloud.saveData(request.key(), request.mapped());
    }
    for (auto it = m_pendingLoads.begin(); it != m_pendingLoads.end();) {
        // With a save and a load of one key queued together, the save sent above holds the load
        // back until an update() after onSaveFinished.
        if (m_savesInFlight.count(*it) != 0 || m_loadsInFlight.count(*it) != 0) {
            ++it;
            continue;
        }
        m_loadsInFlight.insert(*it);
        // Copied first, because the erase destroys the string.
        const std::string key = *it;
        it = m_pendingLoads.erase(it);
        m_cloud.loadData(key);
    }
    m_cloud.poll();
}

void CloudSaveWrapper::addListener(Listener* listener) {
    m_listeners.add(listener);
}

void CloudSaveWrapper::removeListener(Listener* listener) {
    m_listeners.remove(listener);
}

void CloudSaveWrapper::onLoadFinished(const std::string& key, const std::vector<std::uint8_t>& bytes, bool success) {
    m_loadsInFlight.erase(key);
    m_listeners.notify([&](Listener& listener) { listener.onLoadFinished(key, bytes, success); });
}

void CloudSaveWrapper::onSaveFinished(const std::string& key, bool success) {
    // A failed save frees its key too and is not queued again here.
    m_savesInFlight.erase(key);
    m_listeners.notify([&](Listener& listener) { listener.onSaveFinished(key, success); });
}

void CloudSaveWrapper::onChangedExternally(const std::string& key) {
    m_listeners.notify([&](Listener& listener) { listener.onChangedExternally(key); });
}

} // namespace zorva
