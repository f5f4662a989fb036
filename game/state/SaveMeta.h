#pragma once

#include <cstdint>
#include <string>

#include <json/value.h>

#include "engine/core/Id.h"

namespace zorva {

// Where the story stands and when the game was saved: shown beside a saved
// game. The game state sets the first three when a main mission completes
// and the save time whenever it writes itself.
struct SaveMeta {
    SaveMeta() = default;
    // Reads all four keys without testing for them: a missing Id is the Id
    // of raw value 0, a missing index 0, a missing time the empty text.
    explicit SaveMeta(const Json::Value& value) { fromJson(value); }

    void fromJson(const Json::Value& value);
    Json::Value toJson() const;

    grelt::Id lastMainMissionLocationId;
    grelt::Id lastMissionId;
    std::int32_t lastMainMissionIdx = 0;
    std::string saveTimeStr;
};

} // namespace zorva
