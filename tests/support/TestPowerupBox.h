#pragma once

#include <string>

#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/PowerupComponentProcessor.h"
#include "tests/support/GameplayHarness.h"

namespace zorva::test {

// A box the gameplay tests drop in place of the level's entity factory (a
// higher layer): a trigger sphere of the crate mesh in "powerup", at the
// record's position, tagged and recorded as the factory does, but not tossed.
inline grelt::Entity spawnTestPowerupBox(GameplayHarness& harness, const PowerupCreationParams& params) {
    static const std::string description = R"({"components": [
        {"type": "mesh", "data": {"path": "data/meshes/crate.mesh"}},
        {"type": "physics", "data": {"mesh": "data/meshes/crate.mesh", "shape": "sphere", "mass": 1,
                                     "collisionGroup": "powerup", "noContactResponse": true,
                                     "disableDeactivation": true}}]})";
    const grelt::Entity box = harness.spawn(description, params.pos);
    harness.world().tags().add(box, params.health > 0.0f ? HEALTH_BOX_TAG : POWERUP_TAG);
    harness.processor<PowerupComponentProcessor>().add(box, params);
    return box;
}

// Drops go to spawnTestPowerupBox for as long as the harness lives.
inline void dropTestPowerupBoxes(GameplayHarness& harness) {
    harness.processor<PowerupComponentProcessor>().setDropper(
        [&harness](const PowerupCreationParams& params) { return spawnTestPowerupBox(harness, params); });
}

} // namespace zorva::test
