#include "shell/linux/testing/HudReading.h"

#include <algorithm>
#include <limits>

#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "engine/controller/EngineController.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/EntityControllerComponentProcessor.h"
#include "game/app/GlobalIds.h"
#include "game/flow/GameController.h"
#include "game/gameplay/BombController.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/IWeapon.h"
#include "game/gameplay/MissileLauncherComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/gameplay/WeaponComponentProcessor.h"
#include "game/level/LevelScene.h"
#include "game/ui/level/EntityIndicators.h"
#include "game/ui/level/LevelHud_Battle.h"
#include "game/ui/level/LevelUi.h"
#include "game/ui/level/TargetMarker.h"
#include "tb/TBWidget.h"

namespace zorva {

namespace {

// Whether a shield shows around the point: a body of the shields' collision
// group met both ways, toward the viewer and away from it, as a bubble the
// ship sits in (its own body aside). Shots meet the bubble first. A body of
// that group that is an enemy itself (a boss's hit box, taking hits for it)
// is no shield.
bool insideShield(grelt::World& world, grelt::Entity enemy, const glm::vec3& at, const glm::vec3& viewer) {
    auto& physics = world.physics<grelt::PhysicsComponentProcessor>();
    const btCollisionWorld* bodies = physics.getPhysicsWorld();
    const grelt::CollisionGroup* shields = physics.getSettings().findCollisionGroup(grelt::Id("obstacle_special"));
    const glm::vec3 toViewer = viewer - at;
    if (bodies == nullptr || shields == nullptr || !(glm::length(toViewer) > 0.0f)) return false;
    const int mask = static_cast<int>(shields->group);
    const auto hit = [&](const glm::vec3& to) -> grelt::Entity {
        const std::optional<grelt::PhysicsRayHit> met = grelt::rayTestClosest(*bodies, at, to, -1, mask);
        return met && met->entity != enemy ? met->entity : grelt::Entity();
    };
    const grelt::Entity front = hit(viewer);
    return world.alive(front) && !world.tags<grelt::TagComponentProcessor>().hasTag(front, NPC_ENEMY_TAG) &&
           hit(at - toViewer) == front;
}

// The player's slots that hold a gun, in order; none without the player or
// its weapons.
std::vector<std::int32_t> armedSlots(grelt::World& world, grelt::Entity player) {
    std::vector<std::int32_t> slots;
    const auto* weapons = world.findProcessor<WeaponComponentProcessor>();
    if (weapons == nullptr || !world.alive(player) || !weapons->has(player)) return slots;
    const auto armed = static_cast<std::size_t>(weapons->getWeaponsCount(player));
    for (std::int32_t slot = 0; slots.size() < armed; ++slot) {
        if (weapons->getWeapon(player, slot) != nullptr) slots.push_back(slot);
    }
    return slots;
}

// Where the player's shots, fired now from their guns along the crosshair's
// line of sight, cross the depth of `target`, on screen (y down); none
// without an armed gun or with the target behind the view.
std::optional<glm::vec2> shotsAt(grelt::World& world, const grelt::Camera& camera, const glm::vec2& crosshair,
                                 grelt::Entity target) {
    const auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    const grelt::Entity player = graph.getByName(ENTITY_NAME_PLAYER);
    const std::vector<std::int32_t> slots = armedSlots(world, player);
    if (slots.empty() || !world.alive(target)) return std::nullopt;
    // The armed guns' muzzles, between them.
    const auto& weapons = *world.findProcessor<WeaponComponentProcessor>();
    glm::vec3 muzzle(0.0f);
    for (const std::int32_t slot : slots) muzzle += weapons.getSlotPosition(player, slot);
    muzzle /= static_cast<float>(slots.size());
    const glm::vec3 along = glm::normalize(camera.screenToWorldPoint(crosshair.x, crosshair.y, 1.0f) -
                                           camera.screenToWorldPoint(crosshair.x, crosshair.y, 0.0f));
    const glm::vec3 view = camera.getDir();
    const float depth = glm::dot(graph.getWorldPosition(target) - camera.getPosition(), view);
    const float closing = glm::dot(along, view);
    if (!(depth > 0.0f) || !(closing > 0.0f)) return std::nullopt;
    const glm::vec3 met = muzzle + along * ((depth - glm::dot(muzzle - camera.getPosition(), view)) / closing);
    const glm::vec3 p = camera.worldToScreenPoint(met);
    return glm::vec2(p.x, grelt::Camera::getScreenSize().y - p.y);
}

// How large the body of `enemy` shows on screen: half the larger side of
// the screen box its bounds fill, in pixels; the screen's height once they
// reach round behind the view, 0 without a body.
float apparentSize(grelt::World& world, const grelt::Camera& camera, grelt::Entity enemy, float screenHeight) {
    const btRigidBody* body = world.physics<grelt::PhysicsComponentProcessor>().getBody(enemy);
    if (body == nullptr) return 0.0f;
    // Its bounds where the view shows the ship.
    const auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    const glm::vec3 position = graph.getWorldPosition(enemy);
    const glm::quat orientation = graph.getWorldOrientation(enemy);
    btVector3 low;
    btVector3 high;
    body->getCollisionShape()->getAabb(
        btTransform(btQuaternion(orientation.x, orientation.y, orientation.z, orientation.w),
                    btVector3(position.x, position.y, position.z)),
        low, high);
    glm::vec2 least(std::numeric_limits<float>::max());
    glm::vec2 most(std::numeric_limits<float>::lowest());
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 at((corner & 1) != 0 ? high.x() : low.x(), (corner & 2) != 0 ? high.y() : low.y(),
                           (corner & 4) != 0 ? high.z() : low.z());
        if (!(glm::dot(at - camera.getPosition(), camera.getDir()) > 0.0f)) return screenHeight;
        const glm::vec3 p = camera.worldToScreenPoint(at);
        least = glm::min(least, glm::vec2(p.x, p.y));
        most = glm::max(most, glm::vec2(p.x, p.y));
    }
    return std::min(screenHeight, 0.5f * std::max(most.x - least.x, most.y - least.y));
}

} // namespace

