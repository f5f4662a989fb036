/*
 * Runs the script API against a small real world, partly from C++ tests and partly from the .nut
 * files in the test source directory. The fixture builds the world, the file system and the
 * machine, and its helpers look the world up through the fixture at each call, so a script can
 * swap worlds midway. Each .nut file becomes one parameterised test: it is copied into the memory
 * file system, run, and judged by its `finished` flag, the number of checks made and the failures
 * collected.
 */
#include "engine/script/ScriptApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/resources/MemoryFileSystem.h"
#include "SPK/System.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/SceneComponents.h"
#include "engine/script/ScriptManager.h"
#include "engine/world/Light.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "engine/world/WorldBuiltins.h"
#include "engine/world/WorldFileLoader.h"

namespace grelt {
namespace {

// A file that cannot be opened gives "", which runs as an empty script; the missing `finished`
// flag is then what fails the test.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A script machine with the engine table over a small world (scene graph,
// tags and physics, a sun light), plus two test helpers in the root table: check(cond,
// text) and recreateWorld(), which tears the world down the way a scene
// change does.
class ScriptApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registrations come before makeWorld(), which builds the world from builtins_;
        // recreateWorld() uses the same ones again.
        registerSceneComponents(builtins_);
        builtins_.setProcessor(BuiltinProcessor::Tags,
                               [](World& world) { return std::make_unique<TagComponentProcessor>(&world); });
        builtins_.setProcessor(BuiltinProcessor::Physics,
                               [](World& world) { return std::make_unique<PhysicsComponentProcessor>(world); });
        makeWorld();

        auto files = std::make_unique<MemoryFileSystem>();
        // Taken before the move, which leaves `files` null; resources_ owns the file system from
        // then on.
        files_ = files.get();
        ASSERT_TRUE(resources_.setFileSystem(std::move(files)));
        files_->write("data/script/Helper.nut", "executedValue <- 7;");

        scripts_.createVM();
        // The host gets a getter, not a pointer, because recreateWorld() and NoWorldGivesNull
        // replace or drop the world after registration.
        registerScriptApi(scripts_.getVM(), ScriptApiHost{[this] { return world_.get(); }, &scripts_});

        Sqrat::RootTable root(scripts_.getVM());
        root.Func("check", [this](bool ok, const std::string& text) {
            // Passing checks count too, so a script that checks nothing can be told from one that
            // passes. A failed check does not stop the script, and one run reports all of them.
            ++checks_;
            if (!ok) failures_.push_back(text);
        });
        // The particle kit's stepping as text: "real" or "constant <step>".
        root.Func("particleStepping", [] {
            if (SPK::System::getStepMode() == SPK::STEP_MODE_REAL) return std::string("real");
            if (SPK::System::getStepMode() == SPK::STEP_MODE_CONSTANT) {
                return "constant " + std::to_string(SPK::System::getConstantStep());
            }
            return std::string("other");
        });
        root.Func("recreateWorld", [this] {
            // References go while the world they belong to still exists; after reset() there would
            // be nothing to pass here.
            releaseScriptReferences(*world_);
            world_.reset();
            makeWorld();
        });
    }

    void TearDown() override {
        // The step mode is shared by the whole process, so a constant step set by one script would
        // carry over into the next test.
        SPK::System::useRealStep();
        // A test may have dropped the world. When there is one it outlives the machine, so its
        // script references must go before closeVM().
        if (world_) releaseScriptReferences(*world_);
        scripts_.closeVM();
    }

    void makeWorld() {
        world_ = std::make_unique<World>(builtins_);
        Light sun(Id("sun"));
        sun.intensity = 0.5f;
        world_->getRenderingParams().addLight(sun);
    }

    // True only for a slot holding the boolean true: a missing slot or an integer 1 gives false,
    // as the type is tested before the cast.
    bool rootFlag(const char* name) {
        Sqrat::Object slot = Sqrat::RootTable(scripts_.getVM()).GetSlot(name);
        return slot.GetType() == OT_BOOL && slot.Cast<bool>();
    }

    // Runs a script file through the engine, as the game runs its scripts.
    void runScript(const std::filesystem::path& file) {
        const std::string resource = "data/script/" + file.filename().string();
        files_->write(resource, readFile(file));
        // ASSERT_TRUE returns from this helper alone; the calling test goes on to its own
        // expectations.
        ASSERT_TRUE(scripts_.doFile(resource)) << "does not compile";
    }

    // Declaration order matters: members are destroyed in reverse, so scripts_ goes before the
    // resources_ it points to, and world_ before builtins_.
    WorldBuiltins builtins_;
    std::unique_ptr<World> world_;
    ResourceManager resources_;
    MemoryFileSystem* files_ = nullptr;
    ScriptManager scripts_{&resources_};
    int checks_ = 0;
    std::vector<std::string> failures_;
};

