/*
 * Writes descriptions into an in-memory file system, loads them through a ResourceManager and
 * checks what loadWorldFile and World::spawnFromFile build from them. A text has to be loaded as
 * part of a package first; the world's description loaders then look it up by path in that
 * manager. Bad settings refuse a world file whole, whereas a broken entity in it is left out
 * alone. The last test reads the sample tree instead, through a manager installed for the whole
 * process.
 */
#include "engine/world/WorldFileLoader.h"

#include <glm/gtc/epsilon.hpp>

#include "DescriptionTestSupport.h"
#include "engine/platform/Platform.h"
#include "engine/resources/DefaultFileSystem.h"
#include "engine/resources/MemoryFileSystem.h"
#include "engine/resources/PackageFile.h"
#include "engine/scene/Camera.h"

namespace grelt {
namespace {

class WorldFileLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto fileSystem = std::make_unique<MemoryFileSystem>();
        // Keeps a plain pointer before ownership moves to the manager, so that tests can still add
        // files; it is good only while the manager holds this file system.
        files = fileSystem.get();
        manager.setFileSystem(std::move(fileSystem));
        manager.setLogSink([](const std::string&) {});
    }
    // Gives back each package that went through `load`, using the same list of paths it was loaded
    // with.
    void TearDown() override {
        for (const auto& package : packages) {
            manager.unloadPackage(package);
        }
    }
    // The file has to exist before its package is requested. The package is noted before the load
    // is checked, so TearDown covers it even when loading fails. A failed ASSERT here returns from
    // this helper only, and the calling test goes on.
    void load(const std::string& path, const std::string& text) {
        files->write(path, text);
        packages.push_back({path});
        ASSERT_TRUE(manager.loadPackageAsync(packages.back()));
        ASSERT_TRUE(manager.flushLoading());
    }
    SceneGraphComponentProcessor& graph() { return world.sceneGraph(); }

    ResourceManager manager;
    MemoryFileSystem* files = nullptr;
    std::vector<std::vector<std::string>> packages;
    // Its loaders are given the address of `manager`, so it is declared after the manager and
    // destroyed before it.
    World world{test::descriptionBuiltins(&manager)};
};

