/*
 * Tests how a GPU program is built from function names or source texts, and how the requested
 * uniform names are split into shared and custom ones. Each program is created against a
 * RecordingBackend, which decides which functions and uniforms exist, with a MallocAllocator
 * supplying the memory. Programs have to go back through destroyGpuProgram, and two of the tests
 * use the live block count to show that nothing stays allocated.
 */
#include "engine/render/GpuProgram.h"

#include <gtest/gtest.h>

#include "tests/engine/render/RecordingBackend.h"

namespace grelt {
namespace {

TEST(GpuProgramTest, SplitsSharedAndCustomUniforms) {
    test::RecordingBackend backend;
    MallocAllocator allocator;
    GpuProgram* program = createGpuProgramFromFunctionNames(
        backend, "Test_Vertex", "Test_Fragment", {"u_worldViewProjectionMatrix", "diffuseMap", "material_diffuse"},
        allocator);
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(program->sharedUniformCount(), 1u);
    const std::uint64_t entry = program->sharedUniforms()[0];
    EXPECT_EQ(GpuProgram::sharedType(entry), SharedUniformType::WORLD_VIEW_PROJECTION_MATRIX);
    // An entry packs type and location into one 64-bit value. Asking the back end again works as a
    // check because the recorder gives the same handle for a name it has already resolved.
    EXPECT_EQ(GpuProgram::sharedLocation(entry), backend.getUniform(program->getHandle(), "u_worldViewProjectionMatrix"));
    EXPECT_EQ(program->customUniforms().size(), 2u);
    EXPECT_NE(program->findCustomUniform(Id("diffuseMap")), 0u);
    EXPECT_NE(program->findCustomUniform(Id("material_diffuse")), 0u);
    // normalMap is known to the back end but was not requested, so it must not turn up.
    EXPECT_EQ(program->findCustomUniform(Id("normalMap")), 0u);
    destroyGpuProgram(&backend, program);
}

TEST(GpuProgramTest, UnknownUniformsAreLeftOutAndTheSharedArrayGrows) {
    test::RecordingBackend backend;
    backend.knownUniforms = {"u_worldViewProjectionMatrix", "u_worldMatrix", "u_viewMatrix", "u_fogDensity",
                             "u_globalAmbient", "u_fogColor"};
    MallocAllocator allocator;
    GpuProgram* program = createGpuProgramFromFunctionNames(
        backend, "Test_Vertex", "Test_Fragment",
        {"u_worldMatrix", "u_viewMatrix", "nonsense", "u_fogDensity", "u_globalAmbient"}, allocator);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->sharedUniformCount(), 4u);
    EXPECT_EQ(program->sharedUniformCapacity(), 4u);
    EXPECT_TRUE(program->customUniforms().empty());
    program->initUniforms(backend, {"u_fogColor", "u_worldMatrix"});
    EXPECT_EQ(program->sharedUniformCount(), 6u);
    // Four of the five names requested at creation resolved and filled a capacity of 4. The two
    // added here need 6 slots, and the array grows past that to 10.
    EXPECT_EQ(program->sharedUniformCapacity(), 10u);
    // Order kept, duplicates too.
    EXPECT_EQ(GpuProgram::sharedType(program->sharedUniforms()[0]), SharedUniformType::WORLD_MATRIX);
    EXPECT_EQ(GpuProgram::sharedType(program->sharedUniforms()[5]), SharedUniformType::WORLD_MATRIX);
    destroyGpuProgram(&backend, program);
    EXPECT_EQ(allocator.getLiveBlockCount(), 0u);
}

TEST(GpuProgramTest, MissingFunctionGivesNoProgram) {
    test::RecordingBackend backend;
    MallocAllocator allocator;
    // Nope is not among the recorder's functions, so its createGpuProgram returns 0, and no block
    // may be left behind.
    EXPECT_EQ(createGpuProgramFromFunctionNames(backend, "Test_Vertex", "Nope", {}, allocator), nullptr);
    EXPECT_TRUE(backend.programs.empty());
    EXPECT_EQ(allocator.getLiveBlockCount(), 0u);
}

TEST(GpuProgramTest, SharedNamesRoundTrip) {
    for (std::uint32_t code = 0; code < kSharedUniformTypeCount; ++code) {
        const auto type = static_cast<SharedUniformType>(code);
        EXPECT_EQ(sharedUniformTypeFromName(sharedUniformName(type)), type);
    }
    EXPECT_FALSE(sharedUniformTypeFromName("light_0").has_value());
    EXPECT_EQ(sharedUniformTypeFromName("light_1.position"), SharedUniformType::LIGHT1_POSITION);
}

TEST(GpuProgramTest, FromFilesPreprocessesBothSources) {
    test::RecordingBackend backend;
    MallocAllocator allocator;
    // The recording back end only knows names; teach it the processed texts.
    const std::string vertex = std::string(kShaderPreamble) + "void main(){}";
    // Both sources are the same text, so one known entry covers the vertex and the fragment side;
    // unprocessed text would be refused and give a null program.
    backend.knownFunctions = {vertex};
    GpuProgram* program =
        createGpuProgramFromFiles(backend, "void main(){}", "void main(){}", {}, allocator, "", "", {});
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(backend.programs[program->getHandle()].vertex, vertex);
    destroyGpuProgram(&backend, program);
}

}  // namespace
}  // namespace grelt
