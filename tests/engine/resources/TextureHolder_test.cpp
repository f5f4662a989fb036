/*
 * Exercises texture loading from the JSON description to the pixels and flags that reach the back
 * end. The first tests call the static helpers directly and scan the sample data on disk. The next
 * group writes descriptions and images into the fixture's files, loads them through the resource
 * manager and inspects what a recording back end received. The last group builds its own resource
 * and render managers over a bundle to see when the low quality image replaces the normal one.
 */
#include "engine/resources/TextureHolder.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <json/reader.h>
#include <json/value.h>

#include "engine/platform/Platform.h"
#include "engine/resources/DefaultFileSystem.h"
#include "tests/engine/resources/BundleFixture.h"
#include "tests/engine/resources/ImageTestFiles.h"
#include "tests/engine/resources/RenderResourceFixture.h"

namespace grelt {
namespace {

Json::Value parse(const std::string& text) {
    Json::Value value;
    Json::Reader().parse(text, value);
    return value;
}

TEST(TextureHolderTest, FlagsFromFilteringAndWrapMode) {
    struct Case {
        const char* description;
        TextureFlags flags;
    };
    // The low three bits hold the filtering and the bits above them the wrap mode. NEAREST is 1,
    // BILINEAR 2, TRILINEAR 3, and no filtering at all gives 4; no wrap mode gives 0x08, CLAMP
    // 0x10, and MIRROR adds nothing. So TRILINEAR with CLAMP is 0x03 + 0x10 = 0x13, while the
    // unknown word CUBIC leaves just the 0x08.
    const Case cases[] = {
        {R"({"path": "a.png"})", 0x0C},
        {R"({"path": "a.png", "filtering": "NEAREST"})", 0x09},
        {R"({"path": "a.png", "filtering": "TRILINEAR", "wrap_mode": "CLAMP"})", 0x13},
        {R"({"path": "a.png", "filtering": "CUBIC"})", 0x08},
        {R"({"path": "a.png", "filtering": "BILINEAR", "wrap_mode": "MIRROR"})", 0x02},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextureHolder::computeFlags(parse(c.description)), c.flags) << c.description;
    }
}

// A filtering word outside the four gives filtering value 0, and the Metal
// back end then makes that texture's sampler with whatever filters the
// sampler made before it left behind: nearest or linear by the order in
// which the loader threads happened to finish, so the speed dust showed as
// flat squares in some runs and as soft glows in others. The sample data
// names one of the four everywhere.
TEST(TextureHolderTest, EverySampleTextureNamesAFilteringTheEngineKnows) {
    namespace fs = std::filesystem;
    int descriptions = 0;
    std::string unknown;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::path(GRELT_SOURCE_DIR) / "data")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".texture") continue;
        ++descriptions;
        std::ifstream file(entry.path());
        std::ostringstream text;
        text << file.rdbuf();
        const Json::Value description = parse(text.str());
        // A description without a filtering entry passes, since computeFlags gives it a nonzero
        // default. Offenders are gathered into one string so that a single failure names them all.
        if ((TextureHolder::computeFlags(description) & TextureFlag::FILTER_MASK) == 0) {
            const Json::Value& filtering = description["filtering"];
            unknown += fs::relative(entry.path(), GRELT_SOURCE_DIR).string() + ": " +
                       (filtering.isString() ? filtering.asString() : std::string("not a word")) + "\n";
        }
    }
    // Without this floor a scan that matched no descriptions would leave the list empty and pass.
    EXPECT_GT(descriptions, 100) << "the sample data's texture descriptions were found";
    EXPECT_EQ(unknown, "") << "filtering that leaves the sampler to chance";
}

TEST(TextureHolderTest, LowQualityVariantNames) {
    // The suffix goes in before the last dot, so dots in folder names or earlier in the file name
    // stay put. A path without an extension has no variant and gives an empty string.
    EXPECT_EQ(TextureHolder::lowQualityVariant("data/ui/main.png"), "data/ui/main_lq.png");
    EXPECT_EQ(TextureHolder::lowQualityVariant("data/a.b/main.tar.png"), "data/a.b/main.tar_lq.png");
    EXPECT_EQ(TextureHolder::lowQualityVariant("data/noext"), "");
}

class TextureHolderLoadTest : public test::RenderResourceFixture {};

