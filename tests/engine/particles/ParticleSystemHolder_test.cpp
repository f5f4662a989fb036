/*
 * Checks how JSON descriptions of particle effects turn into particle systems, and what happens to
 * absent, mistyped or unknown values. The first fixture parses a string, has a holder build a
 * system from it and reads the result back through the library's getters. The second fixture goes
 * through the resource loader instead, so that dependencies, files on disk and failed loads are
 * covered too. The last test steps a built system through time and compares births, ages, colours
 * and motion with hand-computed numbers.
 */
#include "engine/particles/ParticleSystemHolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "SPK/SPK.h"
#include "engine/particles/QuadParticleSystemRenderer.h"
#include "engine/resources/TextureHolder.h"
#include "tests/engine/particles/ParticleTestSupport.h"

namespace grelt {
namespace {

using test::parse;

// Fixture for tests that build straight from JSON text, without files or the loader. GoogleTest
// creates a new instance for each test, so the environment is not shared between tests.
class ParticleSystemHolderTest : public ::testing::Test {
protected:
    // Returns an empty reference when nothing usable could be built, which several tests rely on.
    // The holder is a local and is gone when this returns, so the tests only work if the built
    // system does not depend on it.
    SPK::Ref<SPK::System> build(const std::string& text) {
        ParticleSystemHolder holder(env.resources, *env.render);
        return holder.buildSystem(parse(text));
    }
    // One group with the given members and a single point emitter.
    SPK::Ref<SPK::Group> buildGroup(const std::string& members) {
        // The text is spliced unchanged between the braces of a single group object, so it must be
        // a comma-separated list of JSON members without outer braces.
        auto system = build(R"({"groups": [{)" + members + R"(}]})");
        // Both a failed build and a group that was dropped end up as null here. Tests that expect
        // the group to survive either assert on the result or dereference it directly.
        if (!system || system->getNbGroups() != 1) return nullptr;
        return system->getGroup(0);
    }
    // The cast yields null both for a group without a renderer and for a renderer of another
    // class, so one null check in the caller covers both cases.
    static QuadParticleSystemRenderer* quad(const SPK::Ref<SPK::Group>& group) {
        return group ? dynamic_cast<QuadParticleSystemRenderer*>(group->getRenderer().get()) : nullptr;
    }

    // Supplies the resource manager and the render object that the holder's constructor takes.
    test::ParticleEnvironment env;
};

// The values are picked to differ from those expected in the defaults test, for example
// maxParticles 42 against 100 and tank 7 against -1. A key that was silently ignored would
// therefore show up as a failure.
TEST_F(ParticleSystemHolderTest, EveryGroupEmitterAndRendererKeyIsRead) {
    auto system = build(R"({
      "worldTransformed": false,
      "systemLifeTime": 2.5,
      "groups": [{
        "name": "flame", "enableSorting": true, "maxParticles": 42, "minLifeTime": 0.5, "maxLifeTime": 1.5,
        "immortal": true, "still": true, "radius": 0.75,
        "Emitters": [{
          "type": "Spheric", "Zone": {"type": "Sphere", "position": [1, 2, 3], "radius": 2},
          "direction": [0, 2, 0], "angleA": 90, "angleB": 180, "flow": 12.5, "minForce": 2, "maxForce": 3,
          "tank": 7, "generateOnZoneBorders": true
        }],
        "Renderer": {
          "type": "quad", "quadScaleX": 2, "quadScaleY": 3, "orientation": "direction_aligned",
          "face_cull_enabled": false, "atlasDimensionX": 4, "atlasDimensionY": 2, "depthTest": false,
          "depthWrite": false, "blending": "alpha"
        }
      }]})");
    ASSERT_TRUE(system);
    EXPECT_FALSE(system->isWorldTransformed());
    EXPECT_FLOAT_EQ(system->getLifeTime(), 2.5f);
    ASSERT_EQ(system->getNbGroups(), 1u);
    const SPK::Group& group = *system->getGroup(0);
    EXPECT_EQ(group.getName(), "flame");
    EXPECT_TRUE(group.isSortingEnabled());
    // The JSON has no separate key for distance computation; enableSorting alone has to switch on
    // both flags.
    EXPECT_TRUE(group.isDistanceComputationEnabled());
    EXPECT_EQ(group.getCapacity(), 42u);
    EXPECT_FLOAT_EQ(group.getMinLifeTime(), 0.5f);
    EXPECT_FLOAT_EQ(group.getMaxLifeTime(), 1.5f);
    EXPECT_TRUE(group.isImmortal());
    EXPECT_TRUE(group.isStill());
    EXPECT_FLOAT_EQ(group.getGraphicalRadius(), 0.75f);
    // One radius key feeds the graphical and the physical radius alike.
    EXPECT_FLOAT_EQ(group.getPhysicalRadius(), 0.75f);

    ASSERT_EQ(group.getNbEmitters(), 1u);
    auto* emitter = dynamic_cast<SPK::SphericEmitter*>(group.getEmitter(0).get());
    ASSERT_NE(emitter, nullptr);
    // The direction is normalised: [0, 2, 0] has length 2 and comes back as (0, 1, 0).
    EXPECT_EQ(emitter->getDirection(), SPK::Vector3D(0, 1, 0));
    // Angles are written in degrees in the JSON and held in radians, so 90 becomes about 1.5708
    // and 180 about 3.1416.
    EXPECT_NEAR(emitter->getAngleA(), 90 * 0.017453292f, 1e-6);
    EXPECT_NEAR(emitter->getAngleB(), 180 * 0.017453292f, 1e-6);
    EXPECT_FLOAT_EQ(emitter->getFlow(), 12.5f);
    EXPECT_FLOAT_EQ(emitter->getForceMin(), 2.0f);
    EXPECT_FLOAT_EQ(emitter->getForceMax(), 3.0f);
    // A single tank value sets both ends of the range, which leaves no random choice between
    // minimum and maximum.
    EXPECT_EQ(emitter->getMinTank(), 7);
    EXPECT_EQ(emitter->getMaxTank(), 7);
    // The flag is stored inverted: generateOnZoneBorders true means that the full zone is not
    // used.
    EXPECT_FALSE(emitter->isFullZone());
    auto* sphere = dynamic_cast<SPK::Sphere*>(emitter->getZone().get());
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->getPosition(), SPK::Vector3D(1, 2, 3));
    EXPECT_FLOAT_EQ(sphere->getRadius(), 2.0f);

