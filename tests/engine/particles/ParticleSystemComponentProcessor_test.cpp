/*
 * Steps particle systems attached to entities and checks their pausing, timing, transforms,
 * drawing and copying. The fixture registers the scene and particle components, then builds a
 * world whose frame time is whatever the test last passed to frame(). Each frame() runs one world
 * update, which steps the systems; drawWorld then goes through the drawParticles hook to a
 * recording back end. Many tests choose a flow and a frame time whose product is a whole number,
 * so the particle count tells how many steps were run.
 */
#include "engine/particles/ParticleSystemComponentProcessor.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "SPK/SPK.h"
#include "engine/particles/QuadParticleSystemRenderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneComponents.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "engine/world/WorldBuiltins.h"
#include "tests/engine/particles/ParticleTestSupport.h"

namespace grelt {
namespace {

class ParticleProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerSceneComponents(builtins);
        builtins.setCameraFactory([] { return std::make_shared<Camera>(glm::vec3(0, 0, 10), 60.0f, 1.0f, 100.0f); });
        // Reads the member on each call, so frame() can change the step after the world is built.
        builtins.setFrameTime([this] { return dt; });
        registerParticleComponents(builtins, env.resources, *env.render);
        RenderManager::FrameHooks hooks;
        hooks.drawParticles = drawWorldParticles;
        env.render->setFrameHooks(hooks);
        world = std::make_unique<World>(builtins);
        // Owned by the world, so the pointer is dead once TearDown resets it.
        vfx = &world->vfx();
    }
    // Systems hold renderers made from env.render, so the world goes before the environment.
    void TearDown() override { world.reset(); }

    // One group of static particles born at the origin of the system: `flow`
    // per second (negative: the whole tank at once), living `life` seconds.
    SPK::Ref<SPK::System> makeSystem(float flow, int tank = -1, float life = 10.0f) {
        // At most 200 particles live at a time, well above what the tests emit.
        auto group = SPK::Group::create(200);
        group->setLifeTime(life, life);
        // A negative tank never runs dry, so by default births continue at the given flow.
        group->addEmitter(SPK::StaticEmitter::create(SPK::Point::create(), true, tank, flow));
        group->setRenderer(QuadParticleSystemRenderer::create(*env.render));
        auto system = SPK::System::create();
        system->addGroup(group);
        system->setSeed(3);
        return system;
    }
    std::size_t particles(Entity entity) const { return vfx->getSystem(entity)->getNbParticles(); }
    void frame(float seconds) {
        dt = seconds;
        world->update();
    }

    test::ParticleEnvironment env;
    WorldBuiltins builtins;
    std::unique_ptr<World> world;
    ParticleSystemComponentProcessor* vfx = nullptr;
    float dt = 0.0f;
};

TEST_F(ParticleProcessorTest, ALifeTimePausesTheSystemOnceExceeded) {
    const Entity entity = world->spawn();
    auto system = makeSystem(16.0f);
    system->setLifeTime(0.25f);
    vfx->add(entity, system);
    EXPECT_FLOAT_EQ(vfx->getSystemLifeTime(entity), 0.25f);
    // Four steps of 0.0625 s make exactly 0.25 s, with no rounding in binary, so this tests the
    // boundary itself: only going past the life time pauses.
    for (int i = 0; i < 4; ++i) frame(0.0625f);
    EXPECT_TRUE(vfx->isPlaying(entity));  // elapsed equals the life time
    frame(0.0625f);
    EXPECT_FALSE(vfx->isPlaying(entity));
    // 16 per second * 0.0625 s = one birth per step, including the step that crossed the limit.
    EXPECT_EQ(particles(entity), 5u);  // stepped five times, one birth each
    frame(0.0625f);
    EXPECT_EQ(particles(entity), 5u);
    // Unpaused, it runs exactly one more update before pausing again.
    vfx->pause(entity, false);
    EXPECT_TRUE(vfx->isPlaying(entity));
    // The elapsed time is not reset by unpausing, so the check after this step finds it past the
    // limit again.
    frame(0.0625f);
    EXPECT_EQ(particles(entity), 6u);
    EXPECT_FALSE(vfx->isPlaying(entity));
}

