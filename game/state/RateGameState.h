#pragma once

#include <cstdint>
#include <optional>

#include "game/database/ISerializable.h"

namespace zorva {

// The review prompt's record: whether it may show again, and when it last did.
class RateGameState : public ISerializable {
public:
    // "lastTimeShown" is written only once the prompt was shown.
    Json::Value toJson() const override;
    void fromJson(const Json::Value& value) override;

    bool dontShow = false;
    bool rated = false;
    std::int32_t shownCount = 0;
    // Seconds.
    std::optional<std::int64_t> lastTimeShown;
};

} // namespace zorva
