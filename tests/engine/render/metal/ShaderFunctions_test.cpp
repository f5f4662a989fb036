// Whole frames through the render manager, the Metal back end and the
// engine's shader functions on the kit's rasteriser.

#include "engine/render/metal/ShaderFunctions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <random>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/GpuProgram.h"
#include "engine/render/RenderAllocator.h"
#include "engine/render/metal/MetalUniformBlock.h"
#include "tests/engine/render/metal/MetalRenderTestSupport.h"

namespace grelt {
namespace {

using test::kSize;
using test::near;
using test::RGBA;

// Fixture for the frame tests. SetUp brings up a world and a render manager drawing to an
// offscreen view; a test then queues operations on `ops`, calls frame() and reads pixels back from
// `surface`. Operations refer to passes by address, so a pass has to stay alive and in place until
// the last frame that draws it.
class MetalFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The screen size source is static state on Camera, shared by whatever test runs next,
        // which is why TearDown sets an empty one again.
        Camera::setScreenSizeSource([] { return glm::vec2(kSize, kSize); });
        builtins.setCameraFactory([] { return std::make_shared<Camera>(glm::vec3(0.0f), 90.0f, 1.0f, 100.0f); });
        RenderQueue::installLightWriter(builtins);
        world = std::make_unique<World>(builtins);
        // The world owns the processor; `ops` is a plain pointer into it and is valid only while
        // `world` lives.
        ops = &world->addProcessor(std::make_unique<test::OpsProcessor>());
        manager.initialize(surface.params);
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown, so
        // tests can use the back end and the embedded program without checking them again.
        ASSERT_NE(manager.getBackend(), nullptr);
        ASSERT_NE(manager.getEmbedResources().coloredProgram, nullptr);
    }
    void TearDown() override {
        manager.shutdown();
        Camera::setScreenSizeSource({});
    }

    // Draws the world once through the view's delegate, then blocks until the back end is idle.
    // Without the wait, a test could read pixels the frame has not finished writing.
    void frame() {
        surface.delegate.onDraw = [this] { manager.drawWorld(*world); };
        surface.view.draw();
        static_cast<RenderBackendMetal*>(manager.getBackend())->waitIdle();
    }

    // A pass of the embedded coloured program, white texture, white diffuse.
    RenderPass& coloredPass(std::uint64_t state, RenderPassGroup group) {
        // A deque keeps references to its elements valid when it grows at the end, so passes
        // returned earlier, and the pointers operations hold to them, survive later calls. A
        // vector could move them.
        passes.emplace_back();
        RenderPass& pass = passes.back();
        pass.program = manager.getEmbedResources().coloredProgram;
        pass.state = state;
        pass.group = group;
        pass.setParam(Id("material_diffuse"), glm::vec4(1.0f));
        pass.setParam(Id("diffuseMap"), manager.getEmbedResources().whiteTexture);
        return pass;
    }

    // Wraps the vertices in a static buffer and draws them all once. The result stores the address
    // of `pass`, not a copy, so changes to the pass parameters after this call still reach later
    // frames. The `world` parameter is a matrix and hides the fixture's member of that name.
    RenderOperation operation(const VertexData& vertices, RenderPass& pass, const glm::mat4& world = glm::mat4(1.0f)) {
        RenderOperation op;
        op.worldTransform = world;
        op.pass = &pass;
        op.vertexBuffer = manager.getBackend()->createStaticVertexBuffer(
            vertices.format(), static_cast<std::uint32_t>(vertices.getVerticesCount()), vertices.data());
        op.count = static_cast<std::uint32_t>(vertices.getVerticesCount());
        return op;
    }

    // The lit vertex function with the given fragment function.
    GpuProgram* litProgram(const char* fragmentFunction) {
        // Registration comes first because the program is built by looking its functions up by
        // name. The caller hands the program back through destroyGpuProgram while the back end
        // still exists.
        registerMetalShaderFunctions();
        return createGpuProgramFromFunctionNames(
            *manager.getBackend(), "LitMesh_VertexMain", fragmentFunction,
            {"u_worldViewProjectionMatrix", "u_worldViewMatrix", "u_normalMatrix", "light_0.color", "light_1.color",
             "u_globalAmbient", "u_fogDensity", "u_fogColor", "material_diffuse", "material_specular",
             "material_shininess", "diffuseMap"},
            renderAllocator());
    }

