/*
 * Builds level environments from Squirrel tables and checks what they put into the world, what
 * they report and what they take away again. evaluate() turns the text of a table into a script
 * value, and make() hands it to a new environment on the fixture's world, which already has a
 * camera and a player. From there a test publishes gameplay events and asks newEffects() what
 * appeared, or steps time with update() and looks at what is gone, or compares the loader reports.
 * Two tests render a scene and compare it with a golden picture.
 */
#include "game/visuals/LevelVisualEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "SPK/Emitter.h"
#include "SPK/Group.h"
#include "engine/controller/EngineController.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/script/ScriptManager.h"
#include "engine/world/Light.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/app/Geometry.h"
#include "game/app/GlobalIds.h"
#include "game/database/GameDatabase.h"
#include "game/database/PlayerShipDescription.h"
#include "game/gameplay/ExplosionManager.h"
#include "game/gameplay/GoodsComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/IDebrisManager.h"
#include "game/gameplay/MiningProcess.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "game/gameplay/Visuals.h"
#include "game/state/ShipUpgradeState.h"
#include "game/visuals/LensFlare.h"
#include "game/visuals/LevelExplosionManager.h"
#include "game/visuals/LevelPresentation.h"
#include "game/visuals/QuadBuilders.h"
#include "game/visuals/SpaceParticles.h"
#include "game/visuals/SunFlare.h"
#include "tests/game/visuals/ScopedDeviceModel.h"
#include "tests/support/GameplayHarness.h"
#include "tests/support/GoldenImage.h"

namespace zorva {
namespace level_environment_test {
namespace {

using grelt::Entity;
using Env = LevelVisualEnvironment;

constexpr const char* kDust = "data/vfx/space_dust.vfx";
constexpr const char* kSkybox = "data/objects/skybox/skybox.mesh";

// The value of a Squirrel expression (a scene-visual table, say), run in the
// root table of the engine's machine.
ScriptValue evaluate(const std::string& expression) {
    HSQUIRRELVM vm = grelt::svc().scriptManager().getVM();
    // Compiled as a script of its own, so the leading return is what makes the expression's value
    // come out of the call.
    const std::string text = "return " + expression + ";";
    // Remembered so that both the compiled closure and the result can be dropped at once,
    // whichever way the call ends.
    const SQInteger top = sq_gettop(vm);
    if (SQ_FAILED(sq_compilebuffer(vm, text.c_str(), static_cast<SQInteger>(text.size()), "test table", SQTrue))) {
        throw std::runtime_error("the expression does not compile: " + expression);
    }
    // The root table is the call's one argument, its this, which is why the call counts 1
    // parameter. Names such as grelt are looked up through it.
    sq_pushroottable(vm);
    if (SQ_FAILED(sq_call(vm, 1, SQTrue, SQTrue))) {
        sq_settop(vm, top);
        throw std::runtime_error("the expression fails: " + expression);
    }
    // The result lies on top of the stack, so it has to be read before the stack is cut back.
    ScriptValue value(Sqrat::Object::FromStack(vm, -1));
    sq_settop(vm, top);
    return value;
}

// What an environment's effects are, by the first group of their particles
// ("" without particles).
std::string effectOf(const grelt::World& world, Entity entity) {
    // A system without groups has no name to give, so the count is checked before the first group
    // is touched.
    const SPK::Ref<SPK::System> system = world.vfx().getSystem(entity);
    return system && system->getNbGroups() > 0 ? system->getGroup(0)->getName() : std::string();
}

test::GameplayHarness::Options environmentOptions(int width = 32, int height = 24) {
    test::GameplayHarness::Options options;
    options.viewWidth = width;
    options.viewHeight = height;
    // Everything the tests expect to find loaded: the environment's own effects, the dust and the
    // sky, and the quad mesh, material library and textures for the flares. A path left out here
    // counts as not loaded, which some tests use on purpose.
    options.resources = {Env::kPlayerImpactEffect, Env::kScrapeEffect, Env::kPickupEffect, Env::kRocketEffect,
                         Env::kAsteroidEffect,     Env::kBombEffect,   LevelExplosionManager::kGlowEffect,
                         kDust,                    kSkybox,            kQuadMesh,
                         SunFlare::kMaterialLib,   "data/textures/vfx_atlas/lens_flare/lens5.texture",
                         "data/textures/vfx_atlas/lens_flare/lensflare3.texture",
                         "data/textures/vfx_atlas/lens_flare/lens2.texture"};
    return options;
}

class EnvironmentTest : public ::testing::Test {
protected:
    // The picture test passes a bigger view through this one; the overload below takes whole
    // options, which lets a derived fixture add a presentation.
    explicit EnvironmentTest(int width = 32, int height = 24) : EnvironmentTest(environmentOptions(width, height)) {}
    explicit EnvironmentTest(test::GameplayHarness::Options options) : harness(std::move(options)) {
        // The camera and the player are in the world before a test makes its environment. The
        // player stands at z = -10 with 100 hp, so a damage of 30 reads as 0.7 of its health.
        camera = std::make_shared<grelt::Camera>(glm::vec3(0.0f), 60.0f, 0.5f, 5000.0f);
        harness.world().setCamera(camera);
        player = harness.spawn(R"({"components": [{"type": "scenegraph", "data": {"name": "entity_name_player"}},
                                                   {"type": "health", "data": {"hp": 100}}]})",
                               {0.0f, 0.0f, -10.0f});
    }

