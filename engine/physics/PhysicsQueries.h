#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"

class btCollisionObject;
class btCollisionWorld;
class btDispatcher;

// Reading the physics world back in terms of entities: the processor puts
// every body's entity handle into its user index.
namespace grelt {

// The entity of a body the physics processor holds; the null entity for no
// object or an object that carries none (Bullet's default user index -1).
Entity entityOfCollisionObject(const btCollisionObject* object);

struct PhysicsRayHit {
    Entity entity;
    const btCollisionObject* object = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    // Along the ray, 0 at `from` and 1 at `to`.
    float fraction = 1.0f;
};

// The closest object the ray from `from` to `to` meets among those whose
// filter accepts `group` and `mask`; nothing when it meets none.
std::optional<PhysicsRayHit> rayTestClosest(const btCollisionWorld& world, const glm::vec3& from,
                                            const glm::vec3& to, int group = -1, int mask = -1);

struct PhysicsContact {
    Entity entityA;
    Entity entityB;
    const btCollisionObject* objectA = nullptr;
    const btCollisionObject* objectB = nullptr;
    glm::vec3 pointOnA{0.0f};
    glm::vec3 pointOnB{0.0f};
    glm::vec3 normalOnB{0.0f};
    // Negative when the two overlap.
    float distance = 0.0f;
    float appliedImpulse = 0.0f;
};

// Every contact point the last step left in the dispatcher's manifolds.
void forEachContact(btDispatcher& dispatcher, const std::function<void(const PhysicsContact&)>& visit);

// The contacts of one object with everything its filter accepts, found now
// rather than at the last step (Bullet's contact test).
std::vector<PhysicsContact> contactTest(btCollisionWorld& world, btCollisionObject& object);

}  // namespace grelt