    // Scans the whole surface and counts matches within the tolerance of near(), so a test can
    // prove both that a shape is complete and that nothing was drawn outside it.
    int countPixels(const RGBA& colour) const {
        int n = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) n += near(surface.pixel(x, y), colour) ? 1 : 0;
        return n;
    }

    // Members are destroyed in reverse order: the passes and the world go before the builtins the
    // world was made from, and the manager goes before the surface it draws to.
    test::MetalView surface;
    RenderManager manager{metalBackendFactory()};
    WorldBuiltins builtins;
    std::unique_ptr<World> world;
    test::OpsProcessor* ops = nullptr;
    std::deque<RenderPass> passes;
};

TEST_F(MetalFrameTest, EmptyWorldClearsToTheClearColour) {
    frame();
    EXPECT_EQ(countPixels(RGBA{0, 0, 0, 0}), kSize * kSize);
    // The clear colour has three components, and the alpha expected below stays 0.
    manager.getBackend()->setClearData(glm::vec3(0.0f, 1.0f, 0.0f), 1.0f);
    frame();
    EXPECT_EQ(countPixels(RGBA{0, 255, 0, 0}), kSize * kSize);
}

TEST_F(MetalFrameTest, ColoredQuadCoversItsPixelsInScreenSpace) {
    // 2D list: pixel coordinates, origin top-left.
    RenderPass& pass = coloredPass(0x00, RenderPassGroup::NOT_LIT);
    // The edges at 8 and 24 take in pixels 8 to 23 on both axes, 16 x 16 = 256 in all. The total
    // catches stray pixels anywhere, while the points below pin the position: first and last
    // pixels inside, then neighbours just outside.
    RenderOperation op = operation(test::quad(8, 8, 24, 24, 0.0f, {1, 0, 0, 1}), pass);
    ops->twoD.push_back(op);
    frame();
    EXPECT_EQ(countPixels(RGBA{255, 0, 0, 255}), 16 * 16);
    for (auto [x, y] : {std::pair{8, 8}, {23, 23}, {8, 23}, {16, 16}}) {
        EXPECT_TRUE(near(surface.pixel(x, y), RGBA{255, 0, 0, 255})) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{7, 8}, {24, 24}, {0, 0}, {16, 30}}) {
        EXPECT_TRUE(near(surface.pixel(x, y), RGBA{0, 0, 0, 0})) << x << "," << y;
    }
}

// Each factor shows in a channel of its own: the diffuse halves red (1 x 0.5 x 1 gives 128), the
// texture halves green (1 x 1 x 128/255 gives 128) and the vertex colour removes blue. Dropping
// one of the three would change the pixel.
TEST_F(MetalFrameTest, VertexColourTimesDiffuseTimesTexture) {
    RenderPass& pass = coloredPass(0x00, RenderPassGroup::NOT_LIT);
    pass.setParam(Id("material_diffuse"), glm::vec4(0.5f, 1.0f, 1.0f, 1.0f));
    const TextureHandle half = manager.getBackend()->createTexture(test::solidImage(2, 2, {255, 128, 255, 255}),
                                                                   TextureFlag::NEAREST | TextureFlag::WRAP);
    pass.setParam(Id("diffuseMap"), half);
    ops->twoD.push_back(operation(test::quad(0, 0, 32, 32, 0.0f, {1, 1, 0, 1}), pass));
    frame();
    EXPECT_TRUE(near(surface.pixel(16, 16), RGBA{128, 128, 0, 255}));
}

TEST_F(MetalFrameTest, TransparentOperationsComposeBackToFront) {
    // Both quads share this pass and cover the centre pixel, so only their depth can decide which
    // is drawn first.
    RenderPass& pass = coloredPass(0x3204, RenderPassGroup::TRANSPARENT);
    const auto red = test::quad(-20, -20, 20, 20, 0.0f, {1, 0, 0, 0.5f});
    const auto blue = test::quad(-20, -20, 20, 20, 0.0f, {0, 0, 1, 0.5f});
    const glm::mat4 nearer = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -5));
    const glm::mat4 farther = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -10));
    // Either insertion order: the farther quad is drawn first.
    for (bool nearFirst : {true, false}) {
        // The processor keeps its list between frames, so the operations of the previous round
        // have to go first.
        ops->ops.clear();
        const RenderOperation a = operation(red, pass, nearer);
        const RenderOperation b = operation(blue, pass, farther);
        ops->ops.push_back({nearFirst ? a : b, RenderPassGroup::TRANSPARENT});
        ops->ops.push_back({nearFirst ? b : a, RenderPassGroup::TRANSPARENT});
        frame();
        // Blue goes first onto clear black: blue 0.5, alpha 0.5 x 0.5 = 0.25. Red over it gives
        // red 0.5, blue 0.25 and alpha 0.25 + 0.25 x 0.5 = 0.375, which is 128, 0, 64, 96. The
        // wrong order would swap the red and blue values.
        EXPECT_TRUE(near(surface.pixel(16, 16), RGBA{128, 0, 64, 96})) << nearFirst;
    }
}

