/*
 * Carries out each request against the store during the call and queues only the outcome, so the
 * caller returns before a listener hears of it. Queued calls hold the listener list weakly: one
 * that outlives the object finds nothing to lock and does nothing.
 */
#include "game/state/CloudSave.h"

#include <functional>

#include "engine/core/TimeManager.h"
#include "game/app/ListenerList.h"
#include "os/CloudStore.h"

namespace zorva {

struct CloudSave::Shared {
    ListenerList<Listener> listeners;

    void notify(const std::function<void(Listener&)>& call) { listeners.notify(call); }
};

namespace {

// A result already posted reaches the listeners even when a scene change
// clears the queue before its update: nobody would ask for it again.
constexpr grelt::TimeManager::OnClear kResult = grelt::TimeManager::OnClear::Keep;

} // namespace

CloudSave::CloudSave(const std::filesystem::path& folder, grelt::TimeManager& results)
    : m_store(std::make_unique<os::CloudStore>(folder)), m_results(results), m_shared(std::make_shared<Shared>()) {}

CloudSave::~CloudSave() {
    // Shared can outlast this object only while a result being delivered holds it locked, as when
    // a listener destroys the cloud save; the list is emptied for that case.
    m_shared->listeners.clear();
}

void CloudSave::addListener(Listener* listener) {
    m_shared->listeners.add(listener);
}

void CloudSave::removeListener(Listener* listener) {
    m_shared->listeners.remove(listener);
}

void CloudSave::saveData(const std::string& key, const std::vector<std::uint8_t>& bytes) {
    const bool success = m_store->setData(key, bytes);
    m_results.enqueueForNextUpdate([shared = std::weak_ptr<Shared>(m_shared), key, success] {
        if (auto live = shared.lock()) live->notify([&](Listener& l) { l.onSaveFinished(key, success); });
    }, kResult);
}

void CloudSave::loadData(const std::string& key) {
    // Read now, not at delivery: a save made between this call and the next update does not change
    // the bytes reported.
    std::vector<std::uint8_t> bytes = m_store->dataForKey(key).value_or(std::vector<std::uint8_t>{});
    m_results.enqueueForNextUpdate([shared = std::weak_ptr<Shared>(m_shared), key, bytes = std::move(bytes)] {
        if (auto live = shared.lock()) live->notify([&](Listener& l) { l.onLoadFinished(key, bytes, true); });
    }, kResult);
}

void CloudSave::poll() {
    for (std::string& key : m_store->pollChanges()) {
        m_results.enqueueForNextUpdate([shared = std::weak_ptr<Shared>(m_shared), key = std::move(key)] {
            if (auto live = shared.lock()) live->notify([&](Listener& l) { l.onChangedExternally(key); });
        }, kResult);
    }
}

} // namespace zorva
