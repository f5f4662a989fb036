/*
 * Loads GUI images through the installed ResourceManager, from either a JSON texture description
 * or a bare image file, and checks the pixels that come out. The fixture writes its inputs to an
 * in-memory file system, and each test ends by checking that its open count is back to zero. Two
 * kinds of failure are kept apart: a named file that cannot be opened gives null, while one that
 * opens but yields no usable pixels gives a loader of size 0 with null data.
 */
#include "engine/gui/TBImageLoaderImpl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/resources/MemoryFileSystem.h"
#include "engine/resources/ResourceManager.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include "tests/engine/resources/ImageTestFiles.h"

namespace grelt {
namespace {

// A 2 x 1 PNG: red, then half-transparent blue.
std::string twoPixelPng() {
    // Four bytes per pixel, so the single row is 2 * 4 = 8 bytes, which is also the stride passed
    // to the writer.
    const unsigned char pixels[8] = {255, 0, 0, 255, 0, 0, 255, 128};
    std::string out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            // Appending keeps the PNG whole however many pieces the writer hands over.
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
        },
        &out, 2, 1, 4, pixels, 8);
    return out;
}

class TBImageLoaderImplTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto fs = std::make_unique<MemoryFileSystem>();
        files = fs.get();
        resources.setFileSystem(std::move(fs));
        ResourceManager::install(&resources);
        files->write("data/textures/dot.png", twoPixelPng());
    }
    void TearDown() override { ResourceManager::install(nullptr); }
    std::unique_ptr<tb::TBImageLoader> load(const char* name) {
        // The caller owns the raw pointer from create(), so it is wrapped at once; a null result
        // stays a null unique_ptr.
        return std::unique_ptr<tb::TBImageLoader>(TBImageLoaderImpl::create(name));
    }
    ResourceManager resources;
    MemoryFileSystem* files = nullptr;
};

TEST_F(TBImageLoaderImplTest, TextureDescriptionAndBareImageDecodeToRgba) {
    // The description and the PNG it names must give the same pixels, so both names go through one
    // set of checks.
    files->write("data/textures/dot.texture", R"({"path": "data/textures/dot.png", "filtering": "NEAREST"})");
    for (const char* name : {"data/textures/dot.texture", "data/textures/dot.png"}) {
        SCOPED_TRACE(name);
        auto loader = load(name);
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(loader->Width(), 2);
        EXPECT_EQ(loader->Height(), 1);
        ASSERT_NE(loader->Data(), nullptr);
        const auto* bytes = reinterpret_cast<const unsigned char*>(loader->Data());
        EXPECT_EQ(std::vector<int>(bytes, bytes + 8), (std::vector<int>{255, 0, 0, 255, 0, 0, 255, 128}));
    }
    // Covers both the description and the image opened on its behalf.
    EXPECT_EQ(files->getOpenCount(), 0u);
}

// The engine's decoders serve the GUI: a WebP comes out as RGBA pixels, and
// a KTX, whose levels are compressed, gives an empty loader rather than its
// bytes read as pixels.
TEST_F(TBImageLoaderImplTest, WebpDecodesAndCompressedKtxIsDropped) {
    files->write("data/textures/lossless.webp", test::webpFile(3, 2, false));
    files->write("data/textures/lossless.texture", R"({"path": "data/textures/lossless.webp"})");
    files->write("data/textures/pvr.ktx", test::ktxFile(8, 8, 1));
    files->write("data/textures/pvr.texture", R"({"path": "data/textures/pvr.ktx"})");
    for (const char* name : {"data/textures/lossless.texture", "data/textures/lossless.webp"}) {
        SCOPED_TRACE(name);
        auto loader = load(name);
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(loader->Width(), 3);
        EXPECT_EQ(loader->Height(), 2);
        ASSERT_NE(loader->Data(), nullptr);
        const auto* bytes = reinterpret_cast<const unsigned char*>(loader->Data());
        // A 3 x 2 RGBA image has 24 bytes; the last pixel is at (1 * 3 + 2) * 4 = 20.
        EXPECT_EQ(std::vector<int>(bytes + 20, bytes + 24), (std::vector<int>{200, 100, 50, 255})) << "last pixel";
    }
    for (const char* name : {"data/textures/pvr.texture", "data/textures/pvr.ktx"}) {
        SCOPED_TRACE(name);
        auto loader = load(name);
        // The file exists and opens, so the loader is not null; only its contents are dropped.
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(loader->Width(), 0);
        EXPECT_EQ(loader->Data(), nullptr);
    }
    EXPECT_EQ(files->getOpenCount(), 0u);
}

TEST_F(TBImageLoaderImplTest, BadInputGivesNullOrAnEmptyLoader) {
    files->write("data/textures/broken.texture", R"({"path": )");
    files->write("data/textures/nopath.texture", R"({"filtering": "NEAREST"})");
    files->write("data/textures/escape.texture", R"({"path": "../../etc/passwd"})");
    files->write("data/textures/absolute.texture", R"({"path": "/etc/passwd"})");
    files->write("data/textures/missing.texture", R"({"path": "data/textures/none.png"})");
    files->write("data/textures/truncated.texture", R"({"path": "data/textures/truncated.png"})");
    // The PNG signature and header chunk take 33 bytes, so 30 bytes cut the file inside its
    // header, before any pixel data.
    files->write("data/textures/truncated.png", twoPixelPng().substr(0, 30));
    files->write("data/textures/empty.png", "");
    // Null is kept for the name passed in. A description that opens but names an absent image, as
    // missing.texture does, belongs to the loop below.
    EXPECT_EQ(load("data/textures/none.texture"), nullptr) << "a file that cannot be opened";
    for (const char* name : {"data/textures/broken.texture", "data/textures/nopath.texture",
                             "data/textures/escape.texture", "data/textures/absolute.texture",
                             "data/textures/missing.texture", "data/textures/truncated.texture",
                             "data/textures/truncated.png", "data/textures/empty.png"}) {
        SCOPED_TRACE(name);
        auto loader = load(name);
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(loader->Width(), 0);
        EXPECT_EQ(loader->Height(), 0);
        EXPECT_EQ(loader->Data(), nullptr);
    }
    EXPECT_EQ(files->getOpenCount(), 0u);
}

}  // namespace
}  // namespace grelt
