/*
 * Feeds the KTX, stb and WebP decoders with complete, cut, mislabelled and oversized files, and
 * checks that each gives either a whole image or null. Small header builders make files that claim
 * huge sizes without holding the pixels, and a counting source shows how far a decoder read before
 * it refused. The last test makes allocations fail one after another, to keep running out of
 * memory apart from a bad file. A source keeps its read position, so a second decode of the same
 * bytes starts from a new source.
 */
#include "engine/resources/ImageDecoders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "engine/resources/MemoryDataSource.h"
#include "engine/resources/MemoryFileSystem.h"
#include "tests/engine/resources/ImageTestFiles.h"
#include "tests/support/AllocationWatch.h"

namespace grelt {
namespace {

// Only a pointer and a length are passed on, so callers keep the bytes in a named string that
// outlives the source.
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
        // Sides halve from 64 through 32, 16, 8, 4 and 2 to 1, which makes seven levels.
        EXPECT_EQ(image->levels[i].width, 64u >> i);
        EXPECT_EQ(image->levels[i].height, 64u >> i);
        ASSERT_FALSE(image->levels[i].bytes.empty());
        // The test file's levels start with the bytes 1 to 7, so a level that was swapped or read
        // from a wrong offset would show here.
        EXPECT_EQ(image->levels[i].bytes[0], i + 1);
    }
    EXPECT_EQ(image->levels[6].width, 1u);
    // The format takes four bits a pixel, so 64 x 64 pixels fill 2048 bytes.
    EXPECT_EQ(image->levels[0].bytes.size(), 64u * 64u / 2u);
}

TEST(ImageDecodersTest, KtxOutsideTheAcceptedShapeGivesNoImage) {
    struct Case {
        const char* what;
        std::string file;
    };
    std::string badEndianness = test::ktxFile(8, 8, 1);
    // The endianness word follows the 12-byte identifier. A changed first byte makes it match
    // neither byte order.
    badEndianness[12] = 0x04;
    std::string etc1 = test::ktxFile(8, 8, 1);
    // Bytes 28 and 29 are the low half of the internal format, lowest byte first, so 0x8D64 is
    // stored as 64 8D.
    etc1[28] = '\x64';  // GL_ETC1_RGB8_OES, 0x8D64
    etc1[29] = '\x8D';
    const Case cases[] = {
        {"base format not GL_RGB", test::ktxFile(8, 8, 1, 0x1908)},
        {"not PVRTC", etc1},
        {"six faces", test::ktxFile(8, 8, 1, 0x1907, 6)},
        {"no levels", test::ktxFile(8, 8, 0)},
        {"forty levels", test::ktxFile(8, 8, 40)},
        {"wider than any back end", test::ktxFile(32768, 1, 1)},
        {"key-value data past the end", test::ktxFile(8, 8, 1, 0x1907, 1, 0) + ""},
        {"endianness", badEndianness},
        {"not KTX", "PNG and then some more bytes to pass the header size of sixty-four bytes ........."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = c.file;
        // This case is patched here, found by its label, so the text must stay the same in both
        // places. The key-value length sits at byte 60; setting its two low bytes to 7F makes it
        // at least 32639, far beyond the end of an 8 x 8 file.
        if (std::string(c.what) == "key-value data past the end") {
            file[60] = '\x7F';
            file[61] = '\x7F';
        }
        auto source = sourceOf(file);
        EXPECT_EQ(decodeKtx(source), nullptr);
    }
}

// The RGBA variants of PVRTC come over GL_RGBA.
TEST(ImageDecodersTest, RgbaPvrtcKtxKeepsItsFormats) {
    std::string file = test::ktxFile(8, 8, 1, 0x1908);
    // Only the low byte changes, turning 0x8C00 into 0x8C02. The test above refuses the same
    // GL_RGBA base over the RGB internal format, so the two fields have to agree.
    file[28] = '\x02';  // GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0x8C02
    auto source = sourceOf(file);
    auto image = decodeKtx(source);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->glInternalFormat, 0x8C02u);
    EXPECT_EQ(image->glBaseInternalFormat, kGlRgba);
}

