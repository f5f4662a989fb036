/*
 * Checks which class of visuals an id produces, and that the ships in the data files look and die
 * in a way the player can see. The first tests feed ids and inline JSON to the factory and the
 * visuals processor; the later ones place ships from entity and world files. A test drives a death
 * itself: it sends START_DYING, may send EXPLODE from the callback, and steps the harness to move
 * time on. The environment keeps the requested explosions in one growing list that burnOut does
 * not shorten, so counts are cumulative. The last test compares files as JSON and needs no world.
 */
#include "game/visuals/VisualsFactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <json/reader.h>
#include <json/value.h>

#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "game/database/GameDatabase.h"
#include "game/database/PlayerShipDescription.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/gameplay/GameplayPresentation.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/visuals/NpcShipVisuals_BigShip.h"
#include "game/visuals/NpcShipVisuals_Boss1.h"
#include "game/visuals/NpcShipVisuals_Boss2.h"
#include "game/visuals/NpcShipVisuals_Boss4_cold.h"
#include "game/visuals/NpcShipVisuals_Boss5_cloudy.h"
#include "game/visuals/NpcShipVisuals_Fighter.h"
#include "game/visuals/NpcShipVisuals_Transport_1.h"
#include "game/visuals/NpcVisualsDrone.h"
#include "game/visuals/PlayerShipVisuals.h"
#include "tests/game/visuals/ShipVisualsFixture.h"
#include "tests/support/DataShips.h"

