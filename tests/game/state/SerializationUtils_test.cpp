#include "game/state/SerializationUtils.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include "engine/core/JsonUtils.h"

namespace zorva::utils {
namespace {

TEST(SerializationUtilsTest, IdsAreDecimalTextsOfTheirHash) {
    Json::Value object(Json::objectValue);
    writeId(object, "id", grelt::Id());
    EXPECT_EQ(object["id"].asString(), "2166136261");
    EXPECT_EQ(readId(object["id"]), grelt::Id());
    EXPECT_EQ(readId(Json::Value("not a number")), grelt::Id::fromValue(0));
    EXPECT_EQ(readId(Json::Value(42)), grelt::Id::fromValue(42));
}

TEST(SerializationUtilsTest, SetsAndListsRoundTripAndAMissingKeyEmptiesThem) {
    Json::Value object(Json::objectValue);
    writeIdSet(object, "ids", std::unordered_set<grelt::Id>{grelt::Id("a"), grelt::Id("b")});
    writeIntSet(object, "ints", {3, -1});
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

    const Json::Value empty(Json::objectValue);
    readIdSet(empty, "ids", ids);
    readIntSet(empty, "ints", ints);
    readIntList(empty, "list", list);
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(ints.empty());
    EXPECT_TRUE(list.empty());
}

TEST(SerializationUtilsTest, AValueOfTheWrongTypeThrows) {
    const Json::Value object = grelt::JsonUtils::fromString(
        R"({"text": "x", "number": 3, "mixed": [1, "two"], "big": [4294967296], "flag": "yes"})");
    std::unordered_set<grelt::Id> ids;
    std::vector<std::int32_t> list;
    bool flag = false;
    std::int32_t number = 0;
    EXPECT_THROW(readIdSet(object, "text", ids), JsonFormatError);
    EXPECT_THROW(readIntList(object, "number", list), JsonFormatError);
    EXPECT_THROW(readIntList(object, "mixed", list), std::exception);
    EXPECT_THROW(readIntList(object, "big", list), std::exception);
    EXPECT_THROW(readField(object, "flag", flag), std::exception);
    EXPECT_THROW(readField(object, "text", number), std::exception);
    EXPECT_THROW(readField(Json::Value(Json::arrayValue), "number", number), std::exception);
    readField(object, "absent", number);
    EXPECT_EQ(number, 0);
}

} // namespace
} // namespace zorva::utils
