#include "game/ui/level/LevelHud_Battle.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <json/reader.h>

#include "engine/gui/GuiManager.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/render/RenderPass.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/Events.h"
#include "game/app/GlobalIds.h"
#include "game/database/LanguageText.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/gameplay/WeaponComponentProcessor.h"
#include "game/level/LevelScene.h"
#include "game/mission/GameMode.h"
#include "game/state/PlayerInventory.h"
#include "game/state/Tutorial.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/level/DamageOverlayLowHealth.h"
#include "game/ui/level/DamageOverlayShields.h"
#include "game/ui/level/EntityIndicators.h"
#include "game/ui/level/HudTopProgressBar2D.h"
#include "game/ui/level/LevelUi.h"
#include "game/ui/level/TargetMarker.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

const grelt::Id kAimLesson("TUTORIAL_STAGE_AIM");

// A battle launched as the game launches it, its HUD found.
class BattleHudTest : public LevelTest {
protected:
    void playBattle(const char* mission) {
        startLevelGame();
        armShip();
        scene = play(mission);
        ASSERT_NE(scene, nullptr);
        ASSERT_TRUE(scene->getFailure().empty()) << scene->getFailure();
        hud = dynamic_cast<LevelHud_Battle*>(scene->getUi()->getHud());
        ASSERT_NE(hud, nullptr);
    }

    // What the player's ship carries into the battle: by default the new
    // game's starter gun.
    virtual void armShip() {}

    LevelScene* scene = nullptr;
    LevelHud_Battle* hud = nullptr;
};

// The first battle as the game plays it, with its raiders taken away: the
// tests put their own targets in front of the player's ship. The controls
// are off, so the crosshair rests in the middle of the screen.
class LevelHudBattleTest : public BattleHudTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(playBattle("ss_flamy_battle_1"));
        scene->getUi()->controlsEnabled = false;
        for (grelt::Id tag : {NPC_ENEMY_TAG, NPC_TAG}) {
            const std::vector<grelt::Entity> ships(tags().getEntitiesWithTag(tag).begin(),
                                                   tags().getEntitiesWithTag(tag).end());
            for (grelt::Entity ship : ships) world().destroyWithChildren(ship);
        }
        player = scene->getPlayer();
        from = graph().getWorldPosition(player);
        forward = graph().getWorldDirection(player);
        ASSERT_GT(hud->getLockDistance(), 50.0f);
    }

    EventBus& bus() { return *game->getEventBus(); }
    static tb::TBWidget* guiRoot() { return grelt::svc().guiManager().getRoot(); }
    static grelt::SceneGraphComponentProcessor& graph() {
        return world().sceneGraph<grelt::SceneGraphComponentProcessor>();
    }
    static grelt::TagComponentProcessor& tags() { return world().tags<grelt::TagComponentProcessor>(); }
    static HealthComponentProcessor& health() { return *world().findProcessor<HealthComponentProcessor>(); }
    static grelt::Sprite2DComponentProcessor& sprites() { return world().sprite2d<grelt::Sprite2DComponentProcessor>(); }

    // A point at the distance along a direction whose alignment with the
    // ship's nose is the given cosine.
    glm::vec3 ahead(float distance, float alignment = 1.0f, float sideways = 1.0f) const {
        const glm::vec3 side = sideways * glm::normalize(glm::cross(forward, graph().getWorldUp(player)));
        const float s = std::sqrt(std::max(0.0f, 1.0f - alignment * alignment));
        return from + distance * glm::normalize(alignment * forward + s * side);
    }

    // A ship with health and a box body in the group, carrying the tags.
    grelt::Entity shipAt(const glm::vec3& at, std::initializer_list<grelt::Id> tagList, const char* group = "enemy_ship",
                         float halfSize = 1.0f) {
        const grelt::Entity e = world().spawn();
        graph().setPosition(e, at);
        auto& physics = world().physics<grelt::PhysicsComponentProcessor>();
        btRigidBody* body = physics.createRigidBody(
            {0.0f, physics.createMotionState(e), physics.createBoxShape(glm::vec3(halfSize)), btVector3(0, 0, 0)});
        EXPECT_TRUE(physics.addBody(e, body, grelt::Id(group)));
        if (group != std::string("obstacle")) health().add(e, 100.0f);
        for (grelt::Id tag : tagList) tags().add(e, tag);
        return e;
    }
    grelt::Entity enemyAt(const glm::vec3& at) { return shipAt(at, {NPC_TAG, NPC_ENEMY_TAG}); }

    grelt::Entity targetAfterAFrame() {
        frames(1);
        return hud->getCurrentTarget();
    }

    std::string bannerText() const {
        return textOf(scene->getUi()->getHudRoot()->GetWidgetByID(tb::TBID("txt_info")));
    }

    grelt::Entity player;
    glm::vec3 from{0.0f};
    glm::vec3 forward{0.0f, 0.0f, -1.0f};
};

