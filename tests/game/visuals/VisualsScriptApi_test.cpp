/*
 * Runs small Squirrel scripts against the explosion and quad functions the game offers them, then
 * inspects the world from C++. The fixture registers the functions once, and a test enters or
 * leaves a level by creating or destroying the environment that the explosion manager belongs to.
 * Scripts leave their results in root table slots whose names begin with g_, and the tests read
 * them back from there. Script errors come back as text, so a refused call can be checked like any
 * other result.
 */
#include "game/visuals/VisualsScriptApi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/controller/EngineController.h"
#include "engine/render/Material.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/script/ScriptManager.h"
#include "engine/world/World.h"
#include "game/database/CatalogScriptApi.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "game/visuals/LevelExplosionManager.h"
#include "game/visuals/LevelVisualEnvironment.h"
#include "game/visuals/QuadBuilders.h"
#include "game/visuals/SunFlare.h"
#include "sqrat.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace {

using grelt::Entity;

// The script in the first test spells this path out again, so the two have to stay the same: the
// file is among the resources only because it is listed through this constant.
constexpr const char* kExpl05 = "data/vfx/explosions/expl_05.vfx";

// A level's world with its environment handed to the visual processor, as
// the level scene does, and the visual script names registered.
class VisualsScriptTest : public ::testing::Test {
protected:
    // Static because it runs in the constructor's initializer list, before the harness it
    // configures exists.
    static test::GameplayHarness::Options makeOptions() {
        test::GameplayHarness::Options options;
        options.resources = {LevelExplosionManager::kExplosionEffects[0], kExpl05, LevelExplosionManager::kGlowEffect,
                             kQuadMesh, SunFlare::kMaterialLib};
        return options;
    }

    VisualsScriptTest() : harness(makeOptions()) {
        Sqrat::Table zorva = zorvaScriptTable(vm());
        registerExplosionClasses(zorva);
        // The world is handed over as a function, so it is looked up when a script makes the call.
        // The lambda holds this fixture, so the registered functions are usable only while the
        // fixture lives.
        registerExplosionManagerFunction(zorva, [this] { return &harness.world(); });
        registerQuadFunction(zorva, [this] { return &harness.world(); });
    }
    // The environment is built on the harness's world, so it has to go first. The member order
    // ensures the same, since members are destroyed in reverse.
    ~VisualsScriptTest() override { leaveLevel(); }

    static HSQUIRRELVM vm() { return grelt::svc().scriptManager().getVM(); }
    void enterLevel() {
        environment = std::make_unique<LevelVisualEnvironment>(harness.world(), ScriptValue());
        // The processor gets a plain pointer; the fixture keeps ownership and decides when the
        // level ends.
        harness.processor<VisualComponentProcessor>().setLevelEnvironment(environment.get());
    }
    void leaveLevel() { environment.reset(); }
    // Runs the script; its error text, empty when it ran.
    std::string run(const std::string& script) {
        grelt::ScriptManager& scripts = grelt::svc().scriptManager();
        return scripts.doString(script, "test") ? std::string() : scripts.getLastError();
    }
    template <class T>
    T global(const char* name) {
        // Reads what a script stored with the <- operator. T has to be the type the script put
        // there.
        return Sqrat::RootTable(vm()).GetSlot(name).Cast<T>();
    }
    int explosionSounds() const {
        int count = 0;
        // Adds up all the explosion sounds, so a test need not know which one was picked. The
        // count is never reset, so later checks in a test include earlier explosions.
        for (const char* sound : LevelExplosionManager::kExplosionSounds) count += harness.soundCount(sound);
        return count;
    }

    test::GameplayHarness harness;
    std::unique_ptr<LevelVisualEnvironment> environment;
};

