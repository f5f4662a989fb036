/*
 * Runs the waiting popup against a clock the test moves by hand, collecting each new countdown
 * text until the popup closes itself.
 */
#include "game/ui/hangar/WaitForDailyGiftPopup.h"

#include <chrono>

#include "game/state/DailyBonus.h"
#include "tests/game/ui/hangar/MenuFixture.h"

namespace zorva::test {
namespace {

using WaitForDailyGiftPopupTest = MenuTest;

TEST_F(WaitForDailyGiftPopupTest, TheWaitForTheGiftTicksEverySecondAndClosesWhenItIsDue) {
    auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    DailyBonusResult result;
    result.status = DailyBonusResult::NOT_YET;
    result.secondsLeft = 3;
    auto* popup = new WaitForDailyGiftPopup(result, [&now] { return now; });
    tb::TBWidgetSafePointer alive(popup);
    std::vector<std::string> texts{textOf(byId(popup, "txt_info"))};
    int frameCount = 0;
    // The limit of 200 frames ends the test with a failure if the popup never closes. Closing can
    // happen inside frame(), so the pointer is checked again before the text is read.
    while (alive.Get() != nullptr && frameCount < 200) {
        now += std::chrono::milliseconds(50);
        frame();
        ++frameCount;
        if (alive.Get() == nullptr) break;
        const std::string text = textOf(byId(popup, "txt_info"));
        if (text != texts.back()) texts.push_back(text);
    }
    EXPECT_EQ(alive.Get(), nullptr);
    // 3 s in steps of 50 ms are 60 frames; the tolerance allows 60 to 66.
    EXPECT_NEAR(frameCount, 63, 3) << "about three seconds of 50 ms frames";
    ASSERT_GE(texts.size(), 3u);
    EXPECT_NE(texts[0].find("00:00:03"), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("00:00:02"), std::string::npos) << texts[1];
}

} // namespace
} // namespace zorva::test
