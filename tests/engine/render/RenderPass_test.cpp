/*
 * Tests a render pass as a record of settings: its packed state word, its named parameters, and
 * bindParams, which sends those parameters to the pass's program. The setters are checked against
 * literal state values, and binding runs on a RecordingBackend so that units and uniform bytes can
 * be read back.
 */
#include "engine/render/RenderPass.h"

#include <gtest/gtest.h>

#include "engine/render/GpuProgram.h"
#include "tests/engine/render/RecordingBackend.h"

namespace grelt {
namespace {

TEST(RenderPassTest, NewPassDefaults) {
    RenderPass pass;
    EXPECT_EQ(pass.state, 0x64u);
    EXPECT_EQ(pass.group, RenderPassGroup::UNDEFINED);
    EXPECT_EQ(pass.program, nullptr);
    EXPECT_TRUE(pass.params().empty());
}

TEST(RenderPassTest, StateSettersTouchOnlyTheirBits) {
    struct Case {
        const char* label;
        std::uint64_t start;
        // A plain function pointer; the lambdas in the table convert to it because they capture
        // nothing.
        void (*apply)(RenderPass&);
        std::uint64_t expected;
    };
    // Several start values carry extra bits to show what a setter leaves alone. For depth test on,
    // 0x6B loses its low four bits, giving 0x60, and then gains 4, giving 0x64. In the last row
    // 0x3200 goes while 0xF0000 and 0x64 stay.
    const Case cases[] = {
        {"depth test off clears all four bits", 0x6F, [](RenderPass& p) { p.setDepthTest(false); }, 0x60},
        {"depth test on writes 4", 0x6B, [](RenderPass& p) { p.setDepthTest(true); }, 0x64},
        {"depth write off", 0x64, [](RenderPass& p) { p.setDepthWrite(false); }, 0x24},
        {"depth write on", 0x24, [](RenderPass& p) { p.setDepthWrite(true); }, 0x64},
        {"culling off clears front culling too", 0x54, [](RenderPass& p) { p.setBackFaceCulling(false); }, 0x44},
        {"culling on replaces front culling", 0x54, [](RenderPass& p) { p.setBackFaceCulling(true); }, 0x64},
        {"blend add", 0x64, [](RenderPass& p) { p.setBlending(BlendingMode::ADD); }, 0x1164},
        {"blend alpha", 0x64, [](RenderPass& p) { p.setBlending(BlendingMode::ALPHA); }, 0x3264},
        {"blend add alpha", 0x64, [](RenderPass& p) { p.setBlending(BlendingMode::ADDALPHA); }, 0x1264},
        {"blend add then none", 0x64,
         [](RenderPass& p) {
             p.setBlending(BlendingMode::ADD);
             p.setBlending(BlendingMode::NONE);
         },
         0x64},
        {"unknown mode clears", 0xF3264, [](RenderPass& p) { p.setBlending(static_cast<BlendingMode>(9)); }, 0xF0064},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RenderPass pass;
        pass.state = c.start;
        c.apply(pass);
        EXPECT_EQ(pass.state, c.expected);
    }
}

TEST(RenderPassTest, SettingAParameterTwiceKeepsOneRecord) {
    RenderPass pass;
    pass.setParam(Id("diffuseMap"), TextureHandle{7});
    // Set by hand in place of a lookup in a program, to see that the second setParam changes the
    // value and leaves the handle.
    pass.getOrCreateParam(Id("diffuseMap")).uniform = 3;
    pass.setParam(Id("diffuseMap"), TextureHandle{9});
    ASSERT_EQ(pass.params().size(), 1u);
    EXPECT_EQ(pass.params()[0].value.words[0], 9u);
    EXPECT_EQ(pass.params()[0].kind, RenderPass::ParamKind::TEXTURE);
    // The resolved handle survives the setter.
    EXPECT_EQ(pass.params()[0].uniform, 3u);
}

TEST(RenderPassTest, GetParamVec4OfAnAbsentNameAddsAnUnsetZero) {
    RenderPass pass;
    pass.setParam(Id("material_diffuse"), glm::vec4(1, 2, 3, 4));
    EXPECT_EQ(pass.getParamVec4(Id("material_diffuse")), glm::vec4(1, 2, 3, 4));
    // Reading has a side effect: an absent name is added to the list, so the pass grows from one
    // parameter to two.
    EXPECT_EQ(pass.getParamVec4(Id("other")), glm::vec4(0.0f));
    ASSERT_EQ(pass.params().size(), 2u);
    EXPECT_EQ(pass.paramNames()[1], Id("other"));
    EXPECT_EQ(pass.params()[1].kind, RenderPass::ParamKind::UNSET);
}

TEST(RenderPassTest, BindParamsNumbersTextureUnitsAndSkipsUnknownNames) {
    test::RecordingBackend backend;
    MallocAllocator allocator;
    GpuProgram* program = createGpuProgramFromFunctionNames(
        backend, "Test_Vertex", "Test_Fragment", {"material_diffuse", "diffuseMap", "normalMap", "material_shininess"},
        allocator);
    ASSERT_NE(program, nullptr);

    RenderPass pass;
    pass.program = program;
    // The parameters are set in a different order from the program's uniforms. Units count
    // textures alone, in parameter order: normalMap gets 0, the two floats take none, and
    // diffuseMap gets 1.
    pass.setParam(Id("normalMap"), TextureHandle{21});
    pass.setParam(Id("not_a_uniform"), 5.0f);
    pass.setParam(Id("material_shininess"), 8.0f);
    pass.setParam(Id("diffuseMap"), TextureHandle{22});
    pass.bindParams(backend);

    EXPECT_EQ(backend.units[0], 21u);
    EXPECT_EQ(backend.units[1], 22u);
    const UniformHandle shininess = program->findCustomUniform(Id("material_shininess"));
    EXPECT_EQ(backend.uniformFloat(program->getHandle(), shininess), 8.0f);
    // Texture samplers are set to their unit number.
    const UniformHandle diffuse = program->findCustomUniform(Id("diffuseMap"));
    const auto& sampler = backend.uniformValues[{program->getHandle(), diffuse}];
    // The unit is stored as a 32-bit number, whose first byte holds the 1 on a little-endian
    // machine.
    EXPECT_EQ(sampler[0], 1u);
    EXPECT_EQ(pass.params()[1].uniform, 0u);  // unknown: looked up again next time
    EXPECT_EQ(pass.params()[0].uniform, program->findCustomUniform(Id("normalMap")));
    // Two samplers and the shininess; nothing is sent for not_a_uniform.
    EXPECT_EQ(backend.entries("setUniformValue").size(), 3u);
    destroyGpuProgram(&backend, program);
    EXPECT_EQ(allocator.getLiveBlockCount(), 0u);
}

}  // namespace
}  // namespace grelt