std::vector<std::filesystem::path> scriptTests() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(GRELT_SOURCE_DIR "/tests/engine/script")) {
        if (entry.path().extension() == ".nut") files.push_back(entry.path());
    }
    // Directory iteration has no fixed order; sorting keeps the order of the tests stable.
    std::sort(files.begin(), files.end());
    return files;
}

class ScriptApiFileTest : public ScriptApiTest, public ::testing::WithParamInterface<std::filesystem::path> {};

TEST_P(ScriptApiFileTest, RunsToTheEndWithoutFailures) {
    runScript(GetParam());
    EXPECT_TRUE(rootFlag("finished")) << "stopped early: a script error before the end";
    EXPECT_GT(checks_, 0);
    for (const std::string& failure : failures_) ADD_FAILURE() << failure;
}

// The file's stem becomes the test's name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scripts, ScriptApiFileTest, ::testing::ValuesIn(scriptTests()),
                         [](const auto& info) { return info.param.stem().string(); });

// Without this, an empty directory would leave the parameterised suite with no test that could
// fail.
TEST_F(ScriptApiTest, TheDirectoryHoldsScriptTests) { EXPECT_FALSE(scriptTests().empty()); }

TEST_F(ScriptApiTest, MakesTheMachineTheDefaultOne) {
    EXPECT_EQ(Sqrat::DefaultVM::Get(), scripts_.getVM());
}

TEST_F(ScriptApiTest, OnlyTheGreltSlotIsAdded) {
    // A second machine is needed because the fixture's already holds the engine table and the test
    // helpers.
    ScriptManager plain;
    plain.createVM();
    auto countRootSlots = [](HSQUIRRELVM vm) {
        Sqrat::RootTable root(vm);
        return root.GetSize();
    };
    const auto before = countRootSlots(plain.getVM());
    registerScriptApi(plain.getVM(), {});
    EXPECT_EQ(countRootSlots(plain.getVM()), before + 1);
    EXPECT_EQ(Sqrat::RootTable(plain.getVM()).GetSlot("grelt").GetType(), OT_TABLE);
    plain.closeVM();
}

TEST_F(ScriptApiTest, NoWorldGivesNull) {
    world_.reset();
    ASSERT_TRUE(scripts_.doString("noWorld <- grelt.world() == null && grelt.worldCamera() == null;"));
    EXPECT_TRUE(rootFlag("noWorld"));
}

// A script spawning without end fills the world up to the ceiling and no
// further, told once; once the world has room again, spawns work again.
TEST_F(ScriptApiTest, ScriptSpawnsStopAtTheEntityCeilingToldOnce) {
    std::vector<std::string> logged;
    scripts_.setLogSink([&logged](const std::string& line) { logged.push_back(line); });
    ASSERT_TRUE(scripts_.doString("made <- []; for (local i = 0; i < 5000; i++) made.append(grelt.world().spawn());"));
    EXPECT_EQ(world_->getEntitiesCount(), kMaxScriptedEntities);
    ASSERT_TRUE(scripts_.doString("refused <- 0; foreach (e in made) if (!grelt.world().alive(e)) refused++;"));
    // Holds only if the world starts without entities and the ceiling is below 5000: each spawn
    // past it returns a handle that is not alive.
    EXPECT_EQ(Sqrat::RootTable(scripts_.getVM()).GetSlot("refused").Cast<SQInteger>(), 5000 - kMaxScriptedEntities);
    const std::string told = "the world holds " + std::to_string(kMaxScriptedEntities) +
                             " entities, the most scripts may fill it with (" + std::to_string(kMaxScriptedEntities) +
                             "); scripts' spawns are refused until it holds fewer";
    EXPECT_EQ(logged, std::vector<std::string>{told});
    // Destroying one entity makes room for the first spawn; the second is refused, and since the
    // count had dropped below the ceiling, the message is told a second time.
    ASSERT_TRUE(scripts_.doString("grelt.world().destroy(made[0]); grelt.world().spawn(); grelt.world().spawn();"));
    EXPECT_EQ(world_->getEntitiesCount(), kMaxScriptedEntities);
    EXPECT_EQ(logged, (std::vector<std::string>{told, told}));
}

TEST_F(ScriptApiTest, WithoutScriptManagerExecuteFileIsFalse) {
    ScriptManager other{&resources_};
    other.createVM();
    registerScriptApi(other.getVM(), {});
    // Helper.nut exists in the shared resources_, so the false comes from the absent script
    // manager and not from a missing file.
    ASSERT_TRUE(other.doString("ran <- grelt.executeFile(\"data/script/Helper.nut\");"));
    Sqrat::Object ran = Sqrat::RootTable(other.getVM()).GetSlot("ran");
    EXPECT_EQ(ran.GetType(), OT_BOOL);
    EXPECT_FALSE(ran.Cast<bool>());
    other.closeVM();
    // The default machine is process-wide and must not stay on the closed `other` when TearDown()
    // runs.
    Sqrat::DefaultVM::Set(scripts_.getVM());
}

}  // namespace
}  // namespace grelt
