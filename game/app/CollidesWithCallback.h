#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

namespace zorva::utils {

// Answers whether a pair contact test found any contact point. The base's
// pair filter stays: the two proxies' groups and masks must accept each
// other both ways before a point is reported.
struct CollidesWithCallback : public btCollisionWorld::ContactResultCallback {
    bool collided = false;

    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*,
                             int, int) override {
        collided = true;
        return 0;
    }
};

} // namespace zorva::utils