    // The environment works on the harness's world and must go before it. Tests keep the result in
    // a local variable, which is destroyed before the fixture's members.
    std::unique_ptr<Env> make(const std::string& table) {
        return std::make_unique<Env>(harness.world(), evaluate(table));
    }
    // The effects spawned since the last call, by name.
    std::vector<std::string> newEffects(const Env& environment) {
        // m_seen is a position in the environment's list, so the answer is right only while the
        // list grows. The tests that use this function do not call update() in between, since a
        // removal would shift the entries, and they stay with a single environment.
        std::vector<std::string> names;
        const std::vector<Entity>& effects = environment.getTransientEffects();
        for (std::size_t i = m_seen; i < effects.size(); ++i) names.push_back(effectOf(harness.world(), effects[i]));
        m_seen = effects.size();
        return names;
    }
    // Any of the shield sounds may play for a hit, so their counts are added up.
    int shieldHits() const {
        int count = 0;
        for (const char* sound : Env::kShieldHitSounds) count += harness.soundCount(sound);
        return count;
    }
    // The direction is the way the light travels, so the sun itself stands the opposite way.
    void addLight(const char* name, const glm::vec3& direction) {
        grelt::Light light{grelt::Id(name)};
        light.direction = direction;
        harness.world().getRenderingParams().addLight(light);
    }

    test::GameplayHarness harness;
    std::shared_ptr<grelt::Camera> camera;
    Entity player;

private:
    // How many entries of the effect list newEffects() has already reported.
    std::size_t m_seen = 0;
};

TEST_F(EnvironmentTest, GameplayEventsBecomeEffectsAndSounds) {
    // Made before the first event goes out, for it has to be there to hear them. The effects are
    // expected right after publish(), without an update in between.
    const auto environment = make("{}");
    const Entity elsewhere = harness.spawn(R"({"components": [{"type": "health", "data": {"hp": 100}}]})",
                                           {5.0f, 0.0f, 0.0f});
    auto& graph = harness.world().sceneGraph();

    // A bullet on the player: the shield's impact and one shield sound,
    // whatever impact the weapon has.
    events::BulletCollision onPlayer;
    onPlayer.target = player;
    onPlayer.position = {0.0f, 1.0f, -9.0f};
    // A different effect from the shield's, so that the check can tell which of the two was
    // chosen.
    onPlayer.impactEffect = grelt::Id(Env::kScrapeEffect);
    publish(onPlayer);
    EXPECT_EQ(newEffects(*environment), std::vector<std::string>{"player_impact_shield"});
    EXPECT_EQ(harness.position(environment->getTransientEffects().back()), onPlayer.position);
    EXPECT_EQ(shieldHits(), 1);

    // Elsewhere: the weapon's impact, or nothing without one.
    events::BulletCollision onOther;
    onOther.target = elsewhere;
    // The event carries no impact effect yet, so nothing may show; the same event with one set
    // follows.
    publish(onOther);
    EXPECT_TRUE(newEffects(*environment).empty());
    onOther.impactEffect = grelt::Id(Env::kScrapeEffect);
    publish(onOther);
    EXPECT_EQ(newEffects(*environment), std::vector<std::string>{"micro_explosion_sparks"});
    // Still the one from the player's hit: a bullet on another entity makes no shield sound.
    EXPECT_EQ(shieldHits(), 1);

    // Scrapes show on high-quality graphics only.
    publish(events::PlayerCollidesWithObstacle{{1.0f, 2.0f, 3.0f}});
    EXPECT_EQ(newEffects(*environment), std::vector<std::string>{"micro_explosion_sparks"});
    {
        // The event is the same as before and only the device model differs, so an empty answer
        // can come from nothing else.
        const test::ScopedDeviceModel lowEnd("iPhone6,1");
        publish(events::PlayerCollidesWithObstacle{{1.0f, 2.0f, 3.0f}});
        EXPECT_TRUE(newEffects(*environment).empty());
    }

    // Pick-ups ride on the player's ship.
    publish(events::PlayerGetsPowerup{});
    publish(events::PlayerGetsExplorationContainer{});
    publish(events::PlayerGetsOreBunch{});
    // Three kinds of pick-up share one effect, hence three times the same name.
    EXPECT_EQ(newEffects(*environment), (std::vector<std::string>(3, "got_powerup_ring")));
    // Held as a reference to the environment's own list: the rocket and asteroid checks further
    // down read effects.back() through it after more effects have been spawned.
    const std::vector<Entity>& effects = environment->getTransientEffects();
    // The player moves after the effects were spawned. Effects merely placed at its old position
    // would stay at z = -10, while attached ones follow to x = 7.
    graph.setPosition(player, {7.0f, 0.0f, 0.0f});
    for (std::size_t i = effects.size() - 3; i < effects.size(); ++i) {
        EXPECT_EQ(harness.position(effects[i]), glm::vec3(7.0f, 0.0f, 0.0f));
    }

    // A rocket: a little explosion twice its size, with its sound.
    events::RocketExplosion rocket;
    rocket.position = {0.0f, 0.0f, -30.0f};
    publish(rocket);
    EXPECT_EQ(newEffects(*environment), std::vector<std::string>{"expl_03_little_fire"});
    EXPECT_EQ(graph.getLocalScale(effects.back()), glm::vec3(2.0f));
    EXPECT_EQ(harness.soundCount(Env::kRocketSound), 1);

    // A depleted asteroid: its dust at its size.
    const Entity asteroid = harness.spawn(R"({"components": [{"type": "scenegraph", "data": {"scale": [2, 3, 4]}}]})",
                                          {0.0f, 10.0f, 0.0f});
    // The asteroid's scale differs on each axis, so a dust effect scaled by a single number would
    // fail the check.
    publish(events::MiningAsteroidDepleted{asteroid});
    EXPECT_EQ(newEffects(*environment), std::vector<std::string>{"asteroid_destroyed_dust"});
    EXPECT_EQ(harness.position(effects.back()), glm::vec3(0.0f, 10.0f, 0.0f));
    EXPECT_EQ(graph.getLocalScale(effects.back()), glm::vec3(2.0f, 3.0f, 4.0f));
}

