#pragma once

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/render/IGPUProgramSharedState.h"

namespace grelt {

class RenderBackendMetal;

// The shared program values for the Metal back end: derives the combined
// matrices lazily and writes exactly the shared uniforms a program uses into
// the back end's uniform block before each draw.
class GpuProgramSharedStateMetal final : public IGPUProgramSharedState {
public:
    GpuProgramSharedStateMetal() = default;

    // World, view and projection become identity; ambient, fog and lights
    // stay. A back end other than RenderBackendMetal receives nothing.
    void clear(IRenderBackend& backend) override;
    void setWorldMatrix(const glm::mat4& world) override;
    void setViewMatrix(const glm::mat4& view) override;
    // Stores D x P, D turning clip depth -1..1 into 0..1.
    void setProjectionMatrix(const glm::mat4& projection) override;
    void setViewPort(const Viewport&) override {}
    void setFog(float density, const glm::vec3& color) override;
    void setAmbientColor(const glm::vec3& color) override;
    void setLight(const Light& light, int index) override;
    void updateSharedUniforms(const GpuProgram& program) override;
    void setCameraPosition(const glm::vec3& position) override { cameraPosition_ = glm::vec4(position, 0.0f); }
    void setElapsedTime(float seconds) override { elapsedTime_ = seconds; }
    void onBackendDestroyed() override { backend_ = nullptr; }

    const glm::mat4& getProjectionMatrix() const { return projection_; }
    const glm::vec4& getAmbientColor() const { return ambient_; }
    const glm::vec4& getLightColor(int index) const { return lightColor_[index & 1]; }
    const glm::vec4& getLightPosition(int index) const { return lightPosition_[index & 1]; }

private:
    enum Cache { WVP, WV, WV3, NORMAL, VIEW_INV, WORLD_INV, CACHE_COUNT };
    void markDirty();
    const glm::mat4& worldView();
    const glm::mat4& worldViewProjection();
    const glm::mat3& worldView3x3();
    const glm::mat3& normalMatrix();

    glm::mat4 world_{0.0f};
    glm::mat4 view_{0.0f};
    glm::mat4 projection_{0.0f};
    glm::mat4 worldViewProjection_{0.0f};
    glm::mat4 worldView_{0.0f};
    glm::mat3 worldView3x3_{0.0f};
    glm::mat3 normalMatrix_{0.0f};
    glm::mat4 viewInverse_{0.0f};
    glm::mat4 worldInverse_{0.0f};
    glm::vec4 cameraPosition_{0.0f};
    glm::vec4 lightPosition_[2] = {glm::vec4(0.0f), glm::vec4(0.0f)};
    glm::vec4 lightColor_[2] = {glm::vec4(0.0f), glm::vec4(0.0f)};
    glm::vec4 ambient_{0.2f, 0.2f, 0.2f, 1.0f};
    float fogDensity_ = 0.0f;
    glm::vec4 fogColor_{0.0f, 0.0f, 0.0f, 1.0f};
    float elapsedTime_ = 0.0f;
    bool dirty_[CACHE_COUNT] = {true, true, true, true, true, true};
    RenderBackendMetal* backend_ = nullptr;
};

}  // namespace grelt
