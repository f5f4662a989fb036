#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"

namespace grelt {
class World;
}

namespace zorva {

class ColonialTurret;
class TurretController;

// The gun turrets mounted on a ship: its direct scene-graph children whose
// "native_code" controller is a "TurretController", found once, in child
// order. Only the turrets' entities are kept; each call looks the controller
// up again, since a turret's entity may go at any time (its parent, a
// script, the battle mode). Main thread only.
class MountedTurrets {
public:
    // Replaces the list with the turrets among the ship's children.
    void find(grelt::World& world, grelt::Entity ship);

    // Limits from the child's "turret_rotation_limits" (degrees, default
    // -10 and 10) and hit points from its "turret_hp" (default 1); a value of
    // the wrong kind keeps its default, with one report. A turret whose
    // controller has not been initialised yet is left as it is.
    void configure() const;
    // Adds the tag to each turret's health entity (the one whose health
    // decides whether the turret lives).
    void addTag(grelt::Id tag) const;
    // The target every turret that still has its gun aims at; the null
    // entity makes them hold fire.
    void setTarget(grelt::Entity target) const;

    // Takes the lost turrets out of the list and returns their entities in
    // list order. A turret is lost when its entity is gone, its controller
    // is gone or is not a turret controller, its initialised controller has
    // no turret, or its turret's health has run out.
    std::vector<grelt::Entity> takeLost();

    std::size_t size() const { return m_entities.size(); }
    bool empty() const { return m_entities.empty(); }
    const std::vector<grelt::Entity>& entities() const { return m_entities; }

    // The controller of a listed entity, or null.
    TurretController* controllerOf(grelt::Entity entity) const;

private:
    ColonialTurret* turretOf(grelt::Entity entity) const;
    bool isLost(grelt::Entity entity) const;

    grelt::World* m_world = nullptr;
    std::vector<grelt::Entity> m_entities;
};

} // namespace zorva
