/*
 * Runs the mesh adapter against a crate mesh loaded from disk and checks the bounds, hull points
 * and triangle array it gives for a mesh path. The fixture hands the adapter's lookup to the
 * physics environment, so bodies spawned with that path take their shapes from the loaded
 * resource. Some tests query the adapter directly, others step the world and compare where bodies
 * come to rest. Unloading and reloading the package shows who keeps the triangles alive and when a
 * cached entry is dropped.
 */
#include "engine/physics/PhysicsMeshAdapter.h"

#include <gtest/gtest.h>

#include <memory>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include "PhysicsTestSupport.h"
#include "engine/platform/Platform.h"
#include "engine/render/RenderManager.h"
#include "engine/resources/MeshResource.h"
#include "engine/resources/RenderResourceHolders.h"
#include "engine/resources/ResourceManager.h"

namespace grelt {
namespace {

constexpr const char* kCrate = "data/meshes/crate.mesh";

PhysicsComponentCreationParams paramsFor(const char* shape, float mass) {
    PhysicsComponentCreationParams params;
    params.setShape(shape);
    params.mass = mass;
    // Must match a group name in the settings JSON of SetUp.
    params.groupId = Id("solid");
    return params;
}

// The crate of the sample data tree, loaded from the bundle by a real
// resource manager; worlds find their meshes through the adapter.
class PhysicsMeshAdapterTest : public test::PhysicsTest {
protected:
    // The order matters: the resource holders are registered before the crate is loaded, and the
    // builtins are filled before the world is constructed from them.
    void SetUp() override {
        platform::setBundleRoot(GRELT_SOURCE_DIR);
        resources.initialize();
        resources.setLoaderThreadCount(1);
        registerRenderResourceHolders(resources, render);
        loadCrate();
        registerSceneComponents(builtins);
        PhysicsComponentProcessor::Environment environment;
        // The one group lists itself, so the bodies spawned here collide with each other.
        environment.settings = [] {
            return PhysicsSettings::fromJson(
                JsonUtils::fromString(R"({"gravity": [0, -10, 0], "collisionGroups": {"solid": ["solid"]}})"));
        };
        environment.meshes = adapter.lookup();
        // A fixed step keeps the simulation independent of the clock: 180 updates are always 3
        // simulated seconds.
        environment.frameTime = [] { return 1.0f / 60.0f; };
        registerPhysicsComponents(builtins, std::move(environment));
        world = std::make_unique<World>(builtins);
    }
    void TearDown() override {
        // The world goes first, so its bodies are gone before the resources shut down.
        world.reset();
        resources.shutdown();
    }

    // The flush runs only if the load request was accepted. ASSERT_TRUE needs a void function, and
    // on failure it returns from this one only.
    void loadCrate() { ASSERT_TRUE(resources.loadPackageAsync({kCrate}) && resources.flushLoading()); }
    // Looks the mesh up anew on each call, so after a reload it gives the new resource.
    const MeshResource& crate() const {
        const auto* mesh = static_cast<const MeshResource*>(resources.getResource(Id(kCrate)));
        EXPECT_NE(mesh, nullptr);
        return *mesh;
    }
    // The transform is set before the body is added, so position and scale are already in the
    // scene graph at that point. A mass of 0 makes a static body in Bullet.
    Entity spawnBody(const char* shape, float mass, const glm::vec3& at, float scale = 1.0f) {
        const Entity e = world->spawn();
        world->sceneGraph().setPosition(e, at);
        world->sceneGraph().setScale(e, scale);
        world->physics().add(e, paramsFor(shape, mass), Id(kCrate));
        return e;
    }

    // Members are destroyed in reverse order, so the adapter must stay declared after the resource
    // manager it refers to.
    ResourceManager resources;
    RenderManager render;
    PhysicsMeshAdapter adapter{resources};
    WorldBuiltins builtins;
    std::unique_ptr<World> world;
};

TEST_F(PhysicsMeshAdapterTest, AnswersWithTheLoadedMeshAndItsOwnTriangles) {
    const MeshResource& mesh = crate();
    const auto source = adapter.find(Id(kCrate));
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->bounds.minPoint(), mesh.getBounds().minPoint());
    EXPECT_EQ(source->bounds.maxPoint(), mesh.getBounds().maxPoint());
    EXPECT_EQ(source->boundingSphere.getRadius(), mesh.getBoundingSphere().getRadius());
    ASSERT_EQ(source->hullPoints.size(), mesh.getHullPoints().size());
    // Without this, two empty lists would pass the size check and the loop would compare nothing.
    ASSERT_FALSE(source->hullPoints.empty());
    for (std::size_t i = 0; i < source->hullPoints.size(); ++i) {
        EXPECT_EQ(glm::vec3(source->hullPoints[i]), mesh.getHullPoints()[i]);
    }

    // The triangle array reads the mesh's physics triangles in place.
    const auto data = mesh.getPhysicsTriangleMesh();
    ASSERT_NE(source->triangles, nullptr);
    const IndexedMeshArray& parts = source->triangles->getIndexedMeshArray();
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].m_numTriangles, static_cast<int>(data->getTriangleCount()));
    EXPECT_EQ(parts[0].m_numVertices, static_cast<int>(data->vertices.size()));
    EXPECT_EQ(parts[0].m_vertexBase, reinterpret_cast<const unsigned char*>(data->vertices.data()));
    EXPECT_EQ(parts[0].m_triangleIndexBase, reinterpret_cast<const unsigned char*>(data->indices.data()));
    // PHY_INTEGER makes Bullet read 32-bit indices, so the index type of the mesh data has to be
    // that wide.
    EXPECT_EQ(parts[0].m_indexType, PHY_INTEGER);

    // A second lookup shares what the first one built.
    EXPECT_EQ(adapter.find(Id(kCrate))->triangles, source->triangles);
    EXPECT_EQ(adapter.cachedCount(), 1u);
}

