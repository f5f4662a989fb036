/*
 * Places entities at chosen screen points or world positions, refreshes a group of indicators with
 * them and reads the sprites the group keeps in its world. An ellipse around the screen's centre
 * decides the form: inside it the mark is an icon on the target, outside it or behind the camera a
 * pointer on the ellipse. The sprites form a pool that grows with the targets, is kept when they
 * become fewer and goes with the group. The last test leaves the groups aside and examines the
 * pixels of the mark pictures themselves.
 */
#include "game/ui/level/EntityIndicators.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/PixelData.h"
#include "engine/resources/ImageDecoders.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "engine/world/World.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

constexpr const char* kIcon = "data/textures/ui/in_game/enemy_ind_idle.texture";
constexpr const char* kPointer = "data/textures/ui/in_game/enemy_pointer.texture";

// A camera at the origin looking down -Z over the 320 x 180 screen, and a
// crosshair area of 200 x 100 centred on it.
class EntityIndicatorsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        grelt::ResourceManager& resources = grelt::svc().resourceManager();
        // Both textures are loaded to the end before a group is made. If either assertion fails,
        // the framework skips the test body.
        ASSERT_TRUE(resources.loadPackageAsync({kIcon, kPointer}));
        ASSERT_TRUE(resources.flushLoading());
        camera = std::make_shared<grelt::Camera>(glm::vec3(0.0f), 60.0f, 0.1f, 500.0f);
        world().setCamera(camera);
    }

    static EntityIndicators::Params params(bool withIcon) {
        EntityIndicators::Params p;
        // Without this line the on-screen texture keeps its default, which is how a group without
        // an icon is described.
        if (withIcon) p.onScreenTexture = grelt::Id(kIcon);
        p.offScreenTexture = grelt::Id(kPointer);
        p.onScreenSize = 0.1f;
        p.offScreenSize = 0.2f;
        p.offScreenAnchor = glm::vec2(1.0f, 0.5f);
        p.rotatePointer = true;
        return p;
    }

    // An entity where the screen point (pixels, y down) lies at the depth.
    grelt::Entity at(float x, float y, float depth = 0.9f) {
        // Turns the screen point back into a world position through the fixture's camera, so the
        // entity projects to that point only as long as the camera is not moved.
        const grelt::Entity e = world().spawn();
        graph().setPosition(e, camera->screenToWorldPoint(x, y, depth));
        return e;
    }
    grelt::Entity atWorld(const glm::vec3& p) {
        const grelt::Entity e = world().spawn();
        graph().setPosition(e, p);
        return e;
    }

    static grelt::SceneGraphComponentProcessor& graph() {
        return world().sceneGraph<grelt::SceneGraphComponentProcessor>();
    }
    static grelt::Sprite2DComponentProcessor& sprites() { return world().sprite2d<grelt::Sprite2DComponentProcessor>(); }
    // Sprites stand in screen pixels, so their world position without its depth compares directly
    // with the points passed to at().
    static glm::vec2 positionOf(grelt::Entity sprite) { return glm::vec2(graph().getWorldPosition(sprite)); }
    // Where a point stands against the area's ellipse: 1 on it.
    static float ellipse(const glm::vec2& p) {
        // The half axes are 100 and 50 pixels around (160, 90). The point (259, 90) gives 0.99
        // squared, about 0.98, and is inside; (262, 90) gives about 1.04 and is outside.
        const float ex = (p.x - kWidth / 2.0f) / (kArea.x / 2.0f);
        const float ey = (p.y - kHeight / 2.0f) / (kArea.y / 2.0f);
        return ex * ex + ey * ey;
    }

    static constexpr glm::vec2 kArea{200.0f, 100.0f};
    std::shared_ptr<grelt::Camera> camera;
};

TEST_F(EntityIndicatorsTest, InsideTheEllipseAnIconAtThePointElseAPointerOnTheEllipse) {
    struct Case {
        const char* what;
        float x, y;
        bool icon;
    };
    const Case cases[] = {
        {"the centre", 160.0f, 90.0f, true},
        {"just inside the ellipse's right end", 259.0f, 90.0f, true},
        {"just outside it", 262.0f, 90.0f, false},
        {"inside the screen, in a corner beyond the ellipse", 20.0f, 10.0f, false},
    };
    for (const Case& c : cases) {
        // A new group for each case starts with an empty pool, so sprite 0 belongs to this target
        // alone.
        EntityIndicators group(world(), kArea, params(true));
        const grelt::Entity target = at(c.x, c.y);
        group.refresh(&target, 1);
        ASSERT_EQ(group.poolSize(), 1u) << c.what;
        EXPECT_EQ(group.mode(0), c.icon ? EntityIndicators::ON_SCREEN : EntityIndicators::POINTER) << c.what;
        EXPECT_TRUE(sprites().isVisible(group.sprite(0))) << c.what;
        const glm::vec2 p = positionOf(group.sprite(0));
        if (c.icon) {
            // The camera reads screen points by pixel rows; a row apart at most.
            EXPECT_NEAR(p.x, c.x, 1.01f) << c.what;
            EXPECT_NEAR(p.y, c.y, 1.01f) << c.what;
        } else {
            // The pointer is not at the target's own point: (20, 10) measures 1.96 + 2.56 = 4.52,
            // and the mark is brought back to 1.
            EXPECT_NEAR(ellipse(p), 1.0f, 1e-3f) << c.what;
            // On the side of the target.
            EXPECT_EQ(p.x < kWidth / 2.0f, c.x < kWidth / 2.0f) << c.what;
        }
    }
}

