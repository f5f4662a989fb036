/*
 * Appends nodes to a behaviour's sequence that write the tuning data for an attack run or the
 * breakaway after it. Plain settings go in as fixed values, the others as functions that read the
 * agent's state or draw a random number.
 */
#include "game/ai/AttackRun.h"

#include <glm/vec3.hpp>

#include "engine/core/Random.h"
#include "game/ai/AIDataKeys.h"
#include "game/ai/AiParamReader.h"
#include "game/app/Geometry.h"
#include "game/gameplay/AIAgentState.h"

namespace zorva {

// The range is captured by value, so the function stays good after the settings it came from are
// gone.
std::function<float()> drawFrom(const glm::vec2& range) {
    return [range] { return grelt::utils::randFloatRange(range.x, range.y); };
}

void addAttackRunData(AIBuilderNode& sequence, const AttackRunSettings& s) {
    // The thrust coefficient drawn here lies between 1/40 = 0.025 and 1/30, about 0.033.
    sequence.addChildren({
        AISetData<float>("AttackCurrentTarget_distWhenStartShoot", s.distWhenShoot),
        AISetData<float>("AttackCurrentTarget_shootTime", s.shootTime),
        AISetData<float>("AttackCurrentTarget_minShootingDist", s.minShootingDist),
        AISetData<float>("ApproachToTarget_tooNearThreshold", s.approachTooNear),
        AISetData<float>("ApproachToTarget_thrustCoeff", [] { return 1.0f / grelt::utils::randFloatRange(30.0f, 40.0f); }),
        AISetData<float>("ApproachToTarget_facingCoeff", s.approachFacing),
    });
    if (s.maintainUp) sequence.addChild(AISetData<float>("MaintainTargetUp_coeff", *s.maintainUp));
}

void addBreakawayData(AIBuilderNode& sequence, AIAgentState& state, const BreakawaySettings& s) {
    // The magnitude goes first: the target point and the waiting time below read it back from the
    // state.
    const bool ahead = s.heading == BreakawaySettings::Heading::AHEAD;
    sequence.addChildren({
        AISetData<float>("tmp_breakaway_magn", drawFrom(s.magnitude)),
        AISetData<float>("MoveToPoint_tooNearThreshold", s.tooNear),
        AISetData<float>("MoveToPoint_thrustMult", s.thrustMult),
        AISetData<float>("MoveToPoint_facingCoeff", s.facing),
        AISetData<glm::vec3>("MoveToPoint_toPos",
                             [&state, ahead] {
                                 const float m = state.getFloat(ai_keys::tmp_breakaway_magn, 0.0f);
                                 // With a unit direction the sum is 0 to 2 long, so magnitude 50
                                 // gives a point 0 to 100 away.
                                 const glm::vec3 away = ahead ? state.direction + utils::randomUnitVector()
                                                              : utils::randomUnitVector();
                                 return state.position + m * away;
                             }),
        AISetData<float>("Wait_waitTime",
                         [&state, longest = s.longestWait, atRest = s.waitAtRest] {
                             // Reckoned from the magnitude, not from the distance to the drawn
                             // point: 60 at speed 20 is 3 seconds, unless the longest wait is
                             // shorter.
                             return flightTime(state.getFloat(ai_keys::tmp_breakaway_magn, 0.0f), state.velocity,
                                               longest, atRest);
                         }),
    });
}

} // namespace zorva
