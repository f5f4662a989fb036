#pragma once

#include <functional>
#include <optional>

#include <glm/vec2.hpp>

#include "game/ai/tree/AIBuilderNode.h"

namespace zorva {

class AIAgentState;

// The pass at a target that the fighters and most bosses fly: an attack run
// (close in on the target and shoot while in range) and the breakaway after
// it (off to a point some way out, then round again). These write the AI
// data the common leaves of both halves read, in this order, into the
// behaviour's sequence; the behaviour adds its own leaves around them. Drawn
// values are drawn anew on every pass, in the order written.

// The attack run's data: AttackCurrentTarget_distWhenStartShoot,
// _shootTime, _minShootingDist, ApproachToTarget_tooNearThreshold, its
// thrust coefficient (full cruising thrust 30 to 40 units from the target,
// more beyond, less nearer) and its facing coefficient, then
// MaintainTargetUp_coeff when there is one.
struct AttackRunSettings {
    std::function<float()> distWhenShoot;
    std::function<float()> shootTime;
    float minShootingDist = 0.0f;
    float approachTooNear = 0.0f;
    float approachFacing = 0.0f;
    std::optional<float> maintainUp;
};
void addAttackRunData(AIBuilderNode& sequence, const AttackRunSettings& settings);

// The breakaway's data: its magnitude (tmp_breakaway_magn, from the range),
// MoveToPoint_tooNearThreshold, _thrustMult, _facingCoeff, the point (the
// magnitude away from the ship: on average ahead of it, up to twice as far,
// or in any direction) and Wait_waitTime, the time to fly there at the
// present speed, at most `longestWait` (`waitAtRest` for a ship at rest).
struct BreakawaySettings {
    enum class Heading { AHEAD, ANY };
    glm::vec2 magnitude{0.0f};
    float tooNear = 0.0f;
    float thrustMult = 0.0f;
    float facing = 0.0f;
    Heading heading = Heading::AHEAD;
    float longestWait = 0.0f;
    float waitAtRest = 0.0f;
};
// The state is the agent's; it outlives the tree.
void addBreakawayData(AIBuilderNode& sequence, AIAgentState& state, const BreakawaySettings& settings);

// A value drawn anew from the range each time.
std::function<float()> drawFrom(const glm::vec2& range);

} // namespace zorva
