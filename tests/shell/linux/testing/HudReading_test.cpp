#include "shell/linux/testing/HudReading.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "engine/controller/EngineController.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/ai/ShieldBeam.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/GlobalIds.h"
#include "game/app/EventBus.h"
#include "game/app/Events.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/MissileLauncherComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/gameplay/WeaponComponentProcessor.h"
#include "game/ui/level/LevelHud_Battle.h"
#include "game/ui/level/LevelUi.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

class HudReadingTest : public LevelTest {
protected:
    // The first battle under way, its two raiders found.
    void startFirstBattle() {
        startLevelGame();
        ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
        frames(5);
        raider = graph().getByName("raider_1");
        other = graph().getByName("raider_2");
        ASSERT_TRUE(world().alive(raider));
        ASSERT_TRUE(world().alive(other));
    }
    static grelt::World& world() { return *grelt::svc().world(); }
    static grelt::SceneGraphComponentProcessor& graph() {
        return world().sceneGraph<grelt::SceneGraphComponentProcessor>();
    }

    // The Daar boss's battle under way, its boss found.
    void startDaarBoss() {
        startLevelGame();
        ASSERT_NE(play("ss_daar_boss"), nullptr);
        frames(5);
        boss = graph().getByName("boss_daar");
        ASSERT_TRUE(world().alive(boss));
    }

    grelt::Entity raider;
    grelt::Entity other;
    grelt::Entity boss;
};

// What a battle shows a player: outside a level nothing; in the first
// battle the crosshair in the middle and its two raiders, each where the
// view shows it or at the HUD's pointer toward it; nothing while the game is
// paused or the HUD hidden.
TEST_F(HudReadingTest, ABattleShowsItsCrosshairAndEveryEnemyAndAPauseHidesThem) {
    startLevelGame();
    EXPECT_FALSE(readBattleHud(game.get()).shown) << "not in a level";
    EXPECT_FALSE(readBattleHud(nullptr).shown);
    LevelScene* scene = play("ss_flamy_battle_1");
    ASSERT_NE(scene, nullptr);
    frames(5);
    HudReading reading = readBattleHud(game.get());
    ASSERT_TRUE(reading.shown);
    auto* hud = dynamic_cast<LevelHud_Battle*>(scene->getUi()->getHud());
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(reading.crosshair, hud->getCrosshairPosition());
    EXPECT_EQ(reading.locked, hud->getAimState() == 0);
    ASSERT_EQ(reading.enemies.size(), 2u) << "the two raiders";
    for (const HudReading::Enemy& enemy : reading.enemies) {
        EXPECT_GE(enemy.at.x, 0.0f);
        EXPECT_LE(enemy.at.x, static_cast<float>(screenWidth));
        EXPECT_GE(enemy.at.y, 0.0f);
        EXPECT_LE(enemy.at.y, static_cast<float>(screenHeight));
        if (!enemy.pointer) continue;
        // A pointer lies on the crosshair area's ellipse.
        const glm::vec2 half = 0.5f * hud->getCrosshairAreaSize();
        const glm::vec2 off = enemy.at - 0.5f * glm::vec2(static_cast<float>(screenWidth), static_cast<float>(screenHeight));
        EXPECT_NEAR((off.x / half.x) * (off.x / half.x) + (off.y / half.y) * (off.y / half.y), 1.0f, 0.05f);
    }
    // A raider put dead ahead of the camera is seen in the middle.
    grelt::World& world = *grelt::svc().world();
    auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    const grelt::Entity raider = graph.getByName("raider_1");
    ASSERT_TRUE(world.alive(raider));
    const grelt::Camera& camera = *world.getCamera();
    graph.setPosition(raider, camera.getPosition() + 60.0f * camera.getDir());
    reading = readBattleHud(game.get());
    const auto middle = std::find_if(reading.enemies.begin(), reading.enemies.end(), [&](const HudReading::Enemy& e) {
        return !e.pointer && std::abs(e.at.x - 0.5f * static_cast<float>(screenWidth)) < 2.0f &&
               std::abs(e.at.y - 0.5f * static_cast<float>(screenHeight)) < 2.0f;
    });
    ASSERT_NE(middle, reading.enemies.end());
    EXPECT_FALSE(middle->shielded);
    EXPECT_TRUE(reading.goals.empty()) << "nothing to fly to";
    // Shielded (shots do it no harm), as a carrier under its drones' shield.
    world.findProcessor<HealthComponentProcessor>()->setGodMode(raider, true);
    reading = readBattleHud(game.get());
    EXPECT_EQ(std::count_if(reading.enemies.begin(), reading.enemies.end(),
                            [](const HudReading::Enemy& e) { return e.shielded; }),
              1);
    world.findProcessor<HealthComponentProcessor>()->setGodMode(raider, false);

    // A container a scan showed, off to the camera's right: a place to fly
    // to, not an enemy.
    const grelt::Entity container = world.spawn();
    graph.setPosition(container, camera.getPosition() + 60.0f * camera.getDir() + 10.0f * camera.getRight());
    world.tags<grelt::TagComponentProcessor>().add(container, EXPLORATION_CONTAINER_HIGHLIGHTED_TAG);
    reading = readBattleHud(game.get());
    ASSERT_EQ(reading.goals.size(), 1u);
    EXPECT_FALSE(reading.goals[0].pointer);
    EXPECT_GT(reading.goals[0].at.x, 0.5f * static_cast<float>(screenWidth));
    EXPECT_NEAR(reading.goals[0].at.y, 0.5f * static_cast<float>(screenHeight), 2.0f);
    EXPECT_EQ(reading.enemies.size(), 2u);

    game->setPaused(true);
    EXPECT_FALSE(readBattleHud(game.get()).shown) << "paused";
    game->setPaused(false);
    scene->getUi()->setUiVisible(false);
    EXPECT_FALSE(readBattleHud(game.get()).shown) << "the HUD hidden";
}