TEST_F(MetalFrameTest, HigherZSpritesLieOnTop) {
    RenderPass& pass = coloredPass(0x00, RenderPassGroup::NOT_LIT);
    RenderOperation top = operation(test::quad(4, 4, 28, 28, 0.0f, {1, 0, 0, 1}), pass);
    top.z = 1.0f;
    RenderOperation bottom = operation(test::quad(0, 0, 32, 32, 0.0f, {0, 1, 0, 1}), pass);
    bottom.z = 0.0f;
    // The top sprite is listed first, so drawing in list order would leave green at the centre;
    // red there shows that z decides. Pixel (1, 1) lies outside the red quad and shows that the
    // green one was drawn too.
    ops->twoD = {top, bottom};
    frame();
    EXPECT_TRUE(near(surface.pixel(16, 16), RGBA{255, 0, 0, 255}));
    EXPECT_TRUE(near(surface.pixel(1, 1), RGBA{0, 255, 0, 255}));
}

TEST_F(MetalFrameTest, AmbientProgramShowsTheWorldAmbient) {
    world->getRenderingParams().setAmbientLight(0.25f, 0.5f, 0.75f);
    RenderPass& pass = manager.getEmbedResources().ambientPass;
    // The vertices are transparent black, so the colour read back has to come from the ambient
    // light: 0.25, 0.5 and 0.75 become 64, 128 and 191.
    ops->ops.push_back({operation(test::quad(-20, -20, 20, 20, 0.0f, {0, 0, 0, 0}), pass,
                                  glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -5))),
                        RenderPassGroup::NOT_LIT});
    frame();
    EXPECT_TRUE(near(surface.pixel(16, 16), RGBA{64, 128, 191, 255}));
}

TEST_F(MetalFrameTest, DeviceLostSequenceDrawsAgainWithNewResources) {
    // Order matters: the embedded resources are unloaded while the back end that made them still
    // exists, and loaded again only after a new one has been created.
    manager.getBackend()->onDeviceLost();
    manager.unloadEmbedResources();
    manager.destroyBackend();
    // Drawing between the steps must not reach the destroyed back end.
    RenderPass stale;
    manager.drawRenderOperation(RenderOperation{glm::mat4(1.0f), &stale, PrimitiveType::TRIANGLES, 1, 0, 0, 3, 0.0f});
    manager.createBackend();
    manager.loadEmbedResources();
    ASSERT_NE(manager.getEmbedResources().coloredProgram, nullptr);
    // The pass is made after the reload so that it picks up the new program and white texture; one
    // made earlier would still point at the old ones.
    RenderPass& pass = coloredPass(0x00, RenderPassGroup::NOT_LIT);
    ops->twoD.push_back(operation(test::quad(0, 0, 16, 32, 0.0f, {1, 1, 1, 1}), pass));
    frame();
    EXPECT_TRUE(near(surface.pixel(4, 4), RGBA{255, 255, 255, 255}));
    EXPECT_TRUE(near(surface.pixel(20, 4), RGBA{0, 0, 0, 0}));
}

