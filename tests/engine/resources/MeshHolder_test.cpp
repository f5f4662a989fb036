/*
 * Checks how a mesh description in JSON, together with the geometry file it names, becomes GPU
 * parts, bounds, hull points and a triangle mesh for physics. The fixture writes a textured cube,
 * and the tests load it, or variants of it, through the resource manager. A material library named
 * by the description is loaded along with the mesh. Further tests cover what outlives an unload
 * and how a mesh that can't be loaded is reported without stopping the others.
 */
#include "engine/resources/MeshHolder.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

#include "engine/resources/ConsoleVariables.h"
#include "engine/resources/MemoryDataSource.h"
#include "tests/engine/resources/ImageTestFiles.h"
#include "tests/engine/resources/RenderResourceFixture.h"
#include "tools/meshgen/MeshGenerator.h"

namespace grelt {
namespace {

class MeshHolderTest : public test::RenderResourceFixture {
protected:
    // The files form a chain: the mesh names the library, the library the texture, and the texture
    // the image. Loading data/cube.mesh alone has to pull in all of it.
    void SetUp() override {
        RenderResourceFixture::SetUp();
        files->write("data/cube.obj", test::kObjCube);
        files->write("data/cube.mesh", R"({"path": "data/cube.obj", "material_lib": "data/cube.mtl"})");
        files->write("data/cube.mtl", R"({"materials": [{"id": "crate", "techniques": [{"id": "t", "passes": [
            {"shader": "colored", "samplers": [{"id": "diffuseMap", "path": "data/crate.texture"}]}]}]}]})");
        files->write("data/crate.texture", R"({"path": "data/crate.png"})");
        files->write("data/crate.png", test::pngFile(2, 2, 3, {1, 2, 3}));
    }
    // The variable is global and would carry over into later tests, so it is set back to true
    // here, where it also happens after a failed assertion.
    void TearDown() override {
        ConsoleVariables::global().setBool(kObjIndexizeVariable, true);
        RenderResourceFixture::TearDown();
    }
};

TEST_F(MeshHolderTest, ObjCubeGivesIndexedPartBoundsSphereHullAndTriangles) {
    ASSERT_TRUE(load({"data/cube.mesh"}));
    const MeshResource* mesh = get<MeshResource>("data/cube.mesh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->materialLib, Id("data/cube.mtl"));
    // The library was not in the load list; it came in as a dependency of the mesh.
    EXPECT_TRUE(resources.isLoaded(Id("data/cube.mtl")));
    ASSERT_EQ(mesh->parts.size(), 1u);
    EXPECT_EQ(mesh->partMaterialNames, (std::vector<Id>{Id("crate")}));
    EXPECT_NE(mesh->parts[0].indexBuffer, 0u);
    // Six faces of two triangles with three corners each make 36 elements. With an index buffer
    // these are indices, not vertices.
    EXPECT_EQ(mesh->parts[0].elementCount, 36u);
    EXPECT_EQ(mesh->getBounds().minPoint(), glm::vec3(-1.0f));
    EXPECT_EQ(mesh->getBounds().maxPoint(), glm::vec3(1.0f));
    // The corner (1, 1, 1) lies sqrt(3) from the centre.
    EXPECT_NEAR(mesh->getBoundingSphere().getRadius(), std::sqrt(3.0f), 1e-5f);
    EXPECT_EQ(mesh->getBoundingSphere().getPosition(), glm::vec3(0.0f));
    ASSERT_GE(mesh->getHullPoints().size(), 8u);
    // Bullet's hull keeps its collision margin: points lie just around the box.
    float reach = 0.0f;
    // No coordinate may pass 1.06, and at least one point must come to 0.99 or more on +x, so the
    // hull can neither grow far beyond the box nor shrink inside it.
    for (const glm::vec3& p : mesh->getHullPoints()) {
        EXPECT_LE(std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)}), 1.06f);
        reach = std::max(reach, p.x);
    }
    EXPECT_GE(reach, 0.99f);
    auto triangles = mesh->getPhysicsTriangleMesh();
    ASSERT_NE(triangles, nullptr);
    EXPECT_EQ(triangles->getTriangleCount(), 12u);
    // The physics mesh keeps three vertices for each of the 12 triangles, even though the GPU part
    // is indexed.
    EXPECT_EQ(triangles->vertices.size(), 36u) << "duplicate corners are not merged";
}

