/*
 * Sends explosion requests to a LevelExplosionManager that belongs to a real
 * LevelVisualEnvironment and reads the results back from the world: the effect's group name, its
 * place and scale, the sounds played and the health lost. The base fixture loads a chosen list of
 * effect files, then builds the environment over the harness's world. The derived fixtures differ
 * only in that list, so the same request can meet one, two or no loaded explosion effects.
 */
#include "game/visuals/LevelExplosionManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "SPK/Group.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/visuals/LevelVisualEnvironment.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace {

using grelt::Entity;

constexpr const char* kExpl01 = "data/vfx/explosions/expl_01.vfx";
constexpr const char* kExpl05 = "data/vfx/explosions/expl_05.vfx";

class ExplosionTest : public ::testing::Test {
protected:
    // Static because it runs in the constructor's initializer list, before the members exist. The
    // glow is added to whatever list is given, yet it must not show up among the known effects:
    // with an empty list knownEffects() is still expected to be empty.
    static test::GameplayHarness::Options makeOptions(std::vector<std::string> effects) {
        test::GameplayHarness::Options options;
        options.resources = std::move(effects);
        options.resources.emplace_back(LevelExplosionManager::kGlowEffect);
        return options;
    }

    explicit ExplosionTest(std::vector<std::string> effects = {kExpl05})
        : harness(makeOptions(std::move(effects))),
          environment(std::make_unique<LevelVisualEnvironment>(harness.world(), ScriptValue())) {}

    // The environment owns the manager, so the reference is good only while the environment lives.
    LevelExplosionManager& explosions() { return environment->levelExplosions(); }

    // The first group's name of the entity's effect; empty without one.
    std::string effectOf(Entity entity) const {
        const SPK::Ref<SPK::System> system = harness.world().vfx().getSystem(entity);
        return system && system->getNbGroups() > 0 ? system->getGroup(0)->getName() : std::string();
    }
    // Sums over all the explosion sounds, so a test need not know which of them was picked.
    int explosionSounds() const {
        int count = 0;
        for (const char* sound : LevelExplosionManager::kExplosionSounds) count += harness.soundCount(sound);
        return count;
    }
    // The tags go into the JSON as they are, so callers pass them with their quotes: R"("T", "U")"
    // gives the list ["T", "U"], and the default gives an empty one. With 100 hp, a damage of 10
    // reads as a drop of 0.1 in health().
    Entity target(const glm::vec3& at, const char* tags = "") {
        return harness.spawn(std::string(R"({"components": [{"type": "tags", "data": {"tags": [)") + tags +
                                 R"(]}}, {"type": "health", "data": {"hp": 100}}]})",
                             at);
    }
    float health(Entity entity) const { return harness.processor<HealthComponentProcessor>().getHealthPercent(entity); }

    test::GameplayHarness harness;
    std::unique_ptr<LevelVisualEnvironment> environment;
};