TEST_F(EnvironmentTest, ABombExplodesAndHurtsOnlyItsTargets) {
    const auto environment = make("{}");
    auto& health = harness.processor<HealthComponentProcessor>();
    // Counts anew at every call, over all the explosion sounds, since the choice among them is
    // left open.
    const auto explosions = [&] {
        int count = 0;
        for (const char* sound : LevelExplosionManager::kExplosionSounds) count += harness.soundCount(sound);
        return count;
    };
    events::BombDetonated bomb;
    // The player's own position, so damage by nearness would certainly hit it.
    bomb.position = {0.0f, 0.0f, -10.0f};
    bomb.damage = 30.0f;
    bomb.scale = 3.0f;
    publish(bomb);
    EXPECT_EQ(newEffects(*environment), std::vector<std::string>{"expl_05_fire"});
    EXPECT_EQ(harness.world().sceneGraph().getLocalScale(environment->getTransientEffects().back()), glm::vec3(3.0f));
    EXPECT_FLOAT_EQ(health.getHealthPercent(player), 1.0f) << "right on the bomb, but not its target";
    EXPECT_EQ(explosions(), 1);

    // The same bomb again, now with the player as its target: 100 - 30 leaves 70, which is 0.7.
    bomb.targets = {player};
    publish(bomb);
    EXPECT_FLOAT_EQ(health.getHealthPercent(player), 0.7f);
}

TEST_F(EnvironmentTest, ATableWithoutItsKeysStillPlaysTheAmbienceAndRunsTheDebris) {
    // The table has content but none of the keys the environment reads for its features. A missing
    // key is no mistake, so the reports stay empty too.
    const auto environment = make("{ grelt_world = \"data/worlds/sample.world\" }");
    EXPECT_EQ(environment->getSunFlare(), nullptr);
    EXPECT_EQ(environment->getLensFlare(), nullptr);
    EXPECT_TRUE(environment->getSpaceParticles().empty());
    EXPECT_FALSE(environment->getSkybox().isValid());
    EXPECT_TRUE(static_cast<bool>(environment->getAmbience()));
    EXPECT_EQ(harness.soundCount(Env::kAmbientSound), 1);
    EXPECT_TRUE(harness.loaderReports().empty());

    // The debris manager runs: whatever is tagged as debris ages and goes.
    const Entity piece = harness.world().spawn();
    harness.world().tags().add(piece, EXPLOSION_DEBRIS);
    // Shorter than a single update of 0.1 s. The piece still lives through the first update, in
    // which its time runs out, and is gone after the second.
    harness.processor<DataComponentProcessor>().setFloat(piece, grelt::Id("lifetime"), 0.05f);
    environment->update(0.1f);
    EXPECT_TRUE(harness.world().alive(piece));
    environment->update(0.1f);
    EXPECT_FALSE(harness.world().alive(piece));

    // An empty dust list makes no dust, without a word.
    EXPECT_TRUE(make("{ spaceVfxSettings = [] }")->getSpaceParticles().empty());
    EXPECT_TRUE(harness.loaderReports().empty());
}

