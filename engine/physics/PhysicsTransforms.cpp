/*
 * Carries placements both ways between the scene graph and Bullet. Going in, an entity's world
 * orientation and position become a btTransform; coming back, a body's transform is either laid
 * out as a BodyTransform or re-expressed under a parent. Rotations built from quaternions pass
 * through basisFromQuaternion, so their length does not matter.
 */
#include "engine/physics/PhysicsTransforms.h"

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "engine/scene/SceneMath.h"
#include "engine/world/World.h"

namespace grelt::physicstransforms {

btMatrix3x3 basisFromQuaternion(const glm::quat& q) {
    const float norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negated comparison so that a NaN norm also takes the identity.
    if (!(norm > 0.0f)) {
        return btMatrix3x3::getIdentity();
    }
    // The norm is the squared length, so the factor 2 / norm cancels any scale. With w = z = 1 and
    // x = y = 0, norm is 2 and s is 1, giving the rows (0, -1, 0), (1, 0, 0), (0, 0, 1): a quarter
    // turn about z.
    const float s = 2.0f / norm;
    const float xs = q.x * s, ys = q.y * s, zs = q.z * s;
    const float wx = q.w * xs, wy = q.w * ys, wz = q.w * zs;
    const float xx = q.x * xs, xy = q.x * ys, xz = q.x * zs;
    const float yy = q.y * ys, yz = q.y * zs, zz = q.z * zs;
    return btMatrix3x3(1.0f - (yy + zz), xy - wz, xz + wy,
                       xy + wz, 1.0f - (xx + zz), yz - wx,
                       xz - wy, yz + wx, 1.0f - (xx + yy));
}

SceneGraphComponentProcessor* findSceneGraph(const World& world) {
    // The cast also gives null when the slot holds a processor of another type.
    return dynamic_cast<SceneGraphComponentProcessor*>(world.builtin(BuiltinProcessor::SceneGraph));
}

btTransform entityWorldTransform(const World& world, Entity entity) {
    const SceneGraphComponentProcessor* graph = findSceneGraph(world);
    if (graph == nullptr) {
        return btTransform::getIdentity();
    }
    const glm::vec3 position = graph->getWorldPosition(entity);
    return btTransform(basisFromQuaternion(graph->getWorldOrientation(entity)),
                       btVector3(position.x, position.y, position.z));
}

BodyTransform toBodyTransform(const btTransform& transform) {
    BodyTransform body{};
    const btMatrix3x3& basis = transform.getBasis();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            body.basis[row][column] = basis[row][column];
        }
        // The fourth column and the origin's fourth component are padding, set to 0 to give them a
        // defined value.
        body.basis[row][3] = 0.0f;
    }
    const btVector3& origin = transform.getOrigin();
    body.origin[0] = origin.x();
    body.origin[1] = origin.y();
    body.origin[2] = origin.z();
    body.origin[3] = 0.0f;
    return body;
}

btTransform toParentFrame(const SceneGraphComponentProcessor& graph, Entity parent, const btTransform& world) {
    const Transform parentWorld = graph.getWorldTransformRecord(parent);
    const btVector3& origin = world.getOrigin();
    // The position goes through the inverse of the parent's full matrix, which must be invertible.
    // With an unrotated, unscaled parent at (10, 0, 0), a body at (12, 0, 0) gets the local
    // position (2, 0, 0).
    const glm::vec4 local = glm::inverse(parentWorld.combined) * glm::vec4(origin.x(), origin.y(), origin.z(), 1.0f);

    const btQuaternion rotation = world.getRotation();
    // glm's quaternion constructor takes w first, while Bullet's order is x, y, z, w.
    const glm::quat body(rotation.w(), rotation.x(), rotation.y(), rotation.z());
    const glm::quat& p = parentWorld.orientation;
    const float norm = p.x * p.x + p.y * p.y + p.z * p.z + p.w * p.w;
    // The inverse of the parent's rotation, so that parent x local = body.
    glm::quat inverse = norm > 0.0f ? glm::quat(p.w / norm, -p.x / norm, -p.y / norm, -p.z / norm)
                                    : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    const glm::quat localRotation = scenemath::multiply(inverse, body);
    return btTransform(basisFromQuaternion(localRotation), btVector3(local.x, local.y, local.z));
}

}  // namespace grelt::physicstransforms
