#pragma once

#include <array>

#include <glm/vec4.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"

namespace grelt {
class RenderPass;
class World;
} // namespace grelt

namespace zorva {

// The unit quad mesh every quad, ray and beam is made of.
inline constexpr const char* kQuadMesh = "data/gui/quad.mesh";

// Gives the entity the unit quad mesh and, when the library is loaded and
// holds the material, a copy of that material on every part; otherwise the
// quad keeps the mesh's own material. Scripts reach it as
// "SetupQuadWithMaterial".
void setupQuadWithMaterial(grelt::World& world, grelt::Entity entity, const grelt::Id& materialLib,
                           const grelt::Id& material);

// A ray of crossed quads centred on a new root and running along its local
// Z from +length/2 to -length/2, in that many equal segments, each quad
// tinted with the colour ("material_diffuse"). Below one segment: the bare
// root. The caller owns the root (and with it the quads).
grelt::Entity createQuadRay(grelt::World& world, const grelt::Id& materialLib, const grelt::Id& material,
                            const glm::vec4& colour, int partsCount, float length);

// The three quads of one segment of a ray or a beam, children of the root:
// quads of the library's material turned so that their X runs along the
// root's Z, one flat and two rolled by -45 and +45 degrees about that axis,
// so the segment looks solid from every side; never culled (a segment's
// bounds are its length, not the unit quad's). The caller places and
// scales them: X is the segment's length, Y its width.
std::array<grelt::Entity, 3> addSegmentQuads(grelt::World& world, grelt::Entity root, const grelt::Id& materialLib,
                                             const grelt::Id& material);

// The first pass of the current technique of the quad's first material,
// where quads keep their shader parameters; null without a drawable
// material.
grelt::RenderPass* firstPassOf(const grelt::World& world, grelt::Entity quad);

} // namespace zorva
