/*
 * Decides whether the rating prompt may appear, shows it and acts on the answer. tryShow reads the
 * clock, and tryShowAt checks the saved history, records the showing and creates the widget, which
 * adds itself to the GUI root. Its parts slide in later, from a task posted to the world. Once an
 * answer is taken m_closing is set, and clicks after that are ignored.
 */
#include "game/ui/common/ReviewPromptPopup.h"

#include "game/app/GameSounds.h"
#include "game/online/PlatformServices.h"
#include "game/online/ServerTime.h"
#include "game/state/GameState.h"
#include "game/state/RateGameState.h"
#include "game/state/Reward.h"
#include "game/ui/common/CurrencyDisplay.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBWidgetsAnimationManager.h"

namespace zorva {

namespace {

// Also marks the one prompt on screen: tryShowAt searches the root for this id and refuses a
// second.
const tb::TBID kPromptId("_review_popup");
constexpr std::int32_t kMaxShows = 6;
// Two days minus a second: the prompt shows again only when more than this
// has passed.
constexpr std::int64_t kMinGapSeconds = 172799;
constexpr double kLeaveMs = 400.0;

struct Entrance {
    const char* id;
    double ms;
};
// The slides all start together, so the longer times make the widgets arrive one after another,
// from the name at 400 ms to "btn_dont_ask" at 1300 ms.
constexpr Entrance kRisingWidgets[] = {
    {"layout_name", 400.0},  {"layout_main_text", 700.0}, {"btn_yes", 900.0},
    {"btn_later", 1100.0},   {"btn_dont_ask", 1300.0},
};

RateGameState* rateState() {
    GameState* state = ui::gameState();
    return state != nullptr ? state->m_rateGameState.get() : nullptr;
}

// The widget's present rectangle is the end of the slide, so the layout must have placed it before
// this runs.
void slide(tb::TBWidget* widget, const tb::TBRect& from, double ms) {
    const tb::TBRect to = widget->GetRect();
    tb::TBAnimationManager::StartAnimation(new tb::TBWidgetAnimationRect(widget, from, to),
                                           tb::ANIMATION_CURVE_SLOW_DOWN, ms);
}

} // namespace

GameCurrency ReviewPromptPopup::getReward() { return MakeCurrency(5000, CurrencyKind::SOFT); }

ReviewPromptPopup* ReviewPromptPopup::tryShow(grelt::World* world) {
    const std::optional<std::int64_t> now = ServerTime::localNow();
    return now ? tryShowAt(world, *now) : nullptr;
}

ReviewPromptPopup* ReviewPromptPopup::tryShowAt(grelt::World* world, std::int64_t nowSeconds) {
    RateGameState* rate = rateState();
    tb::TBWidget* root = ui::guiRoot();
    if (rate == nullptr || root == nullptr) return nullptr;
    if (ui::hasGameControllers() || platform::isTvDevice()) return nullptr;
    if (rate->shownCount >= kMaxShows) return nullptr;
    if (rate->dontShow || rate->rated) return nullptr;
    if (root->GetWidgetByID(kPromptId) != nullptr) return nullptr;
    // Compared without subtracting from a saved time, which could be any
    // number: a clock moved back only delays the next showing.
    if (rate->lastTimeShown && !(*rate->lastTimeShown < nowSeconds - kMinGapSeconds)) return nullptr;
    // Example: last shown at 1000000, a call at 1172799 is still refused and one at 1172800
    // passes. The history changes only after all the checks, so a refused call costs none of the
    // six showings.
    ++rate->shownCount;
    rate->lastTimeShown = nowSeconds;
    return new ReviewPromptPopup(world);
}

ReviewPromptPopup::ReviewPromptPopup(grelt::World* world) {
    SetRect(tb::TBRect(0, 0, ui::screenWidth(), ui::screenHeight()));
    ui::loadLayout(this, "data/gui/review_popup.tb.txt");
    if (tb::TBWidget* root = ui::guiRoot()) root->AddChild(this);
    utils::fadeInWidget(this, tb::ANIMATION_CURVE_SPEED_UP, 100.0);
    showCurrencyAmount(GetWidgetByID(tb::TBID("txt_price")), GetWidgetByID(tb::TBID("icon_price")), getReward());
    tb::TBWidgetSafePointer self(this);
    // The prompt may be gone before the task runs; the pointer is then null and the entrance is
    // skipped.
    ui::postToWorld(world, [self] {
        if (auto* prompt = static_cast<ReviewPromptPopup*>(self.Get())) prompt->enter();
    });
    SetID(kPromptId);
    SetSkinBg(tb::TBID("AssistantBg"));
}

void ReviewPromptPopup::enter() {
    GameSounds::playSound("event:/CommonSounds/popup_open");
    if (tb::TBWidget* assistant = GetWidgetByID(tb::TBID("assistant_img"))) {
        const tb::TBRect r = assistant->GetRect();
        // Starts one own width to the left of its place: at x 20 with width 200 it slides in from
        // -180.
        slide(assistant, tb::TBRect(r.x - r.w, r.y, r.w, r.h), 350.0);
    }
    for (const Entrance& entrance : kRisingWidgets) {
        if (tb::TBWidget* widget = GetWidgetByID(tb::TBID(entrance.id))) {
            const tb::TBRect r = widget->GetRect();
            slide(widget, tb::TBRect(r.x, ui::screenHeight(), r.w, r.h), entrance.ms);
        }
    }
}

// Fades the prompt out without a reward. Setting m_closing keeps clicks during the fade from
// giving a second answer.
void ReviewPromptPopup::leave() {
    utils::fadeOutWidget(this, true, kLeaveMs);
    m_closing = true;
}

bool ReviewPromptPopup::OnEvent(const tb::TBWidgetEvent& ev) {
    // Escape (the back button) is the prompt's own: it answers "later", as
    // backing out of a question does, and never reaches the hangar below.
    if ((ev.type == tb::EVENT_TYPE_KEY_DOWN || ev.type == tb::EVENT_TYPE_KEY_UP) && ev.special_key == tb::TB_KEY_ESC) {
        // Only the release of the key answers, so one press counts once; the key-down is swallowed
        // as well.
        if (ev.type == tb::EVENT_TYPE_KEY_UP && !m_closing) leave();
        return true;
    }
    if (ev.type != tb::EVENT_TYPE_CLICK || m_closing || ev.target == nullptr) {
        return false;
    }
    const tb::TBID clicked = ev.target->GetID();
    if (clicked == tb::TBID("btn_yes")) {
        // The reward is the player's and saved with the answer, or neither
        // is taken and the prompt stays for another try.
        GameState* state = ui::gameState();
        // Without a game state the outcome is NotOffered: no reward is given, but the review page
        // still opens and the prompt closes.
        const TransactionOutcome outcome =
            state != nullptr ? Reward::ratedTheGame(*state, getReward()) : TransactionOutcome::NotOffered;
        utils::tellIfNotSaved(outcome);
        // Returns before m_closing is set, so the buttons go on working.
        if (outcome == TransactionOutcome::NotSaved) return true;
        m_rewarded = outcome == TransactionOutcome::Done;
        platform::openReviewPage();
        m_closing = true;
        Die();
        return true;
    }
    if (clicked == tb::TBID("btn_later")) {
        leave();
        return true;
    }
    if (clicked == tb::TBID("btn_dont_ask")) {
        InformationPopup* sure = InformationPopup::createConfirmationWithKey(tb::TBID("RATEGAME_SURE"));
        tb::TBWidgetSafePointer self(this);
        // The prompt may die or take another answer while this question is open, so both are
        // checked when OK is tapped. Cancelling changes nothing and leaves the prompt up.
        sure->onOk = [self] {
            auto* prompt = static_cast<ReviewPromptPopup*>(self.Get());
            if (prompt == nullptr || prompt->m_closing) return;
            if (RateGameState* rate = rateState()) rate->dontShow = true;
            prompt->leave();
        };
        return true;
    }
    return false;
}

} // namespace zorva
