/*
 * Plays out a won mission's results in stages driven by OnProcess. The constructor builds the
 * reward lines nearly transparent and hides the experience block and the continue button;
 * bringLinesIn then starts the animation chain, at once or after the player has left the news of
 * an opened system. When the chain is done, OnProcess shows the experience, which arms the
 * countdown that finally reveals the button. Deferred callbacks hold a safe pointer, since the
 * window may be gone by the time they run.
 */
#include "game/ui/level/MissionCompleteWindow.h"

#include <cstdio>
#include <string>

#include "engine/controller/EngineController.h"
#include "engine/world/World.h"
#include "game/app/GameServices.h"
#include "game/app/GameSounds.h"
#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/database/LanguageText.h"
#include "game/ui/common/ProgressStripe.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/level/LocationUnlockedOverlay.h"
#include "game/ui/level/RectAnimationChain.h"
#include "tb/TBCore.h"
#include "tb/TBImageWidget.h"
#include "tb/TBLanguage.h"
#include "tb/TBLayout.h"
#include "tb/TBWidgetEvent.h"
#include "tb/TBWidgetSafePointer.h"

namespace zorva {

namespace {

constexpr const char* kCurrencyIcon = "data/gui/soft_curr_hd.texture";

// With no language loaded the key itself is shown, so a label is never blank for that reason.
std::string text(const char* key) { return tb::g_tb_lng != nullptr ? tb::g_tb_lng->GetString(tb::TBID(key)) : key; }

// Joins the translated LVL and the number, such as "LVL 7" if the translation is the same word. A
// translation too long for the buffer is cut off, not overrun.
std::string levelText(std::int32_t level) {
    char line[64];
    std::snprintf(line, sizeof(line), "%s %d", text("LVL").c_str(), level);
    return line;
}

} // namespace

// Takes only the size of the GUI root; unlike the unlock overlay, it does not add itself there, so
// the caller has to put it in the widget tree.
MissionCompleteWindow::MissionCompleteWindow(grelt::World& world, const MissionCompleteWindowCreationParams& params)
    : m_params(params) {
    SetGravity(tb::WIDGET_GRAVITY_ALL);
    if (tb::TBWidget* root = ui::guiRoot()) SetRect(tb::TBRect(0, 0, root->GetRect().w, root->GetRect().h));
    ui::loadLayout(this, kLayout);

    // The level-up reward counts only when levelUp is set: 100 earned with a reward of 50 gives
    // one line of 150, and without the level-up 100. A sum of zero or less gets no line.
    const std::int32_t currency =
        params.earnedCurrency + (params.levelUp ? static_cast<std::int32_t>(params.levelUpReward.amount) : 0);
    if (currency >= 1) m_lines.push_back(addLine(kCurrencyIcon, text("REWARD_CREDITS"), currency, true));
    const GameDatabase* database = services().database;
    const GoodsCatalog* goods = database != nullptr ? database->getGoodsCatalog() : nullptr;
    // Without a database or its goods catalog no item finds a record, and only the currency line
    // can remain.
    for (const auto& [item, count] : params.rewards.getItems()) {
        const auto* record = goods != nullptr ? goods->find(item) : nullptr;
        if (record == nullptr) continue;
        m_lines.push_back(addLine(record->iconPath.c_str(), record->getName(), count, false));
    }

    if (tb::TBWidget* button = GetWidgetByID(tb::TBID("btn_continue"))) button->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
    tb::TBWidget* experience = GetWidgetByID(tb::TBID("xp_layout"));
    if (experience != nullptr) {
        experience->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
        if (params.levelUp) {
            if (tb::TBWidget* title = experience->GetWidgetByID(tb::TBID("txt_xp_title"))) {
                title->SetText(text("LEVEL_UP").c_str());
                title->SetSkinBg(tb::TBID("LightYellowText"));
            }
        }
        if (params.levelIsMax) {
            // This also removes the title set above, the level texts and the bar, which is why
            // showExperience leaves them alone at the top level.
            utils::deleteAllChildren(experience);
            auto* max = new tb::TBTextField();
            max->SetText(text("PLAYER_LEVEL_IS_MAX").c_str());
            experience->AddChild(max);
        }
    }
    if (params.unlockedLocation.empty()) {
        bringLinesIn(world);
        return;
    }
    // The news of the opened system first, the whole screen its own; the
    // results come after it, once, with their continue.
    SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
    // The overlay adds itself to the GUI root, which then owns it. The callback keeps the world by
    // reference, so the world must still exist when the player continues.
    auto* news = new LocationUnlockedOverlay(params.unlockedLocation, [window = tb::TBWidgetSafePointer(this), &world] {
        auto* self = tb::TBSafeCast<MissionCompleteWindow>(window.Get());
        if (self == nullptr) return;
        self->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
        self->bringLinesIn(world);
    });
    // The overlay accepts Enter as well as a tap, and key events go to the focused widget.
    news->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN);
}