TEST_F(LevelHudBattleTest, ATargetMustBeInRangeInTheConeInSightAndAlive) {
    const float range = hud->getLockDistance();
    struct Case {
        const char* what;
        float distance;
        float alignment;
        bool picked;
    };
    const Case cases[] = {
        {"straight ahead", 0.5f * range, 1.0f, true},
        {"at the cone's edge", 0.5f * range, 0.9505f, true},
        {"just outside the cone", 0.5f * range, 0.9495f, false},
        {"just within the lock distance", 0.995f * range, 1.0f, true},
        {"just beyond the lock distance", 1.002f * range, 1.0f, false},
    };
    for (const Case& c : cases) {
        const grelt::Entity enemy = enemyAt(ahead(c.distance, c.alignment));
        EXPECT_EQ(targetAfterAFrame() == enemy, c.picked) << c.what;
        world().destroyWithChildren(enemy);
    }

    const grelt::Entity enemy = enemyAt(ahead(0.5f * range));
    ASSERT_EQ(targetAfterAFrame(), enemy);
    const grelt::Entity rock = shipAt(ahead(0.25f * range), {OBSTACLE_TAG}, "obstacle", 3.0f);
    EXPECT_FALSE(targetAfterAFrame().isValid()) << "a rock in between";
    world().destroyWithChildren(rock);
    ASSERT_EQ(targetAfterAFrame(), enemy);
    world().findProcessor<DataComponentProcessor>()->setBool(enemy, grelt::Id("ai_escaping"), true);
    EXPECT_FALSE(targetAfterAFrame().isValid()) << "an escaping ship is let go";
    world().findProcessor<DataComponentProcessor>()->setBool(enemy, grelt::Id("ai_escaping"), false);
    health().setHealthPercent(enemy, 0.0f);
    EXPECT_FALSE(targetAfterAFrame().isValid()) << "a wreck";
}

// A mounted turret is hit through its own bodies and counted by a bodiless
// keeper of its health, tagged as the enemy: seen in the clear it is a
// target like any other; behind a rock it is not.
TEST_F(LevelHudBattleTest, AnEnemyWithoutABodyInClearSightIsATarget) {
    const grelt::Entity keeper = world().spawn();
    graph().setPosition(keeper, ahead(0.5f * hud->getLockDistance()));
    health().add(keeper, 40.0f);
    tags().add(keeper, NPC_ENEMY_TAG);
    EXPECT_EQ(targetAfterAFrame(), keeper);
    const grelt::Entity rock = shipAt(ahead(0.25f * hud->getLockDistance()), {OBSTACLE_TAG}, "obstacle", 3.0f);
    EXPECT_FALSE(targetAfterAFrame().isValid()) << "a rock in between";
    world().destroyWithChildren(rock);
    EXPECT_EQ(targetAfterAFrame(), keeper);
}

// A turret stands on its ship's deck: a sight ray that meets the ship right
// at the turret's foot still sees the turret, but one that meets a ship
// (its own hull seen from the other side, or another) well before it does
// not: the guns would only hit that hull.
TEST_F(LevelHudBattleTest, AHullBetweenTheCrosshairAndABodilessTurretHidesIt) {
    const float d = 0.5f * hud->getLockDistance();
    struct Case {
        const char* what;
        float hullAt;  // the hull's centre, along the line of sight
        bool picked;
    };
    const Case cases[] = {
        {"the hull well in front of the turret", 0.5f * d, false},
        {"the hull just in front of the turret", d - 3.0f, false},
        {"the turret on the near face of the hull", d + 1.0f, true},
        {"the hull behind the turret", d + 6.0f, true},
    };
    for (const Case& c : cases) {
        const grelt::Entity keeper = world().spawn();
        graph().setPosition(keeper, ahead(d));
        health().add(keeper, 40.0f);
        tags().add(keeper, NPC_ENEMY_TAG);
        // A body of the enemy ships' group without health or tags: the hull
        // a turret is mounted on.
        const grelt::Entity hull = shipAt(ahead(c.hullAt), {}, "enemy_ship", 1.0f);
        health().remove(hull);
        EXPECT_EQ(targetAfterAFrame() == keeper, c.picked) << c.what;
        world().destroyWithChildren(hull);
        world().destroyWithChildren(keeper);
    }
}

TEST_F(LevelHudBattleTest, TheBestAlignedWinsAndATieGoesToTheFirstCollected) {
    const float d = 0.5f * hud->getLockDistance();
    const grelt::Entity offAxis = enemyAt(ahead(d, 0.97f));
    const grelt::Entity onAxis = enemyAt(ahead(0.6f * d));
    EXPECT_EQ(targetAfterAFrame(), onAxis);
    world().destroyWithChildren(onAxis);
    EXPECT_EQ(targetAfterAFrame(), offAxis);
    world().destroyWithChildren(offAxis);
    // Enemies are collected before beacons.
    // Mirrored about the nose: the same alignment to the last bit.
    const grelt::Entity beacon = shipAt(ahead(0.8f * d, 0.99f, -1.0f), {BEACON_TAG}, "obstacle_special");
    const grelt::Entity enemy = enemyAt(ahead(0.8f * d, 0.99f, 1.0f));
    const glm::vec3 toBeacon = glm::normalize(graph().getWorldPosition(beacon) - from);
    const glm::vec3 toEnemy = glm::normalize(graph().getWorldPosition(enemy) - from);
    ASSERT_EQ(glm::dot(toBeacon, forward), glm::dot(toEnemy, forward));
    EXPECT_EQ(targetAfterAFrame(), enemy);
}