// Appends a vertex of the lit format at the texture's centre.
void addLitVertex(VertexData& data, const glm::vec3& position, const glm::vec3& normal) {
    data.addVertices(1);
    // The new vertex is the last one. Attribute pointers are fetched after the append, so none is
    // held across a call that grows the data.
    const std::size_t v = data.getVerticesCount() - 1;
    float* p = data.getVertexAttribute(v, VertexAttribute::POSITION);
    p[0] = position.x;
    p[1] = position.y;
    p[2] = position.z;
    float* n = data.getVertexAttribute(v, VertexAttribute::NORMAL);
    n[0] = normal.x;
    n[1] = normal.y;
    n[2] = normal.z;
    float* t = data.getVertexAttribute(v, VertexAttribute::TEXCOORD);
    t[0] = 0.5f;
    t[1] = 0.5f;
    // The expected values in these tests use no tangent frame, so zeros simply give the rest of
    // the format defined contents.
    for (VertexAttribute a : {VertexAttribute::TANGENT, VertexAttribute::BITANGENT}) {
        float* w = data.getVertexAttribute(v, a);
        w[0] = w[1] = w[2] = 0.0f;
    }
}

// Two triangles in the plane z = 0, centred on the origin, with normals along +z. Moved to
// negative z, the quad faces the camera at the origin.
VertexData litQuad(float half) {
    VertexData data(vertexFormatP3N3Tx2Tan3Bitan3());
    const float corners[6][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, -half}, {half, half}, {-half, half}};
    for (const auto& corner : corners) addLitVertex(data, {corner[0], corner[1], 0.0f}, {0.0f, 0.0f, 1.0f});
    return data;
}

TEST_F(MetalFrameTest, LitMeshIsLitByAmbientAndLightsAndFogged) {
    GpuProgram* lit = litProgram("LitMesh_FragmentMain");
    ASSERT_NE(lit, nullptr);
    RenderPass pass;
    pass.program = lit;
    pass.group = RenderPassGroup::LIT;
    pass.setParam(Id("material_diffuse"), glm::vec4(1, 0, 0, 1));
    pass.setParam(Id("diffuseMap"), manager.getEmbedResources().whiteTexture);

    world->getRenderingParams().setAmbientLight(0.25f, 0.25f, 0.25f);
    Light sun{Id("sun")};
    sun.direction = {0, 0, -1};  // rays travel into the screen, onto the quad's face
    sun.intensity = 0.5f;
    world->getRenderingParams().addLight(sun);
    ops->ops.push_back({operation(litQuad(20), pass, glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -5))),
                        RenderPassGroup::LIT});
    frame();
    // The sun meets the face head on, so its Lambert term is 1 and the light is 0.25 + 0.5 x 1 =
    // 0.75. The red material turns that into 191, 0, 0.
    EXPECT_TRUE(near(surface.pixel(16, 16), RGBA{191, 0, 0, 255}));

    // Fog at distance 5 with density 0.2: visibility e^-1.
    world->getRenderingParams().setFog(0.2f, {0, 0, 1});
    frame();
    // e^-1 is about 0.368: red keeps 0.75 x 0.368 = 0.276, or 70, and the blue fog supplies the
    // other 0.632, or 161.
    EXPECT_TRUE(near(surface.pixel(16, 16), RGBA{70, 0, 161, 255}));

    // A light from behind adds nothing; only ambient remains.
    world->getRenderingParams().setFog(0.0f, {0, 0, 0});
    sun.direction = {0, 0, 1};
    // Replacing the whole parameter object drops the sun added earlier, which would otherwise go
    // on lighting the face. The ambient light is lost with it and has to be set again.
    world->getRenderingParams() = WorldRenderingParams();
    world->getRenderingParams().setAmbientLight(0.25f, 0.25f, 0.25f);
    world->getRenderingParams().addLight(sun);
    frame();
    EXPECT_TRUE(near(surface.pixel(16, 16), RGBA{64, 0, 0, 255}));
    destroyGpuProgram(manager.getBackend(), lit);
}


// The lit shader as one pixel at a time: what every lane of a batch must
// give, bit for bit.
glm::vec3 normalisedOrZero(const glm::vec3& v) {
    // A vector too short to normalise becomes zero instead of dividing by almost nothing. A zero
    // normal then gives a Lambert term of 0, not NaN.
    const float length = glm::length(v);
    return length > 1e-12f ? v / length : glm::vec3(0.0f);
}

