/*
 * Runs script classes as components of entities and checks when their onUpdate is called. Spawning
 * an entity from a JSON description builds an instance of the named class, and each world update
 * then calls onUpdate with the frame time. The script classes move, destroy or spawn entities, or
 * fail on purpose; global script counters and positions show which calls were made. The later
 * tests cover failing functions, which must cost one time budget and then stay silent, as well as
 * release and attachment from native code.
 */
#include "game/app/CustomScriptComponentProcessor.h"

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/game/app/ScriptWorldFixture.h"

namespace zorva {
namespace {

using grelt::Entity;

// A class that moves its entity along x by the frame time, and classes that
// change the world from their onUpdate.
constexpr const char* kClasses = R"(
updates <- 0;
victimCalls <- 0;
victim <- null;
class Mover {
    entity = null;
    constructor(e) { entity = e; }
    function onUpdate(dt) {
        ::updates += 1;
        grelt.world().sceneGraph.translate(entity, grelt.vec3(dt, 0, 0));
    }
}
class SelfDestroyer {
    entity = null;
    constructor(e) { entity = e; }
    function onUpdate(dt) { grelt.world().destroy(entity); }
}
class Killer {
    constructor(e) {}
    function onUpdate(dt) { if (::victim != null) grelt.world().destroy(::victim); }
}
class Victim {
    constructor(e) { ::victim = e; }
    function onUpdate(dt) { ::victimCalls += 1; }
}
class Breeder {
    done = false;
    constructor(e) {}
    function onUpdate(dt) {
        if (!done) { ::bred <- grelt.world().spawnFromFile("mover.entity"); done = true; }
    }
}
class Broken {
    constructor(e) {}
    function onUpdate(dt) { throw "broken"; }
}
class FailsToBuild {
    constructor(e) { throw "no"; }
    function onUpdate(dt) {}
}
class Passive {
    constructor(e) {}
}
)";

// Describes an entity with a scene graph node, which Mover needs for its translation, and a script
// component. The class name is pasted in unescaped, so it must not contain quotes or backslashes.
std::string entityOf(const char* className) {
    return std::string(R"({"components": [{"type": "scenegraph", "data": {}}, {"type": "script", "data": {"classname": ")") +
           className + R"("}}]})";
}

class ScriptComponentTest : public ::testing::Test {
protected:
    // EXPECT is used because the ASSERT macros return from the function, which a constructor
    // doesn't allow. The described file is what Breeder spawns.
    ScriptComponentTest() {
        EXPECT_TRUE(fixture.run(kClasses));
        fixture.describe("mover.entity", entityOf("Mover"));
    }

    CustomScriptComponentProcessor& processor() { return fixture.world->getProcessor<CustomScriptComponentProcessor>(); }

    // Each world update passes 0.25 s to the scripts, a value that floats hold exactly, so Mover's
    // positions are simple multiples of it.
    test::ScriptWorld fixture{0.25f};
};

TEST_F(ScriptComponentTest, AnInstancePerEntityMovesItFromTheFirstWorldUpdate) {
    const Entity a = fixture.spawn(entityOf("Mover"));
    const Entity b = fixture.spawn(entityOf("Mover"));
    ASSERT_TRUE(processor().has(a));
    // Spawning builds the instance but doesn't call onUpdate yet.
    EXPECT_EQ(fixture.position(a).x, 0.0f);

    fixture.world->update();
    EXPECT_FLOAT_EQ(fixture.position(a).x, 0.25f);
    EXPECT_FLOAT_EQ(fixture.position(b).x, 0.25f);
    fixture.world->update();
    EXPECT_FLOAT_EQ(fixture.position(a).x, 0.5f);

    // Each entity has its own instance, holding its own entity.
    Sqrat::Object instanceA = processor().getInstance(a);
    Sqrat::Object instanceB = processor().getInstance(b);
    EXPECT_EQ(instanceA.GetSlot("entity").Cast<Entity>(), a);
    EXPECT_EQ(instanceB.GetSlot("entity").Cast<Entity>(), b);
}