// One file with every kind of setting. Several values are incomplete or out of range on purpose,
// and the checks below show how each is filled in or limited.
TEST_F(WorldFileLoaderTest, BuildsEntitiesChildrenFogLightsAndCamera) {
    load("data/worlds/test.world", R"({
        "children": [
            {"components": [{"type": "scenegraph", "data": {"name": "base"}}],
             "children": [{"components": [{"type": "scenegraph", "data": {"name": "arm"}}],
                           "children": [{"components": [{"type": "scenegraph", "data": {"name": "hand"}}]}]}]},
            {"components": [{"type": "tags", "data": {"tags": ["loose"]}}]}
        ],
        "fog": {"density": 0.5, "color": [0.1, 0.2]},
        "ambient_light": [2, 0.5, -1],
        "camera": {"position": [1, 2, 3], "rotation": [0, 90, 0], "fov": 45},
        "lights": [
            {"id": "sun", "direction": [0, 0, 2], "intensity": 0.75},
            {"direction": [3, 0, 0], "color": [0.5, 0.5, 0.5]},
            {"id": "third", "direction": [0, 1, 0]}
        ]})");
    ASSERT_TRUE(loadWorldFile("data/worlds/test.world", world));

    // Counts base, arm, hand and the entity that has only a tag.
    EXPECT_EQ(world.getEntitiesCount(), 4);
    const Entity base = graph().getByName(Id("base"));
    ASSERT_TRUE(base.isValid());
    // Entities at the top level of a world file have no parent; the file itself does not become an
    // entity.
    EXPECT_EQ(graph().getParent(base), Entity());
    ASSERT_EQ(graph().getChildren(base).size(), 1u);
    const Entity arm = graph().getChildren(base)[0];
    EXPECT_EQ(graph().getName(arm), Id("arm"));
    ASSERT_EQ(graph().getChildren(arm).size(), 1u);
    EXPECT_EQ(graph().getName(graph().getChildren(arm)[0]), Id("hand"));
    EXPECT_EQ(world.tags().getCountByTag(Id("loose")), 1);

    const WorldRenderingParams& params = world.getRenderingParams();
    EXPECT_FLOAT_EQ(params.getFogDensity(), 0.5f);
    // The colour lists two numbers, and the missing third reads as 0.
    EXPECT_EQ(params.getFogColor(), glm::vec3(0.1f, 0.2f, 0.0f));
    // Each channel is limited to the range 0 to 1: 2 becomes 1, 0.5 stays and -1 becomes 0.
    EXPECT_EQ(params.getAmbientLight(), glm::vec3(1.0f, 0.5f, 0.0f));

    // The file lists three lights, and only the first two are kept.
    ASSERT_EQ(params.getLights().size(), 2u);
    const Light* sun = params.getLightByName(Id("sun"));
    ASSERT_NE(sun, nullptr);
    // Directions are normalised on loading: (0, 0, 2) becomes (0, 0, 1), and (3, 0, 0) of the
    // second light becomes (1, 0, 0).
    EXPECT_EQ(sun->direction, glm::vec3(0, 0, 1));
    EXPECT_EQ(sun->color, glm::vec3(1, 1, 1));
    EXPECT_FLOAT_EQ(sun->intensity, 0.75f);
    EXPECT_EQ(params.getLights()[1].name, Id(""));
    EXPECT_EQ(params.getLights()[1].direction, glm::vec3(1, 0, 0));
    // A missing "intensity" reads as 0, while the sun's missing "color" is white, so the two
    // omissions have opposite effects.
    EXPECT_FLOAT_EQ(params.getLights()[1].intensity, 0.0f);

    const std::shared_ptr<Camera> camera = world.getCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getPosition(), glm::vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(camera->getFov(), 45.0f);
    // The file sets neither near nor far; 1 and 5000 are what a camera gets without them.
    EXPECT_FLOAT_EQ(camera->getNear(), 1.0f);
    EXPECT_FLOAT_EQ(camera->getFar(), 5000.0f);
    // Serves only to turn the angles (0, 90, 0) into an orientation to compare with; its other
    // values play no part.
    Camera reference(glm::vec3(0.0f), 60.0f, 1.0f, 5000.0f);
    reference.setOrientation(glm::vec3(0, 90, 0));
    EXPECT_TRUE(glm::all(glm::epsilonEqual(camera->getOrientation(), reference.getOrientation(), 1e-6f)));
}

// A setting that is absent differs from one that is there but empty. Without "ambient_light" and
// "camera" the world keeps its own, whereas the empty "fog" resets the density from 0.1 to 0 and
// still leaves the colour alone.
TEST_F(WorldFileLoaderTest, AbsentSettingsKeepTheWorldsOwn) {
    world.getRenderingParams().setAmbientLight(0.2f, 0.3f, 0.4f);
    world.getRenderingParams().setFog(0.1f, glm::vec3(0.7f, 0.6f, 0.5f));
    const std::shared_ptr<Camera> before = world.getCamera();
    load("data/worlds/bare.world", R"({"fog": {}, "lights": [{"id": "dark", "direction": [0, 0, 0]}]})");
    ASSERT_TRUE(loadWorldFile("data/worlds/bare.world", world));
    // Compares pointers: the world must keep the same camera object, not get an equal new one.
    EXPECT_EQ(world.getCamera(), before);
    EXPECT_EQ(world.getRenderingParams().getAmbientLight(), glm::vec3(0.2f, 0.3f, 0.4f));
    EXPECT_FLOAT_EQ(world.getRenderingParams().getFogDensity(), 0.0f);
    EXPECT_EQ(world.getRenderingParams().getFogColor(), glm::vec3(0.7f, 0.6f, 0.5f));
    // A light without a direction cannot be normalised and is left out.
    EXPECT_TRUE(world.getRenderingParams().getLights().empty());
}