    auto* renderer = dynamic_cast<QuadParticleSystemRenderer*>(group.getRenderer().get());
    ASSERT_NE(renderer, nullptr);
    EXPECT_FLOAT_EQ(renderer->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(renderer->getScaleY(), 3.0f);
    // This orientation name sets two properties, the up orientation and the locked axis, so both
    // have to be checked.
    EXPECT_EQ(renderer->getUpOrientation(), SPK::UP_DIRECTION);
    EXPECT_EQ(renderer->getLockedAxis(), SPK::LOCK_UP);
    EXPECT_EQ(renderer->getAtlasDimensionX(), 4);
    EXPECT_EQ(renderer->getAtlasDimensionY(), 2);
    EXPECT_FALSE(renderer->isRenderingOptionEnabled(SPK::RENDERING_OPTION_DEPTH_WRITE));
    // The renderer has no texture key, and giving atlas dimensions alone does not switch texturing
    // on.
    EXPECT_EQ(renderer->getTexturingMode(), SPK::TEXTURE_MODE_NONE);
    EXPECT_EQ(renderer->getBlendMode(), SPK::BLEND_MODE_ALPHA);
    // Depth test, culling and blending are packed into one integer, so each is isolated with its
    // mask. The first two must leave no bit set when their key is false.
    const std::uint64_t state = renderer->getPass().state;
    EXPECT_EQ(state & RenderState::DEPTH_TEST_MASK, 0u);
    EXPECT_EQ(state & RenderState::CULL_MASK, 0u);
    EXPECT_EQ(state & RenderState::BLEND_MASK, 0x3200u);
}

// Counterpart of the previous test. The emitter and zone types are still spelled out because an
// emitter entry without them is dropped, while the empty Renderer object shows that a missing
// renderer type means quad.
TEST_F(ParticleSystemHolderTest, AbsentKeysTakeTheirDefaults) {
    auto system = build(R"({"groups": [{"Emitters": [{"type": "Straight", "Zone": {"type": "Point"}}],
                                        "Renderer": {}}]})");
    ASSERT_TRUE(system);
    EXPECT_TRUE(system->isWorldTransformed());
    EXPECT_FLOAT_EQ(system->getLifeTime(), -1.0f);
    const SPK::Group& group = *system->getGroup(0);
    EXPECT_EQ(group.getName(), "");
    EXPECT_FALSE(group.isSortingEnabled());
    EXPECT_EQ(group.getCapacity(), 100u);
    EXPECT_FLOAT_EQ(group.getMinLifeTime(), 1.0f);
    EXPECT_FLOAT_EQ(group.getMaxLifeTime(), 1.0f);
    EXPECT_FALSE(group.isImmortal());
    EXPECT_FALSE(group.isStill());
    EXPECT_FLOAT_EQ(group.getGraphicalRadius(), 1.0f);
    auto* emitter = dynamic_cast<SPK::StraightEmitter*>(group.getEmitter(0).get());
    ASSERT_NE(emitter, nullptr);
    // The default direction already has unit length, so normalising does not alter it. A Straight
    // emitter is used here because it exposes a direction to read.
    EXPECT_EQ(emitter->getDirection(), SPK::Vector3D(0, 0, -1));
    EXPECT_FLOAT_EQ(emitter->getFlow(), 0.0f);
    EXPECT_FLOAT_EQ(emitter->getForceMin(), 0.0f);
    EXPECT_FLOAT_EQ(emitter->getForceMax(), 0.0f);
    EXPECT_EQ(emitter->getMaxTank(), -1);
    EXPECT_TRUE(emitter->isFullZone());
    EXPECT_EQ(emitter->getZone()->getPosition(), SPK::Vector3D(0.0f));
    auto* renderer = dynamic_cast<QuadParticleSystemRenderer*>(group.getRenderer().get());
    ASSERT_NE(renderer, nullptr);
    EXPECT_FLOAT_EQ(renderer->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(renderer->getScaleY(), 1.0f);
    EXPECT_EQ(renderer->getLookOrientation(), SPK::LOOK_CAMERA_PLANE);
    EXPECT_EQ(renderer->getUpOrientation(), SPK::UP_CAMERA);
    EXPECT_EQ(renderer->getAtlasDimensionX(), 1);
    EXPECT_TRUE(renderer->isRenderingOptionEnabled(SPK::RENDERING_OPTION_DEPTH_WRITE));
    // The whole state word is compared rather than masked parts, so an absent key may not disturb
    // a single bit of the default.
    EXPECT_EQ(renderer->getPass().state, RenderState::DEFAULT);
    EXPECT_EQ(renderer->getBlendMode(), SPK::BLEND_MODE_NONE);
}