TEST(ImageDecodersTest, TruncatedKtxNeverGivesShortLevels) {
    const std::string file = test::ktxFile(16, 16, 5);
    // Tries every proper prefix, including cuts that fall between two levels: a chain that lacks
    // its last levels is refused, not shortened.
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
    // Six pixels of four bytes each, with alpha filled in as 255. Without forcing, the same file
    // stays at 3 x 2 x 3 = 18 bytes.
    EXPECT_EQ(rgba->levels[0].bytes, (std::vector<std::uint8_t>{10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255,
                                                                10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255}));
    auto plain = sourceOf(file);
    auto rgb = decodeStbImage(plain, false);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->format, PixelFormat::RGB);
    EXPECT_EQ(rgb->levels[0].bytes.size(), 18u);
}

TEST(ImageDecodersTest, GreyImagesAndUnknownBytesAreRefused) {
    // One channel is grey and two are grey with alpha. Forcing RGBA does not widen them; they are
    // refused.
    for (int channels : {1, 2}) {
        const std::string file = test::pngFile(4, 4, channels, {90, 200});
        auto forced = sourceOf(file);
        EXPECT_EQ(decodeStbImage(forced, true), nullptr) << channels;
    }
    const std::string text = "this is not an image of any kind";
    auto source = sourceOf(text);
    EXPECT_EQ(decodeStbImage(source, true), nullptr);
    const std::string png = test::pngFile(8, 8, 4, {1, 2, 3, 4});
    // The cuts leave nothing, the signature alone, the signature and header chunk with seven bytes
    // of the next chunk, and everything but the 12-byte end chunk. Even the last one, which lacks
    // no pixel data, is refused.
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
    // 4 x 4 pixels of four bytes. The file has no alpha, so the 255 checked next was filled in by
    // the decoder.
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
    // Alpha in the file wins over the unforced request: the image stays RGBA and keeps its value
    // of 128.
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
    // PNG bytes under a .ktx name must fail, since the name alone picks the decoder and the
    // content is not tried with another one.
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
    // The PNG has three channels, so RGBA here shows that loading through a texture description
    // forces the fourth.
    EXPECT_EQ(image->format, PixelFormat::RGBA);
    const std::string noPath = R"({"filtering": "NEAREST"})";
    auto empty = sourceOf(noPath);
    EXPECT_EQ(loadTextureImage(files, empty), nullptr);
}

// Counts what a decoder reads, to tell a refusal at the header from one
// after decoding started.
class CountingSource final : public ResourceDataSource {
public:
    explicit CountingSource(const std::string& bytes) : inner_(bytes.data(), static_cast<std::int32_t>(bytes.size())) {}
    std::size_t read(void* destination, std::size_t count) override {
        const std::size_t n = inner_.read(destination, count);
        // Adds the bytes really delivered, not the number asked for, so a short read at the end
        // does not inflate the count. Seeking adds nothing.
        bytesRead += n;
        return n;
    }
    std::size_t getSize() const override { return inner_.getSize(); }
    std::int64_t tell() const override { return inner_.tell(); }
    bool seek(std::int32_t offset, int origin) override { return inner_.seek(offset, origin); }
    std::size_t bytesRead = 0;

private:
    MemoryDataSource inner_;
};

