#pragma once

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "game/gameplay/Visuals.h"

namespace grelt {
class World;
}

namespace zorva {

// A large ship's death as a chain of explosions over its hull: the ship
// turns to its damaged materials and flashes, then each point of its own
// frame bursts in turn, the first 0.5 to 0.8 s after the start delay and
// each further one 0.5 to 0.8 s after the one before, every one 1 to 4
// larger than the explosion scale, with one of the two large explosion
// sounds. It is the base of the transport's and the bosses' deaths: they
// construct it, add their own start effects, and inherit update or call it
// first in theirs.
//
// It ends when every explosion shown so far has burnt out, so it may end
// before its last points fire (a short effect, or none shown); without
// points it ends at once, and 3 s after its last point fired at the latest,
// so an effect that never ends cannot keep the ship from dying. It plays in
// the world it is given, which outlives it (the world's visual component
// runs it). Main thread only.
class DyingAnimation_BigShip : public HardcodedAnimation {
public:
    static constexpr float kLongestBurn = 3.0f;

    DyingAnimation_BigShip(grelt::World& world, grelt::Entity entity, const std::vector<glm::vec3>& points,
                           const std::string& effectPath, float explosionScale, float startDelay);

    bool isFinished() const override { return m_finished; }
    void update(float dt) override;

protected:
    grelt::Entity entity() const { return m_entity; }
    grelt::World& world() const { return m_world; }

private:
    struct ExplosionPoint {
        glm::vec3 position{0.0f};
        float remaining = 0.0f;
        float scale = 0.0f;
        bool fired = false;
    };

    std::vector<ExplosionPoint> m_points;
    std::vector<grelt::Entity> m_spawned;
    bool m_finished = false;
    std::string m_effectPath;
    grelt::Entity m_entity;
    grelt::World& m_world;
    // Since the last point fired; below 0 while points are still to fire.
    float m_sinceLastFired = -1.0f;
};

} // namespace zorva