void MissionCompleteWindow::bringLinesIn(grelt::World& world) {
    // The lines come in once the window has been laid out, so each picture
    // shrinks back to where it belongs.
    world.timeManager().enqueueForNextUpdate([window = tb::TBWidgetSafePointer(this)] {
        if (auto* self = tb::TBSafeCast<MissionCompleteWindow>(window.Get())) {
            // Setting the chain is what makes bringingLinesIn true and gives OnProcess something
            // to wait for.
            self->m_rewardChain = std::make_unique<RectAnimationChain>(self->m_lines);
        }
    });
    utils::fadeInWidget(this, 2, 200.0);
}

// Returns a line already owned by the widget tree; m_lines keeps plain pointers to such lines for
// the chain and must not delete them. A plain amount stands alone, as for currency, while three of
// an item read "x 3".
tb::TBWidget* MissionCompleteWindow::addLine(const char* icon, const std::string& name, std::int32_t amount, bool plain) {
    auto* line = new tb::TBLayout(tb::AXIS_Y);
    line->SetLayoutDistribution(tb::LAYOUT_DISTRIBUTION_AVAILABLE);
    line->SetSpacing(0);
    ui::loadLayout(line, kLineLayout);
    if (auto* image = line->GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("img_preview"))) image->SetImage(icon);
    if (tb::TBWidget* label = line->GetWidgetByID(tb::TBID("txt_name"))) label->SetText(name.c_str());
    const std::string count = (plain ? "" : "x ") + formatThousands(amount);
    if (tb::TBWidget* field = line->GetWidgetByID(tb::TBID("txt_count"))) field->SetText(count.c_str());
    // Almost transparent, the line already takes its place in the layout. Nothing in this class
    // raises the opacity again; that is left to the chain.
    line->SetOpacity(0.001f);
    if (tb::TBWidget* rewards = GetWidgetByID(tb::TBID("rewards_layout"))) {
        rewards->AddChild(line);
    } else {
        AddChild(line);
    }
    return line;
}

void MissionCompleteWindow::OnProcess() {
    tb::TBWidget::OnProcess();
    // While the engine is down the step is zero and the countdown stands still.
    const float dt = grelt::svc().isInitialized() ? grelt::svc().timer().getFrameDelta(grelt::Timer::Channel::Real) : 0.0f;
    // The experience once the last line is in.
    if (m_rewardChain != nullptr && m_rewardChain->isDone()) {
        // Dropping the finished chain keeps this branch from running again on later frames.
        m_rewardChain.reset();
        if (!m_experienceShown) showExperience();
    }
    // The value starts negative and ends at or below zero, so the button is revealed once. From
    // 0.7, frames of 0.25 s leave 0.45, 0.2 and then -0.05, which shows it on the third. The frame
    // that arms the countdown already counts.
    if (m_continueIn > 0.0f) {
        m_continueIn -= dt;
        if (m_continueIn <= 0.0f) {
            if (tb::TBWidget* button = GetWidgetByID(tb::TBID("btn_continue"))) {
                button->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
                utils::popUpWidget(button, 150, 1);
                button->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN);
            }
        }
    }
}

void MissionCompleteWindow::showExperience() {
    m_experienceShown = true;
    if (tb::TBWidget* experience = GetWidgetByID(tb::TBID("xp_layout"))) {
        experience->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
        utils::fadeInWidget(experience, 2, 200.0);
        if (!m_params.levelIsMax) {
            if (tb::TBWidget* before = experience->GetWidgetByID(tb::TBID("txt_prev_level"))) {
                before->SetText(levelText(m_params.levelBefore).c_str());
            }
            if (tb::TBWidget* after = experience->GetWidgetByID(tb::TBID("txt_next_level"))) {
                after->SetText(levelText(m_params.levelAfter).c_str());
            }
            // The level texts move the bar once they are laid out: the
            // stripe takes its place after that, not the one it had empty.
            utils::layOutChildren(this);
            if (tb::TBWidget* bar = experience->GetWidgetByID(tb::TBID("progress_bar_stripe"))) {
                m_experienceStripe = std::make_unique<ProgressStripe>(bar);
                m_experienceStripe->animateProgress(m_params.experienceFrom, m_params.experienceTo, kExperienceSeconds);
            }
        }
    }
    // Set outside the checks above, so the continue button still comes when the layout has no
    // experience block or the level is at its maximum.
    m_continueIn = kContinueDelay;
}

bool MissionCompleteWindow::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr && ev.target->GetID() == tb::TBID("btn_continue") &&
        !m_ignoreInput) {
        // A dying widget can linger for a closing animation; the flag keeps a second click from
        // ending the window again.
        m_ignoreInput = true;
        Die();
        return true;
    }
    return false;
}

} // namespace zorva