// While a target is marked the other enemies keep their marks (a player
// sees where the rest of the fight is); only the target's own mark steps
// aside for the marker.
TEST_F(LevelHudBattleTest, WhileATargetIsMarkedTheOtherEnemiesKeepTheirMarks) {
    const float d = 0.5f * hud->getLockDistance();
    const glm::vec3 behind = from - 50.0f * forward;
    enemyAt(behind);
    shipAt(behind + glm::vec3(5.0f, 0.0f, 0.0f), {NPC_TAG, NPC_ENEMY_TAG, NPC_FREEHUNT_ELITE});
    frames(1);
    ASSERT_FALSE(hud->getCurrentTarget().isValid());
    ASSERT_EQ(hud->group(0).poolSize(), 1u) << "the elite is not drawn as a plain enemy";
    ASSERT_EQ(hud->group(1).poolSize(), 1u);
    EXPECT_TRUE(sprites().isVisible(hud->group(0).sprite(0)));
    EXPECT_TRUE(sprites().isVisible(hud->group(1).sprite(0)));

    // A beacon ahead: the current target, and its own icon at once.
    const grelt::Entity beacon = shipAt(ahead(d), {BEACON_TAG}, "obstacle_special");
    EXPECT_EQ(targetAfterAFrame(), beacon);
    EXPECT_TRUE(sprites().isVisible(hud->group(0).sprite(0)));
    EXPECT_TRUE(sprites().isVisible(hud->group(1).sprite(0)));
    ASSERT_EQ(hud->group(5).poolSize(), 1u);
    EXPECT_TRUE(sprites().isVisible(hud->group(5).sprite(0)));
    EXPECT_TRUE(sprites().isVisible(hud->targetMarker().marker()));

    // An enemy ahead takes the marker; its own mark is not drawn under it.
    world().destroyWithChildren(beacon);
    const grelt::Entity enemy = enemyAt(ahead(0.5f * d));
    ASSERT_EQ(targetAfterAFrame(), enemy);
    EXPECT_TRUE(sprites().isVisible(hud->targetMarker().marker()));
    ASSERT_EQ(hud->group(0).poolSize(), 1u) << "one sprite: the enemy behind";
    EXPECT_TRUE(sprites().isVisible(hud->group(0).sprite(0)));
    EXPECT_EQ(hud->group(0).mode(0), EntityIndicators::POINTER) << "the one behind is pointed to";
}

// The HUD picks its target anywhere in the aim cone, some 18 degrees around
// the nose: wherever in it the target is, near or far, the player sees it
// marked (the marker on the screen, with its health bar) or pointed to.
TEST_F(LevelHudBattleTest, TheTargetKeepsAMarkerOrAPointerAtEveryPointOfTheAimCone) {
    // The battle's rocks out of the way: every point of the cone in sight.
    const std::vector<grelt::Entity> rocks(tags().getEntitiesWithTag(OBSTACLE_TAG).begin(),
                                           tags().getEntitiesWithTag(OBSTACLE_TAG).end());
    for (grelt::Entity rock : rocks) world().destroyWithChildren(rock);
    frames(3);
    const glm::vec2 screen = grelt::svc().getScreenSize();
    int marked = 0;
    for (const float alignment : {1.0f, 0.99f, 0.975f, 0.96f}) {
        for (int step = 0; step < 12; ++step) {
            for (const float share : {0.15f, 0.5f, 0.95f}) {
                // From where the ship is now: it flies on.
                const glm::vec3 here = graph().getWorldPosition(player);
                const glm::vec3 nose = graph().getWorldDirection(player);
                const glm::vec3 side = glm::normalize(glm::cross(nose, graph().getWorldUp(player)));
                const glm::vec3 over = glm::cross(side, nose);
                const float angle = static_cast<float>(step) * 0.5235988f;
                const float s = std::sqrt(1.0f - alignment * alignment);
                const glm::vec3 direction =
                    glm::normalize(alignment * nose + s * (std::cos(angle) * side + std::sin(angle) * over));
                const grelt::Entity enemy = enemyAt(here + share * hud->getLockDistance() * direction);
                SCOPED_TRACE(testing::Message() << "alignment " << alignment << ", at " << step * 30 << " degrees, "
                                                << share << " of the lock distance");
                const grelt::Entity picked = targetAfterAFrame();
                ASSERT_EQ(picked, enemy);
                const bool marker = sprites().isVisible(hud->targetMarker().marker());
                bool pointer = false;
                for (std::size_t i = 0; i < hud->group(0).poolSize(); ++i) {
                    pointer = pointer || (sprites().isVisible(hud->group(0).sprite(i)) &&
                                          hud->group(0).mode(i) == EntityIndicators::POINTER);
                }
                EXPECT_TRUE(marker || pointer);
                if (marker) {
                    ++marked;
                    const glm::vec2 at = hud->targetMarker().getMarkerPosition();
                    EXPECT_TRUE(at.x >= 0.0f && at.y >= 0.0f && at.x <= screen.x && at.y <= screen.y)
                        << at.x << ", " << at.y;
                    EXPECT_TRUE(sprites().isVisible(hud->targetMarker().healthBar().background()));
                }
                world().destroyWithChildren(enemy);
            }
        }
    }
    EXPECT_GT(marked, 0);
}