namespace zorva {
namespace {

class VisualsFactoryTest : public ::testing::Test, public test::ShipVisualsFixture {};

// The cast answers null for null visuals, so an id that makes nothing fails the check instead of
// crashing it. It also accepts a class derived from T, so a true result alone does not prove the
// exact class.
template <class T>
bool is(const std::shared_ptr<Visuals>& visuals) {
    return dynamic_cast<T*>(visuals.get()) != nullptr;
}

TEST_F(VisualsFactoryTest, EachIdMakesItsClassAndAnyOtherNone) {
    // One ship serves every call below. It has a scene graph node but no visuals component,
    // because createVisuals is called directly here and not through the processor.
    const grelt::Entity ship = harness.spawn(R"({"components": [{"type": "scenegraph", "data": {"name": "s"}}]})");
    const Json::Value component(Json::objectValue);
    grelt::World& world = harness.world();
    EXPECT_TRUE(is<PlayerShipVisuals>(createVisuals(world, grelt::Id("player"), ship, component)));
    EXPECT_TRUE(is<NpcShipVisuals_Fighter>(createVisuals(world, grelt::Id("fighter_1"), ship, component)));
    EXPECT_TRUE(is<NpcVisualsTurretDrone>(createVisuals(world, grelt::Id("drone_turret"), ship, component)));
    EXPECT_TRUE(is<NpcVisualsBoss5DefenderDrone>(createVisuals(world, grelt::Id("boss5_guard"), ship, component)));
    EXPECT_TRUE(is<NpcShipVisuals_Transport_1>(createVisuals(world, grelt::Id("transport_1"), ship, component)));
    EXPECT_TRUE(is<NpcShipVisuals_BigShip>(createVisuals(world, grelt::Id("generic_big_ship"), ship, component)));
    EXPECT_TRUE(is<NpcShipVisuals_Boss1>(createVisuals(world, grelt::Id("boss_1"), ship, component)));
    EXPECT_TRUE(is<NpcShipVisuals_Boss2>(createVisuals(world, grelt::Id("boss_2"), ship, component)));
    // Kept in a variable because it is tested twice. The cast would also accept a subclass, so the
    // second half proves that boss_4 does not get the boss_5 class.
    const auto cold = createVisuals(world, grelt::Id("boss_4"), ship, component);
    EXPECT_TRUE(is<NpcShipVisuals_Boss4_cold>(cold) && !is<NpcShipVisuals_Boss5_cloudy>(cold));
    EXPECT_TRUE(is<NpcShipVisuals_Boss5_cloudy>(createVisuals(world, grelt::Id("boss_5"), ship, component)));
    // Near misses: an unused number and a different capital letter. An id has to match exactly,
    // and one that does not gives null, not a fallback class.
    for (const char* unknown : {"fighter_2", "Fighter_1", "", "boss_3"}) {
        EXPECT_EQ(createVisuals(world, grelt::Id(unknown), ship, component), nullptr) << unknown;
    }
    // The game reaches the factory through this hook, so the test also goes through it once. The
    // assertion comes first because calling an empty std::function throws. The component is a null
    // JSON value here, where the calls above passed an empty object, and the fighter has to accept
    // both.
    GameplayPresentation presentation;
    registerVisuals(presentation);
    ASSERT_TRUE(presentation.visuals);
    EXPECT_TRUE(is<NpcShipVisuals_Fighter>(presentation.visuals(world, grelt::Id("fighter_1"), ship, Json::Value())));
}

TEST_F(VisualsFactoryTest, AShipWithAnUnknownIdHasNoVisualsAndStillDies) {
    const grelt::Entity ship = harness.spawn(
        R"({"components": [{"type": "scenegraph", "data": {"name": "s"}}, {"type": "visuals", "data": {"id": "fihgter_1"}}]})");
    // The control: it differs from the first ship only in its names and in an id the factory
    // knows, so the missing visuals can only come from the unknown id.
    const grelt::Entity known = harness.spawn(
        R"({"components": [{"type": "scenegraph", "data": {"name": "k"}}, {"type": "visuals", "data": {"id": "fighter_1"}}]})");
    EXPECT_FALSE(visuals().has(ship));
    EXPECT_TRUE(visuals().has(known));
    bool destroyed = false;
    // No frame is stepped between sending and checking, so both callbacks have to run inside
    // sendEvent. If a ship without visuals swallowed the event, its death would wait forever for
    // an answer and the ship would never be removed.
    visuals().sendEvent(ship, VisualsEvent::START_DYING, [&] {
        visuals().sendEvent(ship, VisualsEvent::EXPLODE, [&] { destroyed = true; });
    });
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(environment.explosions.empty());
}

TEST_F(VisualsFactoryTest, TheSampleShipsCarryTheirVisuals) {
    harness.load({"data/entities/cruiser.entity", "data/entities/transport.entity", "data/entities/enemy_fighter.entity"});
    const grelt::Entity cruiser = harness.spawnFile("data/entities/cruiser.entity");
    const auto* big = dynamic_cast<NpcShipVisuals_BigShip*>(visuals().find(cruiser));
    ASSERT_NE(big, nullptr);
    // The counts come from the cruiser's own data, so they show that its settings reached the
    // visuals and not just that the class is right. The five dying points return below as five
    // explosions.
    EXPECT_EQ(big->dyingData().points.size(), 5u);
    EXPECT_EQ(big->diedData().points.size(), 3u);
    EXPECT_NE(dynamic_cast<NpcShipVisuals_Transport_1*>(visuals().find(harness.spawnFile("data/entities/transport.entity"))),
              nullptr);
    EXPECT_NE(dynamic_cast<NpcShipVisuals_Fighter*>(visuals().find(harness.spawnFile("data/entities/enemy_fighter.entity"))),
              nullptr);
    bool done = false;
    // START_DYING is answered only when the dying explosions are over. After 150 frames all five
    // have been shown but are still burning, so done is false; once burnOut has ended them, a
    // single step delivers the answer.
    visuals().sendEvent(cruiser, VisualsEvent::START_DYING, [&done] { done = true; });
    harness.step(150);
    EXPECT_EQ(environment.explosions.size(), 5u);
    EXPECT_FALSE(done);
    environment.burnOut();
    harness.step();
    EXPECT_TRUE(done);
}

// An explosion smaller than this is a speck nobody sees.
constexpr float kSensibleScale = 0.5f;

// Adds the placing of ships from data files to the factory fixture. Ships placed by earlier calls
// stay in the same world, so a test that places several files has to pick out the ones it means.
class DataShipsTest : public VisualsFactoryTest {
protected:
    // Puts the file's ships (entities tagged "NPC_TAG") into the world.
    std::vector<grelt::Entity> place(const std::string& file) {
        bool loaded = false;
        std::vector<grelt::Entity> placed = test::placeFromFile(harness, file, grelt::Id("NPC_TAG"), loaded);
        // This has to be EXPECT, since the fatal ASSERT macros only work in functions that return
        // void. A file that fails to load is reported by name, and the caller still gets whatever
        // was placed.
        EXPECT_TRUE(loaded) << file;
        return placed;
    }
};

// A ship the data places vanishing on death without a sight of it was the
// fault: each one has visuals, its death ends, and every explosion it shows
// can be seen. A big ship's hull bursts while it dies and again as it blows
// up, not in one glow.
TEST_F(DataShipsTest, EveryShipTheDataPlacesDiesInExplosionsOfASensibleSize) {
    // Counts the ships so that the test cannot pass by finding none: with an empty file list the
    // loops would check nothing, and the bound at the end would fail.
    int checked = 0;
    for (const std::string& file : test::shipPlacingFiles()) {
        for (const grelt::Entity ship : place(file)) {
            SCOPED_TRACE(file + ", ship " + std::to_string(ship.getID()));
            ++checked;
            Visuals* shown = visuals().find(ship);
            // Not fatal, so that one ship without visuals is reported and the rest are still
            // checked.
            EXPECT_NE(shown, nullptr) << "no visuals";
            if (shown == nullptr) continue;
            // The list still holds the explosions of the ships before this one. This ship's own
            // start at this index: if 12 are there already, its first is number 12 and is reported
            // as explosion 0.
            const std::size_t first = environment.explosions.size();
            std::size_t whileDying = 0;
            bool done = false;
            visuals().sendEvent(ship, VisualsEvent::START_DYING, [&] {
                // Taken before EXPLODE is sent, so it holds only what was shown during the dying
                // phase. Reading it after the nested send could count the final blast as well.
                whileDying = environment.explosions.size() - first;
                visuals().sendEvent(ship, VisualsEvent::EXPLODE, [&done] { done = true; });
            });
            // Deaths wait for their explosions to finish, and nothing here ends those but burnOut,
            // so it is called on frames 29, 59, 89 and so on. The limit of 900 frames turns a
            // death that never ends into a failed check instead of a hang.
            for (int frame = 0; frame < 900 && !done; ++frame) {
                harness.step();
                if (frame % 30 == 29) environment.burnOut();
            }
            EXPECT_TRUE(done) << "its death never ends";
            // Explosions may still be requested after the death has been answered, so the world
            // runs 60 more frames before the final count.
            harness.step(60);
            environment.burnOut();
            const std::size_t shownCount = environment.explosions.size() - first;
            EXPECT_GE(shownCount, 1u);
            for (std::size_t i = first; i < environment.explosions.size(); ++i) {
                EXPECT_GE(environment.explosions[i].request.scale, kSensibleScale) << "explosion " << i - first;
            }
            if (dynamic_cast<NpcShipVisuals_BigShip*>(shown) != nullptr) {
                EXPECT_GE(whileDying, 1u) << "no hull bursts while it dies";
                // The total includes the dying phase, so it has to be strictly greater: with 5
                // bursts while dying, at least 6 are needed to show that EXPLODE added one.
                EXPECT_GT(shownCount, whileDying) << "no explosions as it blows up";
            }
        }
    }
    EXPECT_GE(checked, 20);
}

// Every kind of ship wears a model of its own, so that a player tells at a
// glance what is coming: the enemies in the files that place them, and the
// player's ships as the ships view shows them.
TEST_F(DataShipsTest, EveryKindOfShipWearsAModelOfItsOwn) {
    struct Kind {
        const char* file;
        const char* name;  // the ship's name in a world file; null for an entity file
    };
    const Kind kinds[] = {
        {"data/entities/enemy_fighter.entity", nullptr},
        {"data/worlds/missions/ss_big_planet_elites.world", "elite_1"},
        {"data/entities/turret_defender.entity", nullptr},
        {"data/entities/medium_drone_spawner.entity", nullptr},
        {"data/entities/small_drone.entity", nullptr},
        {"data/entities/defender_drone.entity", nullptr},
        {"data/entities/drone_carrier.entity", nullptr},
        {"data/entities/capital_ship.entity", nullptr},
        {"data/entities/cargo_ship.entity", nullptr},
        {"data/worlds/missions/ss_flamy_boss.world", "boss_flamy"},
        {"data/entities/boss_revada.entity", nullptr},
        {"data/entities/boss_catseye.entity", nullptr},
        {"data/worlds/missions/ss_cold_kongelar.world", "boss_kongelar"},
        {"data/worlds/missions/ss_cloudy_atria.world", "boss_atria"},
        {"data/entities/boss_daar.entity", nullptr},
    };
    // Maps a mesh to whoever was first seen wearing it. Enemies and player ships share the map, so
    // a player ship may not reuse an enemy's model either.
    std::map<grelt::Id, std::string> worn;
    const auto wear = [&worn](grelt::Id mesh, const std::string& who) {
        EXPECT_FALSE(mesh.empty()) << who;
        // emplace leaves an existing entry alone and returns it, so on a clash the message can
        // name both ships that share the model.
        const auto [at, fresh] = worn.emplace(mesh, who);
        EXPECT_TRUE(fresh) << who << " wears the model of " << at->second;
    };
    const auto& meshes = harness.world().staticMesh();
    for (const Kind& kind : kinds) {
        const std::vector<grelt::Entity> placed = place(kind.file);
        grelt::Entity ship = placed.empty() ? grelt::Entity() : placed.front();
        // A world file can place several ships, and the first need not be the one meant, so a
        // named kind is looked up in the scene graph instead. An entity file uses the first ship
        // placed.
        if (kind.name != nullptr) ship = harness.world().sceneGraph().getByName(grelt::Id(kind.name));
        const auto* shown = meshes.store().find(ship);
        // Fatal, because the mesh is read through this pointer on the next line. It also catches a
        // file that placed nothing and a name that was not found.
        ASSERT_NE(shown, nullptr) << kind.file;
        wear(shown->mesh, kind.file);
    }
    // The ships view shows each player ship's hangar model.
    for (const grelt::Id id : harness.database().getPlayerShipIds()) {
        const std::string model = harness.database().getPlayerShip(id)->getHangarModel(0);
        wear(grelt::Id(model.ends_with(".entity") ? "" : model), "player ship " + model);
    }
}

// The flame boss's world gives it what its staged damage needs: the second
// engines go out and the smoke starts with an engine explosion that kicks it
// round, and below a third it tumbles.
TEST_F(DataShipsTest, FlamysWorldGivesItsStagedDamageEverythingItNeeds) {
    const std::vector<grelt::Entity> placed = place("data/worlds/missions/ss_flamy_boss.world");
    // Fatal, because front() on an empty vector is undefined. Exactly one ship also means that the
    // explosions counted below belong to the boss.
    ASSERT_EQ(placed.size(), 1u);
    const grelt::Entity boss = placed.front();
    grelt::World& world = harness.world();
    // Searches below the boss, not the whole scene, so the effects found are the boss's own.
    const auto child = [&](const char* name) { return world.sceneGraph().getByName(boss, grelt::Id(name)); };
    for (const char* name : {"ship_engines_left_1", "ship_engines_left_2", "ship_engines_right_1",
                             "ship_engines_right_2", "smoke_1", "smoke_2"}) {
        EXPECT_TRUE(world.vfx().has(child(name))) << name;
    }
    auto& health = harness.processor<HealthComponentProcessor>();
    // The speed of rotation about any axis, in radians per second. Taking the length means the
    // checks do not depend on which way the boss turns.
    const auto spin = [&] {
        const btVector3 w = world.physics().getBody(boss)->getAngularVelocity();
        return w.length();
    };
    // The baseline at full health: no smoke and no turning at all. Without it, the later checks
    // could pass on a boss that smoked or spun from the start.
    harness.step(2);
    EXPECT_FALSE(world.vfx().isPlaying(child("smoke_1")));
    EXPECT_EQ(spin(), 0.0f);

    // Half health reaches the first stage but stays above a third, so one engine explosion is
    // expected and the tumbling has not begun.
    health.setHealthPercent(boss, 0.5f);
    harness.step();
    EXPECT_FALSE(world.vfx().isPlaying(child("ship_engines_left_2")));
    EXPECT_TRUE(world.vfx().isPlaying(child("smoke_1")));
    ASSERT_EQ(environment.explosions.size(), 1u);
    EXPECT_GE(environment.explosions[0].request.scale, kSensibleScale);
    EXPECT_GT(spin(), 0.05f) << "the engine explosion kicks it round";

    // Stops the turn left by the first stage before the next one begins. A health of 0.2 is below
    // a third, so this stage brings the second explosion, at index 1, and the tumbling.
    world.physics().getBody(boss)->setAngularVelocity(btVector3(0, 0, 0));
    health.setHealthPercent(boss, 0.2f);
    harness.step();
    EXPECT_FALSE(world.vfx().isPlaying(child("ship_engines_right_2")));
    EXPECT_TRUE(world.vfx().isPlaying(child("smoke_2")));
    ASSERT_EQ(environment.explosions.size(), 2u);
    EXPECT_GE(environment.explosions[1].request.scale, kSensibleScale);
    // Stopped again because the second explosion has just kicked the boss too. Whatever spin there
    // is after ten more frames was built up by the tumbling alone.
    world.physics().getBody(boss)->setAngularVelocity(btVector3(0, 0, 0));
    harness.step(10);
    EXPECT_GT(spin(), 0.05f) << "below a third it tumbles";
}

// The second boss's turrets burst as turrets do, not as specks of a
// hundredth of its hull.
TEST_F(DataShipsTest, RevadasTurretsBurstAtASensibleSize) {
    const std::vector<grelt::Entity> placed = place("data/worlds/missions/ss_big_planet_revada.world");
    grelt::World& world = harness.world();
    const grelt::Entity boss = world.sceneGraph().getByName(grelt::Id("boss_revada"));
    ASSERT_TRUE(boss.isValid());
    const grelt::Entity turret = world.sceneGraph().getByName(boss, grelt::Id("revada_turret_1"));
    ASSERT_TRUE(turret.isValid());
    // The event is published directly, with no need to shoot the turret down. No frame is stepped
    // before the count, so the explosion has to be requested while the event is being handled.
    publish(events::Boss_2_TurretDestroyed{turret, boss});
    ASSERT_EQ(environment.explosions.size(), 1u);
    // Stricter than kSensibleScale: a turret's burst has to be at least twice that size.
    EXPECT_GE(environment.explosions[0].request.scale, 1.0f);
    EXPECT_GE(environment.explosions[0].request.damageRadius, 1.5f);
}

// A mission world that writes out its own copy of a ship file mounts what the
// file mounts: the Revada's world kept its deck turrets at a third of the
// size the file gave them, specks nobody could hit.
TEST(DataShipFiles, AMissionWorldsCopyOfAShipFileMountsWhatTheFileMounts) {
    // A file that cannot be read or parsed fails the test under its own name, with the parser's
    // message, and the remaining files are still compared.
    const auto read = [](const std::filesystem::path& file) {
        std::ifstream in(file);
        Json::Value value;
        Json::CharReaderBuilder builder;
        std::string errors;
        EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << file << ": " << errors;
        return value;
    };
    std::map<std::string, Json::Value> shipFiles;
    for (const std::string& file : test::shipPlacingFiles()) {
        // Keyed by the bare file name, so data/entities/boss_revada.entity is stored as
        // boss_revada. That is the name a ship in a world file is matched against below.
        if (file.ends_with(".entity")) shipFiles[std::filesystem::path(file).stem().string()] = read(file);
    }
    int copies = 0;
    for (const std::string& file : test::shipPlacingFiles()) {
        if (!file.ends_with(".world")) continue;
        const Json::Value world = read(file);
        // A world with no children is passed over: looking up a missing member of a const JSON
        // value gives null, whose size is 0.
        for (Json::ArrayIndex i = 0; i < world["children"].size(); ++i) {
            const Json::Value& placed = world["children"][i];
            const Json::Value& components = placed["components"];
            std::string name;
            for (Json::ArrayIndex c = 0; c < components.size(); ++c) {
                if (components[c]["type"].asString() == "scenegraph") name = components[c]["data"]["name"].asString();
            }
            const auto own = shipFiles.find(name);
            if (own == shipFiles.end()) continue;
            ++copies;
            // Compares the whole subtree by value. The order of the children counts, the order of
            // keys within an object does not. Only the children have to agree, so a world may
            // still give its copy other components of its own, such as a different position.
            EXPECT_TRUE(placed["children"] == own->second["children"]) << file << " places its own " << name;
        }
    }
    EXPECT_GE(copies, 2) << "the Revada's and the Cat's Eye's worlds write out their bosses";
}

} // namespace
} // namespace zorva
