#pragma once

#include "game/level/MissionCinematic.h"

namespace zorva {

// The outro a mission script asks for when it wants none: completed at once,
// so the level ends it (and runs its callback) in the first frame.
class NullOutro : public MissionCinematic {
public:
    void update(float) override {}
    bool isCompleted() const override { return true; }
};

} // namespace zorva
