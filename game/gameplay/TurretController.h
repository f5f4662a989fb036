#pragma once

#include <memory>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "game/app/IEntityController.h"

class btHingeConstraint;
class btRigidBody;

namespace grelt {
class World;
}

namespace zorva {

class ColonialTurret;

// The turret's anchor on its carrier: an invisible kinematic body that
// follows the carrier entity, hinged to the turret's rack.
struct TurretMount {
    TurretMount(grelt::World& world, grelt::Entity carrier, btRigidBody* rackBody, const glm::vec3& axis,
                const glm::vec3& pivot);
    // The hinge leaves the physics world, then the anchor goes.
    ~TurretMount();
    TurretMount(const TurretMount&) = delete;
    TurretMount& operator=(const TurretMount&) = delete;

    grelt::World& world;
    grelt::Entity anchor;
    // Null when the rack or the anchor has no body.
    std::unique_ptr<btHingeConstraint> hinge;
};

// The "native_code" controller "TurretController": puts a ColonialTurret on
// its entity and hinges the turret's rack to it, so the turret rides along
// with whatever carries the entity. Its data:
//   {"turret_data": "<description file>", "turret_axis": [x, y, z], "turret_pivot": [x, y, z]}
// "turret_data" is required: without it (or when it is not a text) the
// controller stays without a turret. The axis and pivot default to
// (1, 0, 0). The mount hinge has no limits until setRotationLimits.
class TurretController final : public IEntityController {
public:
    static inline const RObject::TypeInfoOf<TurretController> MyTypeInfo{"TurretController"};

    TurretController();
    ~TurretController() override;

    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
    void init(grelt::World* world, grelt::Entity entity, const Json::Value& data) override;
    // The anchor follows the entity, then the turret's brain runs with the
    // same frame time.
    void onUpdate(float dt) override;
    void onDestroying() override {}

    // Null without a turret.
    ColonialTurret* getTurret() const { return m_turret.get(); }
    grelt::Entity getEntity() const { return m_entity; }
    TurretMount* getMount() const { return m_mount.get(); }
    // Degrees; limits the mount hinge's turn.
    void setRotationLimits(float lower, float upper);

private:
    // Members go in reverse order: the mount, which holds the turret's rack,
    // leaves before the turret.
    std::unique_ptr<ColonialTurret> m_turret;
    std::unique_ptr<TurretMount> m_mount;
    grelt::Entity m_entity;
};

} // namespace zorva
