/*
 * Fills the engine render pass that a particle renderer owns with drawable defaults, then turns
 * the kit's material settings into pass state, so a derived renderer has a usable program and
 * texture before any setter is called.
 */
#include "engine/particles/ParticleSystemRenderer.h"

#include "engine/core/Id.h"
#include "engine/render/RenderManager.h"

namespace grelt {

ParticleSystemRenderer::ParticleSystemRenderer(RenderManager& render) : render_(&render) {
    pass_.state = RenderState::DEFAULT;
    pass_.group = RenderPassGroup::UNDEFINED;
    pass_.setParam(Id("material_diffuse"), glm::vec4(1.0f));
    pass_.setParam(Id("diffuseMap"), render.getEmbedResources().whiteTexture);
    pass_.program = render.getEmbedResources().coloredProgram;
}

void ParticleSystemRenderer::setDiffuseMap(TextureHandle texture) { pass_.setParam(Id("diffuseMap"), texture); }

void ParticleSystemRenderer::setBackFaceCulling(bool enabled) { pass_.setBackFaceCulling(enabled); }

void ParticleSystemRenderer::setBlendMode(int blendMode) {
    switch (blendMode) {
    case SPK::BLEND_MODE_NONE:
        pass_.setBlending(BlendingMode::NONE);
        break;
    case SPK::BLEND_MODE_ALPHA:
        pass_.setBlending(BlendingMode::ALPHA);
        break;
    case SPK::BLEND_MODE_ADD:
        pass_.setBlending(BlendingMode::ADDALPHA);
        break;
    default:
        // Leaving here also skips the base call below, so an unknown mode reaches neither the pass
        // nor the base renderer.
        return;
    }
    SPK::Renderer::setBlendMode(blendMode);
}

} // namespace grelt