// Works with the eye at the origin, so -position points to the eye. Light adds up from the ambient
// term, the highlight is added after the texture and diffuse colour, and fog is mixed in last;
// alpha comes from texel times diffuse alone. The results are compared by bits, and float
// arithmetic depends on grouping, so reordering a sum or product here can cause mismatches.
glm::vec4 litPixel(const MetalUniformBlock& u, const glm::vec3& position, const glm::vec3& rawNormal,
                   const glm::vec4& texel) {
    const glm::vec3 normal = normalisedOrZero(rawNormal);
    const glm::vec3 toEye = normalisedOrZero(-position);
    glm::vec3 diffuseLight = glm::make_vec3(u.globalAmbient);
    glm::vec3 highlight(0.0f);
    const float* directions[2] = {u.light0Position, u.light1Position};
    const float* colours[2] = {u.light0Color, u.light1Color};
    for (int i = 0; i < 2; ++i) {
        // The block's light "positions" are used as the directions in which the rays travel;
        // negated, they point towards the light.
        const glm::vec3 toLight = -normalisedOrZero(glm::make_vec3(directions[i]));
        const glm::vec3 colour = glm::make_vec3(colours[i]);
        const float lambert = glm::max(glm::dot(normal, toLight), 0.0f);
        diffuseLight += colour * lambert;
        // With a shininess of 0, pow would return 1 and add the full highlight everywhere, so 0
        // means none. Faces turned away from the light get none either.
        if (u.materialShininess > 0.0f && lambert > 0.0f) {
            const glm::vec3 halfway = normalisedOrZero(toLight + toEye);
            highlight += colour * glm::make_vec3(u.materialSpecular) *
                         std::pow(glm::max(glm::dot(normal, halfway), 0.0f), u.materialShininess);
        }
    }
    const glm::vec4 base = texel * glm::make_vec4(u.materialDiffuse);
    glm::vec3 colour = glm::vec3(base) * diffuseLight + highlight;
    // Fog grows with the square of density times distance: density 0.15 at distance 10 gives 1.5,
    // and exp(-2.25) leaves about 0.11 of the surface colour.
    const float fogAmount = u.fogDensity * glm::length(position);
    const float visibility = glm::clamp(std::exp(-fogAmount * fogAmount), 0.0f, 1.0f);
    colour = glm::mix(glm::make_vec3(u.fogColor), colour, visibility);
    return glm::vec4(colour, base.a);
}

// A fragment function that stands in for the lit shader and checks it while the frame is drawn.
// Shader functions are plain function pointers without a context argument, so the state is static;
// the counters are atomic so that batches shaded on different threads can add to them. `lit` has
// to be set before the first draw.
struct LitCheck {
    static inline MTL::FragmentFunctionPointer lit = nullptr;
    static inline std::atomic<int> lanes{0};
    static inline std::atomic<int> mismatches{0};

    // Runs the lit shader on the batch the rasteriser hands over, then
    // compares each written lane with the one-pixel evaluation.
    static void fragment(const MTL::FragmentInput& in, MTL::FragmentOutput& out) {
        lit(in, out);
        const MetalUniformBlock* u = in.buffer(1).as<MetalUniformBlock>();
        // Samples again with the same texture slot and coordinates, varyings 6 and 7, so that the
        // reference starts from the texel of the same lane.
        MTL::LaneFloat texel[4];
        in.sample(0, in.varying(6), in.varying(7), texel);
        for (unsigned lane = 0; lane < MTL::kLanes; ++lane) {
            // Lanes whose mask bit is clear are skipped: a mask of 0101 checks lanes 0 and 2. If
            // the block is missing nothing is counted, and the test's minimum lane count then
            // fails.
            if (u == nullptr || !((in.mask >> lane) & 1u)) continue;
            const glm::vec4 want = litPixel(
                *u, {in.varying(0)[lane], in.varying(1)[lane], in.varying(2)[lane]},
                {in.varying(3)[lane], in.varying(4)[lane], in.varying(5)[lane]},
                {texel[0][lane], texel[1][lane], texel[2][lane], texel[3][lane]});
            const float got[4] = {out.color[0][lane], out.color[1][lane], out.color[2][lane], out.color[3][lane]};
            ++lanes;
            // Comparing bytes is stricter than ==: 0.0 and -0.0 count as different, while NaNs
            // with the same bits count as equal.
            if (std::memcmp(got, &want[0], sizeof got) != 0) ++mismatches;
        }
    }
};