TEST_F(EnvironmentTest, AFullTableDressesTheLevel) {
    // The light travels mostly toward +z, which puts the sun at -z, in front of the camera once it
    // is turned that way below.
    addLight("sun_light", glm::normalize(glm::vec3(-0.2f, -0.1f, 1.0f)));
    // Starts out pointing straight down, so that the check after the update shows it was really
    // turned to the camera's direction.
    addLight("cam_light", glm::vec3(0.0f, -1.0f, 0.0f));
    // The skybox comes from a delegate of the table, which counts as its own.
    const ScriptValue table = evaluate(R"({
        sunFlareSettings = { flare1MaterialName = "sun_glow", flare2MaterialName = "sun_rays",
                             flare1Color = grelt.vec3(1, 0.9, 0.7), flare2Color = grelt.vec3(1, 0.6, 0.3),
                             alphaBase = 60, flare1ScaleCoeff = grelt.vec2(150, 150),
                             flare2ScaleCoeff = grelt.vec2(300, 300) },
        spaceVfxSettings = [ { path = "data/vfx/space_dust.vfx", defaultFlow = 30, acceleratedFlow = 90,
                               spawnMagnitude = 40, spawnMagnitudeAccelerated = 60,
                               defaultScale = grelt.vec2(1, 1), acceleratedScale = grelt.vec2(1, 3) },
                             { path = "data/vfx/space_dust.vfx", defaultFlow = 5 } ],
        function environmentGenerator() {
            this.rock <- grelt.world().spawn();
        }
    }.setdelegate({ skybox = "data/objects/skybox/skybox.mesh" }))");
    // Built directly and not through make(), because the table is needed again afterwards to read
    // what the generator stored in it.
    const auto environment = std::make_unique<Env>(harness.world(), table);
    EXPECT_TRUE(harness.loaderReports().empty());
    ASSERT_NE(environment->getSunFlare(), nullptr);
    ASSERT_NE(environment->getLensFlare(), nullptr);
    ASSERT_EQ(environment->getSpaceParticles().size(), 2u);
    EXPECT_TRUE(environment->getSpaceParticles()[0]->hasSystem());
    // Reads the flow from the first emitter of the first group, where the table's defaultFlow is
    // expected to arrive.
    const auto flowOf = [&](std::size_t i) {
        const Entity dust = environment->getSpaceParticles()[i]->getEntity();
        return harness.world().vfx().getSystem(dust)->getGroup(0)->getEmitter(0)->getFlow();
    };
    // Both entries name the same effect file yet end up with flows of 30 and 5, so each needs a
    // particle system of its own; a shared one would give the same number twice.
    EXPECT_FLOAT_EQ(flowOf(0), 30.0f);
    EXPECT_FLOAT_EQ(flowOf(1), 5.0f);
    // The generator runs once, with the table as this.
    const grelt::Entity* rock = table.get("rock").instanceOf<grelt::Entity>();
    // The table was written without a rock slot. It can be there only because the generator added
    // it to its this.
    ASSERT_NE(rock, nullptr);
    EXPECT_TRUE(harness.world().alive(*rock));

    const Entity sky = environment->getSkybox();
    ASSERT_TRUE(harness.world().staticMesh().has(sky));
    EXPECT_EQ(harness.world().sceneGraph().getLocalScale(sky), glm::vec3(280.0f));

    // The camera leaves the origin and looks straight along -z, so that a sky or a flare left at
    // the origin would be noticed.
    camera->setPosition({3.0f, 4.0f, 5.0f});
    camera->setOrientation(utils::createLookAt({3.0f, 4.0f, 5.0f}, {3.0f, 4.0f, -5.0f}, {0.0f, 1.0f, 0.0f}));
    environment->update(harness.frameSeconds());
    EXPECT_EQ(harness.position(sky), glm::vec3(3.0f, 4.0f, 5.0f)) << "the sky never gets nearer";
    const grelt::Light* camLight = harness.world().getRenderingParams().getLightByName(grelt::Id("cam_light"));
    EXPECT_LT(glm::distance(camLight->direction, camera->getDir()), 1e-5f);
    // The flares look toward the sun: the negated sun light.
    const glm::vec3 toSun = glm::normalize(glm::vec3(0.2f, 0.1f, -1.0f));
    // The quad sits 30 units from the camera toward the sun. The unit vector is about (0.195,
    // 0.098, -0.976), so with the camera at (3, 4, 5) the quad belongs near (8.86, 6.93, -24.28).
    EXPECT_LT(glm::distance(harness.position(environment->getSunFlare()->getQuad1()),
                            glm::vec3(3.0f, 4.0f, 5.0f) + 30.0f * toSun),
              1e-4f);
    // The sun is about 13 degrees off the view axis here, in front of the camera.
    EXPECT_TRUE(harness.world().sprite2d().isVisible(environment->getLensFlare()->getElements()[0].sprite));

    // Cinematics stop and resume the dust.
    environment->setSpaceParticlesEnabled(false);
    for (const auto& dust : environment->getSpaceParticles()) {
        EXPECT_FALSE(harness.world().vfx().getSystem(dust->getEntity())->getGroup(0)->getEmitter(0)->isActive());
    }
    environment->setSpaceParticlesEnabled(true);
    EXPECT_TRUE(harness.world().vfx().getSystem(environment->getSpaceParticles()[1]->getEntity())
                    ->getGroup(0)
                    ->getEmitter(0)
                    ->isActive());
}

