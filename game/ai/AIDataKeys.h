#pragma once

#include "engine/core/Id.h"

// The AI data entries through which trees hand the common leaves their
// parameters (written by set-data leaves just before the leaf that reads
// them), and the ship's named data values the leaves read. An entry never
// written reads as the leaf's default.
namespace zorva::ai_keys {

inline constexpr grelt::Id MoveToPoint_toPos{"MoveToPoint_toPos"};
inline constexpr grelt::Id MoveToPoint_tooNearThreshold{"MoveToPoint_tooNearThreshold"};
inline constexpr grelt::Id MoveToPoint_thrustMult{"MoveToPoint_thrustMult"};
inline constexpr grelt::Id MoveToPoint_facingCoeff{"MoveToPoint_facingCoeff"};
inline constexpr grelt::Id ApproachToTarget_tooNearThreshold{"ApproachToTarget_tooNearThreshold"};
inline constexpr grelt::Id ApproachToTarget_thrustCoeff{"ApproachToTarget_thrustCoeff"};
inline constexpr grelt::Id ApproachToTarget_facingCoeff{"ApproachToTarget_facingCoeff"};
inline constexpr grelt::Id Wait_waitTime{"Wait_waitTime"};
inline constexpr grelt::Id AttackCurrentTarget_distWhenStartShoot{"AttackCurrentTarget_distWhenStartShoot"};
inline constexpr grelt::Id AttackCurrentTarget_shootTime{"AttackCurrentTarget_shootTime"};
inline constexpr grelt::Id AttackCurrentTarget_minShootingDist{"AttackCurrentTarget_minShootingDist"};
inline constexpr grelt::Id AttackCurrentTarget_forceSuccess{"AttackCurrentTarget_forceSuccess"};
inline constexpr grelt::Id FaceToTarget_coeff{"FaceToTarget_coeff"};
inline constexpr grelt::Id MaintainTargetUp_coeff{"MaintainTargetUp_coeff"};
inline constexpr grelt::Id DoBarrelRoll_destPos{"DoBarrelRoll_destPos"};
inline constexpr grelt::Id DoBarrelRoll_probability{"DoBarrelRoll_probability"};
inline constexpr grelt::Id DoBarrelRoll_impulseMagnZ{"DoBarrelRoll_impulseMagnZ"};
// How far a breakaway flies, drawn once per breakaway; its point and its time
// are computed from it.
inline constexpr grelt::Id tmp_breakaway_magn{"tmp_breakaway_magn"};
// The bombs the Daar boss and its elite drop in the breakaway ahead.
inline constexpr grelt::Id bombs_count{"bombs_count"};

// Script events a behaviour hears: fly on no thrust / on the ship's default
// thrust again.
inline constexpr grelt::Id AI_USE_0_THRUST{"AI_USE_0_THRUST"};
inline constexpr grelt::Id AI_USE_DEFAULT_THRUST{"AI_USE_DEFAULT_THRUST"};

// The ship's own data values ("data" component).
inline constexpr grelt::Id default_thrust{"default_thrust"};
inline constexpr grelt::Id accuracy{"accuracy"};
inline constexpr grelt::Id dotAccuracy{"dotAccuracy"};
inline constexpr grelt::Id laser_accuracy{"laser_accuracy"};
inline constexpr float kDefaultDotAccuracy = 0.98f;
inline constexpr float kDefaultLaserAccuracy = 0.5f;

} // namespace zorva::ai_keys
