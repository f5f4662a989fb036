/*
 * Runs a MiningProcess frame by frame against ore asteroids, loose ore bunches and a player ship
 * in a harness world, with the beam, debris and explosion visuals replaced by recording or null
 * versions. A test first calls makeProcess for the upgrade levels it wants, then spawns its
 * objects and calls mine, which sets the trigger, updates the process and steps the world in that
 * order. Mining data travels with the asteroid: a Squirrel table is evaluated, stored as a data
 * object on the entity, worn down by the process and read back through dataOf. Tests that check
 * forces, velocities or ageing call update directly, so that no physics step disturbs the numbers.
 */
#include "game/gameplay/MiningProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>

#include "SPK/SPK.h"
#include "engine/controller/EngineController.h"
#include "engine/core/Random.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/physics/PhysicsComponentMotionState.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/script/ScriptManager.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "fmod/EventInstance.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/GameServices.h"
#include "game/app/GlobalIds.h"
#include "game/database/GameDatabase.h"
#include "game/database/PlayerShipDescription.h"
#include "game/database/ScriptValue.h"
#include "game/app/Events.h"
#include "game/gameplay/GoodsComponentProcessor.h"
#include "game/gameplay/ExplosionManager.h"
#include "game/gameplay/IDebrisManager.h"
#include "game/gameplay/ILevelVisualEnvironment.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "game/online/SocialGamingHelpers.h"
#include "game/state/GameState.h"
#include "game/state/PlayerProgressState.h"
#include "game/state/ShipUpgradeState.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace mining_process_test {
namespace {

using grelt::Entity;

// At the test ship's 50 damage a second, one frame takes 5 mining hit points; the frame counts in
// the breaking tests follow from that.
constexpr float kDt = 0.1f;
// The middle of the harness's 32 x 24 view: straight ahead of the camera.
constexpr glm::vec2 kAim{16.0f, 12.0f};
constexpr const char* kAsteroidFile = "data/entities/asteroid_ore_01.entity";
constexpr const char* kPlayerFile = "data/entities/player_ship.entity";
// The process gives the beam the green texture while it mines nothing and the red one while it
// rests on an ore asteroid.
constexpr const char* kGreenBeam = "data/textures/vfx_atlas/weapons/plasma_beam_stream_green.texture";
constexpr const char* kRedBeam = "data/textures/vfx_atlas/weapons/plasma_beam_heavy_red.texture";

// A mining ship whose levels give: 1) 50 damage a second, one bonus bunch,
// no probability bonus; 2) no bonus bunch, modifier 0.35; 3) modifier 1.
// Cargo 20 at level 1 and 40 at level 2.
constexpr const char* kTestShip = R"(
g_playerShips.test_miner <- clone(g_playerShips.endurance);
g_playerShips.test_miner.mining_damage = { [1] = 50.0, [2] = 50.0, [3] = 50.0 };
g_playerShips.test_miner.mining_add_resources = { [1] = grelt.vec2(1, 1), [2] = grelt.vec2(0, 0), [3] = grelt.vec2(0, 0) };
g_playerShips.test_miner.mining_prob_modifier = { [1] = 0.0, [2] = 0.35, [3] = 1.0 };
g_playerShips.test_miner.cargo = { [1] = 20, [2] = 40 };
)";

// The beam as the visuals would make it, recording what it is told.
class RecordingBeam final : public LaserBeam {
public:
    // The root is a real entity, because the process scales the beam through the scene graph and
    // the tests read that scale back.
    explicit RecordingBeam(grelt::World& world) : m_world(world), m_root(world.spawn()) {}
    // Needs the world to be alive still, which holds because the fixture drops the process, and
    // its beam with it, before the harness goes.
    ~RecordingBeam() override { m_world.destroyWithChildren(m_root); }
    void setLength(float length) override { m_length = length; }
    void setTransform(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3&) override {
        this->origin = origin;
        this->direction = direction;
    }
    void setMuzzleVfx(const grelt::Id& effect) override { muzzle = effect; }
    void setTexture(const grelt::Id& texture) override { this->texture = texture; }
    void setEffectParams(float force, float scale) override {
        m_force = force;
        m_scale = scale;
    }
    Entity getRoot() const override { return m_root; }
    // This beam has no muzzle entity; the muzzle effect it is told to use is kept as an id only.
    Entity getMuzzle() const override { return Entity(); }
    float getLength() const override { return m_length; }
    float getForce() const { return m_force; }
    float getTextureScale() const { return m_scale; }

    // Each field holds what the latest call passed, so a test sees the state after the last update
    // rather than a history.
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f};
    grelt::Id muzzle;
    grelt::Id texture;

private:
    grelt::World& m_world;
    Entity m_root;
    float m_length = 0.0f;
    float m_force = 0.0f;
    float m_scale = 0.0f;
};

