/*
 * Checks the AI behaviours as a group: that they are created by name, that broken "ai" blocks load
 * with a clear report, and that the bosses can fight. The fights use BossDuel, which places a boss
 * from its mission's world and a scripted player in one harness. Its step() sets the player's
 * heading and velocity and then advances the world, while recorded shot and damage events pile up
 * for the counters to search. The duels run at two frame rates, so that a boss whose success hangs
 * on the frame length is caught.
 */
#include "game/ai/AiBehaviours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/JsonUtils.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "game/ai/AIBoss_Atria.h"
#include "game/ai/AIBoss_CatsEye.h"
#include "game/ai/AIBoss_Daar.h"
#include "game/ai/AIBoss_Flamy.h"
#include "game/ai/AIBoss_Kongelar.h"
#include "game/ai/AIBoss_Revada.h"
#include "game/ai/AICapitalShip_Type1.h"
#include "game/ai/AICargoShip.h"
#include "game/ai/AIDaarElite.h"
#include "game/ai/AIDroneCarrier.h"
#include "game/ai/AIDumbShip.h"
#include "game/ai/AIMediumDroneSpawner.h"
#include "game/ai/AITurretDefender.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/app/GlobalIds.h"
#include "game/app/NativeTypes.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/IAIAgentBehaviour.h"
#include "game/mission/LevelEntitiesFactory.h"
#include "game/mission/LevelEntitiesHelpers.h"
#include "tests/game/ai/AiFixture.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace {

TEST(AiBehavioursTest, EveryBehaviourIsMadeByItsName) {
    NativeTypes types;
    registerAiBehaviours(types);
    const std::size_t registered = types.size();
    // Registering a second time must replace or skip entries, not add to them, so the count has to
    // stay as it was.
    registerAiBehaviours(types);
    EXPECT_EQ(types.size(), registered);
    GameServices table;
    table.nativeTypes = &types;
    // create() is given nothing but JSON, so the types reach it through the installed services.
    // Being declared last, this guard is destroyed first, before the table and the types that the
    // table points to.
    const ScopedGameServices installed(table);
    const std::pair<const char*, const RObject::TypeInfo*> classes[] = {
        {"AIDumbShip", &AIDumbShip::MyTypeInfo},
        {"AICapitalShip_Type1", &AICapitalShip_Type1::MyTypeInfo},
        {"AIBoss_Revada", &AIBoss_Revada::MyTypeInfo},
        {"AICargoShip", &AICargoShip::MyTypeInfo},
        {"AITurretDefender", &AITurretDefender::MyTypeInfo},
        {"AIBoss_CatsEye", &AIBoss_CatsEye::MyTypeInfo},
        {"AIDaarElite", &AIDaarElite::MyTypeInfo},
        {"AIBoss_Flamy", &AIBoss_Flamy::MyTypeInfo},
        {"AIBoss_Atria", &AIBoss_Atria::MyTypeInfo},
        {"AIBoss_Kongelar", &AIBoss_Kongelar::MyTypeInfo},
        {"AIDroneCarrier", &AIDroneCarrier::MyTypeInfo},
        {"AIMediumDroneSpawner", &AIMediumDroneSpawner::MyTypeInfo},
        {"AIBoss_Daar", &AIBoss_Daar::MyTypeInfo},
    };
    for (const auto& [text, info] : classes) {
        const std::string name = text;
        const auto behaviour =
            IAIAgentBehaviour::create(grelt::JsonUtils::fromString(R"({"behaviour": ")" + name + R"("})"));
        ASSERT_NE(behaviour, nullptr) << name;
        // Compares addresses, so a name bound to the wrong class fails here whatever name that
        // class reports.
        EXPECT_EQ(&behaviour->getTypeInfo(), info) << name;
        EXPECT_EQ(behaviour->getTypeInfo().getName(), grelt::Id(name)) << name;
    }
}