TEST_F(EnvironmentTest, BadValuesLeaveOutTheirFeatureWithOneReportEach) {
    std::vector<std::string> scriptLog;
    // An error thrown inside the generator arrives in the script log and not among the loader
    // reports, so the log has to be caught as well.
    grelt::svc().scriptManager().setLogSink([&](const std::string& line) { scriptLog.push_back(line); });
    const auto environment = make(R"({
        sunFlareSettings = 5,
        spaceVfxSettings = [ null, 5, { path = "data/vfx/not_loaded.vfx" },
                             { path = "data/vfx/space_dust.vfx" } ],
        skybox = "../../outside.mesh",
        function environmentGenerator() { throw "the generator broke"; }
    })");
    // The sink writes into a local vector by reference and must be taken out before that vector
    // goes.
    grelt::svc().scriptManager().setLogSink({});
    EXPECT_EQ(environment->getSunFlare(), nullptr);
    EXPECT_EQ(environment->getLensFlare(), nullptr);
    EXPECT_FALSE(environment->getSkybox().isValid());
    // Of the four entries null and 5 are dropped. The two tables keep their order, so index 0 here
    // is entry 2 of the script's list, the one with the unloaded effect; the reports count by the
    // script's list.
    ASSERT_EQ(environment->getSpaceParticles().size(), 2u) << "the tables stay, the others go";
    EXPECT_FALSE(environment->getSpaceParticles()[0]->hasSystem());
    EXPECT_TRUE(environment->getSpaceParticles()[1]->hasSystem());
    const std::vector<std::string> expected = {
        "scene_visual: \"sunFlareSettings\" is not a table; no sun flare",
        "scene_visual: \"spaceVfxSettings\"[0] is not a table; left out",
        "scene_visual: \"spaceVfxSettings\"[1] is not a table; left out",
        "scene_visual: \"spaceVfxSettings\"[2]: \"data/vfx/not_loaded.vfx\" is not a loaded dust effect",
        "scene_visual: \"skybox\" \"../../outside.mesh\" is outside the data tree; no skybox",
    };
    // The whole list is compared, so the order matters too: sun flare first, then the dust
    // entries, then the skybox.
    EXPECT_EQ(harness.loaderReports(), expected);
    ASSERT_FALSE(scriptLog.empty());
    EXPECT_NE(scriptLog.front().find("AN ERROR HAS OCCURRED [the generator broke]"), std::string::npos)
        << scriptLog.front();
    // The level goes on.
    environment->update(harness.frameSeconds());
    EXPECT_TRUE(static_cast<bool>(environment->getAmbience()));

    // Emptied so that the next table's reports can be compared on their own.
    harness.loaderReports().clear();
    // The result is thrown away at once: these reports are made while the environment is being
    // built.
    make(R"({ skybox = "data/objects/skybox/missing.mesh", environmentGenerator = 3 })");
    EXPECT_EQ(harness.loaderReports(),
              (std::vector<std::string>{
                  "scene_visual: \"skybox\" \"data/objects/skybox/missing.mesh\" is not loaded; no skybox",
                  "scene_visual: \"environmentGenerator\" is not a function; nothing generated"}));
}

