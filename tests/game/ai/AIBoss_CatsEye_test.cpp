/*
 * Spawns the CatsEye boss in a gameplay harness and checks what it reports as its weapons are
 * lost, when its launcher groups fire, and whether shots can reach its turrets and hit boxes. Most
 * tests go through CatsEyeRig, which places the player, attaches the recorders, spawns the boss
 * and runs one update. A test then kills parts directly, steps the harness and compares the texts
 * and typed events recorded in that step. The comparison needs the step, because the boss tells
 * its losses during the update that follows a kill. Tests that alter the boss description by hand
 * build a harness of their own.
 */
#include "game/ai/AIBoss_CatsEye.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "game/app/RayTest.h"
#include "game/gameplay/EngineAccess.h"
#include "engine/world/TagComponentProcessor.h"
#include "game/app/Events.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/MissileLauncherComponentProcessor.h"
#include "tests/game/ai/AiFixture.h"

namespace zorva {
namespace {

using grelt::Entity;
using Texts = std::vector<std::string>;

// These texts are mostly compared as whole ordered lists, so the tests pin down their order as
// well as their number.
constexpr const char* kWeapon = "script_boss3_weapon_destroyed";
constexpr const char* kSupport = "script_boss_3_support_request";
constexpr const char* kAll = "script_boss3_all_weapons_destroyed";
// Volleys in a launcher when the boss is set up. volleysFired() counts down from it, so it has to
// agree with what the launchers really start with; the first test checks that.
constexpr int kVolleys = 10000;

// The sample CatsEye (scale 20, facing -Z, its right flank towards +X) with
// the player where the rig puts it. One at a time.
struct CatsEyeRig {
    // The options are extended inside a lambda because the harness takes them at construction. The
    // player is in place and the recorders are attached before the boss is spawned, so whatever it
    // sends in its first update is recorded. The closing step is that first update, which is why
    // the firing test numbers its own frames from 2.
    explicit CatsEyeRig(const glm::vec3& playerPosition = {-100, 0, 0}, const std::string& changes = "{}",
                        const std::string& script = "")
        : harness([&] {
              test::GameplayHarness::Options o = ai_fixture::turretShipOptions();
              o.script += script;
              return o;
          }()) {
        player = harness.spawn(combat_fixture::targetShip(1000), playerPosition);
        harness.world().sceneGraph().setName(player, ENTITY_NAME_PLAYER);
        harness.world().tags().add(player, PLAYER_TAG);
        ai = &harness.addAiProcessor(player);
        texts = &harness.record<std::string>();
        turretLosses = &harness.record<events::Boss_2_TurretDestroyed>();
        groupLosses = &harness.record<events::Boss_3_MissileLauncherGroupDestroyed>();
        boss = harness.world().spawnFromJson(ai_fixture::changedDescription(harness, ai_fixture::kCatsEyeFile, changes));
        ai->setTargetsTag(boss, PLAYER_TAG);
        harness.step();
    }

    // The cast to a reference throws std::bad_cast when the behaviour has another type, so a wrong
    // setup ends the test here.
    AIBoss_CatsEye& behaviour() { return dynamic_cast<AIBoss_CatsEye&>(*ai->getBehaviour(boss)); }
    HealthComponentProcessor& health() { return harness.processor<HealthComponentProcessor>(); }
    // Far more damage than the 42 health of a hit box, dealt with an empty entity in the second
    // argument. The group's loss is told by the next step, not returned from here.
    void killGroup(const AIBoss_CatsEye::LauncherGroup* group) {
        health().applyDamage(group->getHitBox(), Entity(), 1000.0f);
    }
    // Clearing first limits the result to the texts of this one update; texts sent between two
    // steps are dropped. The list is returned by value, so a later step cannot change what the
    // caller holds.
    Texts step() {
        texts->clear();
        harness.step();
        return *texts;
    }
    // Volleys fired by the group so far.
    int volleysFired(const AIBoss_CatsEye::LauncherGroup* group) {
        // Summed over the launchers: when four of them have fired once each, every one has 9999
        // left and the result is 4.
        int fired = 0;
        for (const Entity launcher : group->getLaunchers()) {
            fired += kVolleys - harness.processor<MissileLauncherComponentProcessor>().getMissilesLeft(launcher);
        }
        return fired;
    }