// Keeps the position and scale of each micro asteroid request in call order and spawns nothing.
class RecordingDebris final : public NullDebrisManager {
public:
    void spawnMicroAsteroids(const glm::vec3& position, const glm::vec3& scale) override {
        calls.push_back({position, scale});
    }
    std::vector<std::pair<glm::vec3, glm::vec3>> calls;
};
using QuietExplosions = NullExplosionManager;
// Hands out references to its own members, so it has to outlive its use by the visual processor;
// the fixture's destructor detaches it.
class RecordingEnvironment final : public ILevelVisualEnvironment {
public:
    IDebrisManager& debrisManager() override { return debris; }
    ExplosionManager& explosionManager() override { return explosions; }
    RecordingDebris debris;
    QuietExplosions explosions;
};

// Sets up the player, the services and the visuals, but no process: tests call makeProcess
// themselves, because the upgrade levels are fixed when the process is built.
class MiningProcessTest : public ::testing::Test {
protected:
    MiningProcessTest() : harness(makeOptions()) {
        // Starts from the harness's defaults and swaps just the beam factory, so the other parts
        // of the presentation behave as usual.
        GameplayPresentation presentation = test::GameplayHarness::defaultPresentation();
        presentation.laserBeams = [](grelt::World& world, int, const grelt::Id&, const grelt::Id&, float, float) {
            return std::make_unique<RecordingBeam>(world);
        };
        harness.processor<VisualComponentProcessor>().setPresentation(presentation);
        harness.processor<VisualComponentProcessor>().setLevelEnvironment(&environment);
        // The progress flag is set: asteroids keep their own hit points.
        GameServices mine = services();
        mine.gameState = &state;
        installed = mine;
        scope = std::make_unique<ScopedGameServices>(installed);
        state.m_playerProgressState->usedNewMiningSystem = true;

        player = harness.spawnFile(kPlayerFile);
        // The constructor of MiningProcess takes a world, a ship description and upgrades but no
        // entity, so the player is marked in the world by this tag.
        world().tags().add(player, NPC_TEAM_PLAYER);
        goods().add(player);
        // Plenty of free room: bunches age only when the hold is full, so tests of that case lower
        // the capacity themselves.
        goods().setCargoCapacity(player, 100);
    }
    ~MiningProcessTest() override {
        // The process goes first, while the services, the environment and the world that its beam
        // uses are all still in place.
        process.reset();
        scope.reset();
        // The environment goes before the harness.
        harness.processor<VisualComponentProcessor>().setLevelEnvironment(nullptr);
    }

    // Static because it runs in the initializer of the harness, before the other members exist.
    static test::GameplayHarness::Options makeOptions() {
        test::GameplayHarness::Options options;
        options.frameSeconds = kDt;
        options.script = kTestShip;
        options.resources = {kPlayerFile,
                             kAsteroidFile,
                             "data/entities/asteroid_ore_02.entity",
                             "data/objects/asteroids/microasteroid1.mesh",
                             "data/objects/asteroids/microasteroid2.mesh",
                             "data/objects/asteroids/asteroid_01_piece_1.mesh",
                             "data/objects/asteroids/asteroid_01_piece_2.mesh",
                             "data/objects/asteroids/asteroid_01_piece_3.mesh",
                             "data/vfx/mining/asteroid_debris.vfx",
                             "data/vfx/mining/asteroid_ore_bunch.vfx",
                             "data/vfx/mining/beam_muzzle.vfx",
                             "data/vfx/mining/beam_muzzle_hit.vfx",
                             "data/vfx/mining_sparks.vfx"};
        return options;
    }

    grelt::World& world() const { return harness.world(); }
    GoodsComponentProcessor& goods() const { return harness.processor<GoodsComponentProcessor>(); }
    DataComponentProcessor& values() const { return harness.processor<DataComponentProcessor>(); }

    // Replaces the process of an earlier call, so a reference returned before is no longer valid.
    MiningProcess& makeProcess(std::int32_t miningLevel = 1, std::int32_t cargoLevel = 1) {
        upgrades = ShipUpgradeState(grelt::Id("test_miner"));
        // The third entry is the mining level and the fourth the cargo level. They pick the entry
        // in the ship's script tables: cargo level 2, for example, gives a hold of 40.
        upgrades.m_upgradeLevels = {1, 1, miningLevel, cargoLevel};
        const PlayerShipDescription* ship = harness.database().getPlayerShip(grelt::Id("test_miner"));
        EXPECT_NE(ship, nullptr);
        process = std::make_unique<MiningProcess>(world(), *ship, upgrades);
        // Achievements are collected in a list and not merged, so a second report of the same one
        // would show up as a second entry.
        process->setAchievementReporter([this](grelt::Id achievement) { achievements.push_back(achievement); });
        return *process;
    }

    // An ore asteroid straight ahead of the player's mining tool.
    Entity spawnAsteroid(const std::string& miningTable, const glm::vec3& position = {0, 0, -30}) {
        const Entity asteroid = harness.spawnFile(kAsteroidFile, position);
        // This tag and the mining data below are what make the rock minable. The same entity file
        // spawned without them can be pushed by the beam but not mined.
        world().tags().add(asteroid, ASTEROID_WITH_ORE_TAG);
        values().setObject(asteroid, grelt::Id("mining_data"), readTable(miningTable));
        return asteroid;
    }

