/*
 * Runs one scanning probe at a time for an owner entity, as a small state machine stepped once per
 * update. A launch spawns a probe that is pushed along the owner's heading until its timer runs
 * out; it then bursts into glows and a screen-wide flash line, and after a delay one container
 * that is not yet highlighted gets the highlighted tag. The active flag is set at launch and
 * cleared when the reveal time ends, so it blocks a second launch through all three states.
 * Missing engine processors are tolerated: the steps that need them are skipped, while the timers
 * still run.
 */
#include "game/app/RigidBodies.h"
#include "game/gameplay/ScanningProbeLauncher.h"

#include "game/gameplay/EngineAccess.h"

#include <vector>

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/vec2.hpp>

#include "engine/controller/EngineController.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsComponentMotionState.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Geometry.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/ExplosionManager.h"
#include "game/gameplay/GameplayPresentation.h"
#include "game/gameplay/ILevelVisualEnvironment.h"
#include "game/gameplay/VisualComponentProcessor.h"

namespace zorva {

namespace {

constexpr float kProbeRadius = 0.1f;
constexpr float kProbeMass = 1.0f;
// With a mass of 1 this force accelerates the probe by 100 units per second squared. For a unit
// heading, the random shake of 30 to 40 can bend the path but never outweigh the forward push.
constexpr float kForwardForce = 100.0f;
constexpr float kWobbleMin = 30.0f;
constexpr float kWobbleMax = 40.0f;
// The flash line climbs half a screen height a second and goes at 1.8.
constexpr float kSweepSpeed = 0.5f;
constexpr float kSweepEnd = 1.8f;
constexpr float kFlashHeightDivisor = 15.0f;
constexpr float kFlashZ = 999.0f;
constexpr int kBurstGlows = 2;
constexpr const char* kLaunchSound = "event:/Gameplay/weapon_missile";
constexpr const char* kBurstSound = "event:/Gameplay/shield_boost";
constexpr const char* kTrailTexture = "data/textures/vfx_atlas/trails/trail_002.texture";
constexpr const char* kWarheadEffect = "data/vfx/warhead_2.vfx";
constexpr const char* kFlashTexture = "data/textures/ui/galaxy_map/grid_line2.texture";

// Zero until the engine is initialized; the flash line then has no size and does not move.
glm::vec2 screenSize() {
    grelt::EngineController& engine = grelt::svc();
    return engine.isInitialized() ? engine.getScreenSize() : glm::vec2(0.0f);
}

} // namespace

// The entity is a plain handle, so dropping a Probe does not remove it from the world; whoever
// resets the pointer must destroy the entity first. The body is never deleted here, and stays null
// without physics or when the body was not accepted.
struct ScanningProbeLauncher::Probe {
    grelt::Entity entity;
    btRigidBody* body = nullptr;
    grelt::Entity owner;
    float timer = kProbeFlightTime;
};

ScanningProbeLauncher::ScanningProbeLauncher(grelt::World& world, grelt::Entity owner) : m_world(world), m_owner(owner) {}

ScanningProbeLauncher::~ScanningProbeLauncher() {
    if (m_probe) {
        m_world.destroyWithChildren(m_probe->entity);
    }
}

grelt::Entity ScanningProbeLauncher::getProbe() const { return m_probe ? m_probe->entity : grelt::Entity(); }

// A highlighted container keeps its ordinary tag too, so the two counts compare directly: with 5
// containers, 4 highlighted allows a launch and 5 does not.
bool ScanningProbeLauncher::canLaunch() const {
    if (m_active) {
        return false;
    }
    auto* tags = builtinOf<grelt::TagComponentProcessor>(m_world, grelt::BuiltinProcessor::Tags);
    if (tags == nullptr) {
        return false;
    }
    const std::int32_t containers = tags->getCountByTag(EXPLORATION_CONTAINER_TAG);
    const std::int32_t highlighted = tags->getCountByTag(EXPLORATION_CONTAINER_HIGHLIGHTED_TAG);
    return containers != 0 && highlighted < containers;
}

bool ScanningProbeLauncher::launch() {
    if (!canLaunch()) {
        return false;
    }

    auto* sceneGraph = builtinOf<grelt::SceneGraphComponentProcessor>(m_world, grelt::BuiltinProcessor::SceneGraph);
    if (m_probe) {
        m_world.destroyWithChildren(m_probe->entity);
    }
    m_probe = std::make_unique<Probe>();
    m_probe->owner = m_owner;
    m_probe->entity = m_world.spawn();
    const glm::vec3 start = sceneGraph != nullptr ? sceneGraph->getWorldPosition(m_owner) : glm::vec3(0.0f);
    if (sceneGraph != nullptr) {
        sceneGraph->setPosition(m_probe->entity, start);
    }
    if (auto* physics = builtinOf<grelt::PhysicsComponentProcessor>(m_world, grelt::BuiltinProcessor::Physics)) {
        RigidBodySettings settings;
        settings.mass = kProbeMass;
        settings.noContactResponse = true;
        settings.alwaysActive = true;
        btRigidBody* body =
            buildRigidBody(*physics, m_probe->entity, physics->createSphereShape(kProbeRadius), settings);
        // If the body is refused the pointer stays null: the probe gets no push but still bursts
        // when its timer ends.
        if (physics->addBody(m_probe->entity, body, grelt::Id("no_collision"))) {
            m_probe->body = body;
        }
    }
    if (const GameplayPresentation& presentation = presentationOf(m_world); presentation.trails) {
        TrailsCreationParams trail;
        trail.startColor = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
        trail.endColor = glm::vec4(1.0f, 1.0f, 0.0f, 0.1f);
        trail.startWidth = 0.15f;
        trail.endWidth = 0.0f;
        trail.emitNextAtDist = 1.0f;
        trail.pointsCount = 50;
        trail.texturePath = kTrailTexture;
        presentation.trails(m_world, m_probe->entity, trail);
    }
    showEffect(m_world, m_probe->entity, grelt::Id(kWarheadEffect));

    m_active = true;
    // Without this reset, a second launch would run its whole course and highlight nothing.
    m_highlightDone = false;
    m_state = ScanState::PROBE_FLYING;
    playSound3D(m_world, kLaunchSound, start);
    return true;
}

// Each call handles one state, so a state entered here first runs on the next call. The flash line
// moves after the switch, and therefore already in the call that created it.
void ScanningProbeLauncher::update(float dt) {
    auto* sceneGraph = builtinOf<grelt::SceneGraphComponentProcessor>(m_world, grelt::BuiltinProcessor::SceneGraph);
    switch (m_state) {
        case ScanState::PROBE_FLYING:
            if (m_probe) {
                const float wobble = grelt::utils::randFloatRange(kWobbleMin, kWobbleMax);
                if (m_probe->body != nullptr && sceneGraph != nullptr) {
                    // The heading is read anew in each update, so a probe in flight keeps
                    // following the owner as it turns.
                    const glm::vec3 forward = sceneGraph->getWorldDirection(m_probe->owner) * kForwardForce;
                    const glm::vec3 shake = utils::randomUnitVector() * wobble;
                    m_probe->body->applyCentralForce(btVector3(forward.x, forward.y, forward.z));
                    m_probe->body->applyCentralForce(btVector3(shake.x, shake.y, shake.z));
                }
                m_probe->timer -= dt;
                if (m_probe->timer <= 0.0f) {
                    burst();
                }
            }
            break;
        case ScanState::SCAN_DELAY:
            m_timer -= dt;
            if (m_timer <= 0.0f) {
                // Time overshot in the delay is dropped, not carried over: at 0.01 left and a step
                // of 0.03, the reveal still gets its full length.
                m_timer = kRevealTime;
                m_state = ScanState::REVEAL;
            }
            break;
        case ScanState::REVEAL:
            // The state stays REVEAL until the next launch, so this flag is what limits a launch
            // to one highlight.
            if (!m_highlightDone) {
                highlightRandomContainer();
                m_highlightDone = true;
            }
            if (m_active) {
                m_timer -= dt;
                if (m_timer <= 0.0f) {
                    // The reveal may end before the line has left by itself; clearing the handle
                    // keeps the code below from moving or destroying it again.
                    if (m_flashSprite.isValid()) {
                        m_world.destroyWhenSafe(m_flashSprite, true);
                    }
                    m_flashSprite = grelt::Entity();
                    m_active = false;
                }
            }
            break;
    }

    if (m_flashSprite.isValid() && sceneGraph != nullptr) {
        const float height = screenSize().y;
        // On a screen 1080 high the line climbs 540 units a second from 0 and is removed past
        // 1944, after about 3.6 seconds.
        sceneGraph->translate(m_flashSprite, glm::vec3(0.0f, kSweepSpeed * height * dt, 0.0f));
        if (sceneGraph->getWorldPosition(m_flashSprite).y > kSweepEnd * height) {
            m_world.destroyWhenSafe(m_flashSprite, true);
            m_flashSprite = grelt::Entity();
        }
    }
}

// Needs a live probe, which update checks before calling. Leaves the active flag set, since the
// scan goes on without the probe.
void ScanningProbeLauncher::burst() {
    auto* sceneGraph = builtinOf<grelt::SceneGraphComponentProcessor>(m_world, grelt::BuiltinProcessor::SceneGraph);
    if (auto* sprites = builtinOf<grelt::Sprite2DComponentProcessor>(m_world, grelt::BuiltinProcessor::Sprite2D)) {
        const glm::vec2 screen = screenSize();
        m_flashSprite = m_world.spawn();
        sprites->add(m_flashSprite, grelt::Id(kFlashTexture));
        sprites->setAnchorPoint(m_flashSprite, glm::vec2(0.0f));
        sprites->setSize(m_flashSprite, glm::vec2(screen.x, screen.y / kFlashHeightDivisor));
        sprites->setBlendMode(m_flashSprite, grelt::BlendingMode::ADD);
        if (sceneGraph != nullptr) {
            sceneGraph->setPosition(m_flashSprite, glm::vec3(0.0f, 0.0f, kFlashZ));
        }
    }
    playSound(m_world, kBurstSound);
    // Read the position before the probe is destroyed and reset below; the glows are all placed at
    // this one point.
    const glm::vec3 at = sceneGraph != nullptr ? sceneGraph->getWorldPosition(m_probe->entity) : glm::vec3(0.0f);
    for (int flash = 0; flash < kBurstGlows; ++flash) {
        ExplMgr(m_world).makeGlow(at);
    }
    m_world.destroyWhenSafe(m_probe->entity, true);
    m_probe.reset();
    m_timer = kScanDelay;
    m_state = ScanState::SCAN_DELAY;
}

// Picks among the containers present now, not those counted at launch, so there may be none left;
// the launch then ends without a highlight.
void ScanningProbeLauncher::highlightRandomContainer() {
    auto* tags = builtinOf<grelt::TagComponentProcessor>(m_world, grelt::BuiltinProcessor::Tags);
    if (tags == nullptr) {
        return;
    }
    std::vector<grelt::Entity> hidden;
    for (grelt::Entity container : tags->getEntitiesWithTag(EXPLORATION_CONTAINER_TAG)) {
        if (!tags->hasTag(container, EXPLORATION_CONTAINER_HIGHLIGHTED_TAG)) {
            hidden.push_back(container);
        }
    }
    if (hidden.empty()) {
        return;
    }
    // With three candidates the index is drawn from 0 to 2. The empty list has to be turned away
    // above, as it would give an upper bound of -1.
    const auto last = static_cast<std::int32_t>(hidden.size()) - 1;
    tags->add(hidden[static_cast<std::size_t>(grelt::utils::randIntRange(0, last))],
              EXPLORATION_CONTAINER_HIGHLIGHTED_TAG);
}

} // namespace zorva