TEST_F(MeshHolderTest, IndexizeOffKeepsThirtySixVerticesWithoutIndexBuffer) {
    // Must be set before the load, since the geometry is turned into buffers there.
    ConsoleVariables::global().setBool(kObjIndexizeVariable, false);
    ASSERT_TRUE(load({"data/cube.mesh"}));
    const MeshResource* mesh = get<MeshResource>("data/cube.mesh");
    ASSERT_NE(mesh, nullptr);
    // An index buffer of 0 means there is none, and elementCount then counts vertices.
    EXPECT_EQ(mesh->parts[0].indexBuffer, 0u);
    EXPECT_EQ(mesh->parts[0].elementCount, 36u);
    EXPECT_EQ(mesh->getPhysicsTriangleMesh()->getTriangleCount(), 12u);
}

TEST_F(MeshHolderTest, WithoutLibraryTheIdIsEmptyAndNothingIsListed) {
    files->write("data/bare.mesh", R"({"path": "data/cube.obj"})");
    const std::string bare = R"({"path": "data/cube.obj"})";
    MemoryDataSource source(bare.data(), static_cast<std::int32_t>(bare.size()));
    std::vector<std::string> dependencies;
    // The geometry path is not a dependency either: it is a plain file read by the holder, not a
    // resource of its own.
    MeshHolder(resources, render).listDependencies(source, dependencies);
    EXPECT_TRUE(dependencies.empty());
    ASSERT_TRUE(load({"data/bare.mesh"}));
    ASSERT_NE(get<MeshResource>("data/bare.mesh"), nullptr);
    EXPECT_EQ(get<MeshResource>("data/bare.mesh")->materialLib, Id());
}