// Appends the lowest byte first: 54 in four bytes becomes 36 00 00 00. Bits above the given byte
// count are dropped.
void putLe(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// Appends the highest byte first, as PNG and JPEG store numbers: 13 in four bytes becomes 00 00 00
// 0D.
void putBe(std::string& out, std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string tgaHeader(std::uint32_t width, std::uint32_t height) {
    // The length is given because the text starts with zero bytes, which would otherwise end it at
    // once. The 2 is the image type, uncompressed true colour; the 0x18 further down is 24 bits a
    // pixel.
    std::string out("\0\0\x02\0\0\0\0\0\0\0\0\0", 12);
    putLe(out, width, 2);
    putLe(out, height, 2);
    out += std::string("\x18\0", 2);
    return out;
}

std::string pngHeader(std::uint32_t width, std::uint32_t height) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    // The header chunk's data is 13 bytes: four each for width and height, then five for bit depth
    // 8, colour type 2 (RGB) and three zero fields.
    putBe(out, 13, 4);
    out += "IHDR";
    putBe(out, width, 4);
    putBe(out, height, 4);
    out += std::string("\x08\x02\0\0\0", 5);
    putBe(out, 0, 4);  // stb does not check the CRC
    return out;
}

std::string bmpHeader(std::uint32_t width, std::uint32_t height) {
    std::string out = "BM";
    putLe(out, 0, 4);
    putLe(out, 0, 4);
    // Pixels would start at byte 54, after the 14-byte file header and the 40-byte information
    // header whose size comes next.
    putLe(out, 54, 4);
    putLe(out, 40, 4);
    putLe(out, width, 4);
    putLe(out, height, 4);
    putLe(out, 1, 2);
    putLe(out, 24, 2);
    putLe(out, 0, 4);
    putLe(out, 0, 4);
    out.append(16, '\0');  // resolution and palette counts
    return out;
}

std::string jpegHeader(std::uint32_t width, std::uint32_t height) {
    std::string out("\xFF\xD8\xFF\xC0", 4);
    // The segment length counts itself: 2 bytes, 1 for precision, 4 for the sides, 1 for the
    // component count and 3 for each of three components make 17. Height is stored before width.
    putBe(out, 17, 2);
    out.push_back(8);
    putBe(out, height, 2);
    putBe(out, width, 2);
    out.push_back(3);
    for (char id = 1; id <= 3; ++id) out += std::string{id, '\x11', '\0'};
    return out;
}

// A lossless WebP header alone, as libwebp reads sizes from it.
std::string webpHeader(std::uint32_t width, std::uint32_t height) {
    std::string bits;
    // Each side is stored less one in 14 bits, so 16384 is the largest that fits, as 16383. Width
    // takes the low bits and height the next 14; the alpha and version bits above stay zero.
    putLe(bits, (width - 1) | ((height - 1) << 14), 4);
    std::string out = "RIFF";
    // The RIFF size covers what follows it: the WEBP tag, the chunk's name and length, and nine
    // bytes of payload (the 2F marker, four bytes of sizes, four zero bytes).
    putLe(out, 4 + 8 + 9, 4);
    out += "WEBPVP8L";
    putLe(out, 9, 4);
    out.push_back('\x2F');
    out += bits;
    putLe(out, 0, 4);
    return out;
}

TEST(ImageDecodersTest, TheSizeCapHoldsBothSidesAndThePixelCount) {
    // 16384 x 1024 and 4096 x 4096 are both 16777216 pixels, the most allowed. One more row of
    // 16384 is refused although each side is within its own limit.
    EXPECT_TRUE(imageSizeAllowed(16384, 1024));
    EXPECT_TRUE(imageSizeAllowed(4096, 4096));
    EXPECT_FALSE(imageSizeAllowed(16384, 1025));
    EXPECT_FALSE(imageSizeAllowed(16385, 1));
    EXPECT_FALSE(imageSizeAllowed(1, 16385));
    // The product of these sides is 2 to the power 64, which wraps to zero in 64 bits, so a check
    // of the product alone would let them pass.
    EXPECT_FALSE(imageSizeAllowed(std::uint64_t{1} << 32, std::uint64_t{1} << 32));
}

TEST(ImageDecodersTest, HeadersAskingForHugeImagesAreRefusedBeforeDecoding) {
    struct Case {
        const char* what;
        std::string header;
        bool webp;
    };
    // Some cases break the limit on a side, such as 19200 x 22612. Others keep each side within
    // 16384 and break only the pixel count: 8192 x 4096 is 33554432, twice the cap.
    const Case cases[] = {
        {"TGA of 19200 x 22612", tgaHeader(19200, 22612), false},
        {"TGA within each side, over the pixel count", tgaHeader(16000, 16000), false},
        {"PNG of 20000 x 20000", pngHeader(20000, 20000), false},
        {"PNG of 16384 x 16384", pngHeader(16384, 16384), false},
        {"BMP of 30000 x 30000", bmpHeader(30000, 30000), false},
        {"JPEG of 60000 x 60000", jpegHeader(60000, 60000), false},
        {"JPEG of 8192 x 8192", jpegHeader(8192, 8192), false},
        {"WebP of 16384 x 16384", webpHeader(16384, 16384), true},
        {"WebP of 8192 x 4096", webpHeader(8192, 4096), true},
    };
    // A megabyte of body: a decoder that went past the header would read it.
    const std::string body(1 << 20, '\x55');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = c.header + body;
        {
            MemoryDataSource source(file.data(), static_cast<std::int32_t>(file.size()));
            const auto size = readImageSize(source);
            // Reading the size must leave the source at its start, so that a decoder can be given
            // the same source next.
            EXPECT_EQ(source.tell(), 0);
            // No size is an acceptable answer for these headers; a size that is reported must be
            // one the cap refuses.
            if (size) {
                EXPECT_FALSE(imageSizeAllowed(size->width, size->height));
            }
        }
        CountingSource source(file);
        EXPECT_EQ(c.webp ? decodeWebp(source, true) : decodeStbImage(source, true), nullptr);
        if (!c.webp) {
            // The bound leaves room for reading the header in buffered blocks but is far below the
            // 1048576 bytes of body. It is checked for the stb decoder only; for WebP the refusal
            // alone counts.
            EXPECT_LT(source.bytesRead, 4096u);
        }
    }
}