// The starter gun's shots reach farther than its lock distance, so a
// marker is never faint with it: the enemies' own marks tell the reach
// instead, faint while the shots would end short of them and solid within
// it, for the starter gun as for any other.
TEST_F(LevelHudBattleTest, TheReachCueShowsWithTheStarterGun) {
    const float reach = world().findProcessor<WeaponComponentProcessor>()->getReach(player);
    ASSERT_GT(reach, hud->getLockDistance()) << "the starter gun reaches past its lock distance";
    // Off the nose (outside the aim cone), so that none is the target.
    const grelt::Entity far = enemyAt(ahead(1.3f * reach, 0.9f));
    const grelt::Entity near = enemyAt(ahead(0.8f * reach, 0.9f, -1.0f));
    frames(1);
    ASSERT_FALSE(hud->getCurrentTarget().isValid());
    ASSERT_EQ(hud->group(0).poolSize(), 2u);
    const std::vector<grelt::Entity> order(tags().getEntitiesWithTag(NPC_ENEMY_TAG).begin(),
                                           tags().getEntitiesWithTag(NPC_ENEMY_TAG).end());
    ASSERT_EQ(order.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const bool beyond = order[i] == far;
        EXPECT_TRUE(order[i] == far || order[i] == near);
        EXPECT_TRUE(sprites().isVisible(hud->group(0).sprite(i)));
        EXPECT_EQ(hud->group(0).isFaint(i), beyond) << (beyond ? "beyond the reach" : "within it");
        const auto* data = sprites().store().find(hud->group(0).sprite(i));
        ASSERT_NE(data, nullptr);
        EXPECT_FLOAT_EQ(const_cast<grelt::RenderPass&>(data->pass).getParamVec4(grelt::Id("material_diffuse")).a,
                        beyond ? EntityIndicators::kFaintAlpha : 1.0f);
    }
    // The far one closes in: its mark turns solid.
    graph().setPosition(far, ahead(0.9f * reach, 0.9f));
    frames(1);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_FALSE(hud->group(0).isFaint(i));
}