TEST_F(ParticleProcessorTest, ZeroOrNegativeLifeTimesNeverPause) {
    for (float life : {0.0f, -1.0f}) {
        const Entity entity = world->spawn();
        auto system = makeSystem(1.0f);
        system->setLifeTime(life);
        vfx->add(entity, system);
        // Five seconds in total, far past either value; zero and below mean no limit.
        for (int i = 0; i < 50; ++i) frame(0.1f);
        EXPECT_TRUE(vfx->isPlaying(entity)) << life;
    }
}

TEST_F(ParticleProcessorTest, RealSteppingClampsLongFrames) {
    const Entity entity = world->spawn();
    vfx->add(entity, makeSystem(-1.0f, 1));
    frame(0.05f);  // born, not aged
    ASSERT_EQ(particles(entity), 1u);
    // Cut to the 0.1 s clamp, which is then the particle's whole age because its birth frame added
    // none.
    frame(0.3f);
    EXPECT_FLOAT_EQ(vfx->getSystem(entity)->getGroup(0)->getAges()[0], 0.1f);
}

TEST_F(ParticleProcessorTest, ConstantSteppingRunsWholeStepsAndCarriesTheRest) {
    const Entity entity = world->spawn();
    vfx->add(entity, makeSystem(32.0f));
    // With a flow of 32, each step of 1/32 s gives one birth. The first frame holds three steps,
    // the next only half of one, and the last completes the fourth.
    ParticleSystemComponentProcessor::useConstantStep(1.0f / 32.0f);
    frame(3.0f / 32.0f);
    EXPECT_EQ(particles(entity), 3u);
    frame(1.0f / 64.0f);
    EXPECT_EQ(particles(entity), 3u);
    frame(1.0f / 64.0f);
    EXPECT_EQ(particles(entity), 4u);
    // A new world's processor resets the kit to real stepping.
    World other(builtins);
    // The step mode is static and shared by all systems, so a mode set by one test is undone when
    // the next world is built.
    EXPECT_EQ(SPK::System::getStepMode(), SPK::STEP_MODE_REAL);
    EXPECT_TRUE(SPK::System::isClampStepEnabled());
    EXPECT_FLOAT_EQ(SPK::System::getClampStep(), 0.1f);
    ParticleSystemComponentProcessor::useConstantStep(0.5f);
    EXPECT_EQ(SPK::System::getStepMode(), SPK::STEP_MODE_CONSTANT);
    ParticleSystemComponentProcessor::useRealStep();
    EXPECT_EQ(SPK::System::getStepMode(), SPK::STEP_MODE_REAL);
}

TEST_F(ParticleProcessorTest, WorldTransformedParticlesStayWhereTheyWereBorn) {
    auto& graph = world->sceneGraph<SceneGraphComponentProcessor>();
    const Entity trail = world->spawn();
    const Entity carried = world->spawn();
    graph.setPosition(trail, glm::vec3(5, 0, 0));
    graph.setPosition(carried, glm::vec3(5, 0, 0));
    vfx->add(trail, makeSystem(-1.0f, 1));
    auto local = makeSystem(-1.0f, 1);
    // Particles of this system stay in the entity's space instead of being placed in the world at
    // birth.
    local->setWorldTransformed(false);
    vfx->add(carried, local);
    EXPECT_TRUE(vfx->isWorldTransformed(trail));
    EXPECT_FALSE(vfx->isWorldTransformed(carried));
    // The single particle of each system is born while both entities are at x = 5; the move to 10
    // comes afterwards.
    frame(0.05f);
    graph.setPosition(trail, glm::vec3(10, 0, 0));
    graph.setPosition(carried, glm::vec3(10, 0, 0));
    frame(0.05f);
    EXPECT_EQ(vfx->getSystem(trail)->getGroup(0)->getPositions()[0], SPK::Vector3D(5, 0, 0));
    // Stored relative to the entity, so the move shows only in the draw matrix below.
    EXPECT_EQ(vfx->getSystem(carried)->getGroup(0)->getPositions()[0], SPK::Vector3D(0, 0, 0));

    // The carried system is drawn with the entity's matrix, the trail with none.
    env.render->drawWorld(*world);
    ASSERT_EQ(env.backend->draws.size(), 2u);
    EXPECT_EQ(env.backend->draws[0].world, glm::mat4(1.0f));
    EXPECT_EQ(env.backend->draws[1].world, glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0)));
}