TEST_F(EntityIndicatorsTest, DistanceChangesNothingAndBehindTheCameraThePointerTurnsToTheSide) {
    EntityIndicators group(world(), kArea, params(true));
    // The camera's far plane is at 500, so the second target lies well past it. The third has a
    // positive z, behind a camera that looks down -Z, and lies 3 to the left.
    const grelt::Entity targets[] = {atWorld({0.0f, 0.0f, -5.0f}), atWorld({0.0f, 0.0f, -2000.0f}),
                                     atWorld({-3.0f, 0.0f, 10.0f})};
    group.refresh(targets, 3);
    EXPECT_EQ(group.mode(0), EntityIndicators::ON_SCREEN);
    EXPECT_EQ(group.mode(1), EntityIndicators::ON_SCREEN) << "far beyond the camera's far plane";
    EXPECT_EQ(group.mode(2), EntityIndicators::POINTER);
    const glm::vec2 behind = positionOf(group.sprite(2));
    EXPECT_NEAR(ellipse(behind), 1.0f, 1e-3f);
    // Behind and to the left: turn left, not where the mirrored projection
    // would put it.
    EXPECT_LT(behind.x, kWidth / 2.0f);
}

TEST_F(EntityIndicatorsTest, FewerEntitiesHideTheSurplusSpritesButKeepThem) {
    EntityIndicators group(world(), kArea, params(true));
    const grelt::Entity targets[] = {at(160, 90), at(20, 10), at(300, 170)};
    group.refresh(targets, 3);
    ASSERT_EQ(group.poolSize(), 3u);
    // The handles are copied so that the later checks can tell a reused sprite from a new one in
    // the same place.
    const grelt::Entity kept[] = {group.sprite(0), group.sprite(1), group.sprite(2)};
    // Only the first target is passed now; sprites 1 and 2 must be hidden by this call, or they
    // would go on marking entities no longer in the list.
    group.refresh(targets, 1);
    ASSERT_EQ(group.poolSize(), 3u);
    EXPECT_TRUE(sprites().isVisible(kept[0]));
    for (int i = 1; i < 3; ++i) {
        EXPECT_TRUE(world().alive(kept[i]));
        EXPECT_FALSE(sprites().isVisible(kept[i]));
    }
    group.refresh(targets, 3);
    EXPECT_EQ(group.sprite(2), kept[2]) << "the pool is reused";
    EXPECT_TRUE(sprites().isVisible(kept[2]));
}

TEST_F(EntityIndicatorsTest, AGroupWithoutAnIconHidesItsMarkWhileTheCarrierIsInsideTheEllipse) {
    EntityIndicators group(world(), kArea, params(false));
    const grelt::Entity target = at(160, 90);
    group.refresh(&target, 1);
    EXPECT_FALSE(sprites().isVisible(group.sprite(0)));
    // The same entity moves out of the ellipse and then back in: (170, 95) measures 0.01 + 0.01 =
    // 0.02. The mark has to follow on each refresh, with the one sprite shown or hidden.
    graph().setPosition(target, camera->screenToWorldPoint(20, 10, 0.9f));
    group.refresh(&target, 1);
    EXPECT_TRUE(sprites().isVisible(group.sprite(0)));
    EXPECT_EQ(group.mode(0), EntityIndicators::POINTER);
    graph().setPosition(target, camera->screenToWorldPoint(170, 95, 0.9f));
    group.refresh(&target, 1);
    EXPECT_FALSE(sprites().isVisible(group.sprite(0)));
}

TEST_F(EntityIndicatorsTest, IconAndPointerTakeTheirOwnSizesAndTheGroupGoesWithItsSprites) {
    // Declared outside the block so that the handle can be checked after the group has been
    // destroyed at the block's end.
    grelt::Entity sprite;
    {
        EntityIndicators group(world(), kArea, params(true));
        const grelt::Entity target = at(160, 90);
        group.refresh(&target, 1);
        sprite = group.sprite(0);
        // Sizes are fractions of the area's width: 0.1 x 200 = 20 pixels for the icon and 0.2 x
        // 200 = 40 for the pointer, on the same sprite.
        EXPECT_NEAR(sprites().getWidth(sprite), 0.1f * kArea.x, 1e-3f);
        graph().setPosition(target, camera->screenToWorldPoint(20, 10, 0.9f));
        group.refresh(&target, 1);
        EXPECT_NEAR(sprites().getWidth(sprite), 0.2f * kArea.x, 1e-3f);
        group.setAllVisible(false);
        EXPECT_FALSE(sprites().isVisible(sprite));
    }
    EXPECT_FALSE(world().alive(sprite));
}

