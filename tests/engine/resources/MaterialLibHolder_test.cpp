/*
 * Checks how a JSON material library becomes materials with techniques and passes, and how the
 * textures and shaders it names are brought in with it. The fixture writes one library with its
 * shader, texture and image, and most tests load that library and look at single materials.
 * Dependencies are first listed from the JSON text, then loaded ahead of the library, so that
 * passes can point at finished programs and texture handles. Unloading the library has to release
 * them again.
 */
#include "engine/resources/MaterialLibHolder.h"

#include "engine/render/GpuProgram.h"
#include "engine/resources/MaterialLib.h"
#include "engine/resources/MemoryDataSource.h"
#include "engine/resources/TextureHolder.h"
#include "tests/engine/resources/ImageTestFiles.h"
#include "tests/engine/resources/RenderResourceFixture.h"

namespace grelt {
namespace {

// One library covers several cases: hull has three differing passes and a second technique, glass
// appears twice, empty has no technique, and wrong_types gives each of its settings a value of an
// unsuitable type.
const char* kLibrary = R"({
  "materials": [
    {"id": "hull", "techniques": [
      {"id": "main", "passes": [
        {"shader": "data/lit.shader",
         "samplers": [{"id": "diffuseMap", "path": "data/hull.texture"}],
         "shader_params": {"material_diffuse": [1, 0.5, 0.5, 1], "material_shininess": 2, "flags": [true, false]},
         "is_lit": true},
        {"shader": "colored", "blend": "ALPHA", "is_lit": true, "depth_write": false},
        {"blend": "ADD", "is_lit": true, "not_transparent": true, "cull_face": "FRONT"}]},
      {"id": "second", "passes": [{"shader": "colored"}]}]},
    {"id": "glass", "techniques": [
      {"id": "main", "passes": [
        {"shader": "colored", "samplers": [{"id": "diffuseMap", "path": "data/hull.texture"},
                                           {"id": "normalMap", "path": "data/missing.texture"}]}]}]},
    {"id": "glass", "techniques": [{"id": "later", "passes": [{"blend": "ADDALPHA", "depth_test": false}]}]},
    {"id": "empty", "techniques": []},
    {"id": "wrong_types", "techniques": [{"id": "main", "passes": [
        {"depth_test": "yes", "is_lit": 1, "shader_params": {"x": "text"}, "samplers": 3}]}]}
  ]})";

class MaterialLibHolderTest : public test::RenderResourceFixture {
protected:
    // data/missing.texture is named by the library but not written, so its sampler can't be
    // resolved.
    void SetUp() override {
        RenderResourceFixture::SetUp();
        files->write("data/lib.mtl", kLibrary);
        files->write("data/lit.shader",
                     R"({"uniformNames": ["u_worldViewProjectionMatrix", "diffuseMap", "material_diffuse"],
                         "metal_backend_data": {"vertexFunctionName": "LitMesh_VertexMain",
                                                "fragmentFunctionName": "LitMesh_FragmentMain"}})");
        files->write("data/hull.texture", R"({"path": "data/hull.png"})");
        files->write("data/hull.png", test::pngFile(2, 2, 4, {1, 2, 3, 4}));
    }

    // Null means either that the library is not loaded or that it has no such material. The
    // material belongs to the library, so the pointer must not be used after an unload.
    const Material* material(const char* name) {
        const MaterialLib* lib = get<MaterialLib>("data/lib.mtl");
        return lib ? lib->getMaterial(Id(name)) : nullptr;
    }
};

TEST_F(MaterialLibHolderTest, ListsSamplersThenShadersPerPassKeepingDuplicates) {
    MemoryDataSource source(kLibrary, static_cast<std::int32_t>(std::strlen(kLibrary)));
    std::vector<std::string> dependencies;
    MaterialLibHolder(resources, render).listDependencies(source, dependencies);
    // hull gives its texture and then its shader, and the first glass gives its two textures
    // although a later glass replaces it. The shader name "colored" is not listed: it stands for a
    // program embedded in the renderer, not for a file.
    EXPECT_EQ(dependencies, (std::vector<std::string>{"data/hull.texture", "data/lit.shader", "data/hull.texture",
                                                      "data/missing.texture"}));
}

