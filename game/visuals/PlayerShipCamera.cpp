/*
 * Moves the player's camera once per update, in a fixed order: follow the ship's position, turn
 * from that new position, count down the shakes, lay one shake on top, then step the field of
 * view. Bus events do not move the camera themselves; they only set a channel's flag and time or
 * start a field-of-view tween, which onUpdate plays out. The camera registers with its world's
 * time manager when made and leaves it in the destructor if that world is still the engine's.
 */
#include "game/visuals/PlayerShipCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "engine/controller/EngineController.h"
#include "engine/core/MathUtils.h"
#include "engine/core/Random.h"
#include "engine/core/TimeManager.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Easing.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/app/Pacing.h"
#include "game/app/Geometry.h"
#include "game/database/GameDatabase.h"
#include "game/database/PlayerShipDescription.h"
#include "game/state/GameState.h"

namespace zorva {

namespace {

constexpr float kNear = 0.3f;
constexpr float kFar = 5000.0f;
// The follow's easing, tuned as the share dt / (dt + kFollowLag) of the way
// a frame at the tuned frame rate, and run as the closing rate a second that
// covers that share in every tuned frame: the camera the guns aim through
// trails the ship alike at any frame rate.
constexpr float kFollowLag = 0.04f;
const float kFollowRate = utils::followRate(kFollowLag);
constexpr float kFlybyTurnRate = 5.5f;
constexpr float kRollRate = 3.0f;

// Both services and the ship's description may be absent; each case ends in a zero offset, which
// puts the follow target at the ship's own origin.
glm::vec3 currentShipOffset() {
    const GameState* state = services().gameState;
    const GameDatabase* database = services().database;
    const PlayerShipDescription* ship =
        state != nullptr && database != nullptr ? database->getPlayerShip(state->getPlayerShip()) : nullptr;
    if (ship == nullptr) {
        std::fprintf(stderr, "zorva: the player's ship has no description; its camera sits at the ship\n");
        return glm::vec3(0.0f);
    }
    return glm::vec3(ship->m_camPositionOffset);
}

float frameTime() { return grelt::svc().timer().getFrameDelta(grelt::Timer::Channel::Game); }

// The slerp the camera turns by: the shorter way round, a plain blend when
// the two are nearly the same; its factor is kept within [0, 1], so a long
// frame never turns past the target.
glm::quat turnTowards(const glm::quat& from, glm::quat to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float d = glm::dot(from, to);
    // q and -q are the same rotation, so flipping one of them when the dot is negative picks the
    // shorter arc.
    if (d < 0.0f) {
        to = -to;
        d = -d;
    }
    // Near 1 the sine of theta nears zero and the division below would blow up; rounding could
    // also push d above 1, where acos gives NaN.
    if (d > 0.99999988f) return from + (to - from) * t;
    const float theta = std::acos(d);
    // Theta is half the angle of the turn. For a turn of 90 degrees at t = 0.5, theta is 45
    // degrees and both weights are sin(22.5) / sin(45), about 0.54, which keeps the result at unit
    // length.
    return (from * std::sin((1.0f - t) * theta) + to * std::sin(t * theta)) / std::sin(theta);
}

} // namespace

PlayerShipCamera::PlayerShipCamera(grelt::World& world, grelt::Entity ship)
    : PlayerShipCamera(world, ship, currentShipOffset()) {}

// The offset is stored with w = 1, so the ship's world matrix moves it as a point, translation
// included. The EXPLOSION shaker is not set up here, because startExplosionShake makes a new one
// whenever that channel starts.
PlayerShipCamera::PlayerShipCamera(grelt::World& world, grelt::Entity ship, const glm::vec3& offset)
    : grelt::Camera(glm::vec3(0.0f), kDefaultFov, kNear, kFar),
      m_shipOffset(offset, 1.0f),
      m_ship(ship),
      m_self(std::make_shared<PlayerShipCamera*>(this)) {
    // The order of the draws of their directions.
    m_shakers[SHOT] = CameraShaker(0.0f, 45.0f, 0.08f);
    m_shakers[ACCELERATION] = CameraShaker(0.0f, 45.0f, 0.5f);
    m_shakers[DAMAGE] = CameraShaker(0.0f, 50.0f, 0.7f);
    // Read before any tween can run, so this is the resting value of 60 that the end of a boost
    // returns to.
    m_defaultFov = getFov();
    m_world = &world;
    m_world->timeManager().registerTimeListener(this);
    m_subscriptions.push_back(subscribe(this, &PlayerShipCamera::onAccelerationEnabled));
    m_subscriptions.push_back(subscribe(this, &PlayerShipCamera::onEntityDamageApplied));
    m_subscriptions.push_back(subscribe(this, &PlayerShipCamera::onNpcShipWillBeDestroyed));
    m_subscriptions.push_back(subscribe(this, &PlayerShipCamera::onWeaponShot));
    m_subscriptions.push_back(subscribe(this, &PlayerShipCamera::onBombDetonated));
}

PlayerShipCamera::~PlayerShipCamera() {
    // The world shares the camera and may be the one being torn down, or
    // gone: only the manager it joined, while the engine shows its world.
    grelt::EngineController& engine = grelt::svc();
    // m_world is only compared until the test has passed; it may dangle here, so it must not be
    // dereferenced any earlier.
    if (m_world != nullptr && engine.isInitialized() && engine.world() == m_world) {
        m_world->timeManager().unregisterTimeListener(this);
    }
    m_subscriptions.clear();
}

bool PlayerShipCamera::shipAlive() const { return m_world != nullptr && m_world->alive(m_ship); }

// Without a ship, or in a frame of no length, the camera keeps its position.
void PlayerShipCamera::updatePosition(float dt) {
    glm::vec3 p = getPosition();
    if (shipAlive() && dt > 0.0f) {
        const glm::vec3 target(m_world->sceneGraph().getWorldTransform(m_ship) * m_shipOffset);
        p += (target - p) * utils::approachShare(kFollowRate, dt);
    }
    setPosition(p);
}

// Looks from the position already stored, so updatePosition has to run first in the frame.
void PlayerShipCamera::updateOrientation(float dt) {
    if (!shipAlive()) return;
    const auto& graph = m_world->sceneGraph();
    const glm::vec3 heading = graph.getWorldDirection(m_ship);
    const glm::vec3 shipUp = graph.getWorldUp(m_ship);
    const glm::vec3 p = getPosition();
    if (m_flyby) {
        const glm::quat wanted = utils::createLookAt(p, p + 0.4f * heading, shipUp);
        setOrientation(turnTowards(getOrientation(), wanted, utils::approachShare(kFlybyTurnRate, dt)));
        return;
    }
    // With w = 0 only the rotation acts on the up axis. The turn from this up to the ship's is
    // taken in part, from the identity, and applied to it; the look-at then uses the full heading
    // with that partly turned up, so only the roll lags.
    const glm::vec3 up = glm::normalize(glm::vec3(getWorldTransform() * glm::vec4(0.0f, 1.0f, 0.0f, 0.0f)));
    const glm::quat roll = turnTowards(glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
                                       grelt::utils::math::fromToRotation(up, shipUp),
                                       utils::approachShare(kRollRate, dt));
    setOrientation(utils::createLookAt(p, p + 0.2f * heading, roll * up));
}

void PlayerShipCamera::updatePositionAndOrientation() {
    const float dt = frameTime();
    updatePosition(dt);
    updateOrientation(dt);
}

void PlayerShipCamera::onUpdate() {
    if (!m_enabled) return;
    const float dt = frameTime();
    updatePosition(dt);
    updateOrientation(dt);
    for (std::size_t channel = 0; channel < m_shakers.size(); ++channel) {
        CameraShaker& shaker = m_shakers[channel];
        // A channel with its flag set but no time left is passed over, not ended. That is how the
        // boost's shake runs: no handler gives it a time, and its flag is cleared by the end of
        // the boost or by a timer.
        if (!m_active[channel] || shaker.remaining <= 0.0f) continue;
        shaker.remaining -= dt;
        if (shaker.remaining <= 0.0f) {
            m_active[channel] = false;
            shaker.remaining = -1.0f;
        }
    }
    // The lowest active index wins, so the order of Channel is the priority. A hidden channel
    // still loses time above: a shot's 0.2 s may run out unseen behind an explosion.
    const auto shaking = std::find(m_active.begin(), m_active.end(), true);
    if (shaking != m_active.end() && shipAlive()) {
        glm::vec3 position = getPosition();
        glm::quat orientation = getOrientation();
        m_shakers[static_cast<std::size_t>(shaking - m_active.begin())].calculateShake(dt, position, orientation);
        setPosition(position);
        setOrientation(orientation);
    }
    // A finished tween is dropped one update after its last step. That step sets from + change
    // exactly and does not call the easing past its duration: from 60 with a change of 20 it ends
    // on 80.
    if (m_fovTween != nullptr && m_fovTween->done) {
        m_fovTween.reset();
    } else if (m_fovTween != nullptr) {
        FovTween& tween = *m_fovTween;
        tween.elapsed += dt;
        if (tween.elapsed >= tween.duration) {
            tween.done = true;
            tween.value = tween.from + tween.change;
        } else {
            tween.value = tween.easing(tween.from, tween.change, tween.elapsed, tween.duration);
        }
        setFov(tween.value);
    }
}

// Replaces any running tween and starts from the current view, so a reversal does not jump: a
// boost that ends at 72 degrees gives a change of 60 - 72 = -12.
void PlayerShipCamera::startFovTween(float (*easing)(const float&, const float&, float, float), float target) {
    m_fovTween = std::make_unique<FovTween>();
    m_fovTween->easing = easing;
    m_fovTween->from = getFov();
    m_fovTween->change = target - getFov();
    m_fovTween->value = getFov();
    m_fovTween->duration = kFovSeconds;
}

void PlayerShipCamera::onAccelerationEnabled(const events::AccelerationEnabled& event) {
    if (!event.enabled) {
        m_active[ACCELERATION] = false;
        startFovTween(&utils::EaseIn<float>, m_defaultFov);
        return;
    }
    m_active[ACCELERATION] = true;
    startFovTween(&utils::EaseOutBack<float>, kBoostFov);
    // The shake ends 1.1 s after the boost that started it, whatever other
    // boosts came since.
    if (m_world != nullptr) {
        // Each boost adds a timer of its own. With boosts at 0 s and 0.8 s, the first timer clears
        // the flag at 1.1 s, 0.3 s into the second boost.
        m_world->timeManager().addTimer(
            [self = std::weak_ptr<PlayerShipCamera*>(m_self)] {
                if (const std::shared_ptr<PlayerShipCamera*> camera = self.lock()) {
                    (*camera)->m_active[ACCELERATION] = false;
                }
            },
            kBoostShakeSeconds);
    }
}

void PlayerShipCamera::onEntityDamageApplied(const events::EntityDamageApplied& event) {
    // A hit during a running damage shake neither restarts nor lengthens it, whereas each shot
    // below sets its own channel back to the full 0.2 s.
    if (event.entity != m_ship || m_active[DAMAGE]) return;
    m_shakers[DAMAGE].remaining = 0.1f;
    m_active[DAMAGE] = true;
}

void PlayerShipCamera::onWeaponShot(const events::WeaponShot& event) {
    if (event.shooter != m_ship) return;
    m_shakers[SHOT].remaining = 0.2f;
    m_active[SHOT] = true;
}

void PlayerShipCamera::onNpcShipWillBeDestroyed(const events::NpcShipWillBeDestroyed& event) {
    startExplosionShake(event.position, kShipExplosionReach);
}

void PlayerShipCamera::onBombDetonated(const events::BombDetonated& event) {
    startExplosionShake(event.position, kBombReach);
}

void PlayerShipCamera::startExplosionShake(const glm::vec3& at, float reach) {
    // The test for a living ship comes first because it also covers a null world. A distance equal
    // to the reach still shakes.
    if (!shipAlive() || glm::distance(m_world->sceneGraph().getWorldPosition(m_ship), at) > reach) return;
    // A blast during a running shake keeps its frequency and amplitude and only sets the time back
    // to 0.6 s, so a string of blasts reads as one long shake.
    if (!m_active[EXPLOSION]) {
        const float frequency = grelt::utils::randFloatRange(35.0f, 45.0f);
        const float amplitude = grelt::utils::randFloatRange(2.7f, 3.0f);
        m_shakers[EXPLOSION] = CameraShaker(0.0f, frequency, amplitude);
        m_active[EXPLOSION] = true;
    }
    m_shakers[EXPLOSION].remaining = 0.6f;
}

} // namespace zorva