    AsteroidMiningData readTable(const std::string& table) {
        HSQUIRRELVM vm = grelt::svc().scriptManager().getVM();
        // A bare table literal is not a complete script, so it is wrapped in a return statement
        // whose result is left on the stack.
        const std::string source = "return " + table + ";";
        const SQInteger top = sq_gettop(vm);
        EXPECT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(vm, source.c_str(), static_cast<SQInteger>(source.size()), "t", SQTrue)));
        // A Squirrel call takes the "this" object as its first parameter, hence the root table
        // here and the count of 1 below.
        sq_pushroottable(vm);
        EXPECT_TRUE(SQ_SUCCEEDED(sq_call(vm, 1, SQTrue, SQTrue)));
        // Has to be read before the stack is reset, since it is taken from the top slot.
        const Sqrat::Object object = Sqrat::Object::FromStack(vm, -1);
        // Removes the compiled closure and the result together, leaving the shared script stack as
        // it was found.
        sq_settop(vm, top);
        return AsteroidMiningData::fromScriptTable(object);
    }

    // Points at the data stored on the asteroid, so it is for use while the asteroid is alive.
    AsteroidMiningData* dataOf(Entity asteroid) {
        return values().getObject<AsteroidMiningData>(asteroid, grelt::Id("mining_data"));
    }

    // One frame of the mining mode: fire control, the process, then the world.
    void mine(int frames, bool fire = true, float dt = kDt) {
        for (int i = 0; i < frames; ++i) {
            // The trigger is set before update, which acts on it. dt reaches the process alone:
            // harness.step goes on using kDt, so a long mining frame does not become a long
            // physics step.
            process->setBeamEnabled(fire);
            process->update(dt, kAim);
            harness.step(1);
        }
    }

    std::size_t countTagged(grelt::Id tag) const { return world().tags().getEntitiesWithTag(tag).size(); }

    // The cast holds because the fixture's factory makes nothing but RecordingBeam. The result is
    // null while the beam is off.
    const RecordingBeam* beam() const { return static_cast<const RecordingBeam*>(process->getBeam()); }

    // An ore bunch as the process makes them: a contact-free sphere of the
    // player-only group with goods and a lifetime.
    Entity spawnBunch(const glm::vec3& position, const std::map<std::string, int>& held, float lifetime = 5.0f) {
        const Entity bunch = world().spawn();
        world().sceneGraph().setPosition(bunch, position);
        world().tags().add(bunch, ORE_BUNCH_TAG);
        grelt::PhysicsComponentProcessor& physics = world().physics();
        btCollisionShape* shape = physics.createSphereShape(3.0f);
        btVector3 inertia(0, 0, 0);
        // Unlike a static body, one with mass needs its inertia worked out from the shape before
        // construction.
        shape->calculateLocalInertia(1.0f, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, physics.createMotionState(bunch), shape, inertia);
        btRigidBody* body = physics.createRigidBody(info);
        // Without contact response the bunch can overlap the player's ship without pushing it or
        // being pushed away.
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        // Keeps Bullet from putting a resting bunch to sleep, so that it stays ready to answer the
        // pull toward the player.
        body->setActivationState(DISABLE_DEACTIVATION);
        EXPECT_TRUE(physics.addBody(bunch, body, grelt::Id("player_only_collision")));
        goods().add(bunch);
        for (const auto& [id, count] : held) goods().addItem(bunch, grelt::Id(id), count);
        // Seconds left. The process counts it down only while the hold is full.
        values().setFloat(bunch, grelt::Id("lifetime"), lifetime);
        return bunch;
    }

    test::GameplayHarness harness;
    RecordingEnvironment environment;
    GameState state;
    // Declared before the scope that is built from it, and therefore destroyed after it.
    GameServices installed;
    std::unique_ptr<ScopedGameServices> scope;
    ShipUpgradeState upgrades;
    std::unique_ptr<MiningProcess> process;
    std::vector<grelt::Id> achievements;
    Entity player;
};

// Four bunches plus the bonus one of mining level 1 make five, so 100 hit points release one for
// every 20 lost. A probability of 0.99 covers the full range of the goods draw, so no roll comes
// out empty.
constexpr const char* kScenarioTable = R"({ miningHP = 100, oreBunches = [4, 4],
    destructedMeshes = [["data/objects/asteroids/asteroid_01_piece_1.mesh",
                         "data/objects/asteroids/asteroid_01_piece_2.mesh",
                         "data/objects/asteroids/asteroid_01_piece_3.mesh"]],
    debrisSettings = { texture_index = [4, 7] },
    goods = [{ id = "goods_ore_iron", probability = 0.99, minCount = 1, maxCount = 1 }] })";