// A level's world beside the engine's current one, whose camera looks the
// other way: the group projects with the level's camera and keeps its
// sprites there, and takes them along when it goes.
TEST_F(EntityIndicatorsTest, TheGroupMarksInTheWorldItIsMadeForNotTheCurrentOne) {
    // Declared before the group, so it outlives the group, whose sprites are removed from it at
    // the end of the inner block.
    grelt::World level;
    level.setCamera(camera);
    auto turned = std::make_shared<grelt::Camera>(glm::vec3(0.0f), 60.0f, 0.1f, 500.0f);
    turned->setOrientation(glm::vec3(0.0f, 180.0f, 0.0f));
    // Seen from this camera the target is behind. A group that projected with the current world's
    // camera would show a pointer, not an icon.
    world().setCamera(turned);
    auto& levelGraph = level.sceneGraph<grelt::SceneGraphComponentProcessor>();
    auto& levelSprites = level.sprite2d<grelt::Sprite2DComponentProcessor>();
    const grelt::Entity target = level.spawn();
    levelGraph.setPosition(target, camera->screenToWorldPoint(160, 90, 0.9f));
    grelt::Entity sprite;
    {
        EntityIndicators group(level, kArea, params(true));
        group.refresh(&target, 1);
        ASSERT_EQ(group.poolSize(), 1u);
        sprite = group.sprite(0);
        EXPECT_EQ(group.mode(0), EntityIndicators::ON_SCREEN) << "ahead of the level's camera";
        EXPECT_TRUE(level.alive(sprite));
        EXPECT_TRUE(levelSprites.has(sprite));
        EXPECT_FALSE(sprites().has(sprite));
        EXPECT_TRUE(levelSprites.isVisible(sprite));
        const glm::vec2 p(levelGraph.getWorldPosition(sprite));
        EXPECT_NEAR(p.x, 160.0f, 1.01f);
        EXPECT_NEAR(p.y, 90.0f, 1.01f);
    }
    EXPECT_FALSE(level.alive(sprite));
}

// Every in-level mark is drawn inside a dark halo, as flight games draw
// theirs: its bright strokes never meet the sky directly, so the mark reads
// over the sun's glare as over the dark (the halo cut off by the picture's
// edge would let them). The target's health bar is framed the same way.
TEST_F(EntityIndicatorsTest, EveryMarkIsDrawnInsideADarkHalo) {
    const std::filesystem::path folder = std::filesystem::path(GRELT_SOURCE_DIR) / "data/textures/ui/in_game";
    int marks = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // The folder is listed from the source tree, and other file types are passed over. The
        // bar's content picture is left out, since the halo is not asked of it.
        if (entry.path().extension() != ".png" || entry.path().stem() == "entity_progress_content") continue;
        const std::string path = "data/textures/ui/in_game/" + entry.path().filename().string();
        SCOPED_TRACE(path);
        const std::unique_ptr<grelt::PixelData> image =
            grelt::decodeImage(grelt::svc().resourceManager().getFileSystem(), path, true);
        ASSERT_NE(image, nullptr);
        ASSERT_FALSE(image->levels.empty());
        const auto& level = image->levels[0];
        const int w = static_cast<int>(level.width);
        const int h = static_cast<int>(level.height);
        // Four bytes per texel, rows from the top without gaps; the last byte is the alpha.
        const auto texel = [&](int x, int y) { return &level.bytes[(static_cast<std::size_t>(y) * w + x) * 4]; };
        // A place outside the picture counts as fully transparent, so a stroke too near the edge
        // fails just like one without a halo.
        const auto alpha = [&](int x, int y) { return x < 0 || y < 0 || x >= w || y >= h ? 0 : texel(x, y)[3]; };
        int dark = 0;
        int bright = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* t = texel(x, y);
                // The strongest of the three colour channels stands for the brightness, so a pure
                // red stroke counts as bright too.
                const int top = std::max({t[0], t[1], t[2]});
                if (t[3] >= 128 && top < 40) ++dark;
                // Faint or dim texels are not strokes. Those between the two thresholds, such as a
                // brightness of 80, count neither as bright nor as dark.
                if (t[3] < 200 || top < 120) continue;
                ++bright;
                for (int dy = -2; dy <= 2; ++dy) {
                    for (int dx = -2; dx <= 2; ++dx) {
                        // Keeps a disc of radius 2 out of the 5 x 5 square: an offset of (2, 0)
                        // gives 4 and is tested, (2, 1) gives 5 and is not.
                        if (dx * dx + dy * dy > 4) continue;
                        ASSERT_GE(alpha(x + dx, y + dy), 128)
                            << "the stroke at " << x << "," << y << " meets the sky at " << x + dx << "," << y + dy;
                    }
                }
            }
        }
        EXPECT_GT(bright, 0);
        EXPECT_GT(dark, 0) << "a halo";
        ++marks;
    }
    // Without a lower limit the test would pass on a folder in which it found no pictures.
    EXPECT_GE(marks, 14);
}

} // namespace
} // namespace zorva::test