// The guns sit below the view and fire along the crosshair: their shots
// pass a marked gun mounted on a ship below the crosshair, the further off
// the nearer it is. A ship the crosshair locks draws the shots onto itself:
// none are read for it, nor without a marker.
TEST_F(HudReadingTest, TheShotsPassAMountedGunBelowTheCrosshairTheMoreSoTheNearerItIs) {
    ASSERT_NO_FATAL_FAILURE(startFirstBattle());
    grelt::World& world = HudReadingTest::world();
    auto& graph = HudReadingTest::graph();
    // The other raider far behind, out of the aim.
    const auto behind = [&](grelt::Entity e) {
        graph.setPosition(e, world.getCamera()->getPosition() - 150.0f * world.getCamera()->getDir());
    };
    behind(other);
    // Straight ahead of the view, at a depth from it; a frame played first
    // (the HUD marks it) or not (the ship and the view as they were).
    const auto readAt = [&](float depth, bool play = true) {
        graph.setPosition(raider, world.getCamera()->getPosition() + depth * world.getCamera()->getDir());
        if (play) frames(1);
        graph.setPosition(raider, world.getCamera()->getPosition() + depth * world.getCamera()->getDir());
        behind(other);
        const HudReading reading = readBattleHud(game.get());
        EXPECT_TRUE(reading.marker) << depth;
        return reading;
    };
    EXPECT_FALSE(readAt(60.0f).shots) << "a ship";

    // Without its ship movement it is as a gun on a hull.
    auto* ships = world.findProcessor<ShipMovementComponentProcessor>();
    ASSERT_NE(ships, nullptr);
    ships->remove(raider);
    const HudReading far = readAt(120.0f);
    const HudReading mid = readAt(60.0f, false);
    const HudReading near = readAt(40.0f, false);
    ASSERT_TRUE(far.shots && mid.shots && near.shots);
    EXPECT_EQ(near.crosshair, far.crosshair);
    // On screen the shots' line runs from where they pass a near target
    // toward the crosshair, as the line of a straight flight does: its
    // offset from where it vanishes shrinks as one over the depth.
    const glm::vec2 perDepth = (*near.shots - *far.shots) / (1.0f / 40.0f - 1.0f / 120.0f);
    const glm::vec2 vanishes = *far.shots - perDepth / 120.0f;
    EXPECT_GT(perDepth.y, 0.0f) << "below";
    EXPECT_NEAR(perDepth.x, 0.0f, 0.25f * perDepth.y) << "both guns: between them";
    EXPECT_NEAR(glm::distance(vanishes, far.crosshair), 0.0f, 1.5f) << "along the crosshair";
    EXPECT_NEAR(glm::distance(*mid.shots, vanishes + perDepth / 60.0f), 0.0f, 0.05f);

    graph.setPosition(raider, world.getCamera()->getPosition() - 150.0f * world.getCamera()->getDir());
    frames(1);
    const HudReading aside = readBattleHud(game.get());
    EXPECT_FALSE(aside.marker);
    EXPECT_FALSE(aside.shots);
}

