#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Id.h"
#include "game/database/GameCurrency.h"
#include "game/database/Inventory.h"
#include "game/ui/common/ProgressStripe.h"
#include "game/ui/level/RectAnimationChain.h"
#include "tb/TBWidget.h"

namespace grelt {
class World;
}

namespace zorva {

struct MissionCompleteWindowCreationParams {
    std::int32_t earnedCurrency = 0;
    Inventory rewards;
    // Fill of the experience bar before and after the mission, 0..1.
    float experienceFrom = 0.0f;
    float experienceTo = 0.0f;
    std::int32_t levelBefore = 0;
    std::int32_t levelAfter = 0;
    bool levelUp = false;
    bool levelIsMax = false;
    GameCurrency levelUpReward;
    // The system the mission opened; empty when none.
    grelt::Id unlockedLocation;
};

// The won mission's rewards, each its picture, name and count, brought in
// line by line (a quarter second
// apart, each with its sound), then the experience, then the continue
// button; the window dies on continue. A mission that opened a solar
// system tells that first, on a screen of its own: the window shows, once,
// when the player has gone on from the news. The currency line sums the earned
// currency and a level-up's reward; an item without a goods record gets no
// line.
class MissionCompleteWindow : public tb::TBWidget {
public:
    TBOBJECT_SUBCLASS(MissionCompleteWindow, tb::TBWidget);

    static constexpr const char* kLayout = "data/gui/gameplay/mission_complete.tb.txt";
    static constexpr const char* kLineLayout = "data/gui/gameplay/reward_entry.tb.txt";
    static constexpr float kContinueDelay = 0.7f;
    // The experience bar moves from its old fill to its new one.
    static constexpr float kExperienceSeconds = 2.0f;

    // The lines start coming in at the world's next update, or the one
    // after the news of an opened system has been gone on from.
    MissionCompleteWindow(grelt::World& world, const MissionCompleteWindowCreationParams& params);

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnProcess() override;

    const MissionCompleteWindowCreationParams& getParams() const { return m_params; }
    const std::vector<tb::TBWidget*>& getLines() const { return m_lines; }
    // Null until the experience shows, and at the top level.
    const ProgressStripe* getExperienceStripe() const { return m_experienceStripe.get(); }
    // True while reward lines are still coming in.
    bool bringingLinesIn() const { return m_rewardChain != nullptr; }

private:
    tb::TBWidget* addLine(const char* icon, const std::string& name, std::int32_t amount, bool plain);
    void bringLinesIn(grelt::World& world);
    void showExperience();

    MissionCompleteWindowCreationParams m_params;
    std::vector<tb::TBWidget*> m_lines;
    std::unique_ptr<ProgressStripe> m_experienceStripe;
    std::unique_ptr<RectAnimationChain> m_rewardChain;
    bool m_experienceShown = false;
    float m_continueIn = -1.0f;
    bool m_ignoreInput = false;
};

} // namespace zorva
