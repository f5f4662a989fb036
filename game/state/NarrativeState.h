#pragma once

#include <functional>

#include "engine/core/Id.h"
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
    // How the hangar opens the narrative window for a dialogue.
    using Presenter = std::function<void(grelt::Id dialogue)>;

    NarrativeState();
    ~NarrativeState() override;

    Json::Value toJson() const override;
    void fromJson(const Json::Value& value) override;

    void onMissionComplete(const events::MissionComplete& event);
    // Hands a pending dialogue to the presenter and forgets it; nothing
    // happens while none is pending.
    void showPendingNarrative(const Presenter& present);

    // The empty Id while none is pending.
    grelt::Id m_hangarNarrative;

private:
    EventBus::Subscription m_missionSubscription;
};

} // namespace zorva
