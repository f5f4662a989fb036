#include "tools/meshgen/SceneryArt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

namespace grelt::meshgen {
namespace {

// The glows and the lens flare's ghosts are drawn additively on quads the
// size of their pictures: a picture lit at its sides shows its quad as a
// box of light over the sky. Each fades to (next to) nothing at its edges.
TEST(SceneryArt, AdditivePicturesAreClearAlongTheirSides) {
    constexpr std::uint8_t kFaint = 16;
    const struct {
        const char* name;
        std::function<Picture()> make;
    } pictures[] = {
        {"glow", [] { return makeGlowPicture(32); }},
        {"lens disc", [] { return makeLensDiscPicture(32); }},
        {"lens ring", [] { return makeLensRingPicture(32); }},
        {"lens hexagon", [] { return makeLensHexagonPicture(32); }},
        {"sun rays", [] { return makeSunRaysPicture(64); }},
    };
    for (const auto& entry : pictures) {
        SCOPED_TRACE(entry.name);
        const Picture picture = entry.make();
        ASSERT_EQ(picture.rgba.size(), static_cast<std::size_t>(picture.width * picture.height * 4));
        int lit = 0;
        int inside = 0;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const std::uint8_t* px = &picture.rgba[static_cast<std::size_t>((y * picture.width + x) * 4)];
                const bool side = x == 0 || y == 0 || x == picture.width - 1 || y == picture.height - 1;
                // A round picture may touch its sides with its faint rim;
                // a lit band along a side shows the quad's edge.
                if (side && std::max({px[0], px[1], px[2], px[3]}) > kFaint) ++lit;
                if (!side && px[3] != 0) ++inside;
            }
        }
        EXPECT_EQ(lit, 0) << "pixels lit along the sides";
        EXPECT_GT(inside, 0) << "the picture shows something";
    }
}

} // namespace
} // namespace grelt::meshgen
