/*
 * Plays an outro that ends by time. The constructor moves the ship away, gives the world a new
 * camera and looks the target up by name. Each update turns the camera to the target, moves it
 * backwards and counts the time down, with a fade if the target is not there. Nothing is given
 * back at the end: the ship stays where it was put and the world keeps the camera.
 */
#include "game/level/EntityLookAtOutro.h"

#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Geometry.h"
#include "game/database/ScriptValue.h"
#include "game/level/CinematicSupport.h"
#include "game/level/LevelScene.h"
#include "game/visuals/LevelVisualEnvironment.h"
#include "sqrat/Object.h"

namespace zorva {

namespace {

constexpr float kShipAway = 2000.0f;

} // namespace

EntityLookAtOutro::EntityLookAtOutro(grelt::World& world, LevelScene* scene, const Sqrat::Object& outro)
    : m_world(world) {
    auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    const grelt::Entity ship = cinematic::findPlayerShip(world);
    if (scene != nullptr) {
        if (LevelVisualEnvironment* environment = scene->getVisualEnvironment()) environment->setSpaceParticlesEnabled(false);
    }
    // The ship is shifted 2000 units from where it is, in a random direction; it is neither
    // stopped nor held.
    if (world.alive(ship)) graph.setPosition(ship, graph.getWorldPosition(ship) + kShipAway * utils::randomUnitVector());
    m_length = cinematic::tableNumber(outro, "len");
    m_remaining = m_length;
    world.setCamera(std::make_shared<grelt::Camera>(cinematic::tableVector(outro, "initial_pos"), 60.0f, 1.0f, 5000.0f));
    const std::string name = cinematic::tableText(outro, "entity_name");
    m_target = name.empty() ? grelt::Entity() : graph.getByName(grelt::Id(name));
    const ScriptValue table(outro);
    // The key is looked for first, so that a table without it keeps the default of true.
    if (table.hasSlots() && table.has("use_target_up")) m_useTargetUp = table.get("use_target_up").toBool();
    m_cameraSpeed = cinematic::tableNumber(outro, "cam_vel");
}

EntityLookAtOutro::~EntityLookAtOutro() = default;

void EntityLookAtOutro::update(float dt) {
    grelt::World& world = m_world;
    // Fetched from the world each frame and not kept, so the outro steers whichever camera is set
    // at the time.
    const std::shared_ptr<grelt::Camera> camera = world.getCamera();
    if (camera == nullptr) return;
    if (m_target.isValid() && world.alive(m_target)) {
        const auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
        const glm::vec3 up = m_useTargetUp ? graph.getWorldUp(m_target) : glm::vec3(0.0f, 1.0f, 0.0f);
        camera->setOrientation(utils::createLookAt(camera->getPosition(), graph.getWorldPosition(m_target), up));
    } else if (m_fade == nullptr) {
        // Made once, in the first update that finds no living target, and lasting as long as the
        // outro still has. With "len" 8 and the target lost after 3 s, the screen takes 5 s to
        // reach black; without an "entity_name" the fade fills the whole outro.
        m_fade = std::make_unique<utils::ScreenFade>(&m_world, &utils::EaseLinear<float>, 0.0f, 1.0f, m_remaining);
    }
    // Comes after the turn, so the camera backs away along its new line of sight. At "cam_vel" 100
    // and a frame of 0.02 s it moves 2 units.
    camera->setPosition(camera->getPosition() - camera->getDir() * dt * m_cameraSpeed);
    if (m_fade != nullptr) {
        m_fade->update(dt);
        if (m_fade->isFinished()) m_completed = true;
    }
    m_remaining -= dt;
    // While the target lives there is no fade, and the time alone completes the outro.
    if (m_remaining <= 0.0f) m_completed = true;
}

} // namespace zorva