TEST_F(MiningProcessTest, BunchesComeOutEvenlyAndTheAsteroidBreaksWhenWornDown) {
    auto& depleted = harness.record<events::MiningAsteroidDepleted>();
    makeProcess();
    const Entity asteroid = spawnAsteroid(kScenarioTable);

    // Ten frames of 5 points take 50. The thresholds at 20 and 40 are passed, the one at 60 is
    // not.
    mine(10);
    ASSERT_TRUE(world().alive(asteroid));
    // The total includes the ship's bonus bunch: 4 from the table and 1 from level 1.
    EXPECT_EQ(dataOf(asteroid)->oreBunchesTotal, 5);
    EXPECT_FLOAT_EQ(dataOf(asteroid)->miningHPLeft, 50.0f);
    EXPECT_FLOAT_EQ(dataOf(asteroid)->miningHP, 100.0f);
    EXPECT_EQ(dataOf(asteroid)->oreBunchesSpawned, 2);
    EXPECT_EQ(countTagged(ORE_BUNCH_TAG), 2u);

    mine(1);
    EXPECT_EQ(countTagged(ORE_BUNCH_TAG), 2u) << "55 gone: the third bunch waits for 60";
    // The twelfth frame reaches 60 exactly, and reaching the threshold is enough.
    mine(1);
    EXPECT_EQ(countTagged(ORE_BUNCH_TAG), 3u);

    // Nineteen frames in all leave 5 points, which is exactly one more frame.
    mine(7);
    ASSERT_TRUE(world().alive(asteroid)) << "95 gone after 1.9 s";
    EXPECT_TRUE(depleted.empty());
    EXPECT_TRUE(achievements.empty());

    // Every frame of contact nudged it a little; it breaks where it is now.
    const glm::vec3 asteroidPosition = harness.position(asteroid);
    // The twentieth frame takes the last 5 points. The fifth bunch is due at 100 lost, so it comes
    // out in the same frame in which the asteroid breaks.
    mine(1);
    EXPECT_FALSE(world().alive(asteroid));
    EXPECT_EQ(countTagged(ORE_BUNCH_TAG), 5u);
    EXPECT_EQ(process->getBunches().size(), 5u);
    ASSERT_EQ(depleted.size(), 1u);
    // The entity is dead by now; only its handle is compared.
    EXPECT_EQ(depleted[0].asteroid, asteroid);
    // Three pieces of the one mesh set, asteroids but without ore.
    EXPECT_EQ(countTagged(ASTEROID_TAG), 3u);
    EXPECT_EQ(countTagged(ASTEROID_WITH_ORE_TAG), 0u);
    for (const Entity piece : world().tags().getEntitiesWithTag(ASTEROID_TAG)) {
        // Pieces have to act as obstacles with a body of their own, although they carry no ore tag
        // and cannot be mined.
        EXPECT_TRUE(world().tags().hasTag(piece, OBSTACLE_TAG));
        EXPECT_NE(world().physics().getBody(piece), nullptr);
    }
    ASSERT_EQ(environment.debris.calls.size(), 1u);
    EXPECT_EQ(environment.debris.calls[0].first, asteroidPosition);
    EXPECT_EQ(environment.debris.calls[0].second, glm::vec3(1.0f));
    EXPECT_EQ(achievements, (std::vector<grelt::Id>{ACHIEVEMENT_DESTROY_ALL_ASTEROIDS_ON_MINING_FIELD}));
    // The sound has three variants, so the test adds them up instead of relying on which was
    // played: one sound per bunch.
    EXPECT_EQ(harness.soundCount("event:/Gameplay/mining_got_ore_01") +
                  harness.soundCount("event:/Gameplay/mining_got_ore_02") +
                  harness.soundCount("event:/Gameplay/mining_got_ore_03"),
              5);
    EXPECT_EQ(harness.soundCount("event:/Gameplay/mining_asteroid_explosion_01") +
                  harness.soundCount("event:/Gameplay/mining_asteroid_explosion_02") +
                  harness.soundCount("event:/Gameplay/mining_asteroid_explosion_03"),
              1);

    // With no ore left, five more frames would reveal an achievement or event that is sent again
    // on later updates.
    mine(5);
    EXPECT_EQ(achievements.size(), 1u) << "reported exactly once";
    EXPECT_EQ(depleted.size(), 1u);
}

TEST_F(MiningProcessTest, TheFirstAsteroidEverMinedHasFortyHitPoints) {
    // Undoes what the fixture set, so that the process treats the next asteroid as the player's
    // first.
    state.m_playerProgressState->usedNewMiningSystem = false;
    makeProcess();
    const Entity first = spawnAsteroid(kScenarioTable);
    mine(1);
    // The table says 100, but the first asteroid is cut down to 40 and has lost one frame's 5
    // points by now.
    EXPECT_FLOAT_EQ(dataOf(first)->miningHP, 40.0f);
    EXPECT_FLOAT_EQ(dataOf(first)->miningHPLeft, 35.0f);
    EXPECT_TRUE(state.m_playerProgressState->usedNewMiningSystem);
    // 40 points share out to five bunches: one every 8 points.
    mine(3);
    // Four frames have taken 20 points, past 8 and 16 but short of 24.
    EXPECT_EQ(countTagged(ORE_BUNCH_TAG), 2u);
    mine(4);
    EXPECT_FALSE(world().alive(first)) << "broken after 0.8 s";
    EXPECT_EQ(countTagged(ORE_BUNCH_TAG), 5u);

    // The flag was set by the first asteroid, so an asteroid from the same table keeps its full
    // 100.
    const Entity second = spawnAsteroid(kScenarioTable);
    mine(1);
    ASSERT_TRUE(world().alive(second));
    EXPECT_FLOAT_EQ(dataOf(second)->miningHP, 100.0f);
    EXPECT_FLOAT_EQ(dataOf(second)->miningHPLeft, 95.0f);
}

