/*
 * Runs the reward lines as a chain in which the end of one fade starts the next. The constructor
 * hides the entries and calls advance, which starts a fade, listens to it and remembers it in
 * m_current; OnAnimationStop then calls advance again until m_next reaches the end. Entries are
 * held by safe pointers, so a widget deleted midway is skipped.
 */
#include "game/ui/level/RectAnimationChain.h"

#include "engine/controller/EngineController.h"
#include "game/app/GameSounds.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBWidget.h"
#include "tb/TBWidgetsAnimationManager.h"

namespace zorva {

namespace {

void playLater(const char* sound) {
    if (!grelt::svc().isInitialized()) return;
    // The timer keeps only the pointer, so the name must outlive the delay; the string literals
    // passed here do.
    grelt::svc().timeManager().addTimer([sound] { GameSounds::playSound(sound); }, RectAnimationChain::kSoundDelay);
}

} // namespace

RectAnimationChain::RectAnimationChain(const std::vector<tb::TBWidget*>& entries) {
    for (tb::TBWidget* entry : entries) {
        m_entries.emplace_back(entry);
        entry->SetOpacity(0.001f);
    }
    advance();
}

RectAnimationChain::~RectAnimationChain() {
    // Detaching before the abort keeps the abort from coming back through OnAnimationStop and
    // starting the next entry.
    if (tb::TBAnimationObject* current = m_current) {
        m_current = nullptr;
        current->RemoveListener(this);
        tb::TBAnimationManager::AbortAnimation(current);
    }
    for (const tb::TBWidgetSafePointer& entry : m_entries) {
        if (entry.Get() != nullptr) entry->SetOpacity(1.0f);
    }
}

void RectAnimationChain::advance() {
    while (m_next < m_entries.size() && m_entries[m_next].Get() == nullptr) ++m_next;
    // An empty list lands here straight from the constructor, so just the closing sound plays.
    if (m_next >= m_entries.size()) {
        m_current = nullptr;
        playLater("event:/MissionComplete/reward_done");
        return;
    }
    tb::TBWidget* entry = m_entries[m_next++].Get();
    tb::TBAnimationObject* fade = utils::fadeInWidget(entry, 2, kEntryMs);
    fade->AddListener(this);
    m_current = fade;
    if (tb::TBWidget* picture = entry->GetWidgetByID(tb::TBID("img_preview"))) {
        const tb::TBRect rest = picture->GetRect();
        const int grow = ui::dp(100);
        // Grows by the same amount on each side, so the centre stays put: with grow 100, an 80
        // wide picture at x 300 starts 280 wide at x 200.
        const tb::TBRect large(rest.x - grow, rest.y - grow, rest.w + 2 * grow, rest.h + 2 * grow);
        picture->SetRect(large);
        tb::TBAnimationManager::StartAnimation(new tb::TBWidgetAnimationRect(picture, large, rest),
                                               tb::ANIMATION_CURVE_SPEED_UP, kEntryMs);
    }
    playLater("event:/MissionComplete/reward");
}

void RectAnimationChain::OnAnimationStop(tb::TBAnimationObject* animation, bool /*aborted*/) {
    animation->RemoveListener(this);
    if (animation != m_current) return;
    advance();
}

} // namespace zorva