TEST_F(ParticleProcessorTest, SortingSystemsGetTheCameraInTheirOwnSpace) {
    auto& graph = world->sceneGraph<SceneGraphComponentProcessor>();
    const Entity inWorld = world->spawn();
    const Entity inLocal = world->spawn();
    graph.setPosition(inLocal, glm::vec3(5, 0, 0));
    auto a = makeSystem(1.0f);
    // Only sorting needs the camera position, so it is passed on just to systems with a sorting
    // group.
    a->getGroup(0)->enableSorting(true);
    auto b = makeSystem(1.0f);
    b->getGroup(0)->enableSorting(true);
    b->setWorldTransformed(false);
    auto c = makeSystem(1.0f);  // no sorting: left alone
    // A marker value that must survive the frame untouched.
    c->setCameraPosition(SPK::Vector3D(7, 7, 7));
    const Entity unsorted = world->spawn();
    vfx->add(inWorld, a);
    vfx->add(inLocal, b);
    vfx->add(unsorted, c);
    frame(0.1f);
    EXPECT_EQ(a->getCameraPosition(), SPK::Vector3D(0, 0, 10));
    // The camera at (0, 0, 10) seen from an entity at (5, 0, 0).
    EXPECT_EQ(b->getCameraPosition(), SPK::Vector3D(-5, 0, 10));
    EXPECT_EQ(c->getCameraPosition(), SPK::Vector3D(7, 7, 7));
}

TEST_F(ParticleProcessorTest, PausedSystemsFreezeAndInvisibleOnesAreSteppedButNotDrawn) {
    const Entity paused = world->spawn();
    const Entity hidden = world->spawn();
    const Entity shown = world->spawn();
    for (Entity e : {paused, hidden, shown}) vfx->add(e, makeSystem(-1.0f, 3));
    // Paused before its first step, so it never emits and its count stays 0.
    vfx->pause(paused, true);
    vfx->setVisible(hidden, false);
    vfx->stop(shown);  // does nothing
    frame(0.1f);
    EXPECT_EQ(particles(paused), 0u);
    EXPECT_EQ(particles(hidden), 3u);
    EXPECT_EQ(particles(shown), 3u);
    EXPECT_FALSE(vfx->isPlaying(paused));
    EXPECT_TRUE(vfx->isPlaying(shown));
    // An entity without a system and a default Entity both answer false instead of failing.
    EXPECT_FALSE(vfx->isPlaying(world->spawn()));
    EXPECT_FALSE(vfx->isPlaying(Entity()));
    env.render->drawWorld(*world);
    ASSERT_EQ(env.backend->draws.size(), 1u);
    // Three particles as quads of 6 indices; the hidden system adds no draw although it also has
    // three.
    EXPECT_EQ(env.backend->draws[0].count, 18u);
    // The index buffer belongs to the processor, not to the system being drawn.
    EXPECT_EQ(env.backend->draws[0].indexBuffer, vfx->indexBuffer().getHandle());
}

