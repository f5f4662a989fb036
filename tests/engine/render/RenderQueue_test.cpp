/*
 * Checks how a render queue orders, routes and clears what is put into it. Each operation built
 * here carries a number in its count field, and the tests read those numbers back from a list to
 * see the order that sorting or insertion gave. Lists are filled first, then sorted against an eye
 * position and a view direction, then read. The last test fills the queue from a World instead, to
 * follow lights from the rendering parameters into the queue's light slots.
 */
#include "engine/render/RenderQueue.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/Camera.h"
#include "engine/world/World.h"
#include "engine/world/WorldBuiltins.h"

namespace grelt {
namespace {

RenderOperation opAt(const glm::vec3& position, std::uint32_t tag, float z = 0.0f) {
    RenderOperation op;
    op.worldTransform = glm::translate(glm::mat4(1.0f), position);
    op.count = tag;
    op.z = z;
    return op;
}

std::vector<std::uint32_t> tags(const std::vector<RenderOperation>& ops) {
    std::vector<std::uint32_t> out;
    for (const auto& op : ops) out.push_back(op.count);
    return out;
}

TEST(RenderQueueTest, TransparentOperationsSortFarthestFirstAlongTheView) {
    RenderQueue queue;
    // Camera at z = 10 looking down -Z: smaller z is farther.
    queue.addTransparent(opAt({0, 0, 5}, 1));
    queue.addTransparent(opAt({0, 0, -20}, 2));
    queue.addTransparent(opAt({50, 0, 0}, 3));  // sideways offset does not count
    queue.addTransparent(opAt({0, 0, 20}, 4));  // behind the camera: last
    // Depth is measured along the view direction, as dot(position - eye, direction): tags 1 to 4
    // get 5, 30, 10 and -10. Ordering by straight distance would put tag 3 first, at about 51.
    queue.sort(glm::vec3(0, 0, 10), glm::vec3(0, 0, -1));
    EXPECT_EQ(tags(queue.transparent()), (std::vector<std::uint32_t>{2, 3, 1, 4}));
}

TEST(RenderQueueTest, SortUsesTheCameraPositionAndDirection) {
    RenderQueue queue;
    Camera camera(glm::vec3(0, 0, 0), 60.0f, 1.0f, 100.0f);
    camera.setOrientation(glm::vec3(0.0f, 90.0f, 0.0f));  // looking down -X
    queue.addTransparent(opAt({-3, 0, 0}, 1));
    queue.addTransparent(opAt({-9, 0, 0}, 2));
    queue.sort(camera);
    // Along -X the depths are 3 and 9. If the rotation were ignored and -Z used, both depths would
    // be 0 and tag 2 would have no reason to come first.
    EXPECT_EQ(tags(queue.transparent()), (std::vector<std::uint32_t>{2, 1}));
}

TEST(RenderQueueTest, TwoDListSortsByZAscendingAndOtherListsKeepInsertionOrder) {
    RenderQueue queue;
    queue.add2D(opAt({}, 1, 1.0f));
    queue.add2D(opAt({}, 2, -2.0f));
    queue.add2D(opAt({}, 3, 0.0f));
    queue.addLit(opAt({0, 0, -50}, 7));
    queue.addLit(opAt({0, 0, -1}, 8));
    queue.sort(glm::vec3(0), glm::vec3(0, 0, -1));
    EXPECT_EQ(tags(queue.twoD()), (std::vector<std::uint32_t>{2, 3, 1}));
    EXPECT_EQ(tags(queue.lit()), (std::vector<std::uint32_t>{7, 8}));
}

TEST(RenderQueueTest, DegenerateTransformsDoNotBreakTheSort) {
    RenderQueue queue;
    for (std::uint32_t i = 0; i < 64; ++i) {
        RenderOperation op = opAt({0, 0, -static_cast<float>(i)}, i + 1);
        // Column 3, row 2 is the z translation, so 22 of the 64 operations get a NaN depth. NaN
        // compares false with every number, which breaks the strict weak ordering that std::sort
        // requires and makes its behaviour undefined unless the keys are handled first.
        if (i % 3 == 0) op.worldTransform[3][2] = std::numeric_limits<float>::quiet_NaN();
        queue.addTransparent(op);
    }
    queue.sort(glm::vec3(0), glm::vec3(0, 0, -1));
    EXPECT_EQ(queue.transparent().size(), 64u);
    // Finite keys still come out farthest first.
    float last = std::numeric_limits<float>::infinity();
    for (const auto& op : queue.transparent()) {
        const float z = op.worldTransform[3][2];
        if (std::isnan(z)) continue;
        // With the eye at the origin looking down -Z, -z is the depth, so it may only fall or stay
        // equal from one finite entry to the next.
        EXPECT_LE(-z, last);
        last = -z;
    }
}

TEST(RenderQueueTest, AddRoutesByGroup) {
    RenderQueue queue;
    queue.add(opAt({}, 1), RenderPassGroup::LIT);
    queue.add(opAt({}, 2), RenderPassGroup::NOT_LIT);
    queue.add(opAt({}, 3), RenderPassGroup::UNDEFINED);
    queue.add(opAt({}, 4), RenderPassGroup::TRANSPARENT);
    EXPECT_EQ(tags(queue.lit()), std::vector<std::uint32_t>{1});
    // UNDEFINED shares the list of NOT_LIT and lands there in insertion order.
    EXPECT_EQ(tags(queue.notLit()), (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(tags(queue.transparent()), std::vector<std::uint32_t>{4});
}

TEST(RenderQueueTest, ClearEmptiesListsKeepsStorageAndResetsLights) {
    RenderQueue queue;
    for (int i = 0; i < 100; ++i) queue.addNotLit(opAt({}, 1));
    Light sun(Id("sun"));
    sun.intensity = 2.0f;
    sun.direction = {0, -1, 0};
    queue.setLight(1, sun);
    const RenderOperation* storage = queue.notLit().data();
    queue.clear();
    EXPECT_TRUE(queue.notLit().empty());
    for (int i = 0; i < 100; ++i) queue.addNotLit(opAt({}, 1));
    // An unchanged address shows that clear kept the vector's capacity: the second batch of 100
    // fits without a reallocation.
    EXPECT_EQ(queue.notLit().data(), storage);
    queue.clear();
    const Light& light = queue.getLight(1);
    EXPECT_EQ(light.kind, 0);
    EXPECT_EQ(light.intensity, 0.0f);
    EXPECT_EQ(light.color, glm::vec3(1.0f));
    EXPECT_EQ(light.direction, glm::vec3(0.0f));
    EXPECT_TRUE(light.name.empty());
    EXPECT_EQ(queue.getLight(5).intensity, 0.0f);
}

TEST(RenderQueueTest, WorldLightsReachTheQueueThroughTheInstalledWriter) {
    WorldBuiltins builtins;
    // The writer goes into the builtins before the World is constructed from them.
    RenderQueue::installLightWriter(builtins);
    World world(builtins);
    for (const char* name : {"a", "b", "c"}) {
        Light light{Id(name)};
        light.intensity = 1.0f;
        world.getRenderingParams().addLight(light);
    }
    RenderQueue queue;
    world.collectRenderOperations(queue);
    EXPECT_EQ(queue.getLight(0).name, Id("a"));
    EXPECT_EQ(queue.getLight(1).name, Id("b"));
}

}  // namespace
}  // namespace grelt
