/*
 * Follows trails from creation to the strips they draw. A trail is added from code with
 * TrailsCreationParams or by the entity loader; stepping the harness then lets the processor
 * collect points from the entity's movement, and draw() turns them into triangle strips in one
 * shared vertex buffer. The tests check the points, the vertex ranges queued, the space reserved
 * and the limits on bad input. A last test renders a ship's and a missile's trail and compares the
 * picture with a golden image.
 */
#include "game/visuals/TrailsComponentProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>


#include "engine/controller/EngineController.h"
#include "engine/scene/Camera.h"
#include "game/database/GameDatabase.h"
#include "game/gameplay/MissileLauncherComponentProcessor.h"
#include "engine/render/RenderQueue.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "tests/support/GameplayHarness.h"
#include "tests/support/GoldenImage.h"

namespace zorva {
namespace {

using grelt::Entity;

constexpr const char* kTrailMover = R"({"components": [{"type": "scenegraph", "data": {}}]})";

class TrailsTest : public ::testing::Test {
protected:
    TrailsTest() : trails(harness.processor<TrailsComponentProcessor>()) {}

    // Moves the entity `distance` along x, one unit per frame.
    void fly(Entity entity, int frames, float stepLength = 1.0f) {
        // The entity moves first and the step follows, so the processor sees the new position in
        // the same frame.
        for (int i = 0; i < frames; ++i) {
            harness.world().sceneGraph().translate(entity, {stepLength, 0, 0});
            harness.step(1);
        }
    }

    // Draws into a fresh queue and returns the vertex count of each strip, in drawing order.
    // Trails too short to draw leave no entry, so an empty result means that nothing was queued.
    std::vector<std::uint32_t> drawnCounts() {
        grelt::RenderQueue queue;
        trails.draw(queue);
        std::vector<std::uint32_t> counts;
        for (const grelt::RenderOperation& op : queue.transparent()) {
            EXPECT_EQ(op.type, grelt::PrimitiveType::TRIANGLE_STRIP);
            EXPECT_EQ(op.vertexBuffer, trails.getVertexBuffer());
            counts.push_back(op.count);
        }
        return counts;
    }

