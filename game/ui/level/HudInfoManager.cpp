#include "game/ui/level/HudInfoManager.h"

#include <algorithm>
#include <cstdint>

#include "game/database/LanguageText.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/state/GameState.h"
#include "tb/TBAnimation.h"
#include "tb/TBCore.h"
#include "tb/TBFont.h"
#include "tb/TBWidgetsAnimationManager.h"

namespace zorva {

namespace {

void setVisible(tb::TBWidget* widget, bool visible) {
    if (widget != nullptr) {
        widget->SetVisibility(visible ? tb::WIDGET_VISIBILITY_VISIBLE : tb::WIDGET_VISIBILITY_INVISIBLE);
    }
}

// Lets the widget's parent fit it to its new text.
void refit(tb::TBWidget* widget) {
    if (widget != nullptr && widget->GetParent() != nullptr) widget->GetParent()->OnInflateChild(widget);
}

std::string languageText(const char* key) { return translate(tb::TBID(key)); }

// Lays out the widget's holder for what it shows now, first giving the
// holder the height that takes, so that a text that now wraps onto more lines
// gets them before it is animated. A holder that hangs from the top of the
// HUD keeps its top, one standing on the bottom its bottom, and any other its
// middle.
void layOutHolder(tb::TBWidget* widget) {
    tb::TBWidget* holder = widget != nullptr ? widget->GetParent() : nullptr;
    if (holder == nullptr) return;
    const tb::TBRect r = holder->GetRect();
    const int h = holder->GetPreferredSize(tb::SizeConstraints(r.w, tb::SizeConstraints::NO_RESTRICTION)).pref_h;
    const std::uint32_t gravity = holder->GetGravity();
    const bool top = (gravity & tb::WIDGET_GRAVITY_TOP) != 0;
    const bool bottom = (gravity & tb::WIDGET_GRAVITY_BOTTOM) != 0;
    const int y = top == bottom ? r.y + (r.h - h) / 2 : (top ? r.y : r.y + r.h - h);
    holder->SetRect(tb::TBRect(r.x, y, r.w, h));
    holder->InvalidateLayout(tb::INVALIDATE_LAYOUT_TARGET_ONLY);
    holder->ValidateLayout();
}

// Below this many pixels a Japanese or Korean character, with as many
// strokes as it has in a Latin letter's height, is not read.
constexpr std::uint32_t kLegibleGlyphPx = 9;

} // namespace

void HudInfoManager::keepObjectiveLegible() {
    tb::TBWidget* text = m_objectiveText.Get();
    const GameState* state = ui::gameState();
    if (text == nullptr || state == nullptr || tb::g_font_manager == nullptr) return;
    if (state->m_languageId != grelt::Id("ja") && state->m_languageId != grelt::Id("kr")) return;
    tb::TBFontDescription font = text->GetCalculatedFontDescription();
    if (font.GetSize() >= kLegibleGlyphPx) return;
    // The objective's smaller size suits Latin letters; these take the
    // body text's.
    font.SetSize(std::max(kLegibleGlyphPx, tb::g_font_manager->GetDefaultFontDescription().GetSize()));
    text->SetFontDescription(font);
}

HudInfoManager::HudInfoManager(tb::TBWidget* infoContainer, tb::TBWidget* infoText, tb::TBWidget* objectiveContainer) {
    m_infoContainer.Set(infoContainer);
    m_infoText.Set(infoText);
    m_objectiveContainer.Set(objectiveContainer);
    if (objectiveContainer != nullptr) {
        setVisible(objectiveContainer, false);
        m_objectiveText.Set(objectiveContainer->GetWidgetByID(tb::TBID("txt_objective")));
        keepObjectiveLegible();
        m_objectiveHome = objectiveContainer->GetRect();
        if (infoContainer != nullptr) {
            m_objectiveCenterText.Set(infoContainer->GetWidgetByID(tb::TBID("txt_objective_center")));
        }
    }
    setVisible(infoContainer, false);
    // The layout keeps the text hidden until there is something to say; the
    // container's visibility says whether the banner is up.
    setVisible(infoText, true);
}

bool HudInfoManager::isBusy() const {
    return !m_currentInfo.empty() || !m_stepsDone || m_animations.getCount() > 0;
}

void HudInfoManager::dropSteps() {
    m_steps.clear();
    m_nextStep = 0;
    m_elapsed = 0.0f;
    m_stepsDone = false;
}

void HudInfoManager::showInfoContainer() {
    if (tb::TBWidget* info = m_infoContainer.Get()) {
        info->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
        info->SetOpacity(1.0f);
    }
}

void HudInfoManager::setObjectiveCenterVisible(bool visible) { setVisible(m_objectiveCenterText.Get(), visible); }

void HudInfoManager::fadeOutInfo(double durationMs) {
    if (tb::TBWidget* info = m_infoContainer.Get()) m_animations.add(utils::fadeOutWidget(info, false, durationMs));
}

void HudInfoManager::newGeneralInfo(const tb::TBStr& text, float duration, const tb::TBID& skin, float fadeOutMs) {
    if (m_objectiveBusy || m_warning) return;
    const grelt::Id id(text.CStr());
    if (id == m_currentInfo) return;
    dropSteps();
    m_animations.stopAll();
    m_currentInfo = id;
    if (tb::TBWidget* info = m_infoText.Get()) {
        info->SetSkinBg(skin == tb::TBID() ? tb::TBID(kDefaultSkin) : skin);
        setObjectiveCenterVisible(false);
        info->SetText(text.CStr());
        refit(info);
    }
    m_steps.push_back({0.0f, [this] {
                           showInfoContainer();
                           playShowAnimation();
                       }});
    m_steps.push_back({duration, [this, fadeOutMs] { fadeOutInfo(fadeOutMs); }});
}

void HudInfoManager::playShowAnimation() {
    tb::TBWidget* info = m_infoContainer.Get();
    if (info == nullptr) return;
    layOutHolder(info);
    const tb::TBRect home = info->GetRect();
    const tb::TBRect below(home.x, home.y + ui::dp(100), home.w, home.h);
    info->SetRect(below);
    auto* slide = new tb::TBWidgetAnimationRect(info, below, home);
    tb::TBAnimationManager::StartAnimation(slide, tb::ANIMATION_CURVE_SMOOTH, 400.0);
    m_animations.add(slide);
    m_animations.add(utils::fadeInWidget(info, tb::ANIMATION_CURVE_SPEED_UP, 300.0));
    if (tb::TBWidget* center = m_objectiveCenterText.Get()) {
        m_animations.add(utils::fadeInWidget(center, tb::ANIMATION_CURVE_SPEED_UP, 800.0));
    }
}

void HudInfoManager::update(float dt) {
    if (m_nextStep < m_steps.size()) {
        m_elapsed += dt;
        if (m_elapsed >= m_steps[m_nextStep].delay) {
            // The action may replace the steps; run a copy.
            const std::function<void()> action = m_steps[m_nextStep].action;
            ++m_nextStep;
            m_elapsed = 0.0f;
            if (action) action();
        }
    } else {
        m_stepsDone = true;
    }
    if (!m_stepsDone || m_animations.getCount() > 0) return;
    m_currentInfo = grelt::Id();
    m_objectiveBusy = false;
    if (!m_queue.empty()) {
        const Queued next = m_queue.front();
        m_queue.pop_front();
        newGeneralInfo(next.text, next.duration, tb::TBID(), 800.0f);
    }
}

void HudInfoManager::enqueueGeneralInfo(const tb::TBStr& text, float duration) {
    if (m_queue.size() >= kMaxQueued) return;
    m_queue.push_back({text, duration});
}

void HudInfoManager::showWarning(const tb::TBStr& text) {
    m_currentInfo = grelt::Id();
    m_warning = true;
    m_queue.clear();
    // What the running sequence still had to do happens now (a pending
    // objective still sets its text), then its animations end.
    while (m_nextStep < m_steps.size()) {
        const std::function<void()> action = m_steps[m_nextStep].action;
        ++m_nextStep;
        if (action) action();
    }
    dropSteps();
    m_animations.stopAll();
    showInfoContainer();
    if (tb::TBWidget* info = m_infoText.Get()) {
        info->SetSkinBg(tb::TBID(kWarningSkin));
        info->SetText(text.CStr());
        refit(info);
    }
    setObjectiveCenterVisible(false);
}

void HudInfoManager::hideInfo() {
    if (m_objectiveBusy || m_warning) return;
    m_currentInfo = grelt::Id();
    dropSteps();
    m_queue.clear();
    m_animations.stopAll();
    setVisible(m_infoContainer.Get(), false);
}

void HudInfoManager::setInfoText(const tb::TBStr& text) {
    m_currentInfo = grelt::Id(text.CStr());
    if (m_infoText.Get() != nullptr) m_infoText->SetText(text.CStr());
}

void HudInfoManager::newObjective(const char* centerText, const char* objectiveText) {
    if (m_objectiveContainer.Get() == nullptr) return;
    if (m_warning) {
        if (m_objectiveText.Get() != nullptr) m_objectiveText->SetText(objectiveText);
        return;
    }
    m_objectiveBusy = true;
    m_queue.clear();
    m_currentInfo = grelt::Id();
    showInfoContainer();
    setVisible(m_objectiveContainer.Get(), true);
    // Without a headline of its own the banner is the title alone (the panel
    // says what the objective is), not an empty box under it.
    setObjectiveCenterVisible(centerText != nullptr && *centerText != '\0');
    if (tb::TBWidget* info = m_infoText.Get()) {
        info->SetSkinBg(tb::TBID(kDefaultSkin));
        info->SetText(languageText("NEW_OBJECTIVE").c_str());
        refit(info);
    }
    if (m_objectiveText.Get() != nullptr) m_objectiveText->SetText(objectiveText);
    if (m_objectiveCenterText.Get() != nullptr) m_objectiveCenterText->SetText(centerText);
    m_animations.stopAll();
    dropSteps();
    showNewObjectiveAnimation();
}

// Where the objective panel rests with the text it shows now: its place in
// the laid-out HUD, not the one it had with no text at all.
void HudInfoManager::updateObjectiveHome() {
    tb::TBWidget* panel = m_objectiveContainer.Get();
    if (panel == nullptr || panel->GetParent() == nullptr) return;
    layOutHolder(panel);
    m_objectiveHome = panel->GetRect();
}

void HudInfoManager::showNewObjectiveAnimation() {
    playShowAnimation();
    updateObjectiveHome();
    if (tb::TBWidget* panel = m_objectiveContainer.Get()) {
        const tb::TBRect home = m_objectiveHome;
        const tb::TBRect away(home.x - ui::dp(500), home.y, home.w, home.h);
        panel->SetRect(away);
        auto* slide = new tb::TBWidgetAnimationRect(panel, away, home);
        tb::TBAnimationManager::StartAnimation(slide, tb::ANIMATION_CURVE_SMOOTH, 1000.0);
        m_animations.add(slide);
    }
    m_steps.push_back({3.5f, [this] { fadeOutInfo(800.0); }});
}

void HudInfoManager::objectiveComplete() {
    if (m_objectiveContainer.Get() == nullptr || m_warning) return;
    m_objectiveBusy = true;
    m_currentInfo = grelt::Id();
    dropSteps();
    m_animations.stopAll();
    m_queue.clear();
    setObjectiveCenterVisible(false);
    showInfoContainer();
    setVisible(m_objectiveContainer.Get(), true);
    if (tb::TBWidget* info = m_infoText.Get()) {
        info->SetSkinBg(tb::TBID(kDefaultSkin));
        info->SetText(languageText("OBJECTIVE_COMPLETE").c_str());
    }
    playShowAnimation();
    playObjectiveCompleteAnimation();
}

void HudInfoManager::playObjectiveCompleteAnimation() {
    updateObjectiveHome();
    if (tb::TBWidget* panel = m_objectiveContainer.Get()) {
        const tb::TBRect home = m_objectiveHome;
        auto* slide =
            new tb::TBWidgetAnimationRect(panel, home, tb::TBRect(home.x - ui::dp(400), home.y, home.w, home.h));
        tb::TBAnimationManager::StartAnimation(slide, tb::ANIMATION_CURVE_SMOOTH, 500.0);
        m_animations.add(slide);
    }
    m_steps.push_back({2.0f, [this] { fadeOutInfo(1000.0); }});
}

void HudInfoManager::objectiveCompleteAndNewObjective(const char* centerText, const char* objectiveText) {
    if (m_warning) {
        if (m_objectiveText.Get() != nullptr) m_objectiveText->SetText(objectiveText);
        return;
    }
    m_queue.clear();
    objectiveComplete();
    m_steps.push_back({0.2f, [this, center = std::string(centerText), objective = std::string(objectiveText)] {
                           newObjective(center.c_str(), objective.c_str());
                       }});
}

} // namespace zorva