// A bad position or rotation axis becomes 0, and a field of view outside the open range from 0 to
// 180 becomes 60, the value also used when "fov" is missing, as in the first row. The third row
// fixes the order of the lines as well: fog is reported before the camera, although the file names
// the camera first.
TEST_F(WorldFileLoaderTest, CameraAndFogValuesOutOfRangeAreCorrectedWithOneLineEach) {
    // 1e39 is past the float range and reads as infinite.
    const struct {
        const char* path;
        const char* settings;
        glm::vec3 position;
        float fov;
        float fogDensity;
        const char* lines;
    } cases[] = {
        {"data/worlds/c1.world", R"("camera": {"position": [1e39, 2, 3]})", {0, 2, 3}, 60.0f, 0.0f,
         "World description: data/worlds/c1.world: the camera's \"position\" (inf, 2, 3) is not finite; (0, 2, 3) kept\n"},
        {"data/worlds/c2.world", R"("camera": {"rotation": [0, -1e39, 0], "fov": 0})", {0, 0, 0}, 60.0f, 0.0f,
         "World description: data/worlds/c2.world: the camera's \"rotation\" (0, -inf, 0) is not finite; (0, 0, 0) "
         "kept\n"
         "World description: data/worlds/c2.world: the camera's \"fov\" 0 is not above 0 and below 180; 60 kept\n"},
        {"data/worlds/c3.world", R"("camera": {"fov": 1e39}, "fog": {"density": 1e39})", {0, 0, 0}, 60.0f, 0.0f,
         "World description: data/worlds/c3.world: the fog's \"density\" inf is not finite; 0 kept\n"
         "World description: data/worlds/c3.world: the camera's \"fov\" inf is not above 0 and below 180; 60 kept\n"},
        {"data/worlds/c4.world", R"("camera": {"position": [-3e38, 0, 3e38], "fov": 179}, "fog": {"density": 0.02})",
         {-3e38f, 0, 3e38f}, 179.0f, 0.02f, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The rows hold only the members, so the braces are added here.
        load(c.path, std::string("{") + c.settings + "}");
        ::testing::internal::CaptureStderr();
        // Capturing begins after `load`, so the text compared below holds only what is written
        // while the world file is read.
        const bool loaded = loadWorldFile(c.path, world);
        const std::string lines = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded);
        const std::shared_ptr<Camera> camera = world.getCamera();
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->getPosition(), c.position);
        EXPECT_FLOAT_EQ(camera->getFov(), c.fov);
        // An infinite angle that reached the sine and cosine would give NaN, which no comparison
        // of position or field of view would reveal.
        EXPECT_FALSE(glm::any(glm::isnan(camera->getOrientation())));
        EXPECT_FLOAT_EQ(world.getRenderingParams().getFogDensity(), c.fogDensity);
        EXPECT_EQ(lines, c.lines);
    }
}

// The first three files pair a usable entity with a faulty setting, so a count of 0 shows that the
// fault also keeps out entities that are fine by themselves. An object for "children" refuses the
// file here, though the same mistake inside an entity description is ignored.
TEST_F(WorldFileLoaderTest, BadWorldFilesChangeNothing) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"data/worlds/fog.world", R"({"children": [{"components": []}], "fog": "thick"})"},
        {"data/worlds/camera.world", R"({"children": [{"components": []}], "camera": {"fov": "wide"}})"},
        {"data/worlds/lights.world", R"({"children": [{"components": []}], "lights": [{"direction": [0, "x", 1]}]})"},
        {"data/worlds/children.world", R"({"children": {"components": []}})"},
        {"data/worlds/broken.world", R"({"children": [)"},
    };
    const std::shared_ptr<Camera> camera = world.getCamera();
    for (const auto& [path, text] : cases) {
        SCOPED_TRACE(path);
        // Even the text that breaks off in the middle has to load as a resource; it is
        // loadWorldFile that must turn it down.
        load(path, text);
        EXPECT_FALSE(loadWorldFile(path, world));
        EXPECT_EQ(world.getEntitiesCount(), 0);
        EXPECT_EQ(world.getCamera(), camera);
        EXPECT_TRUE(world.getRenderingParams().getLights().empty());
    }
    // This path was not put in any package, so the lookup itself fails.
    EXPECT_FALSE(loadWorldFile("data/worlds/never_loaded.world", world));
}

