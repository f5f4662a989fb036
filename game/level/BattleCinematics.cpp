#include "game/level/BattleCinematics.h"

namespace zorva {

const BattleCinematics& BattleCinematics::standard() {
    // The battle intros and outros join here; a type without one plays
    // nothing and the mission moves straight on.
    static const BattleCinematics set;
    return set;
}

} // namespace zorva