TEST(ImageDecodersTest, ReadImageSizeKnowsEveryDecodersHeader) {
    struct Case {
        const char* what;
        std::string file;
        std::uint32_t width;
        std::uint32_t height;
    };
    // Width and height differ in each case, so a reader that swapped them would fail. The TGA and
    // BMP entries are headers with no pixels, which shows that the size comes from the header
    // alone.
    const Case cases[] = {
        {"PNG", test::pngFile(5, 3, 4, {1, 2, 3, 4}), 5, 3},
        {"WebP", test::webpFile(6, 2, true), 6, 2},
        {"KTX", test::ktxFile(32, 16, 1), 32, 16},
        {"TGA", tgaHeader(7, 9), 7, 9},
        {"BMP", bmpHeader(11, 4), 11, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = sourceOf(c.file);
        const auto size = readImageSize(source);
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->width, c.width);
        EXPECT_EQ(size->height, c.height);
    }
    const std::string text = "plain text, no image at all";
    auto source = sourceOf(text);
    EXPECT_FALSE(readImageSize(source).has_value());
}

// stb would size its buffer from a chunk's declared length before reading.
TEST(ImageDecodersTest, PngChunksLongerThanTheFileAreRefusedBeforeDecoding) {
    const std::string png = test::pngFile(4, 4, 3, {1, 2, 3});
    const std::size_t idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    std::string lying = png;
    // A PNG chunk's length is the four bytes before its name. These claim 0x61000083, about 1.6
    // billion bytes, in a file of a few dozen.
    lying.replace(idat - 4, 4, std::string("\x61\x00\x00\x83", 4));
    CountingSource source(lying);
    EXPECT_EQ(decodeStbImage(source, true), nullptr);
    EXPECT_LT(source.bytesRead, 4096u);

    // Read as a chunk, the extra bytes would claim a length of 0xEEEEEEEE and get the file
    // refused, so the check of chunk lengths has to stop at the end chunk.
    std::string trailing = png + std::string(64, '\xEE');
    auto intact = sourceOf(trailing);
    EXPECT_NE(decodeStbImage(intact, true), nullptr) << "bytes after the end marker are not chunks";
}