    // Declared first, so it is built before the members that depend on it and destroyed after
    // them. The pointers below refer to the processor and the lists the harness handed out and are
    // valid only while it lives.
    test::GameplayHarness harness;
    Entity player;
    AIComponentProcessor* ai = nullptr;
    std::vector<std::string>* texts = nullptr;
    std::vector<events::Boss_2_TurretDestroyed>* turretLosses = nullptr;
    std::vector<events::Boss_3_MissileLauncherGroupDestroyed>* groupLosses = nullptr;
    Entity boss;
};

TEST(CatsEyeTest, SetsUpTwoGroupsOfFourNamedLaunchersAndItsTurrets) {
    CatsEyeRig rig;
    const auto& sceneGraph = rig.harness.world().sceneGraph();
    for (const auto& [group, side] : {std::pair{rig.behaviour().getLeftGroup(), "left"},
                                      std::pair{rig.behaviour().getRightGroup(), "right"}}) {
        ASSERT_EQ(group->getLaunchers().size(), 4u) << side;
        for (int i = 0; i < 4; ++i) {
            // The names count from 1 while the list counts from 0: index 0 of the left group must
            // be "missile_launcher_left_1". This fixes the order of the list as well as its
            // content.
            const std::string name = std::string("missile_launcher_") + side + "_" + std::to_string(i + 1);
            EXPECT_EQ(group->getLaunchers()[i], sceneGraph.getByName(rig.boss, grelt::Id(name))) << name;
            EXPECT_EQ(rig.harness.processor<MissileLauncherComponentProcessor>().getMissilesLeft(group->getLaunchers()[i]),
                      kVolleys);
        }
        // A group has no health of its own; it is carried by a separate hit box, a named child of
        // the boss with 42 health.
        EXPECT_FLOAT_EQ(rig.health().getMaxHealth(group->getHitBox()), 42.0f);
        EXPECT_EQ(sceneGraph.getParent(group->getHitBox()), rig.boss);
        EXPECT_EQ(sceneGraph.getByName(rig.boss, grelt::Id(std::string("missile_launcher_") + side + "_hit_box")),
                  group->getHitBox());
        EXPECT_TRUE(rig.harness.world().tags().hasTag(group->getHitBox(), NPC_FREEHUNT_ELITE));
    }
    EXPECT_EQ(rig.behaviour().getTurretsCount(), 4u);
    // The boss starts without a health component. It gains one when its last weapon is gone, as a
    // later test shows.
    EXPECT_FALSE(rig.health().has(rig.boss));
    EXPECT_TRUE(rig.harness.loaderReports().empty());
}

// Traced from four turrets: the first loss leaves three and sends just the weapon text, the next
// two leave two and one and put the support request in front of it, and the last leaves none and
// asks for nothing. The final text for all weapons stays out because both launcher groups still
// stand.
TEST(CatsEyeTest, TurretDeathsAskForSupportAtTwoAndOneLeft) {
    CatsEyeRig rig;
    const std::vector<Entity> turrets = ai_fixture::turretChildren(rig.harness, rig.boss);
    ASSERT_EQ(turrets.size(), 4u);
    ai_fixture::killTurret(rig.harness, turrets[0]);
    EXPECT_EQ(rig.step(), (Texts{kWeapon}));
    ai_fixture::killTurret(rig.harness, turrets[1]);
    EXPECT_EQ(rig.step(), (Texts{kSupport, kWeapon}));
    ai_fixture::killTurret(rig.harness, turrets[2]);
    EXPECT_EQ(rig.step(), (Texts{kSupport, kWeapon}));
    ai_fixture::killTurret(rig.harness, turrets[3]);
    EXPECT_EQ(rig.step(), (Texts{kWeapon}));
    ASSERT_EQ(rig.turretLosses->size(), 4u);
    // One turret was killed per step in list order, so loss i must name turret i. By then the
    // turret entities are gone, unlike the hit boxes of the launcher groups.
    for (std::size_t i = 0; i < turrets.size(); ++i) {
        EXPECT_EQ((*rig.turretLosses)[i].turretEntity, turrets[i]);
        EXPECT_EQ((*rig.turretLosses)[i].shipEntity, rig.boss);
        EXPECT_FALSE(rig.harness.world().alive(turrets[i]));
    }
}

// Turret 3 is killed before turret 1, yet turret 1 is told first. The losses are counted one by
// one: the first leaves three turrets and sends one text, the second leaves two and adds the
// support request. Counting both at once would give a different list.
TEST(CatsEyeTest, TwoTurretsDyingInOneUpdateAreToldInListOrder) {
    CatsEyeRig rig;
    const std::vector<Entity> turrets = ai_fixture::turretChildren(rig.harness, rig.boss);
    ai_fixture::killTurret(rig.harness, turrets[3]);
    ai_fixture::killTurret(rig.harness, turrets[1]);
    EXPECT_EQ(rig.step(), (Texts{kWeapon, kSupport, kWeapon}));
    ASSERT_EQ(rig.turretLosses->size(), 2u);
    EXPECT_EQ((*rig.turretLosses)[0].turretEntity, turrets[1]);
    EXPECT_EQ((*rig.turretLosses)[1].turretEntity, turrets[3]);
}

// For a launcher group the weapon text comes before the support request, the reverse of the order
// for turrets. The right group is killed first to show that being the first loss does not bring
// support; being the left group does.
TEST(CatsEyeTest, OnlyTheLeftGroupsDeathAsksForSupportOnce) {
    CatsEyeRig rig;
    const AIBoss_CatsEye::LauncherGroup* right = rig.behaviour().getRightGroup();
    const AIBoss_CatsEye::LauncherGroup* left = rig.behaviour().getLeftGroup();
    rig.killGroup(right);
    EXPECT_EQ(rig.step(), (Texts{kWeapon}));
    ASSERT_EQ(rig.groupLosses->size(), 1u);
    // The event carries the group's launchers, and the group still lists them after its death.
    EXPECT_EQ(rig.groupLosses->back().launchers, right->getLaunchers());
    EXPECT_FALSE(right->isAlive());
    EXPECT_TRUE(rig.harness.world().alive(right->getHitBox())) << "the hit box survives its death";
    rig.killGroup(left);
    EXPECT_EQ(rig.step(), (Texts{kWeapon, kSupport}));
    EXPECT_EQ(rig.groupLosses->back().launchers, left->getLaunchers());
    // The hit box stays in the world without health, so a further update could mistake it for a
    // new loss. Nothing more may be told, and the number of group losses stays at two.
    EXPECT_EQ(rig.step(), Texts{});
    EXPECT_EQ(rig.groupLosses->size(), 2u);
}

TEST(CatsEyeTest, GroupsFireInTurnOnlyAtAFarPlayerOnTheirOwnFlank) {
    struct Case {
        const char* what;
        glm::vec3 player;
        bool leftFires;
        bool rightFires;
    };
    // In the last case the player is on the left flank, so the flank alone would let the left
    // group fire; the distance holds it back. The right group is refused there by the flank.
    const Case cases[] = {
        {"far on the left", {-100, 0, 0}, true, false},
        {"far on the right: the left's turn passes", {100, 0, 0}, false, true},
        {"nearer than 30 to the left hit box", {-20, 0, -10}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CatsEyeRig rig(c.player);
        const auto* left = rig.behaviour().getLeftGroup();
        const auto* right = rig.behaviour().getRightGroup();
        // -1 stands for a group that has not fired. Counting starts at 2 because the rig's
        // constructor has already run the first update.
        int leftFrame = -1;
        int rightFrame = -1;
        for (int frame = 2; frame <= 40; ++frame) {
            rig.harness.step();
            // The test for a negative value keeps the first frame with a volley and ignores later
            // ones.
            if (leftFrame < 0 && rig.volleysFired(left) > 0) leftFrame = frame;
            if (rightFrame < 0 && rig.volleysFired(right) > 0) rightFrame = frame;
        }
        // The first attempt comes once 1 s of updates (30 at 1/30 s) has
        // passed, the first update included.
        if (c.leftFires) {
            // Two frames are accepted because thirty added floats of 1/30 may end just below or
            // just above 1.
            EXPECT_TRUE(leftFrame == 30 || leftFrame == 31) << leftFrame;
            EXPECT_EQ(rig.volleysFired(left), 4) << "one volley per launcher";
        } else {
            EXPECT_EQ(leftFrame, -1);
        }
        if (c.rightFires) {
            // The left group has the first turn and uses it up even when it refuses, so the right
            // group fires one update later than the left would have: 31 or 32 instead of 30 or 31.
            EXPECT_TRUE(rightFrame == 31 || rightFrame == 32) << "the update after the left's refusal: " << rightFrame;
        } else {
            EXPECT_EQ(rightFrame, -1);
        }
    }
}

TEST(CatsEyeTest, TheLastWeaponGivesThirtyHitPointsAndTellsTheScriptInTheSameUpdate) {
    CatsEyeRig rig;
    for (const Entity turret : ai_fixture::turretChildren(rig.harness, rig.boss)) {
        ai_fixture::killTurret(rig.harness, turret);
    }
    // The four turrets and the left group all fall in the same update. One weapon is then left,
    // which must be enough to keep the boss without health.
    rig.killGroup(rig.behaviour().getLeftGroup());
    rig.step();
    EXPECT_FALSE(rig.health().has(rig.boss)) << "the right group still stands";
    rig.killGroup(rig.behaviour().getRightGroup());
    // The general weapon text comes first and the text for all weapons last. Both belong to one
    // step, and the empty list further down shows that neither is sent again.
    EXPECT_EQ(rig.step(), (Texts{kWeapon, kAll}));
    ASSERT_TRUE(rig.health().has(rig.boss));
    EXPECT_FLOAT_EQ(rig.health().getMaxHealth(rig.boss), 30.0f);
    EXPECT_EQ(rig.step(), Texts{});
}

TEST(CatsEyeTest, ABossThatAlreadyHasHealthIsReportedAndGetsNeitherHealthNorTheEvent) {
    test::GameplayHarness harness(ai_fixture::turretShipOptions());
    const Entity player = harness.spawn(combat_fixture::targetShip(1000), {-100, 0, 0});
    harness.world().sceneGraph().setName(player, ENTITY_NAME_PLAYER);
    AIComponentProcessor& ai = harness.addAiProcessor(player);
    const auto& texts = harness.record<std::string>();
    // This copies the description, so the health component appended below goes into this boss
    // alone and not into the stored one.
    Json::Value description = *harness.world().findDescription(ai_fixture::kCatsEyeFile);
    Json::Value health;
    health["type"] = "health";
    health["data"]["hp"] = 500;
    description["components"].append(health);
    // Reports from building the harness are dropped here, so the single report expected below can
    // only come from this boss's spawn and first update.
    harness.loaderReports().clear();
    const Entity boss = harness.world().spawnFromJson(description);
    harness.step();
    ASSERT_EQ(harness.loaderReports().size(), 1u);
    EXPECT_NE(harness.loaderReports()[0].find("already has health"), std::string::npos);

    auto& behaviour = dynamic_cast<AIBoss_CatsEye&>(*ai.getBehaviour(boss));
    auto& healths = harness.processor<HealthComponentProcessor>();
    for (const Entity turret : ai_fixture::turretChildren(harness, boss)) {
        ai_fixture::killTurret(harness, turret);
    }
    healths.applyDamage(behaviour.getLeftGroup()->getHitBox(), Entity(), 1000.0f);
    healths.applyDamage(behaviour.getRightGroup()->getHitBox(), Entity(), 1000.0f);
    // Three updates leave room for a late event. The texts are then searched for kAll instead of
    // being compared as a list, since the lost weapons may send texts of their own.
    harness.step(3);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(kAll)), 0);
    EXPECT_FLOAT_EQ(healths.getMaxHealth(boss), 500.0f);
}

// What a mission script may do from its "OnStringEvent" while the boss is
// still telling it about the update.
TEST(CatsEyeTest, AScriptActingOnTheFirstEventLeavesTheBossConsistent) {
    struct Case {
        const char* what;
        std::function<void(CatsEyeRig&, const std::vector<Entity>&)> act;
        Texts heard;
    };
    // Without interference the update tells turret 0 (weapon), turret 1 with two left (support,
    // weapon) and the left group (weapon, support), which makes the five texts below. Losing
    // turret 3 or switching the agent off in the middle must not change that list. Destroying the
    // boss ends it after the first text.
    const Case cases[] = {
        {"destroys the boss", [](CatsEyeRig& r, const std::vector<Entity>&) { r.harness.world().destroyWithChildren(r.boss); },
         Texts{kWeapon}},
        {"kills another turret", [](CatsEyeRig& r, const std::vector<Entity>& t) { ai_fixture::killTurret(r.harness, t[3]); },
         Texts{kWeapon, kSupport, kWeapon, kWeapon, kSupport}},
        {"destroys another turret", [](CatsEyeRig& r, const std::vector<Entity>& t) { r.harness.world().destroyWithChildren(t[3]); },
         Texts{kWeapon, kSupport, kWeapon, kWeapon, kSupport}},
        {"switches the agent off", [](CatsEyeRig& r, const std::vector<Entity>&) { r.ai->setActive(r.boss, false); },
         Texts{kWeapon, kSupport, kWeapon, kWeapon, kSupport}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CatsEyeRig rig;
        const std::vector<Entity> turrets = ai_fixture::turretChildren(rig.harness, rig.boss);
        // The action runs on the first text only. Without this flag it would be repeated for the
        // later texts of the same update.
        bool acted = false;
        // Declared after the rig, so the subscription is released before the harness that owns the
        // bus. Its callback refers to locals of this round.
        const EventBus::Subscription script = rig.harness.bus().subscribe<std::string>([&](const std::string&) {
            if (!acted) {
                acted = true;
                c.act(rig, turrets);
            }
        });
        ai_fixture::killTurret(rig.harness, turrets[0]);
        ai_fixture::killTurret(rig.harness, turrets[1]);
        rig.killGroup(rig.behaviour().getLeftGroup());
        EXPECT_EQ(rig.step(), c.heard);
        // Two more updates run on whatever the action left behind, such as a destroyed boss or a
        // third lost turret.
        rig.harness.step(2);
    }
}

TEST(CatsEyeTest, MissingLaunchersOrCatalogEntryLeaveThemOutWithOneReportAndThePlayGoesOn) {
    struct Case {
        const char* what;
        const char* script;
        bool dropLaunchers;
        const char* report;
    };
    // Both cases leave out eight launchers but must give a single report. Without the children it
    // names the first launcher looked for; without the catalog entry it names that entry.
    const Case cases[] = {
        {"no launcher children", "", true, "missile_launcher_left_1"},
        {"no catalog entry", "g_weaponData.rawdelete(\"missile_launcher_boss_3\");\n", false, "missile_launcher_boss_3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::GameplayHarness::Options o = ai_fixture::turretShipOptions();
        o.script += c.script;
        test::GameplayHarness harness(o);
        const Entity player = harness.spawn(combat_fixture::targetShip(1000), {-100, 0, 0});
        harness.world().sceneGraph().setName(player, ENTITY_NAME_PLAYER);
        AIComponentProcessor& ai = harness.addAiProcessor(player);
        Json::Value description = *harness.world().findDescription(ai_fixture::kCatsEyeFile);
        if (c.dropLaunchers) {
            Json::Value kept(Json::arrayValue);
            for (const Json::Value& child : description["children"]) {
                // Searching backwards from position 0 can match only at the start, so this is a
                // prefix test. It relies on the first component of a child holding its name.
                if (child["components"][0]["data"]["name"].asString().rfind("missile_launcher_", 0) != 0) {
                    kept.append(child);
                }
            }
            description["children"] = kept;
        }
        harness.loaderReports().clear();
        const Entity boss = harness.world().spawnFromJson(description);
        harness.step();
        ASSERT_EQ(harness.loaderReports().size(), 1u);
        EXPECT_NE(harness.loaderReports()[0].find(c.report), std::string::npos) << harness.loaderReports()[0];
        auto& behaviour = dynamic_cast<AIBoss_CatsEye&>(*ai.getBehaviour(boss));
        EXPECT_TRUE(behaviour.getLeftGroup()->getLaunchers().empty());
        EXPECT_TRUE(behaviour.getRightGroup()->getLaunchers().empty());
        // Forty updates go past the first firing attempt at about 30, so the empty groups get
        // their turns.
        harness.step(40);
        const auto& texts = harness.record<std::string>();
        harness.processor<HealthComponentProcessor>().applyDamage(behaviour.getLeftGroup()->getHitBox(), Entity(), 1000.0f);
        harness.step();
        EXPECT_EQ(texts, (Texts{kWeapon, kSupport})) << "the hit boxes still count";
    }
}

// The boss takes no damage while a turret stands, so each must be in the
// open: a shot flying at a turret from above it, or from above its flank,
// meets the turret before anything else.
TEST(CatsEyeTest, EveryTurretStandsClearOfTheHullForShotsFromAboveAndItsFlank) {
    CatsEyeRig rig;
    rig.harness.step();
    auto& sceneGraph = rig.harness.world().sceneGraph();
    // Walks from the entity that was hit up through its parents, so a hit on a part of the turret
    // counts as the turret. The walk ends where the parent is no living entity.
    const auto belongsTo = [&](Entity hit, Entity turret) {
        for (Entity e = hit; rig.harness.world().alive(e); e = sceneGraph.getParent(e)) {
            if (e == turret) {
                return true;
            }
        }
        return false;
    };
    const std::vector<Entity> turrets = ai_fixture::turretChildren(rig.harness, rig.boss);
    ASSERT_EQ(turrets.size(), 4u);
    for (std::size_t i = 0; i < turrets.size(); ++i) {
        const Entity turret = turrets[i];
        const glm::vec3 at = sceneGraph.getWorldPosition(turret);
        // The sign of x picks the side the turret stands on. After normalizing, the second shot
        // comes in at 45 degrees, half from the side and half from above.
        const glm::vec3 flank(at.x > 0.0f ? 1.0f : -1.0f, 1.0f, 0.0f);
        for (const glm::vec3& from : {glm::vec3(0, 1, 0), glm::normalize(flank)}) {
            // The ray starts 200 units out and ends at the turret's position. The filter accepts
            // every entity, so the hull or another part in the way becomes the hit.
            const utils::RayHit hit = utils::rayTestClosest(*physicsOf(rig.harness.world()), at + from * 200.0f, at,
                                                            [](Entity) { return true; });
            // A hit on the hull fails whatever its distance. Another entity passes if it belongs
            // to the turret or if the point lies within 1.5 units of the turret's position.
            EXPECT_TRUE(hit.entity != rig.boss && (belongsTo(hit.entity, turret) || glm::distance(hit.point, at) < 1.5f))
                << "turret " << i + 1 << " from (" << from.x << ", " << from.y << "): the first hit is "
                << (hit.entity == rig.boss ? "the hull" : "something else") << ", " << glm::distance(hit.point, at)
                << " from the turret";
        }
    }
}

// Each launcher group dies with its hit box, so a player must be able to
// hit the box: a shot flying at it from its own flank meets it first.
TEST(CatsEyeTest, EachLauncherHitBoxCanBeShotFromItsOwnFlank) {
    CatsEyeRig rig;
    rig.harness.step();
    auto& sceneGraph = rig.harness.world().sceneGraph();
    for (const bool left : {true, false}) {
        const Entity hitBox = (left ? rig.behaviour().getLeftGroup() : rig.behaviour().getRightGroup())->getHitBox();
        const glm::vec3 at = sceneGraph.getWorldPosition(hitBox);
        // Taken from the boss's own right vector and negated for the left group, so the shot stays
        // on the proper flank if the boss is turned.
        const glm::vec3 side = sceneGraph.getWorldRight(rig.boss) * (left ? -1.0f : 1.0f);
        const utils::RayHit hit = utils::rayTestClosest(*physicsOf(rig.harness.world()), at + side * 200.0f, at,
                                                        [](Entity) { return true; });
        // Stricter than for the turrets: the hit has to be the box itself, because the group's
        // health is on that entity.
        EXPECT_EQ(hit.entity, hitBox) << (left ? "left" : "right") << ": the first hit is "
                                      << (hit.entity == rig.boss ? "the hull" : "something else") << ", "
                                      << glm::distance(hit.point, at) << " from the box";
    }
}

} // namespace
} // namespace zorva