TEST_F(TextureHolderLoadTest, UploadsRgbaWithItsFlagsAndUnloadsCleanly) {
    files->write("data/t.texture", R"({"path": "data/t.png", "filtering": "NEAREST", "wrap_mode": "CLAMP"})");
    files->write("data/t.png", test::pngFile(4, 2, 3, {9, 8, 7}));
    ASSERT_TRUE(load({"data/t.texture"}));
    const Texture* texture = get<Texture>("data/t.texture");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 4u);
    EXPECT_EQ(texture->height, 2u);
    ASSERT_EQ(backend->textures.count(texture->handle), 1u);
    EXPECT_EQ(backend->textures[texture->handle].format, PixelFormat::RGBA) << "forced on METAL";
    // 0x11 is NEAREST (0x01) plus CLAMP (0x10), so the flags of the description arrive unchanged.
    EXPECT_EQ(backend->textureFlags[texture->handle], 0x11u);
    EXPECT_EQ(liveObjects(), 1u);
    ASSERT_TRUE(resources.unloadPackage({"data/t.texture"}));
    // The earlier pointer must not be read after the unload, so the texture is looked up anew.
    EXPECT_EQ(get<Texture>("data/t.texture"), nullptr);
    EXPECT_EQ(liveObjects(), 0u);
}

TEST_F(TextureHolderLoadTest, FilteringBetweenLevelsArrivesWithTheWholeMipChain) {
    struct Case {
        const char* filtering;
        std::size_t levels;
    };
    // Each level halves both sides, rounding down but not below 1: 8x5, 4x2, 2x1, 1x1 makes four
    // levels, the last with one pixel. Without filtering between levels only the 8x5 base is
    // uploaded, hence the 40 pixels below.
    for (const Case c : {Case{"TRILINEAR", 4}, Case{"ANISOTROPIC", 4}, Case{"BILINEAR", 1}, Case{"NEAREST", 1}}) {
        SCOPED_TRACE(c.filtering);
        files->write("data/t.texture", std::string(R"({"path": "data/t.png", "filtering": ")") + c.filtering + "\"}");
        files->write("data/t.png", test::pngFile(8, 5, 4, {9, 8, 7, 255}));
        ASSERT_TRUE(load({"data/t.texture"}));
        const Texture* texture = get<Texture>("data/t.texture");
        ASSERT_NE(texture, nullptr);
        const PixelData& uploaded = backend->textures[texture->handle];
        ASSERT_EQ(uploaded.levels.size(), c.levels);
        EXPECT_EQ(uploaded.levels.back().width * uploaded.levels.back().height, c.levels == 1 ? 40u : 1u);
        // A flat image stays flat down the chain.
        EXPECT_EQ(uploaded.levels.back().bytes[0], 9);
        EXPECT_EQ(uploaded.levels.back().bytes[3], 255);
        // Every round reuses the same path, so the texture has to go before the next one; a load
        // of a resource still held would only add a reference and keep the old pixels.
        ASSERT_TRUE(resources.unloadPackage({"data/t.texture"}));
    }
}

TEST_F(TextureHolderLoadTest, OnGlRgbImagesStayRgb) {
    // The holder chooses the pixel format by the back end's id, so this has to be set before the
    // load.
    backend->id = RenderBackendID::GL;
    files->write("data/t.texture", R"({"path": "data/t.png"})");
    files->write("data/t.png", test::pngFile(2, 2, 3, {9, 8, 7}));
    ASSERT_TRUE(load({"data/t.texture"}));
    const Texture* texture = get<Texture>("data/t.texture");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(backend->textures[texture->handle].format, PixelFormat::RGB);
}