TEST_F(ParticleSystemHolderTest, ZonesAreBuiltFromTheirKeys) {
    // Pairs a zone description with a predicate. Each zone class has its own getters, so a plain
    // table of expected values would not fit them all; std::function lets lambdas of different
    // types share one array.
    struct Case {
        const char* zone;
        std::function<bool(const SPK::Zone&)> check;
    };
    const Case cases[] = {
        {R"({"type": "Point", "position": [1, 0, 0]})",
         [](const SPK::Zone& z) {
             // Casting the address instead of the reference makes a wrong zone class give null,
             // and so a false result, where a reference cast would throw.
             return dynamic_cast<const SPK::Point*>(&z) && z.getPosition() == SPK::Vector3D(1, 0, 0);
         }},
        {R"({"type": "Box", "dimension": [2, 3, 4], "front": [1, 0, 0], "up": [0, 0, 1]})",
         [](const SPK::Zone& z) {
             auto* b = dynamic_cast<const SPK::Box*>(&z);
             return b && b->getDimensions() == SPK::Vector3D(2, 3, 4) && b->getFront() == SPK::Vector3D(1, 0, 0) &&
                    b->getUp() == SPK::Vector3D(0, 0, 1);
         }},
        {R"({"type": "Box"})",
         [](const SPK::Zone& z) {
             // The description holds only the type, so this case pins the defaults for dimensions,
             // front and up.
             auto* b = dynamic_cast<const SPK::Box*>(&z);
             return b && b->getDimensions() == SPK::Vector3D(1) && b->getFront() == SPK::Vector3D(0, 0, 1) &&
                    b->getUp() == SPK::Vector3D(0, 1, 0);
         }},
        {R"({"type": "Cylinder", "axis": [1, 0, 0], "radius": 2, "height": 5})",
         [](const SPK::Zone& z) {
             auto* c = dynamic_cast<const SPK::Cylinder*>(&z);
             return c && c->getAxis() == SPK::Vector3D(1, 0, 0) && c->getRadius() == 2.0f && c->getHeight() == 5.0f;
         }},
        {R"({"type": "Cylinder"})",
         [](const SPK::Zone& z) {
             // Defaults again: a cylinder without further keys stands along the y axis with radius
             // 1 and height 1.
             auto* c = dynamic_cast<const SPK::Cylinder*>(&z);
             return c && c->getAxis() == SPK::Vector3D(0, 1, 0) && c->getRadius() == 1.0f && c->getHeight() == 1.0f;
         }},
        {R"({"type": "Plane", "normal": [0, 0, 1]})",
         [](const SPK::Zone& z) {
             auto* p = dynamic_cast<const SPK::Plane*>(&z);
             return p && p->getNormal() == SPK::Vector3D(0, 0, 1);
         }},
        {R"({"type": "Ring", "normal": [1, 0, 0], "minRadius": 0.5, "maxRadius": 2})",
         [](const SPK::Zone& z) {
             auto* r = dynamic_cast<const SPK::Ring*>(&z);
             return r && r->getNormal() == SPK::Vector3D(1, 0, 0) && r->getMinRadius() == 0.5f &&
                    r->getMaxRadius() == 2.0f;
         }},
        {R"({"type": "Ring"})",
         [](const SPK::Zone& z) {
             // Without keys the inner radius is 0 and the outer radius 1, so the ring covers a
             // full disc facing along y.
             auto* r = dynamic_cast<const SPK::Ring*>(&z);
             return r && r->getNormal() == SPK::Vector3D(0, 1, 0) && r->getMinRadius() == 0.0f &&
                    r->getMaxRadius() == 1.0f;
         }},
        {R"({"type": "Sphere", "radius": 3})",
         [](const SPK::Zone& z) {
             auto* s = dynamic_cast<const SPK::Sphere*>(&z);
             return s && s->getRadius() == 3.0f;
         }},
    };
    for (const Case& c : cases) {
        // Adds the JSON of the current case to failure messages, since the assertions below are
        // the same lines for each case.
        SCOPED_TRACE(c.zone);
        // The Random emitter only carries the zone here; what matters is the zone read back from
        // it.
        auto group = buildGroup(R"("Emitters": [{"type": "Random", "Zone": )" + std::string(c.zone) + "}]");
        ASSERT_TRUE(group);
        // Must hold before the emitter is fetched by index. A failed ASSERT returns from the test,
        // so the remaining cases are then not run.
        ASSERT_EQ(group->getNbEmitters(), 1u);
        EXPECT_TRUE(c.check(*group->getEmitter(0)->getZone()));
    }
}