// Marks are drawn at their share of the crosshair area, but never smaller
// than a player makes out: an enemy's ring is a dozen GUI points at least,
// not the few pixels its share gives.
TEST_F(LevelHudBattleTest, MarksAndPointersAreNeverSmallerThanAPlayerCanSee) {
    const float area = hud->getCrosshairAreaSize().x;
    enemyAt(ahead(0.5f * hud->getLockDistance(), 0.9f));
    enemyAt(from - 60.0f * forward);
    frames(1);
    ASSERT_EQ(hud->group(0).poolSize(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const bool pointer = hud->group(0).mode(i) == EntityIndicators::POINTER;
        const float width = sprites().getWidth(hud->group(0).sprite(i));
        EXPECT_GE(width, EntityIndicators::kLeastPixels);
        EXPECT_GE(width, static_cast<float>(ui::dp(pointer ? 18 : 12)) - 0.5f) << (pointer ? "pointer" : "ring");
        EXPECT_GE(width, (pointer ? 0.07f : 0.023f) * area - 0.5f);
    }
    const grelt::Entity enemy = enemyAt(ahead(0.5f * hud->getLockDistance()));
    ASSERT_EQ(targetAfterAFrame(), enemy);
    EXPECT_GE(sprites().getWidth(hud->targetMarker().marker()),
              static_cast<float>(ui::dp(TargetMarker::kMarkerMinPoints)) - 0.5f);
    EXPECT_GE(sprites().getWidth(hud->targetMarker().healthBar().background()),
              static_cast<float>(ui::dp(TargetMarker::kBarMinPoints)) - 0.5f);
}

TEST_F(LevelHudBattleTest, ThreeHundredEnemiesAreAllMarkedAndTheOneAheadIsStillPicked) {
    const glm::vec3 behind = from - 80.0f * forward;
    for (int i = 0; i < 300; ++i) enemyAt(behind + glm::vec3(static_cast<float>(i % 20) * 3.0f, static_cast<float>(i / 20) * 3.0f, 0.0f));
    frames(1);
    EXPECT_EQ(hud->group(0).poolSize(), 300u);
    const grelt::Entity enemy = enemyAt(ahead(0.5f * hud->getLockDistance()));
    EXPECT_EQ(targetAfterAFrame(), enemy);
}

TEST_F(LevelHudBattleTest, TheLockFollowsTheCrosshairAndFiresOnlyUnderAutomaticFire) {
    // On the camera's line through the screen's centre, where the resting
    // crosshair is, once the follow camera has settled; a target at rest is
    // led by nothing.
    frames(3);
    const grelt::CameraRay ray = world().getCamera()->screenPointToRay(160.0f, 90.0f);
    const float reach = 0.5f * hud->getLockDistance() + glm::distance(ray.origin, from);
    const grelt::Entity enemy = enemyAt(ray.origin + reach * ray.direction);
    for (const bool autofire : {false, true}) {
        state().m_autofire = autofire;
        PlayerShipControlsState controls;
        frames(1);
        hud->update(controls);
        ASSERT_EQ(hud->getCurrentTarget(), enemy);
        EXPECT_EQ(hud->getLockedTarget(), enemy) << "the marker sits under the resting crosshair";
        EXPECT_EQ(hud->getAimState(), 0);
        EXPECT_EQ(controls.fire, autofire);
    }
    // Steered hard aside, the crosshair leaves the marker.
    PlayerShipControlsState controls;
    controls.steerX = 1.0f;
    for (int i = 0; i < 40; ++i) {
        frames(1);
        controls.fire = false;
        hud->update(controls);
    }
    EXPECT_EQ(hud->getCurrentTarget(), enemy);
    ASSERT_GT(glm::distance(hud->targetMarker().getMarkerPosition(), hud->getCrosshairPosition()),
              hud->getCrosshairRadius() - hud->targetMarker().getHalfWidth());
    EXPECT_FALSE(hud->getLockedTarget().isValid());
    EXPECT_EQ(hud->getAimState(), 1);
    EXPECT_FALSE(controls.fire);
}

// The lesson on where to aim comes the moment the HUD first marks a target,
// once per saved game, and never over a held level (another lesson, the
// pause menu): it waits for the level to run. A new player learns to steer
// and fire first: in the first battle, until it is won, the lesson on
// aiming waits for the one on the controls, marked target or not.
TEST_F(LevelHudBattleTest, TheFirstMarkedTargetBringsTheAimLessonOnceAfterTheControls) {
    std::vector<grelt::Id> shown;
    std::function<void(grelt::Id)>& shower = root->services().tutorialStage;
    const std::function<void(grelt::Id)> real = shower;
    shower = [&shown](grelt::Id stage) { shown.push_back(stage); };
    state().m_tutorial->fromJson(Json::Value(Json::objectValue));
    frames(2);
    EXPECT_TRUE(shown.empty()) << "no target yet";

    const grelt::Entity enemy = enemyAt(ahead(0.5f * hud->getLockDistance()));
    frames(3);
    ASSERT_EQ(hud->getCurrentTarget(), enemy);
    EXPECT_TRUE(shown.empty()) << "not before the lesson on the controls";
    state().m_tutorial->markStageCompleted(grelt::Id("TUTORIAL_STAGE_FIRST_ACTION"));

    GameHold lesson = game->holdGame();
    PlayerShipControlsState controls;
    hud->update(controls);
    frames(2);
    EXPECT_TRUE(shown.empty()) << "not while the level is held";
    lesson.release();
    frames(3);
    ASSERT_TRUE(sprites().isVisible(hud->targetMarker().marker()));
    EXPECT_EQ(shown, std::vector<grelt::Id>{kAimLesson});
    EXPECT_TRUE(state().m_tutorial->isStageCompleted(kAimLesson));
    EXPECT_TRUE(state().m_tutorial->getQueue().empty());

    // Another target, another battle: the lesson has been given.
    world().destroyWithChildren(enemy);
    frames(1);
    enemyAt(ahead(0.4f * hud->getLockDistance()));
    frames(3);
    EXPECT_EQ(shown.size(), 1u);

    // A player past the first battle who never had the lesson on the
    // controls is not kept from the one on aiming.
    state().m_tutorial->fromJson(Json::Value(Json::objectValue));
    state().m_completeMissions.insert(grelt::Id(LevelUi::kFirstBattle));
    frames(3);
    EXPECT_EQ(shown, (std::vector<grelt::Id>{kAimLesson, kAimLesson}));
    shower = real;
}

// A laser's beam ends before its lock distance: a target marked beyond its
// reach shows a faint marker, one within it a solid one, and each hit takes
// its share off the health bar under it.
class LevelHudBattleWithALaserTest : public LevelHudBattleTest {
protected:
    void armShip() override {
        for (UniquePlayerItem& item : state().m_playerInventory->getEquipment().getItems()) {
            item.m_name = grelt::Id("laser_red");
        }
    }
};

TEST_F(LevelHudBattleWithALaserTest, TheMarkerShowsWhetherTheGunsReachTheTarget) {
    const float reach = world().findProcessor<WeaponComponentProcessor>()->getReach(player);
    ASSERT_GT(reach, 0.0f);
    ASSERT_LT(reach, 0.95f * hud->getLockDistance());
    const auto alphaOf = [](grelt::Entity sprite) {
        const auto* data = sprites().store().find(sprite);
        return data != nullptr
                   ? const_cast<grelt::RenderPass&>(data->pass).getParamVec4(grelt::Id("material_diffuse")).a
                   : -1.0f;
    };
    struct Case {
        const char* what;
        float distance;
        bool inReach;
    };
    const Case cases[] = {
        {"well within", 0.5f * reach, true},
        {"just within", 0.98f * reach, true},
        {"just beyond", 1.02f * reach, false},
        {"at the lock distance's edge", 0.5f * (reach + hud->getLockDistance()), false},
    };
    for (const Case& c : cases) {
        const grelt::Entity enemy = enemyAt(ahead(c.distance));
        ASSERT_EQ(targetAfterAFrame(), enemy) << c.what;
        EXPECT_EQ(hud->isTargetInReach(), c.inReach) << c.what;
        EXPECT_FLOAT_EQ(alphaOf(hud->targetMarker().marker()), c.inReach ? 1.0f : TargetMarker::kBeyondReachAlpha)
            << c.what;
        world().destroyWithChildren(enemy);
    }
    frames(1);
    EXPECT_FALSE(hud->isTargetInReach()) << "no target";

    const grelt::Entity enemy = enemyAt(ahead(0.5f * reach));
    ASSERT_EQ(targetAfterAFrame(), enemy);
    const grelt::Entity content = hud->targetMarker().healthBar().content();
    const float full = sprites().getWidth(content);
    health().applyDamage(enemy, player, 25.0f);
    frames(1);
    EXPECT_FLOAT_EQ(sprites().getWidth(content), 0.75f * full);
}

TEST_F(LevelHudBattleTest, BannersForTargetsPowerUpsAndBeaconsAndFreeHuntKeepsOnlyTheBeacons) {
    const grelt::Entity enemy = enemyAt(ahead(100.0f));
    const grelt::Entity beacon = shipAt(ahead(120.0f), {BEACON_TAG_2}, "obstacle_special");
    struct Case {
        bool freeHunt;
        std::function<void()> event;
        const char* key;  // null: no banner
    };
    const Case cases[] = {
        {false, [&] { bus().publish(events::NpcShipWillBeDestroyed{enemy}); }, "TARGET_DESTROYED"},
        {false, [&] { bus().publish(events::PlayerGetsPowerup{}); }, "GOT_POWERUP"},
        {false, [&] { bus().publish(events::EntityWillBeDestroyed{beacon}); }, "BEACON_DESTROYED"},
        {true, [&] { bus().publish(events::NpcShipWillBeDestroyed{enemy}); }, nullptr},
        {true, [&] { bus().publish(events::PlayerGetsPowerup{}); }, nullptr},
        {true, [&] { bus().publish(events::EntityWillBeDestroyed{beacon}); }, "BEACON_DESTROYED"},
    };
    for (const Case& c : cases) {
        if (c.freeHunt) hud->setFreeHuntMode();
        scene->getUi()->getInfo()->hideInfo();
        frames(40);
        c.event();
        EXPECT_EQ(bannerText() == translate(tb::TBID(c.key != nullptr ? c.key : "")), c.key != nullptr)
            << (c.key != nullptr ? c.key : "none") << (c.freeHunt ? " in free hunt" : "");
    }
    tb::TBWidget* container = scene->getUi()->getHudRoot()->GetWidgetByID(tb::TBID("freehunt_container"));
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetVisibility(), tb::WIDGET_VISIBILITY_VISIBLE);
    hud->setFreeHuntTimerText("1:05");
    EXPECT_EQ(textOf(container->GetWidgetByID(tb::TBID("txt_timer"))), "1:05");
}

