#include "game/app/GameWorlds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/world/DescriptionLoaders.h"
#include "game/app/CustomScriptComponentProcessor.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/EntityControllerComponentProcessor.h"
#include "tests/game/app/EngineFixture.h"
#include "tests/game/app/ScriptWorldFixture.h"

namespace zorva {
namespace {

std::vector<std::string> updates;

// Stands for one gameplay processor: says when it updates.
template <int N>
class GameplayStandIn final : public grelt::EntityComponentProcessor {
public:
    // The number in the text tells the instantiations apart, so the list shows which processor ran
    // and when.
    void update(float) override { updates.push_back("gameplay " + std::to_string(N)); }
    void draw(grelt::RenderQueue&) override {}
    bool has(grelt::Entity) const override { return false; }
    void remove(grelt::Entity) override {}

    grelt::EntityComponentProcessor* earlier = nullptr;
};

// A controller whose one effect is its log entry on update. The world makes it from the class name
// in a "native_code" component.
class NativeLogger final : public IEntityController {
public:
    // Spawn data must use this exact string as its "class", because lookup goes by the text and
    // not by the C++ type.
    static inline const RObject::TypeInfoOf<NativeLogger> MyTypeInfo{"NativeLogger"};
    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
    void init(grelt::World*, grelt::Entity, const Json::Value&) override {}
    void onUpdate(float) override { updates.push_back("native_code"); }
    void onDestroying() override {}
};

template <int N>
void addStandIn(GameWorlds& worlds) {
    worlds.addLevelProcessor([](grelt::World& world) { world.addProcessor(std::make_unique<GameplayStandIn<N>>()); });
}

TEST(GameWorlds, ALevelWorldUpdatesTheGenericProcessorsThenTheGameplayOnesInOrder) {
    GameWorlds gameplay;
    addStandIn<1>(gameplay);
    addStandIn<2>(gameplay);
    addStandIn<3>(gameplay);
    // Like the power-up processor, one is built with an earlier one.
    gameplay.addLevelProcessor([](grelt::World& world) {
        // Built by hand rather than through addStandIn, because the pointer has to be set before
        // ownership moves into the world.
        auto processor = std::make_unique<GameplayStandIn<4>>();
        processor->earlier = world.findProcessor<GameplayStandIn<3>>();
        world.addProcessor(std::move(processor));
    });
    addStandIn<5>(gameplay);

    // Handed over with its five callbacks already added, so the fixture's world gets the complete
    // set.
    test::ScriptWorld fixture(0.25f, gameplay);
    // Has to come before the spawn that names NativeLogger, or there would be no type to make the
    // controller from.
    fixture.types.registerType(NativeLogger::MyTypeInfo);
    // Puts note in the script root table, where the class below reaches it as ::note. It must be
    // bound before the first script update.
    Sqrat::RootTable(fixture.vm()).Func("note", [](const std::string& text) { updates.push_back(text); });
    EXPECT_TRUE(fixture.run(R"(
        class Noting {
            constructor(e) {}
            function onUpdate(dt) { ::note("script"); }
        }
    )"));
    // Spawned in the opposite order of the processors.
    fixture.spawn(R"({"components": [{"type": "native_code", "data": {"class": "NativeLogger"}}]})");
    fixture.spawn(R"({"components": [{"type": "script", "data": {"classname": "Noting"}}]})");
    // Drops whatever was logged while spawning, so the comparison below sees one update and
    // nothing else.
    updates.clear();

    fixture.world->update();
    // Comparing the whole list checks the order and also that nothing ran twice or was left out.
    EXPECT_EQ(updates, (std::vector<std::string>{"script", "native_code", "gameplay 1", "gameplay 2", "gameplay 3",
                                                 "gameplay 4", "gameplay 5"}));
    EXPECT_NE(fixture.world->getProcessor<GameplayStandIn<4>>().earlier, nullptr);
    EXPECT_EQ(fixture.world->getProcessor<GameplayStandIn<4>>().earlier,
              fixture.world->findProcessor<GameplayStandIn<3>>());
}

TEST(GameWorlds, AWorldWithoutTheGameProcessorsSkipsTheirComponentsAndLoadsTheRest) {
    // The engine's table carries the game's loaders, but this world has none
    // of the game's processors (like a world made without them).
    grelt::WorldBuiltins builtins;
    grelt::registerSceneComponents(builtins);
    grelt::registerDescriptionLoaders(builtins);
    registerGameComponentLoaders(builtins);
    grelt::World world(builtins);
    // The scenegraph component stands last on purpose for the check: if loading stopped at one of
    // the three components without a processor, the position would never reach (1, 2, 3).
    const grelt::Entity e = world.spawnFromJson(grelt::JsonUtils::fromString(R"({"components": [
        {"type": "script", "data": {"classname": "Mover"}},
        {"type": "data", "data": {"hp": 3}},
        {"type": "native_code", "data": {"class": "NativeLogger"}},
        {"type": "scenegraph", "data": {"position": [1, 2, 3]}}
    ]})"));
    ASSERT_TRUE(e.isValid());
    EXPECT_EQ(world.sceneGraph<grelt::SceneGraphComponentProcessor>().getLocalPosition(e), glm::vec3(1, 2, 3));
}

} // namespace
} // namespace zorva

