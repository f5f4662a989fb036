#include "engine/resources/ConsoleVariables.h"

#include <gtest/gtest.h>

namespace grelt {
namespace {

TEST(ConsoleVariablesTest, ObjIndexizeIsDeclaredOnByDefault) {
    EXPECT_TRUE(ConsoleVariables::global().getBool(kObjIndexizeVariable, false));
    EXPECT_EQ(ConsoleVariables::global().getDescription(kObjIndexizeVariable), "Indexize obj meshes");
}

TEST(ConsoleVariablesTest, DeclaringAgainKeepsTheValueAndUnknownNamesReadTheFallback) {
    ConsoleVariables variables;
    variables.declareBool("x", true, "first");
    variables.setBool("x", false);
    variables.declareBool("x", true, "second");
    EXPECT_FALSE(variables.getBool("x", true));
    EXPECT_EQ(variables.getDescription("x"), "first");
    EXPECT_TRUE(variables.getBool("y", true));
    EXPECT_FALSE(variables.getBool("y", false));
}

} // namespace
} // namespace grelt