TEST_F(LevelHudBattleTest, TheHealthBarFollowsThePlayerOnly) {
    tb::TBWidget* fill =
        scene->getUi()->getHudRoot()->GetWidgetByID(tb::TBID("progress_health"))->GetWidgetByID(tb::TBID("progress_widget"));
    const int full = fill->GetRect().w;
    ASSERT_GT(full, 0) << "laid out " << static_cast<HudTopProgressBar2D&>(hud->healthBar()).fullRect().w;
    bus().publish(events::EntityHealthChanged{enemyAt(ahead(100.0f)), 0.1f});
    EXPECT_EQ(fill->GetRect().w, full);
    bus().publish(events::EntityHealthChanged{player, 0.5f});
    EXPECT_EQ(fill->GetRect().w, full / 2);
}

// A bar set once keeps its fill through the layout passes that follow (its
// own number changing is one): health changes only when the ship is hit,
// the boost every frame while it is spent.
TEST_F(LevelHudBattleTest, TheBarsKeepTheirFillThroughALayoutPass) {
    tb::TBWidget* hudRoot = scene->getUi()->getHudRoot();
    tb::TBWidget* healthFill = hudRoot->GetWidgetByID(tb::TBID("progress_health"))->GetWidgetByID(tb::TBID("progress_widget"));
    tb::TBWidget* boostFill =
        hudRoot->GetWidgetByID(tb::TBID("progress_acceleration"))->GetWidgetByID(tb::TBID("progress_widget"));
    const int full = static_cast<HudTopProgressBar2D&>(hud->healthBar()).fullRect().w;
    ASSERT_GT(full, 20);
    bus().publish(events::EntityHealthChanged{player, 0.84f});
    PlayerAccelerationController* boost = world().findProcessor<PlayerComponentProcessor>()->getAccelerationController();
    boost->startAcceleration();
    for (int i = 0; i < 30; ++i) boost->update(1.0f / 60.0f);
    const float boostLeft = boost->getAmountFraction();
    ASSERT_LT(boostLeft, 0.9f);
    PlayerShipControlsState controls;
    hud->update(controls);
    // Whatever asks for it next: the whole HUD laid out again.
    hudRoot->InvalidateLayout(tb::INVALIDATE_LAYOUT_RECURSIVE);
    guiRoot()->InvokeProcess();
    EXPECT_NEAR(healthFill->GetRect().w, 0.84f * static_cast<float>(full), 1.5f);
    EXPECT_NEAR(boostFill->GetRect().w, boostLeft * static_cast<float>(full), 1.5f);
    EXPECT_EQ(textOf(hudRoot->GetWidgetByID(tb::TBID("progress_health"))->GetWidgetByID(tb::TBID("text_main"))), "84");
}

