#pragma once
// Base of the renderers that draw groups. The kit draws nothing itself:
// System::renderParticles asks each group's renderer, when active, to render
// the group, after letting it attach a render buffer on first use.
//
// Calls the kit makes into a renderer:
//   - attachRenderBuffer(group): on the group's first render with this renderer;
//   - init(particle, dataSet): for each newborn particle of a group using it;
//   - update(group, dataSet): at the end of each group step;
//   - render(group, dataSet, buffer): on every render while active;
//   - computeAABB: when the system computes bounding boxes;
//   - clone(): when a system is deep-copied (none shares this renderer).
//
// A renderer may be shared by several groups; per-group state belongs in
// the render buffer or the data set, never in the renderer.

#include "SPK/DataSet.h"
#include "SPK/RenderBuffer.h"
#include "SPK/SPKObject.h"

#include <memory>

namespace SPK {

class Group;
class Particle;

enum BlendMode {
    BLEND_MODE_NONE = 0,
    BLEND_MODE_ALPHA = 1, // source alpha, one minus source alpha
    BLEND_MODE_ADD = 2,   // source alpha, one
};

// Bits of the rendering-options mask.
enum RenderingOption {
    RENDERING_OPTION_ALPHA_TEST = 1,
    RENDERING_OPTION_DEPTH_WRITE = 2,
};

class Renderer : public SPKObject {
public:
    ~Renderer() override = default;

    void setActive(bool active) { active_ = active; }
    bool isActive() const { return active_; }

    // Whether the renderer keeps per-particle data (dataStride floats) in its groups.
    bool isNeedingDataSet() const { return needsDataSet_; }
    virtual std::size_t dataStride() const { return 0; }

    virtual void enableRenderingOption(int optionMask, bool enable) {
        renderingOptions_ = enable ? (renderingOptions_ | optionMask) : (renderingOptions_ & ~optionMask);
    }
    // True when any bit of the mask is set.
    virtual bool isRenderingOptionEnabled(int optionMask) const { return (renderingOptions_ & optionMask) != 0; }
    virtual void setAlphaTestThreshold(float threshold) { alphaThreshold_ = threshold; }
    virtual float getAlphaTestThreshold() const { return alphaThreshold_; }
    // BlendMode values; other values leave the mode unchanged. Subclasses
    // that override it to set up their drawing should call this too so
    // getBlendMode stays true.
    virtual void setBlendMode(int blendMode) {
        if (blendMode >= BLEND_MODE_NONE && blendMode <= BLEND_MODE_ADD) blendMode_ = blendMode;
    }
    int getBlendMode() const { return blendMode_; }

    // A copy of this renderer for a deep copy of its system; none by default.
    virtual Ref<Renderer> clone() const { return nullptr; }
    // Buffer for a group's drawing data; none by default.
    virtual std::unique_ptr<RenderBuffer> attachRenderBuffer(const Group& group) const {
        (void)group;
        return nullptr;
    }
    virtual void init(const Particle& particle, DataSet* dataSet) const {
        (void)particle;
        (void)dataSet;
    }
    virtual void update(const Group& group, DataSet* dataSet) const {
        (void)group;
        (void)dataSet;
    }
    virtual void render(const Group& group, const DataSet* dataSet, RenderBuffer* renderBuffer) = 0;
    virtual void computeAABB(Vector3D& aabbMin, Vector3D& aabbMax, const Group& group, const DataSet* dataSet) const = 0;

protected:
    explicit Renderer(bool needsDataSet = false) : needsDataSet_(needsDataSet) {}
    Renderer(const Renderer&) = default;

    Ref<SPKObject> cloneObject(CopyContext&) const final { return clone(); }

private:
    bool needsDataSet_ = false;
    bool active_ = true;
    int renderingOptions_ = RENDERING_OPTION_DEPTH_WRITE;
    float alphaThreshold_ = 1.0f;
    int blendMode_ = BLEND_MODE_NONE;
};

} // namespace SPK
