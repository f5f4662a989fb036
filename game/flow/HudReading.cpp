/*
 * Turns the state of a running battle level into a HudReading: crosshair, lock, target marker,
 * enemies and goals. The reading is filled in only when the level, its battle HUD and its camera
 * exist, the HUD is visible and the game is not paused; otherwise it comes back as constructed.
 * Enemies and goals go through one placing step that gives either a point on the screen or a
 * pointer position at its edge. Enemies are also tested for a shield with two physics rays.
 */
#include "game/flow/HudReading.h"

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <glm/geometric.hpp>

#include "engine/controller/EngineController.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GlobalIds.h"
#include "game/flow/GameController.h"
#include "game/gameplay/HealthComponentProcessor.h"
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
    // The negated comparison also refuses a length that is not a number. With a zero length there
    // would be no direction to cast along.
    if (bodies == nullptr || shields == nullptr || !(glm::length(toViewer) > 0.0f)) return false;
    const int mask = static_cast<int>(shields->group);
    const auto hit = [&](const glm::vec3& to) -> grelt::Entity {
        // The mask limits the ray to the shields' group, while -1 has every bit set.
        const std::optional<grelt::PhysicsRayHit> met = grelt::rayTestClosest(*bodies, at, to, -1, mask);
        // Meeting nothing and meeting the enemy's own body both give the empty entity, so the
        // caller has a single case to test.
        return met && met->entity != enemy ? met->entity : grelt::Entity();
    };
    const grelt::Entity front = hit(viewer);
    // The second ray goes to the mirror point: with the enemy at z 10 and the viewer at z 0, it
    // ends at z 20. Both rays must meet the same entity, so a shield standing merely between the
    // two does not count.
    return world.alive(front) && !world.tags<grelt::TagComponentProcessor>().hasTag(front, NPC_ENEMY_TAG) &&
           hit(at - toViewer) == front;
}

} // namespace

HudReading readBattleHud(const GameController* controller) {
    HudReading reading;
    // A null at any step carries on through the following lines, so the single test below covers
    // the whole chain.
    auto* level = controller != nullptr ? dynamic_cast<LevelScene*>(controller->getScene()) : nullptr;
    const LevelUi* ui = level != nullptr ? level->getUi() : nullptr;
    const auto* hud = ui != nullptr ? dynamic_cast<const LevelHud_Battle*>(ui->getHud()) : nullptr;
    // A level has its interface once its world is built.
    grelt::World* world = ui != nullptr ? &level->getWorld() : nullptr;
    const tb::TBWidget* root = ui != nullptr ? ui->getHudRoot() : nullptr;
    // A non-null hud implies a non-null controller, which is why isPaused can be called here
    // without a check of its own.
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
        // The marker's world x and y are taken as they are, without the camera projection that
        // enemies go through.
        reading.marker = glm::vec2(at.x, at.y);
    }
    const grelt::Camera& camera = *world->getCamera();
    const glm::vec2 screen = grelt::svc().getScreenSize();
    const auto* health = world->findProcessor<HealthComponentProcessor>();
    const auto place = [&](const glm::vec3& at) -> HudReading::Enemy {
        const glm::vec3 p = camera.worldToScreenPoint(at);
        // The sign of the dot product tells front from back; a point behind the camera could
        // otherwise project to coordinates inside the screen.
        const bool ahead = glm::dot(at - camera.getPosition(), camera.getDir()) > 0.0f;
        if (ahead && p.z > 0.0f && p.x > 0.0f && p.x < screen.x && p.y > 0.0f && p.y < screen.y) {
            // The y axis is turned over: on a screen 1080 high, a projected y of 200 becomes 880.
            return {glm::vec2(p.x, screen.y - p.y), false};
        }
        const glm::vec3 edge = EntityIndicators::pointerPosition(camera, screen, hud->getCrosshairAreaSize(), at, nullptr);
        return {glm::vec2(edge.x, edge.y), true};
    };
    auto& tags = world->tags<grelt::TagComponentProcessor>();
    for (grelt::Entity enemy : tags.getEntitiesWithTag(NPC_ENEMY_TAG)) {
        // Without a health processor no enemy is listed. One at zero health is left out even while
        // its entity is still alive.
        if (!world->alive(enemy) || health == nullptr || !health->has(enemy) ||
            !(health->getHealthPercent(enemy) > 0.0f)) {
            continue;
        }
        reading.enemies.push_back(place(graph.getWorldPosition(enemy)));
        // place leaves the shield flag alone, so it is set on the entry just added. God mode is
        // asked first, which spares the two rays.
        reading.enemies.back().shielded =
            health->isGodMode(enemy) || insideShield(*world, enemy, graph.getWorldPosition(enemy), camera.getPosition());
    }
    for (grelt::Entity container : tags.getEntitiesWithTag(EXPLORATION_CONTAINER_HIGHLIGHTED_TAG)) {
        // Goals need only be alive; neither health nor shield is looked at.
        if (world->alive(container)) reading.goals.push_back(place(graph.getWorldPosition(container)));
    }
    return reading;
}

} // namespace zorva
