#pragma once

#include <glm/mat4x4.hpp>

#include "SPK/Renderer.h"
#include "engine/render/RenderPass.h"

namespace grelt {

class ParticleQuadIndexBuffer;
class RenderManager;

// A kit renderer that draws through the engine: it owns the render pass
// (embedded coloured program, white "diffuseMap", white "material_diffuse",
// depth test and write, back-face culling, no blending) and draws straight
// through the render manager when the kit asks it to render a group.
//
// The particle processor hands every renderer the frame's view matrix, the
// model matrix of the system being drawn and the shared index buffer right
// before rendering that system; the pointers are valid only during that
// render. Without them a renderer draws nothing.
class ParticleSystemRenderer : public SPK::Renderer {
public:
    ~ParticleSystemRenderer() override = default;

    void setDiffuseMap(TextureHandle texture);
    void setBackFaceCulling(bool enabled);
    // 0 none, 1 alpha (source alpha, one minus source alpha), 2 additive
    // (source alpha, one); other values change nothing.
    void setBlendMode(int blendMode) override;

    void setRenderContext(const glm::mat4* view, const glm::mat4* model, ParticleQuadIndexBuffer* indices) {
        view_ = view;
        model_ = model;
        indices_ = indices;
    }

    RenderPass& getPass() { return pass_; }
    const RenderPass& getPass() const { return pass_; }
    RenderManager& getRenderManager() const { return *render_; }

protected:
    explicit ParticleSystemRenderer(RenderManager& render);
    ParticleSystemRenderer(const ParticleSystemRenderer&) = default;

    RenderManager* render_;
    RenderPass pass_;
    const glm::mat4* view_ = nullptr;
    const glm::mat4* model_ = nullptr;
    ParticleQuadIndexBuffer* indices_ = nullptr;
};

} // namespace grelt
