#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace zorva::platform {

// What the platform layer keeps for a run: how links are opened and the Game
// Center screen is shown (replaced by tests), the store's review link, the
// Game Center identifier prefix, how the screens show the leaderboards'
// information popup, and the hardware model once read. The game's root keeps
// the one of the run (services().platform); without one links open on the
// desktop, the Game Center screen is a line of text, no review page opens,
// the default prefix applies and the popup is never shown. The members lock,
// since the server client reads the device model from its own requests.
class PlatformHooks {
public:
    using UrlOpener = std::function<bool(const std::string& url)>;
    using GameCenterPresenter = std::function<void(int viewState)>;
    // Shows an information popup with the text of a key; `onClose` runs when
    // the player closes it.
    using InfoPopupPresenter = std::function<void(const std::string& textKey, std::function<void()> onClose)>;

    static constexpr const char* kDefaultReviewFormat = "https://apps.apple.com/app/id{id}?action=write-review";
    static constexpr const char* kDefaultIdentifierPrefix = "com.zorva.spacecombat";
#ifdef ZORVA_FREE_TO_PLAY
    static constexpr bool kBuildIsFreeToPlay = true;
#else
    static constexpr bool kBuildIsFreeToPlay = false;
#endif

    void setUrlOpener(UrlOpener opener);
    UrlOpener urlOpener() const;
    void setGameCenterPresenter(GameCenterPresenter presenter);
    GameCenterPresenter gameCenterPresenter() const;
    void setInfoPopupPresenter(InfoPopupPresenter presenter);
    InfoPopupPresenter infoPopupPresenter() const;

    // The review link format ("{id}" stands for the store identifier) and
    // the application's store identifier; nothing opens while it is empty.
    void setReviewLink(std::string format, std::string storeId);
    // The review page's address; empty while there is no store identifier.
    std::string reviewLink() const;

    void setIdentifierPrefix(std::string prefix);
    std::string identifierPrefix() const;

    // The free-to-play edition's switch: the currency store, the add-currency
    // buttons and the real-money ship offers answer only while it is on. Its
    // default is the build's (ZORVA_FREE_TO_PLAY, off); tests turn it on.
    void setFreeToPlay(bool on);
    bool isFreeToPlay() const;

    // The model, read through `read` the first time it gives one.
    std::string deviceModel(const std::function<std::string()>& read);

private:
    mutable std::mutex m_mutex;
    UrlOpener m_urlOpener;
    GameCenterPresenter m_presenter;
    InfoPopupPresenter m_infoPopup;
    std::string m_reviewFormat = kDefaultReviewFormat;
    std::string m_storeId;
    std::string m_prefix = kDefaultIdentifierPrefix;
    std::string m_deviceModel;
    bool m_freeToPlay = kBuildIsFreeToPlay;
};

} // namespace zorva::platform
