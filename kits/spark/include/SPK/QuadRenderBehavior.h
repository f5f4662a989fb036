#pragma once
// Settings of renderers that draw each particle as a quad: quad scale,
// texturing and a texture atlas.
//
// Capacity: a renderer drawing through a shared 16-bit index buffer with six
// indices per quad reaches at most MAX_QUADS_PER_16BIT_BATCH quads per draw.
// Groups may be larger (Group::getCapacity tells the renderer up front);
// such a renderer must draw them in batches, e.g. with forEachQuadBatch,
// rebasing each batch's vertices, or refuse the group.

#include "SPK/Defs.h"

#include <cstddef>

namespace SPK {

enum TextureMode {
    TEXTURE_MODE_NONE = 0,
    TEXTURE_MODE_2D = 1,
    TEXTURE_MODE_3D = 2,
};

// Texture rectangle of one atlas cell.
struct AtlasCell {
    float uMin = 0.0f;
    float uMax = 1.0f;
    float vMin = 0.0f;
    float vMax = 1.0f;
};

class QuadRenderBehavior {
public:
    static constexpr std::size_t MAX_QUADS_PER_16BIT_BATCH = 65535 / 6; // 10922

    explicit QuadRenderBehavior(float scaleX = 1.0f, float scaleY = 1.0f) : scaleX_(scaleX), scaleY_(scaleY) {}
    virtual ~QuadRenderBehavior() = default;

    void setScale(float scaleX, float scaleY) {
        scaleX_ = scaleX;
        scaleY_ = scaleY;
    }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    void setTexturingMode(TextureMode mode) { textureMode_ = mode; }
    TextureMode getTexturingMode() const { return textureMode_; }

    // Columns and rows of the atlas; values below 1 become 1 (with a message).
    void setAtlasDimensions(int columns, int rows);
    int getAtlasDimensionX() const { return columns_; }
    int getAtlasDimensionY() const { return rows_; }
    float getAtlasReciprocalX() const { return 1.0f / static_cast<float>(columns_); }
    float getAtlasReciprocalY() const { return 1.0f / static_cast<float>(rows_); }

    // Cell of a texture index: i = integer part of the index (negative and
    // non-finite indices count as 0), wrapped to the number of cells;
    // uMin = (i mod columns) / columns, vMin = (i div columns) / rows, each
    // cell one column wide and one row high.
    AtlasCell computeAtlasCell(float textureIndex) const;

    // Calls fn(first, count) for consecutive runs of at most maxQuads quads covering [0, quadCount).
    template <class Fn>
    static void forEachQuadBatch(std::size_t quadCount, Fn&& fn, std::size_t maxQuads = MAX_QUADS_PER_16BIT_BATCH) {
        if (maxQuads == 0) return;
        for (std::size_t first = 0; first < quadCount; first += maxQuads)
            fn(first, quadCount - first < maxQuads ? quadCount - first : maxQuads);
    }

private:
    float scaleX_;
    float scaleY_;
    TextureMode textureMode_ = TEXTURE_MODE_NONE;
    int columns_ = 1;
    int rows_ = 1;
};

} // namespace SPK
