#pragma once
// Golden images for render tests: a frame of RGBA bytes compared with a PNG
// kept in the repository, 1/255 per channel allowed; with
// GRELT_UPDATE_GOLDENS=1 the PNG is written from the frame instead.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

namespace grelt::test {

// `repoPath` is relative to the repository root, e.g.
// "tests/engine/scene/goldens/crate.png".
inline void expectMatchesGoldenPng(const std::vector<std::uint8_t>& rgba, int width, int height,
                                   const std::string& repoPath) {
    ASSERT_EQ(rgba.size(), static_cast<std::size_t>(width) * height * 4) << "no frame drawn for " << repoPath;
    const std::string path = std::string(GRELT_SOURCE_DIR) + "/" + repoPath;
    const char* update = std::getenv("GRELT_UPDATE_GOLDENS");
    if (update != nullptr && std::string(update) == "1") {
        ASSERT_NE(stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4), 0) << path;
        return;
    }
    int goldenWidth = 0;
    int goldenHeight = 0;
    int channels = 0;
    stbi_uc* golden = stbi_load(path.c_str(), &goldenWidth, &goldenHeight, &channels, 4);
    ASSERT_NE(golden, nullptr) << "missing golden " << path << " (GRELT_UPDATE_GOLDENS=1 writes it)";
    EXPECT_EQ(goldenWidth, width);
    EXPECT_EQ(goldenHeight, height);
    int wrong = 0;
    if (goldenWidth == width && goldenHeight == height) {
        for (std::size_t i = 0; i < rgba.size(); ++i) {
            if (std::abs(static_cast<int>(rgba[i]) - static_cast<int>(golden[i])) > 1 && wrong++ < 5) {
                ADD_FAILURE() << repoPath << ": pixel " << (i / 4) % width << ", " << (i / 4) / width << " channel "
                              << i % 4 << " is " << int(rgba[i]) << ", golden " << int(golden[i]);
            }
        }
    }
    stbi_image_free(golden);
    EXPECT_EQ(wrong, 0) << repoPath;
}

} // namespace grelt::test