// The numbers beside the bars say what the bars show, not the layout's
// "100": the player's health, and the boost left once it has been spent.
TEST_F(LevelHudBattleTest, TheBarsNumbersSayWhatTheBarsShow) {
    tb::TBWidget* hudRoot = scene->getUi()->getHudRoot();
    tb::TBWidget* health = hudRoot->GetWidgetByID(tb::TBID("progress_health"))->GetWidgetByID(tb::TBID("text_main"));
    tb::TBWidget* boost = hudRoot->GetWidgetByID(tb::TBID("progress_acceleration"))->GetWidgetByID(tb::TBID("text_main"));
    ASSERT_NE(health, nullptr);
    ASSERT_NE(boost, nullptr);
    bus().publish(events::EntityHealthChanged{player, 0.37f});
    EXPECT_EQ(textOf(health), "37");
    bus().publish(events::EntityHealthChanged{enemyAt(ahead(100.0f)), 0.1f});
    EXPECT_EQ(textOf(health), "37") << "another ship's health is not the player's";
    PlayerShipControlsState controls;
    hud->update(controls);
    const float left = world().findProcessor<PlayerComponentProcessor>()->getAccelerationController()->getAmountFraction();
    EXPECT_EQ(textOf(boost), std::to_string(static_cast<int>(std::lround(left * 100.0f))));
}

TEST_F(LevelHudBattleTest, TheTeleportRequestAsksAndTellsTheScriptTheAnswer) {
    std::vector<std::string> told;
    EventBus::Subscription listen = bus().subscribe<std::string>([&](const std::string& s) {
        if (s == events::string_event::EXPLORATION_LEAVE || s == events::string_event::EXPLORATION_CANCEL_EXIT) told.push_back(s);
    });
    struct Case {
        const char* how;
        std::string expected;
    };
    for (const Case& c : {Case{"btn_complete", events::string_event::EXPLORATION_LEAVE},
                          Case{"btn_cancel", events::string_event::EXPLORATION_CANCEL_EXIT},
                          Case{"escape", events::string_event::EXPLORATION_CANCEL_EXIT}}) {
        told.clear();
        bus().publish(std::string("script_exploration_teleport_request_not"));
        frames(1);
        EXPECT_TRUE(scene->getUi()->isUiVisible()) << "only the exact request";
        bus().publish(std::string(events::string_event::EXPLORATION_TELEPORT_REQUEST));
        frames(1);
        EXPECT_TRUE(game->isPaused()) << c.how;
        EXPECT_FALSE(scene->getUi()->isUiVisible()) << c.how;
        tb::TBWidget* dialog = guiRoot()->GetWidgetByID(tb::TBID("btn_complete"));
        ASSERT_NE(dialog, nullptr) << c.how;
        if (std::string(c.how) == "escape") {
            guiRoot()->InvokeKey(0, tb::TB_KEY_ESC, tb::TB_MODIFIER_NONE, true);
            guiRoot()->InvokeKey(0, tb::TB_KEY_ESC, tb::TB_MODIFIER_NONE, false);
        } else {
            tb::TBWidgetEvent click(tb::EVENT_TYPE_CLICK);
            guiRoot()->GetWidgetByID(tb::TBID(c.how))->InvokeEvent(click);
        }
        frames(20);
        EXPECT_EQ(told, std::vector<std::string>{c.expected}) << c.how;
        EXPECT_FALSE(game->isPaused()) << c.how;
        EXPECT_TRUE(scene->getUi()->isUiVisible()) << c.how;
    }
}

// Until the first battle is won the ship cannot be lost and its bar stays
// full: a hit still flashes the screen's edge, and once in the level a line
// says why the bar does not move.
TEST_F(LevelHudBattleTest, HitsTheShipShrugsOffBeforeTheFirstWinStillFlashAndAreExplainedOnce) {
    // Before the first win, as a new game's battle starts its ship.
    state().m_completeMissions.erase(grelt::Id("ss_flamy_battle_1"));
    health().setGodMode(player, true);
    frames(1);
    DamageOverlayShields* flash = scene->getUi()->getShieldsOverlay();
    ASSERT_NE(flash, nullptr);
    const grelt::Entity enemy;
    const std::string line = translate(tb::TBID("HUD_SHIP_CANNOT_BE_LOST_YET"));
    ASSERT_FALSE(line.empty());
    scene->getUi()->getInfo()->hideInfo();
    for (int i = 0; i < 300 && flash->getState() != DamageOverlayShields::IDLE; ++i) frames(1);
    ASSERT_EQ(flash->getState(), DamageOverlayShields::IDLE);
    ASSERT_NE(bannerText(), line);
    health().applyDamage(player, enemy, 12.0f);
    frames(1);
    EXPECT_FLOAT_EQ(health().getHealthPercent(player), 1.0f) << "the bar stays full";
    EXPECT_NE(flash->getState(), DamageOverlayShields::IDLE);
    EXPECT_EQ(bannerText(), line);

    for (int i = 0; i < 300 && flash->getState() != DamageOverlayShields::IDLE; ++i) frames(1);
    ASSERT_EQ(flash->getState(), DamageOverlayShields::IDLE);
    scene->getUi()->showGeneralInfo(tb::TBStr("-"), tb::TBID(), 1.0f, 800.0f);
    health().applyDamage(player, enemy, 12.0f);
    frames(1);
    EXPECT_NE(flash->getState(), DamageOverlayShields::IDLE) << "every hit flashes";
    EXPECT_NE(bannerText(), line) << "the line is said once a level";
}