namespace zorva {
namespace {

// The engine's own current world, made through the game's operations.
class EngineGameWorldTest : public test::EngineTest {
protected:
    void SetUp() override { startEngine(); }
};

TEST_F(EngineGameWorldTest, AWorldFileFillsTheGameComponentsThroughTheEnginesTable) {
    // The class is defined before the world file is loaded, so it exists by the time the drifter's
    // script component is used.
    ASSERT_TRUE(grelt::svc().scriptManager().doString(R"(
        class Drifter {
            entity = null;
            constructor(e) { entity = e; }
            function onUpdate(dt) { grelt.world().sceneGraph.translate(entity, grelt.vec3(0, dt, 0)); }
        }
    )"));
    grelt::ResourceManager& resources = grelt::svc().resourceManager();
    // Loading is asynchronous. The flush below finishes it, since loadGenericWorld fails for a
    // file that is not loaded, as the next test shows.
    ASSERT_TRUE(resources.loadPackageAsync({"data/worlds/game_components.world"}));
    ASSERT_TRUE(resources.flushLoading());

    ASSERT_TRUE(loadGenericWorld("data/worlds/game_components.world"));
    const grelt::Entity drifter = world().sceneGraph<grelt::SceneGraphComponentProcessor>().getByName("drifter");
    ASSERT_TRUE(drifter.isValid());
    auto& data = world().getProcessor<DataComponentProcessor>();
    EXPECT_EQ(data.getInt(drifter, "hp", 0), 40);
    EXPECT_STREQ(data.getString(drifter, "label"), "drifter");
    EXPECT_EQ(data.getVec2(drifter, "offset", 0.0f, 0.0f), glm::vec2(2.0f, 3.0f));
    EXPECT_TRUE(world().getProcessor<EntityControllerComponentProcessor>().has(drifter));
    // A fatal check, because the movement test below means nothing without a script on the entity.
    ASSERT_TRUE(world().getProcessor<CustomScriptComponentProcessor>().has(drifter));

    // The script runs with the engine's game frame time.
    frame();
    // The script adds dt to y once per update, so one frame takes y from 1 to 1 + kFrameSeconds.
    EXPECT_NEAR(world().sceneGraph<grelt::SceneGraphComponentProcessor>().getLocalPosition(drifter).y,
                1.0f + kFrameSeconds, 1e-5f);
}

TEST_F(EngineGameWorldTest, EachNewWorldStartsEmptyWithItsProcessors) {
    // The handle is kept past the world that made it, to ask the next world whether any data was
    // carried over.
    const grelt::Entity old = world().spawn();
    world().getProcessor<DataComponentProcessor>().setInt(old, "hp", 3);
    // Replaces the current world. Processors are fetched again through world() afterwards, because
    // references taken earlier belong to the old one.
    createGenericWorld();
    EXPECT_EQ(world().getEntitiesCount(), 0);
    EXPECT_FALSE(world().getProcessor<DataComponentProcessor>().has(old));
    EXPECT_NE(world().findProcessor<CustomScriptComponentProcessor>(), nullptr);
    EXPECT_NE(world().findProcessor<EntityControllerComponentProcessor>(), nullptr);

    // A world file that is not loaded leaves the fresh world and its
    // processors in place.
    EXPECT_FALSE(loadGenericWorld("data/worlds/not_loaded.world"));
    EXPECT_NE(world().findProcessor<DataComponentProcessor>(), nullptr);
}

} // namespace
} // namespace zorva