TEST(AiBehavioursTest, BrokenAiBlocksLoadWithOneReportEachNamingFileAndKey) {
    // The harness registers the game's native types, the AI behaviours among them.
    struct Case {
        const char* file;
        std::string report;
        // Whether the entity should still get an AI agent, and below it whether that agent should
        // have a behaviour. A bad behaviour name costs the behaviour alone, a bad parameter costs
        // neither, and a component that is not an object costs both.
        bool agent;
        bool behaviour;
    };
    const std::string folder = "tests/game/ai/fixtures/";
    const Case cases[] = {
        {"behaviour_number.entity", "\"behaviour\" is not a text", true, false},
        {"behaviour_unknown.entity", "\"AINoSuchShip\" names no AI behaviour", true, false},
        {"shoot_time_text.entity", "\"shootTime_min\" is of the wrong type", true, true},
        {"ai_not_object.entity", "the component is not an object", false, false},
    };
    test::GameplayHarness harness;
    AIComponentProcessor& ai = harness.addAiProcessor();
    for (const Case& c : cases) {
        const std::string path = folder + c.file;
        // Emptied before the spawn, so that the single report counted below belongs to this case.
        harness.loaderReports().clear();
        const grelt::Entity entity = harness.spawnFile(path);
        ASSERT_TRUE(harness.world().alive(entity)) << c.file;
        // Stepping before the count means that a report made again during the first update would
        // be noticed too.
        harness.step();
        ASSERT_EQ(harness.loaderReports().size(), 1u) << c.file;
        const std::string& line = harness.loaderReports()[0];
        // rfind with position 0 can match at the start alone, which makes this a "begins with"
        // test.
        EXPECT_EQ(line.rfind("ai: " + path + ": ", 0), 0u) << line;
        EXPECT_NE(line.find(c.report), std::string::npos) << line;
        EXPECT_EQ(ai.has(entity), c.agent) << c.file;
        EXPECT_EQ(ai.getBehaviour(entity) != nullptr, c.behaviour) << c.file;
    }
    // The broken value kept its default; the good one beside it was read.
    const grelt::Entity ship = harness.spawnFile(folder + "shoot_time_text.entity");
    harness.step();
    const auto& params = dynamic_cast<AIDumbShip&>(*ai.getBehaviour(ship)).getParams();
    EXPECT_EQ(params.shootTime_min, 0.0f);
    EXPECT_EQ(params.shootTime_max, 2.0f);
}

// A boss as its mission's world places it, hunting the player as the level
// arms it, and the player's starter ship where the mission starts it, flying
// straight at the boss at a steady 25 units a second and holding 20 units
// off its hull: a new player who keeps the boss ahead and neither dodges nor
// rams it.
class BossDuel {
public:
    // The world file, the boss's name inside it and the player's starting point in world
    // coordinates.
    struct Mission {
        const char* world;
        const char* boss;
        glm::vec3 playerStart;
    };

    // Sets up both ships, arms the boss, starts the recordings and runs one frame. The player
    // comes first because the AI processor takes it as an argument, and the processor is there
    // before the boss is spawned.
    BossDuel(const Mission& mission, float frameSeconds) : harness(options(mission, frameSeconds)) {
        grelt::World& world = harness.world();
        player = harness.spawnFile(kPlayerShip, mission.playerStart);
        world.sceneGraph().setName(player, ENTITY_NAME_PLAYER);
        world.tags().add(player, NPC_TEAM_PLAYER);
        world.tags().add(player, PLAYER_TAG);
        // No hit ends the duel.
        harness.processor<HealthComponentProcessor>().add(player, 1.0e6f);
        harness.addAiProcessor(player);
        for (const Json::Value& child : (*world.findDescription(mission.world))["children"]) {
            // The boss is recognised by the name in its first component's data, so that component
            // has to be the one carrying the name.
            if (child["components"][0]["data"]["name"].asString() == mission.boss) boss = world.spawnFromJson(child);
        }
        // If no child matched, shots and hits stay null. A test must therefore check that the boss
        // is alive before it calls step() or one of the counters.
        if (!world.alive(boss)) return;
        LevelEntitiesFactory::flyAtDataSpeed(world, boss);
        LevelEntitiesHelpers::huntThePlayer(world, boss);
        btVector3 centre;
        btScalar radius = 0.0f;
        physics().getBody(boss)->getCollisionShape()->getBoundingSphere(centre, radius);
        // Distances are measured between the ships' positions, so the boss's bounding radius is
        // added to hold the gap off its hull: a radius of 15 would give 35.
        holdOff = kHoldOff + radius;
        shots = &harness.record<events::WeaponShot>();
        hits = &harness.record<events::EntityDamageApplied>();
        // Mounted turrets build their bodies, which are not the boss's
        // children, on their first update.
        harness.step();
        for (const grelt::Entity mount : ai_fixture::turretChildren(harness, boss)) {
            if (const ColonialTurret* turret = ai_fixture::turretOn(harness, mount)) {
                // Remembered by entity because ofTheBoss() climbs the scene graph and would not
                // get from these bodies to the boss.
                turretParts.insert(turretParts.end(), {turret->getRack(), turret->getGun()});
            }
        }
    }

