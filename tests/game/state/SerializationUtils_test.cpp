/*
 * Checks how values of a saved game go to JSON and back: Ids as decimal text, sets and lists of
 * numbers, and single fields. The first two tests write into an object and read it again; the last
 * one parses broken input, runs one reader per case and compares what it prints to stderr with an
 * exact line. Targets are filled beforehand, so a reader that leaves its target alone can be told
 * from one that empties or overwrites it.
 */
#include "game/state/SerializationUtils.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include <functional>
#include <limits>
#include <string>

#include "engine/core/JsonUtils.h"

namespace zorva::utils {
namespace {

TEST(SerializationUtilsTest, IdsAreDecimalTextsOfTheirHash) {
    Json::Value object(Json::objectValue);
    writeId(object, "id", grelt::Id());
    EXPECT_EQ(object["id"].asString(), "2166136261");
    EXPECT_EQ(readId(object["id"]), grelt::Id());
    // Text that is no number gives the Id of value 0, which differs from a default Id, whose value
    // is 2166136261.
    EXPECT_EQ(readId(Json::Value("not a number")), grelt::Id::fromValue(0));
    EXPECT_EQ(readId(Json::Value(42)), grelt::Id::fromValue(42));
}

TEST(SerializationUtilsTest, SetsAndListsRoundTripAndAMissingKeyEmptiesThem) {
    Json::Value object(Json::objectValue);
    writeIdSet(object, "ids", std::unordered_set<grelt::Id>{grelt::Id("a"), grelt::Id("b")});
    writeIntSet(object, "ints", {3, -1});
    // The repeated 5 shows that a list keeps duplicates and order, which a set cannot.
    writeIntList(object, "list", {5, 5, 2});

    std::unordered_set<grelt::Id> ids{grelt::Id("stale")};
    std::unordered_set<std::int32_t> ints{99};
    std::vector<std::int32_t> list{99};
    readIdSet(object, "ids", ids);
    readIntSet(object, "ints", ints);
    readIntList(object, "list", list);
    EXPECT_EQ(ids, (std::unordered_set<grelt::Id>{grelt::Id("a"), grelt::Id("b")}));
    EXPECT_EQ(ints, (std::unordered_set<std::int32_t>{3, -1}));
    EXPECT_EQ(list, (std::vector<std::int32_t>{5, 5, 2}));

    // The targets still hold the values read above, so finding them empty proves that a missing
    // key clears them.
    const Json::Value empty(Json::objectValue);
    readIdSet(empty, "ids", ids);
    readIntSet(empty, "ints", ints);
    readIntList(empty, "list", list);
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(ints.empty());
    EXPECT_TRUE(list.empty());
}

TEST(SerializationUtilsTest, AValueOfTheWrongTypeCostsOnlyItselfWithOneLine) {
    const Json::Value object = grelt::JsonUtils::fromString(
        R"({"text": "x", "number": 3, "mixed": [1, "two", [3]], "big": [4294967296, -4294967296], "flag": "yes",
            "huge": 1.5e19, "real": 1e39})");
    std::unordered_set<grelt::Id> ids{grelt::Id("stale")};
    std::vector<std::int32_t> list{99};
    bool flag = true;
    std::int32_t number = 7;
    std::int64_t wide = 5;
    float real = 0.5f;
    grelt::Id id("kept");
    struct Case {
        std::function<void()> read;
        std::string line;
    };
    // Cases run in order on shared targets captured by reference: "number" empties list, "mixed"
    // leaves its one number, and "big" then replaces that.
    const Case cases[] = {
        {[&] { readIdSet(object, "text", ids); }, "text \"x\" is not a list; it is read as empty"},
        {[&] { readIntList(object, "number", list); }, "number 3 is not a list; it is read as empty"},
        {[&] { readIntList(object, "mixed", list); }, "mixed: 2 entries that are no numbers are left out"},
        {[&] { readIntList(object, "big", list); }, "big: 2 entries beyond 32 bits are held to their ends"},
        {[&] { readField(object, "flag", flag); }, "flag \"yes\" is neither true nor false; true is kept"},
        {[&] { readField(object, "text", number); }, "text \"x\" is not a number; 7 is kept"},
        {[&] { readField(object, "huge", wide); }, "huge 1.5e+19 is above 9223372036854775807; 9223372036854775807 is kept"},
        {[&] { readField(object, "real", real); }, "real 1e+39 is above 3.40282e+38; 3.40282e+38 is kept"},
        {[&] { readField(object, "mixed", id); }, "mixed [1,\"two\",[3]] is not an Id; " + grelt::Id("kept").toString() + " is kept"},
        {[&] { readField(object, "absent", number); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ::testing::internal::CaptureStderr();
        c.read();
        // An empty line means the read must print nothing, as for an absent key.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line.empty() ? "" : "zorva: saved game: " + c.line + "\n");
    }
    EXPECT_TRUE(ids.empty());
    // Left by the "big" case: 4294967296 and -4294967296 are held to the two ends of 32 bits.
    EXPECT_EQ(list, (std::vector<std::int32_t>{2147483647, -2147483647 - 1}));
    EXPECT_TRUE(flag);
    EXPECT_EQ(number, 7);
    // 1.5e19 passes the 64-bit top of about 9.22e18, so the field takes that top and loses its 5.
    EXPECT_EQ(wide, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(real, std::numeric_limits<float>::max());
    EXPECT_EQ(id, grelt::Id("kept"));
    // A record of the wrong type is its reader's to answer for.
    EXPECT_THROW(readField(Json::Value(Json::arrayValue), "number", number), std::exception);
}

} // namespace
} // namespace zorva::utils