// Only "good" remains. "bad" fails on its position and takes its child "orphan" with it, and
// "late" is undone because its second component has no "data".
TEST_F(WorldFileLoaderTest, ABrokenEntityIsLeftOutWhileTheRestLoads) {
    load("data/worlds/partial.world", R"({"children": [
        {"components": [{"type": "scenegraph", "data": {"name": "good"}}]},
        {"components": [{"type": "scenegraph", "data": {"name": "bad", "position": "here"}}],
         "children": [{"components": [{"type": "scenegraph", "data": {"name": "orphan"}}]}]},
        {"components": [{"type": "scenegraph", "data": {"name": "late"}}, {"type": "tags"}]}
    ]})");
    ASSERT_TRUE(loadWorldFile("data/worlds/partial.world", world));
    EXPECT_EQ(world.getEntitiesCount(), 1);
    EXPECT_TRUE(graph().getByName(Id("good")).isValid());
    EXPECT_FALSE(graph().getByName(Id("orphan")).isValid());
}

// A loader that notes which file the world names while it reads a component.
class SpawningFileProbe : public EntityComponentLoader {
public:
    explicit SpawningFileProbe(std::vector<std::string>& seen) : seen_(seen) {}
    void loadComponent(const Json::Value&, Entity, World& world) override { seen_.push_back(world.spawningFile()); }

private:
    // Refers to the caller's vector, which therefore has to exist whenever a component is loaded
    // through this probe.
    std::vector<std::string>& seen_;
};

// The four entries are the world file's entity, its child, the entity file, and the JSON passed
// without a file, which gives an empty name. The child's entry shows that the name holds for
// nested entities too.
TEST_F(WorldFileLoaderTest, AWorldFileIsNamedWhileItsEntitiesAreMade) {
    std::vector<std::string> seen;
    world.registerEntityComponentLoader(Id("probe"), std::make_unique<SpawningFileProbe>(seen));
    load("data/entities/probe.entity", R"({"components": [{"type": "probe", "data": {}}]})");
    load("data/worlds/probed.world", R"({"children": [
        {"components": [{"type": "probe", "data": {}}], "children": [{"components": [{"type": "probe", "data": {}}]}]}
    ]})");
    ASSERT_TRUE(loadWorldFile("data/worlds/probed.world", world));
    world.spawnFromFile("data/entities/probe.entity");
    world.spawnFromJson(test::parseJson(R"({"components": [{"type": "probe", "data": {}}]})"));
    EXPECT_EQ(seen, (std::vector<std::string>{"data/worlds/probed.world", "data/worlds/probed.world",
                                              "data/entities/probe.entity", ""}));
    // The name applies only while entities are being made and is cleared once the spawning is
    // over.
    EXPECT_EQ(world.spawningFile(), "");
}

// Entities of a world file are counted with their children before any is
// made: one past the limit refuses the file whole, saying why.
TEST_F(WorldFileLoaderTest, AWorldFileOfMoreEntitiesThanTheLimitIsRefusedWhole) {
    // Each pair is an entity with one child, so half the limit in pairs fills it exactly: 1000
    // pairs make 2000 entities, and `extra` adds number 2001. A count of the top level alone would
    // see just 1001 and let the larger file through.
    const auto worldOf = [](int pairs, bool extra) {
        std::string text = R"({"children": [)";
        for (int i = 0; i < pairs; ++i) {
            text += std::string(i == 0 ? "" : ",") + R"({"components": [], "children": [{"components": []}]})";
        }
        if (extra) text += R"(, {"components": []})";
        return text + "]}";
    };
    load("data/worlds/full.world", worldOf(kMaxWorldEntities / 2, false));
    load("data/worlds/over.world", worldOf(kMaxWorldEntities / 2, true));
    std::string why;
    // The file over the limit goes first, while the world is empty, so the count of 0 shows that
    // not even a part of it was placed.
    EXPECT_FALSE(loadWorldFile("data/worlds/over.world", world, &why));
    EXPECT_EQ(world.getEntitiesCount(), 0);
    EXPECT_EQ(why, "data/worlds/over.world: it places more than the 2000 entities a world file may");
    // Emptied so that the check after the next load shows that success writes no reason.
    why.clear();
    ASSERT_TRUE(loadWorldFile("data/worlds/full.world", world, &why));
    EXPECT_EQ(why, "");
    EXPECT_EQ(world.getEntitiesCount(), kMaxWorldEntities);
}