    // One frame of the player's intent, then the frame.
    void step() {
        const glm::vec3 toBoss = harness.position(boss) - harness.position(player);
        const float distance = glm::length(toBoss);
        // With both ships on one spot there is no direction to divide out, and the player keeps
        // its last heading and velocity for the frame.
        if (distance > 0.0f) {
            const glm::vec3 direction = toBoss / distance;
            physics().teleportOrientation(player, glm::quatLookAt(direction, glm::vec3(0.0f, 1.0f, 0.0f)));
            // Inside the hold-off distance the player stops dead but does not back away, so the
            // boss can still come nearer by itself.
            const glm::vec3 velocity = distance > holdOff ? direction * kSpeed : glm::vec3(0.0f);
            physics().getBody(player)->setLinearVelocity(btVector3(velocity.x, velocity.y, velocity.z));
        }
        harness.step();
    }

    // Between the two positions, not from hull to hull.
    float distance() const { return glm::length(harness.position(boss) - harness.position(player)); }

    // A running total since the duel began. To learn whether the boss fired during some period,
    // compare the totals at its two ends.
    int bossShots() const {
        return static_cast<int>(std::count_if(shots->begin(), shots->end(),
                                              [this](const events::WeaponShot& s) { return ofTheBoss(s.shooter); }));
    }
    int hitsOnThePlayer() const {
        return static_cast<int>(std::count_if(hits->begin(), hits->end(), [this](const events::EntityDamageApplied& d) {
            // Both ends are checked, so damage to the boss, or to the player from another source,
            // does not count.
            return d.entity == player && ofTheBoss(d.source);
        }));
    }

    test::GameplayHarness harness;
    grelt::Entity player;
    grelt::Entity boss;

private:
    static constexpr const char* kPlayerShip = "data/entities/ships/endurance.entity";
    // Its collision hull, which the level's common package brings.
    static constexpr const char* kPlayerHull = "data/meshes/endurance_hull.mesh";
    static constexpr float kSpeed = 25.0f;
    static constexpr float kHoldOff = 20.0f;

    static test::GameplayHarness::Options options(const Mission& mission, float frameSeconds) {
        test::GameplayHarness::Options o = ai_fixture::turretShipOptions();
        o.frameSeconds = frameSeconds;
        o.resources.push_back(kPlayerShip);
        o.resources.push_back(kPlayerHull);
        o.resources.push_back(mission.world);
        return o;
    }
    grelt::PhysicsComponentProcessor& physics() const {
        return harness.world().physics<grelt::PhysicsComponentProcessor>();
    }
    // The boss itself, a part of its scene graph (a launcher) or a body of
    // one of its turrets.
    bool ofTheBoss(grelt::Entity entity) const {
        // Turret bodies are looked up first. Anything else climbs parent by parent until it meets
        // the boss or runs out of parents: a launcher mounted on the boss finds it, while the
        // player's ship does not.
        if (std::find(turretParts.begin(), turretParts.end(), entity) != turretParts.end()) return true;
        const auto& graph = harness.world().sceneGraph();
        for (grelt::Entity e = entity; e.isValid(); e = graph.getParent(e)) {
            if (e == boss) return true;
        }
        return false;
    }

    // Filled once, in the constructor, after the frame in which the turrets build their bodies.
    std::vector<grelt::Entity> turretParts;
    float holdOff = kHoldOff;
    // Point into the harness's recordings, which go on growing as the world steps; null until a
    // live boss has been set up.
    std::vector<events::WeaponShot>* shots = nullptr;
    std::vector<events::EntityDamageApplied>* hits = nullptr;
};

