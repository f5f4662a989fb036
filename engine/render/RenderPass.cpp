/*
 * Stores a draw's named parameters and its state word, and uploads the parameters to the back end.
 * Names and values sit in two parallel vectors, which the setters fill through one shared
 * find-or-append step. bindParams later walks them in insertion order and caches the uniform
 * handles it resolves. The state setters only edit bits in place.
 */
#include "engine/render/RenderPass.h"

#include "engine/render/GpuProgram.h"

namespace grelt {

RenderPass::Param& RenderPass::getOrCreateParam(Id name) {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == name) {
            return params_[i];
        }
    }
    // Both vectors must grow together, since index i has to mean the same parameter in each.
    names_.push_back(name);
    params_.emplace_back();
    return params_.back();
}

void RenderPass::setParam(Id name, float value) {
    Param& param = getOrCreateParam(name);
    param.value.floats[0] = value;
    param.kind = ParamKind::FLOAT;
}

void RenderPass::setParam(Id name, const glm::vec4& value) {
    Param& param = getOrCreateParam(name);
    for (int i = 0; i < 4; ++i) {
        param.value.floats[i] = value[i];
    }
    param.kind = ParamKind::VEC4;
}

void RenderPass::setParam(Id name, TextureHandle texture) {
    Param& param = getOrCreateParam(name);
    param.value.words[0] = texture;
    param.kind = ParamKind::TEXTURE;
}

// Reading can append: an unknown name becomes an unset parameter and gives four zeros.
glm::vec4 RenderPass::getParamVec4(Id name) {
    const Param& param = getOrCreateParam(name);
    return {param.value.floats[0], param.value.floats[1], param.value.floats[2], param.value.floats[3]};
}

void RenderPass::setDepthTest(bool enabled) {
    state = (state & ~RenderState::DEPTH_TEST_MASK) | (enabled ? RenderState::DEPTH_TEST : 0);
}

void RenderPass::setDepthWrite(bool enabled) {
    state = (state & ~RenderState::DEPTH_WRITE) | (enabled ? RenderState::DEPTH_WRITE : 0);
}

void RenderPass::setBackFaceCulling(bool enabled) {
    state = (state & ~RenderState::CULL_MASK) | (enabled ? RenderState::CULL_BACK : 0);
}

void RenderPass::setBlending(BlendingMode mode) {
    // For ALPHA, 0x3200 puts source alpha (2) in bits 8-11 and one minus source alpha (3) in bits
    // 12-15.
    std::uint64_t bits = 0;
    switch (mode) {
        case BlendingMode::ADD: bits = 0x1100; break;
        case BlendingMode::ALPHA: bits = 0x3200; break;
        case BlendingMode::ADDALPHA: bits = 0x1200; break;
        default: bits = 0; break;
    }
    state = (state & ~RenderState::BLEND_MASK) | bits;
}

void RenderPass::bindParams(IRenderBackend& backend) {
    if (program == nullptr) {
        return;
    }
    const GpuProgramHandle handle = program->getHandle();
    std::uint32_t unit = 0;
    for (std::size_t i = 0; i < params_.size(); ++i) {
        Param& param = params_[i];
        if (param.uniform == 0) {
            param.uniform = program->findCustomUniform(names_[i]);
            // A name that resolves to 0 is looked up again on the next bind and uses no texture
            // unit: for textures A, B, C with B unresolved, A gets unit 0 and C unit 1.
            if (param.uniform == 0) {
                continue;
            }
        }
        if (param.kind == ParamKind::TEXTURE) {
            backend.bindTexture(handle, param.value.words[0], param.uniform, unit);
            ++unit;
        } else {
            backend.setUniformValue(handle, param.uniform, param.value.floats);
        }
    }
}

}  // namespace grelt
