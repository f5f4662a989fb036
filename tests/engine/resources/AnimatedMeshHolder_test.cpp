/*
 * Checks how animated mesh resources load and unload through the fixture's resource system. Both
 * tests put files in place, load a package by path and then look resources up by type and path.
 * One uses a real object from the data tree, the other small hand-written descriptions. A true
 * result from load() does not mean that the resources exist, so each lookup is checked for null
 * separately.
 */
#include "engine/resources/AnimatedMeshHolder.h"

#include "engine/resources/MaterialLib.h"
#include "tests/engine/resources/RenderResourceFixture.h"

namespace grelt {
namespace {

class AnimatedMeshHolderTest : public test::RenderResourceFixture {};

TEST_F(AnimatedMeshHolderTest, LootBoxLoadsItsPartsTreeAndLibrary) {
    // The package below names only box.anim; the dump, library, shader and texture files must be
    // present because loading the mesh brings in its material library too.
    for (const char* path : {"data/objects/lootbox/box.anim", "data/objects/lootbox/box.xml",
                             "data/objects/lootbox/box.mtl", "data/shaders/lit_mesh.shader",
                             "data/textures/crate.texture", "data/textures/crate.png"}) {
        copyFromDataTree(path);
    }
    ASSERT_TRUE(load({"data/objects/lootbox/box.anim"}));
    const auto* mesh = get<AnimatedMeshResource>("data/objects/lootbox/box.anim");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->materialLib, Id("data/objects/lootbox/box.mtl"));
    ASSERT_EQ(mesh->parts.size(), 2u);
    EXPECT_EQ(mesh->parts[0].elementCount, 6u);
    EXPECT_NE(mesh->parts[0].indexBuffer, 0u);
    EXPECT_EQ(mesh->partMaterialNames[0], Id("02___Default"));
    const auto* library = get<MaterialLib>("data/objects/lootbox/box.mtl");
    ASSERT_NE(library, nullptr);
    EXPECT_NE(library->getMaterial(Id("02___Default")), nullptr);
    ASSERT_NE(mesh->root, nullptr);
    ASSERT_EQ(mesh->root->children.size(), 2u);
    EXPECT_EQ(mesh->root->children[1]->keyframes.size(), 4u);

    // The weak pointer watches the node tree without owning it, so it expires only if unloading
    // drops the last owner.
    std::weak_ptr<const AnimatedMeshNode> tree = mesh->root;
    ASSERT_TRUE(resources.unloadPackage({"data/objects/lootbox/box.anim"}));
    EXPECT_TRUE(tree.expired());
    EXPECT_EQ(liveObjects(), 0u);
}

TEST_F(AnimatedMeshHolderTest, MissingDumpOrBrokenDescriptionFails) {
    files->write("data/a.anim", R"({"path": "data/none.xml"})");
    files->write("data/b.anim", "{");
    files->write("data/c.anim", R"({"path": "data/c.xml"})");
    // This dump exists but never closes its tags, unlike the absent one named by a.anim. The first
    // gives an empty mesh, the second no resource.
    files->write("data/c.xml", "<ASSIMP><Scene>");
    ASSERT_TRUE(load({"data/a.anim", "data/b.anim", "data/c.anim"}));
    EXPECT_EQ(get<AnimatedMeshResource>("data/a.anim"), nullptr);
    EXPECT_EQ(get<AnimatedMeshResource>("data/b.anim"), nullptr);
    const auto* empty = get<AnimatedMeshResource>("data/c.anim");
    ASSERT_NE(empty, nullptr) << "an unreadable dump is an empty mesh";
    EXPECT_TRUE(empty->parts.empty());
    EXPECT_EQ(empty->root, nullptr);
}

} // namespace
} // namespace grelt