TEST_F(PhysicsMeshAdapterTest, PathsWithoutALoadedMeshHaveNoAnswer) {
    EXPECT_FALSE(adapter.find(Id("data/meshes/ship.mesh")).has_value()) << "not loaded";
    EXPECT_FALSE(adapter.find(Id("data/textures/crate.texture")).has_value()) << "loaded, but not a mesh";
    EXPECT_FALSE(adapter.find(Id()).has_value());
}

TEST_F(PhysicsMeshAdapterTest, HullBoxAndTriangleBodiesComeFromTheCrate) {
    const Entity floor = spawnBody("static_mesh", 0.0f, glm::vec3(0.0f, -5.0f, 0.0f), 8.0f);
    const Entity box = spawnBody("box", 1.0f, glm::vec3(-1.5f, 2.0f, 0.0f));
    const Entity hull = spawnBody("convex_hull", 1.0f, glm::vec3(1.5f, 2.0f, 0.0f));
    PhysicsComponentProcessor& physics = world->physics();
    for (const Entity e : {floor, box, hull}) {
        ASSERT_NE(physics.getBody(e), nullptr);
    }
    const glm::vec3 half = (crate().getBounds().maxPoint() - crate().getBounds().minPoint()) * 0.5f;
    const auto* boxShape = dynamic_cast<const btBoxShape*>(physics.getBody(box)->getCollisionShape());
    ASSERT_NE(boxShape, nullptr);
    // Bullet stores box extents with the collision margin taken off; the getter adds it back,
    // which makes the value comparable to the mesh bounds.
    EXPECT_NEAR(boxShape->getHalfExtentsWithMargin().x(), half.x, 1e-4f);
    const auto* hullShape = dynamic_cast<const btConvexHullShape*>(physics.getBody(hull)->getCollisionShape());
    ASSERT_NE(hullShape, nullptr);
    EXPECT_EQ(hullShape->getNumPoints(), static_cast<int>(crate().getHullPoints().size()));
    // A btScaledBvhTriangleMeshShape wrapper would fail this cast, so the floor's scale of 8 has
    // to reach the shape in another way.
    ASSERT_NE(dynamic_cast<const btBvhTriangleMeshShape*>(physics.getBody(floor)->getCollisionShape()), nullptr);

    // Both fall onto the top face of the scaled crate's triangles and rest there.
    const float top = -5.0f + crate().getBounds().maxPoint().y * 8.0f;
    for (int i = 0; i < 180; ++i) {
        world->update();
    }
    EXPECT_NEAR(world->sceneGraph().getWorldPosition(box).y, top + half.y, 0.1f);
    // The hull keeps the mesh's own origin, so its rest height depends on how far the lowest point
    // lies below that origin, not on the half height.
    EXPECT_NEAR(world->sceneGraph().getWorldPosition(hull).y, top - crate().getBounds().minPoint().y, 0.1f);
}

TEST_F(PhysicsMeshAdapterTest, TriangleMeshOutlivesTheUnloadedMeshWhileTheBodyExists) {
    const Entity floor = spawnBody("static_mesh", 0.0f, glm::vec3(0.0f, -5.0f, 0.0f), 8.0f);
    const Entity ball = spawnBody("sphere", 1.0f, glm::vec3(0.0f, 2.0f, 0.0f));
    // A weak pointer watches the triangles without owning them; a shared one would keep them alive
    // and defeat both expiry checks.
    std::weak_ptr<const PhysicsTriangleMesh> triangles = crate().getPhysicsTriangleMesh();
    // Computed before the unload, because crate() needs the mesh to be loaded.
    const float rest = -5.0f + crate().getBounds().maxPoint().y * 8.0f + crate().getBoundingSphere().getRadius();

    ASSERT_TRUE(resources.unloadPackage({kCrate}));
    ASSERT_EQ(resources.getResource(Id(kCrate)), nullptr);
    EXPECT_FALSE(adapter.find(Id(kCrate)).has_value());
    EXPECT_EQ(adapter.cachedCount(), 0u) << "the unloaded mesh's entry goes at the next lookup";
    ASSERT_FALSE(triangles.expired()) << "the floor's body still uses them";

    // The ball lands on triangles that the resource no longer owns.
    for (int i = 0; i < 180; ++i) {
        world->update();
    }
    EXPECT_NEAR(world->sceneGraph().getWorldPosition(ball).y, rest, 0.1f);

    // The ball still exists here, so the expiry shows that the floor's body was the last owner.
    world->destroy(floor);
    EXPECT_TRUE(triangles.expired());
}

TEST_F(PhysicsMeshAdapterTest, AReloadedMeshGetsFreshTriangles) {
    // This result stays in scope across the reload, so the old array it shares cannot be freed and
    // its address reused by the new one.
    const auto before = adapter.find(Id(kCrate));
    ASSERT_TRUE(before.has_value());
    ASSERT_TRUE(resources.unloadPackage({kCrate}));
    loadCrate();
    const auto after = adapter.find(Id(kCrate));
    ASSERT_TRUE(after.has_value());
    EXPECT_NE(after->triangles, before->triangles);
    // A different array alone could still point at old data; the base address ties it to the
    // vertices of the reloaded mesh.
    EXPECT_EQ(after->triangles->getIndexedMeshArray()[0].m_vertexBase,
              reinterpret_cast<const unsigned char*>(crate().getPhysicsTriangleMesh()->vertices.data()));
}

}  // namespace
}  // namespace grelt
