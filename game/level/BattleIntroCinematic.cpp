/*
 * Stages the arrival of the player's ship. The constructor holds and hides the ship, queues the
 * timed steps, starts the flyby camera and shows the bars; update then drives the bars, the steps
 * and the slide of the warp effect. The last step sets m_completed, and skip takes a short cut to
 * the same flag. The destructor gives back camera and ship and clears the effects, whichever way
 * the intro ended.
 */
#include "game/level/BattleIntroCinematic.h"

#include "engine/core/Random.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GameSounds.h"
#include "game/gameplay/ExplosionManager.h"
#include "game/gameplay/ILevelVisualEnvironment.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/level/CinematicSupport.h"
#include "game/level/FlybyCameraPlayer.h"
#include "game/level/LevelScene.h"
#include "game/visuals/PlayerShipCamera.h"
#include "sqrat/Object.h"

namespace zorva {

namespace {

// Does nothing for a ship that is gone or has no movement component, so the steps can call it
// without checks of their own.
void setThrust(grelt::World& world, grelt::Entity ship, float thrust) {
    auto* movement = world.findProcessor<ShipMovementComponentProcessor>();
    if (movement != nullptr && movement->has(ship)) movement->setThrust(ship, thrust);
}

} // namespace

grelt::SceneGraphComponentProcessor& BattleIntroCinematic::graph() {
    return m_world.sceneGraph<grelt::SceneGraphComponentProcessor>();
}

BattleIntroCinematic::BattleIntroCinematic(grelt::World& world, const Sqrat::Object& intro, LevelScene* scene)
    : BattleIntroCinematic(world, cinematic::tableText(intro, "from"), scene) {}

BattleIntroCinematic::BattleIntroCinematic(grelt::World& world, const std::string& from, LevelScene* scene)
    : m_world(world) {
    grelt::World& w = m_world;
    if (scene != nullptr) m_shipCamera = scene->getPlayerCamera();
    m_ship = cinematic::findPlayerShip(w);
    cinematic::holdShip(w);
    // Without a living ship the intro still plays, around the world's origin and with the default
    // axes chosen further down.
    const bool alive = w.alive(m_ship);
    const glm::vec3 p = alive ? graph().getWorldPosition(m_ship) : glm::vec3(0.0f);
    auto& vfx = w.vfx<grelt::ParticleSystemComponentProcessor>();
    m_warmup = w.spawn();
    vfx.addWithResource(m_warmup, grelt::Id(kWarmupEffect));
    graph().setPosition(m_warmup, p);
    m_warp = w.spawn();
    setPlayerVisible(false);
    GameSounds::playSound3D("event:/Gameplay/warp_1", p);

    // Each delay counts from the step before, so the steps fall at 0.5, 1.0, 1.5, 2.5, 2.8 and 3.2
    // s. They capture this and one uses m_bars, which is created only at the end of the
    // constructor, so none may run before update.
    m_steps.add(0.5f, [this] {
        m_world.vfx<grelt::ParticleSystemComponentProcessor>().addWithResource(m_warp, grelt::Id(kWarpEffect));
        if (m_world.alive(m_ship)) graph().attachChild(m_ship, m_warp);
        graph().rotatePitch(m_warp, 90.0f);
    });
    m_steps.add(0.5f, [this] {
        setPlayerVisible(true);
        setThrust(m_world, m_ship, 150.0f);
        if (m_world.alive(m_ship)) ExplMgr(m_world).makeGlow(graph().getWorldPosition(m_ship));
    });
    m_steps.add(0.5f, [this] { setThrust(m_world, m_ship, 0.0f); });
    m_steps.add(1.0f, [this] { m_bars->hide(); });
    // The destructor restores the camera too, which covers an intro skipped before this step.
    m_steps.add(0.3f, [this] {
        if (m_shipCamera == nullptr) return;
        m_shipCamera->setFlybyMode(true);
        cinematic::handCameraBack(m_world, m_shipCamera);
    });
    m_steps.add(0.4f, [this] { m_completed = true; });

    const glm::vec3 d = alive ? graph().getWorldDirection(m_ship) : glm::vec3(0.0f, 0.0f, -1.0f);
    const glm::vec3 r = alive ? graph().getWorldRight(m_ship) : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 u = alive ? graph().getWorldUp(m_ship) : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 c = m_shipCamera != nullptr ? m_shipCamera->getUp() : glm::vec3(0.0f, 1.0f, 0.0f);
    glm::vec3 p0(0.0f), p1(0.0f), p2(0.0f);
    // For a ship at the origin facing -Z, "left" with k = 2.5 gives p0 = (0, 2.5, 4), p1 = (0, 0,
    // -1) and p2 = (0, 0, 0). The small random range varies the height a little from one intro to
    // the next. Another value of from leaves the three points at zero.
    if (from == "left") {
        const float k = grelt::utils::randFloatRange(2.5f, 2.65f);
        p0 = p - 4.0f * d + k * u;
        p1 = p + d;
        p2 = p;
    } else if (from == "right") {
        const float k = grelt::utils::randFloatRange(1.5f, 1.65f);
        p0 = p + 4.0f * d + 4.0f * r + k * u;
        p1 = p + r;
        p2 = p0 - c;
    } else if (from == "back") {
        const float k = grelt::utils::randFloatRange(3.5f, 3.65f);
        p0 = p + 4.0f * d - 4.0f * r + k * u;
        p1 = p + 2.0f * r;
        p2 = p0 + 2.0f * c;
    }
    // The flyby camera receives a bare pointer to the follow camera; the shared m_shipCamera keeps
    // that one alive as long as the intro lives.
    w.setCamera(std::make_shared<FlybyCameraPlayer>(w, m_shipCamera.get(), kWarpSeconds, p0, p1, p2, 60.0f, 1.0f, 6500.0f));

    m_bars = std::make_unique<utils::CinematicBars>(w);
    m_bars->setOnTap([this] { skip(); });
    m_bars->setTapToContinue(true);
    m_bars->show();
}

BattleIntroCinematic::~BattleIntroCinematic() {
    grelt::World& w = m_world;
    if (m_shipCamera != nullptr) {
        m_shipCamera->setFlybyMode(false);
        w.setCamera(m_shipCamera);
    }
    // The effect becomes a child of the ship during the intro and may be gone already, hence the
    // check.
    if (w.alive(m_warp)) w.destroyWithChildren(m_warp);
    if (w.alive(m_warmup)) w.destroyWithChildren(m_warmup);
    cinematic::releaseShip(w);
}

void BattleIntroCinematic::update(float dt) {
    m_bars->update(dt);
    m_steps.update(dt);
    if (m_world.alive(m_warp)) {
        // Starts from zero each frame so that the shifts do not add up. The offset is the time
        // left: -3.4 on the first frame, -2.4 after one second.
        graph().setPosition(m_warp, glm::vec3(0.0f));
        graph().translate(m_warp, glm::vec3(0.0f, 0.0f, -m_warpCountdown));
    }
    m_warpCountdown -= dt;
}

void BattleIntroCinematic::skip() {
    // Dropping the queue keeps later steps from acting after the skip. The ship must then be shown
    // here, as the step that reveals it may not have run.
    m_steps = TimedStepList();
    setPlayerVisible(true);
    if (m_world.alive(m_ship)) GameSounds::playSound3D("event:/Gameplay/battle_intro_noise", graph().getWorldPosition(m_ship));
    m_completed = true;
}

void BattleIntroCinematic::setPlayerVisible(bool visible) {
    grelt::World& w = m_world;
    if (!w.alive(m_ship)) return;
    auto& meshes = w.staticMesh<grelt::StaticMeshComponentProcessor>();
    if (meshes.has(m_ship)) meshes.setVisible(m_ship, visible);
    auto& vfx = w.vfx<grelt::ParticleSystemComponentProcessor>();
    // The ship's effects are entities of their own, so hiding the mesh alone would leave them in
    // view. Children without a particle effect are not touched.
    for (grelt::Entity child : graph().getChildren(m_ship)) {
        if (vfx.has(child)) vfx.setVisible(child, visible);
    }
}

} // namespace zorva
