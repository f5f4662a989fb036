#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"

namespace zorva {

// What an explosion should be: where, how big, which effect, with or
// without its sound and glow, and whom it hurts within which radius. A new
// builder is an explosion at the origin with the manager's choice of
// effect, scale 1, with sound and without glow, hurting nobody. The setters
// return the builder, so a call chains them.
struct ExplosionBuilder {
    std::vector<grelt::Entity> targets;
    std::vector<grelt::Id> targetTags;
    float damageRadius = 0.0f;
    float damage = 0.0f;
    glm::vec3 position{0.0f};
    // The empty Id: the manager picks one of its effects.
    grelt::Id effect;
    float scale = 1.0f;
    bool sound = true;
    bool glow = false;

    ExplosionBuilder& setPosition(const glm::vec3& p) {
        position = p;
        return *this;
    }
    ExplosionBuilder& setScale(float s) {
        scale = s;
        return *this;
    }
    ExplosionBuilder& setEffect(grelt::Id e) {
        effect = e;
        return *this;
    }
    ExplosionBuilder& setNoSound() {
        sound = false;
        return *this;
    }
    ExplosionBuilder& setWithGlow() {
        glow = true;
        return *this;
    }
};

} // namespace zorva
