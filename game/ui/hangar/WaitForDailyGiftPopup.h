#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "game/ui/common/DefaultWindow.h"

namespace zorva {

struct DailyBonusResult;

// Says the daily gift was taken and counts down, once a second, to the
// next one; closes itself when the count reaches zero. The pace follows the
// engine's frames; the time left is measured on the wall clock, so time
// spent in the background counts.
class WaitForDailyGiftPopup : public DefaultWindow {
public:
    TBOBJECT_SUBCLASS(WaitForDailyGiftPopup, DefaultWindow);

    using Clock = std::function<std::chrono::system_clock::time_point()>;

    explicit WaitForDailyGiftPopup(const DailyBonusResult& result, Clock clock = {});
    ~WaitForDailyGiftPopup() override;

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnProcess() override;

private:
    void refreshText(std::int64_t secondsLeft);

    std::int64_t secondsLeft = 0;
    Clock m_clock;
    std::chrono::system_clock::time_point openedAt;
    float elapsed = 0.0f;
    float lastRefresh = 0.0f;
};

} // namespace zorva
