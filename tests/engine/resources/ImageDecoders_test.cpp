#include "engine/resources/ImageDecoders.h"

#include <gtest/gtest.h>

#include "engine/resources/MemoryDataSource.h"
#include "engine/resources/MemoryFileSystem.h"
#include "tests/engine/resources/ImageTestFiles.h"

namespace grelt {
namespace {

MemoryDataSource sourceOf(const std::string& bytes) {
    return MemoryDataSource(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

TEST(ImageDecodersTest, SevenLevelKtxGivesSevenHalvingLevels) {
    const std::string file = test::ktxFile(64, 64, 7);
    auto source = sourceOf(file);
    auto image = decodeKtx(source);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format, PixelFormat::COMPRESSED);
    EXPECT_EQ(image->glInternalFormat, 0x8C00u);
    EXPECT_EQ(image->glBaseInternalFormat, 0x1907u);
    ASSERT_EQ(image->levels.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(image->levels[i].width, 64u >> i);
        EXPECT_EQ(image->levels[i].height, 64u >> i);
        ASSERT_FALSE(image->levels[i].bytes.empty());
        EXPECT_EQ(image->levels[i].bytes[0], i + 1);
    }
    EXPECT_EQ(image->levels[6].width, 1u);
    EXPECT_EQ(image->levels[0].bytes.size(), 64u * 64u / 2u);
}

TEST(ImageDecodersTest, KtxOutsideTheAcceptedShapeGivesNoImage) {
    struct Case {
        const char* what;
        std::string file;
    };
    std::string badEndianness = test::ktxFile(8, 8, 1);
    badEndianness[12] = 0x04;
    const Case cases[] = {
        {"base format not GL_RGB", test::ktxFile(8, 8, 1, 0x1908)},
        {"six faces", test::ktxFile(8, 8, 1, 0x1907, 6)},
        {"no levels", test::ktxFile(8, 8, 0)},
        {"forty levels", test::ktxFile(8, 8, 40)},
        {"key-value data past the end", test::ktxFile(8, 8, 1, 0x1907, 1, 0) + ""},
        {"endianness", badEndianness},
        {"not KTX", "PNG and then some more bytes to pass the header size of sixty-four bytes ........."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = c.file;
        if (std::string(c.what) == "key-value data past the end") {
            file[60] = '\x7F';
            file[61] = '\x7F';
        }
        auto source = sourceOf(file);
        EXPECT_EQ(decodeKtx(source), nullptr);
    }
}

TEST(ImageDecodersTest, TruncatedKtxNeverGivesShortLevels) {
    const std::string file = test::ktxFile(16, 16, 5);
    for (std::size_t length = 0; length < file.size(); ++length) {
        const std::string cut = file.substr(0, length);
        auto source = sourceOf(cut);
        EXPECT_EQ(decodeKtx(source), nullptr) << length;
    }
}

TEST(ImageDecodersTest, RgbPngBecomesOpaqueRgbaWhenForced) {
    const std::string file = test::pngFile(3, 2, 3, {10, 20, 30});
    auto forced = sourceOf(file);
    auto rgba = decodeStbImage(forced, true);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->format, PixelFormat::RGBA);
    ASSERT_EQ(rgba->levels.size(), 1u);
    EXPECT_EQ(rgba->levels[0].width, 3u);
    EXPECT_EQ(rgba->levels[0].height, 2u);
    EXPECT_EQ(rgba->levels[0].bytes, (std::vector<std::uint8_t>{10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255,
                                                                10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255}));
    auto plain = sourceOf(file);
    auto rgb = decodeStbImage(plain, false);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->format, PixelFormat::RGB);
    EXPECT_EQ(rgb->levels[0].bytes.size(), 18u);
}

TEST(ImageDecodersTest, GreyImagesAndUnknownBytesAreRefused) {
    for (int channels : {1, 2}) {
        const std::string file = test::pngFile(4, 4, channels, {90, 200});
        auto forced = sourceOf(file);
        EXPECT_EQ(decodeStbImage(forced, true), nullptr) << channels;
    }
    const std::string text = "this is not an image of any kind";
    auto source = sourceOf(text);
    EXPECT_EQ(decodeStbImage(source, true), nullptr);
    const std::string png = test::pngFile(8, 8, 4, {1, 2, 3, 4});
    for (std::size_t length : {std::size_t{0}, std::size_t{8}, std::size_t{40}, png.size() - 12}) {
        const std::string cut = png.substr(0, length);
        auto truncated = sourceOf(cut);
        EXPECT_EQ(decodeStbImage(truncated, true), nullptr) << length;
    }
}

TEST(ImageDecodersTest, WebpKeepsRgbOnlyWhenNotForcedAndOpaque) {
    const std::string opaque = test::webpFile(4, 4, false);
    auto forced = sourceOf(opaque);
    auto rgba = decodeWebp(forced, true);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->format, PixelFormat::RGBA);
    EXPECT_EQ(rgba->levels[0].bytes.size(), 64u);
    EXPECT_EQ(rgba->levels[0].bytes[3], 255);
    auto plain = sourceOf(opaque);
    auto rgb = decodeWebp(plain, false);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->format, PixelFormat::RGB);
    EXPECT_EQ((std::vector<std::uint8_t>(rgb->levels[0].bytes.begin(), rgb->levels[0].bytes.begin() + 3)),
              (std::vector<std::uint8_t>{200, 100, 50}));
    const std::string withAlpha = test::webpFile(4, 4, true);
    auto alpha = sourceOf(withAlpha);
    auto decoded = decodeWebp(alpha, false);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->format, PixelFormat::RGBA);
    EXPECT_EQ(decoded->levels[0].bytes[3], 128);
    const std::string cut = opaque.substr(0, opaque.size() / 2);
    auto truncated = sourceOf(cut);
    EXPECT_EQ(decodeWebp(truncated, true), nullptr);
}

TEST(ImageDecodersTest, DecodeImagePicksTheDecoderBySuffix) {
    MemoryFileSystem files;
    files.write("data/a.webp", test::webpFile(2, 2, false));
    files.write("data/a.ktx", test::ktxFile(8, 8, 2));
    files.write("data/a.png", test::pngFile(2, 2, 3, {1, 2, 3}));
    files.write("data/png.ktx", test::pngFile(2, 2, 3, {1, 2, 3}));
    EXPECT_EQ(decodeImage(files, "data/a.webp", false)->format, PixelFormat::RGB);
    EXPECT_EQ(decodeImage(files, "data/a.ktx", true)->format, PixelFormat::COMPRESSED);
    EXPECT_EQ(decodeImage(files, "data/a.png", true)->format, PixelFormat::RGBA);
    EXPECT_EQ(decodeImage(files, "data/png.ktx", true), nullptr);
    EXPECT_EQ(decodeImage(files, "data/missing.png", true), nullptr);

    const std::string description = R"({"path": "data/a.png", "filtering": "NEAREST"})";
    auto source = sourceOf(description);
    auto image = loadTextureImage(files, source);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format, PixelFormat::RGBA);
    const std::string noPath = R"({"filtering": "NEAREST"})";
    auto empty = sourceOf(noPath);
    EXPECT_EQ(loadTextureImage(files, empty), nullptr);
}

} // namespace
} // namespace grelt