TEST_F(ExplosionTest, ADefaultRequestShowsALoadedEffectAtTheOriginWithOneSound) {
    // Tagged and half a unit from the blast, so any damage in a default request would have a
    // chance to show.
    const Entity bystander = target({0.5f, 0.0f, 0.0f}, R"("T")");
    ASSERT_EQ(explosions().knownEffects(), (std::vector<grelt::Id>{grelt::Id(kExpl05)}));
    const Entity shown = explosions().makeExplosion(ExplosionBuilder());
    EXPECT_EQ(effectOf(shown), "expl_05_fire");
    EXPECT_EQ(harness.position(shown), glm::vec3(0.0f));
    EXPECT_EQ(harness.world().sceneGraph().getLocalScale(shown), glm::vec3(1.0f));
    EXPECT_EQ(explosionSounds(), 1);
    EXPECT_EQ(environment->getTransientEffects(), std::vector<Entity>{shown}) << "no glow";
    EXPECT_FLOAT_EQ(health(bystander), 1.0f);

    ExplosionBuilder quiet;
    explosions().makeExplosion(quiet.setNoSound().setScale(3.0f).setPosition({1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(explosionSounds(), 1);
    EXPECT_EQ(environment->getTransientEffects().size(), 2u);
}

class TwoEffectsTest : public ExplosionTest {
protected:
    TwoEffectsTest() : ExplosionTest({kExpl01, kExpl05}) {}
};

TEST_F(TwoEffectsTest, AnEffectTheLevelHasNotLoadedIsReplacedByALoadedOne) {
    ExplosionBuilder request;
    // Repeated because a random pick could hit the right effect by luck; with two effects and even
    // odds, ten hits in a row would come about once in 1024 runs.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(effectOf(explosions().makeExplosion(request.setVfxID(kExpl05))), "expl_05_fire");
    }
    std::vector<std::string> shown;
    for (int i = 0; i < 20; ++i) {
        shown.push_back(effectOf(explosions().makeExplosion(request.setVfxID("data/vfx/explosions/nothing.vfx"))));
        EXPECT_TRUE(shown.back() == "expl_01_fire" || shown.back() == "expl_05_fire") << shown.back();
    }
    EXPECT_NE(std::count(shown.begin(), shown.end(), "expl_01_fire"), 0);
    EXPECT_NE(std::count(shown.begin(), shown.end(), "expl_05_fire"), 0);
}

TEST_F(ExplosionTest, DamageGoesToTheListedEntitiesOrToTaggedOnesStrictlyInsideTheRadius) {
    // Far outside the radius and without a tag, so only the entity list can reach it.
    const Entity listed = target({500.0f, 0.0f, 0.0f});
    const Entity inside = target({9.5f, 0.0f, 0.0f}, R"("T")");
    const Entity onTheEdge = target({10.0f, 0.0f, 0.0f}, R"("T")");
    const Entity twoTags = target({0.0f, 3.0f, 0.0f}, R"("T", "U")");
    const Entity untagged = target({1.0f, 0.0f, 0.0f});

    ExplosionBuilder request;
    request.entities = {listed};
    request.tags = {grelt::Id("T")};
    request.damageRadius = 10.0f;
    request.damage = 10.0f;
    explosions().makeExplosion(request);
    EXPECT_FLOAT_EQ(health(listed), 0.9f) << "listed entities win over tags";
    EXPECT_FLOAT_EQ(health(inside), 1.0f);

    // With the list empty the tags decide. The entity with both tags is hit once for T and once
    // for U: 100 - 10 - 10 leaves 80, hence 0.8, while the one with a single tag drops to 0.9.
    request.entities.clear();
    request.tags = {grelt::Id("T"), grelt::Id("U")};
    explosions().makeExplosion(request);
    EXPECT_FLOAT_EQ(health(inside), 0.9f);
    EXPECT_FLOAT_EQ(health(onTheEdge), 1.0f) << "exactly at the radius is outside";
    EXPECT_FLOAT_EQ(health(twoTags), 0.8f) << "each listed tag counts";
    EXPECT_FLOAT_EQ(health(untagged), 1.0f);

    request.damageRadius = 0.0f;
    explosions().makeExplosion(request);
    EXPECT_FLOAT_EQ(health(inside), 0.9f) << "radius 0 hurts nobody";
}

TEST_F(ExplosionTest, AGlowAddsAHundredfoldFlashWhereTheExplosionIs) {
    ExplosionBuilder request;
    const Entity shown = explosions().makeExplosion(request.setPosition({4.0f, 5.0f, 6.0f}).setWithGlow());
    const std::vector<Entity> effects = environment->getTransientEffects();
    ASSERT_EQ(effects.size(), 2u);
    // The explosion comes first in the list and its glow second; the glow's scale is 100 although
    // the request kept the default scale.
    EXPECT_EQ(effects[0], shown);
    EXPECT_EQ(effectOf(effects[1]), "expl_glow");
    EXPECT_EQ(harness.position(effects[1]), glm::vec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(harness.world().sceneGraph().getLocalScale(effects[1]), glm::vec3(100.0f));
}

class NoEffectsTest : public ExplosionTest {
protected:
    NoEffectsTest() : ExplosionTest({}) {}
};

TEST_F(NoEffectsTest, WithoutALoadedEffectDamageAndSoundStillHappen) {
    const Entity hurt = target({0.0f, 0.0f, 0.0f});
    ExplosionBuilder request;
    request.entities = {hurt};
    request.damage = 25.0f;
    // The request still yields a live entity, only without a particle system, and the
    // environment's next update removes it.
    const Entity shown = explosions().makeExplosion(request);
    EXPECT_TRUE(explosions().knownEffects().empty());
    EXPECT_FALSE(harness.world().vfx().has(shown));
    EXPECT_FLOAT_EQ(health(hurt), 0.75f);
    EXPECT_EQ(explosionSounds(), 1);
    environment->update(harness.frameSeconds());
    EXPECT_FALSE(harness.world().alive(shown)) << "an effect without particles goes at the next update";
}

} // namespace
} // namespace zorva