TEST_F(ParticleProcessorTest, EntitiesGetIndependentCopiesOfALoadedEffect) {
    env.files->write("data/vfx/puff.vfx", R"({"systemLifeTime": 4, "worldTransformed": false, "groups": [{
        "Emitters": [{"type": "Static", "Zone": {"type": "Point"}, "flow": 10}], "Renderer": {}}]})");
    ASSERT_TRUE(env.load({"data/vfx/puff.vfx"}));
    // getResource returns an untyped pointer, so the cast must name exactly the type stored for
    // .vfx files.
    const auto& effect = *static_cast<const SPK::Ref<SPK::System>*>(env.resources.getResource(Id("data/vfx/puff.vfx")));
    const Entity first = world->spawn();
    const Entity second = world->spawn();
    vfx->addWithResource(first, Id("data/vfx/puff.vfx"));
    vfx->addWithResource(second, Id("data/vfx/puff.vfx"));
    ASSERT_TRUE(vfx->has(first));
    EXPECT_FLOAT_EQ(vfx->getSystemLifeTime(first), 4.0f);
    EXPECT_FALSE(vfx->isWorldTransformed(first));
    // The copy goes deep: system, group and renderer all differ from the loaded ones, so one
    // entity's changes cannot reach another.
    EXPECT_NE(vfx->getSystem(first), effect);
    EXPECT_NE(vfx->getSystem(first)->getGroup(0), effect->getGroup(0));
    EXPECT_NE(vfx->getSystem(first)->getGroup(0)->getRenderer(), effect->getGroup(0)->getRenderer());
    vfx->pause(second, true);
    frame(0.1f);
    frame(0.1f);
    // A flow of 10 over two frames of 0.1 s gives two births.
    EXPECT_EQ(particles(first), 2u);
    EXPECT_EQ(particles(second), 0u);
    // The loaded effect serves only as a template and is never stepped itself.
    EXPECT_EQ(effect->getNbParticles(), 0u);
    vfx->getSystem(first)->getGroup(0)->getEmitter(0)->setFlow(0.0f);
    EXPECT_EQ(effect->getGroup(0)->getEmitter(0)->getFlow(), 10.0f);

    // An effect that is not loaded adds nothing.
    const Entity third = world->spawn();
    vfx->addWithResource(third, Id("data/vfx/missing.vfx"));
    EXPECT_FALSE(vfx->has(third));

    // Removing the component releases the entity's system.
    std::weak_ptr<SPK::System> copy = vfx->getSystem(first);
    vfx->remove(first);
    EXPECT_FALSE(vfx->has(first));
    // The weak pointer does not keep the system alive, so its expiry shows that nothing else still
    // held the copy.
    EXPECT_TRUE(copy.expired());
}

TEST_F(ParticleProcessorTest, TheVfxComponentLoaderAddsTheEffect) {
    env.files->write("data/vfx/glow.vfx", R"({"groups": [{"name": "glow"}]})");
    ASSERT_TRUE(env.load({"data/vfx/glow.vfx"}));
    const Entity entity =
        world->spawnFromJson(test::parse(R"({"components": [{"type": "vfx", "data": {"path": "data/vfx/glow.vfx"}}]})"));
    ASSERT_TRUE(vfx->has(entity));
    EXPECT_EQ(vfx->getSystem(entity)->getGroup(0)->getName(), "glow");
    // A missing path and one that is not a string both leave the entity without the component.
    const Entity without = world->spawnFromJson(test::parse(R"({"components": [{"type": "vfx", "data": {}}]})"));
    EXPECT_FALSE(vfx->has(without));
    const Entity bad = world->spawnFromJson(test::parse(R"({"components": [{"type": "vfx", "data": {"path": 3}}]})"));
    EXPECT_FALSE(vfx->has(bad));
    world->destroy(entity);
    // Destroying the entity drops its system at once, with no update in between.
    EXPECT_FALSE(vfx->has(entity));
}

TEST_F(ParticleProcessorTest, LifeTimeAndFlagsCanBeChangedPerEntity) {
    const Entity entity = world->spawn();
    vfx->add(entity, makeSystem(1.0f));
    // A null system is ignored, so the store still holds one entry.
    vfx->add(world->spawn(), nullptr);
    EXPECT_EQ(vfx->store().size(), 1u);
    // Systems start with -1, meaning no limit.
    EXPECT_FLOAT_EQ(vfx->getSystemLifeTime(entity), -1.0f);
    vfx->setSystemLifeTime(entity, 0.15f);
    vfx->setWorldTransformed(entity, false);
    EXPECT_FALSE(vfx->isWorldTransformed(entity));
    // 0.1 s is within the new limit of 0.15 s; the next frame reaches 0.2 s and pauses the system.
    frame(0.1f);
    EXPECT_TRUE(vfx->isPlaying(entity));
    frame(0.1f);
    EXPECT_FALSE(vfx->isPlaying(entity));
}

}  // namespace
}  // namespace grelt
