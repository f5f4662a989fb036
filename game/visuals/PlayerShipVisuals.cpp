/*
 * Drives the look and sound of the player's ship from its thrust and boost state. The constructor
 * sorts the ship's child effects into idle engines, boost engines and flares, and records the idle
 * emitters' flows. Each update scales those flows, the engine sound and the flares by the thrust
 * multiplier, while the boost event swaps the two engine sets and starts the flare tweens that
 * update plays out. Dying and exploding come in through onEvent, which passes onDone along or
 * calls it last.
 */
#include "game/visuals/PlayerShipVisuals.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include <glm/vec3.hpp>

#include "SPK/Group.h"
#include "SPK/QuadRenderBehavior.h"
#include "SPK/System.h"
#include "engine/core/Id.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "fmod/EventInstance.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/app/GameSounds.h"
#include "game/app/Geometry.h"
#include "game/gameplay/ExplosionManager.h"
#include "game/gameplay/ILevelVisualEnvironment.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/state/GameState.h"
#include "game/visuals/MarkerLight.h"
#include "game/visuals/ShipVisualsSupport.h"

namespace zorva {

namespace {

// One blinking light: the ship it belongs to, the child it sits on, its colour and its period. The
// constructor uses only the rows whose ship is the current one and whose child it finds.
struct MarkerLightPlace {
    const char* ship;
    const char* child;
    glm::vec3 colour;
    float period;
};

// Green on the left, red on the right, whatever the child's name says.
constexpr MarkerLightPlace kMarkerLights[] = {
    {"tornado", "marker_light_top_left_green", {0.0f, 1.0f, 0.0f}, 1.5f},
    {"tornado", "marker_light_top_right_green", {1.0f, 0.0f, 0.0f}, 1.5f},
    {"tornado", "marker_light_bottom_left_red", {0.0f, 1.0f, 0.0f}, 1.5f},
    {"tornado", "marker_light_bottom_right_red", {1.0f, 0.0f, 0.0f}, 1.5f},
    {"endurance", "marker_light_left", {0.0f, 1.0f, 0.0f}, 1.0f},
    {"endurance", "marker_light_right", {0.0f, 1.0f, 0.0f}, 1.0f},
    {"kr910", "marker_light_left", {1.0f, 0.0f, 0.0f}, 1.9f},
    {"kr910", "marker_light_right", {1.0f, 0.0f, 0.0f}, 1.9f},
};

const grelt::Id kEngineFlare("engine_flare");

// Gives the renderer of the effect's first group, or null when there is no system, no group or a
// renderer of another type. The pointer is not owned and the local reference ends here, so callers
// use it at once and do not store it.
SPK::QuadRenderBehavior* quadOf(grelt::World& world, grelt::Entity flare) {
    const SPK::Ref<SPK::System> system = world.vfx().getSystem(flare);
    if (!system || system->getNbGroups() == 0) return nullptr;
    return dynamic_cast<SPK::QuadRenderBehavior*>(system->getGroup(0)->getRenderer().get());
}

// The player's burning second: a heavy flame at the ship's origin, which
// goes with the animation.
class DyingAnimation_Player final : public HardcodedAnimation {
public:
    // The flame is an entity of its own, attached to the ship with no offset set, so it moves
    // along with it.
    DyingAnimation_Player(grelt::World& world, grelt::Entity entity) : m_world(world) {
        m_flame = world.spawn();
        world.vfx().addWithResource(m_flame, grelt::Id(PlayerShipVisuals::kDyingFlame));
        world.sceneGraph().attachChild(entity, m_flame);
    }
    ~DyingAnimation_Player() override {
        // As a child of the ship the flame may already have been destroyed along with it, hence
        // the check.
        if (m_world.alive(m_flame)) m_world.destroyWithChildren(m_flame);
    }
    bool isFinished() const override { return m_finished; }
    void update(float dt) override {
        m_remaining -= dt;
        if (m_remaining <= 0.0f) m_finished = true;
    }

private:
    bool m_finished = false;
    float m_remaining = PlayerShipVisuals::kDyingSeconds;
    grelt::Entity m_flame;
    grelt::World& m_world;
};

} // namespace

PlayerShipVisuals::PlayerShipVisuals(grelt::World& world, grelt::Entity entity) : m_entity(entity), m_world(world) {
    m_movement = world.findProcessor<ShipMovementComponentProcessor>();
    m_player = world.findProcessor<PlayerComponentProcessor>();
    auto& graph = world.sceneGraph();
    auto& particles = world.vfx();
    auto* data = world.findProcessor<DataComponentProcessor>();
    if (world.alive(entity)) {
        for (const grelt::Entity child : graph.getChildren(entity)) {
            // Children without a particle effect are skipped. The engine set comes from the
            // child's data and the flare from its name, so without a data processor both engine
            // lists stay empty but flares are still found.
            if (!particles.has(child)) continue;
            const char* set = data != nullptr ? data->getString(child, grelt::Id("player_ship_engines")) : nullptr;
            if (set != nullptr && std::strcmp(set, "idle") == 0) m_idleEngines.push_back(child);
            if (set != nullptr && std::strcmp(set, "accelerated") == 0) m_boostEngines.push_back(child);
            if (graph.getName(child) == kEngineFlare) m_flares.push_back(child);
        }
    }
    for (const grelt::Entity engine : m_idleEngines) {
        const SPK::Ref<SPK::System> system = particles.getSystem(engine);
        for (std::size_t g = 0; system && g < system->getNbGroups(); ++g) {
            const SPK::Ref<SPK::Group>& group = system->getGroup(g);
            for (std::size_t e = 0; e < group->getNbEmitters(); ++e) {
                // The flow is recorded before any update changes it. Update sets thrust times this
                // base value rather than scaling the current flow, so nothing builds up: a base of
                // 40 at thrust 0.5 gives 20 in every frame.
                m_idleEmitters.push_back(IdleEmitter{group->getEmitter(e)->getFlow(), group->getEmitter(e)});
            }
        }
    }
    // The ship starts out of boost, so its boost emitters are off until the first event that
    // enables it.
    setEmittersActive(m_boostEngines, false);
    const GameState* state = services().gameState;
    const grelt::Id ship = state != nullptr ? state->getPlayerShip() : grelt::Id();
    for (const MarkerLightPlace& light : kMarkerLights) {
        if (grelt::Id(light.ship) != ship) continue;
        const grelt::Entity child = ship_visuals::childNamed(world, entity, grelt::Id(light.child));
        if (child) createMarkerLight(world, child, light.colour, light.period);
    }
    m_boostSubscription = subscribe(this, &PlayerShipVisuals::onAccelerationEnabled);
    m_engineSound = LoopingSound(kEngineSound);
    // Sets pitch, volume and place before the first update; full thrust without boost gives a
    // pitch of 1.5 and a volume of 1.
    engineSoundStep(false, 1.0f);
}

PlayerShipVisuals::~PlayerShipVisuals() = default;

// Reaches every emitter of every group. An engine whose system cannot be had is skipped by the
// loop's own condition.
void PlayerShipVisuals::setEmittersActive(const std::vector<grelt::Entity>& engines, bool active) {
    for (const grelt::Entity engine : engines) {
        const SPK::Ref<SPK::System> system = m_world.vfx().getSystem(engine);
        for (std::size_t g = 0; system && g < system->getNbGroups(); ++g) {
            const SPK::Ref<SPK::Group>& group = system->getGroup(g);
            for (std::size_t e = 0; e < group->getNbEmitters(); ++e) group->getEmitter(e)->setActive(active);
        }
    }
}

void PlayerShipVisuals::engineSoundStep(bool boosting, float thrustMultiplier) {
    if (FMOD::Studio::EventInstance* engine = m_engineSound.instance()) {
        // Out of boost the pitch follows thrust: 0.6 gives 1.3. The volume does not fade with it
        // but is full above 0.01 and zero at or below. A boost holds both fixed, at 1 and 0.3.
        engine->setPitch(boosting ? 1.0f : 1.0f + 0.5f * thrustMultiplier);
        engine->setVolume(boosting ? 0.3f : (thrustMultiplier > 0.01f ? 1.0f : 0.0f));
    }
    // An entity without a movement component has its sounds placed at the world's origin.
    const bool placed = m_movement != nullptr && m_movement->has(m_entity);
    const glm::vec3 at = placed ? m_world.sceneGraph().getWorldPosition(m_entity) : glm::vec3(0.0f);
    m_engineSound.setPosition(at);
    m_boostSound.setPosition(at);
}

void PlayerShipVisuals::setEnginesEnabled(bool enabled) {
    if (!m_world.alive(m_entity)) return;
    // Goes over all direct children, not just the sorted engine lists.
    for (const grelt::Entity child : m_world.sceneGraph().getChildren(m_entity)) {
        ship_visuals::pauseEffect(m_world, child, !enabled);
    }
}

void PlayerShipVisuals::update(float dt) {
    const PlayerAccelerationController* boost = m_player != nullptr ? m_player->getAccelerationController() : nullptr;
    // With no player processor or no controller the ship counts as being at full thrust and not
    // boosting.
    const float k = boost != nullptr ? boost->getThrustMultiplier() : 1.0f;
    const bool boosting = boost != nullptr && boost->getState() == PlayerAccelerationController::State::BOOSTING;
    engineSoundStep(boosting, k);
    for (IdleEmitter& idle : m_idleEmitters) idle.emitter->setFlow(k * idle.baseFlow);
    for (const grelt::Entity flare : m_flares) ship_visuals::pauseEffect(m_world, flare, k <= 0.0f);
    for (FlareTween& tween : m_flareTweens) {
        tween.elapsed += dt;
        if (tween.elapsed >= tween.duration) {
            tween.done = true;
            tween.size = tween.start + tween.change;
        } else {
            // A cubic ease-out: u runs from -1 to 0 and the factor from 0 to 1. Halfway, u = -0.5
            // gives 0.875, so a flare growing from 1 to 3 is already at 2.75. A duration of zero
            // takes the branch above and never divides.
            const float u = tween.elapsed / tween.duration - 1.0f;
            tween.size = tween.start + tween.change * (u * u * u + 1.0f);
        }
        if (SPK::QuadRenderBehavior* quad = quadOf(m_world, tween.flare)) quad->setScale(tween.size.x, tween.size.y);
    }
    // Finished tweens go after the loop, since erasing inside it would invalidate the iteration.
    std::erase_if(m_flareTweens, [](const FlareTween& tween) { return tween.done; });
}

void PlayerShipVisuals::onAccelerationEnabled(const events::AccelerationEnabled& event) {
    setEmittersActive(m_idleEngines, !event.enabled);
    setEmittersActive(m_boostEngines, event.enabled);
    if (event.enabled) {
        m_boostSound = LoopingSound(kBoostSound);
    } else {
        m_boostSound.stop(FMOD_STUDIO_STOP_ALLOWFADEOUT);
    }
    // At most one tween may run per flare; an old one left here would write its own size to the
    // same quad in each update.
    m_flareTweens.clear();
    auto* data = m_world.findProcessor<DataComponentProcessor>();
    const grelt::Id sizeName(event.enabled ? "accelerated" : "idle");
    for (const grelt::Entity flare : m_flares) {
        const SPK::QuadRenderBehavior* quad = quadOf(m_world, flare);
        FlareTween tween;
        tween.flare = flare;
        // Starts from the size now on screen, so a boost cut short turns back without a jump: a
        // flare at 2.75 heading for 1 gets a change of -1.75.
        tween.start = quad != nullptr ? glm::vec2(quad->getScaleX(), quad->getScaleY()) : glm::vec2(0.0f);
        tween.size = tween.start;
        // The target is the flare's own data value named "accelerated" or "idle". If it is
        // missing, or there is no data processor, the target is (0, 0) and the flare shrinks away.
        const glm::vec2 target = data != nullptr ? data->getVec2(flare, sizeName, 0.0f, 0.0f) : glm::vec2(0.0f);
        tween.change = target - tween.start;
        m_flareTweens.push_back(tween);
    }
}

void PlayerShipVisuals::onEvent(VisualsEvent event, std::function<void()> onDone) {
    grelt::World& world = m_world;
    if (!world.alive(m_entity)) {
        skipVisualsEvent(event, onDone);
        return;
    }
    if (event == VisualsEvent::START_DYING) {
        auto animation = std::make_unique<DyingAnimation_Player>(world, m_entity);
        // One push at the start: a torque impulse of 5 about the ship's own z axis and an impulse
        // of 2 in a random direction. A ship without movement still burns, just without the push.
        if (ShipMovementComponentProcessor* movement = ship_visuals::movementOf(world, m_entity)) {
            movement->applyLocalTorqueImpulse(m_entity, glm::vec3(0.0f, 0.0f, 5.0f));
            movement->applyImpulse(m_entity, utils::randomUnitVector() * 2.0f);
        }
        // Ownership of the animation and of onDone passes on here, so neither may be used
        // afterwards. The flame lasts as long as the animation does.
        ship_visuals::playDying(world, std::move(animation), std::move(onDone));
        return;
    }
    if (event != VisualsEvent::EXPLODE) {
        skipVisualsEvent(event, onDone);
        return;
    }
    ExplosionBuilder request;
    // No effect is named, only a position and a scale of 2. The request is made before onDone,
    // while the ship's position can still be read.
    ExplMgr(world).makeExplosion(request.setPosition(world.sceneGraph().getWorldPosition(m_entity)).setScale(2.0f));
    if (onDone) onDone();
}

} // namespace zorva
