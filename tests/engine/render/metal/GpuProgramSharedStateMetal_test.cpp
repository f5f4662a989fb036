/*
 * Checks the state that programs share on Metal: matrices, lights, ambient, fog, camera and time.
 * Setters only record values; updateSharedUniforms then writes those that the given program names
 * into the back end's uniform block, where the tests read them. A call to clear must come first,
 * since it ties the state to a back end, and onBackendDestroyed undoes that tie. Derived matrices
 * are compared with the same products and inverses computed directly in glm.
 */
#include "engine/render/metal/GpuProgramSharedStateMetal.h"

#include <gtest/gtest.h>

#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/GpuProgram.h"
#include "tests/engine/render/metal/MetalRenderTestSupport.h"

namespace grelt {
namespace {

// Reads 16 floats in column-major order, the order in which glm itself stores a matrix.
glm::mat4 mat(const float* m) { return glm::make_mat4(m); }
glm::vec4 vec(const float* v) { return glm::make_vec4(v); }

void expectNear(const glm::mat4& a, const glm::mat4& b) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], 1e-4f) << "[" << c << "][" << r << "]";
}

// Member order matters: the back end is built from the surface's parameters, so the surface is
// declared before it and destroyed after it. Programs are destroyed in the destructor's body,
// while the back end and the allocator they came from still exist.
class SharedStateMetalTest : public ::testing::Test {
protected:
    SharedStateMetalTest() : backend(surface.params) {}

    // Makes a program that names exactly the given uniforms, which decides what an update may
    // write. The fixture keeps the pointer and destroys it, so tests must not.
    GpuProgram* program(const std::vector<std::string>& names) {
        GpuProgram* p = createGpuProgramFromFunctionNames(backend, "LitMesh_VertexMain", "LitMesh_FragmentMain", names,
                                                          allocator);
        programs.push_back(p);
        return p;
    }
    ~SharedStateMetalTest() override {
        for (GpuProgram* p : programs) destroyGpuProgram(&backend, p);
    }

    test::MetalView surface;
    RenderBackendMetal backend;
    MallocAllocator allocator;
    std::vector<GpuProgram*> programs;
    GpuProgramSharedStateMetal state;
};

TEST_F(SharedStateMetalTest, ProjectionIsConvertedToDepthZeroToOne) {
    const glm::mat4 perspective = glm::perspective(glm::radians(60.0f), 1.0f, 1.0f, 100.0f);
    state.setProjectionMatrix(perspective);
    // The projection's near plane is at distance 1 and its far plane at 100. glm's default
    // projection maps them to -1 and 1, while Metal clips depth to 0..1, so the stored matrix must
    // give 0 and 1.
    const glm::vec4 nearPoint = state.getProjectionMatrix() * glm::vec4(0, 0, -1, 1);
    const glm::vec4 farPoint = state.getProjectionMatrix() * glm::vec4(0, 0, -100, 1);
    EXPECT_NEAR(nearPoint.z / nearPoint.w, 0.0f, 1e-5f);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-5f);
    // x, y and w are untouched.
    EXPECT_EQ(state.getProjectionMatrix()[0], perspective[0]);
    EXPECT_EQ(state.getProjectionMatrix()[2].w, perspective[2].w);
}

TEST_F(SharedStateMetalTest, WorldViewProjectionOnlyProgramGetsOnlyThatProduct) {
    GpuProgram* p = program({"u_worldViewProjectionMatrix"});
    // Without this call the update below would write nothing.
    state.clear(backend);
    const glm::mat4 projection = glm::perspective(glm::radians(45.0f), 1.0f, 0.5f, 50.0f);
    const glm::mat4 view = glm::lookAt(glm::vec3(1, 2, 3), glm::vec3(0), glm::vec3(0, 1, 0));
    const glm::mat4 world = glm::translate(glm::mat4(1.0f), glm::vec3(4, 5, 6));
    state.setProjectionMatrix(projection);
    state.setViewMatrix(view);
    state.setWorldMatrix(world);
    state.updateSharedUniforms(*p);
    glm::mat4 expected = projection;
    // The new z row is half the old z row plus half the w row, so after division by w a depth d
    // becomes 0.5d + 0.5: -1 gives 0 and 1 gives 1.
    for (int c = 0; c < 4; ++c) expected[c].z = 0.5f * projection[c].z + 0.5f * projection[c].w;
    expectNear(mat(backend.uniformBlock().worldViewProjectionMatrix), expected * view * world);
    // The program names neither matrix alone, so their places keep the zeros they started with.
    EXPECT_EQ(mat(backend.uniformBlock().worldMatrix), glm::mat4(0.0f));
    EXPECT_EQ(mat(backend.uniformBlock().viewMatrix), glm::mat4(0.0f));

    // A new view with the same world is seen at the next draw.
    const glm::mat4 otherView = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -7));
    state.setViewMatrix(otherView);
    state.setWorldMatrix(world);
    state.updateSharedUniforms(*p);
    // The product must follow a change of view even though the world matrix was set to the same
    // value again; a cached product tied to the world matrix alone would be stale here.
    expectNear(mat(backend.uniformBlock().worldViewProjectionMatrix), expected * otherView * world);
}