TEST_F(ScriptComponentTest, APausedWorldCallsNoScript) {
    fixture.spawn(entityOf("Mover"));
    fixture.world->pauseSimulation(true);
    fixture.world->update();
    EXPECT_EQ(fixture.global("updates"), 0);
    fixture.world->pauseSimulation(false);
    fixture.world->update();
    // One call, not two: the update missed during the pause isn't made up for.
    EXPECT_EQ(fixture.global("updates"), 1);
}

TEST_F(ScriptComponentTest, AScriptDestroyingItsOwnEntityLeavesTheOthersTheirUpdate) {
    // Spawned first, so that its entry disappears while the other two still wait for their turn.
    const Entity self = fixture.spawn(entityOf("SelfDestroyer"));
    const Entity b = fixture.spawn(entityOf("Mover"));
    const Entity c = fixture.spawn(entityOf("Mover"));
    fixture.world->update();
    EXPECT_FALSE(fixture.world->alive(self));
    EXPECT_FALSE(processor().has(self));
    EXPECT_FLOAT_EQ(fixture.position(b).x, 0.25f);
    EXPECT_FLOAT_EQ(fixture.position(c).x, 0.25f);
    // The count rules out a Mover being called twice after the removal, as the positions rule out
    // one being skipped.
    EXPECT_EQ(fixture.global("updates"), 2);
}

TEST_F(ScriptComponentTest, AnEntityDestroyedDuringTheUpdateIsNotCalledAfterwards) {
    // The order of spawning matters: the killer's update has to come before the victim's, so that
    // the victim dies while its own call is still due.
    fixture.spawn(entityOf("Killer"));
    const Entity victim = fixture.spawn(entityOf("Victim"));
    fixture.spawn(entityOf("Mover"));
    fixture.world->update();
    EXPECT_FALSE(fixture.world->alive(victim));
    EXPECT_EQ(fixture.global("victimCalls"), 0);
    EXPECT_EQ(fixture.global("updates"), 1);
}

TEST_F(ScriptComponentTest, AnEntitySpawnedDuringTheUpdateStartsInTheNextOne) {
    fixture.spawn(entityOf("Breeder"));
    fixture.world->update();
    // Breeder leaves the new entity in a global slot of the script, which is the test's only way
    // to find it.
    const Entity bred = Sqrat::RootTable(fixture.vm()).GetSlot("bred").Cast<Entity>();
    ASSERT_TRUE(processor().has(bred));
    // Still at 0, so the new Mover wasn't called in the update that created it.
    EXPECT_EQ(fixture.position(bred).x, 0.0f);
    fixture.world->update();
    EXPECT_FLOAT_EQ(fixture.position(bred).x, 0.25f);
}

TEST_F(ScriptComponentTest, ScriptErrorsStopOnlyTheirOwnCall) {
    fixture.spawn(entityOf("Broken"));
    const Entity mover = fixture.spawn(entityOf("Mover"));
    const Entity unbuilt = fixture.spawn(entityOf("FailsToBuild"));
    const Entity unknown = fixture.spawn(entityOf("NoSuchClass"));
    // A class without onUpdate is valid: it keeps its component and simply isn't called.
    const Entity passive = fixture.spawn(entityOf("Passive"));
    // The entities load; only the component whose class could not be built
    // is missing.
    ASSERT_TRUE(unbuilt.isValid());
    ASSERT_TRUE(unknown.isValid());
    EXPECT_FALSE(processor().has(unbuilt));
    EXPECT_FALSE(processor().has(unknown));
    EXPECT_TRUE(processor().has(passive));
    // The failing call must leave the script stack as it found it; otherwise leftovers would pile
    // up with each update.
    const SQInteger top = sq_gettop(fixture.vm());
    fixture.world->update();
    EXPECT_EQ(sq_gettop(fixture.vm()), top);
    EXPECT_FLOAT_EQ(fixture.position(mover).x, 0.25f);
}

