/*
 * Checks how JSON files are read into values, through a file system and from an already open
 * source. The file tests write real files with the fixture, read them back by path and compare the
 * value, the reason string and the number of sources still open. Refused input gives a null value,
 * not an exception. The tests on sources work without files, one with a stub that counts its
 * reads.
 */
#include "engine/resources/JsonFileReader.h"

#include "BundleFixture.h"
#include "engine/resources/DefaultFileSystem.h"
#include "engine/resources/MemoryDataSource.h"

#include <string>
#include <utility>

namespace grelt {
namespace {

class JsonFileReaderTest : public testing::BundleFixture {
protected:
    MallocAllocator allocator;
};

TEST_F(JsonFileReaderTest, ReadsAFileAndClosesIt) {
    // The leading // line is part of the case: strict JSON has no comments, yet this file must
    // parse.
    write("data/configs/physics.json", "// settings\n{ \"gravity\": [0, -9.8, 0] }");
    DefaultFileSystem fs(&allocator);
    const Json::Value v = JsonUtils::fromFile(fs, "data/configs/physics.json");
    ASSERT_TRUE(v.isObject());
    EXPECT_EQ(v["gravity"].size(), 3u);
    // The value is still alive here, so both zeros also mean that it holds neither an open source
    // nor memory of this allocator.
    EXPECT_EQ(fs.getOpenCount(), 0u);
    EXPECT_EQ(allocator.getAllocatedBytes(), 0u);
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class JsonFileBad : public JsonFileReaderTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(JsonFileBad, BrokenTruncatedOrMissingGivesNullAndClosesTheFile) {
    write("data/configs/broken.json", GetParam());
    DefaultFileSystem fs(&allocator);
    Json::Value v;
    EXPECT_NO_THROW(v = JsonUtils::fromFile(fs, "data/configs/broken.json"));
    EXPECT_TRUE(v.isNull());
    EXPECT_EQ(fs.getOpenCount(), 0u);
}

// The long run of braces nests 100000 deep without closing. The last case gives its length of 4
// because the string constructor would otherwise stop at the first zero byte.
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

TEST_F(JsonFileReaderTest, AFileThatIsThereButRefusedSaysWhyNamingIt) {
    write("data/configs/truncated.json", "{\"gravity\": [0, -9.8");
    write("data/configs/empty.json", "");
    DefaultFileSystem fs(&allocator);
    // The truncated text is 20 characters long, so the error is placed at column 21, just past its
    // end.
    const std::pair<const char*, const char*> cases[] = {
        {"data/configs/truncated.json", "data/configs/truncated.json is not JSON: line 1, column 21: "},
        {"data/configs/empty.json", "data/configs/empty.json is empty"},
        // Absent says nothing: the caller knows whether that matters.
        {"data/configs/absent.json", ""},
    };
    for (const auto& [path, says] : cases) {
        // Starting from a non-empty text shows that the call clears the string even when it has
        // nothing to report.
        std::string why = "untouched";
        EXPECT_TRUE(JsonUtils::fromFile(fs, path, &why).isNull()) << path;
        // Only the start is compared, which leaves the parser's own wording free. An empty prefix
        // matches every text, hence the exact check for the absent file.
        EXPECT_EQ(why.rfind(says, 0), 0u) << why;
        if (*says == '\0') {
            EXPECT_EQ(why, "");
        }
    }
    std::string why = "untouched";
    write("data/configs/physics.json", "{}");
    EXPECT_TRUE(JsonUtils::fromFile(fs, "data/configs/physics.json", &why).isObject());
    EXPECT_EQ(why, "");
}

// A source as large as a damaged install could offer: refused by its size,
// never read.
class HugeSource final : public ResourceDataSource {
public:
    std::size_t read(void*, std::size_t) override {
        ++reads;
        return 0;
    }
    // 100 << 20 is 104857600 bytes, above the limit of 33554432, which is 32 << 20.
    std::size_t getSize() const override { return std::size_t{100} << 20; }
    std::int64_t tell() const override { return 0; }
    bool seek(std::int32_t, int) override { return false; }
    int reads = 0;
};

TEST(JsonFromSource, ASourceAboveTheLimitIsRefusedUnread) {
    HugeSource huge;
    std::string why;
    EXPECT_TRUE(JsonUtils::fromSource(huge, &why).isNull());
    EXPECT_EQ(huge.reads, 0);
    EXPECT_EQ(why, "is 104857600 bytes, above the 33554432 a JSON file may have");
}

TEST(JsonFromSource, ParsesFromTheCurrentPosition) {
    const std::string text = "xx[1, 2]";
    MemoryDataSource source(text.data(), static_cast<std::int32_t>(text.size()));
    // Skips the two x characters, which are not JSON; the array starts at offset 2.
    ASSERT_TRUE(source.seek(2, ResourceDataSource::Start));
    const Json::Value v = JsonUtils::fromSource(source);
    ASSERT_TRUE(v.isArray());
    EXPECT_EQ(v[1].asInt(), 2);
}

} // namespace
} // namespace grelt