// A tilted 6 x 6 grid filling the view, its normals scattered (one of
// them zero) so that lights, highlights and fog vary across the batch.
VertexData scatteredGrid() {
    VertexData data(vertexFormatP3N3Tx2Tan3Bitan3());
    // A fixed seed gives the same normals on each run, so a mismatch can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-1.0f, 1.0f);
    constexpr int kCells = 6;
    glm::vec3 normals[kCells + 1][kCells + 1];
    // The added 0.8 puts z between -0.2 and 1.8, so most normals lean towards the viewer and catch
    // light, while a few turn away.
    for (auto& row : normals)
        for (auto& n : row) n = glm::vec3(spread(random), spread(random), spread(random) + 0.8f);
    // This vertex exercises the path for normals that are too short to normalise.
    normals[2][3] = glm::vec3(0.0f);
    // Maps grid indices 0 to 6 onto -6 to 6. Depth runs from -4 at the bottom edge to -4 - 0.6 x
    // 12 = -11.2 at the top, so distance, and with it fog, changes across the grid.
    auto corner = [&](int i, int j) {
        const float x = -6.0f + 12.0f * static_cast<float>(i) / kCells;
        const float y = -6.0f + 12.0f * static_cast<float>(j) / kCells;
        addLitVertex(data, {x, y, -4.0f - 0.6f * (y + 6.0f)}, normals[i][j]);
    };
    for (int i = 0; i < kCells; ++i) {
        for (int j = 0; j < kCells; ++j) {
            // Two triangles for a cell, sharing the diagonal from (0, 0) to (1, 1): 36 cells make
            // 216 vertices.
            for (auto [di, dj] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}}) corner(i + di, j + dj);
        }
    }
    return data;
}

TEST_F(MetalFrameTest, LitShaderGivesEveryLaneThePixelByPixelResult) {
    registerMetalShaderFunctions();
    MTL::Library library;
    // The real shader is stored and the checking function registered before litProgram looks that
    // name up, so the first batch drawn already has a function to forward to.
    LitCheck::lit = library.newFunctionWithName("LitMesh_FragmentMain")->fragmentFunction();
    MTL::registerFragmentFunction("LitMeshCheck_FragmentMain", &LitCheck::fragment);
    GpuProgram* check = litProgram("LitMeshCheck_FragmentMain");
    ASSERT_NE(check, nullptr);
    RenderPass pass;
    pass.program = check;
    pass.group = RenderPassGroup::LIT;
    pass.setParam(Id("material_diffuse"), glm::vec4(0.9f, 0.6f, 0.3f, 0.8f));
    pass.setParam(Id("material_specular"), glm::vec4(0.7f, 0.8f, 0.9f, 1.0f));
    pass.setParam(Id("diffuseMap"), manager.getEmbedResources().whiteTexture);
    ops->ops.push_back({operation(scatteredGrid(), pass), RenderPassGroup::LIT});

    world->getRenderingParams().setAmbientLight(0.1f, 0.15f, 0.2f);
    Light key{Id("key")};
    // Neither light direction has unit length, so the shader's own normalisation is tested as
    // well.
    key.direction = {0.3f, -0.4f, -1.0f};
    key.color = {1.0f, 0.9f, 0.8f};
    Light rim{Id("rim")};
    rim.direction = {-0.8f, 0.2f, 0.1f};
    rim.color = {0.3f, 0.4f, 0.6f};
    world->getRenderingParams().addLight(key);
    world->getRenderingParams().addLight(rim);

    struct Case {
        float shininess;
        float fog;
    };
    // The cases switch on one term after another: plain diffuse, then a highlight, then fog with
    // it, then a tighter highlight in denser fog.
    for (const Case c : {Case{0.0f, 0.0f}, Case{12.5f, 0.0f}, Case{12.5f, 0.15f}, Case{64.0f, 0.4f}}) {
        SCOPED_TRACE(testing::Message() << "shininess " << c.shininess << ", fog " << c.fog);
        // The queued operation points at this pass, so the new shininess takes effect without
        // building the grid again.
        pass.setParam(Id("material_shininess"), c.shininess);
        world->getRenderingParams().setFog(c.fog, {0.2f, 0.3f, 0.4f});
        LitCheck::lanes = 0;
        LitCheck::mismatches = 0;
        frame();
        // Zero mismatches would also result from drawing nothing, so more than half as many lanes
        // as there are pixels must have been compared.
        EXPECT_GT(LitCheck::lanes.load(), kSize * kSize / 2);
        EXPECT_EQ(LitCheck::mismatches.load(), 0);
    }
    destroyGpuProgram(manager.getBackend(), check);
}

