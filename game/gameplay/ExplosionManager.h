#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/NonCopyable.h"
#include "game/gameplay/ExplosionBuilder.h"

namespace zorva {

// Every explosion of a level goes through the level's one manager, reached
// through ExplMgr() by native code and scripts: an effect, area damage, a
// sound and a glow flash as the request says. Main thread only.
class ExplosionManager : public grelt::NonCopyable {
public:
    virtual ~ExplosionManager() = default;

    // The explosion's effect entity (the null entity when none is shown).
    virtual grelt::Entity makeExplosion(const ExplosionBuilder& request) = 0;
    // A short glow flash at a world position.
    virtual void makeGlow(const glm::vec3& position) = 0;
};

// Shows and hurts nothing: the explosions of a world without a level.
class NullExplosionManager : public ExplosionManager {
public:
    grelt::Entity makeExplosion(const ExplosionBuilder&) override { return grelt::Entity(); }
    void makeGlow(const glm::vec3&) override {}
};

} // namespace zorva
