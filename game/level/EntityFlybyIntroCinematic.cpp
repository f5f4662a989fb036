/*
 * Runs an intro through three states that only move forward. The constructor takes over ship and
 * camera and starts a flyby camera that moves itself; update counts the time while flying. When
 * the time runs out or the player taps, finish gives ship and camera back and starts the fade, and
 * later updates run the fade to its end and complete the intro. The destructor gives back only
 * what finish has not.
 */
#include "game/level/EntityFlybyIntroCinematic.h"

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/level/CinematicSupport.h"
#include "game/level/FlybyCameraBoss.h"
#include "game/level/LevelScene.h"
#include "game/visuals/LevelVisualEnvironment.h"
#include "sqrat/Object.h"

namespace zorva {

namespace {

constexpr float kFadeSeconds = 0.4f;

} // namespace

EntityFlybyIntroCinematic::EntityFlybyIntroCinematic(grelt::World& world, const Sqrat::Object& intro,
                                                     LevelScene* scene)
    : m_world(world), m_scene(scene) {
    setSpaceParticles(false);
    // Read before setCamera below puts the flyby camera in its place, as this is the camera to be
    // given back.
    m_previousCamera = world.getCamera();
    m_ship = cinematic::findPlayerShip(world);
    const std::string name = cinematic::tableText(intro, "entity_name");
    m_target = name.empty() ? grelt::Entity()
                            : world.sceneGraph<grelt::SceneGraphComponentProcessor>().getByName(grelt::Id(name));
    cinematic::holdShip(world);
    const glm::vec3 pt1 = cinematic::tableVector(intro, "pt1");
    const glm::vec3 pt2 = cinematic::tableVector(intro, "pt2");
    const glm::vec3 pt3 = cinematic::tableVector(intro, "pt3");
    m_length = cinematic::tableNumber(intro, "len");
    // pt1 goes in twice, as the camera's first place and as the start of its curve, so it begins
    // on its path. Halfway in time the curve is at 0.25 * pt1 + 0.5 * pt2 + 0.25 * pt3: pt2 bends
    // the flight, pt1 and pt3 are its ends.
    world.setCamera(std::make_shared<FlybyCameraBoss>(world, m_target, m_length, pt1, pt1, pt2, pt3, 60.0f, 1.0f, 6500.0f));

    m_bars = std::make_unique<utils::CinematicBars>(world);
    m_bars->show();
    m_bars->setOnTap([this] { finish(); });
    m_bars->setTapToContinue(true);
}

EntityFlybyIntroCinematic::~EntityFlybyIntroCinematic() {
    // Cut short, the player still gets the ship and the follow camera back.
    if (m_state == FLYING) {
        cinematic::releaseShip(m_world);
        cinematic::handCameraBack(m_world, m_previousCamera);
    }
    // Done in every state, because finish leaves the particles off.
    setSpaceParticles(true);
}

void EntityFlybyIntroCinematic::setSpaceParticles(bool enabled) {
    if (m_scene == nullptr) return;
    if (LevelVisualEnvironment* environment = m_scene->getVisualEnvironment()) {
        environment->setSpaceParticlesEnabled(enabled);
    }
}

void EntityFlybyIntroCinematic::update(float dt) {
    m_bars->update(dt);
    // Updated before the state is tested, so the intro completes in the same frame in which the
    // fade ends.
    if (m_fade != nullptr) m_fade->update(dt);
    if (m_state == FINISHING && m_fade != nullptr && m_fade->isFinished()) m_state = COMPLETED;
    if (m_state == FLYING) {
        m_elapsed += dt;
        // With "len" missing or 0, the first update already ends the flight.
        if (m_length <= m_elapsed) finish();
    }
}

void EntityFlybyIntroCinematic::finish() {
    // A tap and the end of the time can both lead here; only the first counts, so the fade is not
    // started over.
    if (m_state != FLYING) return;
    m_state = FINISHING;
    m_fade = std::make_unique<utils::ScreenFade>(&m_world, &utils::EaseIn<float>, 1.0f, 0.0f, kFadeSeconds);
    cinematic::releaseShip(m_world);
    cinematic::handCameraBack(m_world, m_previousCamera);
    m_bars->hide();
}

} // namespace zorva