TEST_F(LevelHudBattleTest, HitsOnThePlayerFlashTheScreensCornersAndLowHealthPulses) {
    frames(1);
    DamageOverlayShields* flash = scene->getUi()->getShieldsOverlay();
    ASSERT_NE(flash, nullptr);
    bus().publish(events::EntityDamageApplied{enemyAt(ahead(100.0f)), player, 0.5f, 10.0f});
    frames(1);
    EXPECT_EQ(flash->getState(), DamageOverlayShields::IDLE) << "someone else's damage";
    bus().publish(events::EntityDamageApplied{player, grelt::Entity{}, 0.9f, 10.0f});
    frames(1);
    EXPECT_NE(flash->getState(), DamageOverlayShields::IDLE);
    EXPECT_FALSE(scene->getUi()->getLowHealthOverlay()->isVisible());
    health().setHealthPercent(player, 0.1f);
    frames(1);
    EXPECT_TRUE(scene->getUi()->getLowHealthOverlay()->isVisible());
}

TEST_F(LevelHudBattleTest, AHudLayoutWithoutItsCrosshairCentrePartsOrBarsStillRunsAndSaysWhatIsMissing) {
    tb::TBWidget* hudRoot = scene->getUi()->getHudRoot();
    for (const char* id : {"aim_image", "hud_center_left_part", "hud_center_right_part", "progress_health",
                           "progress_acceleration"}) {
        tb::TBWidget* widget = hudRoot->GetWidgetByID(tb::TBID(id));
        ASSERT_NE(widget, nullptr) << id;
        widget->GetParent()->RemoveChild(widget);
        delete widget;
    }
    testing::internal::CaptureStderr();
    auto bare = std::make_unique<LevelHud_Battle>(world(), scene->getUi());
    const std::string said = testing::internal::GetCapturedStderr();
    for (const char* id : {"aim_image", "hud_center_left_part", "hud_center_right_part", "progress_health",
                           "progress_acceleration"}) {
        EXPECT_NE(said.find(std::string("\"") + id + "\""), std::string::npos) << id << " in: " << said;
    }
    const grelt::Entity enemy = enemyAt(ahead(0.5f * bare->getLockDistance()));
    PlayerShipControlsState controls;
    frames(1);
    bare->update(controls);
    EXPECT_EQ(bare->getCurrentTarget(), enemy) << "the target machinery works without the widgets";
    bus().publish(events::EntityHealthChanged{player, 0.5f});
    bare->setVisible(false);
    bare->setVisible(true);
}

// The flame boss's battle as the game plays it, its rules included.
class LevelHudBossTest : public BattleHudTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        modes = &GameMode::create;
        ASSERT_NO_FATAL_FAILURE(playBattle("ss_flamy_boss"));
        boss = world().sceneGraph<grelt::SceneGraphComponentProcessor>().getByName(grelt::Id("boss_flamy"));
        ASSERT_TRUE(world().alive(boss));
        // The battle's intro hides the HUD for a few seconds.
        for (int frame = 0; frame < 600 && !scene->getUi()->isUiVisible(); ++frame) frames(1);
        ASSERT_TRUE(scene->getUi()->isUiVisible());
    }

    // The enemy group's sprites on the screen: the boss's on-screen mark or
    // its pointer.
    int enemyMarksShown() const {
        const auto& sprites = world().sprite2d<grelt::Sprite2DComponentProcessor>();
        int shown = 0;
        for (std::size_t i = 0; i < hud->group(0).poolSize(); ++i) shown += sprites.isVisible(hud->group(0).sprite(i));
        return shown;
    }

    grelt::Entity boss;
};

TEST_F(LevelHudBossTest, TheDyingBossIsShownUntilItsLastBlast) {
    auto& health = *world().findProcessor<HealthComponentProcessor>();
    health.applyDamage(boss, scene->getPlayer(), 2.0f * health.getMaxHealth(boss));
    ASSERT_FALSE(health.has(boss)) << "it has started to die";

    int dying = 0;
    int unmarked = 0;
    for (; dying < 600 && world().alive(boss); ++dying) {
        frames(1);
        if (world().alive(boss) && enemyMarksShown() != 1) ++unmarked;
    }
    EXPECT_GT(dying, 30) << "its death takes its time";
    EXPECT_EQ(unmarked, 0) << "frames of its death without its mark or pointer";
    ASSERT_FALSE(world().alive(boss));
    frames(1);
    EXPECT_EQ(enemyMarksShown(), 0);
}

// Group bits go to the names in ascending order: here "enemy" 1,
// "enemy_ship" 2 (when present), then "obstacle", "obstacle_special", "player".
TEST(LevelHudBattleSightTest, TheSightRayStopsAtTheGroupsTheSettingsHaveAndNamesAMissingOneOnce) {
    struct Case {
        const char* groups;
        std::uint16_t mask;
        int lines;
    };
    const Case cases[] = {
        {R"({"enemy": [], "enemy_ship": [], "obstacle": [], "obstacle_special": [], "player": []})", 2 | 4 | 8, 0},
        {R"({"enemy": [], "obstacle": [], "obstacle_special": [], "player": []})", 2 | 4, 1},
        {R"({"player": []})", 0, 3},
    };
    for (const Case& c : cases) {
        Json::Value root;
        root["collisionGroups"] = Json::Value(Json::objectValue);
        Json::Reader().parse(c.groups, root["collisionGroups"]);
        testing::internal::CaptureStderr();
        const std::uint16_t mask = LevelHud_Battle::sightMaskOf(grelt::PhysicsSettings::fromJson(root));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(mask, c.mask) << c.groups;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), c.lines) << said;
        if (c.lines == 1) {
            EXPECT_NE(said.find("\"enemy_ship\""), std::string::npos) << said;
        }
    }
}

} // namespace
} // namespace zorva::test
