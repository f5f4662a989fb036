#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/core/Id.h"
#include "game/database/ISerializable.h"

namespace zorva {

// One-shot progress flags and counters of several screens and game modes.
// Each field is saved under its own name (no "m_" prefix).
class PlayerProgressState : public ISerializable {
public:
    Json::Value toJson() const override;
    // Collections are emptied and refilled; a scalar changes only when its
    // key is present.
    void fromJson(const Json::Value& value) override;

    std::int32_t latestShownWhatsNewId = 0;
    // Location bonuses already given, and those waiting to be shown in order.
    std::unordered_set<std::int32_t> bonusesGiven;
    std::vector<std::int32_t> bonusQueue;
    bool didDied = false;
    std::int32_t miningCount = 0;
    std::unordered_set<grelt::Id> givenPredefinedMiningResources;
    bool introShown = false;
    bool freehuntInfoPopupShown = false;
    std::int32_t freehuntStartedCount = 0;
    bool playerPurchasedExclusiveShip = false;
    bool gamepadTutorialActionShown = false;
    // The one-time reset of tilt calibration and sensitivity has been done.
    bool controlsV2introduced = false;
    bool usedNewMiningSystem = false;
    std::unordered_set<grelt::Id> shownForcedMainMenuLocations;
    // The story dialogues told before a mission that the player has seen:
    // a mission tried again goes straight to its details.
    std::unordered_set<grelt::Id> shownMissionDialogues;
};

} // namespace zorva
