/*
 * Lays out a camera flight relative to the ship and then only counts down. The constructor holds
 * the ship, reads its axes and makes a camera that moves itself, which leaves update just the bars
 * and the time. Completion by itself gives nothing back; the destructor does that.
 */
#include "game/level/FlyThruIntroCinematic.h"

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/level/CinematicSupport.h"
#include "game/level/FlybyCameraLookAtPoint.h"
#include "game/level/LevelScene.h"
#include "game/visuals/PlayerShipCamera.h"

namespace zorva {

FlyThruIntroCinematic::FlyThruIntroCinematic(grelt::World& world, LevelScene* scene) : m_world(world) {
    if (scene != nullptr) m_shipCamera = scene->getPlayerCamera();
    m_ship = cinematic::findPlayerShip(world);
    cinematic::holdShip(world);
    const auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    const bool alive = world.alive(m_ship);
    // Place and axes are read once, so the path does not follow a ship that moves later. Without a
    // living ship, the path is laid as for one at the origin facing down -z.
    const glm::vec3 p = alive ? graph.getWorldPosition(m_ship) : glm::vec3(0.0f);
    const glm::vec3 d = alive ? graph.getWorldDirection(m_ship) : glm::vec3(0.0f, 0.0f, -1.0f);
    const glm::vec3 r = alive ? graph.getWorldRight(m_ship) : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 u = alive ? graph.getWorldUp(m_ship) : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 c = m_shipCamera != nullptr ? m_shipCamera->getUp() : glm::vec3(0.0f, 1.0f, 0.0f);
    // For a ship at the origin with those default axes and no ship camera, the flight starts at
    // (-40, 50, -300), bends towards (-100, 5, -200) and ends at (0, 1, 0), just above the ship.
    world.setCamera(std::make_shared<FlybyCameraLookAtPoint>(world, glm::vec3(0.0f), kSeconds, p + 300.0f * d - 40.0f * r + 50.0f * u,
                                                             p + 200.0f * d - 100.0f * r + 5.0f * u, p + c, 60.0f, 1.0f,
                                                             6500.0f));
    m_bars = std::make_unique<utils::CinematicBars>(world);
    m_bars->setOnTap([] {});
    m_bars->show();
    m_bars->setTapToContinue(false);
}

FlyThruIntroCinematic::~FlyThruIntroCinematic() {
    cinematic::handCameraBack(m_world, m_shipCamera);
    cinematic::releaseShip(m_world);
}

void FlyThruIntroCinematic::update(float dt) {
    m_bars->update(dt);
    m_remaining -= dt;
}

} // namespace zorva
