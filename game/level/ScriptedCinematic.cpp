/*
 * Leaves the camera work and the decision when to end to two functions of a script table. The
 * constructor looks them up, installs a plain camera, and holds and hides the ship; the destructor
 * reverses this.
 */
#include "game/level/ScriptedCinematic.h"

#include <cstdio>

#include "engine/scene/Camera.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/level/CinematicSupport.h"
#include "game/level/LevelScene.h"
#include "game/visuals/PlayerShipCamera.h"

namespace zorva {

namespace {

void setShipVisible(grelt::World& world, bool visible) {
    const grelt::Entity ship = cinematic::findPlayerShip(world);
    auto& meshes = world.staticMesh<grelt::StaticMeshComponentProcessor>();
    if (world.alive(ship) && meshes.has(ship)) meshes.setVisible(ship, visible);
}

} // namespace

ScriptedCinematic::ScriptedCinematic(grelt::World& world, const Sqrat::Object& table, LevelScene* scene)
    : m_world(world),
      m_table(table),
      m_onUpdate(table, "onUpdate"),
      m_isCompleted(table, "isCompleted"),
      m_scene(scene) {
    const std::shared_ptr<grelt::Camera> current = world.getCamera();
    // Only the position is taken over from the current camera; the script has to set any
    // orientation it wants.
    world.setCamera(std::make_shared<grelt::Camera>(current != nullptr ? current->getPosition() : glm::vec3(0.0f), 60.0f,
                                                    1.0f, 6500.0f));
    cinematic::holdShip(world);
    setShipVisible(world, false);
}

ScriptedCinematic::~ScriptedCinematic() {
    grelt::World& world = m_world;
    // The camera given back is the scene's player camera, not the one replaced in the constructor.
    // Without a scene or player camera the plain one stays.
    if (m_scene != nullptr && m_scene->getPlayerCamera() != nullptr) world.setCamera(m_scene->getPlayerCamera());
    setShipVisible(world, true);
    cinematic::releaseShip(world);
}

void ScriptedCinematic::update(float dt) {
    m_update.call(m_onUpdate, dt);
}

bool ScriptedCinematic::isCompleted() const {
    // A missing function and an answer that is not a bool, such as the number 0, both end the
    // cinematic, so such a script cannot hold up the level.
    if (!m_isCompleted.IsNull()) {
        const Sqrat::SharedPtr<Sqrat::Object> answer = m_isCompleted.Evaluate<Sqrat::Object>();
        if (answer && answer->GetType() == OT_BOOL) return answer->Cast<bool>();
    }
    std::fprintf(stderr, "zorva: script error: a scripted cinematic's isCompleted gave no true or false; it ends\n");
    return true;
}

} // namespace zorva
