/*
 * Exercises the registry of named boolean and integer settings. The first test reads the global
 * instance, the others a local one, so their changes do not leak between tests. Reads pass a
 * fallback that differs from the expected stored value, which shows whether the value or the
 * fallback came back.
 */
#include "engine/resources/ConsoleVariables.h"

#include <gtest/gtest.h>

namespace grelt {
namespace {

TEST(ConsoleVariablesTest, ObjIndexizeIsDeclaredOnByDefault) {
    // The fallback is false, so true can only come from the declaration.
    EXPECT_TRUE(ConsoleVariables::global().getBool(kObjIndexizeVariable, false));
    EXPECT_EQ(ConsoleVariables::global().getDescription(kObjIndexizeVariable), "Indexize obj meshes");
}

TEST(ConsoleVariablesTest, DeclaringAgainKeepsTheValueAndUnknownNamesReadTheFallback) {
    ConsoleVariables variables;
    variables.declareBool("x", true, "first");
    variables.setBool("x", false);
    // A second declaration must not reset the value to true, or a setting changed earlier would be
    // lost.
    variables.declareBool("x", true, "second");
    EXPECT_FALSE(variables.getBool("x", true));
    EXPECT_EQ(variables.getDescription("x"), "first");
    EXPECT_TRUE(variables.getBool("y", true));
    EXPECT_FALSE(variables.getBool("y", false));
}

TEST(ConsoleVariablesTest, IntegersKeepTheirTypeApartFromSwitches) {
    ConsoleVariables variables;
    variables.declareInt("fps", 30, "Preferred FPS");
    variables.declareInt("fps", 60, "again");
    EXPECT_EQ(variables.getInt("fps", -1), 30);
    variables.setInt("fps", 45);
    EXPECT_EQ(variables.getInt("fps", -1), 45);
    EXPECT_EQ(variables.getDescription("fps"), "Preferred FPS");

    // The wrong type reads the fallback and writes nothing.
    variables.setBool("fps", true);
    EXPECT_EQ(variables.getInt("fps", -1), 45);
    EXPECT_FALSE(variables.getBool("fps", false));
    variables.declareBool("draw", true, "switch");
    variables.setInt("draw", 7);
    // The variable holds a boolean, so the integer read returns its fallback of -1 rather than the
    // 7.
    EXPECT_EQ(variables.getInt("draw", -1), -1);
    EXPECT_TRUE(variables.getBool("draw", false));

    variables.setInt("count", 3);
    EXPECT_EQ(variables.getInt("count", 0), 3) << "setting an undeclared name makes it";
}

} // namespace
} // namespace grelt
