#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"

namespace grelt {
class World;
}

namespace zorva {

// A beam of crossed quads from a source onto a shield, with a mesh where it
// meets the shield: the drone carrier's defender drones and the Daar boss's
// charging stations feed shields this way. The beam is made by the level's
// presentation (a bare root in a world without one).
class ShieldBeam {
public:
    // Length of a beam that misses its shield.
    static constexpr float kMissLength = 50.0f;

    ShieldBeam() = default;
    // Makes the beam (one segment of length 1, white, its root's local scale
    // multiplied by rootScale) and the impact.
    ShieldBeam(grelt::World& world, grelt::Id materialLib, grelt::Id material, grelt::Id impactMesh,
               const glm::vec3& rootScale = glm::vec3(1.0f));

    // From `from` towards `to`, looking with `up`:
    // the beam reaches the first point where it enters the shield (or runs
    // kMissLength on when it misses: its impact is then hidden), and the
    // impact sits there facing out along the surface, scaled as the shield.
    // Returns the beam's length.
    float place(const glm::vec3& from, const glm::vec3& to, const glm::vec3& up, grelt::Entity shield);

    // Destroys the impact and then the beam, each with its children.
    void destroy();

    grelt::Entity getRay() const { return m_ray; }
    grelt::Entity getImpact() const { return m_impact; }

private:
    grelt::World* m_world = nullptr;
    grelt::Entity m_ray;
    grelt::Entity m_impact;
};

// A static shield around the owner: the mesh (drawn and used as the
// collision mesh of a static body of the group "obstacle_special"), its
// scale multiplied by `scale`, placed and turned as the owner is now. It is
// not attached to the owner. The mesh is a unit sphere: the player's ship,
// when it is inside as the shield goes up, is set just outside it, on the
// line from its centre, its speed kept; walled in by the mesh it would fly
// against its inside for good, its shots stopped there.
grelt::Entity spawnShield(grelt::World& world, grelt::Entity owner, grelt::Id mesh, const glm::vec3& scale);

} // namespace zorva
