#include "game/ui/level/LevelHud_Battle.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "engine/controller/EngineController.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/EventLog.h"
#include "game/app/GameFlow.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/app/GameSounds.h"
#include "game/app/GlobalIds.h"
#include "game/database/LanguageText.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/gameplay/WeaponComponentProcessor.h"
#include "game/state/GameState.h"
#include "game/state/ShipFacts.h"
#include "game/state/Tutorial.h"
#include "game/ui/common/UiServices.h"
#include "game/mission/PlayerShipControlsState.h"
#include "game/ui/level/EntityIndicators.h"
#include "game/ui/level/HudTopProgressBar2D.h"
#include "game/ui/level/LevelDialog.h"
#include "game/ui/level/LevelUi.h"
#include "game/ui/level/TargetMarker.h"

namespace zorva {

namespace {

// Set by the battle mode when a ship starts to die.
const grelt::Id kNpcDying("npc_dying");
const grelt::Id kAimStage("TUTORIAL_STAGE_AIM");
const grelt::Id kActionStage("TUTORIAL_STAGE_FIRST_ACTION");

grelt::Id inGameTexture(const char* name) {
    return grelt::Id(std::string("data/textures/ui/in_game/") + name + ".texture");
}

// The least sizes, in the GUI's points, a player makes out at any screen
// size: an enemy's ring, a small icon, a pointer or a large icon.
constexpr int kRingPoints = 12;
constexpr int kIconPoints = 14;
constexpr int kPointerPoints = 18;

int leastPoints(float size) {
    if (size <= 0.0f) return 0;
    if (size < 0.03f) return kRingPoints;
    return size < 0.06f ? kIconPoints : kPointerPoints;
}

EntityIndicators::Params group(const char* onScreen, float onSize, const char* pointer, float pointerSize,
                               glm::vec2 pointerAnchor, bool rotate) {
    EntityIndicators::Params params;
    if (onScreen != nullptr) params.onScreenTexture = inGameTexture(onScreen);
    params.offScreenTexture = inGameTexture(pointer);
    params.onScreenSize = onSize;
    params.offScreenSize = pointerSize;
    params.onScreenMinPoints = leastPoints(onSize);
    params.offScreenMinPoints = leastPoints(pointerSize);
    params.onScreenAnchor = glm::vec2(0.5f);
    params.offScreenAnchor = pointerAnchor;
    params.rotatePointer = rotate;
    return params;
}

// Kinds 0 to 10: enemies, elite enemies, power-ups, health boxes, portals,
// the three beacon kinds, highlighted exploration containers, intel and
// way-points.
std::vector<EntityIndicators::Params> groupParams() {
    const glm::vec2 tip(1.0f, 0.5f);
    const glm::vec2 centre(0.5f);
    return {
        group("enemy_ind_idle", 0.023f, "enemy_pointer", 0.07f, tip, true),
        group("enemy_ind_idle", 0.023f, "elite_enemy_pointer", 0.08f, tip, true),
        group(nullptr, 0.0f, "icon_powerup", 0.042f, centre, false),
        group(nullptr, 0.0f, "icon_health_box", 0.042f, centre, false),
        group("icon_portal", 0.042f, "icon_portal", 0.042f, centre, false),
        group("icon_beacon", 0.021f, "icon_beacon", 0.042f, centre, false),
        group("enemy_ind_idle", 0.023f, "icon_beacon", 0.042f, centre, false),
        group("icon_beacon_portal", 0.021f, "icon_beacon_portal", 0.042f, centre, false),
        group(nullptr, 0.0f, "icon_powerup", 0.042f, centre, false),
        group("icon_intel", 0.021f, "icon_intel", 0.042f, centre, false),
        group("waypoint_icon", 0.042f, "mine_pointer", 0.07f, tip, true),
    };
}

// The leave dialog of an exploration: its end tells the script whether the
// player leaves.
class CompleteExplorationDialog final : public LevelDialog {
public:
    TBOBJECT_SUBCLASS(CompleteExplorationDialog, LevelDialog);