TEST(ImageDecodersTest, AnEmptyIdatChunkBeforeTheDataStillDecodes) {
    std::ifstream in(GRELT_SOURCE_DIR "/tests/engine/resources/regressions/image/empty_idat.png", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A stream that failed to open gives an empty string, so this tells a missing test file from a
    // decoder that refuses it.
    ASSERT_FALSE(file.empty());
    auto source = sourceOf(file);
    // PNG image data is all IDAT chunks joined together, so an empty one adds nothing and is no
    // sign of the end.
    auto image = decodeStbImage(source, false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->levels[0].width, 2u);
    EXPECT_EQ((std::vector<std::uint8_t>(image->levels[0].bytes.begin(), image->levels[0].bytes.begin() + 3)),
              (std::vector<std::uint8_t>{200, 100, 50}));
}

// Memory running out anywhere in a decode (the file's bytes, stb's and
// libwebp's buffers, the levels, a description's reading) is thrown as
// such, never answered as a file the decoder refuses: the resource manager
// then tells the file out for want of memory, not as a bad file. Each kind,
// with memory running out at each allocation of its decode in turn, for a
// moment (where a reader may go on, as stb's does when its probe for a JPEG
// finds no memory and the file is a PNG, to the whole image) and for good.
TEST(ImageDecodersTest, RunningOutOfMemoryIsToldAsMemoryNotAsABadFile) {
    if (!::test::kAllocationsWatched) GTEST_SKIP() << "allocations are not watched under this sanitizer";
    // Pixels that vary, so that the compressed forms have data to decode.
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 64 * 32; ++i) {
        // Over the 2048 pixels the first channel wraps around every 256 values in steps of 7,
        // while the second climbs slowly from 0 to 255.
        pixels.insert(pixels.end(), {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i >> 3), 90});
    }
    std::string jpeg;
    stbi_write_jpg_to_func(test::appendBytes, &jpeg, 64, 32, 3, pixels.data(), 90);
    std::uint8_t* encoded = nullptr;
    const std::size_t encodedSize = WebPEncodeRGB(pixels.data(), 64, 32, 64 * 3, 80.0f, &encoded);
    // Copied into a string because the encoder's buffer belongs to libwebp and is given back with
    // WebPFree on the next line.
    const std::string lossy(reinterpret_cast<const char*>(encoded), encodedSize);
    WebPFree(encoded);

    MemoryFileSystem files;
    files.write("data/rgba.png", test::pngFile(64, 32, 4, {10, 20, 30, 40}));
    files.write("data/rgb.png", test::pngFile(64, 32, 3, {10, 20, 30}));
    files.write("data/photo.jpg", jpeg);
    files.write("data/lossless.webp", test::webpFile(64, 32, true));
    files.write("data/lossy.webp", lossy);
    files.write("data/chain.ktx", test::ktxFile(64, 64, 7));
    files.write("data/sky.texture", R"({"path": "data/rgba.png", "filtering": "BILINEAR"})");
    for (const std::string path : {"data/rgba.png", "data/rgb.png", "data/photo.jpg", "data/lossless.webp",
                                   "data/lossy.webp", "data/chain.ktx", "data/sky.texture"}) {
        SCOPED_TRACE(path);
        // One call for both kinds of file: a .texture goes through its description to the image it
        // names, anything else straight to the decoder for its suffix.
        const auto decode = [&]() -> std::unique_ptr<PixelData> {
            if (!path.ends_with(".texture")) return decodeImage(files, path, true);
            ScopedDataSource description = openScoped(files, path);
            return description ? loadTextureImage(files, *description) : nullptr;
        };
        const std::unique_ptr<PixelData> whole = decode();  // what a first decode makes once is made
        ASSERT_NE(whole, nullptr);
        ::test::AllocationWatch::count = 0;
        ::test::AllocationWatch::counting = true;
        // A second decode is the one counted, so that the number fits the repeated decodes below,
        // which no longer make one-time allocations either.
        ASSERT_NE(decode(), nullptr);
        ::test::AllocationWatch::counting = false;
        const int allocations = ::test::AllocationWatch::count;
        ASSERT_GT(allocations, 2);
        // 1 refuses a single allocation and then lets memory return; -1 refuses each one from that
        // point on.
        for (const int refusals : {1, -1}) {
            // With five allocations, for example, granted runs from 0 to 4, so the refusal falls
            // on the first up to the fifth in turn and no run gets through without meeting one.
            for (int granted = 0; granted < allocations; ++granted) {
                // Set before the watch is armed and left alone when the decode throws, which is
                // why the handler for bad_alloc can be empty.
                std::string outcome = "out of memory";
                ::test::AllocationWatch::grants = granted;
                ::test::AllocationWatch::refusals = refusals;
                try {
                    const std::unique_ptr<PixelData> image = decode();
                    outcome = image == nullptr                              ? "refused as a bad file"
                              : image->levels.size() == whole->levels.size() &&
                                        image->levels[0].bytes == whole->levels[0].bytes
                                  ? "the whole image"
                                  : "another image";
                } catch (const std::bad_alloc&) {
                }
                ::test::AllocationWatch::grants = -1;
                ::test::AllocationWatch::refusals = -1;
                // Built only after the watch is switched off, because joining strings allocates
                // and would otherwise be refused too.
                const std::string when =
                    "memory ran out after " + std::to_string(granted) + (refusals < 0 ? " allocations, for good" : " allocations, once");
                if (refusals < 0) {
                    // With memory gone for good no decode can finish, so anything but the
                    // exception means that a failed allocation was taken for a bad file.
                    EXPECT_EQ(outcome, "out of memory") << when;
                } else {
                    // After a single refusal a reader may recover, but then the first level's
                    // bytes and the number of levels must equal the undisturbed decode; a null or
                    // a different image fails.
                    EXPECT_TRUE(outcome == "out of memory" || outcome == "the whole image") << outcome << ": " << when;
                }
            }
        }
    }
}

} // namespace
} // namespace grelt
