/*
 * Checks that a Squirrel table can run a cinematic and decide when it ends. The fixture compiles
 * and runs a piece of script, takes the resulting table from the root table and wraps it in a
 * ScriptedCinematic, which the scene then plays. While it plays, the ship is hidden, its
 * acceleration is disabled and another camera is active; once the scene has dropped the cinematic,
 * all three must be as before.
 */
#include "game/level/ScriptedCinematic.h"

#include <memory>
#include <string>

#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/visuals/PlayerShipCamera.h"
#include "sqrat.h"
#include "sqrat/Script.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

class ScriptedCinematicTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        startLevelGame();
        scene = play("ss_flamy_battle_1");
        ASSERT_NE(scene, nullptr);
    }
    grelt::World& world() const { return *grelt::svc().world(); }
    bool held() const { return world().getProcessor<PlayerComponentProcessor>().getAccelerationController()->isDisabled(); }
    bool shipVisible() const { return world().staticMesh<grelt::StaticMeshComponentProcessor>().isVisible(scene->getPlayer()); }

    // The table the script's root slot "g_cinematic" holds after running text.
    Sqrat::Object table(const std::string& text) {
        HSQUIRRELVM vm = Sqrat::DefaultVM::Get();
        Sqrat::Script script(vm);
        std::string error;
        // Failures are only recorded here, because the ASSERT macros return without a value and
        // cannot be used in a function that returns an object.
        EXPECT_TRUE(script.CompileString(text, error)) << error;
        EXPECT_TRUE(script.Run(error)) << error;
        // The scripts fill the slot with the <- operator, which creates or overwrites it, so each
        // case gets its own table although the VM is shared.
        return Sqrat::RootTable(vm).GetSlot("g_cinematic");
    }

    LevelScene* scene = nullptr;
};

TEST_F(ScriptedCinematicTest, TheScriptSaysWhenItEndsAndTheLevelGetsAllBack) {
    struct Case {
        const char* name;
        const char* script;
        int frames;
    };
    // In the second case n is 1, 2 and 3 after the updates, so isCompleted first answers true in
    // frame 3. A missing isCompleted and an answer of 1 instead of true both end the cinematic
    // after one frame.
    const Case cases[] = {
        {"done at once", "g_cinematic <- { function onUpdate(dt) {}, function isCompleted() { return true; } };", 1},
        {"after three updates",
         "g_cinematic <- { n = 0, function onUpdate(dt) { n += 1; }, function isCompleted() { return n >= 3; } };", 3},
        {"no answer", "g_cinematic <- { function onUpdate(dt) {} };", 1},
        {"not a bool", "g_cinematic <- { function onUpdate(dt) {}, function isCompleted() { return 1; } };", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->playScriptCinematic(std::make_unique<ScriptedCinematic>(scene->getWorld(), table(c.script), scene));
        // The takeover is checked before the first frame, so it must happen inside
        // playScriptCinematic.
        EXPECT_TRUE(held());
        EXPECT_FALSE(shipVisible());
        EXPECT_NE(world().getCamera(), scene->getPlayerCamera());
        int frames = 0;
        while (scene->getCinematic() != nullptr && frames < 20) {
            frame();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(world().getCamera(), scene->getPlayerCamera());
        EXPECT_TRUE(shipVisible());
        EXPECT_FALSE(held());
    }
}

} // namespace
} // namespace zorva::test
