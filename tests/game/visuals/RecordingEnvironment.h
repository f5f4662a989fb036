/*
 * Plays both the level's visual environment and its explosion manager, so a request made through
 * explosionManager() comes back to the same object and is stored with the harness's current frame.
 * Debris goes to a null manager and glows are dropped.
 */
#pragma once

#include <vector>

#include "engine/core/Entity.h"
#include "game/gameplay/ExplosionBuilder.h"
#include "game/gameplay/ExplosionManager.h"
#include "game/gameplay/IDebrisManager.h"
#include "game/gameplay/ILevelVisualEnvironment.h"
#include "tests/support/GameplayHarness.h"

namespace zorva::test {

// An environment whose explosions are written down with the frame they
// came in.
class RecordingEnvironment final : public ILevelVisualEnvironment, public ExplosionManager {
public:
    explicit RecordingEnvironment(const GameplayHarness& harness) : m_harness(harness) {}
    IDebrisManager& debrisManager() override { return m_debris; }
    ExplosionManager& explosionManager() override { return *this; }
    grelt::Entity makeExplosion(const ExplosionBuilder& request) override {
        // Both vectors grow together, so explosions[i] was asked for in frames[i].
        explosions.push_back(request);
        frames.push_back(m_harness.frame());
        return grelt::Entity();
    }
    void makeGlow(const glm::vec3&) override {}

    std::vector<ExplosionBuilder> explosions;
    std::vector<int> frames;

private:
    // Held by reference: the harness must outlive this object.
    const GameplayHarness& m_harness;
    NullDebrisManager m_debris;
};

} // namespace zorva::test