// The marked target reads within reach while the player's guns get to it:
// a laser's beam its length, a gun's bolts as far as they fly in their
// lifetime, beyond which the marker may still show (its lock reaches
// further). No target marked, nothing is in reach.
TEST_F(HudReadingTest, TheMarkedTargetIsInReachWhileTheGunsGetToIt) {
    ASSERT_NO_FATAL_FAILURE(startFirstBattle());
    grelt::World& world = HudReadingTest::world();
    auto& graph = HudReadingTest::graph();
    auto* weapons = world.findProcessor<WeaponComponentProcessor>();
    ASSERT_NE(weapons, nullptr);
    const grelt::Entity player = graph.getByName(ENTITY_NAME_PLAYER);
    ASSERT_TRUE(world.alive(player));
    struct Case {
        const char* weapon;
        float depth;
        bool inReach;
    };
    // The red laser: a beam of 90, a lock of 160; the pixel gun's bolts fly
    // 120 a second for 1.8 seconds, its lock 180.
    const Case cases[] = {
        {"laser_red", 60.0f, true},
        {"laser_red", 120.0f, false},
        {"pixel_gun", 120.0f, true},
        {"pixel_gun", 60.0f, true},
    };
    const auto behind = [&](grelt::Entity e) {
        graph.setPosition(e, world.getCamera()->getPosition() - 150.0f * world.getCamera()->getDir());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.weapon) + " at " + std::to_string(c.depth));
        ASSERT_TRUE(weapons->setWeapon(player, grelt::Id(c.weapon), 0, grelt::Id("player_bullet"), 0));
        behind(other);
        graph.setPosition(raider, world.getCamera()->getPosition() + c.depth * world.getCamera()->getDir());
        frames(1);
        graph.setPosition(raider, world.getCamera()->getPosition() + c.depth * world.getCamera()->getDir());
        behind(other);
        const HudReading reading = readBattleHud(game.get());
        ASSERT_TRUE(reading.marker);
        EXPECT_EQ(reading.inReach, c.inReach);
    }
    behind(raider);
    frames(1);
    const HudReading aside = readBattleHud(game.get());
    EXPECT_FALSE(aside.marker);
    EXPECT_FALSE(aside.inReach);
}

// A ship shows the larger the nearer it is (its size on screen about one
// over its depth), fills the screen's height once it reaches round the
// view, and is no size at all out of view.
TEST_F(HudReadingTest, AShipShowsLargerTheNearerItIs) {
    ASSERT_NO_FATAL_FAILURE(startFirstBattle());
    auto& graph = HudReadingTest::graph();
    const grelt::Camera& camera = *world().getCamera();
    graph.setPosition(other, camera.getPosition() - 150.0f * camera.getDir());
    const auto sizeAt = [&](float depth) {
        graph.setPosition(raider, camera.getPosition() + depth * camera.getDir());
        frames(1);
        graph.setPosition(raider, camera.getPosition() + depth * camera.getDir());
        graph.setPosition(other, camera.getPosition() - 150.0f * camera.getDir());
        const HudReading reading = readBattleHud(game.get());
        float seen = -1.0f;
        for (const HudReading::Enemy& enemy : reading.enemies) {
            if (enemy.pointer) {
                EXPECT_EQ(enemy.size, 0.0f) << "out of view";
            } else {
                seen = enemy.size;
            }
        }
        return seen;
    };
    const float far = sizeAt(80.0f);
    const float near = sizeAt(20.0f);
    ASSERT_GT(far, 0.0f);
    EXPECT_NEAR(near / far, 4.0f, 1.0f);
    EXPECT_EQ(sizeAt(0.5f), static_cast<float>(screenHeight)) << "round the view";
}

// A mine shows in the reading while it counts down to go off at the ship
// (the player hears its charge), where the view shows it; one still
// watching, or one gone off, does not.
TEST_F(HudReadingTest, AMineCountingDownAtTheShipShowsWhereItIs) {
    ASSERT_NO_FATAL_FAILURE(startFirstBattle());
    grelt::ResourceManager& resources = grelt::svc().resourceManager();
    ASSERT_TRUE(resources.loadPackageAsync({"data/entities/bomb.entity"}));
    ASSERT_TRUE(resources.flushLoading());
    const grelt::Entity player = graph().getByName(ENTITY_NAME_PLAYER);
    ASSERT_TRUE(world().alive(player));
    const grelt::Camera& camera = *world().getCamera();
    // Ahead of the ship, beyond the distance the mine wakes at.
    const glm::vec3 ahead = graph().getWorldPosition(player) + 60.0f * camera.getDir();
    const grelt::Entity mine = world().spawnFromFile("data/entities/bomb.entity");
    graph().setPosition(mine, ahead);
    frames(2);
    EXPECT_TRUE(readBattleHud(game.get()).mines.empty()) << "watching";
    // Within its reach: it counts down.
    graph().setPosition(mine, graph().getWorldPosition(player) + 15.0f * camera.getDir());
    frames(2);
    const HudReading reading = readBattleHud(game.get());
    ASSERT_EQ(reading.mines.size(), 1u) << "counting down";
    EXPECT_FALSE(reading.mines[0].pointer);
    const glm::vec3 seen = camera.worldToScreenPoint(graph().getWorldPosition(mine));
    EXPECT_NEAR(reading.mines[0].at.x, seen.x, 1.0f);
    EXPECT_NEAR(reading.mines[0].at.y, grelt::svc().getScreenSize().y - seen.y, 1.0f);
    frames(120);
    EXPECT_FALSE(world().alive(mine));
    EXPECT_TRUE(readBattleHud(game.get()).mines.empty()) << "gone off";
}