// An onUpdate that fails is told once and not called again, for any entity
// of its class; the world and the other classes go on.
TEST_F(ScriptComponentTest, AFailingOnUpdateIsToldOnceAndNotCalledAgain) {
    std::vector<std::string> lines;
    fixture.scripts.setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    // This limit is what ends the endless loops below; without it the test would hang.
    fixture.scripts.setTimeBudget(std::chrono::milliseconds(20));
    struct Case {
        const char* className;
        const char* body;
    };
    // Four ways to fail: a thrown error, a loop that does nothing, a loop that calls native code,
    // and endless recursion.
    const Case cases[] = {
        {"Thrower", "throw \"broken\";"},
        {"Looper", "while (true) {}"},
        {"Spawner", "for (;;) grelt.world().spawn();"},
        {"Recurser", "onUpdate(dt);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        lines.clear();
        // The counter goes back to 0 and a new class is defined for each case, so an earlier
        // failure can't silence this one.
        ASSERT_TRUE(fixture.run(std::string("calls <- 0; class ") + c.className +
                                " { constructor(e) {} function onUpdate(dt) { ::calls++; " + c.body + " } }"));
        const Entity first = fixture.spawn(entityOf(c.className));
        fixture.spawn(entityOf(c.className));
        const Entity mover = fixture.spawn(entityOf("Mover"));
        fixture.world->update();
        // Compared with itself later and not with 1, because Recurser raises the counter at each
        // level of its recursion.
        const SQInteger called = fixture.global("calls");
        EXPECT_GE(called, 1);
        fixture.world->update();
        fixture.world->update();
        EXPECT_EQ(fixture.global("calls"), called);
        // One message for two entities and three updates, so the failure belongs to the function
        // and not to the entity.
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             std::string("\"onUpdate of ") + c.className + "\" failed; it is not called again"),
                  1);
        EXPECT_FLOAT_EQ(fixture.position(mover).x, 0.75f);
        // Only the calls stop; the component and its instance stay on the entity.
        EXPECT_TRUE(processor().has(first));
        // The failing entities remain in the world. If one were called again in a later case, it
        // would raise the shared counter there.
        fixture.world->destroy(mover);
    }
}

// The thread's CPU time, as the budget counts it, in milliseconds.
double cpuMillisecondsWorked() {
    timespec now{};
    // This clock stands still while the thread waits or is preempted, so a busy machine doesn't
    // distort the measurement. 1 s and 500,000,000 ns give 1500.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A looping onUpdate costs one budget of the thread's CPU time, not one per
// entity and frame, however its entities share it: two entities of one
// class, a subclass that inherits it, or an instance that carries its own
// function (each such function fails once, and only once).
TEST_F(ScriptComponentTest, ALoopingOnUpdateCostsOneBudgetWhateverItsClassOrEntity) {
    // Must match the budget set below, since the limits on the measured time are worked out from
    // it.
    constexpr double kBudgetMs = 100;
    std::vector<std::string> lines;
    fixture.scripts.setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    fixture.scripts.setTimeBudget(std::chrono::milliseconds(100));
    // OwnLoop's constructor makes a new function for each instance, while Looping and Inheriting
    // share the one in the base class.
    ASSERT_TRUE(fixture.run("calls <- 0;\n"
                            "class Looping { constructor(e) {} function onUpdate(dt) { ::calls++; while (true) {} } }\n"
                            "class Inheriting extends Looping { constructor(e) {} }\n"
                            "class OwnLoop { onUpdate = null;\n"
                            "  constructor(e) { onUpdate = function(dt) { ::calls++; while (true) {} }; } }\n"));
    struct Case {
        std::vector<const char*> classes;
        SQInteger budgets;  // the functions that fail, each once
    };
    // What counts is the number of distinct functions: two entities of one class share one, a
    // subclass uses its parent's, and two OwnLoop instances bring two.
    const Case cases[] = {
        {{"Looping", "Looping"}, 1},
        {{"Looping", "Inheriting", "Inheriting"}, 1},
        {{"OwnLoop", "OwnLoop"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classes.back());
        // Looping and Inheriting are defined anew for each case, because a function that failed in
        // the case before wouldn't be called at all. OwnLoop doesn't need this, as its instances
        // make their own functions.
        ASSERT_TRUE(fixture.run("calls <- 0;\n"
                                "class Looping { constructor(e) {} function onUpdate(dt) { ::calls++; while (true) {} } }\n"
                                "class Inheriting extends Looping { constructor(e) {} }\n"));
        lines.clear();
        std::vector<Entity> spawned;
        for (const char* className : c.classes) spawned.push_back(fixture.spawn(entityOf(className)));
        // Taken after spawning, so only the four updates are measured.
        const double before = cpuMillisecondsWorked();
        for (int frame = 0; frame < 4; ++frame) fixture.world->update();
        const double worked = cpuMillisecondsWorked() - before;
        EXPECT_EQ(fixture.global("calls"), c.budgets);
        EXPECT_GE(worked, kBudgetMs * static_cast<double>(c.budgets));
        // With two failing functions the time must lie between 200 and 300 ms. In the second case,
        // three entities paying in each of four frames would take 1200 ms.
        EXPECT_LT(worked, kBudgetMs * static_cast<double>(c.budgets + 1)) << "CPU milliseconds for four frames";
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.ends_with("failed; it is not called again"); }),
                  c.budgets);
        // Clears the world so that the next case measures its own entities only.
        for (const Entity e : spawned) fixture.world->destroy(e);
    }
}