TEST_F(MiningProcessTest, BreakingEdgeCases) {
    // One asteroid per row; bunches and pieces are the numbers expected in the world after it
    // breaks.
    struct Case {
        const char* name;
        const char* table;
        std::int32_t miningLevel;
        float dt;
        std::size_t bunches;
        std::size_t pieces;
    };
    // The rows after the first use mining level 2, whose bonus is 0, so the bunch count is the
    // table's own. Without a mesh set no pieces appear, and without hit points the asteroid still
    // releases its bunches when it breaks.
    const Case cases[] = {
        // One long frame takes every hit point and releases all five.
        {"one long frame", kScenarioTable, 1, 5.0f, 5, 3},
        // Level 2 gives no bonus bunch; with none of its own none comes out.
        {"no bunches", R"({ miningHP = 30, oreBunches = [0, 0],
            destructedMeshes = [["data/objects/asteroids/asteroid_01_piece_1.mesh"]] })", 2, kDt, 0, 1},
        {"no mesh sets", R"({ miningHP = 20, oreBunches = [2, 2] })", 2, kDt, 2, 0},
        {"no hit points", R"({ oreBunches = [3, 3] })", 2, kDt, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeProcess(c.miningLevel);
        const Entity asteroid = spawnAsteroid(c.table);
        // The limit of 100 frames turns an asteroid that never breaks into a failed check instead
        // of an endless loop. The longest row, 30 hit points, needs six frames.
        for (int frame = 0; frame < 100 && world().alive(asteroid); ++frame) mine(1, true, c.dt);
        EXPECT_FALSE(world().alive(asteroid));
        EXPECT_EQ(countTagged(ORE_BUNCH_TAG), c.bunches);
        EXPECT_EQ(countTagged(ASTEROID_TAG), c.pieces);
        // Copied first, because destroying an entity changes the tag set that would otherwise be
        // iterated. The world has to be cleared for the counts of the next row.
        for (const Entity e : std::vector<Entity>(world().tags().getEntitiesWithTag(ASTEROID_TAG).begin(),
                                                  world().tags().getEntitiesWithTag(ASTEROID_TAG).end())) {
            world().destroyWithChildren(e);
        }
        for (const Entity e : std::vector<Entity>(world().tags().getEntitiesWithTag(ORE_BUNCH_TAG).begin(),
                                                  world().tags().getEntitiesWithTag(ORE_BUNCH_TAG).end())) {
            world().destroyWithChildren(e);
        }
    }
}

TEST_F(MiningProcessTest, DropRollFollowsTheProbabilityTable) {
    // Expected shares of all rolls. What is left over is the share of empty bunches, about 0.48 at
    // level 1 and 0.12 at level 2.
    struct Case {
        std::int32_t miningLevel;
        float crystal;
        float rare;
        float common;
    };
    // Goods 0.05 (1 unit) and 0.5 (2 to 4 units); the second draw is in [0, 0.99).
    const Case cases[] = {
        {1, 0.03f, 0.97f * 0.05f / 0.99f, 0.97f * 0.45f / 0.99f},
        {2, 0.13f, 0.87f * 0.40f / 0.99f, 0.87f * 0.45f / 0.99f},
        {3, 0.13f, 0.87f, 0.0f},
    };
    // The common good is listed first on purpose: the expected shares hold only if the roll tries
    // the lower probability first. In listed order, a draw below 0.05 would already count as iron
    // and the chunk would never drop.
    const AsteroidMiningData data = readTable(R"({ goods = [
        { id = "goods_ore_iron", probability = 0.5, minCount = 2, maxCount = 4 },
        { id = "goods_ore_crystal_chunk", probability = 0.05, minCount = 1, maxCount = 1 }] })");
    // With this many rolls the standard deviation of a share is at most about 0.0035, so the
    // tolerance of 0.012 is more than three times as wide.
    constexpr int kRolls = 20000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.miningLevel);
        // The same seed for each level makes the counts repeatable from run to run.
        grelt::utils::srand(11);
        MiningProcess& mining = makeProcess(c.miningLevel);
        int crystal = 0, rare = 0, common = 0, empty = 0;
        std::set<int> commonCounts;
        for (int i = 0; i < kRolls; ++i) {
            const Inventory bunch = mining.rollOreBunchGoods(data);
            // Comparing with the total makes sure that the bunch holds a single kind of goods; a
            // mixed bunch falls through to the last branch and fails there.
            if (bunch.getItemCount(grelt::Id("goods_ore_crystal")) == 1 && bunch.getTotalCount() == 1) {
                ++crystal;
            } else if (bunch.getItemCount(grelt::Id("goods_ore_crystal_chunk")) == 1 && bunch.getTotalCount() == 1) {
                ++rare;
            } else if (const int n = bunch.getItemCount(grelt::Id("goods_ore_iron")); n > 0 && n == bunch.getTotalCount()) {
                ++common;
                commonCounts.insert(n);
            } else {
                ASSERT_TRUE(bunch.empty());
                ++empty;
            }
        }
        EXPECT_NEAR(crystal / double(kRolls), c.crystal, 0.008);
        EXPECT_NEAR(rare / double(kRolls), c.rare, 0.012);
        EXPECT_NEAR(common / double(kRolls), c.common, 0.012);
        EXPECT_NEAR(empty / double(kRolls), 1.0 - c.crystal - c.rare - c.common, 0.012);
        if (c.common > 0.0f) {
            // Both ends of the range from minCount to maxCount have to occur, so the upper bound
            // is inclusive.
            EXPECT_EQ(commonCounts, (std::set<int>{2, 3, 4}));
        }
    }
}