TEST_F(VisualsScriptTest, ChainedSettersMakeOneRequestAndAFreshOneIsTheDefaultExplosion) {
    enterLevel();
    // The first chain changes the request itself, so its scale of 2 and its silence still hold
    // when the second chain adds a position and an effect. The explosion therefore appears at (1,
    // 2, 3), twice the size and without a sound.
    ASSERT_EQ(run(R"(
        local request = zorva.ExplosionBuilder(7, "ignored");
        g_same <- request.setScale(2).setNoSound() == request;
        g_chained <- zorva.ExplMgr().makeExplosion(request.setPosition(grelt.vec3(1, 2, 3))
                                                          .setVfxID("data/vfx/explosions/expl_05.vfx"));
    )"),
              "");
    EXPECT_TRUE(global<bool>("g_same")) << "the setters answer the builder they were called on";
    const Entity chained = global<Entity>("g_chained");
    ASSERT_TRUE(harness.world().alive(chained));
    EXPECT_EQ(harness.world().sceneGraph().getLocalScale(chained), glm::vec3(2.0f));
    EXPECT_EQ(harness.position(chained), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(explosionSounds(), 0);
    ASSERT_EQ(environment->getTransientEffects().size(), 1u) << "no glow";

    // A builder with no setters called shows the defaults: scale 1, at the origin, with a sound
    // and no glow. The totals go from 0 sounds to 1 and from 1 effect to 2.
    ASSERT_EQ(run("g_fresh <- zorva.ExplMgr().makeExplosion(zorva.ExplosionBuilder());"), "");
    const Entity fresh = global<Entity>("g_fresh");
    ASSERT_TRUE(harness.world().alive(fresh));
    EXPECT_EQ(harness.world().sceneGraph().getLocalScale(fresh), glm::vec3(1.0f));
    EXPECT_EQ(harness.position(fresh), glm::vec3(0.0f));
    EXPECT_EQ(explosionSounds(), 1);
    EXPECT_EQ(environment->getTransientEffects().size(), 2u);

    ASSERT_EQ(run("zorva.ExplMgr().makeExplosion(zorva.ExplosionBuilder().setWithGlow());"), "");
    EXPECT_EQ(environment->getTransientEffects().size(), 4u) << "the explosion and its glow";
}

TEST_F(VisualsScriptTest, OutsideALevelThereIsNoManager) {
    // Taken before the failing call, to show that it is refused before it has spawned anything.
    const std::int32_t before = harness.world().getEntitiesCount();
    ASSERT_EQ(run("g_manager <- zorva.ExplMgr();"), "");
    // The check is made inside the script: it throws if it was given a manager, and run then
    // returns the error text instead of an empty string.
    EXPECT_EQ(run("if (g_manager != null) throw \"a manager outside a level\";"), "");
    const std::string error = run("g_manager.makeExplosion(zorva.ExplosionBuilder());");
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(harness.world().getEntitiesCount(), before);
    EXPECT_EQ(explosionSounds(), 0);
}

TEST_F(VisualsScriptTest, AManagerKeptPastItsLevelIsRefusedWithAScriptError) {
    enterLevel();
    ASSERT_EQ(run("g_kept <- zorva.ExplMgr();"), "");
    leaveLevel();
    // The script still holds the manager although the environment behind it is gone. The call has
    // to end in a script error and must not reach the destroyed object.
    const std::string error = run("g_kept.makeExplosion(zorva.ExplosionBuilder());");
    EXPECT_NE(error.find("has been released"), std::string::npos) << error;
    // The next level's manager is reached afresh.
    enterLevel();
    EXPECT_EQ(run("g_made <- zorva.ExplMgr().makeExplosion(zorva.ExplosionBuilder());"), "");
    EXPECT_TRUE(harness.world().alive(global<Entity>("g_made")));
}

TEST_F(VisualsScriptTest, SetupQuadWithMaterialDressesALiveEntityAndLeavesAGoneOne) {
    const Entity quad = harness.world().spawn();
    const Entity gone = harness.world().spawn();
    // The handle outlives the entity, which is what a script has when it remembers something
    // already destroyed.
    harness.world().destroy(gone);
    Sqrat::RootTable(vm()).SetValue("g_quad", quad);
    Sqrat::RootTable(vm()).SetValue("g_gone", gone);
    // Both calls are in one script, so the empty error text also shows that a gone entity is
    // skipped quietly and does not stop the script.
    ASSERT_EQ(run(R"(
        zorva.SetupQuadWithMaterial(g_quad, "data/materials/sun_flare.mtl", "sun_glow");
        zorva.SetupQuadWithMaterial(g_gone, "data/materials/sun_flare.mtl", "sun_glow");
    )"),
              "");
    // The entity was spawned bare, so this mesh can only come from the call. It is fatal because
    // the material is read from the mesh next.
    ASSERT_TRUE(harness.world().staticMesh().has(quad));
    const grelt::Material* material = harness.world().staticMesh().getMaterial(quad, 0);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getName(), "sun_glow");
    EXPECT_FALSE(harness.world().staticMesh().has(gone));
}

} // namespace
} // namespace zorva
