/*
 * Collects the matrices, lights, fog and other values that programs share and copies them into the
 * Metal back end's uniform block on request. The setters store the inputs, and a change to a
 * matrix marks the derived matrices stale; updateSharedUniforms then walks the program's list and
 * recomputes a stale matrix when an entry first needs it. clear has to come first, because it
 * picks up the back end that receives the values. Values set after updateSharedUniforms wait for
 * the next call.
 */
#include "engine/render/metal/GpuProgramSharedStateMetal.h"

#include <cstring>

#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include "engine/render/GpuProgram.h"
#include "engine/render/metal/RenderBackendMetal.h"

namespace grelt {

namespace {
void put(float* destination, const glm::mat4& m) { std::memcpy(destination, glm::value_ptr(m), 64); }
void put(float* destination, const glm::vec4& v) { std::memcpy(destination, glm::value_ptr(v), 16); }
// Three 16-byte columns, the fourth lane 0.
void put(float* destination, const glm::mat3& m) {
    // glm packs a mat3 as nine floats while the block holds twelve, so a plain 36-byte copy would
    // shift the second and third columns. Column 1 starts at float 4, column 2 at float 8.
    for (int c = 0; c < 3; ++c) {
        put(destination + 4 * c, glm::vec4(m[c], 0.0f));
    }
}
}  // namespace

void GpuProgramSharedStateMetal::markDirty() {
    // The three input matrices share this one step, so a new projection also makes world-view be
    // computed again; that costs a little work but keeps the setters simple.
    for (bool& flag : dirty_) {
        flag = true;
    }
}

void GpuProgramSharedStateMetal::clear(IRenderBackend& backend) {
    world_ = view_ = projection_ = glm::mat4(1.0f);
    markDirty();
    backend_ = dynamic_cast<RenderBackendMetal*>(&backend);
}

void GpuProgramSharedStateMetal::setWorldMatrix(const glm::mat4& world) {
    world_ = world;
    markDirty();
}

void GpuProgramSharedStateMetal::setViewMatrix(const glm::mat4& view) {
    view_ = view;
    markDirty();
}

void GpuProgramSharedStateMetal::setProjectionMatrix(const glm::mat4& projection) {
    projection_ = projection;
    for (int c = 0; c < 4; ++c) {
        // The new z row is half of z plus half of w. With w = 1, a depth of -1 becomes 0, 0
        // becomes 0.5 and 1 stays 1.
        projection_[c].z = 0.5f * projection[c].z + 0.5f * projection[c].w;
    }
    markDirty();
}

void GpuProgramSharedStateMetal::setFog(float density, const glm::vec3& color) {
    fogDensity_ = density;
    fogColor_ = glm::vec4(color, 1.0f);
}

void GpuProgramSharedStateMetal::setAmbientColor(const glm::vec3& color) { ambient_ = glm::vec4(color, 1.0f); }

void GpuProgramSharedStateMetal::setLight(const Light& light, int index) {
    if (index < 0 || index > 1) {
        return;
    }
    lightColor_[index] = glm::vec4(light.color * light.intensity, light.intensity);
    if (light.kind == 0) {
        // w = 0 keeps the camera's translation out of the direction. The view matrix is applied
        // now and not again later, so setViewMatrix must come before setLight.
        lightPosition_[index] = view_ * glm::vec4(light.direction, 0.0f);
    }
}

const glm::mat4& GpuProgramSharedStateMetal::worldView() {
    if (dirty_[WV]) {
        worldView_ = view_ * world_;
        dirty_[WV] = false;
    }
    return worldView_;
}

const glm::mat4& GpuProgramSharedStateMetal::worldViewProjection() {
    if (dirty_[WVP]) {
        // worldView() refreshes its own cache first, so callers need not ask for the matrices in a
        // certain order.
        worldViewProjection_ = projection_ * worldView();
        dirty_[WVP] = false;
    }
    return worldViewProjection_;
}

const glm::mat3& GpuProgramSharedStateMetal::worldView3x3() {
    if (dirty_[WV3]) {
        worldView3x3_ = glm::mat3(worldView());
        dirty_[WV3] = false;
    }
    return worldView3x3_;
}

const glm::mat3& GpuProgramSharedStateMetal::normalMatrix() {
    if (dirty_[NORMAL]) {
        // The inverse transpose keeps normals at right angles to their surface under uneven
        // scaling: a scale of 2 along x becomes 0.5 here.
        normalMatrix_ = glm::inverse(glm::transpose(worldView3x3()));
        dirty_[NORMAL] = false;
    }
    return normalMatrix_;
}

void GpuProgramSharedStateMetal::updateSharedUniforms(const GpuProgram& program) {
    if (backend_ == nullptr) {
        return;
    }
    MetalUniformBlock& block = backend_->uniformBlock();
    const std::uint64_t* entries = program.sharedUniforms();
    for (std::size_t i = 0; i < program.sharedUniformCount(); ++i) {
        switch (GpuProgram::sharedType(entries[i])) {
            case SharedUniformType::WORLD_VIEW_PROJECTION_MATRIX:
                put(block.worldViewProjectionMatrix, worldViewProjection());
                break;
            case SharedUniformType::WORLD_VIEW_MATRIX: put(block.worldViewMatrix, worldView()); break;
            case SharedUniformType::WORLD_VIEW_MATRIX_3X3: put(block.worldViewMatrix3x3, worldView3x3()); break;
            case SharedUniformType::VIEW_MATRIX_INVERSE:
                if (dirty_[VIEW_INV]) {
                    viewInverse_ = glm::inverse(view_);
                    dirty_[VIEW_INV] = false;
                }
                put(block.viewMatrixInverse, viewInverse_);
                break;
            case SharedUniformType::VIEW_MATRIX: put(block.viewMatrix, view_); break;
            case SharedUniformType::WORLD_MATRIX_INVERSE:
                if (dirty_[WORLD_INV]) {
                    worldInverse_ = glm::inverse(world_);
                    dirty_[WORLD_INV] = false;
                }
                put(block.worldMatrixInverse, worldInverse_);
                break;
            case SharedUniformType::WORLD_MATRIX: put(block.worldMatrix, world_); break;
            case SharedUniformType::NORMAL_MATRIX: put(block.normalMatrix, normalMatrix()); break;
            case SharedUniformType::PROJECTION_MATRIX: put(block.projectionMatrix, projection_); break;
            case SharedUniformType::CAMERA_POSITION: put(block.cameraPosition, cameraPosition_); break;
            case SharedUniformType::GLOBAL_AMBIENT: put(block.globalAmbient, ambient_); break;
            case SharedUniformType::FOG_DENSITY: block.fogDensity = fogDensity_; break;
            case SharedUniformType::FOG_COLOR: put(block.fogColor, fogColor_); break;
            case SharedUniformType::ELAPSED_TIME: block.elapsedTime = elapsedTime_; break;
            // Either name writes both halves of the light, so a program that lists just one still
            // gets a matching pair.
            case SharedUniformType::LIGHT0_COLOR:
            case SharedUniformType::LIGHT0_POSITION:
                put(block.light0Position, lightPosition_[0]);
                put(block.light0Color, lightColor_[0]);
                break;
            case SharedUniformType::LIGHT1_COLOR:
            case SharedUniformType::LIGHT1_POSITION:
                put(block.light1Position, lightPosition_[1]);
                put(block.light1Color, lightColor_[1]);
                break;
            default: break;  // u_pixelSize has no place in the block
        }
    }
}

}  // namespace grelt
