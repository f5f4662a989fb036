/*
 * Checks the named values an entity carries in its "data" component, both as the JSON loader
 * stores them and as the typed setters and getters see them. Each test builds a fresh world with
 * one processor, spawns entities from JSON or bare, and then asks the processor directly. A value
 * has one kind at a time, and a getter answers only for its own kind; otherwise it hands back the
 * caller's fallback, or null for texts and objects. Values live in a per-entity record that goes
 * when the entity is destroyed.
 */
#include "game/app/DataComponentProcessor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/JsonUtils.h"
#include "engine/world/World.h"
#include "engine/world/WorldBuiltins.h"
#include "game/app/GameWorlds.h"

namespace zorva {
namespace {

using grelt::Entity;

class DataComponentTest : public ::testing::Test {
protected:
    // The loaders go into the builtins before the world is built from them, and the processor is
    // added before any spawn, so loaded values have a place to go.
    DataComponentTest() : world(makeBuiltins()) {
        processor = &world.addProcessor(std::make_unique<DataComponentProcessor>());
    }

    // Static because it runs in the member initialiser list, before the fixture's own members
    // exist.
    static grelt::WorldBuiltins makeBuiltins() {
        grelt::WorldBuiltins builtins;
        registerGameComponentLoaders(builtins);
        return builtins;
    }

    // The argument is pasted in as raw JSON text, so it must be a complete JSON value by itself. A
    // load that fails comes back as an invalid entity.
    Entity spawnWithData(const std::string& dataJson) {
        return world.spawnFromJson(grelt::JsonUtils::fromString(
            R"({"components": [{"type": "data", "data": )" + dataJson + "}]}"));
    }