TEST_F(MiningProcessTest, ACollectedBunchLoadsOnlyTheFreeCargo) {
    auto& loaded = harness.record<events::PlayerGetsOreBunch>();
    makeProcess();
    goods().setCargoCapacity(player, 20);
    // Fills 17 of 20 units without adding inventory items, so whatever the inventory holds later
    // came from the bunch.
    goods().addCargo(player, 17);
    // Seven units for three free places, and close enough to the player to be collected at once.
    const Entity bunch = spawnBunch(harness.position(player) + glm::vec3(0.5f, 0, 0),
                                    {{"goods_ore_iron", 4}, {"goods_ore_asteroid_soil", 3}});
    process->update(kDt, kAim);

    // The bunch is used up as a whole: 3 units are loaded and the other 4 are lost with it.
    EXPECT_FALSE(world().alive(bunch));
    EXPECT_EQ(goods().getCargoAmount(player), 20);
    EXPECT_EQ(goods().getInventory(player)->getTotalCount(), 3);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].ore->getTotalCount(), 3);
    // The event reports what was loaded, not what the bunch held. The inventory was empty before,
    // so the two are equal.
    EXPECT_EQ(*loaded[0].ore, *goods().getInventory(player));

    // The cargo is full now: a touching bunch is neither loaded nor taken.
    const Entity another = spawnBunch(harness.position(player), {{"goods_ore_iron", 1}});
    process->update(kDt, kAim);
    EXPECT_TRUE(world().alive(another));
    EXPECT_EQ(loaded.size(), 1u);
}

TEST_F(MiningProcessTest, BunchesWithinReachArePulledTowardThePlayer) {
    makeProcess();
    const glm::vec3 at = harness.position(player);
    // The reach is 15 and the limit itself is outside it, which is why the pair stands at 14.9 and
    // 15.0.
    const Entity near = spawnBunch(at + glm::vec3(0, 0, 14.9f), {{"goods_ore_iron", 1}});
    const Entity far = spawnBunch(at + glm::vec3(0, 0, 15.0f), {{"goods_ore_iron", 1}});
    process->update(kDt, kAim);
    // The force is read straight after update, with no world step, because Bullet clears the
    // forces on a body once it has simulated them.
    const btVector3 pull = world().physics().getBody(near)->getTotalForce();
    // The pull is 25 per unit of distance, here 14.9 * 25 = 372.5, and negative because the player
    // lies toward -Z. It grows with distance up to the edge of the reach.
    EXPECT_NEAR(pull.z(), -14.9f * 25.0f, 0.01f);
    EXPECT_EQ(world().physics().getBody(far)->getTotalForce(), btVector3(0, 0, 0));
    EXPECT_TRUE(world().alive(near));
    EXPECT_FLOAT_EQ(values().getFloat(near, grelt::Id("lifetime"), 0.0f), 5.0f) << "no ageing while there is room";
}

TEST_F(MiningProcessTest, WithTheCargoFullBunchesAgeAndVanish) {
    makeProcess();
    goods().setCargoCapacity(player, 5);
    goods().addCargo(player, 5);
    const Entity bunch = spawnBunch(harness.position(player), {{"goods_ore_iron", 1}}, 0.25f);
    for (int i = 0; i < 3; ++i) process->update(kDt, kAim);
    // 0.25 - 3 * 0.1 = -0.05, and the bunch is still there: the lifetime is tested before the
    // frame is taken off it, so removal comes one update after it runs out.
    ASSERT_TRUE(world().alive(bunch));
    EXPECT_NEAR(values().getFloat(bunch, grelt::Id("lifetime"), 0.0f), -0.05f, 1e-5f);
    process->update(kDt, kAim);
    EXPECT_FALSE(world().alive(bunch));
}

TEST_F(MiningProcessTest, AtMostTwiceTheCargoOfBunchesButNotBelowSixty) {
    // Twice the cargo of 20 would be 40, which the lower limit raises to 60.
    EXPECT_EQ(makeProcess(1, 1).getMaxOreBunches(), 60u);
    // Twice the cargo of 40 is 80, already above that limit.
    EXPECT_EQ(makeProcess(1, 2).getMaxOreBunches(), 80u);
}