TEST(AiBehavioursTest, EveryArmedBossHitsAPlayerFlyingStraightAtIt) {
    const BossDuel::Mission missions[] = {
        {"data/worlds/missions/ss_flamy_boss.world", "boss_flamy", {0, 0, 90}},
        {"data/worlds/missions/ss_cold_kongelar.world", "boss_kongelar", {0, 0, 90}},
        {"data/worlds/missions/ss_cloudy_atria.world", "boss_atria", {0, 0, 90}},
        {"data/worlds/missions/ss_daar_boss.world", "boss_daar", {0, 0, 40}},
        // The relay's bosses met head on and from above their decks, as far
        // off as their missions start the player: their deck turrets look
        // ahead, and their hulls hide a ship level with their keels.
        {"data/worlds/missions/ss_big_planet_revada.world", "boss_revada", {0, 40, -480}},
        {"data/worlds/missions/ss_big_planet_catseye.world", "boss_catseye", {0, 40, -400}},
    };
    // Within half a minute of the fight, at either frame rate.
    constexpr float kSeconds = 30.0f;
    for (const float frameSeconds : {1.0f / 30.0f, 1.0f / 60.0f}) {
        for (const BossDuel::Mission& mission : missions) {
            SCOPED_TRACE(std::string(mission.boss) + " at 1/" + std::to_string(std::lround(1.0f / frameSeconds)) +
                         " s");
            BossDuel duel(mission, frameSeconds);
            ASSERT_TRUE(duel.harness.world().alive(duel.boss));
            const int frames = static_cast<int>(kSeconds / frameSeconds);
            // Ends at the first hit, so the full time, some 900 frames at 1/30 s or 1800 at 1/60
            // s, is spent just on a boss that fails.
            for (int frame = 0; frame < frames && duel.hitsOnThePlayer() == 0; ++frame) duel.step();
            // Checked apart from the hits, so that a failure tells a boss that never fired from
            // one that fired and missed.
            EXPECT_GT(duel.bossShots(), 0);
            EXPECT_GT(duel.hitsOnThePlayer(), 0);
        }
    }
}

// The flame boss ends an attack run when it comes that near, and shoots from
// no nearer than its "tooNear": a player who flies at it and stays near it
// is shot at all through the fight, and the boss never lingers where it
// cannot shoot.
TEST(AiBehavioursTest, TheFlamyBossKeepsToADistanceItShootsFrom) {
    const BossDuel::Mission mission{"data/worlds/missions/ss_flamy_boss.world", "boss_flamy", {0, 0, 90}};
    constexpr float kSeconds = 45.0f;
    constexpr float kStretch = 15.0f;
    constexpr float kLongestNear = 5.0f;
    for (const float frameSeconds : {1.0f / 30.0f, 1.0f / 60.0f}) {
        SCOPED_TRACE("at 1/" + std::to_string(std::lround(1.0f / frameSeconds)) + " s");
        BossDuel duel(mission, frameSeconds);
        ASSERT_TRUE(duel.harness.world().alive(duel.boss));
        duel.step();
        // Gives null if the boss has no behaviour or one of another class, and the assertion below
        // then stops the test before the parameters are read.
        const auto* flamy = dynamic_cast<const AIBoss_Flamy*>(
            duel.harness.processor<AIComponentProcessor>().getBehaviour(duel.boss));
        ASSERT_NE(flamy, nullptr);
        const float tooNear = flamy->getParams().tooNear;
        ASSERT_GT(tooNear, 0.0f);
        // Rounded, not cut off: 15 s at 1/30 s must be 450 frames, and float division can land
        // just under that. The 45 s of the fight then split into three whole stretches, the last
        // ending on the last frame.
        const int stretchFrames = static_cast<int>(std::lround(kStretch / frameSeconds));
        float near = 0.0f;
        float longestNear = 0.0f;
        int shotsBefore = 0;
        // Counting from 1 puts the first check at the end of a full stretch instead of at its
        // start.
        for (int frame = 1; frame <= static_cast<int>(std::lround(kSeconds / frameSeconds)); ++frame) {
            duel.step();
            // Time spent near without a break: one frame at or beyond tooNear sets it back to
            // zero. At 1/30 s, about 150 near frames in a row reach the 5 s limit, while many
            // short passes do not.
            near = duel.distance() < tooNear ? near + frameSeconds : 0.0f;
            longestNear = std::max(longestNear, near);
            if (frame % stretchFrames == 0) {
                EXPECT_GT(duel.bossShots(), shotsBefore) << "no shot in the " << kStretch << " s up to "
                                                         << std::lround(static_cast<float>(frame) * frameSeconds)
                                                         << " s";
                // bossShots() never falls, so the next stretch passes if the total has grown past
                // this mark.
                shotsBefore = duel.bossShots();
            }
        }
        EXPECT_LT(longestNear, kLongestNear) << "seconds on end nearer than " << tooNear;
        EXPECT_GT(duel.hitsOnThePlayer(), 0);
    }
}

} // namespace
} // namespace zorva
