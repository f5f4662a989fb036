/*
 * Checks when the review prompt may appear, how it enters, and what each of its three buttons does
 * to the saved rating state. Tests call tryShowAt with a fixed time, so the rules on elapsed time
 * do not depend on the real clock; it returns null when a rule forbids the prompt. A showing is
 * counted at once in the rating state, which later calls then read. Review links go to a recorder
 * instead of a browser, and the reward is read from the player's currency.
 */
#include "game/ui/common/ReviewPromptPopup.h"

#include <string>
#include <vector>

#include "engine/core/InputManager.h"
#include "engine/world/World.h"
#include "game/online/PlatformServices.h"
#include "game/state/RateGameState.h"
#include "game/ui/common/InformationPopup.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

// The present moment for these tests, in seconds; the cases set the last showing relative to it.
constexpr std::int64_t kNow = 1'800'000'000;

// Adds a review link and a recording opener to the UI fixture, and short ways to reach the rating
// state and the prompt's widgets.
class ReviewPromptPopupTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        platformHooks.setReviewLink("https://store.example.com/app/{id}/review", "4242");
        // The opener reports success, so the prompt sees a page that opened, while the address is
        // kept for the test to compare.
        platformHooks.setUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    // Returns a reference into the live game state, so a test can assign a whole new RateGameState
    // to start a case afresh.
    RateGameState& rate() { return *state->m_rateGameState; }
    static tb::TBWidget* button(ReviewPromptPopup* prompt, const char* id) {
        return prompt->GetWidgetByID(tb::TBID(id));
    }

    std::vector<std::string> opened;
};

