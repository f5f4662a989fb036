/*
 * Checks how JSON values are read through a wrapper that knows the key path it came from. Look-ups
 * with a name or an index return further wrappers, and a value that does not fit the wanted type
 * raises ConfigError, whose text begins with that path. Both tests compare the whole text, so its
 * wording is part of what they fix.
 */
#include "game/database/ConfigValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/JsonUtils.h"

namespace zorva {
namespace {

// Reads `read` from the value of "v" in the document, or the refusal's text.
template <class Read>
std::string outcome(const char* document, Read read) {
    const Json::Value json = grelt::JsonUtils::fromString(document);
    try {
        // The root has an empty path, so messages start with "v" and not with a separator.
        return read(ConfigValue(json, "")["v"]);
    } catch (const ConfigError& error) {
        return std::string("refused: ") + error.what();
    }
}

TEST(ConfigValue, NumbersReadAsTheJsonLibraryReadsThemWithinRange) {
    // std::to_string writes six decimals, which is why 2.75 is expected as "2.750000".
    const auto asFloat = [](const ConfigValue& v) { return std::to_string(v.asFloat()); };
    const auto asInt = [](const ConfigValue& v) { return std::to_string(v.asInt32()); };
    struct Case {
        const char* document;
        std::string asFloat;
        std::string asInt;
    };
    // A missing value reads like null, as 0, and 2.75 is cut to 2. 3e9 fits a float but is above
    // 2147483647, so just the integer read refuses it; 1e300 is beyond both.
    const Case cases[] = {
        {R"({"v": 2.75})", "2.750000", "2"},
        {R"({"v": -7})", "-7.000000", "-7"},
        {R"({"v": true})", "1.000000", "1"},
        {R"({"v": null})", "0.000000", "0"},
        {R"({})", "0.000000", "0"},
        {R"({"v": 3e9})", "3000000000.000000", "refused: v is 3e+09, out of the range of a 32-bit integer"},
        {R"({"v": 1e300})", "refused: v is 1e+300, out of the range of a float",
         "refused: v is 1e+300, out of the range of a 32-bit integer"},
        {R"({"v": "5"})", "refused: v is a string, not a number", "refused: v is a string, not a number"},
        {R"({"v": [5]})", "refused: v is an array, not a number", "refused: v is an array, not a number"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcome(c.document, asFloat), c.asFloat) << c.document;
        EXPECT_EQ(outcome(c.document, asInt), c.asInt) << c.document;
    }
}

TEST(ConfigValue, LookUpsNameTheWholeKeyOfWhatTheyRefuse) {
    const Json::Value json = grelt::JsonUtils::fromString(R"({"systems": [{"pos": [1, "x"]}, 7], "name": 5})");
    const ConfigValue root(json, "");
    EXPECT_EQ(root["systems"][0]["pos"][1].key(), "systems[0].pos[1]");
    EXPECT_EQ(root["name"].asString(), "5");
    // Looking into something absent gives null again at any depth, so callers need not test each
    // level.
    EXPECT_TRUE(root["absent"]["deeper"][3].isNull());
    // Each read is wrapped in a function so that its exception is raised inside the loop's try.
    // Some are refused at the look-up already: "pos" is asked of the number 7 before any value is
    // read.
    const std::vector<std::pair<std::function<void()>, std::string>> refusals = {
        {[&] { root["systems"][0]["pos"][1].asFloat(); }, "systems[0].pos[1] is a string, not a number"},
        {[&] { root["systems"][1]["pos"]; }, "systems[1] is an integer, not an object with \"pos\""},
        {[&] { root["name"][0]; }, "name is an integer, not an array"},
        {[&] { root["systems"].asString(); }, "systems is an array, not a string"},
        {[&] { root.forEachElement([](const ConfigValue&) {}); }, "the top value is an object, not an array"},
        {[&] { root["systems"].forEachMember([](const std::string&, const ConfigValue&) {}); },
         "systems is an array, not an object"},
    };
    for (const auto& [read, says] : refusals) {
        try {
            read();
            // Reached when nothing was thrown, which would otherwise pass unnoticed.
            ADD_FAILURE() << says << ": not refused";
        } catch (const ConfigError& error) {
            EXPECT_EQ(error.what(), says);
        }
    }
}

} // namespace
} // namespace zorva