TEST_F(EnvironmentTest, EffectsGoWhenTheirParticlesStopAndEndlessOnesAfterTenSeconds) {
    const auto environment = make("{}");
    // Three effects, one for each way to end: one with a lifetime, one without, and one that has
    // no particles because its file is not loaded.
    const Entity impact = environment->spawnTransientEffect(grelt::Id(Env::kPlayerImpactEffect));
    const Entity endless = environment->spawnTransientEffect(grelt::Id(kDust));
    const Entity unloaded = environment->spawnTransientEffect(grelt::Id("data/vfx/not_loaded.vfx"));
    ASSERT_EQ(environment->getTransientEffects().size(), 3u);
    // A frame needs both calls: the harness's step moves the world on, and the update lets the
    // environment notice what has ended and count the time of endless effects.
    const auto play = [&](int frames) {
        for (int frame = 0; frame < frames; ++frame) {
            harness.step(1);
            environment->update(harness.frameSeconds());
        }
    };
    // This update counts toward the dust's ten seconds as well: 1 + 30 + 119 makes 150 frames, or
    // 5 s, by the time the second dust is spawned.
    environment->update(harness.frameSeconds());
    EXPECT_FALSE(harness.world().alive(unloaded)) << "no particles, gone at the next update";
    // player_impact plays 0.6 s.
    play(30);
    EXPECT_FALSE(harness.world().alive(impact));
    // The dust has no lifetime: it plays its ten seconds (300 frames of
    // 1/30 s in all), then goes with one report; a second one spawned 5 s
    // later goes 5 s after it, without a second report.
    play(119);
    const Entity later = environment->spawnTransientEffect(grelt::Id(kDust));
    // 150 + 148 makes 298 frames, about 9.93 s, just short of the limit. The three frames that
    // follow bring it to 301, past the 300 of ten seconds.
    play(148);
    EXPECT_TRUE(harness.world().alive(endless));
    EXPECT_TRUE(harness.loaderReports().empty());
    play(3);
    EXPECT_FALSE(harness.world().alive(endless));
    EXPECT_EQ(environment->getTransientEffects(), std::vector<Entity>{later});
    ASSERT_EQ(harness.loaderReports().size(), 1u);
    // The report names the effect by the number of its id and by its first group, so it can be
    // traced back to the data.
    EXPECT_NE(harness.loaderReports()[0].find("level_effects: effect " + std::to_string(grelt::Id(kDust).getId()) +
                                              " (group \"space_dust\") plays without a lifetime of its own; "
                                              "removed after 10 s"),
              std::string::npos)
        << harness.loaderReports()[0];
    // The later dust has had 148 + 3 frames so far; 152 more make 303, so its ten seconds are over
    // as well. It is the same effect, so the count of reports stays at one.
    play(152);
    EXPECT_FALSE(harness.world().alive(later));
    EXPECT_TRUE(environment->getTransientEffects().empty());
    EXPECT_EQ(harness.loaderReports().size(), 1u);
}

// The environment with the game's ship visuals.
class ShipsEnvironmentTest : public EnvironmentTest {
protected:
    // Static for the same reason as any helper called while the base is being constructed: the
    // object does not exist yet.
    static test::GameplayHarness::Options withShipVisuals() {
        test::GameplayHarness::Options options = environmentOptions();
        options.presentation = levelPresentation();
        return options;
    }
    ShipsEnvironmentTest() : EnvironmentTest(withShipVisuals()) {}
};

// A generic big ship bursting in bursts whose effects never end (their
// systems have no lifetime) still ends its dying sequence: the environment
// cuts them short, so the explosion step follows.
TEST_F(ShipsEnvironmentTest, ABigShipsDyingSequenceEndsEvenWhenItsBurstsWouldNot) {
    harness.load({"data/vfx/explosions/expl_flame_01.vfx"});
    const auto environment = make("{}");
    auto& visuals = harness.processor<VisualComponentProcessor>();
    // The ship's bursts reach the environment through the visuals processor, so it has to know the
    // environment before the ship starts dying.
    visuals.setLevelEnvironment(environment.get());
    const Entity ship = harness.spawn(R"({"components": [{"type": "scenegraph", "data": {"name": "big"}},
        {"type": "visuals", "data": {"id": "generic_big_ship",
            "dying_data": {"initial_timeout": 0.2, "timeout_between_explosions": [0.2, 0.2], "scale_modifier": [2, 2],
                           "vfx_id": "data/vfx/explosions/expl_flame_01.vfx", "points": [[0, 0, -1], [0, 0, 1]]},
            "died_data": {"points": [[0, 0, 0]], "expl_scale": 2}}}]})");
    ASSERT_NE(visuals.find(ship), nullptr);
    bool dyingDone = false;
    // The callback runs when the dying sequence is over, during some later frame. The flag is
    // captured by reference and must outlive the loop.
    visuals.sendEvent(ship, VisualsEvent::START_DYING, [&dyingDone] { dyingDone = true; });
    int frames = 0;
    // The limit of 600 frames, 20 s, lets the test fail instead of hanging should the sequence not
    // end.
    for (; frames < 600 && !dyingDone; ++frames) {
        // Every burst made endless as it shows (the glow keeps its lifetime).
        for (const Entity effect : environment->getTransientEffects()) {
            // Done anew in every frame, since bursts show up one after another. The step and the
            // update come after this loop because they can change the list it walks through.
            if (effectOf(harness.world(), effect) != "expl_glow") harness.world().vfx().setSystemLifeTime(effect, -1.0f);
        }
        harness.step(1);
        environment->update(harness.frameSeconds());
    }
    EXPECT_TRUE(dyingDone) << "it waits for ever on its bursts";
    // 300 frames of 1/30 s are the ten seconds after which an endless effect is cut. The first
    // burst begins later than frame 0, so a sequence that waits for it cannot be shorter.
    EXPECT_GE(frames, 300) << "the bursts play their ten seconds";
    // Gathered only to show the reports in the message if their number is wrong.
    std::string reports;
    for (const std::string& line : harness.loaderReports()) reports += line + "\n";
    EXPECT_EQ(harness.loaderReports().size(), 1u) << "one report for the bursts' effect\n" << reports;
    // The processor must not go on pointing at the environment, which ends with this test.
    visuals.setLevelEnvironment(nullptr);
}

