#include "tools/meshgen/ShipModels.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>

namespace grelt::meshgen {
namespace {

struct Bounds {
    std::array<float, 3> low{1e9f, 1e9f, 1e9f};
    std::array<float, 3> high{-1e9f, -1e9f, -1e9f};
};

Bounds boundsOf(const std::vector<GrmeshPart>& parts) {
    Bounds bounds;
    for (const GrmeshPart& part : parts) {
        for (std::size_t i = 0; i + 14 <= part.vertices.size(); i += 14) {
            for (int axis = 0; axis < 3; ++axis) {
                bounds.low[axis] = std::min(bounds.low[axis], part.vertices[i + axis]);
                bounds.high[axis] = std::max(bounds.high[axis], part.vertices[i + axis]);
            }
        }
    }
    return bounds;
}

// The volume the part's faces enclose, measured along the normals they
// carry (the lighting's): positive when they face out; a two-sided plate
// adds nothing.
float volumeByNormals(const GrmeshPart& part) {
    float volume = 0.0f;
    const auto at = [&part](std::uint16_t index) { return &part.vertices[static_cast<std::size_t>(index) * 14]; };
    for (std::size_t i = 0; i + 3 <= part.indices.size(); i += 3) {
        const float* a = at(part.indices[i]);
        const float* b = at(part.indices[i + 1]);
        const float* c = at(part.indices[i + 2]);
        const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
        const float area = 0.5f * std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
        // The three corners' normals and the face's middle.
        float along = 0.0f;
        for (int axis = 0; axis < 3; ++axis) {
            const float normal = (a[3 + axis] + b[3 + axis] + c[3 + axis]) / 3.0f;
            along += normal * (a[axis] + b[axis] + c[axis]) / 3.0f;
        }
        volume += area * along / 3.0f;
    }
    return volume;
}

// Every ship kind has a model of its own: a named, closed hull whose faces
// face out (the light falls on the outside of a hull only), in the two
// colours of its material library, with every index inside its part.
TEST(ShipModelsTest, EachKindIsANamedHullFacingOutInItsTwoMaterials) {
    std::set<std::string> names;
    for (const ShipModel& model : makeShipModels()) {
        SCOPED_TRACE(model.name);
        EXPECT_TRUE(names.insert(model.name).second) << "named twice";
        std::set<std::string> materials;
        for (const GrmeshPart& part : model.parts) {
            materials.insert(part.material);
            ASSERT_FALSE(part.indices.empty()) << part.material;
            for (const std::uint16_t index : part.indices) ASSERT_LT(index * 14u, part.vertices.size()) << part.material;
            EXPECT_GE(volumeByNormals(part), -1e-4f) << part.material << " faces in";
            if (part.material == "hull") {
                EXPECT_GT(volumeByNormals(part), 0.01f) << "a hull encloses a volume";
            }
        }
        EXPECT_EQ(materials.count("hull"), 1u);
        EXPECT_EQ(materials.count("trim"), 1u);
    }
    EXPECT_EQ(names.size(), 17u);
}

// A ship's turning inertia follows the bounds of its hull: the player's
// ships, and the hull the Endurance collides as, keep the bounds of the first
// small ship, so each handles as it did.
TEST(ShipModelsTest, ThePlayersShipsKeepTheSmallShipsBounds) {
    const Bounds small = boundsOf(makeShip());
    int players = 0;
    for (const ShipModel& model : makeShipModels()) {
        if (model.name != "endurance" && model.name != "avalon" && model.name != "tornado_x") continue;
        ++players;
        const Bounds own = boundsOf(model.parts);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_FLOAT_EQ(own.low[axis], small.low[axis]) << model.name << " axis " << axis;
            EXPECT_FLOAT_EQ(own.high[axis], small.high[axis]) << model.name << " axis " << axis;
        }
    }
    EXPECT_EQ(players, 3);
    const Bounds hull = boundsOf(makeEnduranceHull());
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_FLOAT_EQ(hull.low[axis], small.low[axis]) << "the Endurance's collision hull, axis " << axis;
        EXPECT_FLOAT_EQ(hull.high[axis], small.high[axis]) << "the Endurance's collision hull, axis " << axis;
    }
}

} // namespace
} // namespace grelt::meshgen