TEST_F(ReviewPromptPopupTest, TheRulesOfShowing) {
    struct Case {
        const char* name;
        std::int32_t shownCount;
        std::optional<std::int64_t> secondsAgo;
        bool dontShow, rated, pad;
        bool shows;
    };
    // Two days are 2 * 86400 = 172800 seconds: exactly that is long enough, one second less is
    // not. A count of 5 still allows a showing and 6 does not. In the last case the age of -5000
    // puts the last showing 5000 seconds in the future, which also refuses.
    const std::vector<Case> cases = {
        {"first time", 0, std::nullopt, false, false, false, true},
        {"count 5, two days ago", 5, 172800, false, false, false, true},
        {"a second short of two days", 5, 172799, false, false, false, false},
        {"shown six times", 6, 1000000, false, false, false, false},
        {"never ask", 1, 1000000, true, false, false, false},
        {"rated", 1, 1000000, false, true, false, false},
        {"a pad connected", 1, 1000000, false, false, true, false},
        {"the clock went back", 1, -5000, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rate() = RateGameState();
        rate().shownCount = c.shownCount;
        // Without an age the default of a new RateGameState stays, which is how a player who never
        // saw the prompt looks.
        if (c.secondsAgo) rate().lastTimeShown = kNow - *c.secondsAgo;
        rate().dontShow = c.dontShow;
        rate().rated = c.rated;
        if (c.pad) input().addController(7, 1);
        ReviewPromptPopup* prompt = ReviewPromptPopup::tryShowAt(&world(), kNow);
        EXPECT_EQ(prompt != nullptr, c.shows);
        if (prompt != nullptr) {
            EXPECT_EQ(rate().shownCount, c.shownCount + 1);
            EXPECT_EQ(rate().lastTimeShown, kNow);
            // In the first case the count is now 1 and far more than two days pass, so the open
            // prompt is the one thing left that can refuse.
            EXPECT_EQ(ReviewPromptPopup::tryShowAt(&world(), kNow + 10000000), nullptr) << "one at a time";
            prompt->Die();
            frames(1);
        } else {
            EXPECT_EQ(rate().shownCount, c.shownCount) << "nothing counted";
        }
        // The pad has to go again, or it would forbid the prompt in the cases that follow.
        if (c.pad) input().removeController(7);
    }
    // The sixth showing was the last.
    rate() = RateGameState();
    rate().shownCount = 5;
    rate().lastTimeShown = kNow - 172800;
    ASSERT_NE(ReviewPromptPopup::tryShowAt(&world(), kNow), nullptr);
    grelt::svc().guiManager().replaceRoot();
    // The new root took the prompt away and 100 times the waiting time has passed, so this refusal
    // comes from the count, now 6.
    EXPECT_EQ(ReviewPromptPopup::tryShowAt(&world(), kNow + 100 * 172800), nullptr);
}

TEST_F(ReviewPromptPopupTest, ItShowsTheRewardAndSlidesItsPartsIn) {
    ReviewPromptPopup* prompt = ReviewPromptPopup::tryShowAt(&world(), kNow);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(textOf(button(prompt, "txt_price")), "5,000");
    EXPECT_EQ(button(prompt, "icon_price")->GetSkinBg(), tb::TBID("IconSoftCurr"));
    EXPECT_EQ(prompt->GetID(), tb::TBID("_review_popup"));
    // Four frames catch the entrance midway: "don't ask" is still below "yes" here, and the check
    // after 30 more frames looks at the resting places.
    frames(4);
    EXPECT_GT(button(prompt, "btn_dont_ask")->GetRect().y, button(prompt, "btn_yes")->GetRect().y)
        << "the buttons rise from the bottom, the last one slowest";
    const int popupOpens = soundInstances("event:/CommonSounds/popup_open");
    EXPECT_GE(popupOpens, 1);
    frames(30);
    const tb::TBRect yes = button(prompt, "btn_yes")->GetRect();
    const tb::TBRect later = button(prompt, "btn_later")->GetRect();
    EXPECT_LT(yes.y, later.y) << "in their layout places";
}

// Its entrance waits for the world it is shown in (its owner's), not for
// whichever the engine updates.
TEST_F(ReviewPromptPopupTest, ItEntersWithTheUpdatesOfTheWorldItIsShownIn) {
    constexpr const char* kOpen = "event:/CommonSounds/popup_open";
    grelt::World own;
    // Sounds may already have been played, so the test compares with this starting count and not
    // with zero.
    const int opens = soundInstances(kOpen);
    ReviewPromptPopup* prompt = ReviewPromptPopup::tryShowAt(&own, kNow);
    ASSERT_NE(prompt, nullptr);
    frames(4);
    EXPECT_EQ(soundInstances(kOpen), opens) << "not with the engine's world";
    // Frames run the engine's world, so this separate world moves on only when the test updates it
    // by hand.
    own.update();
    own.update();
    EXPECT_EQ(soundInstances(kOpen), opens + 1) << "with its own";
}

TEST_F(ReviewPromptPopupTest, RatingPaysFiveThousandAndOpensTheReviewPageOnce) {
    const std::int64_t before = state->getCurrency(CurrencyKind::SOFT).amount;
    ReviewPromptPopup* prompt = ReviewPromptPopup::tryShowAt(&world(), kNow);
    ASSERT_NE(prompt, nullptr);
    frames(30);
    // What the hangar does: it reads the flag as the prompt dies.
    struct Hangar : tb::TBWidgetListener {
        int rewardedDeaths = 0;
        // Returning false lets other listeners hear of the death too. The flag is added as 0 or 1,
        // so a prompt that died without paying would leave the sum at 0.
        bool OnWidgetDying(tb::TBWidget* widget) override {
            if (auto* dying = tb::TBSafeCast<ReviewPromptPopup>(widget)) rewardedDeaths += dying->isRewarded();
            return false;
        }
    } hangar;
    tb::TBWidgetListener::AddGlobalListener(&hangar);
    // The prompt dies within the tap, with no frame between, so its raw pointer cannot be used
    // afterwards; the safe pointer turns null instead.
    tb::TBWidgetSafePointer alive(prompt);
    tapOn(button(prompt, "btn_yes"));
    // The listener is a local object in a global list, so it is removed before the checks and
    // before it goes out of scope.
    tb::TBWidgetListener::RemoveGlobalListener(&hangar);
    EXPECT_EQ(hangar.rewardedDeaths, 1);
    EXPECT_EQ(alive.Get(), nullptr);
    EXPECT_EQ(state->getCurrency(CurrencyKind::SOFT).amount, before + 5000);
    EXPECT_TRUE(rate().rated);
    EXPECT_EQ(opened, std::vector<std::string>{"https://store.example.com/app/4242/review"});
}

TEST_F(ReviewPromptPopupTest, TwoFastLaterTapsActOnce) {
    ReviewPromptPopup* prompt = ReviewPromptPopup::tryShowAt(&world(), kNow);
    ASSERT_NE(prompt, nullptr);
    frames(30);
    tb::TBWidget* later = button(prompt, "btn_later");
    // Both clicks are sent straight to the button with no frame between them, the closest two taps
    // can come. The return value tells whether the click was taken.
    tb::TBWidgetEvent first(tb::EVENT_TYPE_CLICK);
    tb::TBWidgetEvent second(tb::EVENT_TYPE_CLICK);
    EXPECT_TRUE(later->InvokeEvent(first));
    EXPECT_FALSE(later->InvokeEvent(second)) << "it falls on a closing prompt";
    EXPECT_EQ(tb::TBWidgetsAnimationManager::HasAnimationsRunning(prompt), true);
    tb::TBWidgetSafePointer alive(prompt);
    frames(10);
    EXPECT_EQ(alive.Get(), nullptr) << "faded out and gone";
    EXPECT_FALSE(rate().rated);
    EXPECT_FALSE(rate().dontShow);
}

TEST_F(ReviewPromptPopupTest, NeverAskAsksFirstAndCancellingKeepsThePrompt) {
    ReviewPromptPopup* prompt = ReviewPromptPopup::tryShowAt(&world(), kNow);
    ASSERT_NE(prompt, nullptr);
    frames(30);
    tapOn(button(prompt, "btn_dont_ask"));
    ASSERT_EQ(all<InformationPopup>().size(), 1u);
    InformationPopup* sure = all<InformationPopup>()[0];
    EXPECT_EQ(textOf(sure->GetWidgetByID(tb::TBID("txt_info"))), "Never ask again?");
    frames(8);
    // Cancelling closes the question alone; the prompt stays usable, which the second try below
    // relies on.
    tapOn(sure->GetWidgetByID(tb::TBID("btn_cancel")));
    frames(10);
    EXPECT_EQ(all<ReviewPromptPopup>().size(), 1u);
    EXPECT_FALSE(rate().dontShow);

    tapOn(button(prompt, "btn_dont_ask"));
    frames(8);
    tapOn(all<InformationPopup>()[0]->GetWidgetByID(tb::TBID("btn_ok")));
    // The choice is stored during the tap itself, before the prompt has finished fading out.
    EXPECT_TRUE(rate().dontShow);
    EXPECT_TRUE(prompt->isClosing());
    frames(10);
    EXPECT_TRUE(all<ReviewPromptPopup>().empty());
}

} // namespace
} // namespace zorva::test