TEST_F(ParticleSystemHolderTest, EmitterKindsAndSkippedEntries) {
    // Holds the contents of an Emitters array, which may be one entry or several separated by
    // commas, and a check on the group that results.
    struct Case {
        const char* emitters;
        std::function<bool(const SPK::Group&)> check;
    };
    const std::string point = R"("Zone": {"type": "Point"})";
    const Case cases[] = {
        {R"({"type": "Random", "Zone": {"type": "Point"}})",
         [](const SPK::Group& g) { return dynamic_cast<SPK::RandomEmitter*>(g.getEmitter(0).get()) != nullptr; }},
        {R"({"type": "Static", "Zone": {"type": "Point"}})",
         [](const SPK::Group& g) { return dynamic_cast<SPK::StaticEmitter*>(g.getEmitter(0).get()) != nullptr; }},
        {R"({"type": "Straight", "Zone": {"type": "Point"}, "direction": [3, 0, 0]})",
         [](const SPK::Group& g) {
             auto* e = dynamic_cast<SPK::StraightEmitter*>(g.getEmitter(0).get());
             // Shows normalising once more: [3, 0, 0] is divided by its length 3.
             return e && e->getDirection() == SPK::Vector3D(1, 0, 0);
         }},
        {R"({"type": "Normal", "Zone": {"type": "Plane"}, "inverted": true})",
         [](const SPK::Group& g) {
             auto* e = dynamic_cast<SPK::NormalEmitter*>(g.getEmitter(0).get());
             // Besides the inverted flag, this checks that no separate normal zone is set; the
             // Plane is the emitter's own zone.
             return e && e->isInverted() && e->getNormalZone() == nullptr;
         }},
        {R"({"type": "Normal", "Zone": {"type": "Plane"}})",
         [](const SPK::Group& g) {
             auto* e = dynamic_cast<SPK::NormalEmitter*>(g.getEmitter(0).get());
             return e && !e->isInverted();
         }},
        // Entries without a type, without a zone, with an unknown zone or kind are left out.
        {R"({"Zone": {"type": "Point"}}, {"type": "Random"}, {"type": "Random", "Zone": {"type": "Torus"}},
            {"type": "Laser", "Zone": {"type": "Point"}}, {"type": "Static", "Zone": {"type": "Point"}, "flow": 5})",
         [](const SPK::Group& g) {
             // Five entries go in and only the last is buildable. Its flow of 5 confirms that the
             // emitter now at index 0 is that last entry, moved up past the skipped ones.
             return g.getNbEmitters() == 1 && dynamic_cast<SPK::StaticEmitter*>(g.getEmitter(0).get()) &&
                    g.getEmitter(0)->getFlow() == 5.0f;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emitters);
        auto group = buildGroup(R"("Emitters": [)" + std::string(c.emitters) + "]");
        ASSERT_TRUE(group);
        // Only a lower bound, enough to make index 0 valid for the checks. The case with skipped
        // entries tests the exact count itself.
        ASSERT_GE(group->getNbEmitters(), 1u);
        EXPECT_TRUE(c.check(*group));
    }
}

// Separates a missing Emitters key, which keeps the group, from a key that is present but yields
// no emitter, which removes it. A system left without groups is not returned at all.
TEST_F(ParticleSystemHolderTest, GroupsWithoutBuildableEmittersAreLeftOut) {
    // No "Emitters" key: a valid group that never shows particles.
    auto system = build(R"({"groups": [{"name": "idle", "Renderer": {"type": "quad"}}]})");
    ASSERT_TRUE(system);
    EXPECT_EQ(system->getGroup(0)->getNbEmitters(), 0u);
    EXPECT_NE(quad(system->getGroup(0)), nullptr);

    // Only unbuildable emitters: the group goes; the other one stays.
    system = build(R"({"groups": [{"name": "bad", "Emitters": [{"type": "Random", "Zone": {"type": "Cone"}}]},
                                  {"name": "good"}]})");
    ASSERT_TRUE(system);
    // Checked before the name, because index 0 is expected to hold the second group once the first
    // has been dropped.
    ASSERT_EQ(system->getNbGroups(), 1u);
    EXPECT_EQ(system->getGroup(0)->getName(), "good");

    EXPECT_FALSE(build(R"({"groups": [{"Emitters": [{"type": "Random", "Zone": {"type": "Cone"}}]}]})"));
    // An empty array counts as a present key without a usable emitter, so the only group goes and
    // the system with it.
    EXPECT_FALSE(build(R"({"groups": [{"Emitters": []}]})"));
    EXPECT_FALSE(build(R"({"groups": []})"));
    EXPECT_FALSE(build(R"({"worldTransformed": true})"));
    // The groups value has to be an array; a lone group object is not accepted as a list of one.
    EXPECT_FALSE(build(R"({"groups": {"name": "not an array"}})"));
    // A document whose root is not an object gives an empty result instead of an error.
    EXPECT_FALSE(build(R"([1, 2, 3])"));
}

TEST_F(ParticleSystemHolderTest, RendererTypesOrientationsAndBlending) {
    // An unknown type, an explicit null and an absent key each leave the group without a renderer,
    // yet the group is still built. Contrast this with an empty Renderer object, which gives a
    // quad.
    EXPECT_EQ(buildGroup(R"("Renderer": {"type": "line"})")->getRenderer(), nullptr);
    EXPECT_EQ(buildGroup(R"("Renderer": null)")->getRenderer(), nullptr);
    EXPECT_EQ(buildGroup(R"("name": "x")")->getRenderer(), nullptr);

    // Each code packs three enum values as look * 256 + up + lockedAxis * 65536. For around_axis,
    // 65794 = 65536 + 256 + 2, so look is 1, up is 2 and the locked axis is 1. The unknown name
    // gives 0, the same as camera_plane_aligned.
    const std::pair<const char*, int> orientations[] = {
        {"camera_plane_aligned", 0}, {"camera_point_aligned", 256}, {"direction_aligned", 65537},
        {"around_axis", 65794},      {"towards_point", 768},        {"fixed_orientation", 514},
        {"sideways", 0},
    };
    for (const auto& [name, code] : orientations) {
        SCOPED_TRACE(name);
        auto* renderer = quad(buildGroup(std::string(R"("Renderer": {"orientation": ")") + name + "\"}"));
        ASSERT_NE(renderer, nullptr);
        // Comparing one combined number checks all three properties together. It works because the
        // expected look and up values stay below 256 and cannot spill into the next field.
        EXPECT_EQ(renderer->getLookOrientation() * 256 + renderer->getUpOrientation() +
                      renderer->getLockedAxis() * 65536,
                  code);
    }

    // Names are matched with their case, so "Add" is unknown. Unknown names leave the blend bits
    // at 0, just like "none".
    const std::pair<const char*, std::uint64_t> blending[] = {
        {"none", 0}, {"alpha", 0x3200}, {"add", 0x1200}, {"Add", 0}, {"multiply", 0},
    };
    for (const auto& [name, bits] : blending) {
        SCOPED_TRACE(name);
        auto* renderer = quad(buildGroup(std::string(R"("Renderer": {"blending": ")") + name + "\"}"));
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->getPass().state & RenderState::BLEND_MASK, bits);
    }
}

