#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/NonCopyable.h"
#include "engine/render/IRenderBackend.h"
#include "engine/world/Light.h"

namespace grelt {

class GpuProgram;

// The values every GPU program may read without a material setting them:
// matrices, camera, fog, ambient light, two lights, time. Fed once per frame
// and once per draw by the render manager.
class IGPUProgramSharedState : public NonCopyable {
public:
    virtual ~IGPUProgramSharedState() = default;

    // Frame reset before the first draw; remembers the back end.
    virtual void clear(IRenderBackend& backend) = 0;
    virtual void setWorldMatrix(const glm::mat4& world) = 0;
    virtual void setViewMatrix(const glm::mat4& view) = 0;
    // Clip depth -1..1; converted to the back end's depth range.
    virtual void setProjectionMatrix(const glm::mat4& projection) = 0;
    virtual void setViewPort(const Viewport& viewport) = 0;
    virtual void setFog(float density, const glm::vec3& color) = 0;
    virtual void setAmbientColor(const glm::vec3& color) = 0;
    // index 0 or 1; follows setViewMatrix (directions go to view space).
    virtual void setLight(const Light& light, int index) = 0;
    // Writes every shared uniform the program uses.
    virtual void updateSharedUniforms(const GpuProgram& program) = 0;

    // Per-frame values the render manager supplies right after clear: the
    // current world's camera position and the seconds since the frame timer
    // started.
    virtual void setCameraPosition(const glm::vec3& position) = 0;
    virtual void setElapsedTime(float seconds) = 0;
    // The back end remembered by clear is going away (device lost, shutdown);
    // nothing may be written to it any more.
    virtual void onBackendDestroyed() {}
};

}  // namespace grelt
