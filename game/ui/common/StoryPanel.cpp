/*
 * Steps through a small state machine that reveals lines of text and then closes on request.
 * OnProcess counts the delay down while the state is WAITING and lets showNextLine start a fade;
 * the end of that fade, reported to OnAnimationStop, brings the state back to WAITING. advance
 * does not start a line itself: it zeroes the delay or aborts the fade and leaves the rest to that
 * same path. m_lineFade and m_finalFade name the fades being followed and are cleared when these
 * end, as the animation manager then deletes them.
 */
#include "game/ui/common/StoryPanel.h"

#include "game/database/LanguageText.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBCore.h"
#include "tb/TBEditField.h"
#include "tb/TBFont.h"
#include "tb/TBWidgetsAnimationManager.h"

namespace zorva {

namespace {

constexpr double kLineFadeMs = 1300.0;
// Together with the 1.3 s fade, an untouched line holds the stage for about 4 s before the next
// one starts.
constexpr float kReadingSeconds = 2.7f;
constexpr double kPromptFadeMs = 300.0;
constexpr double kCloseFadeMs = 2000.0;
const tb::TBID kPrompt("tap_to_continue");

// Removes the listener before the abort, so the stop is not reported to a panel that is being
// destroyed.
void stopFollowing(tb::TBAnimationObject*& animation, tb::TBAnimationListener* listener) {
    if (tb::TBAnimationObject* running = animation) {
        animation = nullptr;
        running->RemoveListener(listener);
        tb::TBAnimationManager::AbortAnimation(running);
    }
}

} // namespace

StoryPanel::StoryPanel(const char* layoutPath, const std::vector<tb::TBID>& texts, int lineDp) {
    SetGravity(tb::WIDGET_GRAVITY_ALL);
    ui::loadLayout(this, layoutPath);
    tb::TBWidget* holder = GetWidgetByID(tb::TBID("layout_main"));
    if (holder == nullptr) holder = this;
    for (const tb::TBID& text : texts) {
        auto* line = new tb::TBEditField;
        line->SetMultiline(true);
        line->SetStyling(true);
        line->SetReadOnly(true);
        line->SetTextAlign(tb::TB_TEXT_ALIGN_CENTER);
        line->SetAdaptToContentSize(true);
        line->SetText(translate(text).c_str());
        line->SetOpacity(0.001f);
        if (lineDp > 0 && tb::g_font_manager != nullptr) {
            tb::TBFontDescription font = tb::g_font_manager->GetDefaultFontDescription();
            font.SetSize(static_cast<std::uint32_t>(ui::dp(lineDp)));
            line->SetFontDescription(font);
        }
        holder->AddChild(line);
        m_lines.push_back(line);
    }
    if (tb::TBWidget* prompt = GetWidgetByID(kPrompt)) {
        // INVISIBLE, unlike GONE, keeps the prompt's room in the layout, so the lines do not shift
        // when it appears.
        prompt->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
        if (ui::hasGameControllers()) prompt->SetText(translate(tb::TBID("PRESS_X_TO_CONTINUE")).c_str());
    }
    // Key events go to the focused widget, so the panel must be focusable to get the keys that
    // advance it.
    SetIsFocusable(true);
}

StoryPanel::~StoryPanel() {
    stopFollowing(m_lineFade, this);
    stopFollowing(m_finalFade, this);
}

void StoryPanel::OnProcess() {
    if (m_state != WAITING) return;
    m_delay -= ui::realFrameSeconds();
    if (m_delay <= 0.0f) showNextLine();
}

void StoryPanel::showNextLine() {
    if (m_nextLine < m_lines.size()) {
        auto* fade = new tb::TBWidgetAnimationOpacity(m_lines[m_nextLine], 0.001f, 1.0f, false);
        tb::TBAnimationManager::StartAnimation(fade, tb::ANIMATION_CURVE_BEZIER, kLineFadeMs);
        fade->AddListener(this);
        m_lineFade = fade;
        // Counted up as the fade starts: while a line fades, its index is m_nextLine - 1, which
        // OnAnimationStop relies on.
        ++m_nextLine;
        m_state = LINE_FADING;
        return;
    }
    m_lineFade = nullptr;
    m_state = ALL_SHOWN;
    if (tb::TBWidget* prompt = GetWidgetByID(kPrompt)) {
        prompt->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
        utils::fadeInWidget(prompt, tb::ANIMATION_CURVE_SPEED_UP, kPromptFadeMs);
    }
}

void StoryPanel::OnAnimationStop(tb::TBAnimationObject* animation, bool aborted) {
    animation->RemoveListener(this);
    if (animation == m_finalFade) {
        m_finalFade = nullptr;
        if (onFinished) {
            // The callback runs while the panel still exists and must leave it alive, since Die
            // follows.
            std::function<void()> finished = onFinished;
            finished();
        }
        Die();
        return;
    }
    if (animation == m_lineFade) {
        m_lineFade = nullptr;
        // A fade cut short by a tap shows its line whole at once.
        if (aborted && m_nextLine > 0) m_lines[m_nextLine - 1]->SetOpacity(1.0f);
        m_state = WAITING;
        m_delay = aborted ? 0.0f : kReadingSeconds;
    }
}

bool StoryPanel::OnEvent(const tb::TBWidgetEvent& ev) {
    // Input is ignored once the closing fade has begun; events that still arrive count as handled
    // and go no further.
    if (GetIgnoreInput()) return true;
    if (!advancesOn(ev)) return false;
    advance();
    return true;
}

void StoryPanel::advance() {
    switch (m_state) {
    case WAITING:
        m_delay = 0.0f;
        break;
    case LINE_FADING:
        // The abort reaches OnAnimationStop, which shows the line whole and sets the delay to
        // zero, so the next OnProcess moves on.
        if (m_lineFade != nullptr) tb::TBAnimationManager::AbortAnimation(m_lineFade);
        break;
    case ALL_SHOWN: {
        // The state stays ALL_SHOWN during the closing fade; this pointer is what stops a second
        // one from starting.
        if (m_finalFade != nullptr) break;
        SetIgnoreInput(true);
        tb::TBWidget* content = GetWidgetByID(tb::TBID("main_container"));
        // Without its container the whole panel fades, and goes when the
        // fade has told this panel.
        tb::TBAnimationObject* fade =
            content != nullptr ? utils::fadeOutWidget(content, true, kCloseFadeMs) : utils::fadeOutWidget(this, false, kCloseFadeMs);
        fade->AddListener(this);
        m_finalFade = fade;
        break;
    }
    }
}

} // namespace zorva