// Covers the conversion of colour components from floats, nominally 0 to 1, to bytes, and the
// vector reader's handling of short arrays and missing keys.
TEST_F(ParticleSystemHolderTest, ColoursBecomeTruncatedBytes) {
    auto group = buildGroup(R"("ColorInterpolator": {"type": "simple",
        "data": {"birth": [1, 0.5, 0, 1], "death": [2, -0.5, 0.999]}})");
    ASSERT_TRUE(group);
    auto* simple = dynamic_cast<SPK::SimpleInterpolator<SPK::Color>*>(group->getColorInterpolator().get());
    ASSERT_NE(simple, nullptr);
    // Components are multiplied by 255 and cut off rather than rounded: 0.5 * 255 = 127.5 becomes
    // 127.
    EXPECT_EQ(simple->getBirthValue(), SPK::Color(255, 127, 0, 255));
    // Out of range values keep their low 8 bits; a short array reads 0.
    EXPECT_EQ(simple->getDeathValue(), SPK::Color(254, 129, 254, 0));
    // The fallback applies only when the key is missing. With the key present, components beyond
    // the end of the array are 0, not 9.
    EXPECT_EQ(ParticleSystemHolder::readVec4(parse(R"({"c": [1, 2]})"), "c", glm::vec4(9.0f)),
              glm::vec4(1, 2, 0, 0));
    // The object has only "d", so looking up "c" returns the fallback unchanged.
    EXPECT_EQ(ParticleSystemHolder::readVec4(parse(R"({"d": [1, 2]})"), "c", glm::vec4(9.0f)), glm::vec4(9.0f));
}

TEST_F(ParticleSystemHolderTest, ColourInterpolatorKinds) {
    // The points are deliberately out of order and the second has no x. They should come back
    // sorted by x, with the missing x read as 0, which puts the red point first.
    auto graphGroup = buildGroup(R"("ColorInterpolator": {"type": "graph", "data": [
        {"x": 1, "y": [0, 0, 1, 1]}, {"y": [1, 0, 0, 1]}, {"x": 1, "y": [0, 1, 0, 1]}]})");
    auto* graph = dynamic_cast<SPK::GraphInterpolator<SPK::Color>*>(graphGroup->getColorInterpolator().get());
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->getEntries().size(), 3u);
    EXPECT_EQ(graph->getEntries()[0].x, 0.0f);
    // A single y value fills both y0 and y1, so the two ends of the entry's range are equal.
    EXPECT_EQ(graph->getEntries()[0].y0, SPK::Color(255, 0, 0, 255));
    EXPECT_EQ(graph->getEntries()[0].y1, SPK::Color(255, 0, 0, 255));
    EXPECT_EQ(graph->getEntries()[1].y0, SPK::Color(0, 0, 255, 255));  // equal x keep file order
    EXPECT_EQ(graph->getEntries()[2].y0, SPK::Color(0, 255, 0, 255));

    auto initGroup = buildGroup(R"("ColorInterpolator": {"type": "defaultInitializer", "data": {"value": [0, 1, 0, 1]}})");
    auto* init = dynamic_cast<SPK::DefaultInitializer<SPK::Color>*>(initGroup->getColorInterpolator().get());
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init->getDefaultValue(), SPK::Color(0, 255, 0, 255));

    // An unknown type, a missing data member and a missing type each leave the group without a
    // colour interpolator, while the group itself is still built.
    EXPECT_EQ(buildGroup(R"("ColorInterpolator": {"type": "sparkle", "data": {}})")->getColorInterpolator(), nullptr);
    EXPECT_EQ(buildGroup(R"("ColorInterpolator": {"type": "simple"})")->getColorInterpolator(), nullptr);
    EXPECT_EQ(buildGroup(R"("ColorInterpolator": {"data": {}})")->getColorInterpolator(), nullptr);
}

