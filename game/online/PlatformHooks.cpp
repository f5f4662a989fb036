/*
 * Keeps a run's replaceable hooks and settings behind one mutex. The getters return copies, so a
 * caller runs a hook after the lock is released, and a later setter call does not change the copy
 * in hand. deviceModel differs: it calls the function it is given while the lock is held.
 */
#include "game/online/PlatformHooks.h"

#include <utility>

namespace zorva::platform {

void PlatformHooks::setUrlOpener(UrlOpener opener) {
    std::lock_guard lock(m_mutex);
    m_urlOpener = std::move(opener);
}

PlatformHooks::UrlOpener PlatformHooks::urlOpener() const {
    std::lock_guard lock(m_mutex);
    return m_urlOpener;
}

void PlatformHooks::setGameCenterPresenter(GameCenterPresenter presenter) {
    std::lock_guard lock(m_mutex);
    m_presenter = std::move(presenter);
}

PlatformHooks::GameCenterPresenter PlatformHooks::gameCenterPresenter() const {
    std::lock_guard lock(m_mutex);
    return m_presenter;
}

void PlatformHooks::setInfoPopupPresenter(InfoPopupPresenter presenter) {
    std::lock_guard lock(m_mutex);
    m_infoPopup = std::move(presenter);
}

PlatformHooks::InfoPopupPresenter PlatformHooks::infoPopupPresenter() const {
    std::lock_guard lock(m_mutex);
    return m_infoPopup;
}

void PlatformHooks::setFreeToPlay(bool on) {
    std::lock_guard lock(m_mutex);
    m_freeToPlay = on;
}

bool PlatformHooks::isFreeToPlay() const {
    std::lock_guard lock(m_mutex);
    return m_freeToPlay;
}

void PlatformHooks::setReviewLink(std::string format, std::string storeId) {
    // Both values change under one lock, so reviewLink cannot pair a new format with an old
    // identifier.
    std::lock_guard lock(m_mutex);
    m_reviewFormat = std::move(format);
    m_storeId = std::move(storeId);
}

std::string PlatformHooks::reviewLink() const {
    std::lock_guard lock(m_mutex);
    if (m_storeId.empty()) {
        return std::string();
    }
    std::string link = m_reviewFormat;
    // Just the first "{id}" is replaced: "app/{id}" with "42" gives "app/42". A format without it
    // is returned unchanged.
    if (const std::size_t at = link.find("{id}"); at != std::string::npos) {
        link.replace(at, 4, m_storeId);
    }
    return link;
}

void PlatformHooks::setIdentifierPrefix(std::string prefix) {
    std::lock_guard lock(m_mutex);
    m_prefix = std::move(prefix);
}

std::string PlatformHooks::identifierPrefix() const {
    std::lock_guard lock(m_mutex);
    return m_prefix;
}

std::string PlatformHooks::deviceModel(const std::function<std::string()>& read) {
    // Held during `read`, so two threads asking at once do not both read a model. The mutex is not
    // recursive: `read` must not call back into this object. An empty result is not kept, and the
    // next call reads again.
    std::lock_guard lock(m_mutex);
    if (m_deviceModel.empty()) {
        m_deviceModel = read();
    }
    return m_deviceModel;
}

} // namespace zorva::platform
