/*
 * Checks how JSON text becomes gravity and a table of collision groups with 16-bit group and mask
 * values. Most tests go through the parse helper and look groups up by name, while the last one
 * reads the text through a small in-memory file system. Bad input at any level, from the whole
 * text down to one array element, falls back to zeros or an empty table instead of failing.
 */
#include "engine/physics/PhysicsSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/core/JsonUtils.h"
#include "engine/resources/MemoryDataSource.h"
#include "engine/resources/ResourceFileSystem.h"

namespace grelt {
namespace {

PhysicsSettings parse(const char* text) { return PhysicsSettings::fromJson(JsonUtils::fromString(text)); }

// The assertion on a missing group leaves only this helper, before the null entry is read; the
// calling test carries on. Values compare as signed, so the top bit shows up as -32768.
void expectGroup(const PhysicsSettings& settings, const char* name, int group, int mask) {
    const CollisionGroup* entry = settings.findCollisionGroup(Id(name));
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(entry->group, group) << name;
    EXPECT_EQ(entry->mask, mask) << name;
}

TEST(PhysicsSettings, GroupBitsFollowTheByteOrderOfTheNames) {
    const PhysicsSettings settings = parse(R"({"collisionGroups": {"ship": ["asteroid"], "asteroid": ["ship"]}})");
    // The JSON lists "ship" first, yet "asteroid" sorts first and takes bit 1. Its mask is 2
    // because it lists "ship".
    expectGroup(settings, "asteroid", 1, 2);
    expectGroup(settings, "ship", 2, 1);
    EXPECT_EQ(settings.collisionGroups.size(), 2u);
}

TEST(PhysicsSettings, MasksCombineListedGroupsAndIgnoreUnknownNames) {
    const PhysicsSettings settings = parse(R"({"collisionGroups": {
        "a": ["b"], "b": ["a", "b"], "c": [], "d": ["ghost", "a", 7, "c"], "E": "a"}})");
    expectGroup(settings, "E", 1, 0);  // uppercase sorts first; a non-array lists nothing
    expectGroup(settings, "a", 2, 4);
    expectGroup(settings, "b", 4, 6);
    expectGroup(settings, "c", 8, 0);
    // "ghost" is no defined group and 7 is no name, so only "a" (2) and "c" (8) add to the mask.
    expectGroup(settings, "d", 16, 2 | 8);
    EXPECT_EQ(settings.findCollisionGroup(Id("ghost")), nullptr);
    EXPECT_EQ(settings.findCollisionGroup(Id()), nullptr);
}

TEST(PhysicsSettings, OnlySixteenGroupsGetABit) {
    std::string text = R"({"collisionGroups": {)";
    for (int i = 0; i < 20; ++i) {
        // Builds the names "ga" to "gt", each listing only "gp", which is at index 15.
        text += (i ? ", " : "") + std::string("\"g") + static_cast<char>('a' + i) + "\": [\"gp\"]";
    }
    text += "}}";
    const PhysicsSettings settings = parse(text.c_str());
    EXPECT_EQ(settings.collisionGroups.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        const std::string name = std::string("g") + static_cast<char>('a' + i);
        const CollisionGroup* entry = settings.findCollisionGroup(Id(name));
        ASSERT_NE(entry, nullptr);
        // Indexes 0 to 14 give 1 to 16384, and index 15 gives 0x8000, which is -32768 as a signed
        // 16-bit value. Later groups stay in the table with no bit of their own, but their masks
        // still work.
        const int expected = i < 15 ? (1 << i) : (i == 15 ? -32768 : 0);
        EXPECT_EQ(entry->group, expected) << name;
        EXPECT_EQ(entry->mask, -32768) << name;  // "gp" is the sixteenth name
    }
}

TEST(PhysicsSettings, GravityAndFallbacks) {
    EXPECT_EQ(parse(R"({"gravity": [0, -9.81, 2]})").gravity, glm::vec3(0.0f, -9.81f, 2.0f));
    const char* fallbacks[] = {"", "not json", "[]", R"({"gravity": 5})", R"({"collisionGroups": []})"};
    for (const char* text : fallbacks) {
        const PhysicsSettings settings = parse(text);
        EXPECT_EQ(settings.gravity, glm::vec3(0.0f)) << text;
        EXPECT_TRUE(settings.collisionGroups.empty()) << text;
    }
    // Each component falls back alone: 1 is kept, the string gives 0 and the absent third element
    // gives 0.
    EXPECT_EQ(parse(R"({"gravity": [1, "x"]})").gravity, glm::vec3(1.0f, 0.0f, 0.0f));
}

// A file system with one file in memory.
class OneFileSystem final : public ResourceFileSystem {
public:
    OneFileSystem(std::string path, std::string text) : path_(std::move(path)), text_(std::move(text)) {}
    ResourceDataSource* open(std::string_view path) override {
        if (path != path_) {
            return nullptr;
        }
        return new MemoryDataSource(text_.data(), static_cast<std::int32_t>(text_.size()));
    }
    // Every source comes from new in open, so whoever opens one must hand it back here to have it
    // freed.
    void close(ResourceDataSource* source) override { delete source; }

private:
    std::string path_;
    std::string text_;
};

TEST(PhysicsSettings, ReadFileUsesTheFileSystemAndFallsBackWhenTheFileIsMissing) {
    OneFileSystem files("data/configs/physics.json", R"({"gravity": [0, -1, 0], "collisionGroups": {"x": ["x"]}})");
    const PhysicsSettings read = PhysicsSettings::readFile(files, "data/configs/physics.json");
    EXPECT_EQ(read.gravity, glm::vec3(0.0f, -1.0f, 0.0f));
    expectGroup(read, "x", 1, 1);
    // The path differs from the one stored, so open returns null and the settings keep their
    // defaults.
    const PhysicsSettings missing = PhysicsSettings::readFile(files, "data/configs/other.json");
    EXPECT_EQ(missing.gravity, glm::vec3(0.0f));
    EXPECT_TRUE(missing.collisionGroups.empty());
}

}  // namespace
}  // namespace grelt