    // Must stay above trails, which is a reference taken from the harness while the fixture is
    // constructed.
    test::GameplayHarness harness;
    TrailsComponentProcessor& trails;
};

TEST_F(TrailsTest, ATrailDrawsTwoVerticesPerPointAfterTheOldest) {
    const Entity mover = harness.spawn(kTrailMover, {0, 0, -20});
    trails.add(mover, TrailsCreationParams{});
    harness.step(3);
    EXPECT_TRUE(trails.find(mover)->points.empty()) << "not moved: no point";
    EXPECT_TRUE(drawnCounts().empty());

    fly(mover, 1);
    EXPECT_EQ(trails.find(mover)->points.size(), 1u);
    fly(mover, 1);
    // Two points would give only 2 vertices, too few for a triangle.
    EXPECT_TRUE(drawnCounts().empty()) << "two points draw nothing";
    fly(mover, 1);
    // Three points give 2 * (3 - 1) = 4 vertices.
    EXPECT_EQ(drawnCounts(), std::vector<std::uint32_t>{4});
    fly(mover, 4);
    // Seven points by now: 2 * (7 - 1) = 12.
    EXPECT_EQ(drawnCounts(), std::vector<std::uint32_t>{12});
    // The default keeps 10 points however long the flight.
    fly(mover, 30);
    EXPECT_EQ(trails.find(mover)->points.size(), 10u);
    // At the limit of ten points the strip stays at 2 * (10 - 1) = 18 vertices.
    EXPECT_EQ(drawnCounts(), std::vector<std::uint32_t>{18});
}

TEST_F(TrailsTest, TheHeadFollowsTheEntityBetweenEmissions) {
    const Entity mover = harness.spawn(kTrailMover, {0, 0, -20});
    trails.add(mover, TrailsCreationParams{});
    fly(mover, 1);
    // A quarter of a unit is too little for a new point, so the newest one is moved along instead,
    // from x = 1 to 1.25.
    fly(mover, 1, 0.25f);
    ASSERT_EQ(trails.find(mover)->points.size(), 1u);
    EXPECT_EQ(trails.find(mover)->points.back(), glm::vec3(1.25f, 0, -20));
}

TEST_F(TrailsTest, TrailsShareTheBufferOneOperationEach) {
    const Entity first = harness.spawn(kTrailMover, {0, 0, -20});
    const Entity second = harness.spawn(kTrailMover, {0, 5, -20});
    const Entity still = harness.spawn(kTrailMover, {0, 9, -20});
    trails.add(first, TrailsCreationParams{});
    TrailsCreationParams longer;
    longer.pointsCount = 50;
    trails.add(second, longer);
    trails.add(still, TrailsCreationParams{});
    for (int i = 0; i < 5; ++i) {
        harness.world().sceneGraph().translate(first, {1, 0, 0});
        // Twice the distance per frame still adds one point per frame, so both trails end up with
        // five points and 2 * (5 - 1) = 8 vertices.
        harness.world().sceneGraph().translate(second, {0, 0, -2});
        harness.step(1);
    }
    grelt::RenderQueue queue;
    trails.draw(queue);
    // The trail that never moved gets no operation at all.
    ASSERT_EQ(queue.transparent().size(), 2u);
    EXPECT_EQ(queue.transparent()[0].startVertex, 0u);
    EXPECT_EQ(queue.transparent()[0].count, 8u);
    // Strips are packed by the vertices actually drawn: the second starts at 8, although the first
    // trail has 20 reserved.
    EXPECT_EQ(queue.transparent()[1].startVertex, 8u);
    EXPECT_EQ(queue.transparent()[1].count, 8u);
}

TEST_F(TrailsTest, TheReservationGrowsWithEachTrailAndTheBufferNeverShrinks) {
    const Entity first = harness.spawn(kTrailMover);
    const Entity second = harness.spawn(kTrailMover);
    trails.add(first, TrailsCreationParams{});
    // Two vertices for each of the default 10 points.
    EXPECT_EQ(trails.getReservedVertices(), 20u);
    EXPECT_GE(trails.getBufferCapacity(), 20u);
    const grelt::VertexBufferHandle small = trails.getVertexBuffer();
    EXPECT_NE(small, grelt::kInvalidHandle);

    TrailsCreationParams longer;
    longer.pointsCount = 100;
    trails.add(second, longer);
    // The reservations add up: 20 + 2 * 100 = 220.
    EXPECT_EQ(trails.getReservedVertices(), 220u);
    EXPECT_GE(trails.getBufferCapacity(), 220u);
    EXPECT_GE(trails.getVertexCapacity(), 220u);

    const std::size_t capacity = trails.getBufferCapacity();
    const grelt::VertexBufferHandle large = trails.getVertexBuffer();
    trails.remove(second);
    EXPECT_EQ(trails.getReservedVertices(), 20u);
    trails.remove(first);
    // Removing a trail twice must not take its share off the reservation a second time.
    trails.remove(first);
    EXPECT_EQ(trails.getReservedVertices(), 0u);
    // Capacity and handle survive the removal of the last trail, so a later trail that fits needs
    // no new buffer.
    EXPECT_EQ(trails.getBufferCapacity(), capacity);
    EXPECT_EQ(trails.getVertexBuffer(), large);
    // Within the capacity: the buffer stays.
    trails.add(first, TrailsCreationParams{});
    EXPECT_EQ(trails.getVertexBuffer(), large);
}

TEST_F(TrailsTest, ATrailWithoutItsTextureDrawsWhite) {
    const Entity mover = harness.spawn(kTrailMover);
    TrailsCreationParams params;
    params.texturePath = "data/textures/no_such_trail.texture";
    trails.add(mover, params);
    // getOrCreateParam would make a missing parameter, so the kind and the handle are checked as
    // well.
    const grelt::RenderPass::Param& map = trails.find(mover)->pass.getOrCreateParam(grelt::Id("diffuseMap"));
    EXPECT_EQ(map.kind, grelt::RenderPass::ParamKind::TEXTURE);
    EXPECT_EQ(map.value.words[0], grelt::svc().renderManager().getEmbedResources().whiteTexture);
    // Rules out a match between two invalid handles.
    EXPECT_NE(map.value.words[0], grelt::kInvalidHandle);
}

TEST_F(TrailsTest, TheLoaderReadsEveryKeyAndReportsBadOnes) {
    const Entity full = harness.spawn(R"({"components": [{"type": "trails", "data": {
        "startColor": [1, 0.5, 0, 1], "endColor": [0, 0, 1, 0.5], "startWidth": 0.3, "endWidth": 0.1,
        "emitNextAtDist": 2, "pointsCount": 7, "texture": "data/textures/spark.texture"}}]})");
    const auto* trail = trails.find(full);
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->startColor, glm::vec4(1, 0.5f, 0, 1));
    EXPECT_EQ(trail->endColor, glm::vec4(0, 0, 1, 0.5f));
    EXPECT_FLOAT_EQ(trail->startWidth, 0.3f);
    EXPECT_FLOAT_EQ(trail->endWidth, 0.1f);
    EXPECT_EQ(trail->emitNextAtDist, 2.0f);
    EXPECT_EQ(trail->maxPoints, 7u);
    EXPECT_EQ(trail->texturePath, "data/textures/spark.texture");

    // Three mistakes: a colour with two numbers, a negative count and a width that is text. Each
    // is reported, while the trail is still created with the defaults in their place.
    const Entity bad = harness.spawn(R"({"components": [{"type": "trails", "data": {
        "startColor": [1, 0], "pointsCount": -3, "startWidth": "wide"}}]})");
    ASSERT_NE(trails.find(bad), nullptr);
    EXPECT_EQ(trails.find(bad)->maxPoints, 10u);
    EXPECT_EQ(trails.find(bad)->startWidth, 1.0f);
    // The count covers both entities, so the well-formed one above must not have added a report.
    EXPECT_EQ(harness.loaderReports().size(), 3u);
}