    explicit CompleteExplorationDialog(LevelUi* ui)
        : LevelDialog(ui, Options{LevelHud_Battle::kLeaveLayout, false}) {}

protected:
    void onClosed(bool completed) override {
        publish(std::string(completed ? events::string_event::EXPLORATION_LEAVE : events::string_event::EXPLORATION_CANCEL_EXIT));
    }
};

} // namespace

std::uint16_t LevelHud_Battle::sightMaskOf(const grelt::PhysicsSettings& settings) {
    std::uint16_t mask = 0;
    for (const char* name : {"obstacle", "enemy_ship", "obstacle_special"}) {
        if (const grelt::CollisionGroup* group = settings.findCollisionGroup(grelt::Id(name))) {
            mask = static_cast<std::uint16_t>(mask | static_cast<std::uint16_t>(group->group));
        } else {
            std::fprintf(stderr, "zorva: the physics settings have no collision group \"%s\"; the HUD's sight ray "
                                 "goes through it\n",
                         name);
        }
    }
    return mask;
}

LevelHud_Battle::LevelHud_Battle(grelt::World& world, LevelUi* ui) : LevelHud(world, ui) {
    m_players = world.findProcessor<PlayerComponentProcessor>();
    m_health = world.findProcessor<HealthComponentProcessor>();
    m_data = world.findProcessor<DataComponentProcessor>();
    findPlayer();
    if (tb::TBWidget* hud = ui != nullptr ? ui->getHudRoot() : nullptr) {
        m_freeHuntContainer.Set(hud->GetWidgetByID(tb::TBID("freehunt_container")));
        if (m_freeHuntContainer.Get() != nullptr) {
            // Out of the layout until a free hunt shows it: the counters
            // under it keep the top row, clear of the banners below.
            m_freeHuntContainer->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
            m_freeHuntTimer.Set(m_freeHuntContainer->GetWidgetByID(tb::TBID("txt_timer")));
        }
    }
    m_sightMask = sightMaskOf(world.physics<grelt::PhysicsComponentProcessor>().getSettings());
    m_candidateTags = {NPC_ENEMY_TAG, BEACON_TAG, BEACON_TAG_2, BEACON_PORTAL_TAG};
    const glm::vec2 area = getCrosshairAreaSize();
    for (const EntityIndicators::Params& params : groupParams()) {
        m_groups.push_back(std::make_unique<EntityIndicators>(world, area, params));
    }
    m_targetMarker = std::make_unique<TargetMarker>(world, area, kTargetBarWidth, 0.04f, 0.05f);
    m_healthBar = std::make_unique<HudTopProgressBar2D>(findHudWidget("progress_health"), false);
    m_boostBar = std::make_unique<HudTopProgressBar2D>(findHudWidget("progress_acceleration"), false);
    m_healthChanged = subscribe(this, &LevelHud_Battle::onEntityHealthChanged);
    m_npcDestroyed = subscribe(this, &LevelHud_Battle::onNpcShipWillBeDestroyed);
    m_entityDestroyed = subscribe(this, &LevelHud_Battle::onEntityWillBeDestroyed);
    m_strings = subscribe(this, &LevelHud_Battle::onStringEvent);
    m_powerups = subscribe(this, &LevelHud_Battle::onPlayerGetsPowerup);
}

LevelHud_Battle::~LevelHud_Battle() {
    m_healthChanged.unsubscribe();
    m_npcDestroyed.unsubscribe();
    m_entityDestroyed.unsubscribe();
    m_strings.unsubscribe();
    m_powerups.unsubscribe();
    m_healthBar.reset();
    m_boostBar.reset();
    m_targetMarker.reset();
    m_groups.clear();
}

bool LevelHud_Battle::findPlayer() {
    grelt::World& world = this->world();
    if (world.alive(m_player)) return true;
    m_player = world.sceneGraph<grelt::SceneGraphComponentProcessor>().getByName(ENTITY_NAME_PLAYER);
    if (!world.alive(m_player)) return false;
    // The guns are known once the ship is.
    const auto* weapons = world.findProcessor<WeaponComponentProcessor>();
    m_lockDistance = weapons != nullptr ? weapons->getLockOnDistance(m_player) : 0.0f;
    return true;
}

void LevelHud_Battle::setVisible(bool visible) {
    for (const auto& group : m_groups) group->setAllVisible(visible);
    m_healthBar->setVisible(visible);
    m_boostBar->setVisible(visible);
    m_targetMarker->setVisible(visible);
    m_visible = visible;
}

void LevelHud_Battle::setFreeHuntMode() {
    m_freeHuntMode = true;
    if (m_freeHuntContainer.Get() != nullptr) m_freeHuntContainer->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
}

void LevelHud_Battle::fillAim(PlayerShipControlsState& state) const {
    state.aimPoint.reset();
    if (const tb::TBWidget* aim = aimImage()) {
        const tb::TBRect& rect = aim->GetRect();
        state.aimPoint = glm::vec2(static_cast<float>(rect.x) + static_cast<float>(rect.w) * 0.5f,
                                   static_cast<float>(rect.y) + static_cast<float>(rect.h) * 0.5f);
    }
    state.currentTarget = m_currentTarget;
    state.lockedTarget = m_lockedTarget;
}

void LevelHud_Battle::setFreeHuntTimerText(const char* text) {
    if (m_freeHuntTimer.Get() != nullptr) m_freeHuntTimer->SetText(text);
}

void LevelHud_Battle::update(PlayerShipControlsState& state) {
    if (!m_visible) return;
    if (m_players != nullptr && m_players->getAccelerationController() != nullptr) {
        m_boostBar->setProgressWithPercent(m_players->getAccelerationController()->getAmountFraction());
    }
    // Until the player's ship exists there is nothing to aim from: only the
    // bars and the crosshair are drawn.
    if (findPlayer()) {
        const glm::vec2 ellipse = indicatorEllipse();
        for (const auto& group : m_groups) group->setEllipse(ellipse);
        pickTarget();
        const auto* weapons = world().findProcessor<WeaponComponentProcessor>();
        const float reach = weapons != nullptr ? weapons->getReach(m_player) : 0.0f;
        updateEnemyGroup(0, NPC_ENEMY_TAG, reach);
        updateEnemyGroup(1, NPC_FREEHUNT_ELITE, reach);
        updateTagGroup(8, EXPLORATION_CONTAINER_HIGHLIGHTED_TAG);
        updateTagGroup(2, POWERUP_TAG);
        updateTagGroup(3, HEALTH_BOX_TAG);
        updateTagGroup(4, PORTAL_TAG);
        updateTagGroup(5, BEACON_TAG);
        updateTagGroup(6, BEACON_TAG_2);
        updateTagGroup(7, BEACON_PORTAL_TAG);
        updateTagGroup(9, INTEL_TAG);
        updateTagGroup(10, WAYPOINT_TAG);
    }
    updateAimLock(state);
    updateAccelerationIndicators(state);
    if (m_targetMarked) askForAimLesson();
}

namespace {

// The tutorial while the lesson on aiming is still to be given and may
// come now. A new player learns to steer and fire first: until the first
// battle is won, the lesson on aiming waits for the one on the controls,
// which that battle gives a moment after its objective is told.
Tutorial* aimLessonDue() {
    GameState* state = ui::gameState();
    Tutorial* tutorial = state != nullptr ? state->m_tutorial.get() : nullptr;
    if (tutorial == nullptr || tutorial->isStageCompleted(kAimStage)) return nullptr;
    if (!tutorial->isStageCompleted(kActionStage) && !state->isMissionComplete(grelt::Id(LevelUi::kFirstBattle))) {
        return nullptr;
    }
    return tutorial;
}

bool levelHeld() {
    const GameFlow* flow = services().flow;
    return flow != nullptr && flow->isPaused();
}

} // namespace

void LevelHud_Battle::askForAimLesson() {
    // Not over another lesson, nor while the pause menu holds the level:
    // the next frame the level runs asks again.
    if (aimLessonDue() == nullptr || levelHeld()) return;
    // Given as the next frame starts, so it holds that frame whole: the
    // battle does not run on under it for the rest of this one.
    ui::postToEngine([] {
        Tutorial* tutorial = aimLessonDue();
        if (tutorial == nullptr || levelHeld()) return;
        tutorial->tryEnqueue(kAimStage, static_cast<std::int32_t>(TutorialScreen::LEVEL));
        tutorial->tryShowStage(kAimStage);
    });
}

glm::vec2 LevelHud_Battle::indicatorEllipse() const {
    glm::vec2 ellipse = getCrosshairAreaSize();
    const std::shared_ptr<grelt::Camera> camera = world().getCamera();
    const glm::vec2 screen(static_cast<float>(ui::screenWidth()), static_cast<float>(ui::screenHeight()));
    if (camera == nullptr || !(screen.y > 0.0f)) return ellipse;
    const float halfFov = 0.5f * glm::radians(camera->getFov());
    if (!(halfFov > 0.0f) || !(halfFov < 1.5f)) return ellipse;
    // The cone's rim seen from the camera: a target picked anywhere in it
    // lies inside, however the ship turns under the following camera.
    const float coneTan = std::sqrt(1.0f - kConeAlignment * kConeAlignment) / kConeAlignment;
    const float rim = kConeMargin * 0.5f * screen.y * coneTan / std::tan(halfFov);
    ellipse = glm::max(ellipse, glm::vec2(2.0f * rim));
    // A pointer on the ellipse stays whole on the screen.
    const float pointer = EntityIndicators::markWidth(0.07f, getCrosshairAreaSize().x, kPointerPoints);
    return glm::min(ellipse, glm::max(screen - glm::vec2(2.0f * pointer), glm::vec2(0.0f)));
}

bool LevelHud_Battle::isDyingBoss(grelt::World& world, grelt::Entity entity) {
    if (!world.alive(entity)) return false;
    auto* data = world.findProcessor<DataComponentProcessor>();
    const char* breed = breedOfShip(&world, entity);
    return data != nullptr && data->getBool(entity, kNpcDying, false) && breed != nullptr &&
           std::string_view(breed) == "boss";
}

bool LevelHud_Battle::isTargetable(grelt::Entity entity) const {
    grelt::World& world = this->world();
    if (!world.alive(entity)) return false;
    if (m_health == nullptr || !m_health->has(entity)) return false;
    if (m_data != nullptr && m_data->getBool(entity, grelt::Id("ai_escaping"), false)) return false;
    if (!(m_health->getHealthPercent(entity) > 0.0f)) return false;
    const auto& meshes = world.staticMesh<grelt::StaticMeshComponentProcessor>();
    return !meshes.has(entity) || meshes.isVisible(entity);
}

bool LevelHud_Battle::passesAimCone(grelt::Entity candidate, const glm::vec3& from, const glm::vec3& forward,
                                    float& alignment) const {
    if (!isTargetable(candidate)) return false;
    grelt::World& world = this->world();
    const glm::vec3 at = world.sceneGraph<grelt::SceneGraphComponentProcessor>().getWorldPosition(candidate);
    const float distance = glm::distance(from, at);
    if (!(distance < m_lockDistance) || distance <= 0.0f) return false;
    alignment = glm::dot((at - from) / distance, forward);
    if (alignment < kConeAlignment || alignment > 1.0f) return false;
    auto& physics = world.physics<grelt::PhysicsComponentProcessor>();
    if (physics.getPhysicsWorld() == nullptr) return false;
    const std::optional<grelt::PhysicsRayHit> hit = grelt::rayTestClosest(
        *physics.getPhysicsWorld(), from, at, static_cast<std::int16_t>(0xFFFF), static_cast<std::int16_t>(m_sightMask));
    // Nothing in the way: a body the ray should have met is not where it is
    // drawn, but a target without one (a turret's keeper of health) is in
    // the clear.
    if (!hit) return !physics.has(candidate);
    if (physics.has(candidate)) return hit->entity == candidate;
    if (!world.alive(hit->entity)) return true;
    if (m_health->isGodMode(candidate)) return false;
    if (world.tags<grelt::TagComponentProcessor>().hasTag(hit->entity, OBSTACLE_TAG)) return false;
    // A bodiless target (a mounted turret's keeper of health) stands on its
    // ship: the ray may meet that deck at the turret's foot, but a body met
    // well before it hides the turret, and shots would only hit that body.
    return glm::distance(hit->point, at) <= kTurretFoot;
}

void LevelHud_Battle::pickTarget() {
    grelt::World& world = this->world();
    auto& tags = world.tags<grelt::TagComponentProcessor>();
    m_carriers.clear();
    for (grelt::Id tag : m_candidateTags) {
        for (grelt::Entity carrier : tags.getEntitiesWithTag(tag)) m_carriers.push_back(carrier);
    }
    auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    const glm::vec3 from = graph.getWorldPosition(m_player);
    const glm::vec3 forward = graph.getWorldDirection(m_player);
    m_currentTarget = grelt::Entity();
    float best = 1.0f;
    for (grelt::Entity candidate : m_carriers) {
        float alignment = 0.0f;
        if (!passesAimCone(candidate, from, forward, alignment)) continue;
        const float miss = 1.0f - alignment;
        if (best > miss) {
            best = miss;
            m_currentTarget = candidate;
        }
    }
    m_targetInReach = false;
    if (world.alive(m_currentTarget)) {
        // The guns the ship carries now (a script may arm it anew).
        const auto* weapons = world.findProcessor<WeaponComponentProcessor>();
        const float reach = weapons != nullptr ? weapons->getReach(m_player) : 0.0f;
        m_targetInReach = glm::distance(from, graph.getWorldPosition(m_currentTarget)) < reach;
        m_targetMarker->setInReach(m_targetInReach);
        m_targetMarked = m_targetMarker->setTarget(m_currentTarget);
    } else {
        m_currentTarget = grelt::Entity();
        m_targetMarked = false;
        m_targetMarker->setVisible(false);
    }
}

void LevelHud_Battle::updateEnemyGroup(int kind, grelt::Id tag, float reach) {
    EntityIndicators& indicators = *m_groups[static_cast<std::size_t>(kind)];
    auto& tags = world().tags<grelt::TagComponentProcessor>();
    m_carriers.clear();
    for (grelt::Entity carrier : tags.getEntitiesWithTag(tag)) {
        // The marker shows the target while it is on the screen; the
        // others keep their marks, and a target off the screen its pointer.
        if (m_targetMarked && carrier == m_currentTarget) continue;
        // A dying boss stays shown until its last blast.
        if (!isTargetable(carrier) && !(tag == NPC_ENEMY_TAG && isDyingBoss(world(), carrier))) continue;
        if (tag == NPC_ENEMY_TAG && tags.hasTag(carrier, NPC_FREEHUNT_ELITE)) continue;
        m_carriers.push_back(carrier);
    }
    indicators.refresh(m_carriers);
    // Faint beyond the guns' reach, solid within it: the player sees which
    // enemies the shots would meet, whatever the gun.
    auto& graph = world().sceneGraph<grelt::SceneGraphComponentProcessor>();
    const glm::vec3 from = graph.getWorldPosition(m_player);
    for (std::size_t i = 0; i < m_carriers.size(); ++i) {
        indicators.setFaint(i, !(glm::distance(from, graph.getWorldPosition(m_carriers[i])) < reach));
    }
}

void LevelHud_Battle::updateTagGroup(int kind, grelt::Id tag) {
    auto& tags = world().tags<grelt::TagComponentProcessor>();
    m_carriers.clear();
    for (grelt::Entity carrier : tags.getEntitiesWithTag(tag)) m_carriers.push_back(carrier);
    m_groups[static_cast<std::size_t>(kind)]->refresh(m_carriers);
}

void LevelHud_Battle::updateAimLock(PlayerShipControlsState& state) {
    const glm::vec2 aim = updateAim(state);
    const float radius = getCrosshairRadius();
    if (tb::TBWidget* image = aimImage()) {
        const tb::TBRect& r = image->GetRect();
        image->SetRect(tb::TBRect(static_cast<int>(aim.x) - static_cast<int>(radius),
                                  static_cast<int>(aim.y) - static_cast<int>(radius), r.w, r.h));
    }
    m_targetMarker->setLocked(false);
    const grelt::Entity wasLocked = m_lockedTarget;
    m_lockedTarget = grelt::Entity();
    if (m_currentTarget.isValid()) {
        const float reach = radius - m_targetMarker->getLockHalfWidth();
        if (glm::distance(m_targetMarker->getMarkerPosition(), aim) < reach) {
            setAimState(0);
            if (wasLocked != m_currentTarget) logLock(m_currentTarget);
            m_lockedTarget = m_currentTarget;
            m_targetMarker->setLocked(true);
            const GameState* settings = ui::gameState();
            if (settings != nullptr && settings->m_autofire) state.fire = true;
            return;
        }
    }
    setAimState(1);
}

void LevelHud_Battle::logLock(grelt::Entity target) {
    if (EventLog* log = services().eventLog) log->write("lock", std::to_string(target.getID()));
}

void LevelHud_Battle::placeInfo(const tb::TBID& textId) {
    if (LevelUi* level = ui()) {
        level->showGeneralInfo(tb::TBStr(translate(textId).c_str()), tb::TBID(), 1.0f, 800.0f);
    }
    world().timeManager().addTimer([] { GameSounds::playSound(kNotifySound); }, 0.1f);
}

void LevelHud_Battle::onNpcShipWillBeDestroyed(const events::NpcShipWillBeDestroyed& event) {
    if (m_freeHuntMode) return;
    if (world().tags<grelt::TagComponentProcessor>().hasTag(event.entity, NPC_ENEMY_TAG)) {
        placeInfo(tb::TBID("TARGET_DESTROYED"));
    }
}

void LevelHud_Battle::onPlayerGetsPowerup(const events::PlayerGetsPowerup&) {
    if (m_freeHuntMode) return;
    if (LevelUi* level = ui()) {
        level->showGeneralInfo(tb::TBStr(translate(tb::TBID("GOT_POWERUP")).c_str()), tb::TBID(), 1.0f, 800.0f);
    }
}

void LevelHud_Battle::onEntityWillBeDestroyed(const events::EntityWillBeDestroyed& event) {
    const auto& tags = world().tags<grelt::TagComponentProcessor>();
    if (tags.hasTag(event.entity, BEACON_TAG) || tags.hasTag(event.entity, BEACON_TAG_2)) {
        placeInfo(tb::TBID("BEACON_DESTROYED"));
    } else if (tags.hasTag(event.entity, BEACON_PORTAL_TAG)) {
        placeInfo(tb::TBID("BEACON_PORTAL_DESTROYED"));
    }
}

void LevelHud_Battle::onEntityHealthChanged(const events::EntityHealthChanged& event) {
    if (m_player.isValid() && event.entity == m_player) m_healthBar->setProgressWithPercent(event.healthFraction);
}

void LevelHud_Battle::onStringEvent(const std::string& text) {
    if (text != events::string_event::EXPLORATION_TELEPORT_REQUEST) return;
    new CompleteExplorationDialog(ui());
}

} // namespace zorva
