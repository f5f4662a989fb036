/*
 * Checks how a vertex container grows, refuses impossible sizes and hands its single block back to
 * the allocator. Most sizes follow from the 36-byte stride of position, texture coordinate and
 * colour.
 */
#include "engine/render/VertexData.h"

#include <gtest/gtest.h>

#include <cstring>

namespace grelt {
namespace {

TEST(VertexDataTest, GrowsByHalfPlusFourAndKeepsContents) {
    MallocAllocator allocator;
    VertexData data(vertexFormatP3Tx2C4(), allocator);
    EXPECT_EQ(data.getVerticesCount(), 0u);

    ASSERT_TRUE(data.addVertices(3));
    EXPECT_EQ(data.getVerticesCount(), 3u);
    EXPECT_EQ(data.size(), 108u);
    // The growth rule would give only 0 x 1.5 + 4 = 4 bytes here, so the capacity is the 108 bytes
    // requested.
    EXPECT_EQ(data.capacity(), 108u);
    float* colour = data.getVertexAttribute(2, VertexAttribute::COLOR);
    colour[0] = 0.25f;
    colour[3] = 0.75f;

    ASSERT_TRUE(data.addVertex());
    // Four vertices need 144 bytes, more than 108, so the block grows to 108 x 1.5 + 4 = 166.
    EXPECT_EQ(data.capacity(), 166u);
    EXPECT_EQ(data.getVerticesCount(), 4u);
    // Growth can move the block, so attribute pointers must be fetched again after vertices are
    // added.
    colour = data.getVertexAttribute(2, VertexAttribute::COLOR);
    EXPECT_EQ(colour[0], 0.25f);
    EXPECT_EQ(colour[3], 0.75f);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(colour) - data.getVertex(0), 2 * 36 + 20);

    // The next vertex passes 166 bytes: 166 x 1.5 + 4 = 253.
    ASSERT_TRUE(data.addVertex());
    EXPECT_EQ(data.capacity(), 253u);
}

TEST(VertexDataTest, ZeroRequestsAndZeroStrideChangeNothing) {
    MallocAllocator allocator;
    VertexData data(vertexFormatP3Tx2C4(), allocator);
    ASSERT_TRUE(data.addVertices(0));
    EXPECT_EQ(data.capacity(), 0u);
    EXPECT_EQ(allocator.getLiveBlockCount(), 0u);

    VertexData empty(VertexFormat{}, allocator);
    ASSERT_TRUE(empty.addVertices(5));
    // With a stride of 0 the count cannot come from dividing a byte size by the stride.
    EXPECT_EQ(empty.getVerticesCount(), 0u);
}

TEST(VertexDataTest, RefusesASizeThatWouldOverflow) {
    MallocAllocator allocator;
    VertexData data(vertexFormatP3Tx2C4(), allocator);
    ASSERT_TRUE(data.addVertex());
    // This many vertices of 36 bytes would need about 4.5 times SIZE_MAX bytes.
    EXPECT_FALSE(data.addVertices(SIZE_MAX / 8));
    EXPECT_EQ(data.getVerticesCount(), 1u);
}

TEST(VertexDataTest, ReturnsItsBlockToTheAllocator) {
    MallocAllocator allocator;
    {
        VertexData data(vertexFormatP3N3Tx2Tan3Bitan3(), allocator);
        ASSERT_TRUE(data.addVertices(10));
        VertexData moved(std::move(data));
        EXPECT_EQ(moved.getVerticesCount(), 10u);
        // The move hands over the block instead of copying it, and both objects are destroyed at
        // the end of this scope, so it must be freed exactly once.
        EXPECT_EQ(allocator.getLiveBlockCount(), 1u);
    }
    EXPECT_EQ(allocator.getLiveBlockCount(), 0u);
}

}  // namespace
}  // namespace grelt
