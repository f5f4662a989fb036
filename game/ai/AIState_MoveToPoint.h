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

    // Where the ship points its nose: where its velocity has to change to
    // head straight for the point at its present speed. A heavy ship that
    // only faced the point, its thrust pulling it towards the point while
    // it still flew sideways, would be held on a circle round the point
    // like a moon; steering against its sideways drift brings it in. With
    // the ship already flying at the point, straight at the point.
    static glm::vec3 aim(const glm::vec3& toPoint, const glm::vec3& velocity);
    // The share of the thrust flown with the nose off that aim: all of it
    // within kFullThrustFacing (a cosine), none with the aim abeam or
    // behind, so the ship does not push itself further off its course while
    // it turns.
    static constexpr float kFullThrustFacing = 0.5f;
    // Below this (units per second) the velocity needs no correcting.
    static constexpr float kSteadyCourse = 0.5f;
    static float thrustFactor(const glm::vec3& direction, const glm::vec3& aimed);

private:
    glm::vec3 m_toPos{0.0f};
    float m_tooNearThreshold = 0.0f;
    float m_thrustMult = 0.0f;
    float m_facingCoeff = 0.0f;
};

} // namespace zorva
