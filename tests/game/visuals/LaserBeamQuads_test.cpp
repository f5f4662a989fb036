/*
 * Checks the layout, materials and lifetime of a laser beam made of quads under one root entity.
 * Tests build a beam in the harness world, call its setters and read the outcome back from the
 * scene graph, the mesh processor and the render passes. Three consecutive entries of getQuads
 * form one segment, and the index arithmetic here relies on that order. A picture test compares a
 * drawn beam with a golden image, and the last test goes through the factory that depends on the
 * installed presentation.
 */
#include "game/visuals/LaserBeamQuads.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/render/Material.h"
#include "engine/scene/Camera.h"
#include "engine/render/RenderPass.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TextureHolder.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "game/visuals/LevelPresentation.h"
#include "game/visuals/QuadBuilders.h"
#include "tests/support/GameplayHarness.h"
#include "tests/support/GoldenImage.h"

namespace zorva {
namespace {

using grelt::Entity;

constexpr const char* kBeamLib = "data/materials/weapon_beams.mtl";
constexpr const char* kBeamMaterial = "laser_red_ray";
constexpr const char* kMuzzle = "data/vfx/sparks.vfx";
constexpr const char* kOtherMuzzle = "data/vfx/fountain.vfx";
constexpr const char* kTexture = "data/textures/spark.texture";

class LaserBeamQuadsTest : public ::testing::Test {
protected:
    // The view size is a parameter so that the picture test can ask for a larger image; the other
    // tests do not look at pixels.
    explicit LaserBeamQuadsTest(int viewWidth = 32, int viewHeight = 24) : harness(makeOptions(viewWidth, viewHeight)) {}

    static test::GameplayHarness::Options makeOptions(int viewWidth, int viewHeight) {
        test::GameplayHarness::Options options;
        options.resources = {kQuadMesh, kBeamLib, kMuzzle, kOtherMuzzle, kTexture};
        options.viewWidth = viewWidth;
        options.viewHeight = viewHeight;
        return options;
    }

    grelt::SceneGraphComponentProcessor& sceneGraph() const {
        return harness.world().sceneGraph<grelt::SceneGraphComponentProcessor>();
    }
    grelt::StaticMeshComponentProcessor& meshes() const {
        return harness.world().staticMesh<grelt::StaticMeshComponentProcessor>();
    }
    // The first pass of the current technique in material slot 0. It comes back by reference, so a
    // test can plant values in the quad's pass as well as read them.
    grelt::RenderPass& passOf(Entity quad) const {
        grelt::Material* material = meshes().getMaterial(quad, 0);
        EXPECT_NE(material, nullptr);
        return material->getCurrentTechnique()->passes.front();
    }
    LaserBeamQuads makeBeam(int segments, float length, float width) const {
        return LaserBeamQuads(harness.world(), segments, grelt::Id(kBeamLib), grelt::Id(kBeamMaterial), length, width);
    }

