/*
 * Shared fixtures for tests that draw through Metal and look at the result. Drawing the view calls
 * its delegate, which runs whatever function the test stored there; that function drives a back
 * end or render manager made from the surface's parameters. The frame it presents can then be read
 * back one pixel at a time and compared with a tolerance. Quads and plain images serve as input,
 * and a processor can feed ready-made operations through a World.
 */
#pragma once

// A 32 x 32 MetalKit view on the kit's rasteriser, a back end and render
// manager drawing into it, and helpers to build quads and read pixels.

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Metal/Metal.h"
#include "MetalKit/MetalKit.h"
#include "engine/render/RenderManager.h"
#include "engine/render/VertexData.h"
#include "engine/render/metal/RenderBackendMetal.h"
#include "engine/scene/Camera.h"
#include "engine/world/EntityComponentProcessor.h"
#include "engine/world/World.h"
#include "engine/world/WorldBuiltins.h"

namespace grelt::test {

inline constexpr int kSize = 32;

// Puts prepared operations into the queue each frame.
class OpsProcessor : public EntityComponentProcessor {
public:
    // Operations stay here after a draw, so the same ones are queued again each frame until the
    // test changes them.
    std::vector<std::pair<RenderOperation, RenderPassGroup>> ops;
    std::vector<RenderOperation> twoD;
    void update(float) override {}
    void draw(RenderQueue& queue) override {
        for (const auto& [op, group] : ops) queue.add(op, group);
        for (const auto& op : twoD) queue.add2D(op);
    }
    // It owns no components, so it denies having any entity and has nothing to remove.
    bool has(Entity) const override { return false; }
    void remove(Entity) override {}
};

class DelegateFn : public MTK::ViewDelegate {
public:
    std::function<void()> onDraw;
    void drawInMTKView(MTK::View&) override {
        // An empty function is allowed: the view can be drawn before a test has set one.
        if (onDraw) onDraw();
    }
    void drawableSizeWillChange(MTK::View&, MTK::Size) override {}
};

using RGBA = std::array<int, 4>;

// Holds the view, its delegate and the parameters that point at the view. The view and the
// parameters keep addresses of members of this very object, so it must stay where it was built and
// outlive any back end made from it.
struct MetalView {
    MetalView() : view(MTK::Rect{0, 0, kSize, kSize}, MTL::CreateSystemDefaultDevice()) {
        view.setDepthStencilPixelFormat(MTL::PixelFormat::Depth32Float);
        view.setDelegate(&delegate);
        params.windowWidth = kSize;
        params.windowHeight = kSize;
        params.nativeView = &view;
    }

    // Pixel of the last presented frame as RGBA 0..255 (the drawable is BGRA).
    RGBA pixel(int x, int y) const {
        MTL::TexturePtr texture = view.lastPresentedTexture();
        // Minus one in each channel means that no frame has been presented; no real pixel holds
        // it.
        if (!texture) return {-1, -1, -1, -1};
        std::uint8_t p[4] = {};
        texture->getBytes(p, 4, MTL::Region::Make2D(x, y, 1, 1), 0);
        return {p[2], p[1], p[0], p[3]};
    }

    MTK::View view;
    DelegateFn delegate;
    EngineInitParams params;
};

// Compares channel by channel. The default tolerance of 1 absorbs rounding, such as 0.5 x 255 =
// 127.5 ending up as 127 or 128.
inline ::testing::AssertionResult near(const RGBA& actual, const RGBA& expected, int tolerance = 1) {
    for (int c = 0; c < 4; ++c) {
        if (std::abs(actual[c] - expected[c]) > tolerance) {
            return ::testing::AssertionFailure()
                   << "got (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", " << actual[3]
                   << ") expected (" << expected[0] << ", " << expected[1] << ", " << expected[2] << ", "
                   << expected[3] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// Two triangles, counter-clockwise when x runs right and y runs up.
inline VertexData quad(float x0, float y0, float x1, float y1, float z, const std::array<float, 4>& colour) {
    VertexData data(vertexFormatP3Tx2C4());
    // The first three corners form the lower-right triangle, the last three the upper-left one.
    // Tests that draw only three vertices or indices depend on this order.
    const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
    data.addVertices(6);
    for (int i = 0; i < 6; ++i) {
        float* p = data.getVertexAttribute(i, VertexAttribute::POSITION);
        p[0] = corners[i][0];
        p[1] = corners[i][1];
        p[2] = z;
        float* t = data.getVertexAttribute(i, VertexAttribute::TEXCOORD);
        t[0] = corners[i][0] == x0 ? 0.0f : 1.0f;
        // The v coordinate runs against y, so the first row of an image appears at the top of the
        // quad. Comparing floats for equality works because the corners are copies of the
        // arguments.
        t[1] = corners[i][1] == y0 ? 1.0f : 0.0f;
        float* c = data.getVertexAttribute(i, VertexAttribute::COLOR);
        for (int k = 0; k < 4; ++k) c[k] = colour[k];
    }
    return data;
}

inline PixelData solidImage(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
    PixelData pixels;
    pixels.format = PixelFormat::RGBA;
    PixelData::Level level;
    level.width = width;
    level.height = height;
    // Pixels are packed without row padding, four bytes each, so the level holds exactly width x
    // height x 4 bytes.
    for (std::uint32_t i = 0; i < width * height; ++i) level.bytes.insert(level.bytes.end(), rgba.begin(), rgba.end());
    pixels.levels.push_back(std::move(level));
    return pixels;
}

}  // namespace grelt::test
