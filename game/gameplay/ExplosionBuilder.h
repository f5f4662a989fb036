#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"

namespace zorva {

// What an explosion should be (ExplosionManager::makeExplosion): where and
// how big, which effect, with or without its sound and its glow, and whom it
// hurts. A new request is an explosion at the origin of the manager's choice
// of effect, scale 1, with sound and without glow, hurting nobody. The
// setters return the request, so calls chain; native callers fill the
// targets, tags, radius and damage directly (scripts cannot, so a script's
// explosion never hurts).
struct ExplosionBuilder {
    // Damaged whatever their distance; when there are any, tags are not
    // searched.
    std::vector<grelt::Entity> entities;
    // Carriers of these tags strictly nearer than damageRadius are damaged.
    std::vector<grelt::Id> tags;
    float damageRadius = 0.0f;
    // Hit points taken from each target.
    float damage = 0.0f;
    glm::vec3 position{0.0f};
    // The effect asked for; the empty Id, or one the level has not loaded,
    // leaves the choice to the manager.
    grelt::Id vfxId;
    float scale = 1.0f;
    bool withSound = true;
    bool withGlow = false;

    ExplosionBuilder& setPosition(const glm::vec3& at) {
        position = at;
        return *this;
    }
    ExplosionBuilder& setScale(float uniformScale) {
        scale = uniformScale;
        return *this;
    }
    // The Id of a ".vfx" path; null asks for none.
    ExplosionBuilder& setVfxID(const char* path) {
        vfxId = path != nullptr ? grelt::Id(path) : grelt::Id();
        return *this;
    }
    ExplosionBuilder& setNoSound() {
        withSound = false;
        return *this;
    }
    ExplosionBuilder& setWithGlow() {
        withGlow = true;
        return *this;
    }
};

} // namespace zorva