TEST_F(EnvironmentTest, EveryEffectTheLevelSpawnsFromTheSampleDataEnds) {
    std::vector<std::string> effects = {Env::kPlayerImpactEffect, Env::kScrapeEffect, Env::kPickupEffect,
                                        Env::kRocketEffect,       Env::kAsteroidEffect, Env::kBombEffect,
                                        LevelExplosionManager::kGlowEffect};
    for (const char* explosion : LevelExplosionManager::kExplosionEffects) effects.emplace_back(explosion);
    // The fixture loads only part of the list, so the explosion effects are brought in here before
    // they are looked up.
    harness.load(effects);
    for (const std::string& path : effects) {
        // The cast is not checked at run time, so every path in the list must name a particle
        // effect.
        const auto* loaded = static_cast<const SPK::Ref<SPK::System>*>(
            grelt::svc().resourceManager().getResource(grelt::Id(path)));
        ASSERT_NE(loaded, nullptr) << path;
        // An effect whose lifetime is not positive would have to wait for the ten-second cut,
        // which the shipped data should not rely on.
        EXPECT_GT((*loaded)->getLifeTime(), 0.0f) << path << " would play until the level ends";
    }
}

TEST_F(EnvironmentTest, TheEnvironmentLeavesTheWorldWhenItGoes) {
    auto environment = make("{}");
    auto& visuals = harness.processor<VisualComponentProcessor>();
    visuals.setLevelEnvironment(environment.get());
    // Debris and an explosion are made while the environment stands, to have something that must
    // survive it.
    DebrisMgr(harness.world()).spawnMicroAsteroids({0.0f, 0.0f, -20.0f}, glm::vec3(1.0f));
    EXPECT_GE(harness.world().tags().getCountByTag(EXPLOSION_DEBRIS), 30);
    const Entity shown = ExplMgr(harness.world()).makeExplosion(ExplosionBuilder());
    EXPECT_TRUE(shown.isValid());
    // Counted after the explosion too, so that any debris it may have added is part of the number
    // compared at the end.
    const std::int32_t pieces = harness.world().tags().getCountByTag(EXPLOSION_DEBRIS);

    environment.reset();
    EXPECT_EQ(visuals.getLevelEnvironment(), nullptr);
    // Without an environment the call still works but spawns nothing and gives back an invalid
    // entity. The debris call after it leaves the count of pieces unchanged in the same way.
    EXPECT_FALSE(ExplMgr(harness.world()).makeExplosion(ExplosionBuilder()).isValid());
    DebrisMgr(harness.world()).spawnDebris({0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 1.0f, 1.0f);
    // What it spawned belongs to the world, which goes with the level.
    EXPECT_EQ(harness.world().tags().getCountByTag(EXPLOSION_DEBRIS), pieces);
    EXPECT_TRUE(harness.world().alive(shown));
}

class EnvironmentPictureTest : public EnvironmentTest {
protected:
    // The size must agree with the one given to the golden comparison.
    EnvironmentPictureTest() : EnvironmentTest(64, 48) {}
};

// The scenery of a level: the starry sky, the sun's glare with the lens
// flare strung across the screen, and speed dust streaming past. Compared
// with goldens/level_environment.png beside this file.
TEST_F(EnvironmentPictureTest, SkySunAndDust) {
    addLight("sun_light", glm::normalize(glm::vec3(-0.35f, -0.25f, 1.0f)));
    const auto environment = make(R"({
        sunFlareSettings = { flare1MaterialName = "sun_glow", flare2MaterialName = "sun_rays",
                             flare1Color = grelt.vec3(1, 0.85, 0.6), flare2Color = grelt.vec3(1, 0.6, 0.3),
                             alphaBase = 120, flare1ScaleCoeff = grelt.vec2(120, 120),
                             flare2ScaleCoeff = grelt.vec2(260, 260) },
        spaceVfxSettings = [ { path = "data/vfx/space_dust.vfx", defaultFlow = 60, spawnMagnitude = 40,
                               defaultScale = grelt.vec2(1, 1) } ],
        skybox = "data/objects/skybox/skybox.mesh"
    })");
    // Twenty frames are about 0.67 s. At a flow of 60 a second that is some 40 specks of dust,
    // enough to be seen in the picture.
    for (int frame = 0; frame < 20; ++frame) {
        environment->update(harness.frameSeconds());
        harness.step(1);
    }
    grelt::test::expectMatchesGoldenPng(harness.screenshot(), 64, 48,
                                        "tests/game/visuals/goldens/level_environment.png");
}


