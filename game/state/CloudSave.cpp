#include "game/state/CloudSave.h"

#include <algorithm>
#include <functional>

#include "engine/core/TimeManager.h"
#include "os/CloudStore.h"

namespace zorva {

struct CloudSave::Shared {
    std::vector<Listener*> listeners;

    // By index, so a listener may remove itself (or another) from inside
    // its call.
    void notify(const std::function<void(Listener&)>& call) {
        for (std::size_t i = 0; i < listeners.size(); ++i) call(*listeners[i]);
    }
};

CloudSave::CloudSave(const std::filesystem::path& folder, grelt::TimeManager& results)
    : m_store(std::make_unique<os::CloudStore>(folder)), m_results(results), m_shared(std::make_shared<Shared>()) {}

CloudSave::~CloudSave() {
    m_shared->listeners.clear();
}

void CloudSave::addListener(Listener* listener) {
    auto& listeners = m_shared->listeners;
    if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) {
        listeners.push_back(listener);
    }
}

void CloudSave::removeListener(Listener* listener) {
    auto& listeners = m_shared->listeners;
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void CloudSave::saveData(const std::string& key, const std::vector<std::uint8_t>& bytes) {
    const bool success = m_store->setData(key, bytes);
    m_results.enqueueForNextUpdate([shared = std::weak_ptr<Shared>(m_shared), key, success] {
        if (auto live = shared.lock()) live->notify([&](Listener& l) { l.onSaveFinished(key, success); });
    });
}

void CloudSave::loadData(const std::string& key) {
    std::vector<std::uint8_t> bytes = m_store->dataForKey(key).value_or(std::vector<std::uint8_t>{});
    m_results.enqueueForNextUpdate([shared = std::weak_ptr<Shared>(m_shared), key, bytes = std::move(bytes)] {
        if (auto live = shared.lock()) live->notify([&](Listener& l) { l.onLoadFinished(key, bytes, true); });
    });
}

void CloudSave::poll() {
    for (std::string& key : m_store->pollChanges()) {
        m_results.enqueueForNextUpdate([shared = std::weak_ptr<Shared>(m_shared), key = std::move(key)] {
            if (auto live = shared.lock()) live->notify([&](Listener& l) { l.onChangedExternally(key); });
        });
    }
}

} // namespace zorva