// A volley fired at the ship shows the missile warning; a boost breaks the
// volley's lock and the warning goes. A volley at another ship shows none.
TEST_F(HudReadingTest, AVolleyAtTheShipShowsTheMissileWarningUntilABoostBreaksItsLock) {
    ASSERT_NO_FATAL_FAILURE(startDaarBoss());
    const grelt::Entity player = graph().getByName(ENTITY_NAME_PLAYER);
    ASSERT_TRUE(world().alive(player));
    auto* launchers = world().findProcessor<MissileLauncherComponentProcessor>();
    ASSERT_NE(launchers, nullptr);
    ASSERT_TRUE(launchers->has(boss));
    launchers->setMissilesLeft(boss, 2);
    EXPECT_FALSE(readBattleHud(game.get()).missileWarning) << "no volley";
    ASSERT_TRUE(launchers->fire(boss, boss));
    frames(1);
    EXPECT_FALSE(readBattleHud(game.get()).missileWarning) << "a volley at another";
    ASSERT_TRUE(launchers->fire(boss, player));
    frames(1);
    EXPECT_TRUE(readBattleHud(game.get()).missileWarning) << "a volley at the ship";
    publish(events::AccelerationEnabled{true, 1.0f});
    frames(1);
    EXPECT_FALSE(readBattleHud(game.get()).missileWarning) << "its lock broken";
}

// The Daar boss charging inside its shield bubble is not immortal, but
// shots meet the bubble: a player sees the shield around it, and so does the
// reading. The bubble gone, or a shield off to the side, it is open again;
// a body around it that is an enemy itself (a hit box) is no shield.
TEST_F(HudReadingTest, AnEnemyInsideAShieldBubbleReadsShielded) {
    ASSERT_NO_FATAL_FAILURE(startDaarBoss());
    grelt::World& world = HudReadingTest::world();
    auto& graph = HudReadingTest::graph();
    const grelt::Camera& camera = *world.getCamera();
    graph.setPosition(boss, camera.getPosition() + 60.0f * camera.getDir());
    const auto bossShielded = [&] {
        const HudReading reading = readBattleHud(game.get());
        EXPECT_TRUE(reading.shown);
        EXPECT_EQ(reading.enemies.size(), 1u) << "the boss alone";
        return !reading.enemies.empty() && reading.enemies[0].shielded;
    };
    EXPECT_FALSE(bossShielded()) << "in the open";
    ASSERT_FALSE(world.findProcessor<HealthComponentProcessor>()->isGodMode(boss));

    const grelt::Id mesh("data/meshes/shield.mesh");
    const grelt::Entity aside = world.spawn();
    graph.setPosition(aside, camera.getPosition() + 60.0f * camera.getDir() + 40.0f * camera.getRight());
    const grelt::Entity sideShield = spawnShield(world, aside, mesh, glm::vec3(8.0f));
    frames(1);
    EXPECT_FALSE(bossShielded()) << "a shield beside it is not around it";

    const grelt::Entity bubble = spawnShield(world, boss, mesh, glm::vec3(8.0f));
    frames(1);
    EXPECT_TRUE(bossShielded()) << "inside the bubble";
    world.tags<grelt::TagComponentProcessor>().add(bubble, NPC_ENEMY_TAG);
    EXPECT_FALSE(bossShielded()) << "a body that is an enemy itself takes the hits: no shield";
    world.destroy(bubble);
    world.destroy(sideShield);
    frames(1);
    EXPECT_FALSE(bossShielded()) << "the bubble gone";
}

// A boss that has started to die has no health left, yet the HUD points at
// it until it is gone, and so the hand sees it; a ship merely without health
// is not an enemy to it.
TEST_F(HudReadingTest, ADyingBossIsReadUntilItIsGone) {
    ASSERT_NO_FATAL_FAILURE(startDaarBoss());
    grelt::World& world = HudReadingTest::world();
    world.findProcessor<HealthComponentProcessor>()->remove(boss);
    EXPECT_TRUE(readBattleHud(game.get()).enemies.empty()) << "no health, not dying";
    // What the battle mode marks a ship with as its death starts.
    world.findProcessor<DataComponentProcessor>()->setBool(boss, grelt::Id("npc_dying"), true);
    HudReading reading = readBattleHud(game.get());
    ASSERT_EQ(reading.enemies.size(), 1u);
    EXPECT_FALSE(reading.enemies[0].shielded);
    world.destroyWithChildren(boss);
    frames(1);
    EXPECT_TRUE(readBattleHud(game.get()).enemies.empty());
}

} // namespace
} // namespace zorva::test