    // Beams are locals of the test bodies, so they are destroyed before this harness and the world
    // they refer to.
    test::GameplayHarness harness;
};

// An expected layout: centres holds one entry per segment, and segmentLength is length / segments.
struct BeamLayoutCase {
    int segments;
    float length;
    float width;
    // Where each segment's quads sit along the root's Z.
    std::vector<float> centres;
    float segmentLength;
};

TEST_F(LaserBeamQuadsTest, SegmentsOfThreeQuadsCoverTheLengthFromTheRootAlongMinusZ) {
    // Segment i is centred at -(i + 0.5) * length / segments. With 4 segments over a length of 8
    // each is 2 long, which gives -1, -3, -5 and -7.
    const std::vector<BeamLayoutCase> cases = {
        {1, 90.0f, 0.5f, {-45.0f}, 90.0f},
        {2, 10.0f, 0.25f, {-2.5f, -7.5f}, 5.0f},
        {4, 8.0f, 1.0f, {-1.0f, -3.0f, -5.0f, -7.0f}, 2.0f},
    };
    for (const BeamLayoutCase& c : cases) {
        SCOPED_TRACE(c.segments);
        const auto beam = std::make_unique<LaserBeamQuads>(harness.world(), c.segments, grelt::Id(kBeamLib),
                                                           grelt::Id(kBeamMaterial), c.length, c.width);
        ASSERT_EQ(beam->getQuads().size(), 3u * c.centres.size());
        // The vectors are compared in order, so getQuads must follow the order of the root's
        // children.
        EXPECT_EQ(sceneGraph().getChildren(beam->getRoot()), beam->getQuads());
        for (std::size_t i = 0; i < beam->getQuads().size(); ++i) {
            const Entity quad = beam->getQuads()[i];
            // Integer division maps quads 0 to 2 to segment 0, quads 3 to 5 to segment 1, and so
            // on.
            EXPECT_FLOAT_EQ(sceneGraph().getLocalPosition(quad).z, c.centres[i / 3]);
            EXPECT_EQ(sceneGraph().getLocalScale(quad), glm::vec3(c.segmentLength, c.width, 1.0f));
            EXPECT_TRUE(meshes().has(quad));
        }
    }
}

TEST_F(LaserBeamQuadsTest, TheThreeQuadsOfASegmentAllContainTheBeamAxisAtDifferentRolls) {
    const LaserBeamQuads beam = makeBeam(1, 10.0f, 1.0f);
    std::vector<glm::vec3> across;
    for (Entity quad : beam.getQuads()) {
        const glm::quat orientation = sceneGraph().getLocalOrientation(quad);
        // The quad's X runs along the beam (root Z), its Y across it.
        const glm::vec3 along = orientation * glm::vec3(1.0f, 0.0f, 0.0f);
        // The absolute value lets a quad face either way along the axis, since it covers the same
        // stretch.
        EXPECT_NEAR(std::abs(along.z), 1.0f, 1e-5f);
        across.push_back(orientation * glm::vec3(0.0f, 1.0f, 0.0f));
        EXPECT_NEAR(across.back().z, 0.0f, 1e-5f);
    }
    // The first quad is rolled 45 degrees from both others (cosine 0.7071), and those two are at
    // right angles to each other, as with rolls of 0, 45 and -45 degrees. The absolute values
    // ignore which way a quad's Y points.
    EXPECT_NEAR(std::abs(glm::dot(across[0], across[1])), 0.70710678f, 1e-5f);
    EXPECT_NEAR(std::abs(glm::dot(across[0], across[2])), 0.70710678f, 1e-5f);
    EXPECT_NEAR(std::abs(glm::dot(across[1], across[2])), 0.0f, 1e-5f);
}

TEST_F(LaserBeamQuadsTest, SetLengthRelaysTheSegmentsWithoutCompoundingTheScale) {
    LaserBeamQuads beam = makeBeam(2, 10.0f, 0.5f);
    // Repeating 25 and then shrinking to 4 exposes a scale that is multiplied onto the old one.
    // Worked out afresh, two segments over 4 are 2 long each and centred at -1 and -3, whatever
    // lengths came before.
    beam.setLength(25.0f);
    beam.setLength(25.0f);
    beam.setLength(4.0f);
    EXPECT_FLOAT_EQ(beam.getLength(), 4.0f);
    for (std::size_t i = 0; i < beam.getQuads().size(); ++i) {
        const Entity quad = beam.getQuads()[i];
        EXPECT_FLOAT_EQ(sceneGraph().getLocalPosition(quad).z, i < 3 ? -1.0f : -3.0f);
        // The width must stay at the 0.5 given at construction; a new length touches the X scale
        // alone.
        EXPECT_EQ(sceneGraph().getLocalScale(quad), glm::vec3(2.0f, 0.5f, 1.0f));
    }
}

TEST_F(LaserBeamQuadsTest, SetTransformPointsTheRootsMinusZAlongTheDirectionAndMovesTheMuzzle) {
    LaserBeamQuads beam = makeBeam(1, 10.0f, 0.5f);
    beam.setMuzzleVfx(grelt::Id(kMuzzle));
    const glm::vec3 origin(3.0f, -2.0f, 7.0f);
    const glm::vec3 direction = glm::normalize(glm::vec3(1.0f, 0.0f, -1.0f));
    // The direction is passed four times too long on purpose: it must count as a direction only,
    // without stretching the beam or moving its quads.
    beam.setTransform(origin, direction * 4.0f, glm::vec3(0.0f, 1.0f, 0.0f));
    harness.step(1);

    EXPECT_LT(glm::distance(sceneGraph().getWorldPosition(beam.getRoot()), origin), 1e-4f);
    const glm::vec3 forward = sceneGraph().getWorldOrientation(beam.getRoot()) * glm::vec3(0.0f, 0.0f, -1.0f);
    EXPECT_LT(glm::distance(forward, direction), 1e-4f);
    EXPECT_LT(glm::distance(sceneGraph().getWorldPosition(beam.getMuzzle()), origin), 1e-4f);
    // The far end of the beam's only segment lies 10 along the direction.
    const glm::vec3 centre = sceneGraph().getWorldPosition(beam.getQuads()[0]);
    // A quad's position is its middle, so the single segment of length 10 sits 5 from the origin.
    // Had the factor of 4 leaked into the transform, this distance would be off.
    EXPECT_LT(glm::distance(centre, origin + direction * 5.0f), 1e-3f);
}

TEST_F(LaserBeamQuadsTest, AMuzzleEffectIsReplacedOnlyWhenItChanges) {
    LaserBeamQuads beam = makeBeam(1, 10.0f, 0.5f);
    // A beam has no muzzle until an effect is set, so callers must expect an invalid entity here.
    EXPECT_FALSE(beam.getMuzzle().isValid());
    beam.setMuzzleVfx(grelt::Id(kMuzzle));
    const Entity first = beam.getMuzzle();
    ASSERT_TRUE(harness.world().alive(first));
    // Asking for the same effect keeps the entity, so a caller may repeat the call without
    // restarting the effect.
    beam.setMuzzleVfx(grelt::Id(kMuzzle));
    EXPECT_EQ(beam.getMuzzle(), first);
    // A different effect destroys the old muzzle entity and spawns a new one, so an entity kept
    // from an earlier getMuzzle is dead after this.
    beam.setMuzzleVfx(grelt::Id(kOtherMuzzle));
    EXPECT_FALSE(harness.world().alive(first));
    EXPECT_TRUE(harness.world().alive(beam.getMuzzle()));
    harness.step(1);
    ASSERT_FALSE(harness.particleEffects().empty());
    EXPECT_EQ(harness.particleEffects().back().effect, kOtherMuzzle);
}

TEST_F(LaserBeamQuadsTest, EffectParamsAndALoadedTextureReachEveryQuadsFirstPass) {
    LaserBeamQuads beam = makeBeam(2, 10.0f, 0.5f);
    beam.setEffectParams(2.5f, 0.8f);
    // Looked up for the handle the passes must hold in the end. The cast is unchecked, so the id
    // has to name a texture.
    const auto* texture = static_cast<const grelt::Texture*>(
        grelt::ResourceManager::installed()->getResource(grelt::Id(kTexture)));
    ASSERT_NE(texture, nullptr);
    beam.setTexture(grelt::Id(kTexture));
    // A texture that is not loaded changes nothing.
    beam.setTexture(grelt::Id("data/textures/not_loaded.texture"));

    for (Entity quad : beam.getQuads()) {
        grelt::RenderPass& pass = passOf(quad);
        EXPECT_FLOAT_EQ(pass.getOrCreateParam(grelt::Id("u_force")).value.floats[0], 2.5f);
        EXPECT_FLOAT_EQ(pass.getOrCreateParam(grelt::Id("u_xTextureScale")).value.floats[0], 0.8f);
        // A texture parameter holds the texture's handle as an integer word, where the two above
        // hold floats. Finding this handle also shows that the second setTexture did not overwrite
        // it.
        EXPECT_EQ(pass.getOrCreateParam(grelt::Id("diffuseMap")).value.words[0], texture->handle);
    }
}

TEST_F(LaserBeamQuadsTest, DestroyingTheBeamTakesItsQuadsAndMuzzleButNothingElse) {
    // An unrelated entity in the same world, to show that the beam's destructor stops at what it
    // owns.
    const Entity bystander = harness.world().spawn();
    std::vector<Entity> owned;
    {
        // The inner block ends the beam's life before the checks. The entities are copied out
        // first, because the beam cannot be asked for them afterwards: 6 quads, the root and the
        // muzzle.
        LaserBeamQuads beam = makeBeam(2, 10.0f, 0.5f);
        beam.setMuzzleVfx(grelt::Id(kMuzzle));
        owned = beam.getQuads();
        owned.push_back(beam.getRoot());
        owned.push_back(beam.getMuzzle());
    }
    for (Entity entity : owned) {
        EXPECT_FALSE(harness.world().alive(entity));
    }
    EXPECT_TRUE(harness.world().alive(bystander));
}

TEST_F(LaserBeamQuadsTest, AMuzzleDestroyedElsewhereIsSkipped) {
    LaserBeamQuads beam = makeBeam(1, 10.0f, 0.5f);
    beam.setMuzzleVfx(grelt::Id(kMuzzle));
    // The beam still holds the entity of the muzzle destroyed here. setTransform has to notice
    // that it is dead, and setting another effect must still spawn a new muzzle.
    harness.world().destroyWithChildren(beam.getMuzzle());
    beam.setTransform(glm::vec3(1.0f), glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    beam.setMuzzleVfx(grelt::Id(kOtherMuzzle));
    EXPECT_TRUE(harness.world().alive(beam.getMuzzle()));
}

TEST_F(LaserBeamQuadsTest, WithoutItsMaterialLibraryTheBeamStillLaysOutAndTakesParams) {
    // Without the library there is no material to write to, so setEffectParams has nothing to
    // change, yet the three quads must exist and follow setLength: a length of 3 puts their centre
    // at -1.5. The final step runs a frame with the beam in that state.
    LaserBeamQuads beam(harness.world(), 1, grelt::Id("data/materials/missing.mtl"), grelt::Id(kBeamMaterial), 6.0f,
                        0.5f);
    beam.setEffectParams(1.0f, 0.48f);
    beam.setLength(3.0f);
    ASSERT_EQ(beam.getQuads().size(), 3u);
    EXPECT_FLOAT_EQ(sceneGraph().getLocalPosition(beam.getQuads()[0]).z, -1.5f);
    harness.step(1);
}

// Repeating the same values leaves the passes alone; any change, of either
// value, reaches every quad again.
TEST_F(LaserBeamQuadsTest, EffectParamsFollowEveryChangeOfEitherValue) {
    struct Call {
        float force;
        float scale;
    };
    // The sequences aim at a beam that remembers its last values and skips repeats. Zeros as a
    // first call must be written even if the memory starts at zero; then come a plain repeat, a
    // change of force alone, a change of scale alone, and a return to zeros after a repeat.
    const std::vector<std::vector<Call>> sequences = {
        {{0.0f, 0.0f}},
        {{2.5f, 0.8f}, {2.5f, 0.8f}},
        {{2.5f, 0.8f}, {1.0f, 0.8f}},
        {{2.5f, 0.8f}, {2.5f, 0.3f}},
        {{2.5f, 0.8f}, {2.5f, 0.8f}, {0.0f, 0.0f}},
    };
    for (std::size_t i = 0; i < sequences.size(); ++i) {
        const std::vector<Call>& calls = sequences[i];
        // A fresh beam per sequence, so nothing remembered from the previous one can hide a
        // missing write.
        LaserBeamQuads beam = makeBeam(2, 10.0f, 0.5f);
        // Values no call uses, so a pass that was never written shows.
        for (Entity quad : beam.getQuads()) {
            // Written straight to the pass, behind the beam's back, so whatever the beam remembers
            // of its own calls stays as it was.
            passOf(quad).setParam(grelt::Id("u_force"), -7.0f);
            passOf(quad).setParam(grelt::Id("u_xTextureScale"), -7.0f);
        }
        for (const Call& call : calls) {
            beam.setEffectParams(call.force, call.scale);
        }
        const Call& last = calls.back();
        for (Entity quad : beam.getQuads()) {
            grelt::RenderPass& pass = passOf(quad);
            EXPECT_FLOAT_EQ(pass.getOrCreateParam(grelt::Id("u_force")).value.floats[0], last.force) << "sequence " << i;
            EXPECT_FLOAT_EQ(pass.getOrCreateParam(grelt::Id("u_xTextureScale")).value.floats[0], last.scale)
                << "sequence " << i;
        }
    }
}

// A beam across the view, seen from the side and a little above: the flat
// quad and the two rolled ones show as one glowing band, brighter where
// its texture peaks, shortened to 6 of its 10.
class LaserBeamPictureTest : public LaserBeamQuadsTest {
protected:
    LaserBeamPictureTest() : LaserBeamQuadsTest(64, 48) {}
};

TEST_F(LaserBeamPictureTest, TheBeamIsDrawnAdditivelyWithItsMaterial) {
    harness.world().setCamera(std::make_shared<grelt::Camera>(glm::vec3(0, 2, 8), 60.0f, 1.0f, 100.0f));
    LaserBeamQuads beam = makeBeam(1, 10.0f, 1.0f);
    // The beam starts at x = -4 and runs along +X; shortened to 6 below, it ends at x = 2.
    beam.setTransform(glm::vec3(-4, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0));
    beam.setLength(6.0f);
    beam.setEffectParams(0.0f, 2.0f);
    harness.step(1);
    grelt::test::expectMatchesGoldenPng(harness.screenshot(), 64, 48, "tests/game/visuals/goldens/laser_beam.png");
}

TEST_F(LaserBeamQuadsTest, CreateAnswersABeamOnlyWhenThePresentationMakesThem) {
    auto& visuals = harness.processor<VisualComponentProcessor>();
    // With an empty presentation there is nothing to make a beam, and create answers null, so
    // callers must be ready to go without one.
    visuals.setPresentation({});
    EXPECT_EQ(LaserBeam::create(harness.world(), 1, grelt::Id(kBeamLib), grelt::Id(kBeamMaterial), 5.0f, 0.5f),
              nullptr);
    visuals.setPresentation(levelPresentation());
    const std::unique_ptr<LaserBeam> beam =
        LaserBeam::create(harness.world(), 1, grelt::Id(kBeamLib), grelt::Id(kBeamMaterial), 5.0f, 0.5f);
    ASSERT_NE(beam, nullptr);
    EXPECT_FLOAT_EQ(beam->getLength(), 5.0f);
    // One segment gives three quads, the same layout as a beam constructed directly.
    EXPECT_EQ(sceneGraph().getChildren(beam->getRoot()).size(), 3u);
}

} // namespace
} // namespace zorva
