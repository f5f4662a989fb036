/*
 * Exercises whole systems: how requested time becomes steps, how deep copies relate to their
 * source, how seeds determine a run, and when renderers and their buffers are used. makeEffect()
 * supplies a two-group effect for the copy, seed and render tests; OneGroup supplies simpler
 * cases. The step mode and clamp are shared by all systems, so tests that depend on them hold a
 * StepSettingsGuard while they update. Effects are then read from the groups, from StepCounter or
 * from the counters in the test renderers.
 */
#include "SparkTestSupport.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

using namespace SPK;
using spktest::LogCapture;
using spktest::OneGroup;
using spktest::StepCounter;
using spktest::StepSettingsGuard;
using spktest::TestRenderer;

namespace {

TEST(System, SteppingModes) {
    struct Case {
        const char* name;
        std::function<void()> configure;
        std::vector<float> requests;
        int steps;
        float total;
        float carried;
    };
    // With a constant step, a clamped request of 1 becomes 0.1, which holds three steps of 1/32
    // and carries 0.00625. When the step cap is hit, the remaining time is dropped, so nothing is
    // carried. The adaptive gathering case waits at 1/32 + 1/64 = 3/64, below the minimum of 4/64,
    // then runs one step of 5/64.
    const std::vector<Case> cases = {
        {"real", [] {}, {0.05f, 0.3f}, 2, 0.35f, 0.0f},
        {"real clamped to 0.1", [] { System::setClampStep(true, 0.1f); }, {0.3f, 0.05f}, 2, 0.15f, 0.0f},
        {"constant 1/32 runs three steps for 3/32", [] { System::useConstantStep(1.0f / 32); }, {3.0f / 32}, 3,
         3.0f / 32, 0.0f},
        {"constant carries a short request", [] { System::useConstantStep(1.0f / 32); }, {1.0f / 64}, 0, 0.0f,
         1.0f / 64},
        {"constant uses the carry later", [] { System::useConstantStep(1.0f / 32); }, {1.0f / 64, 1.0f / 64}, 1,
         1.0f / 32, 0.0f},
        {"constant after clamping", [] { System::useConstantStep(1.0f / 32); System::setClampStep(true, 0.1f); },
         {1.0f}, 3, 3.0f / 32, 0.1f - 3.0f / 32},
        {"constant caps the step count", [] { System::useConstantStep(1.0f / 1024); }, {100.0f},
         System::MAX_STEPS_PER_UPDATE, System::MAX_STEPS_PER_UPDATE / 1024.0f, 0.0f},
        {"adaptive splits long requests", [] { System::useAdaptiveStep(1.0f / 64, 1.0f / 16); }, {0.25f}, 4, 0.25f,
         0.0f},
        {"adaptive gathers short ones", [] { System::useAdaptiveStep(1.0f / 16, 1.0f / 4); },
         {1.0f / 32, 1.0f / 64, 1.0f / 32}, 1, 5.0f / 64, 0.0f},
        {"negative and NaN requests count as zero", [] { System::useConstantStep(1.0f / 32); },
         {-1.0f, std::nanf("")}, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The guard comes before configure() because its constructor resets the mode. It is
        // destroyed at the end of each pass, so one case cannot affect the next.
        StepSettingsGuard guard;
        c.configure();
        auto system = System::create();
        auto group = Group::create(1);
        // The group has no emitter and stays empty; the counter relies on being called once per
        // step even so.
        auto counter = std::make_shared<StepCounter>();
        group->addModifier(counter);
        system->addGroup(group);
        for (float dt : c.requests) system->updateParticles(dt);
        EXPECT_EQ(counter->steps, c.steps);
        EXPECT_NEAR(counter->total, c.total, 1e-5f);
        EXPECT_NEAR(system->getCarriedTime(), c.carried, 1e-3f);
    }
}

TEST(System, StepSettingsRejectBadValues) {
    StepSettingsGuard guard;
    LogCapture log;
    System::useConstantStep(0.0f);
    // The minimum of 0.5 is above the maximum of 0.1. Both bad calls must leave the real-step mode
    // that the guard selected.
    System::useAdaptiveStep(0.5f, 0.1f);
    EXPECT_EQ(System::getStepMode(), STEP_MODE_REAL);
    EXPECT_EQ(log.messages.size(), 2u);
    EXPECT_EQ(log.messages[0], "System::useConstantStep(float) - the step must be positive - the step mode is unchanged");
}

TEST(System, EngineSettingsDefaultsAndCopies) {
    auto system = System::create();
    EXPECT_TRUE(system->isWorldTransformed());
    EXPECT_EQ(system->getLifeTime(), -1.0f);
    system->setWorldTransformed(false);
    system->setLifeTime(2.5f);
    auto copy = SPK::copy(system);
    EXPECT_FALSE(copy->isWorldTransformed());
    EXPECT_EQ(copy->getLifeTime(), 2.5f);
}

// A two-group effect whose groups share one zone and one renderer.
Ref<System> makeEffect(const Ref<TestRenderer>& renderer) {
    auto system = System::create();
    system->setSeed(99);
    // Created outside the loop so that both emitters hold the same zone. The deep copy test relies
    // on this sharing.
    auto zone = Sphere::create(Vector3D(0), 1.0f);
    zone->setName("shared zone");
    for (int g = 0; g < 2; ++g) {
        auto group = Group::create(100);
        group->setName(g == 0 ? "sparks" : "smoke");
        group->setLifeTime(1.0f, 2.0f);
        // The flow of 20 per second gives about 5 particles in a 0.25 update, so one step is
        // enough for positions to compare.
        group->addEmitter(RandomEmitter::create(zone, true, -1, 20.0f, 1.0f, 2.0f));
        group->setColorInterpolator(SimpleInterpolator<Color>::create(Color(255, 255, 255, 255), Color(0, 0, 0, 0)));
        group->addModifier(Gravity::create(Vector3D(0, -1, 0)));
        group->setRenderer(renderer);
        system->addGroup(group);
    }
    return system;
}

TEST(System, DeepCopyIsIndependentOfItsSource) {
    StepSettingsGuard guard;
    auto renderer = std::make_shared<TestRenderer>();
    auto source = makeEffect(renderer);
    source->updateParticles(0.25f);
    // A copy by value, taken before anything else runs, so it can show later whether the source
    // was disturbed.
    const std::vector<Vector3D> sourcePositions = source->getGroup(0)->getPositions();

    auto copy = SPK::copy(source);
    ASSERT_EQ(copy->getNbGroups(), 2u);
    EXPECT_NE(copy->getGroup(0), source->getGroup(0));
    EXPECT_EQ(copy->getGroup(0)->getPositions(), sourcePositions); // particles come along
    EXPECT_EQ(copy->getGroup(0)->getName(), "sparks");

    // Shared inside the source stays shared inside the copy, and nothing is shared across.
    const auto& e0 = copy->getGroup(0)->getEmitter(0);
    const auto& e1 = copy->getGroup(1)->getEmitter(0);
    EXPECT_EQ(e0->getZone(), e1->getZone());
    EXPECT_NE(e0->getZone(), source->getGroup(0)->getEmitter(0)->getZone());
    EXPECT_NE(e0, source->getGroup(0)->getEmitter(0));
    auto copiedRenderer = std::dynamic_pointer_cast<TestRenderer>(copy->getGroup(0)->getRenderer());
    ASSERT_TRUE(copiedRenderer);
    // TestRenderer::clone() records its origin, which proves that the renderer was cloned and not
    // shared.
    EXPECT_EQ(copiedRenderer->clonedFrom, renderer.get());
    // Both groups must get the same clone; cloning once per group would split what the source
    // shares.
    EXPECT_EQ(copy->getGroup(1)->getRenderer(), copiedRenderer);
    EXPECT_EQ(copy->findByName("shared zone"), e0->getZone().get());

    // Running and changing the copy leaves the source alone.
    e0->setFlow(0.0f);
    std::static_pointer_cast<Sphere>(e0->getZone())->setRadius(5.0f);
    // The copy runs for 2 seconds with its emitter stopped and its zone enlarged, so state still
    // shared with the source would show up in the checks below.
    for (int i = 0; i < 8; ++i) copy->updateParticles(0.25f);
    EXPECT_EQ(source->getGroup(0)->getEmitter(0)->getFlow(), 20.0f);
    EXPECT_EQ(std::static_pointer_cast<Sphere>(source->getGroup(0)->getEmitter(0)->getZone())->getRadius(), 1.0f);
    EXPECT_EQ(source->getGroup(0)->getPositions(), sourcePositions);
    EXPECT_EQ(copy->getGroup(0)->getSystem(), copy.get());
}

TEST(System, RendererWithoutCloneIsSharedByCopies) {
    auto renderer = std::make_shared<TestRenderer>(false);
    // This renderer's clone() returns null, and the copy then falls back to the source's own
    // renderer.
    auto source = makeEffect(renderer);
    auto copy = SPK::copy(source);
    EXPECT_EQ(copy->getGroup(0)->getRenderer(), renderer);
}

TEST(System, CopiesAreSeededFromTheKitSequence) {
    StepSettingsGuard guard;
    auto run = [] {
        // Resetting the global seed restarts the sequence from which the copies take their seeds.
        // The source has its own fixed seed of 99; if copies inherited it, a and b would be
        // identical.
        SPK::setGlobalSeed(5);
        auto source = makeEffect(std::make_shared<TestRenderer>());
        auto a = SPK::copy(source);
        auto b = SPK::copy(source);
        a->updateParticles(0.25f);
        b->updateParticles(0.25f);
        return std::make_pair(a->getGroup(0)->getPositions(), b->getGroup(0)->getPositions());
    };
    const auto first = run();
    const auto second = run();
    EXPECT_EQ(first, second);               // deterministic for a given global seed
    EXPECT_NE(first.first, first.second);   // two copies do not repeat each other
}

TEST(System, SameSeedSameRun) {
    StepSettingsGuard guard;
    auto a = makeEffect(std::make_shared<TestRenderer>());
    auto b = makeEffect(std::make_shared<TestRenderer>());
    // Both seeds are set before the first update, since particles born earlier would come from the
    // previous seed.
    a->setSeed(42);
    b->setSeed(42);
    for (int i = 0; i < 10; ++i) {
        a->updateParticles(0.0625f);
        b->updateParticles(0.0625f);
    }
    EXPECT_EQ(a->getGroup(1)->getPositions(), b->getGroup(1)->getPositions());
    EXPECT_EQ(a->getGroup(1)->getColors(), b->getGroup(1)->getColors());
}

TEST(System, ParticlesStayWhereTheyWereBornWhenTheSystemMoves) {
    StepSettingsGuard guard;
    OneGroup fx(StaticEmitter::create(Point::create(), true, -1, 4.0f));
    fx.system->setTransform(glm::translate(glm::mat4(1.0f), Vector3D(5, 0, 0)));
    // A flow of 4 over 0.25 releases one particle per update, so each particle belongs to one of
    // the two transforms.
    fx.system->updateParticles(0.25f);
    fx.system->setTransform(glm::translate(glm::mat4(1.0f), Vector3D(0, 7, 0)));
    fx.system->updateParticles(0.25f);
    ASSERT_EQ(fx.group->getNbParticles(), 2u);
    EXPECT_EQ(fx.group->getPositions()[0], Vector3D(5, 0, 0));
    EXPECT_EQ(fx.group->getPositions()[1], Vector3D(0, 7, 0));
}

TEST(System, RenderCallsActiveRenderersAndAttachesBuffersOnce) {
    StepSettingsGuard guard;
    auto renderer = std::make_shared<TestRenderer>();
    auto system = makeEffect(renderer);
    auto bare = Group::create(10);
    system->addGroup(bare); // no renderer: simulated, never drawn
    system->updateParticles(0.25f);
    system->renderParticles();
    system->renderParticles();
    EXPECT_EQ(renderer->attaches, 2); // one buffer per group
    // Two groups with a renderer, drawn in two calls, give 4 renders. The bare group adds nothing.
    EXPECT_EQ(renderer->renders, 4);
    auto* buffer = dynamic_cast<spktest::TestBuffer*>(system->getGroup(1)->getRenderBuffer());
    // The test stops here on null because the buffer is dereferenced next.
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->capacity, 100u);
    // Groups are drawn in the order they were added, so the last buffer and count seen by the
    // shared renderer belong to group 1.
    EXPECT_EQ(renderer->lastBuffer, buffer);
    EXPECT_EQ(renderer->lastCount, system->getGroup(1)->getNbParticles());

    renderer->setActive(false);
    system->renderParticles();
    EXPECT_EQ(renderer->renders, 4);

    // A new renderer gets its own buffer.
    auto other = std::make_shared<TestRenderer>();
    system->getGroup(0)->setRenderer(other);
    // Changing the renderer drops the old buffer at once; the new one is attached only at the next
    // render.
    EXPECT_EQ(system->getGroup(0)->getRenderBuffer(), nullptr);
    system->renderParticles();
    EXPECT_EQ(other->attaches, 1);
    EXPECT_EQ(other->renders, 1);
}

// Draws without a render buffer of its own.
class BufferlessRenderer : public Renderer {
public:
    std::unique_ptr<RenderBuffer> attachRenderBuffer(const Group&) const override {
        ++attaches;
        // A valid answer: render() is then called with a null buffer.
        return nullptr;
    }
    void render(const Group&, const DataSet*, RenderBuffer* buffer) override {
        ++renders;
        // Stays set once a buffer has been seen, so one check after several renders covers them
        // all.
        sawBuffer |= buffer != nullptr;
    }
    void computeAABB(Vector3D&, Vector3D&, const Group&, const DataSet*) const override {}
    Ref<Renderer> clone() const override { return nullptr; }
    mutable int attaches = 0;
    int renders = 0;
    bool sawBuffer = false;
};

TEST(Renderer, BaseSettings) {
    BufferlessRenderer r;
    EXPECT_TRUE(r.isActive());
    EXPECT_TRUE(r.isRenderingOptionEnabled(RENDERING_OPTION_DEPTH_WRITE));
    EXPECT_FALSE(r.isRenderingOptionEnabled(RENDERING_OPTION_ALPHA_TEST));
    r.enableRenderingOption(RENDERING_OPTION_DEPTH_WRITE, false);
    EXPECT_FALSE(r.isRenderingOptionEnabled(RENDERING_OPTION_DEPTH_WRITE));
    EXPECT_EQ(r.getAlphaTestThreshold(), 1.0f);
    EXPECT_EQ(r.getBlendMode(), BLEND_MODE_NONE);
    r.setBlendMode(2);
    EXPECT_EQ(r.getBlendMode(), BLEND_MODE_ADD);
    // 7 is not accepted as a blend mode, and the previous mode stays in force.
    r.setBlendMode(7);
    EXPECT_EQ(r.getBlendMode(), BLEND_MODE_ADD);
}

TEST(System, RendererWithoutBufferIsAskedOnce) {
    auto renderer = std::make_shared<BufferlessRenderer>();
    auto system = System::create();
    auto group = Group::create(10);
    group->setRenderer(renderer);
    system->addGroup(group);
    for (int i = 0; i < 3; ++i) system->renderParticles();
    // The null answer has to be remembered. Testing only for a missing buffer would ask the
    // renderer again on each of the three renders.
    EXPECT_EQ(renderer->attaches, 1);
    EXPECT_EQ(renderer->renders, 3);
    EXPECT_FALSE(renderer->sawBuffer);
}

TEST(System, AliveWhileParticlesOrEmissionRemain) {
    StepSettingsGuard guard;
    auto emitter = StaticEmitter::create(Point::create(), true, 2, -1.0f);
    OneGroup fx(emitter, 10, 0.5f);
    // No particle exists yet, but the emitter still has two to release, and that counts as alive.
    EXPECT_TRUE(fx.system->isAlive());
    EXPECT_TRUE(fx.system->updateParticles(0.25f));
    EXPECT_TRUE(fx.system->updateParticles(0.25f));
    // The particles are born at age 0 in the first update, reach 0.25 in the second and their
    // lifetime of 0.5 in the third. With the emitter used up as well, the system reports its end.
    EXPECT_FALSE(fx.system->updateParticles(0.25f));
}

TEST(System, InactiveSystemFreezes) {
    StepSettingsGuard guard;
    OneGroup fx(StaticEmitter::create(Point::create(), true, -1, 4.0f));
    fx.system->updateParticles(0.5f);
    fx.system->setActive(false);
    fx.system->updateParticles(0.5f);
    // The first update released 4 * 0.5 = 2 particles. An active system would have released two
    // more and aged the first ones to 0.5.
    EXPECT_EQ(fx.group->getNbParticles(), 2u);
    EXPECT_FLOAT_EQ(fx.group->getAges()[0], 0.0f);
}

TEST(System, GroupBelongsToOneSystem) {
    LogCapture log;
    auto a = System::create();
    auto b = System::create();
    auto group = Group::create(10);
    a->addGroup(group);
    // The second system must refuse the group with one message and leave its link to the first
    // unchanged.
    b->addGroup(group);
    EXPECT_EQ(b->getNbGroups(), 0u);
    EXPECT_EQ(group->getSystem(), a.get());
    EXPECT_EQ(log.messages.size(), 1u);
    // Drops the only reference to the first system. Its destruction must clear the group's back
    // pointer, which would otherwise dangle, and that also frees the group to join another system.
    a.reset();
    EXPECT_EQ(group->getSystem(), nullptr); // a group kept by the caller outlives its system safely
    b->addGroup(group);
    EXPECT_EQ(b->getNbGroups(), 1u);
}

TEST(System, BoundingBoxComesFromRenderersOrPositions) {
    StepSettingsGuard guard;
    auto renderer = std::make_shared<TestRenderer>();
    OneGroup fx(StaticEmitter::create(Box::create(Vector3D(0), Vector3D(2.0f)), true, 30, -1.0f));
    fx.system->enableAABBComputation(true);
    fx.system->updateParticles(0.1f);
    // Without a renderer the box comes from the positions, which lie in a zone 2 wide centred on
    // the origin, so x stays within -1 and 1.
    EXPECT_GE(fx.system->getAABBMin().x, -1.0f);
    EXPECT_LE(fx.system->getAABBMax().x, 1.0f);
    EXPECT_LT(fx.system->getAABBMin().x, fx.system->getAABBMax().x);
    fx.group->setRenderer(renderer);
    // The box is computed during an update, so the new renderer counts only after this one.
    fx.system->updateParticles(0.1f);
    EXPECT_EQ(fx.system->getAABBMin(), Vector3D(-1.0f));
    // TestRenderer reports the particle count as its maximum. A value of 30 lies far outside the
    // zone, so it cannot have come from the positions.
    EXPECT_EQ(fx.system->getAABBMax(), Vector3D(30.0f));
}

} // namespace