TEST_F(MiningProcessTest, TheBeamShowsWhatItRestsOn) {
    makeProcess();
    // The effect's normal rate is known from the start, but the debris gives off nothing until an
    // asteroid is being mined.
    EXPECT_FLOAT_EQ(process->getDebrisRate(), 0.0f);
    ASSERT_GT(process->getDebrisFlow(), 0.0f) << "the debris effect's own rate";

    // Over empty space: the thin green beam and its sound only.
    mine(1);
    EXPECT_EQ(process->getBeamState(), MiningProcess::BEAM_IDLE);
    EXPECT_EQ(beam()->texture, grelt::Id(kGreenBeam));
    EXPECT_FLOAT_EQ(beam()->getForce(), 0.8f);
    EXPECT_FLOAT_EQ(beam()->getTextureScale(), 20.0f);
    EXPECT_EQ(world().sceneGraph().getLocalScale(beam()->getRoot()), glm::vec3(1.0f));
    EXPECT_EQ(beam()->muzzle, grelt::Id("data/vfx/mining/beam_muzzle.vfx"));
    EXPECT_NE(process->getBeamSound(), nullptr);
    EXPECT_EQ(process->getMiningSound(), nullptr);
    // Sparks need a surface under the beam, and here there is none.
    EXPECT_FALSE(world().alive(process->getSparks()));
    EXPECT_NEAR(glm::dot(beam()->direction, glm::vec3(0, 0, -1)), 1.0f, 1e-2f) << "along the aim";

    // Onto an ore asteroid: red, thicker, the mining sound and debris.
    const Entity asteroid = spawnAsteroid(kScenarioTable);
    mine(1);
    EXPECT_EQ(process->getBeamState(), MiningProcess::BEAM_MINING);
    EXPECT_EQ(beam()->texture, grelt::Id(kRedBeam));
    EXPECT_FLOAT_EQ(beam()->getForce(), 5.0f);
    // Measured to the asteroid's centre, while the beam ends at its surface. The texture scale is
    // 1.8 times the hit distance, so it must lie below 1.8 * distance, and above the value for a
    // surface 5 units nearer.
    const float distance = beam()->origin.z - (-30.0f);
    EXPECT_GT(beam()->getTextureScale(), 1.8f * (distance - 5.0f));
    EXPECT_LT(beam()->getTextureScale(), 1.8f * distance);
    EXPECT_EQ(world().sceneGraph().getLocalScale(beam()->getRoot()), glm::vec3(2.0f));
    EXPECT_EQ(beam()->muzzle, grelt::Id("data/vfx/mining/beam_muzzle_hit.vfx"));
    EXPECT_NE(process->getMiningSound(), nullptr);
    EXPECT_EQ(harness.soundCount("event:/Gameplay/mining_process"), 1);
    EXPECT_TRUE(world().alive(process->getSparks()));
    // The debris shows the asteroid's frames of the atlas.
    const auto& group = world().vfx().getSystem(process->getDebris())->getGroup(0);
    const auto* frames =
        dynamic_cast<const SPK::RandomInitializer<float>*>(group->getParamInterpolator(SPK::PARAM_TEXTURE_INDEX).get());
    ASSERT_NE(frames, nullptr);
    // A frame of zero length takes no hit points (50 * 0), but still sets the debris rate for what
    // the beam rests on.
    process->update(0.0f, kAim);
    EXPECT_FLOAT_EQ(process->getDebrisRate(), process->getDebrisFlow());

    // Away again: green, and the mining sound stops.
    world().sceneGraph().setPosition(asteroid, {0, 60, -30});
    mine(1);
    EXPECT_EQ(process->getBeamState(), MiningProcess::BEAM_IDLE);
    EXPECT_EQ(beam()->texture, grelt::Id(kGreenBeam));
    EXPECT_EQ(process->getMiningSound(), nullptr);
    // The debris stops by its rate dropping to zero.
    EXPECT_FLOAT_EQ(process->getDebrisRate(), 0.0f);
    EXPECT_EQ(harness.soundCount("event:/Gameplay/mining_process"), 1);

    // Fire released: no beam, no sparks; the beam sound stops on the next update.
    process->setBeamEnabled(false);
    EXPECT_EQ(process->getBeamState(), MiningProcess::BEAM_OFF);
    EXPECT_EQ(process->getBeam(), nullptr);
    EXPECT_NE(process->getBeamSound(), nullptr);
    process->update(kDt, kAim);
    EXPECT_EQ(process->getBeamSound(), nullptr);
}