TEST_F(ParticleSystemHolderTest, ParameterInterpolators) {
    // Uses a different interpolator kind for each parameter, so one group covers all five. The
    // name "glow" matches no parameter and must not stop the others from being read.
    auto group = buildGroup(R"("ParamInterpolators": {
        "scale": {"type": "simple", "data": {"birth": 1, "death": 3}},
        "mass": {"type": "random", "data": {"birth": [1, 2], "death": [3, 4]}},
        "angle": {"type": "graph", "data": [{"x": 0.5, "y": 2}, {"x": 0, "y": 1}]},
        "texture_index": {"type": "defaultInitializer", "data": {"value": 5}},
        "rotation_speed": {"type": "randomInitializer", "data": {"minValue": -1, "maxValue": 1}},
        "glow": {"type": "simple", "data": {"birth": 1, "death": 3}}
    })");
    ASSERT_TRUE(group);
    auto* scale = dynamic_cast<SPK::SimpleInterpolator<float>*>(group->getParamInterpolator(SPK::PARAM_SCALE).get());
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->getBirthValue(), 1.0f);
    EXPECT_EQ(scale->getDeathValue(), 3.0f);
    auto* mass = dynamic_cast<SPK::RandomInterpolator<float>*>(group->getParamInterpolator(SPK::PARAM_MASS).get());
    ASSERT_NE(mass, nullptr);
    // For the random kind each array is a range, so birth [1, 2] means a minimum of 1 and a
    // maximum of 2 at birth.
    EXPECT_EQ(mass->getMinBirthValue(), 1.0f);
    EXPECT_EQ(mass->getMaxBirthValue(), 2.0f);
    EXPECT_EQ(mass->getMinDeathValue(), 3.0f);
    EXPECT_EQ(mass->getMaxDeathValue(), 4.0f);
    auto* angle = dynamic_cast<SPK::GraphInterpolator<float>*>(group->getParamInterpolator(SPK::PARAM_ANGLE).get());
    ASSERT_NE(angle, nullptr);
    ASSERT_EQ(angle->getEntries().size(), 2u);
    // The entry with x 0 was written second and comes first after sorting, as with colour graphs.
    EXPECT_EQ(angle->getEntries()[0].x, 0.0f);
    EXPECT_EQ(angle->getEntries()[0].y0, 1.0f);
    EXPECT_EQ(angle->getEntries()[1].y1, 2.0f);
    auto* index =
        dynamic_cast<SPK::DefaultInitializer<float>*>(group->getParamInterpolator(SPK::PARAM_TEXTURE_INDEX).get());
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->getDefaultValue(), 5.0f);
    auto* speed =
        dynamic_cast<SPK::RandomInitializer<float>*>(group->getParamInterpolator(SPK::PARAM_ROTATION_SPEED).get());
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->getMinValue(), -1.0f);
    EXPECT_EQ(speed->getMaxValue(), 1.0f);

    // Three entries that name real parameters but cannot be used: a null, an unknown type and one
    // without data. Each must leave its parameter disabled.
    auto removed = buildGroup(R"("ParamInterpolators": {"scale": null, "angle": {"type": "wobble", "data": 1},
                                                         "mass": {"type": "simple"}})");
    ASSERT_TRUE(removed);
    for (SPK::Param param : {SPK::PARAM_SCALE, SPK::PARAM_ANGLE, SPK::PARAM_MASS}) {
        EXPECT_FALSE(removed->isEnabled(param));
    }
}

TEST_F(ParticleSystemHolderTest, ModifiersInOrder) {
    // Eight entries, of which the unknown "vortex" and the one without a type are skipped. The
    // others keep their file order, so the final point_mass ends up at index 5 instead of 7.
    auto group = buildGroup(R"("Modifiers": [
        {"type": "gravity", "value": [0, -9, 0]},
        {"type": "friction", "value": 0.5},
        {"type": "point_mass", "position": [1, 2, 3], "mass": 4, "offset": 0.5},
        {"type": "rotator"},
        {"type": "random_force", "minForce": [-1, 0, 0], "maxForce": [1, 2, 0], "minPeriod": 0.5, "maxPeriod": 2},
        {"type": "vortex"}, {"value": 3},
        {"type": "point_mass"}
    ])");
    ASSERT_TRUE(group);
    ASSERT_EQ(group->getNbModifiers(), 6u);
    auto* gravity = dynamic_cast<SPK::Gravity*>(group->getModifier(0).get());
    ASSERT_NE(gravity, nullptr);
    EXPECT_EQ(gravity->getValue(), SPK::Vector3D(0, -9, 0));
    auto* friction = dynamic_cast<SPK::Friction*>(group->getModifier(1).get());
    ASSERT_NE(friction, nullptr);
    EXPECT_EQ(friction->getValue(), 0.5f);
    auto* mass = dynamic_cast<SPK::PointMass*>(group->getModifier(2).get());
    ASSERT_NE(mass, nullptr);
    EXPECT_EQ(mass->getPosition(), SPK::Vector3D(1, 2, 3));
    EXPECT_EQ(mass->getMass(), 4.0f);
    EXPECT_EQ(mass->getOffset(), 0.5f);
    EXPECT_NE(dynamic_cast<SPK::Rotator*>(group->getModifier(3).get()), nullptr);
    auto* force = dynamic_cast<SPK::RandomForce*>(group->getModifier(4).get());
    ASSERT_NE(force, nullptr);
    EXPECT_EQ(force->getMinForce(), SPK::Vector3D(-1, 0, 0));
    EXPECT_EQ(force->getMaxForce(), SPK::Vector3D(1, 2, 0));
    EXPECT_EQ(force->getMinPeriod(), 0.5f);
    EXPECT_EQ(force->getMaxPeriod(), 2.0f);
    // This entry gave only its type, so mass and offset show their defaults.
    auto* defaults = dynamic_cast<SPK::PointMass*>(group->getModifier(5).get());
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->getMass(), 1.0f);
    EXPECT_FLOAT_EQ(defaults->getOffset(), 0.01f);
}

