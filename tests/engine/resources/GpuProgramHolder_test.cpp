/*
 * Loads shader descriptions through the resource manager and compares the resulting program with
 * what the recording back end was asked to make. Uniform names from the file end up in a shared
 * table, in a custom table or in neither, and the count of live back-end objects shows that
 * unloading, or a failed load, leaves no program behind.
 */
#include "engine/resources/GpuProgramHolder.h"

#include "engine/render/GpuProgram.h"
#include "tests/engine/resources/RenderResourceFixture.h"

namespace grelt {
namespace {

class GpuProgramHolderTest : public test::RenderResourceFixture {};

TEST_F(GpuProgramHolderTest, SplitsSharedAndCustomUniforms) {
    // Four names go in and three come out: the world-view-projection matrix is shared, diffuseMap
    // and material_diffuse are custom, and not_known is in neither table.
    files->write("data/p.shader", R"({
        "uniformNames": ["u_worldViewProjectionMatrix", "diffuseMap", "material_diffuse", "not_known"],
        "metal_backend_data": {"vertexFunctionName": "Test_Vertex", "fragmentFunctionName": "Test_Fragment"}})");
    ASSERT_TRUE(load({"data/p.shader"}));
    const GpuProgram* program = get<GpuProgram>("data/p.shader");
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(program->sharedUniformCount(), 1u);
    EXPECT_EQ(GpuProgram::sharedType(program->sharedUniforms()[0]), SharedUniformType::WORLD_VIEW_PROJECTION_MATRIX);
    EXPECT_EQ(program->customUniforms().size(), 2u);
    // Zero is the answer for a name that is not found, so any other value means the uniform is
    // there.
    EXPECT_NE(program->findCustomUniform(Id("diffuseMap")), 0u);
    EXPECT_NE(program->findCustomUniform(Id("material_diffuse")), 0u);
    // The program's handle is the key to the back end's record, which shows that the function name
    // from the file reached the back end unchanged.
    EXPECT_EQ(backend->programs.at(program->getHandle()).vertex, "Test_Vertex");
    EXPECT_EQ(liveObjects(), 1u);
    ASSERT_TRUE(resources.unloadPackage({"data/p.shader"}));
    EXPECT_EQ(liveObjects(), 0u);
}

TEST_F(GpuProgramHolderTest, NoUniformNamesGivesEmptyTables) {
    files->write("data/p.shader",
                 R"({"metal_backend_data": {"vertexFunctionName": "Test_Vertex", "fragmentFunctionName": "Test_Fragment"}})");
    // A description without the uniformNames list is still a valid program; the missing list
    // counts as an empty one.
    ASSERT_TRUE(load({"data/p.shader"}));
    const GpuProgram* program = get<GpuProgram>("data/p.shader");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->sharedUniformCount(), 0u);
    EXPECT_TRUE(program->customUniforms().empty());
}

TEST_F(GpuProgramHolderTest, FilesTheBackEndCannotUseStayUnloaded) {
    // Each file fails for its own reason: no Metal section, a vertex function the back end does
    // not know, no fragment function, text that does not parse, and a root that is an array.
    files->write("data/gl_only.shader", R"({"vertex": "data/a.vert", "fragment": "data/a.frag"})");
    files->write("data/unknown.shader",
                 R"({"metal_backend_data": {"vertexFunctionName": "Nope", "fragmentFunctionName": "Test_Fragment"}})");
    files->write("data/half.shader", R"({"metal_backend_data": {"vertexFunctionName": "Test_Vertex"}})");
    files->write("data/broken.shader", "{");
    files->write("data/array.shader", "[1]");
    const std::vector<std::string> paths = {"data/gl_only.shader", "data/unknown.shader", "data/half.shader",
                                            "data/broken.shader", "data/array.shader"};
    // The load as a whole succeeds although none of its files gives a program, so the failures
    // show only when each path is looked up.
    ASSERT_TRUE(load(paths));
    for (const std::string& path : paths) {
        EXPECT_EQ(get<GpuProgram>(path), nullptr) << path;
    }
    // A failure partway, as with one good function name and one bad, must not leave a back-end
    // object alive.
    EXPECT_EQ(liveObjects(), 0u);
}

} // namespace
} // namespace grelt