TEST_F(MiningProcessTest, EndingTheProcessMidBeamStopsBothLoops) {
    makeProcess();
    spawnAsteroid(kScenarioTable);
    mine(2);
    // The pointers are taken before the process ends, because its getters go with it.
    FMOD::Studio::EventInstance* loops[] = {process->getMiningSound(), process->getBeamSound()};
    for (FMOD::Studio::EventInstance* loop : loops) {
        ASSERT_NE(loop, nullptr);
        // Starts at the value that the check rejects, so a query that fails to fill it in fails
        // the test.
        FMOD_STUDIO_PLAYBACK_STATE state = FMOD_STUDIO_PLAYBACK_STOPPED;
        loop->getPlaybackState(&state);
        EXPECT_NE(state, FMOD_STUDIO_PLAYBACK_STOPPED);
    }
    process.reset();
    // The harness never advances the audio system, so the released
    // instances are still there to ask.
    for (FMOD::Studio::EventInstance* loop : loops) {
        // Again the rejected value: a failed query would leave PLAYING and fail the check.
        FMOD_STUDIO_PLAYBACK_STATE state = FMOD_STUDIO_PLAYBACK_PLAYING;
        loop->getPlaybackState(&state);
        EXPECT_TRUE(state == FMOD_STUDIO_PLAYBACK_STOPPING || state == FMOD_STUDIO_PLAYBACK_STOPPED);
    }
}

TEST_F(MiningProcessTest, APieceInTheBeamIsPushedButNotMined) {
    makeProcess();
    // The asteroid file alone, without the ore tag or mining data that spawnAsteroid adds.
    const Entity piece = harness.spawnFile(kAsteroidFile, {0, 0, -30});
    process->setBeamEnabled(true);
    // Update without a world step, so the velocity read below is the result of the beam's push
    // alone.
    process->update(kDt, kAim);
    // The state stays idle although the beam touches the piece; it turns to mining over ore
    // asteroids only.
    EXPECT_EQ(process->getBeamState(), MiningProcess::BEAM_IDLE);
    const btRigidBody* body = world().physics().getBody(piece);
    ASSERT_NE(body, nullptr);
    // An impulse of 0.01 along the beam changes the velocity by 0.01 times the inverse mass.
    EXPECT_NEAR(body->getLinearVelocity().z(), beam()->direction.z * 0.01f * body->getInvMass(), 1e-8f);
    EXPECT_NE(body->getAngularVelocity(), btVector3(0, 0, 0)) << "pushed off its centre";
    EXPECT_TRUE(world().alive(process->getSparks()));
    EXPECT_TRUE(process->getBunches().empty());
}

TEST_F(MiningProcessTest, AFieldWithoutOreReportsTheAchievementOnTheFirstFrame) {
    makeProcess();
    process->update(kDt, kAim);
    // The second update checks that the report, due at once in a field with no ore asteroid, is
    // not repeated.
    process->update(kDt, kAim);
    EXPECT_EQ(achievements, (std::vector<grelt::Id>{ACHIEVEMENT_DESTROY_ALL_ASTEROIDS_ON_MINING_FIELD}));
}

TEST_F(MiningProcessTest, TheBootScriptsAsteroidKindsReadIntoUsableData) {
    HSQUIRRELVM vm = grelt::svc().scriptManager().getVM();
    // Reads the asteroid kinds that the game's scripts define, so this test covers the shipped
    // data and not the tables above.
    const ScriptValue kinds = ScriptValue(Sqrat::RootTable(vm)).require("g_miningAsteroids");
    int count = 0;
    kinds.forEach([&](const ScriptValue& name, const ScriptValue& kind) {
        SCOPED_TRACE(name.toText());
        ++count;
        const std::filesystem::path root(GRELT_SOURCE_DIR);
        EXPECT_TRUE(std::filesystem::exists(root / kind.require("entity").toText()));
        const AsteroidMiningData data = AsteroidMiningData::fromScriptTable(kind.require("miningData").object());
        EXPECT_GT(data.miningHP, 0.0f);
        EXPECT_GT(data.oreBunches, 0);
        EXPECT_FALSE(data.goods.empty());
        for (const auto& drop : data.goods) {
            // Each drop has to be known to the goods catalog, or a bunch would hold goods without
            // a description.
            EXPECT_NE(harness.database().getGoodsCatalog()->find(drop.id), nullptr);
        }
        EXPECT_FALSE(data.destructedMeshes.empty());
        for (const auto& set : data.destructedMeshes) {
            EXPECT_FALSE(set.empty());
        }
        // Walks the script table itself, set by set, to check that each mesh path names a file
        // under the source directory.
        kind.require("miningData").require("destructedMeshes").forEach([&](const ScriptValue&, const ScriptValue& set) {
            set.forEach([&](const ScriptValue&, const ScriptValue& mesh) {
                EXPECT_TRUE(std::filesystem::exists(root / mesh.toText())) << mesh.toText();
            });
        });
        // The range must not be empty, and the maximum has to stay below 8 so that no index falls
        // outside the atlas.
        EXPECT_LT(data.debrisTextureIndexMin, data.debrisTextureIndexMax);
        EXPECT_LT(data.debrisTextureIndexMax, 8.0f) << "the debris atlas has eight frames";
    });
    // If the table were empty, the loop body would never run and the test would pass without
    // having checked anything.
    EXPECT_GT(count, 0);
}

} // namespace
} // namespace mining_process_test
} // namespace zorva
