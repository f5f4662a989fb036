/*
 * Checks how a value taken from the script is converted to C++ types, how table slots are looked
 * up and how native instances are copied out. The conversions never fail: a value without a
 * sensible number reads as 0. Lookups and instance copies are strict instead, and throw
 * ScriptDataError when a slot is absent or an instance is of another class.
 */
#include "game/database/ScriptValue.h"

#include <gtest/gtest.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "GameDataFixture.h"
#include "game/database/GameCurrency.h"

namespace zorva::testing {
namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class ScriptValueTest : public GameDataFixture {};

// One script expression with the result expected from each conversion. Text is not parsed as a
// number, so "12" reads as 0 and yet counts as true. A float cannot hold 8589934591 exactly, so
// that row expects the nearest one, 8589934592.
struct Conversion {
    const char* expression;
    std::int64_t integer;
    std::int32_t int32;
    float real;
    bool truth;
    const char* text;
};

TEST_F(ScriptValueTest, ConvertsEveryKindOfValueByTheCatalogRules) {
    const Conversion cases[] = {
        {"7", 7, 7, 7.0f, true, "7"},
        {"3.7", 3, 3, 3.7f, true, "3.7"},
        {"-3.7", -3, -3, -3.7f, true, "-3.7"},
        {"0", 0, 0, 0.0f, false, "0"},
        {"0.0", 0, 0, 0.0f, false, "0"},
        {"true", 1, 1, 1.0f, true, "true"},
        {"false", 0, 0, 0.0f, false, "false"},
        {"null", 0, 0, 0.0f, false, "null"},
        {"\"12\"", 0, 0, 0.0f, true, "12"},
        {"\"\"", 0, 0, 0.0f, true, ""},
        // A 64-bit integer keeps its low 32 bits in a 32-bit field.
        {"0x1FFFFFFFF", 0x1FFFFFFFFll, -1, 8589934592.0f, true, "8589934591"},
        // A float beyond the integer range has no truncated value.
        {"1e30", 0, 0, 1e30f, true, "1e+30"},
    };
    // All expressions go into one script array in the order of the cases, so index i in the script
    // matches cases[i]. The comma after the last element is accepted by the script language.
    std::string script = "values <- [";
    for (const Conversion& c : cases) script += std::string(c.expression) + ", ";
    run(script + "];");

    const ScriptValue values = global("values");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Conversion& c = cases[i];
        const ScriptValue v = values.at(static_cast<SQInteger>(i));
        EXPECT_EQ(v.toInteger(), c.integer) << c.expression;
        EXPECT_EQ(v.toInt32(), c.int32) << c.expression;
        EXPECT_FLOAT_EQ(v.toFloat(), c.real) << c.expression;
        EXPECT_EQ(v.toBool(), c.truth) << c.expression;
        EXPECT_EQ(v.toText(), c.text) << c.expression;
    }
}

TEST_F(ScriptValueTest, TablesAndInstancesReadAsZeroButCountAsTrue) {
    run("t <- { table = {}, vector = grelt.vec3(1, 2, 3) };");
    for (const char* key : {"table", "vector"}) {
        const ScriptValue v = global("t").require(key);
        EXPECT_EQ(v.toInteger(), 0) << key;
        EXPECT_EQ(v.toFloat(), 0.0f) << key;
        EXPECT_TRUE(v.toBool()) << key;
    }
}

TEST_F(ScriptValueTest, SlotsAreFoundRawSoNullIsPresentAndDelegatesAreNot) {
    run("t <- { present = null };");
    const ScriptValue t = global("t");
    EXPECT_TRUE(t.has("present"));
    // A slot holding null is returned as a null value; require throws only when the slot itself is
    // absent.
    EXPECT_TRUE(t.require("present").isNull());
    EXPECT_FALSE(t.has("absent"));
    // Every table answers t.len through its delegate; a catalog key must not.
    EXPECT_FALSE(t.has("len"));
    EXPECT_THROW(t.require("absent"), ScriptDataError);
}

TEST_F(ScriptValueTest, InstancesCopyOnlyFromTheirOwnClass) {
    run("t <- { v2 = grelt.vec2(1, 2), v3 = grelt.vec3(4, 5, 6), price = zorva.MakeCurrency(-5, CurrencyKind.SOFT) };");
    const ScriptValue t = global("t");
    EXPECT_EQ(t.require("v3").instanceCopy<glm::vec3>("v3", "vec3"), glm::vec3(4, 5, 6));
    // instanceOf answers a class mismatch with a null pointer, while instanceCopy throws for it.
    EXPECT_EQ(t.require("v3").instanceOf<glm::vec2>(), nullptr);
    EXPECT_THROW(t.require("v2").instanceCopy<glm::vec3>("v2", "vec3"), ScriptDataError);
    // MakeCurrency raises a negative amount to 0 and keeps the kind.
    EXPECT_EQ(t.require("price").instanceCopy<GameCurrency>("price", "GameCurrency"),
              (GameCurrency{0, CurrencyKind::SOFT}));
}

} // namespace
} // namespace zorva::testing
