/*
 * Turns small Squirrel table literals into AsteroidMiningData values and checks each field that
 * comes out. The fixture owns a script machine; read() passes an expression through eval(), which
 * compiles and runs it, and hands the resulting object to fromScriptTable. The cases pin down the
 * conversions: fractions are cut off, absent entries read as zero, goods come back ordered by
 * probability, and the bunch count is drawn at random. The generator gets a fixed seed for each
 * test.
 */
#include "game/gameplay/AsteroidMiningData.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/Random.h"

namespace zorva {
namespace {

// A bare script machine that evaluates one expression into an object.
class AsteroidMiningDataTest : public ::testing::Test {
protected:
    // 1024 is the initial stack size of the machine. The fixed seed matters to the tests that draw
    // from a range.
    AsteroidMiningDataTest() : vm(sq_open(1024)) { grelt::utils::srand(7); }
    ~AsteroidMiningDataTest() override {
        // Drops the script reference while the machine still exists. Members are destroyed after
        // this body has run, so without this line held would release its object into a closed
        // machine.
        held = Sqrat::Object();
        sq_close(vm);
    }

    // Returns a reference to held, which the next eval() overwrites, so a caller must finish with
    // the object before evaluating again.
    const Sqrat::Object& eval(const std::string& expression) {
        // The added return makes the compiled chunk yield the value of the expression when it is
        // called.
        const std::string source = "return " + expression + ";";
        const SQInteger top = sq_gettop(vm);
        EXPECT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(vm, source.c_str(), static_cast<SQInteger>(source.size()),
                                                  "mining_data", SQTrue)))
            << expression;
        // The root table is the one argument counted by sq_call below: it serves as the chunk's
        // "this".
        sq_pushroottable(vm);
        EXPECT_TRUE(SQ_SUCCEEDED(sq_call(vm, 1, SQTrue, SQTrue))) << expression;
        // Has to come before the stack is cut back, so that held refers to the result by the time
        // its stack slot goes.
        held = Sqrat::Object::FromStack(vm, -1);
        // Removes the closure and the result together, so hundreds of reads in one test do not
        // fill the stack.
        sq_settop(vm, top);
        return held;
    }

    AsteroidMiningData read(const std::string& expression) { return AsteroidMiningData::fromScriptTable(eval(expression)); }

    HSQUIRRELVM vm;
    Sqrat::Object held;
};

TEST_F(AsteroidMiningDataTest, ReadsAFullTable) {
    const AsteroidMiningData data = read(R"({
        miningHP = 150.5,
        oreBunches = [3, 3],
        destructedMeshes = [["a.mesh", "b.mesh"], ["c.mesh"], []],
        debrisSettings = { texture_index = [4, 7], ignored = 1 },
        goods = [
            { id = "goods_iron", probability = 0.5, minCount = 2, maxCount = 4 },
            { id = "goods_gold", probability = 0.05, minCount = 1, maxCount = 1 },
            { id = "goods_copper", probability = 0.2, minCount = 3.9, maxCount = 6 },
        ]
    })");
    // The hit points left start out equal to the full amount.
    EXPECT_FLOAT_EQ(data.miningHP, 150.5f);
    EXPECT_FLOAT_EQ(data.miningHPLeft, 150.5f);
    EXPECT_EQ(data.oreBunches, 3);
    ASSERT_EQ(data.destructedMeshes.size(), 3u);
    EXPECT_EQ(data.destructedMeshes[0], (std::vector<grelt::Id>{grelt::Id("a.mesh"), grelt::Id("b.mesh")}));
    EXPECT_EQ(data.destructedMeshes[1], (std::vector<grelt::Id>{grelt::Id("c.mesh")}));
    // An empty inner list keeps its place, so the indexes of the outer list stay those of the
    // script.
    EXPECT_TRUE(data.destructedMeshes[2].empty());
    EXPECT_FLOAT_EQ(data.debrisTextureIndexMin, 4.01f);
    EXPECT_FLOAT_EQ(data.debrisTextureIndexMax, 6.99f);

    ASSERT_EQ(data.goods.size(), 3u);
    // The goods were written with probabilities 0.5, 0.05, 0.2 and come back in rising order:
    // gold, copper, iron.
    EXPECT_EQ(data.goods[0].id, grelt::Id("goods_gold"));
    EXPECT_FLOAT_EQ(data.goods[0].probability, 0.05f);
    EXPECT_EQ(data.goods[1].id, grelt::Id("goods_copper"));
    // 3.9 is cut to 3, not rounded to 4.
    EXPECT_EQ(data.goods[1].minCount, 3);
    EXPECT_EQ(data.goods[1].maxCount, 6);
    EXPECT_EQ(data.goods[2].id, grelt::Id("goods_iron"));
    EXPECT_EQ(data.goods[2].minCount, 2);
    EXPECT_EQ(data.goods[2].maxCount, 4);

    EXPECT_FALSE(data.miningStarted);
    EXPECT_EQ(data.oreBunchesSpawned, 0);
    EXPECT_EQ(data.oreBunchesTotal, 0);
}

