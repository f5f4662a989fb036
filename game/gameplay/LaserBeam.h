#pragma once

#include <functional>
#include <memory>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/core/NonCopyable.h"

namespace grelt {
class World;
}

namespace zorva {

// The visual of a continuous beam (a laser or the mining ray): a root entity
// with segments of textured quads running from the root along its local -Z,
// and a particle effect at the muzzle. Gameplay places and restyles it; the
// in-level visuals build it, so the simulation never includes them: create()
// asks the factory of the world's presentation (GameplayPresentation, held by
// its visual component processor), and without one there is no beam (the
// weapon then works unseen). The beam owns its entities and destroys them
// with itself. Main thread only.
class LaserBeam : public grelt::NonCopyable {
public:
    // (world, segment count, material library, material, length, width).
    using Factory = std::function<std::unique_ptr<LaserBeam>(grelt::World&, int, const grelt::Id&, const grelt::Id&,
                                                             float, float)>;

    // A new beam of that many segments covering the length, each of quads
    // of that width with the library's material; null when the world's
    // presentation has no beams.
    static std::unique_ptr<LaserBeam> create(grelt::World& world, int segmentCount, const grelt::Id& materialLib,
                                             const grelt::Id& material, float length, float width);

    virtual ~LaserBeam() = default;

    // Re-lays the segments over the new length (nothing when unchanged).
    virtual void setLength(float length) = 0;
    // The root at the origin looking along the direction, with that up
    // vector; the muzzle effect follows the origin.
    virtual void setTransform(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& up) = 0;
    // Replaces the muzzle effect by a new one of that ".vfx" path (nothing
    // when it is the current one).
    virtual void setMuzzleVfx(const grelt::Id& effect) = 0;
    // "diffuseMap" of every quad, when the texture is loaded.
    virtual void setTexture(const grelt::Id& texture) = 0;
    // The beam shader's "u_force" and "u_xTextureScale" on every quad.
    virtual void setEffectParams(float force, float xTextureScale) = 0;

    virtual grelt::Entity getRoot() const = 0;
    // The null entity until a muzzle effect is set.
    virtual grelt::Entity getMuzzle() const = 0;
    virtual float getLength() const = 0;
};

} // namespace zorva
