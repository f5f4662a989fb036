#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "game/app/EventBus.h"
#include "tb/TBWidget.h"

namespace zorva {

class FadeAnimationChain;

namespace events {
struct SimpleEvent;
}

struct FreehuntMatchResultParams {
    std::int32_t score = 0;
    std::int32_t killsCount = 0;
    std::int32_t assists = 0;
    std::int32_t deaths = 0;
};

// The results of a free-hunt match: score, kills, assists and deaths rows
// coming in one after another with a click each, the leaderboard button
// and "tap to continue", which runs onContinue and fades the panel away.
class FreehuntMatchResults : public tb::TBWidget {
public:
    TBOBJECT_SUBCLASS(FreehuntMatchResults, tb::TBWidget);

    explicit FreehuntMatchResults(FreehuntMatchResultParams params);
    ~FreehuntMatchResults() override;

    bool OnEvent(const tb::TBWidgetEvent& ev) override;

    bool isClosing() const { return m_closing; }

    std::function<void()> onContinue;

private:
    void refreshLeaderboardButton();

    std::unique_ptr<FadeAnimationChain> m_rows;
    bool m_closing = false;
    tb::TBWidgetSafePointer m_leaderboardButton;
    EventBus::Subscription m_subscription;
};

} // namespace zorva