HudReading readBattleHud(const GameController* controller) {
    HudReading reading;
    auto* level = controller != nullptr ? dynamic_cast<LevelScene*>(controller->getScene()) : nullptr;
    const LevelUi* ui = level != nullptr ? level->getUi() : nullptr;
    const auto* hud = ui != nullptr ? dynamic_cast<const LevelHud_Battle*>(ui->getHud()) : nullptr;
    // A level has its interface once its world is built.
    grelt::World* world = ui != nullptr ? &level->getWorld() : nullptr;
    const tb::TBWidget* root = ui != nullptr ? ui->getHudRoot() : nullptr;
    if (hud == nullptr || world == nullptr || world->getCamera() == nullptr || root == nullptr ||
        !root->GetVisibilityCombined() || controller->isPaused()) {
        return reading;
    }
    reading.shown = true;
    reading.crosshair = hud->getCrosshairPosition();
    reading.locked = hud->getAimState() == 0;
    const auto& graph = world->sceneGraph<grelt::SceneGraphComponentProcessor>();
    const grelt::Entity marker = hud->targetMarker().marker();
    if (world->alive(marker) && world->sprite2d<grelt::Sprite2DComponentProcessor>().isVisible(marker)) {
        const glm::vec3 at = graph.getWorldPosition(marker);
        reading.marker = glm::vec2(at.x, at.y);
    }
    const grelt::Camera& camera = *world->getCamera();
    // A ship the crosshair locks draws the shots onto itself; a gun mounted
    // on a ship does not, and the shots go along the crosshair.
    const grelt::Entity target = hud->getCurrentTarget();
    const auto* ships = world->findProcessor<ShipMovementComponentProcessor>();
    if (reading.marker && world->alive(target) && (ships == nullptr || !ships->has(target))) {
        reading.shots = shotsAt(*world, camera, reading.crosshair, target);
    }
    reading.inReach = reading.marker && hud->isTargetInReach();
    const glm::vec2 screen = grelt::svc().getScreenSize();
    const auto* health = world->findProcessor<HealthComponentProcessor>();
    const auto place = [&](const glm::vec3& at) -> HudReading::Enemy {
        const glm::vec3 p = camera.worldToScreenPoint(at);
        const bool ahead = glm::dot(at - camera.getPosition(), camera.getDir()) > 0.0f;
        if (ahead && p.z > 0.0f && p.x > 0.0f && p.x < screen.x && p.y > 0.0f && p.y < screen.y) {
            return {glm::vec2(p.x, screen.y - p.y), false};
        }
        const glm::vec3 edge = EntityIndicators::pointerPosition(camera, screen, hud->indicatorEllipse(), at, nullptr);
        return {glm::vec2(edge.x, edge.y), true};
    };
    auto& tags = world->tags<grelt::TagComponentProcessor>();
    for (grelt::Entity enemy : tags.getEntitiesWithTag(NPC_ENEMY_TAG)) {
        const bool dying = LevelHud_Battle::isDyingBoss(*world, enemy);
        if (!dying && (!world->alive(enemy) || health == nullptr || !health->has(enemy) ||
                       !(health->getHealthPercent(enemy) > 0.0f))) {
            continue;
        }
        reading.enemies.push_back(place(graph.getWorldPosition(enemy)));
        if (!reading.enemies.back().pointer) reading.enemies.back().size = apparentSize(*world, camera, enemy, screen.y);
        reading.enemies.back().shielded =
            !dying && (health->isGodMode(enemy) ||
                       insideShield(*world, enemy, graph.getWorldPosition(enemy), camera.getPosition()));
    }
    for (grelt::Entity container : tags.getEntitiesWithTag(EXPLORATION_CONTAINER_HIGHLIGHTED_TAG)) {
        if (world->alive(container)) reading.goals.push_back(place(graph.getWorldPosition(container)));
    }
    if (const auto* controllers = world->findProcessor<EntityControllerComponentProcessor>()) {
        const grelt::Id bombClass = BombController::MyTypeInfo.getName();
        for (grelt::Entity entity : controllers->entities()) {
            const BombController* bomb = controllers->getBombController(entity, bombClass);
            if (bomb != nullptr && world->alive(entity) && bomb->getState() == BombController::COUNTING_DOWN) {
                reading.mines.push_back(place(graph.getWorldPosition(entity)));
            }
        }
    }
    if (const auto* launchers = world->findProcessor<MissileLauncherComponentProcessor>()) {
        reading.missileWarning = launchers->missileWarning();
    }
    return reading;
}

} // namespace zorva
