#pragma once

#include "engine/core/Id.h"
#include "engine/script/ScriptCallback.h"
#include "game/app/EventBus.h"
#include "game/database/ISerializable.h"

namespace zorva {

namespace events {
struct MissionComplete;
}

// The dialogue the hangar shows next. A won mission names its follow-up in
// its script table ("narrative"); the hangar shows it once on its next
// appearance. Saved, so that a dialogue earned just before the game closed
// is not lost; saved as JSON null while none is pending.
class NarrativeState : public ISerializable {
public:
    NarrativeState();
    ~NarrativeState() override;

    Json::Value toJson() const override;
    void fromJson(const Json::Value& value) override;

    void onMissionComplete(const events::MissionComplete& event);
    // Opens the narrative window of a pending dialogue (through the
    // installed services().narrativeWindow) and forgets it, also when the
    // dialogue has no lines to show; nothing happens while none is pending.
    void showPendingNarrative();

    // The empty Id while none is pending.
    grelt::Id m_hangarNarrative;

private:
    EventBus::Subscription m_missionSubscription;
    // A mission's "hangar_on_complete_evaluate"; one that failed is not
    // asked again.
    grelt::ScriptCallback m_evaluate{"hangar_on_complete_evaluate"};
};

} // namespace zorva