    grelt::World world;
    DataComponentProcessor* processor = nullptr;
};

TEST_F(DataComponentTest, TheLoaderStoresNumbersTextsFlagsAndPairs) {
    const Entity e = spawnWithData(
        R"({"hp": 100, "speed": 2.5, "name": "turret", "armed": true, "offset": [1, 2],
            "skip": [1, 2, 3], "nothing": null, "nested": {"a": 1}})");
    ASSERT_TRUE(e.isValid());
    using Kind = DataComponentProcessor::Kind;
    struct Expect {
        const char* name;
        Kind kind;
    };
    const Expect expected[] = {{"hp", Kind::Number}, {"speed", Kind::Number}, {"name", Kind::Text},
                               {"armed", Kind::Bool}, {"offset", Kind::Vec2}};
    for (const Expect& x : expected) {
        const DataComponentProcessor::Value* value = processor->findValue(e, x.name);
        ASSERT_NE(value, nullptr) << x.name;
        EXPECT_EQ(value->getKind(), x.kind) << x.name;
    }
    // Three numbers are not a pair, and null and nested objects have no kind here. They are left
    // out without failing the entity, which the assertion above has already shown to be valid.
    for (const char* skipped : {"skip", "nothing", "nested"}) {
        EXPECT_EQ(processor->findValue(e, skipped), nullptr) << skipped;
    }
    // Whole and fractional numbers share one kind, so hp reads back through both getFloat and
    // getInt.
    EXPECT_EQ(processor->getFloat(e, "hp", 0.0f), 100.0f);
    EXPECT_EQ(processor->getInt(e, "hp", 0), 100);
    EXPECT_FLOAT_EQ(processor->getFloat(e, "speed", 0.0f), 2.5f);
    EXPECT_STREQ(processor->getString(e, "name"), "turret");
    EXPECT_TRUE(processor->getBool(e, "armed", false));
    EXPECT_EQ(processor->getVec2(e, "offset", 0.0f, 0.0f), glm::vec2(1.0f, 2.0f));
}

TEST_F(DataComponentTest, GettersNeverConvertBetweenKinds) {
    const Entity e = spawnWithData(R"({"hp": 1, "armed": true, "name": "x", "offset": [3, 4]})");
    // Has no record at all, yet gets the same answers as a missing name or a wrong kind.
    const Entity bare = world.spawn();
    EXPECT_TRUE(processor->getBool(e, "hp", true));          // a number is not a bool
    EXPECT_EQ(processor->getInt(e, "armed", -5), -5);         // nor a bool a number
    EXPECT_EQ(processor->getFloat(e, "name", 7.0f), 7.0f);
    EXPECT_EQ(processor->getString(e, "offset"), nullptr);
    EXPECT_EQ(processor->getVec2(e, "hp", 8.0f, 9.0f), glm::vec2(8.0f, 9.0f));
    EXPECT_EQ(processor->getVec2(e, "missing", 8.0f, 9.0f), glm::vec2(8.0f, 9.0f));
    EXPECT_EQ(processor->getInt(bare, "hp", 3), 3);
    EXPECT_EQ(processor->getString(bare, "name"), nullptr);
}

TEST_F(DataComponentTest, IntegersTruncateTowardZeroAndSaturateOutsideTheRange) {
    const Entity e = world.spawn();
    // Rounding down would turn -2.9 into -3; truncation gives -2.
    const std::pair<float, std::int32_t> cases[] = {{2.9f, 2}, {-2.9f, -2}, {0.5f, 0}, {16777216.0f, 16777216}};
    for (const auto& [stored, read] : cases) {
        processor->setFloat(e, "n", stored);
        EXPECT_EQ(processor->getInt(e, "n", 99), read) << stored;
    }
    // 2147483648 is one more than INT32_MAX, while -2147483648 is INT32_MIN itself and still fits.
    // Casting an out-of-range float or a NaN to an integer is undefined in C++, so the range has
    // to be settled before any cast. NaN reads as 0 and not as the fallback 99, because a number
    // is stored.
    const std::pair<float, std::int32_t> outside[] = {{1e10f, INT32_MAX},
                                                       {2147483648.0f, INT32_MAX},
                                                       {-2147483648.0f, INT32_MIN},
                                                       {-1e10f, INT32_MIN},
                                                       {std::numeric_limits<float>::infinity(), INT32_MAX},
                                                       {-std::numeric_limits<float>::infinity(), INT32_MIN},
                                                       {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& [stored, read] : outside) {
        processor->setFloat(e, "n", stored);
        EXPECT_EQ(processor->getInt(e, "n", 99), read) << stored;
    }
    // Stored through a float: above 2^24 an odd integer does not come back.
    processor->setInt(e, "n", 16777217);
    // 16777217 lies halfway between the floats 16777216 and 16777218 and rounds to the even one.
    EXPECT_EQ(processor->getInt(e, "n", 0), 16777216);
}

// A pointer from findValue survives a change of kind: text, then bool, then number all land in the
// same Value.
TEST_F(DataComponentTest, RewritingANameReplacesItsValueInPlace) {
    const Entity e = spawnWithData(R"({"name": "turret"})");
    DataComponentProcessor::Value* before = processor->findValue(e, "name");
    processor->setBool(e, "name", true);
    EXPECT_EQ(processor->findValue(e, "name"), before);
    EXPECT_EQ(processor->getString(e, "name"), nullptr);
    EXPECT_TRUE(processor->getBool(e, "name", false));
    processor->setInt(e, "name", 4);
    EXPECT_EQ(processor->findValue(e, "name"), before);
    EXPECT_EQ(processor->getInt(e, "name", 0), 4);
}

// Both structs begin with an int named ore, so a matching first member is not enough to read an
// object back; the requested type must be the stored one.
TEST_F(DataComponentTest, ObjectsReadBackOnlyAsTheirOwnType) {
    struct MiningData {
        int ore = 0;
        std::vector<int> veins;
    };
    struct OtherData {
        int ore = 0;
    };
    const Entity e = world.spawn();
    processor->setObject(e, "mining_data", MiningData{12, {1, 2}});
    ASSERT_NE(processor->getObject<MiningData>(e, "mining_data"), nullptr);
    EXPECT_EQ(processor->getObject<MiningData>(e, "mining_data")->ore, 12);
    EXPECT_EQ(processor->getObject<OtherData>(e, "mining_data"), nullptr);
    EXPECT_EQ(processor->getObject<int>(e, "mining_data"), nullptr);
    EXPECT_EQ(processor->getObject<MiningData>(e, "other_name"), nullptr);

    // An object replaced by a plain value is gone, and the reverse.
    processor->setFloat(e, "mining_data", 1.0f);
    EXPECT_EQ(processor->getObject<MiningData>(e, "mining_data"), nullptr);
    processor->setObject(e, "mining_data", OtherData{3});
    EXPECT_EQ(processor->getFloat(e, "mining_data", -1.0f), -1.0f);
    EXPECT_EQ(processor->getObject<OtherData>(e, "mining_data")->ore, 3);
}

TEST_F(DataComponentTest, RecordsComeWithTheFirstStoredValueAndGoWithTheEntity) {
    // The loader creates no record for a component whose entries were all skipped, though the
    // entity itself is fine.
    const Entity skippedOnly = spawnWithData(R"({"skip": [1, 2, 3]})");
    ASSERT_TRUE(skippedOnly.isValid());
    EXPECT_FALSE(processor->has(skippedOnly));

    const Entity e = spawnWithData(R"({"name": "turret", "hp": 3})");
    EXPECT_TRUE(processor->has(e));
    world.destroy(e);
    EXPECT_FALSE(processor->has(e));
    EXPECT_EQ(processor->getString(e, "name"), nullptr);
}

// Two elements make a pair, so non-numbers in it are an error and not something to skip like a
// longer array. Data that is not an object fails too. The unchanged count shows that no half-built
// entity stays behind, even with a good hp beside the bad pair.
TEST_F(DataComponentTest, ABadPairFailsTheWholeEntity) {
    const std::int32_t before = world.getEntitiesCount();
    EXPECT_FALSE(spawnWithData(R"({"hp": 3, "offset": ["a", "b"]})").isValid());
    EXPECT_FALSE(spawnWithData(R"([1, 2])").isValid());
    EXPECT_EQ(world.getEntitiesCount(), before);
}

} // namespace
} // namespace zorva
