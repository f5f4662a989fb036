/*
 * Bursts a drone on EXPLODE: one explosion at its world position, then debris from its entity,
 * then onDone. The base class does all the work, and the two derived constructors only pass it an
 * effect path and debris numbers.
 */
#include "game/visuals/NpcVisualsDrone.h"

#include <utility>

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/gameplay/ExplosionManager.h"
#include "game/gameplay/IDebrisManager.h"
#include "game/gameplay/ILevelVisualEnvironment.h"
#include "game/visuals/ShipVisualsSupport.h"

namespace zorva {

// Only the pointer effectPath is kept, not the text, so it must outlive the visuals; string
// literals and null both do.
NpcVisualsDrone::NpcVisualsDrone(grelt::World& world, grelt::Entity entity, const Json::Value& component,
                                 const char* effectPath, Debris debris)
    : m_world(world),
      m_entity(entity),
      m_explosionScale(ship_visuals::number(component, "expl_scale", 0.0f)),
      m_effectPath(effectPath),
      m_debris(debris) {}

void NpcVisualsDrone::onEvent(VisualsEvent event, std::function<void()> onDone) {
    grelt::World& world = m_world;
    if (event != VisualsEvent::EXPLODE || !world.alive(m_entity)) {
        skipVisualsEvent(event, onDone);
        return;
    }
    ExplosionBuilder request;
    request.setPosition(world.sceneGraph().getWorldPosition(m_entity)).setScale(m_explosionScale);
    if (m_effectPath != nullptr) request.setVfxID(m_effectPath);
    ExplMgr(world).makeExplosion(request);
    DebrisMgr(world).spawnEntityDebris(m_entity, m_debris.scale, m_debris.speed, m_debris.spin, m_debris.lifetime);
    if (onDone) onDone();
}

// The numbers fill Debris in the order of its fields: scale 0.3, speed 0.05, spin 0.02, lifetime
// 20. Reordering the struct would silently change both drones.
NpcVisualsTurretDrone::NpcVisualsTurretDrone(grelt::World& world, grelt::Entity entity, const Json::Value& component)
    : NpcVisualsDrone(world, entity, component, nullptr, Debris{0.3f, 0.05f, 0.02f, 20.0f}) {}

NpcVisualsBoss5DefenderDrone::NpcVisualsBoss5DefenderDrone(grelt::World& world, grelt::Entity entity,
                                                           const Json::Value& component)
    : NpcVisualsDrone(world, entity, component, "data/vfx/explosions/expl_05.vfx", Debris{1.0f, 0.5f, 0.8f, 20.0f}) {}

} // namespace zorva
