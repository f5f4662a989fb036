#pragma once

#include <cstddef>
#include <list>
#include <vector>

#include "engine/core/Id.h"
#include "engine/core/NonCopyable.h"
#include "game/app/TimedStepList.h"
#include "game/ui/common/UiAnimationRegister.h"
#include "tb/TBWidget.h"

namespace zorva {

// The short messages in the middle of the level's HUD: general banners
// that fade after a while (a repeat of the one showing is ignored, later
// ones can queue), the red missile warning that stays until it is cleared,
// and the objective sequence, where the objective panel slides in under a
// "new objective" banner and out under an "objective complete" one. Each
// sequence is a list of timed steps run one a frame at most by update; a
// banner counts as showing until its steps have run and its animations
// have ended.
class HudInfoManager : public grelt::NonCopyable {
public:
    static constexpr const char* kDefaultSkin = "GameplayCenterHudInfo";
    static constexpr const char* kWarningSkin = "GameplayCenterHudInfoRed";
    static constexpr std::size_t kMaxQueued = 21;

    HudInfoManager(tb::TBWidget* infoContainer, tb::TBWidget* infoText, tb::TBWidget* objectiveContainer);

    // The empty skin id is the default skin.
    void newGeneralInfo(const tb::TBStr& text, float duration, const tb::TBID& skin, float fadeOutMs);
    void enqueueGeneralInfo(const tb::TBStr& text, float duration);
    std::size_t getQueueSize() const { return m_queue.size(); }
    void update(float dt);

    void showWarning(const tb::TBStr& text);
    void hideInfo();
    void newObjective(const char* centerText, const char* objectiveText);
    void objectiveComplete();
    void objectiveCompleteAndNewObjective(const char* centerText, const char* objectiveText);

    // Replaces the banner's text without an animation; the banner counts as
    // that text from then on.
    void setInfoText(const tb::TBStr& text);
    void clearQueue() { m_queue.clear(); }
    bool isBusy() const;
    bool isWarning() const { return m_warning; }
    bool isObjectiveBusy() const { return m_objectiveBusy; }
    // The level interface clears both before it takes the warning down.
    void clearFlags() {
        m_warning = false;
        m_objectiveBusy = false;
    }
    tb::TBWidget* objectiveText() const { return m_objectiveText.Get(); }

private:
    // In Japanese and Korean on a small screen the objective is set in the
    // body text's size.
    void keepObjectiveLegible();
    struct Queued {
        tb::TBStr text;
        float duration = 0.0f;
    };

    void dropSteps();
    void playShowAnimation();
    void showNewObjectiveAnimation();
    void updateObjectiveHome();
    void playObjectiveCompleteAnimation();
    void fadeOutInfo(double durationMs);
    void showInfoContainer();
    void setObjectiveCenterVisible(bool visible);

    tb::TBWidgetSafePointer m_infoContainer;
    tb::TBWidgetSafePointer m_infoText;
    tb::TBWidgetSafePointer m_objectiveContainer;
    tb::TBWidgetSafePointer m_objectiveText;
    tb::TBWidgetSafePointer m_objectiveCenterText;
    UiAnimationRegister m_animations;
    std::vector<TimedStep> m_steps;
    std::size_t m_nextStep = 0;
    float m_elapsed = 0.0f;
    bool m_stepsDone = false;
    grelt::Id m_currentInfo;
    tb::TBRect m_objectiveHome;
    bool m_warning = false;
    bool m_objectiveBusy = false;
    std::list<Queued> m_queue;
};

} // namespace zorva
