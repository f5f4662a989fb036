// The sprite, static-mesh and particle members of the script table, run by
// scripts over a world with those processors and checked on the native
// side: each call must change what the processor holds or draws.
#include "engine/script/ScriptApi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SPK/System.h"
#include "engine/particles/ParticleComponents.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/script/ScriptManager.h"
#include "tests/engine/scene/MeshSceneFixture.h"

namespace grelt {
namespace {

// Joins a script VM to the recording mesh scene. Scripts act on the world through the bound table,
// and the tests then inspect the same processors natively, so a binding that merely returns
// plausible values to the script is not enough to pass.
class ScriptComponentsTest : public test::RecordingMeshScene {
protected:
    void SetUp() override {
        RecordingMeshScene::SetUp();
        // Only these particle files are copied from the repository here. The texture and image are
        // written along with the effect, although load() below names just the effect.
        for (const char* path : {"data/vfx/fountain.vfx", "data/textures/spark.texture", "data/textures/spark.png"}) {
            files->write(path, test::readRepoFile(path));
        }
        // Both registrations come before the world is rebuilt and before load(), since the new
        // world is made from builtins and the effect needs its resource holder.
        registerParticleResourceHolders(resources, render);
        registerParticleComponents(builtins, resources, render);
        // The base fixture's world was built before the particle components were registered, so it
        // is torn down and replaced by one that includes them.
        world->destroyWorld();
        world = std::make_unique<World>(builtins);
        ASSERT_TRUE(load({"data/textures/sprite.texture", "data/meshes/crate.mesh", "data/vfx/fountain.vfx"}));

        scripts.createVM();
        // The host gets a function instead of a pointer, so the API asks for the current world
        // when it needs one and does not keep the address of a replaced one.
        registerScriptApi(scripts.getVM(), ScriptApiHost{[this] { return world.get(); }, &scripts});
        // Failures are only queued here, while the script is still running; run() reports them
        // after the script returns, so one failed check does not hide later ones.
        Sqrat::RootTable(scripts.getVM()).Func("check", [this](bool ok, const std::string& text) {
            if (!ok) failures.push_back(text);
        });
    }
    void TearDown() override {
        // The order matters: the world's script references are released while the VM is still
        // open, and the VM closes before the base fixture is torn down. Root slots can hold engine
        // objects, such as the particle system in "held", until then.
        releaseScriptReferences(*world);
        scripts.closeVM();
        RecordingMeshScene::TearDown();
    }

    // Runs the script; the entity it leaves in the root slot "e".
    Entity run(const std::string& script) {
        // The expectation is non-fatal because gtest's fatal assertions need a function returning
        // void. Checks made before a script error are therefore still reported.
        EXPECT_TRUE(scripts.doString(script)) << "does not run:\n" << script;
        for (const std::string& failure : failures) ADD_FAILURE() << failure;
        // Emptied so that the next run() in the same test does not report these again.
        failures.clear();
        // Root slots survive between runs while script locals do not, so later scripts can use e
        // directly but must fetch the world again. A slot that was never set reads as null and
        // gives a default Entity.
        Sqrat::Object e = Sqrat::RootTable(scripts.getVM()).GetSlot("e");
        return e.IsNull() ? Entity() : e.Cast<Entity>();
    }

    Sprite2DComponentProcessor& sprites() { return world->sprite2d<Sprite2DComponentProcessor>(); }
    StaticMeshComponentProcessor& meshes() { return world->staticMesh<StaticMeshComponentProcessor>(); }
    // The world returns built-in processors by slot through a base type, hence the cast. It relies
    // on the particle registration made in SetUp.
    ParticleSystemComponentProcessor& vfx() {
        return *dynamic_cast<ParticleSystemComponentProcessor*>(world->builtin(BuiltinProcessor::ParticleSystem));
    }