// The picture of mining: the player's ship from behind, its red mining beam
// resting on an ore asteroid, sparks and debris where it touches. Compared
// with goldens/mining_beam.png beside this file (1/255 per channel);
// GRELT_UPDATE_GOLDENS=1 rewrites the golden instead.
constexpr int kShotWidth = 64;
constexpr int kShotHeight = 48;
// Shared by the spawn and the aim below, so that the beam still meets the asteroid if the place is
// changed.
constexpr glm::vec3 kAsteroidAt{1.0f, -0.5f, -18.0f};

TEST(MiningGoldenTest, MiningBeamOnAnOreAsteroid) {
    test::GameplayHarness::Options options;
    options.presentation = levelPresentation();
    options.viewWidth = kShotWidth;
    options.viewHeight = kShotHeight;
    options.resources = {"data/entities/player_ship.entity",
                         "data/entities/asteroid_ore_01.entity",
                         kQuadMesh,
                         "data/materials/mining_materials.mtl",
                         "data/textures/vfx_atlas/weapons/plasma_beam_stream_green.texture",
                         "data/textures/vfx_atlas/weapons/plasma_beam_heavy_red.texture",
                         "data/vfx/mining/asteroid_debris.vfx",
                         "data/vfx/mining/beam_muzzle.vfx",
                         "data/vfx/mining/beam_muzzle_hit.vfx",
                         "data/vfx/mining_sparks.vfx"};
    test::GameplayHarness harness(options);
    // Declared after the harness, so it is gone before the world it works on. The empty table
    // leaves out sun, dust and sky, which keeps the picture to the mining alone.
    const LevelVisualEnvironment environment(harness.world(), evaluate("{}"));
    // Behind the ship and off to its right, so that the beam shows its length.
    const glm::vec3 eye(5.0f, 3.0f, 6.0f);
    auto camera = std::make_shared<grelt::Camera>(eye, 60.0f, 0.5f, 300.0f);
    camera->setOrientation(utils::createLookAt(eye, {0.0f, 0.0f, -9.0f}, {0.0f, 1.0f, 0.0f}));
    harness.world().setCamera(camera);

    const Entity player = harness.spawnFile("data/entities/player_ship.entity");
    harness.world().tags().add(player, NPC_TEAM_PLAYER);
    harness.processor<GoodsComponentProcessor>().add(player);
    harness.processor<GoodsComponentProcessor>().setCargoCapacity(player, 20);
    const Entity asteroid = harness.spawnFile("data/entities/asteroid_ore_01.entity", kAsteroidAt);
    harness.world().tags().add(asteroid, ASTEROID_WITH_ORE_TAG);
    AsteroidMiningData data;
    // Far more than ten frames of mining should use up; the asteroid has to be alive when the
    // picture is taken, and this is checked below.
    data.miningHP = data.miningHPLeft = 500.0f;
    data.debrisTextureIndexMin = 4.01f;
    data.debrisTextureIndexMax = 6.99f;
    harness.processor<DataComponentProcessor>().setObject(asteroid, grelt::Id("mining_data"), data);

    const ShipUpgradeState upgrades(grelt::Id("endurance"));
    // The ship's description and its upgrades are for the same ship id, and the tool position used
    // for the aim comes from that description too.
    MiningProcess mining(harness.world(), *harness.database().getPlayerShip(grelt::Id("endurance")), upgrades);
    // Takes the achievements and does nothing with them, since the picture does not depend on
    // them.
    mining.setAchievementReporter([](grelt::Id) {});
    // The aim is a screen point: the one whose camera ray runs from the
    // mining tool to the asteroid's middle.
    const glm::vec3 tool = glm::vec3(harness.world().sceneGraph().getWorldTransform(player) *
                                     harness.database().getPlayerShip(grelt::Id("endurance"))->m_miningToolPosition);
    // Only the direction counts: every point in front of the camera on one ray from the eye lands
    // on the same screen point, so the 50 could be another positive distance.
    const glm::vec3 onScreen = camera->worldToScreenPoint(eye + glm::normalize(kAsteroidAt - tool) * 50.0f);
    // The aim counts its height from the opposite edge of the screen, so y is flipped: with a
    // height of 48, a y of 30 becomes 18.
    const glm::vec2 aim(onScreen.x, static_cast<float>(kShotHeight) - onScreen.y);
    // The beam is switched on again in each frame before the update. The step afterwards lets the
    // world follow, so sparks and debris have a third of a second to appear.
    for (int i = 0; i < 10; ++i) {
        mining.setBeamEnabled(true);
        mining.update(harness.frameSeconds(), aim);
        harness.step(1);
    }
    // Asserted before the comparison, so that a beam that misses is named as such and does not
    // just show up as a different picture.
    ASSERT_EQ(mining.getBeamState(), MiningProcess::BEAM_MINING) << "the beam rests on the asteroid";
    ASSERT_TRUE(harness.world().alive(asteroid));
    grelt::test::expectMatchesGoldenPng(harness.screenshot(), kShotWidth, kShotHeight,
                                        "tests/game/visuals/goldens/mining_beam.png");
}

} // namespace
} // namespace level_environment_test
} // namespace zorva