// Draws a triangle covering a 24 x 16 target with one vertex and one
// fragment function, the uniform block at buffer 1 of each stage, every
// attribute code at 16-byte steps of one 96-byte vertex; returns the pixels.
std::vector<std::uint8_t> drawWithBlocks(const char* vertexName, const char* fragmentName,
                                         const MetalUniformBlock& vertexBlock, const MetalUniformBlock& fragmentBlock) {
    constexpr unsigned kWidth = 24, kHeight = 16;
    MTL::DevicePtr device = MTL::CreateSystemDefaultDevice();
    MTL::LibraryPtr library = device->newDefaultLibrary();
    MTL::RenderPipelineDescriptor d;
    d.vertexFunction = library->newFunctionWithName(vertexName);
    d.fragmentFunction = library->newFunctionWithName(fragmentName);
    // The attributes lie one after another in vertex buffer 0, the slot the vertices are bound to
    // below; slot 1 is left for the uniform block.
    for (unsigned a = 0; a < kVertexAttributeCount; ++a) d.vertexDescriptor.attributes[a] = {MTL::VertexFormat::Float4, 16 * a, 0};
    d.vertexDescriptor.layouts[0].stride = 16 * kVertexAttributeCount;
    d.colorAttachments[0].pixelFormat = MTL::PixelFormat::RGBA8Unorm;
    MTL::RenderPipelineStatePtr pipeline = device->newRenderPipelineState(d);
    // GoogleTest's ASSERT macros need a function returning void, so this one can only use EXPECT.
    EXPECT_NE(pipeline, nullptr);
    MTL::TexturePtr target =
        device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::RGBA8Unorm, kWidth, kHeight, false));
    MTL::TexturePtr texture =
        device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::RGBA8Unorm, 4, 4, false));
    std::uint8_t texels[4 * 4 * 4];
    // The cast wraps at 256: byte 4 is 254 and byte 5 is 295 - 256 = 39. Neighbouring texels
    // therefore differ, and a change in texture coordinates can show.
    for (std::size_t i = 0; i < sizeof texels; ++i) texels[i] = static_cast<std::uint8_t>(90 + i * 41);
    texture->replaceRegion(MTL::Region::Make2D(0, 0, 4, 4), 0, texels, 16);
    MTL::SamplerDescriptor sd;
    sd.minFilter = sd.magFilter = MTL::SamplerMinMagFilter::Linear;
    MTL::SamplerStatePtr sampler = device->newSamplerState(sd);
    // Position (x, y, z, 1), then the other attributes varying by vertex.
    float vertices[3][4 * kVertexAttributeCount];
    // A single triangle larger than the target: its long edge passes through (1, 1), so the whole
    // square from -1 to 1 is covered with no inner seam.
    const float corners[3][2] = {{-1, -1}, {3, -1}, {-1, 3}};
    for (int v = 0; v < 3; ++v) {
        // Gives values from 0.2 to 0.85, shifted by one step from vertex to vertex: vertex 1,
        // element 4 gives (7 + 4) % 6 = 5 and so 0.85. The position is written over the first four
        // elements afterwards.
        for (unsigned k = 0; k < 4 * kVertexAttributeCount; ++k) vertices[v][k] = 0.2f + 0.13f * static_cast<float>((v * 7 + k) % 6);
        vertices[v][0] = corners[v][0];
        vertices[v][1] = corners[v][1];
        vertices[v][2] = 0.5f;
        vertices[v][3] = 1.0f;
    }
    MTL::RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    pass.colorAttachments[0].loadAction = MTL::LoadAction::Clear;
    MTL::CommandBufferPtr buffer = device->newCommandQueue()->commandBuffer();
    MTL::RenderCommandEncoderPtr encoder = buffer->renderCommandEncoder(pass);
    encoder->setRenderPipelineState(pipeline);
    encoder->setVertexBytes(vertices, sizeof vertices, 0);
    encoder->setVertexBytes(&vertexBlock, sizeof vertexBlock, 1);
    encoder->setFragmentBytes(&fragmentBlock, sizeof fragmentBlock, 1);
    encoder->setFragmentTexture(texture, 0);
    encoder->setFragmentSamplerState(sampler, 0);
    encoder->drawPrimitives(MTL::PrimitiveType::Triangle, 0, 3);
    encoder->endEncoding();
    buffer->commit();
    // The pixels may be read only once the commands have finished.
    buffer->waitUntilCompleted();
    std::vector<std::uint8_t> pixels(kWidth * kHeight * 4);
    target->getBytes(pixels.data(), kWidth * 4, MTL::Region::Make2D(0, 0, kWidth, kHeight), 0);
    return pixels;
}