TEST_F(AsteroidMiningDataTest, MissingKeysAndNullLeaveZeros) {
    struct Case {
        const char* table;
        float hp;
    };
    for (const Case& c : {Case{"null", 0.0f}, Case{"{}", 0.0f}, Case{"{ miningHP = 120 }", 120.0f}}) {
        const AsteroidMiningData data = read(c.table);
        EXPECT_FLOAT_EQ(data.miningHP, c.hp) << c.table;
        EXPECT_FLOAT_EQ(data.miningHPLeft, c.hp) << c.table;
        EXPECT_EQ(data.oreBunches, 0) << c.table;
        EXPECT_TRUE(data.goods.empty()) << c.table;
        EXPECT_TRUE(data.destructedMeshes.empty()) << c.table;
        // With no debrisSettings at all both ends stay 0. An empty debrisSettings table gives 0.01
        // and -0.01 instead, as the narrowing test shows.
        EXPECT_EQ(data.debrisTextureIndexMin, 0.0f) << c.table;
        EXPECT_EQ(data.debrisTextureIndexMax, 0.0f) << c.table;
    }
}

TEST_F(AsteroidMiningDataTest, OreBunchesAreDrawnFromTheRangePerRead) {
    struct Case {
        const char* range;
        int least;
        int greatest;
    };
    // A reversed range yields its first number, so [5, 2] gives 5. [4] reads as 4 to 0 and gives 4
    // for the same reason, while [-2] reads as -2 to 0 and has three outcomes.
    const Case cases[] = {
        {"[3, 3]", 3, 3},
        {"[5, 2]", 5, 5},
        // Fewer than two numbers: the missing ends read as 0.
        {"[4]", 4, 4},
        {"[-2]", -2, 0},
        {"[]", 0, 0},
        {"[1.9, 2.7]", 1, 2},
        {"[2, 6]", 2, 6},
    };
    for (const Case& c : cases) {
        const std::string table = std::string("{ oreBunches = ") + c.range + " }";
        std::set<int> seen;
        // The widest range, [2, 6], has five values; with even draws the chance that a given one
        // is absent from 200 is 0.8 to the 200th power, practically nil.
        for (int i = 0; i < 200; ++i) seen.insert(read(table).oreBunches);
        EXPECT_EQ(*seen.begin(), c.least) << c.range;
        EXPECT_EQ(*seen.rbegin(), c.greatest) << c.range;
        // Every value of the range turns up: the draw is made per read.
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.greatest - c.least + 1)) << c.range;
    }
}

TEST_F(AsteroidMiningDataTest, DebrisTextureRangeNarrowsTheFramesByAHundredth) {
    struct Case {
        const char* settings;
        float min;
        float max;
    };
    // Each end is cut to a whole number first and shifted after: 4.8 becomes 4, then 4.01; 7.9
    // becomes 7, then 6.99. A missing end counts as 0, which puts the maximum at -0.01, below the
    // minimum.
    const Case cases[] = {
        {"{ texture_index = [4, 7] }", 4.01f, 6.99f},
        {"{ texture_index = [4.8, 7.9] }", 4.01f, 6.99f},
        {"{ texture_index = [3] }", 3.01f, -0.01f},
        {"{}", 0.01f, -0.01f},
    };
    for (const Case& c : cases) {
        const AsteroidMiningData data = read(std::string("{ debrisSettings = ") + c.settings + " }");
        EXPECT_FLOAT_EQ(data.debrisTextureIndexMin, c.min) << c.settings;
        EXPECT_FLOAT_EQ(data.debrisTextureIndexMax, c.max) << c.settings;
    }
}

TEST_F(AsteroidMiningDataTest, GoodsNumbersFollowTheScriptConversions) {
    const AsteroidMiningData data = read(R"({ goods = [
        { id = "as_string", probability = "0.3" },
        { id = "as_integer", probability = 1, minCount = 2.8 },
        { probability = 0.6, maxCount = true },
    ] })");
    // The text "0.3" is not parsed as a number and reads as 0, so that entry sorts first, ahead of
    // 0.6 and 1.
    ASSERT_EQ(data.goods.size(), 3u);
    EXPECT_EQ(data.goods[0].id, grelt::Id("as_string"));
    EXPECT_EQ(data.goods[0].probability, 0.0f);
    EXPECT_EQ(data.goods[0].minCount, 0);
    // An entry without an id is kept, under the text of a null value.
    EXPECT_EQ(data.goods[1].id, grelt::Id("null"));
    EXPECT_FLOAT_EQ(data.goods[1].probability, 0.6f);
    EXPECT_EQ(data.goods[1].maxCount, 1);
    EXPECT_EQ(data.goods[2].id, grelt::Id("as_integer"));
    EXPECT_FLOAT_EQ(data.goods[2].probability, 1.0f);
    EXPECT_EQ(data.goods[2].minCount, 2);
}

TEST_F(AsteroidMiningDataTest, MeshPathsUseTheScriptTextOfEachValue) {
    const AsteroidMiningData data = read(R"({ destructedMeshes = [[12, "x.mesh"], "not_a_list"] })");
    ASSERT_EQ(data.destructedMeshes.size(), 2u);
    // The number 12 becomes the id "12". The plain string in the outer list is no list of paths,
    // yet it still takes up a slot, which stays empty.
    EXPECT_EQ(data.destructedMeshes[0], (std::vector<grelt::Id>{grelt::Id("12"), grelt::Id("x.mesh")}));
    EXPECT_TRUE(data.destructedMeshes[1].empty());
}

} // namespace
} // namespace zorva