TEST_F(ScriptComponentTest, RemovingTheComponentReleasesTheInstance) {
    const Entity e = fixture.spawn(entityOf("Mover"));
    Sqrat::Object instance = processor().getInstance(e);
    // The count includes the test's own handle, which keeps the instance alive after the entity is
    // gone. Destroying the entity must therefore lower it by exactly one, the processor's share.
    const SQUnsignedInteger held = sq_getrefcount(fixture.vm(), &instance.GetObject());
    fixture.world->destroy(e);
    EXPECT_EQ(sq_getrefcount(fixture.vm(), &instance.GetObject()), held - 1);
    // Asking for a destroyed entity gives a null object and not an error.
    EXPECT_TRUE(processor().getInstance(e).IsNull());
    fixture.world->update();
    EXPECT_EQ(fixture.global("updates"), 0);
}

TEST_F(ScriptComponentTest, NativeCodeAttachesAClassAndFetchesTheInstance) {
    const Entity e = fixture.world->spawn();
    Sqrat::Object instance = processor().add(e, "Mover");
    ASSERT_FALSE(instance.IsNull());
    EXPECT_EQ(processor().getInstance(e).GetSlot("entity").Cast<Entity>(), e);
    // A second add keeps the first instance.
    processor().add(e, "Passive");
    // Passive has no onUpdate, so the movement checked below also proves that the Mover instance
    // stayed in place.
    EXPECT_EQ(processor().size(), 1u);
    fixture.world->update();
    EXPECT_FLOAT_EQ(fixture.position(e).x, 0.25f);
}

TEST_F(ScriptComponentTest, AClassNameThatIsNotTextFailsTheEntity) {
    // Unlike an unknown class name, which costs the entity only its component, a class name that
    // is a number or absent makes the whole spawn fail. The count shows that no half-built entity
    // is left in the world.
    const std::int32_t before = fixture.world->getEntitiesCount();
    EXPECT_FALSE(fixture.spawn(R"({"components": [{"type": "script", "data": {"classname": 3}}]})").isValid());
    EXPECT_FALSE(fixture.spawn(R"({"components": [{"type": "script", "data": {}}]})").isValid());
    EXPECT_EQ(fixture.world->getEntitiesCount(), before);
}

} // namespace
} // namespace zorva