// Each value here has the wrong JSON type or an unusable range. A bad value falls back as if its
// key were absent and does not cost the group, its emitter or its renderer.
TEST_F(ParticleSystemHolderTest, WrongValueTypesReadAsAbsent) {
    auto group = buildGroup(R"("name": 5, "maxParticles": "many", "radius": [1], "immortal": 1,
        "Emitters": [{"type": "Random", "Zone": {"type": "Sphere", "radius": "big", "position": 3}, "flow": "x",
                      "tank": 1e30}],
        "Renderer": {"quadScaleX": null, "atlasDimensionX": -3, "texture": 12},
        "ParamInterpolators": [1, 2], "Modifiers": {"type": "gravity"})");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->getName(), "");
    EXPECT_EQ(group->getCapacity(), 100u);
    EXPECT_FLOAT_EQ(group->getGraphicalRadius(), 1.0f);
    // The number 1 is not taken as true; only a JSON boolean counts.
    EXPECT_FALSE(group->isImmortal());
    EXPECT_EQ(group->getEmitter(0)->getFlow(), 0.0f);
    // 1e30 does not fit in an int, so the tank falls back to -1 and is not clamped to the largest
    // int.
    EXPECT_EQ(group->getEmitter(0)->getMaxTank(), -1);
    EXPECT_EQ(group->getEmitter(0)->getZone()->getPosition(), SPK::Vector3D(0.0f));
    ASSERT_NE(quad(group), nullptr);
    EXPECT_EQ(quad(group)->getAtlasDimensionX(), 1);  // the kit corrects values below 1
    // The Modifiers value is an object that would be a valid entry on its own, but it is ignored
    // because a list is required.
    EXPECT_EQ(group->getNbModifiers(), 0u);
    EXPECT_FALSE(group->isEnabled(SPK::PARAM_SCALE));

    // Unlike the tank, a capacity that is too large is clamped. 1e12 lies beyond the 32-bit range
    // and 1e9 within it, so the limit has to hold for both.
    EXPECT_EQ(buildGroup(R"("maxParticles": 1e12)")->getCapacity(),
              static_cast<std::size_t>(ParticleSystemHolder::kMaxGroupCapacity));
    EXPECT_EQ(buildGroup(R"("maxParticles": 1e9)")->getCapacity(),
              static_cast<std::size_t>(ParticleSystemHolder::kMaxGroupCapacity));
    // A negative capacity becomes 0 and does not wrap to a huge unsigned value.
    EXPECT_EQ(buildGroup(R"("maxParticles": -5)")->getCapacity(), 0u);
}

// Dependencies are gathered from the JSON alone, without building a system. Expecting b before a
// shows that group order is kept and the list is not sorted. Groups without a texture or renderer,
// and the number 7 in place of a group, add nothing.
TEST_F(ParticleSystemHolderTest, RendererTexturesAreDependenciesInGroupOrder) {
    std::vector<std::string> dependencies;
    ParticleSystemHolder::collectDependencies(parse(R"({"groups": [
        {"Renderer": {"texture": "data/textures/b.texture"}}, {"Renderer": {"type": "line"}},
        {"name": "no renderer"}, {"Renderer": {"texture": "data/textures/a.texture"}}, 7]})"),
                                              dependencies);
    EXPECT_EQ(dependencies, (std::vector<std::string>{"data/textures/b.texture", "data/textures/a.texture"}));
    // Emptied so that the next check sees only what the call on a non-object root adds.
    dependencies.clear();
    ParticleSystemHolder::collectDependencies(parse("[1]"), dependencies);
    EXPECT_TRUE(dependencies.empty());
}

// Fixture for tests that load effects by path through the environment, so that reading files,
// parsing and dependencies take part as well.
class ParticleEffectLoadTest : public ::testing::Test {
protected:
    test::ParticleEnvironment env;
};