// The block with new values in the bytes the function did not declare it
// reads (everything, when declaredOnly is false).
MetalUniformBlock scrambled(const MetalUniformBlock& block, const MTL::Function& function, bool declaredOnly) {
    MetalUniformBlock out = block;
    auto* bytes = reinterpret_cast<float*>(&out);
    // A null list counts as nothing declared, in which case a false declaredOnly changes the whole
    // block.
    const std::vector<MTL::ByteRange>* reads = function.bufferReads(1);
    for (std::size_t i = 0; i < sizeof out / 4; ++i) {
        bool declared = false;
        for (const MTL::ByteRange& r : reads != nullptr ? *reads : std::vector<MTL::ByteRange>{})
            declared = declared || (i * 4 >= r.offset && i * 4 < r.offset + r.length);
        // False changes the floats outside the declared ranges, true those inside. A float belongs
        // to a range if its first byte does; the end is exclusive. The formula also moves zeros: 0
        // becomes 0.31 and 0.5 becomes -0.54.
        if (declared == declaredOnly) bytes[i] = bytes[i] * -1.7f + 0.31f;
    }
    return out;
}

TEST(ShaderFunctionReads, EveryFunctionReadsOnlyTheBlockFieldsItDeclares) {
    registerMetalShaderFunctions();
    // The setting outlives this test, so it is turned back on at the end.
    MTL::setPassReuse(false);  // each picture drawn, not kept
    // Every field something a shader can show: a plain projection, lights,
    // colours, a little fog, a shininess and a time.
    MetalUniformBlock block{};
    auto* floats = reinterpret_cast<float*>(&block);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(0.1f, 0.9f);
    // Fills the whole block first; the fields that need particular values are written over it
    // afterwards.
    for (std::size_t i = 0; i < sizeof block / 4; ++i) floats[i] = value(random);
    const glm::mat4 identity(1.0f);
    // With an identity matrix the corner positions pass through unchanged, so the triangle still
    // covers the target.
    std::memcpy(block.worldViewProjectionMatrix, &identity[0][0], 64);
    block.materialShininess = 6.0f;
    block.force = 0.35f;
    block.elapsedTime = 1.75f;
    MTL::Library library;
    const std::pair<const char*, const char*> programs[] = {
        {"ColoredPass_VertexMain", "ColoredPass_FragmentMain"},
        {"AmbientPass_VertexMain", "AmbientPass_FragmentMain"},
        {"LitMesh_VertexMain", "LitMesh_FragmentMain"},
        {"LaserBeam_VertexMain", "LaserBeam_FragmentMain"},
    };
    for (const auto& [vertexName, fragmentName] : programs) {
        SCOPED_TRACE(vertexName);
        const MTL::FunctionPtr vertex = library.newFunctionWithName(vertexName);
        const MTL::FunctionPtr fragment = library.newFunctionWithName(fragmentName);
        // Null means the function declared no reads at all, unlike an empty list, which declares
        // that it reads nothing. The checks below need a declaration for both stages.
        ASSERT_NE(vertex->bufferReads(1), nullptr);
        ASSERT_NE(fragment->bufferReads(1), nullptr);
        const std::vector<std::uint8_t> picture = drawWithBlocks(vertexName, fragmentName, block, block);
        // One stage at a time gets a changed block while the other keeps the original, so a
        // differing picture points to the stage with the undeclared read.
        EXPECT_EQ(drawWithBlocks(vertexName, fragmentName, scrambled(block, *vertex, false), block), picture);
        EXPECT_EQ(drawWithBlocks(vertexName, fragmentName, block, scrambled(block, *fragment, false)), picture);
        // The fields declared do show: changing them changes the picture.
        EXPECT_NE(drawWithBlocks(vertexName, fragmentName, scrambled(block, *vertex, true), block), picture);
        // With an empty list there is nothing to change, so the picture could not differ.
        if (!fragment->bufferReads(1)->empty()) {
            EXPECT_NE(drawWithBlocks(vertexName, fragmentName, block, scrambled(block, *fragment, true)), picture);
        }
    }
    MTL::setPassReuse(true);
}

}  // namespace
}  // namespace grelt