TEST_F(SharedStateMetalTest, MatricesInversesAndNormalMatrixLandAtTheirOffsets) {
    GpuProgram* p = program({"u_worldViewMatrix", "u_worldViewMatrix3x3", "u_viewMatrixInverse", "u_viewMatrix",
                             "u_worldMatrixInverse", "u_worldMatrix", "u_normalMatrix", "u_projectionMatrix"});
    state.clear(backend);
    const glm::mat4 view = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -5)), 0.3f, glm::vec3(0, 1, 0));
    // The scale is uneven on purpose: with equal scaling the normal matrix would differ from the
    // upper 3 x 3 part only by a factor.
    const glm::mat4 world = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(1, 0, 0)), glm::vec3(2, 1, 1));
    state.setViewMatrix(view);
    state.setWorldMatrix(world);
    state.updateSharedUniforms(*p);
    const MetalUniformBlock& block = backend.uniformBlock();
    expectNear(mat(block.worldViewMatrix), view * world);
    expectNear(mat(block.viewMatrixInverse), glm::inverse(view));
    expectNear(mat(block.viewMatrix), view);
    expectNear(mat(block.worldMatrixInverse), glm::inverse(world));
    expectNear(mat(block.worldMatrix), world);
    expectNear(mat(block.projectionMatrix), glm::mat4(1.0f));  // identity after clear, depth-converted
    const glm::mat3 normal = glm::inverse(glm::transpose(glm::mat3(view * world)));
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            // Each column of a 3 x 3 matrix takes four floats in the block, so column c starts at
            // c * 4 and its fourth float is padding.
            EXPECT_NEAR(block.normalMatrix[c * 4 + r], normal[c][r], 1e-5f);
            EXPECT_NEAR(block.worldViewMatrix3x3[c * 4 + r], (view * world)[c][r], 1e-5f);
        }
        EXPECT_EQ(block.normalMatrix[c * 4 + 3], 0.0f);
    }
}

TEST_F(SharedStateMetalTest, LightsAmbientFogCameraAndTime) {
    // This default holds before any clear or setter has run.
    EXPECT_EQ(state.getAmbientColor(), glm::vec4(0.2f, 0.2f, 0.2f, 1.0f));
    GpuProgram* p = program({"light_0.color", "u_globalAmbient", "u_fogDensity", "u_fogColor", "u_cameraPosition",
                             "u_elapsedTime", "light_1.position", "u_pixelSize"});
    state.clear(backend);
    const glm::mat4 view = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 1, 0));
    state.setViewMatrix(view);
    Light sun;
    sun.direction = {0, 0, -1};
    sun.color = {1.0f, 0.5f, 0.25f};
    sun.intensity = 2.0f;
    state.setLight(sun, 0);
    Light off;  // the default light: intensity 0
    off.direction = {1, 0, 0};
    state.setLight(off, 1);
    state.setAmbientColor({0.1f, 0.2f, 0.3f});
    state.setFog(0.25f, {0.5f, 0.6f, 0.7f});
    state.setCameraPosition({7, 8, 9});
    state.setElapsedTime(3.5f);
    state.updateSharedUniforms(*p);

    const MetalUniformBlock& block = backend.uniformBlock();
    // Colour is multiplied by intensity: (1, 0.5, 0.25) x 2 gives (2, 1, 0.5), and the fourth
    // component comes out as 2 as well.
    EXPECT_EQ(vec(block.light0Color), glm::vec4(2.0f, 1.0f, 0.5f, 2.0f));
    // The light is stored in view space. Its w of 0 marks a direction, which the view's
    // translation would not move; this rotation turns (0, 0, -1) into (-1, 0, 0).
    const glm::vec4 direction = view * glm::vec4(0, 0, -1, 0);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(block.light0Position[i], direction[i], 1e-6f);
    // An intensity of 0 turns the whole colour to zero, so an unlit slot adds nothing.
    EXPECT_EQ(vec(block.light1Color), glm::vec4(0.0f));
    EXPECT_EQ(vec(block.globalAmbient), glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(block.fogDensity, 0.25f);
    EXPECT_EQ(vec(block.fogColor), glm::vec4(0.5f, 0.6f, 0.7f, 1.0f));
    EXPECT_EQ(vec(block.cameraPosition), glm::vec4(7, 8, 9, 0));
    EXPECT_EQ(block.elapsedTime, 3.5f);
    // Ambient, fog and lights survive the next frame's clear.
    state.clear(backend);
    EXPECT_EQ(state.getAmbientColor(), glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(state.getLightColor(0), glm::vec4(2.0f, 1.0f, 0.5f, 2.0f));
}

TEST_F(SharedStateMetalTest, NothingIsWrittenWithoutALiveBackEnd) {
    GpuProgram* p = program({"u_worldMatrix"});
    // No clear has run yet, so the state has no back end to write to.
    state.setWorldMatrix(glm::mat4(3.0f));
    state.updateSharedUniforms(*p);
    EXPECT_EQ(mat(backend.uniformBlock().worldMatrix), glm::mat4(0.0f));
    state.clear(backend);
    // After this the state must not touch the back end again, although the object is still there
    // and its block can be read to prove it.
    state.onBackendDestroyed();
    state.setWorldMatrix(glm::mat4(3.0f));
    state.updateSharedUniforms(*p);
    EXPECT_EQ(mat(backend.uniformBlock().worldMatrix), glm::mat4(0.0f));
}

}  // namespace
}  // namespace grelt