TEST_F(ParticleEffectLoadTest, TheSampleEffectLoadsWithItsTexture) {
    env.copyFromRepo("data/vfx/sparks.vfx");
    env.copyFromRepo("data/textures/spark.texture");
    env.copyFromRepo("data/textures/spark.png");
    // Only the effect is requested. That the texture is loaded afterwards shows that it was pulled
    // in as a dependency.
    ASSERT_TRUE(env.load({"data/vfx/sparks.vfx"}));
    ASSERT_TRUE(env.resources.isLoaded(Id("data/textures/spark.texture")));
    const auto* texture = static_cast<const Texture*>(env.resources.getResource(Id("data/textures/spark.texture")));
    ASSERT_NE(texture, nullptr);
    // The stored resource is the reference to the system, not the system itself. A static_cast
    // checks nothing at run time, so the target type has to match exactly what was stored for this
    // path.
    const auto* effect = static_cast<const SPK::Ref<SPK::System>*>(env.resources.getResource(Id("data/vfx/sparks.vfx")));
    ASSERT_NE(effect, nullptr);
    // A second check is needed because the pointer to the reference can be valid while the
    // reference itself is empty.
    ASSERT_TRUE(*effect);
    auto* renderer = dynamic_cast<QuadParticleSystemRenderer*>((*effect)->getGroup(0)->getRenderer().get());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->getTexturingMode(), SPK::TEXTURE_MODE_2D);
    // Without this flag the test would pass even if the loop never met a parameter named
    // diffuseMap.
    bool found = false;
    for (std::size_t i = 0; i < renderer->getPass().paramNames().size(); ++i) {
        if (renderer->getPass().paramNames()[i] == Id("diffuseMap")) {
            // Names and values are parallel lists, so the index found in one is used in the other.
            // The first word of the value has to be the handle of the loaded texture.
            EXPECT_EQ(renderer->getPass().params()[i].value.words[0], texture->handle);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

// Loads four broken effects together with a good one and one whose texture does not exist. The
// first two broken files fail as JSON, the other two parse but yield no system.
TEST_F(ParticleEffectLoadTest, BrokenEffectsFailOnlyThemselves) {
    env.files->write("data/vfx/truncated.vfx", R"({"groups": [{"Emitters": [)");
    env.files->write("data/vfx/empty.vfx", "");
    env.files->write("data/vfx/nogroups.vfx", R"({"systemLifeTime": 2})");
    env.files->write("data/vfx/badzone.vfx", R"({"groups": [{"Emitters": [{"type": "Random", "Zone": {"type": "X"}}]}]})");
    env.files->write("data/vfx/notexture.vfx", R"({"groups": [{"Renderer": {"texture": "data/textures/none.texture"}}]})");
    env.files->write("data/vfx/good.vfx", R"({"groups": [{"name": "g"}]})");
    const std::vector<std::string> paths = {"data/vfx/truncated.vfx", "data/vfx/empty.vfx", "data/vfx/nogroups.vfx",
                                            "data/vfx/badzone.vfx",   "data/vfx/good.vfx",  "data/vfx/notexture.vfx"};
    // The load as a whole still succeeds although four of its files cannot be used; failures show
    // only on the individual resources.
    ASSERT_TRUE(env.load(paths));
    for (const char* bad : {"data/vfx/truncated.vfx", "data/vfx/empty.vfx", "data/vfx/nogroups.vfx",
                            "data/vfx/badzone.vfx"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(env.resources.isLoaded(Id(bad)));
        // A failed resource must also return null, so that a caller cannot get hold of a
        // half-built system.
        EXPECT_EQ(env.resources.getResource(Id(bad)), nullptr);
    }
    EXPECT_TRUE(env.resources.isLoaded(Id("data/vfx/good.vfx")));
    // A missing texture leaves the renderer untextured.
    const auto* effect =
        static_cast<const SPK::Ref<SPK::System>*>(env.resources.getResource(Id("data/vfx/notexture.vfx")));
    ASSERT_NE(effect, nullptr);
    auto* renderer = dynamic_cast<QuadParticleSystemRenderer*>((*effect)->getGroup(0)->getRenderer().get());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->getTexturingMode(), SPK::TEXTURE_MODE_NONE);
}

// The loaded effect run with a fixed seed and step.
TEST_F(ParticleSystemHolderTest, LoadedEffectEmitsAgesColoursAndMovesAsDescribed) {
    // Minimum and maximum are equal for both lifetime and force, and the zone is a point, so the
    // numbers below do not depend on random draws within those ranges.
    auto system = build(R"({"groups": [{
        "maxParticles": 10, "minLifeTime": 1, "maxLifeTime": 1,
        "Emitters": [{"type": "Straight", "Zone": {"type": "Point", "position": [0, 1, 0]}, "direction": [1, 0, 0],
                      "flow": 4, "minForce": 2, "maxForce": 2}],
        "ColorInterpolator": {"type": "simple", "data": {"birth": [1, 0, 0, 1], "death": [0, 0, 1, 0]}},
        "ParamInterpolators": {"scale": {"type": "simple", "data": {"birth": 1, "death": 3}}},
        "Modifiers": [{"type": "gravity", "value": [0, -4, 0]}]
    }]})");
    ASSERT_TRUE(system);
    system->setSeed(7);
    // Both calls are static, so they change the stepping of the library as a whole and not just of
    // this system. The 0.1 s limit lies above the 0.0625 s step used here, so no step is
    // shortened.
    SPK::System::setClampStep(true, 0.1f);
    SPK::System::useRealStep();
    const SPK::Group& group = *system->getGroup(0);
    // 4 per second in steps of 0.0625 s: one birth every fourth step.
    std::vector<std::size_t> counts;
    for (int step = 0; step < 20; ++step) {
        // 0.0625 is 1/16 and exact in binary, so the sums of steps carry no rounding error. With a
        // flow of 4, each step adds a quarter of a particle.
        system->updateParticles(0.0625f);
        counts.push_back(group.getNbParticles());
    }
    // Births fall on steps 4, 8, 12, 16 and 20. At step 20 the fifth birth and the first death
    // cancel out, so the count stays at 4.
    EXPECT_EQ(counts, (std::vector<std::size_t>{0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4}));
    // The particle born at step 4 died at step 20 after 1 s; the oldest one
    // alive was born at step 8 and has aged 12 steps.
    float oldest = 0.0f;
    std::size_t index = 0;
    for (std::size_t i = 0; i < group.getNbParticles(); ++i) {
        // Searches by age so that no assumption is made about where a particle sits in the arrays
        // after another has died. The index found is then used for all the per-particle arrays
        // below.
        if (group.getAges()[i] > oldest) {
            oldest = group.getAges()[i];
            index = i;
        }
    }
    EXPECT_FLOAT_EQ(oldest, 0.75f);
    EXPECT_FLOAT_EQ(group.getLifeTimes()[index], 1.0f);
    // At three quarters of its life, red and alpha are 255 * 0.25 = 63.75 and blue is 255 * 0.75 =
    // 191.25. The expected bytes 64 and 191 are the nearest ones, unlike the truncation applied
    // when colours are read from JSON.
    EXPECT_EQ(group.getColors()[index], SPK::Color(64, 0, 191, 64));
    // Scale runs from 1 to 3, so at 0.75 of the lifetime it is 1 + 0.75 * 2 = 2.5.
    EXPECT_FLOAT_EQ(group.getParamValues(SPK::PARAM_SCALE)[index], 2.5f);
    // 12 steps of motion after birth, gravity applied before each move.
    const float dt = 0.0625f;
    float y = 1.0f;
    float vy = 0.0f;
    for (int i = 0; i < 12; ++i) {
        // Velocity has to change before position to match the simulation. This order gives y = 1 -
        // 0.015625 * 78 = -0.21875; moving first would give -0.03125, and the closed formula for
        // constant acceleration -0.125, both far outside the tolerance.
        vy += -4.0f * dt;
        y += vy * dt;
    }
    // Gravity has no x component, so the particle keeps its starting speed of 2 and covers 1.5 in
    // 0.75 s.
    EXPECT_NEAR(group.getPositions()[index].x, 2.0f * 0.75f, 1e-5);
    EXPECT_NEAR(group.getPositions()[index].y, y, 1e-5);
    // Twelve steps of -4 * 0.0625 = -0.25 add up to -3.
    EXPECT_NEAR(group.getVelocities()[index].y, -3.0f, 1e-5);
}

}  // namespace
}  // namespace grelt