    // Base class members are constructed first and destroyed last, so resources outlives the
    // manager that points to it.
    ScriptManager scripts{&resources};
    std::vector<std::string> failures;
};

TEST_F(ScriptComponentsTest, SpriteMembersChangeTheSprite) {
    // Setting the width to 40 keeps the height of 8. With anchor (0, 0) the centre then lies at
    // 100 + 40/2 = 120 and 50 + 8/2 = 54.
    const Entity e = run(R"(
        local w = grelt.world();
        e <- w.spawn();
        w.sceneGraph.setPosition(e, grelt.vec3(100, 50, 0));
        w.sprite2d.add(e, grelt.Id("data/textures/sprite.texture"));
        check(w.sprite2d.has(e), "has after add");
        check(w.sprite2d.getWidth(e) == 16 && w.sprite2d.getHeight(e) == 16, "the texture's size");
        w.sprite2d.setSize(e, grelt.vec2(32, 8));
        w.sprite2d.setWidth(e, 40);
        local size = w.sprite2d.getSize(e);
        check(size.x == 40 && size.y == 8, "setSize then setWidth");
        w.sprite2d.setAnchorPoint(e, grelt.vec2(0, 0));
        local at = w.sprite2d.getScreenPosition(e);
        check(at.x == 120 && at.y == 54, "the anchor moves the quad by half its size");
        w.sprite2d.setZIdx(e, 3);
        w.sprite2d.setRotation(e, 90);
        w.sprite2d.setDiffuseColor(e, grelt.vec4(1, 0.5, 0.25, 1));
    )");
    ASSERT_TRUE(sprites().has(e));
    EXPECT_EQ(sprites().getSize(e), glm::vec2(40, 8));
    EXPECT_EQ(sceneGraph().getLocalPosition(e).z, 3.0f) << "the z index is the node's z";
    RenderQueue& q = collect();
    ASSERT_EQ(q.twoD().size(), 1u);
    const RenderOperation& op = q.twoD()[0];
    // The quarter turn moves the width of 40 onto the negative y axis and the height of 8 onto x,
    // so these two off-diagonal entries show size and rotation together.
    EXPECT_NEAR(op.worldTransform[0][1], -40.0f, 1e-4f) << "a quarter turn";
    EXPECT_NEAR(op.worldTransform[1][0], 8.0f, 1e-4f);
    EXPECT_EQ(op.z, 3.0f);
    ASSERT_FALSE(op.pass->params().empty());
    // Index 1 is the green component. The script passes 1, 0.5 and 0.25 for the first three, so
    // swapped components would show.
    EXPECT_EQ(op.pass->params()[0].value.floats[1], 0.5f) << "material_diffuse is the script's colour";

    run("grelt.world().sprite2d.setVisible(e, false);");
    EXPECT_FALSE(sprites().isVisible(e));
    EXPECT_TRUE(collect().twoD().empty());
    // This runs on a sprite that is already hidden, so removal is checked through has() and not
    // through the draw count.
    run("grelt.world().sprite2d.remove(e); check(!grelt.world().sprite2d.has(e), \"has after remove\");");
    EXPECT_FALSE(sprites().has(e));
    EXPECT_TRUE(world->alive(e)) << "only the sprite goes";
}

TEST_F(ScriptComponentsTest, StaticMeshMembersChangeWhatIsDrawn) {
    // Behind the default camera at the origin, which looks down -z.
    const Entity e = run(R"(
        local w = grelt.world();
        e <- w.spawn();
        w.sceneGraph.setPosition(e, grelt.vec3(0, 0, 20));
        w.staticMesh.add(e, grelt.Id("data/meshes/crate.mesh"));
        missing <- w.spawn();
        w.staticMesh.add(missing, grelt.Id("data/meshes/not_loaded.mesh"));
    )");
    ASSERT_TRUE(meshes().has(e));
    EXPECT_EQ(meshes().getMeshPartsCount(e), 1u);
    EXPECT_TRUE(collect().lit().empty()) << "culled behind the camera";

    // The entity stays at z 20 throughout; from here only the culling and visibility switches
    // change the count.
    run("grelt.world().staticMesh.disableFrustumCulling(e, true);");
    EXPECT_EQ(collect().lit().size(), 1u) << "drawn once culling is off";
    run("grelt.world().staticMesh.setVisible(e, false);");
    EXPECT_FALSE(meshes().isVisible(e));
    EXPECT_TRUE(collect().lit().empty());
    run("grelt.world().staticMesh.setVisible(e, true);");
    EXPECT_EQ(collect().lit().size(), 1u);

    // run() hands back only e, so the second entity is fetched from its own root slot.
    const Entity missing = Sqrat::RootTable(scripts.getVM()).GetSlot("missing").Cast<Entity>();
    EXPECT_FALSE(meshes().has(missing)) << "a mesh that is not loaded gives nothing";
}

TEST_F(ScriptComponentsTest, ParticleMembersAndGetSystemChangeTheSystem) {
    // The values 2.5 and 7 are exact in binary floating point, so comparing with == is sound after
    // a trip through float. The transform mode is set to the opposite of whatever the effect
    // starts with, so the check cannot pass on an unchanged value.
    const Entity e = run(R"(
        local w = grelt.world();
        e <- w.spawn();
        w.vfx.addWithResource(e, grelt.Id("data/vfx/fountain.vfx"));
        check(w.vfx.has(e) && w.vfx.isPlaying(e), "a playing effect");
        w.vfx.setSystemLifeTime(e, 2.5);
        w.vfx.setWorldTransformed(e, false);
        check(w.vfx.getSystemLifeTime(e) == 2.5 && !w.vfx.isWorldTransformed(e), "read back");

        // The processor keeps the entity's life time and transform mode apart
        // from the system's own; the system is the kit's object itself.
        local system = w.vfx.getSystem(e);
        check(system != null && system.getNbGroups() == 1, "the fountain's one group");
        system.setLifeTime(7);
        flipped <- !system.isWorldTransformed();
        system.setWorldTransformed(flipped);
        check(system.getLifeTime() == 7 && system.isWorldTransformed() == flipped, "read back from the system");
        check(w.vfx.getSystem(e).getLifeTime() == 7, "the entity's own system each time, not a copy");
        check(w.vfx.getSystemLifeTime(e) == 2.5, "the entity's life time is its own");
        check(w.vfx.getSystem(w.spawn()) == null, "no effect, no system");
    )");
    // This reference shares ownership, which keeps the system usable here even after the script
    // removes the effect from the entity.
    const SPK::Ref<SPK::System> system = vfx().getSystem(e);
    ASSERT_NE(system, nullptr);
    // Seeing the script's 7 here, and not the entity's 2.5, confirms that the script changed this
    // very object.
    EXPECT_EQ(system->getLifeTime(), 7.0f);
    EXPECT_EQ(system->isWorldTransformed(), Sqrat::RootTable(scripts.getVM()).GetSlot("flipped").Cast<bool>());

    // The step is half a second, long enough for the fountain to have emitted by the time it is
    // checked.
    frameTime = 0.5f;
    world->update();
    // A count above zero is required before freezing; with no particles, the later comparison
    // would say little.
    ASSERT_GT(system->getNbParticles(), 0u) << "the fountain emits";
    run(R"(
        local system = grelt.world().vfx.getSystem(e);
        system.setActive(false);
        frozen <- system.getNbParticles();
        check(!system.isActive(), "inactive");
    )");
    EXPECT_FALSE(system->isActive());
    const auto frozen = system->getNbParticles();
    // Squirrel integers are SQInteger, so the native count is converted to that type for the
    // comparison.
    EXPECT_EQ(Sqrat::RootTable(scripts.getVM()).GetSlot("frozen").Cast<SQInteger>(), static_cast<SQInteger>(frozen));
    // Another half-second step, the same that produced particles earlier, now has to leave the
    // count as it was.
    world->update();
    EXPECT_EQ(system->getNbParticles(), frozen) << "an inactive system ignores updates";

    // The effect is paused while it still exists, then removed. The script takes its reference to
    // the system before the removal, because afterwards the entity has no effect to get it from.
    run(R"(
        grelt.world().vfx.pause(e, true);
        check(!grelt.world().vfx.isPlaying(e), "paused");
        held <- grelt.world().vfx.getSystem(e);
        grelt.world().vfx.remove(e);
        check(!grelt.world().vfx.has(e), "removed");
        check(held.getNbGroups() == 1, "a system held by the script outlives its entity's effect");
    )");
    EXPECT_FALSE(vfx().has(e));
}

} // namespace
} // namespace grelt
