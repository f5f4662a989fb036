#include "engine/resources/JsonFileReader.h"

#include "BundleFixture.h"
#include "engine/resources/DefaultFileSystem.h"
#include "engine/resources/MemoryDataSource.h"

namespace grelt {
namespace {

class JsonFileReaderTest : public testing::BundleFixture {
protected:
    MallocAllocator allocator;
};

TEST_F(JsonFileReaderTest, ReadsAFileAndClosesIt) {
    write("data/configs/physics.json", "// settings\n{ \"gravity\": [0, -9.8, 0] }");
    DefaultFileSystem fs(&allocator);
    const Json::Value v = JsonUtils::fromFile(fs, "data/configs/physics.json");
    ASSERT_TRUE(v.isObject());
    EXPECT_EQ(v["gravity"].size(), 3u);
    EXPECT_EQ(fs.getOpenCount(), 0u);
    EXPECT_EQ(allocator.getAllocatedBytes(), 0u);
}

class JsonFileBad : public JsonFileReaderTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(JsonFileBad, BrokenTruncatedOrMissingGivesNullAndClosesTheFile) {
    write("data/configs/broken.json", GetParam());
    DefaultFileSystem fs(&allocator);
    Json::Value v;
    EXPECT_NO_THROW(v = JsonUtils::fromFile(fs, "data/configs/broken.json"));
    EXPECT_TRUE(v.isNull());
    EXPECT_EQ(fs.getOpenCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, JsonFileBad,
                         ::testing::Values("", "{", "{\"gravity\": [0, -9.8", "not json",
                                           std::string(100000, '{'), std::string("\xFF\xFE\0\0", 4)));

TEST_F(JsonFileReaderTest, MissingAndEscapingPathsGiveNull) {
    std::ofstream(outer / "outside.json") << "{\"secret\": 1}";
    DefaultFileSystem fs(&allocator);
    EXPECT_TRUE(JsonUtils::fromFile(fs, "data/none.json").isNull());
    EXPECT_TRUE(JsonUtils::fromFile(fs, "../outside.json").isNull());
    EXPECT_TRUE(JsonUtils::fromFile(fs, (outer / "outside.json").string()).isNull());
}

TEST(JsonFromSource, ParsesFromTheCurrentPosition) {
    const std::string text = "xx[1, 2]";
    MemoryDataSource source(text.data(), static_cast<std::int32_t>(text.size()));
    ASSERT_TRUE(source.seek(2, ResourceDataSource::Start));
    const Json::Value v = JsonUtils::fromSource(source);
    ASSERT_TRUE(v.isArray());
    EXPECT_EQ(v[1].asInt(), 2);
}

} // namespace
} // namespace grelt