// A trail reserves its whole strip when added: one entity line or one
// script setting must not reserve gigabytes.
TEST_F(TrailsTest, APointsCountAboveTheBoundIsReportedAndLowered) {
    // At two vertices per point this count would ask for 20 million vertices.
    const Entity fromFile = harness.spawn(R"({"components": [{"type": "trails", "data": {"pointsCount": 10000000}}]})");
    ASSERT_NE(trails.find(fromFile), nullptr);
    EXPECT_EQ(trails.find(fromFile)->maxPoints, 1000u);
    ASSERT_EQ(harness.loaderReports().size(), 1u);
    EXPECT_NE(harness.loaderReports()[0].find("\"pointsCount\" 10000000 is above 1000"), std::string::npos)
        << harness.loaderReports()[0];

    const Entity fromScript = harness.spawn(kTrailMover);
    TrailsCreationParams params;
    // The largest 32-bit value also covers the doubling to vertices, which would not fit in a
    // signed 32-bit integer unless the count were lowered first.
    params.pointsCount = std::numeric_limits<std::int32_t>::max();
    trails.add(fromScript, params);
    EXPECT_EQ(trails.find(fromScript)->maxPoints, 1000u);
    // Two trails of 1000 points with two vertices each.
    EXPECT_EQ(trails.getReservedVertices(), 4000u);
    // A count set from code goes through add() and is reported in the same list as one read from
    // an entity.
    EXPECT_EQ(harness.loaderReports().size(), 2u);
}

// The picture of a flight: the player's ship with its trail, seen from
// above, and a missile with its trail flying past it. Compared
// with goldens/<name>.png beside this file (1/255 per channel);
// GRELT_UPDATE_GOLDENS=1 rewrites the golden instead.
constexpr int kShotWidth = 64;
constexpr int kShotHeight = 48;

