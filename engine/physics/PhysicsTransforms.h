#pragma once

#include <LinearMath/btTransform.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Entity.h"
#include "engine/scene/SceneGraphComponentProcessor.h"

namespace grelt {

class World;

// Conversions between scene-graph placements and Bullet transforms, shared
// by the processor and its motion states.
namespace physicstransforms {

// Rotation basis of q with s = 2 / |q|^2, so a quaternion that is not of
// unit length still gives a rotation. The zero quaternion gives the identity.
btMatrix3x3 basisFromQuaternion(const glm::quat& q);

// The world's scene graph, or null when its scene-graph slot holds none.
SceneGraphComponentProcessor* findSceneGraph(const World& world);

// The entity's scene-graph world orientation and position; the identity
// without a scene graph.
btTransform entityWorldTransform(const World& world, Entity entity);

// The body transform in the layout the scene graph reads.
BodyTransform toBodyTransform(const btTransform& transform);

// A world-space body transform re-expressed in the frame of `parent`, so
// that the scene graph, which composes parent x local, puts the entity
// exactly where the body is.
btTransform toParentFrame(const SceneGraphComponentProcessor& graph, Entity parent, const btTransform& world);

}  // namespace physicstransforms
}  // namespace grelt