TEST_F(MaterialLibHolderTest, TexturesAndProgramsAreCreatedBeforeTheLibrary) {
    ASSERT_TRUE(load({"data/lib.mtl"}));
    const Texture* texture = get<Texture>("data/hull.texture");
    const GpuProgram* program = get<GpuProgram>("data/lit.shader");
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(program, nullptr);
    // One reference comes from hull and one from the first glass, even though that material is
    // replaced. Unloading has to give back the same number.
    EXPECT_EQ(resources.getReferenceCount(Id("data/hull.texture")), 2) << "named twice, counted twice";
    const Material* hull = material("hull");
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->getName(), "hull");
    ASSERT_EQ(hull->techniques().size(), 1u) << "only the first technique";
    EXPECT_EQ(hull->getCurrentTechniqueIndex(), 0);
    const auto& passes = hull->techniques()[0].passes;
    ASSERT_EQ(passes.size(), 3u);

    // A copy, because getOrCreateParam can add a parameter and needs a pass that is not const; the
    // library's own pass stays as loaded.
    RenderPass first = passes[0];
    EXPECT_EQ(first.program, program);
    EXPECT_EQ(first.group, RenderPassGroup::LIT);
    EXPECT_EQ(first.state, RenderState::DEFAULT);
    EXPECT_EQ(first.getOrCreateParam(Id("diffuseMap")).kind, RenderPass::ParamKind::TEXTURE);
    EXPECT_EQ(first.getOrCreateParam(Id("diffuseMap")).value.words[0], texture->handle);
    EXPECT_EQ(first.getParamVec4(Id("material_diffuse")), glm::vec4(1, 0.5f, 0.5f, 1));
    // A single number becomes a FLOAT parameter, while arrays are read back as four components.
    EXPECT_EQ(first.getOrCreateParam(Id("material_shininess")).kind, RenderPass::ParamKind::FLOAT);
    EXPECT_EQ(first.getOrCreateParam(Id("material_shininess")).value.floats[0], 2.0f);
    // The two booleans become 1 and 0, and the components the array does not give are 0.
    EXPECT_EQ(first.getParamVec4(Id("flags")), glm::vec4(1, 0, 0, 0));

    RenderPass blended = passes[1];
    EXPECT_EQ(blended.program, render.getEmbedResources().coloredProgram);
    EXPECT_EQ(blended.group, RenderPassGroup::LIT) << "is_lit wins over the blend's group";
    EXPECT_NE(blended.state & RenderState::BLEND_MASK, 0u) << "the blending stays";
    EXPECT_EQ(blended.state & RenderState::DEPTH_WRITE, 0u);

    // This pass sets is_lit, an ADD blend and not_transparent together, and the last of them
    // decides the group.
    const RenderPass& opaque = passes[2];
    EXPECT_EQ(opaque.group, RenderPassGroup::NOT_LIT);
    EXPECT_EQ(opaque.state & RenderState::CULL_MASK, 0u) << "anything but BACK turns culling off";
}

TEST_F(MaterialLibHolderTest, LaterMaterialsReplaceEarlierOnesAndBadOnesAreSkipped) {
    ASSERT_TRUE(load({"data/lib.mtl"}));
    const Material* glass = material("glass");
    ASSERT_NE(glass, nullptr);
    ASSERT_EQ(glass->techniques().size(), 1u);
    // The later glass replaces the earlier one as a whole: the technique "main" is gone, not
    // merged with "later".
    EXPECT_EQ(glass->techniques()[0].name, Id("later"));
    const RenderPass& pass = glass->techniques()[0].passes[0];
    // With no is_lit in the pass, the ADDALPHA blend decides the group, unlike hull's second pass.
    EXPECT_EQ(pass.group, RenderPassGroup::TRANSPARENT);
    EXPECT_EQ(pass.state & RenderState::DEPTH_TEST_MASK, 0u);
    // The pass names no shader. It is kept all the same, with a null program, so code that draws a
    // pass has to expect that.
    EXPECT_EQ(pass.program, nullptr);
    EXPECT_EQ(material("empty"), nullptr) << "no technique to take";
    const Material* wrong = material("wrong_types");
    ASSERT_NE(wrong, nullptr);
    const RenderPass& ignored = wrong->techniques()[0].passes[0];
    EXPECT_EQ(ignored.state, RenderState::DEFAULT) << "values of the wrong type are ignored";
    // The number 1 does not count as true for is_lit, and the pass names no blend, so nothing
    // picks a group.
    EXPECT_EQ(ignored.group, RenderPassGroup::UNDEFINED);
    EXPECT_TRUE(ignored.params().empty());
}

TEST_F(MaterialLibHolderTest, AMissingTextureIsLeftOutOfThePass) {
    ASSERT_TRUE(load({"data/lib.mtl"}));
    ASSERT_NE(material("hull"), nullptr);
    // "glass" was replaced; load a library whose only sampler is missing.
    files->write("data/one.mtl", R"({"materials": [{"id": "m", "techniques": [{"id": "t", "passes": [
        {"shader": "colored", "samplers": [{"id": "normalMap", "path": "data/missing.texture"}]}]}]}]})");
    ASSERT_TRUE(load({"data/one.mtl"}));
    const auto* lib = get<MaterialLib>("data/one.mtl");
    ASSERT_NE(lib, nullptr);
    // The material and its pass survive the missing texture; only the parameter for normalMap is
    // absent.
    EXPECT_TRUE(lib->getMaterial(Id("m"))->techniques()[0].passes[0].params().empty());
}

TEST_F(MaterialLibHolderTest, BrokenLibrariesAreNotLoadedAndUnloadingFreesEverything) {
    files->write("data/broken.mtl", "{\"materials\": [");
    files->write("data/none.mtl", "{}");
    // The load as a whole succeeds although one library in it is broken, so success has to be
    // checked per resource. An object without "materials" is not broken: it gives an empty
    // library.
    ASSERT_TRUE(load({"data/broken.mtl", "data/none.mtl", "data/lib.mtl"}));
    EXPECT_EQ(get<MaterialLib>("data/broken.mtl"), nullptr);
    ASSERT_NE(get<MaterialLib>("data/none.mtl"), nullptr);
    EXPECT_EQ(get<MaterialLib>("data/none.mtl")->size(), 0u);
    // The texture is named twice but exists once on the back end. The embedded colored program is
    // not part of this count.
    EXPECT_EQ(liveObjects(), 2u) << "one texture, one program";
    // Only the libraries are named here, the broken one included. Their textures and shaders have
    // to go with them for both counts to reach zero.
    ASSERT_TRUE(resources.unloadPackage({"data/broken.mtl", "data/none.mtl", "data/lib.mtl"}));
    EXPECT_EQ(liveObjects(), 0u);
    EXPECT_EQ(resources.getResourceCount(), 0u);
}

} // namespace
} // namespace grelt