// Adds a missile launcher with its own trail settings to the weapon data. The harness runs it
// through options.script, and the test then fetches the weapon by its name, shot_missile.
constexpr const char* kShotScript = R"(
local shotTrails = zorva.TrailsCreationParams();
shotTrails.startColor = grelt.vec4(1.0, 0.6, 0.2, 1.0);
shotTrails.endColor = grelt.vec4(1.0, 0.1, 0.0, 0.0);
shotTrails.startWidth = 0.5;
shotTrails.pointsCount = 12;
shotTrails.emitNextAtDist = 0.5;
shotTrails.texturePath = "data/textures/vfx_atlas/trails/trail_002.texture";
g_weaponData.shot_missile <- { kind = WeaponKind.MissileLauncher, data = {
    level_required = 1, trails = shotTrails, count = 1, damage = 25.0, missile_radius = 0.3,
    missile_mass = 1.0, rand_force_min = 0.0, warhead_vfx = "data/vfx/warhead_2.vfx" } };
)";

// Covers both ways of setting up a trail in one picture: the ship's comes from its entity
// description, the missile's from the weapon script. The checks before the screenshot make sure
// that both are there to be seen, so a golden cannot be rewritten from a scene that lacks one of
// them.
TEST(TrailsGoldenTest, PlayerShipWithItsTrailAndAMissileInFlight) {
    test::GameplayHarness::Options options;
    options.viewWidth = kShotWidth;
    options.viewHeight = kShotHeight;
    options.script = kShotScript;
    // The warhead's particles are left unloaded: their picture is the
    // particle engine's, not the trails'.
    options.resources = {"data/meshes/ship.mesh", "data/textures/vfx_atlas/trails/trail_002.texture"};
    test::GameplayHarness harness(options);
    // From above, looking down on the flight.
    auto camera = std::make_shared<grelt::Camera>(glm::vec3(0, 14, -6), 60.0f, 1.0f, 200.0f);
    camera->setOrientation(glm::vec3(-90.0f, 0.0f, 0.0f));
    harness.world().setCamera(camera);

    const Entity ship = harness.spawn(R"({"components": [
        {"type": "scenegraph", "data": {"name": "entity_name_player"}},
        {"type": "mesh", "data": {"path": "data/meshes/ship.mesh"}},
        {"type": "trails", "data": {"startColor": [0.3, 0.7, 1, 1], "endColor": [0, 0.2, 1, 0], "startWidth": 0.8,
                                    "emitNextAtDist": 0.5, "pointsCount": 16,
                                    "texture": "data/textures/vfx_atlas/trails/trail_002.texture"}}]})",
                                      {0, 0, 0});
    const Entity target = harness.spawn(R"({"components": [{"type": "scenegraph", "data": {}}]})", {5, 0, -16});
    const Entity shooter = harness.spawn(R"({"components": [{"type": "scenegraph", "data": {}}]})", {8, 0, 0});
    auto& launchers = harness.processor<MissileLauncherComponentProcessor>();
    // A local copy, so limiting the launcher to one missile leaves the database entry alone.
    MissileLauncherWeaponDescription missile =
        harness.database().getWeapon(grelt::Id("shot_missile"))->getMissileLauncherParams();
    missile.maxMissiles = 1;
    launchers.add(shooter, missile, grelt::Id("player_bullet"), {0, 0, 0});
    ASSERT_TRUE(launchers.fire(shooter, target));

    for (int i = 0; i < 12; ++i) {
        // The ship zigzags: frames 0 to 4 go right, 5 to 9 left, 10 and 11 right again, ending at
        // x = 0.3 and z = -6, below the camera. A step is about 0.52 long, just over the emission
        // distance of 0.5.
        harness.world().sceneGraph().translate(ship, {0.15f * ((i / 5) % 2 == 0 ? 1.0f : -1.0f), 0, -0.5f});
        harness.step(1);
    }
    ASSERT_EQ(launchers.getMissiles().size(), 1u) << "the missile is still in flight";
    // Three points are the fewest that draw anything.
    EXPECT_GE(harness.processor<TrailsComponentProcessor>().find(ship)->points.size(), 3u);
    grelt::test::expectMatchesGoldenPng(harness.screenshot(), kShotWidth, kShotHeight,
                                        "tests/game/visuals/goldens/player_trails_missile.png");
}

} // namespace
} // namespace zorva
