/*
 * Turns one boss ship's health, a boost event and the explode and dying requests into effects and
 * kicks. The constructor reads the tuning from JSON, and the first update looks the child effects
 * up by name. From then on update compares health with two thresholds, switches engines and smoke,
 * and fires each stage's explosion once through explodeEngine, whose kick depends on the flag of
 * the middle stage. The boost works on the same engine list and is counted down at the end of
 * update. The dying sequence is handed to DyingAnimation_Boss1.
 */
#include "game/visuals/NpcShipVisuals_Boss1.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include <json/value.h>

#include "SPK/Emitter.h"
#include "SPK/Group.h"
#include "engine/core/Random.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/app/Geometry.h"
#include "game/app/LenientJson.h"
#include "game/gameplay/ExplosionBuilder.h"
#include "game/gameplay/ExplosionManager.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/IDebrisManager.h"
#include "game/gameplay/ILevelVisualEnvironment.h"
#include "game/gameplay/LoaderReports.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/visuals/DyingAnimation_Boss1.h"
#include "game/visuals/ShipVisualsSupport.h"

namespace zorva {

namespace {

constexpr const char* kBoss1Reports = "visuals";
// The order is relied on: update pauses entries 0 and 1 in the middle stage and entries 2 and 3 in
// the low one.
constexpr std::array<const char*, 4> kEngineNames{"ship_engines_left_1", "ship_engines_left_2", "ship_engines_right_1",
                                                  "ship_engines_right_2"};

void reportWrongType(const char* key) {
    reportLoaderProblem(kBoss1Reports, std::string("boss_1: \"") + key + "\" is of the wrong type; its default stays");
}

// Three numbers, or nothing (reported).
bool readPoint(const Json::Value& value, glm::vec3& point) {
    // The size is tested before any element is read, so [1, 2] fails on its size and [1, "a", 3]
    // on its second element. The point is written only when all three pass.
    if (!value.isArray() || value.size() != 3 || !value[0].isNumeric() || !value[1].isNumeric() ||
        !value[2].isNumeric()) {
        return false;
    }
    point = {value[0].asFloat(), value[1].asFloat(), value[2].asFloat()};
    return true;
}

} // namespace

NpcShipVisuals_Boss1::NpcShipVisuals_Boss1(grelt::World& world, grelt::Entity ship, const Json::Value& json)
    : m_world(world), m_ship(ship) {
    m_health = world.findProcessor<HealthComponentProcessor>();
    m_movement = world.findProcessor<ShipMovementComponentProcessor>();
    // Subscribed before the JSON test, so the boost works even if the settings are not an object;
    // the scales and torques are then 0 and there are no explosion points.
    m_simpleEvents = subscribe(this, &NpcShipVisuals_Boss1::onSimpleEvent);
    if (!json.isObject()) {
        return;
    }
    m_engineTorque = lenient::readFloat(json, "torque_explode_engine", 0.0f, reportWrongType);
    m_mainExplosionScale = lenient::readFloat(json, "main_explosion_scale", 0.0f, reportWrongType);
    m_engineExplosionScale = lenient::readFloat(json, "engine_explosion_scale", 0.0f, reportWrongType);
    m_dyingExplosionScale = lenient::readFloat(json, "dying_explosion_scale", 0.0f, reportWrongType);
    m_dieImmediate = lenient::readBool(json, "die_immediate", false, reportWrongType);
    // On a const object a missing key reads as null, which the isNull test below lets through
    // without a report. A string or [2] is reported.
    const Json::Value& torque = json["low_health_torque"];
    if (torque.isArray() && torque.size() == 2 && torque[0].isNumeric() && torque[1].isNumeric()) {
        m_lowHealthTorqueMin = torque[0].asFloat();
        m_lowHealthTorqueMax = torque[1].asFloat();
    } else if (!torque.isNull()) {
        reportWrongType("low_health_torque");
    }
    const Json::Value& points = json["explosion_points"];
    if (points.isArray()) {
        for (const Json::Value& value : points) {
            glm::vec3 point(0.0f);
            // A bad entry costs only itself: of [[0, 0, 1], [5]] the first point is kept. If none
            // is left, START_DYING skips its animation.
            if (readPoint(value, point)) {
                m_explosionPoints.push_back(point);
            } else {
                reportLoaderProblem(kBoss1Reports, "boss_1: a point of \"explosion_points\" is not three numbers; left out");
            }
        }
    } else if (!points.isNull()) {
        reportWrongType("explosion_points");
    }
}

NpcShipVisuals_Boss1::~NpcShipVisuals_Boss1() = default;

void NpcShipVisuals_Boss1::findChildren() {
    // Set before the alive test, so the lookup is tried only once, whatever it finds.
    m_childrenFound = true;
    grelt::World* world = &m_world;
    if (!world->alive(m_ship)) {
        return;
    }
    const auto& sceneGraph = world->sceneGraph();
    for (std::size_t i = 0; i < kEngineNames.size(); ++i) {
        m_engines[i] = sceneGraph.getByName(m_ship, grelt::Id(kEngineNames[i]));
    }
    m_smoke1 = sceneGraph.getByName(m_ship, grelt::Id("smoke_1"));
    m_smoke2 = sceneGraph.getByName(m_ship, grelt::Id("smoke_2"));
    pause(m_smoke1, true);
    pause(m_smoke2, true);
}

void NpcShipVisuals_Boss1::pause(grelt::Entity effect, bool paused) const {
    grelt::World* world = &m_world;
    if (world != nullptr && world->alive(effect) && world->vfx().has(effect)) {
        world->vfx().pause(effect, paused);
    }
}

void NpcShipVisuals_Boss1::update(float frameTime) {
    if (!m_childrenFound) {
        findChildren();
    }
    if (m_health == nullptr || !m_health->has(m_ship)) {
        return;
    }
    const float health = m_health->getHealthPercent(m_ship);
    // Both stage tests include kLowStage, so a health of exactly that value runs the two stages in
    // one frame, middle first. The pauses are repeated every frame; the flags guard only the
    // explosions.
    if (health >= kLowStage && health <= kMiddleStage) {
        pause(m_engines[0], true);
        pause(m_engines[1], true);
        pause(m_smoke1, false);
        if (!m_midStageDone) {
            // The flag must be set after this call, because explodeEngine reads it to choose the
            // sign. With a torque of 200 this kick is +200, and the low stage's, finding the flag
            // set, is -200.
            explodeEngine(m_smoke1);
            m_midStageDone = true;
        }
    }
    if (health <= kLowStage) {
        pause(m_engines[2], true);
        pause(m_engines[3], true);
        pause(m_smoke2, false);
        if (!m_lowStageDone) {
            explodeEngine(m_smoke2);
            m_lowStageDone = true;
        }
        // frameTime is a divisor below, so a frame of zero length gets no torque.
        if (m_movement != nullptr && m_movement->has(m_ship) && frameTime > 0.0f) {
            // A torque of random direction held for one frame: the spin it
            // adds up to grows with the square root of the frames' count,
            // so a shorter frame takes a stronger push for the same tumble.
            const glm::vec3 direction = utils::randomUnitVector();
            const float magnitude = grelt::utils::randFloatRange(m_lowHealthTorqueMin, m_lowHealthTorqueMax);
            // At 30 frames a second the factor is 1. At 60 it is sqrt((1/30) / (1/60)), about
            // 1.41: twice as many random pushes, each lasting half as long, then add up to the
            // same typical spin.
            m_movement->applyLocalTorque(m_ship, direction * magnitude * std::sqrt(kTumbleFrame / frameTime));
        }
    }
    m_boostTime -= frameTime;
    if (m_boostTime <= 0.0f) {
        setEngineBoost(false);
    }
}

void NpcShipVisuals_Boss1::explodeEngine(grelt::Entity at) {
    grelt::World* world = &m_world;
    // The smoke child marks the place: without it there is neither explosion nor kick, and update
    // still counts the stage as done.
    if (!world->alive(at)) {
        return;
    }
    const glm::vec3 position = world->sceneGraph().getWorldPosition(at);
    ExplMgr(*world).makeExplosion(ExplosionBuilder().setPosition(position).setVfxID(kExplosion).setScale(m_engineExplosionScale));
    DebrisMgr(*world).spawnDebris(position, 0.2f, 0.11f, 0.05f, 10);
    if (m_movement != nullptr && m_movement->has(m_ship)) {
        // The second kick turns the ship back the other way, unless its
        // health fell straight into the low stage.
        const float t = m_midStageDone ? -m_engineTorque : m_engineTorque;
        m_movement->applyLocalTorqueImpulse(m_ship, glm::vec3(t));
    }
}

void NpcShipVisuals_Boss1::setEngineBoost(bool on) {
    // A repeated request changes nothing, so a boost event during a boost does not restart the 5
    // s. It also makes the call that update repeats after the time has run out cost nothing.
    if (on == m_boosted) {
        return;
    }
    m_boostTime = kBoostSeconds;
    m_boosted = on;
    grelt::World* world = &m_world;
    if (world == nullptr) {
        return;
    }
    auto& particles = world->vfx();
    for (const grelt::Entity engine : m_engines) {
        if (!world->alive(engine) || !particles.isPlaying(engine)) {
            continue;
        }
        const SPK::Ref<SPK::System> system = particles.getSystem(engine);
        if (!system || system->getNbGroups() == 0) {
            continue;
        }
        // Only the first group and its first emitter are changed; both counts are tested before
        // indexing, as either may be zero.
        const SPK::Ref<SPK::Group>& group = system->getGroup(0);
        group->setLifeTime(on ? 3.0f : 1.5f, on ? 3.5f : 2.0f);
        if (group->getNbEmitters() > 0) {
            group->getEmitter(0)->setFlow(on ? 80.0f : 50.0f);
        }
    }
}

void NpcShipVisuals_Boss1::onSimpleEvent(const events::SimpleEvent& event) {
    if (event.id == events::simple_event::BOSS_ENGINE_BOOST) {
        setEngineBoost(true);
    }
}

void NpcShipVisuals_Boss1::onEvent(VisualsEvent event, std::function<void()> onDone) {
    grelt::World* world = &m_world;
    if (event == VisualsEvent::EXPLODE) {
        if (world != nullptr && world->alive(m_ship)) {
            DebrisMgr(*world).spawnEntityDebris(m_ship, 0.6f, 0.6f, 0.3f, 10);
            ExplMgr(*world).makeExplosion(ExplosionBuilder()
                                              .setPosition(world->sceneGraph().getWorldPosition(m_ship))
                                              .setVfxID(kExplosion)
                                              .setScale(m_mainExplosionScale)
                                              .setWithGlow());
        }
        // Called even when the ship is already gone, so whoever waits for the explosion can go on.
        // The test is needed because calling an empty std::function throws.
        if (onDone) {
            onDone();
        }
        return;
    }
    if (event != VisualsEvent::START_DYING) {
        return;
    }
    // A death with nowhere to explode is immediate.
    if (m_dieImmediate || m_explosionPoints.empty() || !world->alive(m_ship)) {
        skipVisualsEvent(event, onDone);
        return;
    }
    ship_visuals::playDying(
        *world, std::make_unique<DyingAnimation_Boss1>(m_world, m_ship, m_explosionPoints, m_dyingExplosionScale),
        std::move(onDone));
}

} // namespace zorva