TEST_F(MeshHolderTest, GrmeshPartsBecomeGpuParts) {
    std::string bytes;
    // The generator returns unsigned bytes while the file system takes a string, hence the copy
    // byte by byte.
    for (std::uint8_t b : meshgen::writeGrmesh(2, meshgen::makeShip())) bytes.push_back(static_cast<char>(b));
    files->write("data/ship.grmesh", bytes);
    files->write("data/ship.mesh", R"({"path": "data/ship.grmesh"})");
    ASSERT_TRUE(load({"data/ship.mesh"}));
    const MeshResource* mesh = get<MeshResource>("data/ship.mesh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->partMaterialNames, (std::vector<Id>{Id("hull"), Id("cockpit")}));
    EXPECT_EQ(mesh->parts[0].elementCount, 18u);
    EXPECT_EQ(mesh->parts[1].elementCount, 9u);
    // The physics mesh joins both parts: 18 / 3 + 9 / 3 = 9 triangles.
    EXPECT_EQ(mesh->getPhysicsTriangleMesh()->getTriangleCount(), 9u);
    EXPECT_FLOAT_EQ(mesh->getBounds().minPoint().z, -2.0f);
}

TEST_F(MeshHolderTest, PhysicsMeshOutlivesTheResource) {
    ASSERT_TRUE(load({"data/cube.mesh"}));
    // Taken before the unload and used after it, so what the getter returns has to keep the
    // triangles alive without the resource.
    auto triangles = get<MeshResource>("data/cube.mesh")->getPhysicsTriangleMesh();
    ASSERT_TRUE(resources.unloadPackage({"data/cube.mesh"}));
    EXPECT_EQ(get<MeshResource>("data/cube.mesh"), nullptr);
    EXPECT_EQ(triangles->getTriangleCount(), 12u);
}

TEST_F(MeshHolderTest, UnloadingLeavesNoBackEndObjectAlive) {
    ASSERT_TRUE(load({"data/cube.mesh"}));
    // The pass uses the embedded colored program, which adds nothing to the count.
    EXPECT_EQ(liveObjects(), 3u) << "vertex buffer, index buffer, texture";
    ASSERT_TRUE(resources.unloadPackage({"data/cube.mesh"}));
    EXPECT_EQ(liveObjects(), 0u);
    EXPECT_EQ(resources.getResourceCount(), 0u);
}

// Each mesh that cannot be loaded fails alone, and the load's failures name
// its geometry file and why.
TEST_F(MeshHolderTest, BadGeometryFailsOnlyThatMeshNamingTheGeometryAndWhy) {
    // The content is a valid OBJ cube, so only the suffix can be the reason for refusing it.
    files->write("data/cube.fbx", test::kObjCube);
    // The face uses vertices 1 to 3, but only one is defined.
    files->write("data/range.obj", "v 0 0 0\nusemtl a\nf 1 2 3\n");
    // The length is passed because the data contains zero bytes, at which a plain C string would
    // end.
    files->write("data/lying.grmesh", std::string("GRME\x01\x00\x02\x00\x02\x00\x00\x00\x05\x00\x12\x00\x00\x00", 18));
    // One byte above the limit: 67108864 + 1 = 67108865, the size the expected reason gives.
    files->write("data/huge.obj", std::string(MeshHolder::kMaxGeometryBytes + 1, ' '));
    struct Case {
        const char* path;
        const char* description;
        const char* reason;
    };
    // A null reason marks the case whose message ends in the parser's own words; only its
    // beginning is compared below.
    const Case cases[] = {
        {"data/wrong_suffix.mesh", R"({"path": "data/cube.fbx"})",
         "its geometry \"data/cube.fbx\" is neither an .obj nor a .grmesh file"},
        {"data/missing.mesh", R"({"path": "data/none.obj"})", "its geometry \"data/none.obj\" is missing"},
        {"data/range.mesh", R"({"path": "data/range.obj"})", "its geometry \"data/range.obj\" does not decode"},
        {"data/lying.mesh", R"({"path": "data/lying.grmesh"})", "its geometry \"data/lying.grmesh\" does not decode"},
        {"data/huge.mesh", R"({"path": "data/huge.obj"})",
         "its geometry \"data/huge.obj\" is 67108865 bytes, above the 67108864 a geometry file may have"},
        {"data/pathless.mesh", R"({"material_lib": "data/cube.mtl"})",
         "the mesh description names no geometry \"path\""},
        {"data/broken.mesh", R"({"path": )", nullptr},
    };
    std::vector<std::string> paths;
    std::vector<ResourceManager::LoadFailure> expected;
    for (const Case& c : cases) {
        files->write(c.path, c.description);
        paths.push_back(c.path);
    }
    // The good mesh comes last, after all the bad ones, to show that their failures do not end the
    // load.
    paths.push_back("data/cube.mesh");
    // The load still returns true; which meshes failed is known only from loadFailures and from
    // the null resources.
    ASSERT_TRUE(load(paths));
    for (const Case& c : cases) {
        EXPECT_EQ(get<MeshResource>(c.path), nullptr) << c.path;
    }
    EXPECT_NE(get<MeshResource>("data/cube.mesh"), nullptr);
    std::map<std::string, std::string> reasons;
    for (const ResourceManager::LoadFailure& failure : resources.loadFailures()) {
        // These meshes were asked for directly, so no other resource is named as needing them.
        EXPECT_EQ(failure.neededBy, "") << failure.path;
        reasons[failure.path] = failure.reason;
    }
    // One entry per bad mesh, and none for the good cube.
    EXPECT_EQ(reasons.size(), std::size(cases));
    for (const Case& c : cases) {
        if (c.reason != nullptr) {
            EXPECT_EQ(reasons[c.path], c.reason);
        } else {
            EXPECT_EQ(reasons[c.path].rfind("the mesh description is not JSON", 0), 0u) << reasons[c.path];
        }
    }
    // The list includes the meshes that failed. One of them names the material library too, and
    // whatever was loaded for it must also be released.
    ASSERT_TRUE(resources.unloadPackage(paths));
    EXPECT_EQ(liveObjects(), 0u);
}

} // namespace
} // namespace grelt
