/*
 * Spawns cruisers with different data components, switches them to damaged materials and compares
 * the material names part by part. The library named in the entity's data decides which parts have
 * a damaged variant; the others keep their material, as does the whole ship when no library can be
 * used.
 */
#include "game/visuals/DamagedMaterials.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/StaticMeshComponentProcessor.h"
#include "tests/game/visuals/ShipVisualsFixture.h"

namespace zorva {
namespace {

class DamagedMaterialsTest : public ::testing::Test, public test::ShipVisualsFixture {
protected:
    DamagedMaterialsTest() : test::ShipVisualsFixture(options({"data/meshes/cruiser.mesh"})) {}

    // The argument is spliced in as raw JSON members, so a case can also give mtl_lib a wrong
    // type.
    grelt::Entity cruiser(const std::string& data) {
        return harness.spawn(R"({"components": [{"type": "mesh", "data": {"path": "data/meshes/cruiser.mesh"}},
            {"type": "data", "data": {)" + data + "}}]}");
    }
    std::vector<std::string> materials(grelt::Entity entity) {
        auto& meshes = harness.world().staticMesh();
        std::vector<std::string> names;
        for (std::size_t part = 0; part < meshes.getMeshPartsCount(entity); ++part) {
            names.push_back(meshes.getMaterial(entity, part)->getName());
        }
        return names;
    }
};

TEST_F(DamagedMaterialsTest, OnlyThePartsWithADamagedVariantInTheLibraryChange) {
    const std::vector<std::string> whole{"cruiser_bridge", "cruiser_engines", "cruiser_hull"};
    const grelt::Entity ship = cruiser(R"("mtl_lib": "data/meshes/cruiser.mtl")");
    ASSERT_EQ(materials(ship), whole);
    switchToDamagedMaterials(harness.world(), ship);
    EXPECT_EQ(materials(ship), (std::vector<std::string>{"cruiser_bridge", "cruiser_engines_damaged", "cruiser_hull"}));

    struct Case {
        const char* data;
    };
    // No library, one that is not loaded, and a number in place of a path. These ships spawn after
    // the first was switched, so their whole materials also show that the switch stays with one
    // entity.
    for (const Case c : {Case{""}, Case{R"("mtl_lib": "data/meshes/not_loaded.mtl")"}, Case{R"("mtl_lib": 3)"}}) {
        const grelt::Entity other = cruiser(c.data);
        switchToDamagedMaterials(harness.world(), other);
        EXPECT_EQ(materials(other), whole) << c.data;
    }
    const grelt::Entity bare = harness.spawn(R"({"components": [{"type": "data", "data": {"mtl_lib": "data/meshes/cruiser.mtl"}}]})");
    switchToDamagedMaterials(harness.world(), bare);
    EXPECT_FALSE(harness.world().staticMesh().has(bare));
}

} // namespace
} // namespace zorva