// The broken file has a number where a tag's text belongs, and the absent one was not loaded; both
// give an invalid entity. The final count of 2 is the probe and its antenna.
TEST_F(WorldFileLoaderTest, EntityFilesSpawnThroughTheLoadedDescriptions) {
    load("data/entities/probe.entity", R"({
        "components": [{"type": "scenegraph", "data": {"name": "probe"}}, {"type": "tags", "data": {"tags": ["scan"]}}],
        "children": [{"components": [{"type": "scenegraph", "data": {"name": "antenna"}}]}]})");
    load("data/entities/broken.entity", R"({"components": [{"type": "tags", "data": {"tags": [1]}}]})");
    const Entity probe = world.spawnFromFile("data/entities/probe.entity");
    ASSERT_TRUE(probe.isValid());
    EXPECT_EQ(graph().getChildren(probe).size(), 1u);
    EXPECT_TRUE(world.tags().hasTag(probe, Id("scan")));
    EXPECT_FALSE(world.spawnFromFile("data/entities/broken.entity").isValid());
    EXPECT_FALSE(world.spawnFromFile("data/entities/absent.entity").isValid());
    EXPECT_EQ(world.getEntitiesCount(), 2);
}

// The sample tree under data/: its common package holds a world, two entity
// files and the fade's texture, read through the bundle like the game does.
TEST(SampleDataTest, TheCommonPackageLoadsItsWorldAndEntities) {
    // Makes paths such as "data/packages/common.package" resolve against the source tree, whatever
    // directory the test runs in.
    platform::setBundleRoot(GRELT_SOURCE_DIR);
    ResourceManager manager;
    manager.initialize();
    // Needed because the world below is built without a manager of its own, so its loaders look
    // descriptions up in the installed one.
    ResourceManager::install(&manager);
    std::vector<std::string> package;
    ASSERT_TRUE(readPackageFile("data/packages/common.package", package));
    ASSERT_EQ(package.size(), 4u);
    ASSERT_TRUE(manager.loadPackageAsync(package));
    ASSERT_TRUE(manager.flushLoading());

    World world(test::descriptionBuiltins());
    ASSERT_TRUE(loadWorldFile("data/worlds/training_grounds.world", world));
    auto& graph = world.sceneGraph();
    EXPECT_EQ(world.getEntitiesCount(), 4);
    const Entity outpost = graph.getByName(Id("outpost"));
    ASSERT_TRUE(outpost.isValid());
    EXPECT_EQ(graph.getChildren(outpost).size(), 2u);
    EXPECT_EQ(graph.getParent(graph.getByName(outpost, Id("dock"))), outpost);
    EXPECT_EQ(world.tags().getCountByTag(Id("station")), 1);
    EXPECT_EQ(world.getRenderingParams().getLights().size(), 2u);
    EXPECT_FLOAT_EQ(world.getCamera()->getFov(), 55.0f);

    const Entity relay = world.spawnFromFile("data/entities/relay_station.entity");
    ASSERT_TRUE(relay.isValid());
    const Entity dish = graph.getByName(relay, Id("relay_dish"));
    EXPECT_TRUE(dish.isValid());
    EXPECT_TRUE(world.spawnFromFile("data/entities/beacon.entity").isValid());
    // The world file gave 4 entities, so the relay station and the beacon together add 4 more,
    // children included.
    EXPECT_EQ(world.getEntitiesCount(), 8);

    // Unloading succeeds and leaves no resource behind while the world with its entities still
    // exists.
    EXPECT_TRUE(manager.unloadPackage(package));
    EXPECT_EQ(manager.getResourceCount(), 0u);
    // The installed manager and the bundle root are shared by the whole process. `manager` is
    // local to this test, so the pointer to it has to be withdrawn before it goes out of scope.
    ResourceManager::install(nullptr);
    platform::setBundleRoot({});
}

} // namespace
} // namespace grelt
