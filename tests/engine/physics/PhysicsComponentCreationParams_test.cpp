/*
 * Checks how the description of a physics body is filled: by defaults, by shape name and from the
 * JSON of an entity file. Keys that are absent keep the default, while the collision group has to
 * be present even if it is empty. Values of the wrong type end in JsonCpp's LogicError and are not
 * replaced.
 */
#include "engine/physics/PhysicsComponentCreationParams.h"

#include <gtest/gtest.h>

#include <json/value.h>

#include "engine/core/JsonUtils.h"

namespace grelt {
namespace {

TEST(PhysicsComponentCreationParams, DefaultsDescribeADynamicBodyWithoutShape) {
    const PhysicsComponentCreationParams params;
    EXPECT_TRUE(params.groupId.empty());
    EXPECT_EQ(params.shape, PhysicsComponentCreationParams::NoShape);
    EXPECT_EQ(params.mass, 1.0f);
    EXPECT_EQ(params.friction, 0.5f);
    EXPECT_EQ(params.restitution, 0.0f);
    EXPECT_EQ(params.linearDamping, 0.0f);
    EXPECT_EQ(params.angularDamping, 0.0f);
    EXPECT_FALSE(params.disableDeactivation);
    EXPECT_FALSE(params.noContactResponse);
}

TEST(PhysicsComponentCreationParams, ShapeNamesAreExactAndOthersKeepTheCode) {
    // The first five names match exactly and set their own code. The rest differ in case, in a
    // trailing space or altogether, and leave the code alone.
    const struct {
        const char* name;
        std::int32_t code;
    } cases[] = {
        {"box", 0}, {"sphere", 1}, {"convex_hull", 2}, {"static_mesh", 3}, {"dynamic_mesh", 4},
        {"Box", 2}, {"box ", 2}, {"", 2}, {"capsule", 2},
    };
    for (const auto& c : cases) {
        PhysicsComponentCreationParams params;
        // Starting from ConvexHull, code 2, tells a kept value apart from a reset to NoShape.
        params.shape = PhysicsComponentCreationParams::ConvexHull;
        params.setShape(c.name);
        EXPECT_EQ(params.shape, c.code) << '"' << c.name << '"';
    }
}

TEST(PhysicsComponentCreationParams, ReadsTheEntityFileKeys) {
    const Json::Value data = JsonUtils::fromString(R"({
        "mesh": "data/rock.mesh", "shape": "sphere", "mass": 0, "friction": 1, "restitution": 0.5,
        "linearDamping": 0.25, "angularDamping": 0.75, "disableDeactivation": true,
        "noContactResponse": true, "collisionGroup": "asteroid"})");
    const PhysicsComponentCreationParams params(data);
    EXPECT_EQ(params.groupId, Id("asteroid"));
    EXPECT_EQ(params.shape, PhysicsComponentCreationParams::Sphere);
    EXPECT_EQ(params.mass, 0.0f);
    EXPECT_EQ(params.friction, 1.0f);
    EXPECT_EQ(params.restitution, 0.5f);
    EXPECT_EQ(params.linearDamping, 0.25f);
    EXPECT_EQ(params.angularDamping, 0.75f);
    EXPECT_TRUE(params.disableDeactivation);
    EXPECT_TRUE(params.noContactResponse);

    // An empty group name gives an empty id, the same as the default.
    const PhysicsComponentCreationParams sparse(JsonUtils::fromString(R"({"collisionGroup": ""})"));
    EXPECT_TRUE(sparse.groupId.empty());
    EXPECT_EQ(sparse.shape, PhysicsComponentCreationParams::NoShape);
    EXPECT_EQ(sparse.mass, 1.0f);
    EXPECT_EQ(sparse.friction, 0.5f);
}

TEST(PhysicsComponentCreationParams, TypeErrorsThrow) {
    // The first text has no collision group at all; the other three hold a value of the wrong
    // type.
    const char* cases[] = {
        R"({"shape": "box"})",
        R"({"collisionGroup": 3})",
        R"({"collisionGroup": "a", "mass": "heavy"})",
        R"({"collisionGroup": "a", "noContactResponse": "yes"})",
    };
    for (const char* text : cases) {
        EXPECT_THROW(PhysicsComponentCreationParams{JsonUtils::fromString(text)}, Json::LogicError) << text;
    }
}

}  // namespace
}  // namespace grelt
