#pragma once

#include <glm/vec3.hpp>

#include "game/ai/tree/BrainTree.h"

namespace zorva {

// Flies to the point "MoveToPoint_toPos" at "MoveToPoint_thrustMult" times
// the cruising thrust, turning with "MoveToPoint_facingCoeff", until it is
// nearer than "MoveToPoint_tooNearThreshold". Finishing stops the engine;
// being aborted does not.
class AIState_MoveToPoint final : public BrainTree::Leaf {
public:
    Status update() override;
    void initialize() override;
    void terminate(Status status) override;

    // How the ship would fly at the point: what it turns its nose towards
    // (from its position), the share of its thrust it flies with, and
    // whether its velocity carries it round the point rather than in.
    struct Steering {
        glm::vec3 toFace{0.0f};
        float thrust = 1.0f;
        bool rounding = false;
    };
    // Straight at the point with all its thrust while its velocity closes
    // on the point (within kClosingCosine). A heavy ship at full speed that
    // comes round with the point off its nose only circles it, held on the
    // circle by its own thrust towards the point like a moon; so, once its
    // velocity has carried it round rather than in for kRoundingSeconds
    // within kNearThresholds arrival distances of the point (a nimble ship
    // has turned in by then, and one far off has room to: both fly as they
    // always did), it aims
    // where the velocity has to change to head for the point, and thrusts
    // only as its nose comes onto that aim (all of it within
    // kFullThrustFacing, a cosine, none with the aim abeam or behind).
    static Steering steer(const glm::vec3& toPoint, const glm::vec3& velocity, const glm::vec3& direction);
    static constexpr float kClosingCosine = 0.5f;
    static constexpr float kRoundingSeconds = 3.0f;
    static constexpr float kNearThresholds = 3.0f;
    static constexpr float kFullThrustFacing = 0.5f;
    // Below this speed (units per second) there is no drift to speak of.
    static constexpr float kSteadyCourse = 0.5f;

private:
    glm::vec3 m_toPos{0.0f};
    float m_tooNearThreshold = 0.0f;
    float m_thrustMult = 0.0f;
    float m_facingCoeff = 0.0f;
    float m_roundingSeconds = 0.0f;
};

} // namespace zorva