// Each bad file fails for a different reason: JSON that stops midway, no image path, an absent
// image, a one-channel PNG, bytes that are no PNG, and a KTX file cut to 100 bytes. The load as a
// whole still succeeds.
TEST_F(TextureHolderLoadTest, BadDescriptionsAndImagesLeaveTheTextureUnloaded) {
    files->write("data/broken.texture", "{\"path\": ");
    files->write("data/nopath.texture", R"({"filtering": "NEAREST"})");
    files->write("data/missing.texture", R"({"path": "data/none.png"})");
    files->write("data/grey.texture", R"({"path": "data/grey.png"})");
    files->write("data/grey.png", test::pngFile(2, 2, 1, {7}));
    files->write("data/garbage.texture", R"({"path": "data/garbage.png"})");
    files->write("data/garbage.png", "GIF89a but not really");
    files->write("data/cut.texture", R"({"path": "data/cut.ktx"})");
    files->write("data/cut.ktx", test::ktxFile(16, 16, 4).substr(0, 100));
    files->write("data/ok.texture", R"({"path": "data/ok.png"})");
    files->write("data/ok.png", test::pngFile(2, 2, 4, {1, 2, 3, 4}));
    const std::vector<std::string> paths = {"data/broken.texture", "data/nopath.texture", "data/missing.texture",
                                            "data/grey.texture",   "data/garbage.texture", "data/cut.texture",
                                            "data/ok.texture"};
    ASSERT_TRUE(load(paths));
    // Stops before the last path, which is the good one; ok.texture has to stay at the end of the
    // list.
    for (std::size_t i = 0; i + 1 < paths.size(); ++i) {
        EXPECT_EQ(get<Texture>(paths[i]), nullptr) << paths[i];
        EXPECT_FALSE(resources.isLoaded(Id(paths[i]))) << paths[i];
    }
    EXPECT_NE(get<Texture>("data/ok.texture"), nullptr) << "one bad file fails only itself";
    // The one live object belongs to ok.texture, so the failed ones left nothing behind in the
    // back end.
    EXPECT_EQ(liveObjects(), 1u);
}

class TextureHolderBundleTest : public testing::BundleFixture {
protected:
    void SetUp() override {
        BundleFixture::SetUp();
        render.setBackendFactory({[this](const EngineInitParams&) {
                                      // The render manager takes ownership of the back end, so a
                                      // plain pointer is kept first for the tests to look through.
                                      auto made = std::make_unique<test::LiveBackend>();
                                      backend = made.get();
                                      return made;
                                  },
                                  [] { return std::make_unique<test::RecordingSharedState>(); }, false});
        render.initialize(EngineInitParams{});
        resources.initialize();
        resources.setLoaderThreadCount(1);
        registerRenderResourceHolders(resources, render);
        write("data/main.texture", R"({"path": "data/main.png"})");
        write("data/main.png", test::pngFile(4, 4, 3, {255, 0, 0}));
    }
    void TearDown() override {
        // Textures are released through the render manager's back end, so resources must shut down
        // first. Member destruction would run the other way round, as render is declared last.
        resources.shutdown();
        render.shutdown();
        BundleFixture::TearDown();
    }
    // The flag and any variant file must be in place before this call, because it performs the
    // load. The reference points into the back end's own map and is good only while that entry
    // exists.
    const PixelData& loadedPixels() {
        // The ASSERT macros need a function returning void, so failures here are recorded and the
        // code runs on; hence the null check on the texture below.
        EXPECT_TRUE(resources.loadPackageAsync({"data/main.texture"}) && resources.flushLoading());
        const auto* texture = static_cast<const Texture*>(resources.getResource(Id("data/main.texture")));
        EXPECT_NE(texture, nullptr);
        return backend->textures.at(texture ? texture->handle : 0);
    }

    ResourceManager resources;
    RenderManager render;
    test::LiveBackend* backend = nullptr;
};

TEST_F(TextureHolderBundleTest, LowQualityPrefersTheVariantWhenTheBundleHasIt) {
    // The variant differs in size and colour, 2x2 blue against 4x4 red, so the width and the blue
    // byte both tell which image was loaded.
    write("data/main_lq.png", test::pngFile(2, 2, 3, {0, 0, 255}));
    resources.setUseLowQualityTextures(true);
    const PixelData& pixels = loadedPixels();
    EXPECT_EQ(pixels.levels[0].width, 2u);
    EXPECT_EQ(pixels.levels[0].bytes[2], 255);
}

TEST_F(TextureHolderBundleTest, LowQualityFallsBackToTheImage) {
    resources.setUseLowQualityTextures(true);
    const PixelData& pixels = loadedPixels();
    EXPECT_EQ(pixels.levels[0].width, 4u);
    EXPECT_EQ(pixels.levels[0].bytes[0], 255);
}

TEST_F(TextureHolderBundleTest, WithoutTheFlagTheVariantIsIgnored) {
    write("data/main_lq.png", test::pngFile(2, 2, 3, {0, 0, 255}));
    EXPECT_EQ(loadedPixels().levels[0].width, 4u);
}

} // namespace
} // namespace grelt
