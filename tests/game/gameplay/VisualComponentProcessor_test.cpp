/*
 * Checks how visuals are kept per entity, how they are updated and sent events, and how
 * free-standing animations run beside them. The test doubles write a line for each call and for
 * their own destruction into one shared log, and most expectations compare that log whole, which
 * pins the order of calls as well as their number. A factory handed to the processor decides which
 * ids get visuals. Completions of events are held by the double until a test runs them. The last
 * parts cover the debris and explosion accessors of a world and the loading of the component from
 * entity JSON.
 */
#include "game/gameplay/VisualComponentProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <json/value.h>

#include "engine/world/World.h"
#include "game/app/EventLog.h"
#include "game/app/GameServices.h"
#include "game/gameplay/ExplosionManager.h"
#include "game/gameplay/IDebrisManager.h"
#include "game/gameplay/ILevelVisualEnvironment.h"
#include "game/gameplay/LoaderReports.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace visual_component_test {
namespace {

using Log = std::vector<std::string>;

// Stands in for real visuals: it logs what the processor asks of it and leaves the rest to the
// test. The log is held by reference and must outlive the object, whose destructor still writes to
// it.
class RecordingVisuals final : public Visuals {
public:
    RecordingVisuals(Log& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    // This line marks the moment the last owner lets go, which is how tests see that a record was
    // really released.
    ~RecordingVisuals() override { m_log.push_back(m_name + " released"); }
    void setEnginesEnabled(bool enabled) override { m_log.push_back(m_name + (enabled ? " engines on" : " engines off")); }
    void update(float dt) override {
        // std::to_string prints six decimals, so a frame of 0.5 is logged as "0.500000".
        m_log.push_back(m_name + " update " + std::to_string(dt));
        // The hook runs after the line is logged, so whatever it causes, such as the release of
        // this very object, comes later in the log.
        if (onUpdate) onUpdate();
    }
    void onEvent(VisualsEvent event, std::function<void()> onDone) override {
        m_log.push_back(m_name + " event " + std::to_string(static_cast<int>(event)));
        // The completion is stored instead of called, so an event stays unfinished until the test
        // runs it. Only the latest is kept: a further event overwrites it, even with an empty
        // function.
        pending = std::move(onDone);
    }
    std::function<void()> pending;
    std::function<void()> onUpdate;

private:
    Log& m_log;
    std::string m_name;
};

// Finishes after a given number of updates.
class CountdownAnimation final : public HardcodedAnimation {
public:
    CountdownAnimation(Log& log, std::string name, int updates) : m_log(log), m_name(std::move(name)), m_left(updates) {}
    ~CountdownAnimation() override { m_log.push_back(m_name + " destroyed"); }
    // A count of zero or less is already finished, so an animation made for one update reports
    // finished right after its first.
    bool isFinished() const override { return m_left <= 0; }
    void update(float) override {
        --m_left;
        m_log.push_back(m_name + " update");
        if (onUpdate) onUpdate();
    }
    std::function<void()> onUpdate;

private:
    Log& m_log;
    std::string m_name;
    int m_left;
};

class VisualComponentTest : public ::testing::Test {
protected:
    // Builds the factory that the processor asks for visuals. Only the id "fighter" gets an
    // object, named after its "skin" or "none" without one; for other ids it returns null. Calls
    // are noted in both cases, so tests can tell a refused id from a factory that was not asked.
    GameplayPresentation presentation() {
        GameplayPresentation made;
        made.visuals = [this](grelt::World& in, grelt::Id id, grelt::Entity entity, const Json::Value& component) {
            std::shared_ptr<Visuals> visuals;
            if (id == grelt::Id("fighter")) {
                visuals = std::make_shared<RecordingVisuals>(log, "fighter " + component.get("skin", "none").asString());
            }
            factoryCalls.push_back({id, entity});
            factoryWorlds.push_back(&in);
            return visuals;
        };
        return made;
    }

    std::unique_ptr<CountdownAnimation> animation(const std::string& name, int updates) {
        return std::make_unique<CountdownAnimation>(log, name, updates);
    }

    // Declared ahead of the processor, so it is destroyed after it. Visuals and animations that
    // the processor still holds at the end write to the log from their destructors.
    Log log;
    std::vector<std::pair<grelt::Id, grelt::Entity>> factoryCalls;
    std::vector<const grelt::World*> factoryWorlds;
    // Every update here lasts half a second.
    static constexpr float kFrame = 0.5f;
    grelt::World world{grelt::WorldBuiltins{}};
    // Comes last because its factory captures the fixture and it needs the finished world; being
    // destroyed first, it never outlives either.
    VisualComponentProcessor processor{world, presentation()};
};

TEST_F(VisualComponentTest, AnimationCallbacksRunOnceInListOrderBeforeTheAnimationGoes) {
    processor.addHardcodedAnimation(animation("slow", 2), [this] { log.push_back("slow done"); });
    processor.addHardcodedAnimation(animation("a", 1), [this] { log.push_back("a done"); });
    // An empty callback is allowed and must be skipped, since calling an empty std::function
    // throws.
    processor.addHardcodedAnimation(animation("silent", 1), {});
    processor.addHardcodedAnimation(animation("b", 1), [this] { log.push_back("b done"); });

    processor.update(kFrame);
    // Each animation is dealt with completely before the next one gets its update: update, then
    // callback if it has finished, then destruction. "slow" needs two updates, so it stays in the
    // list for the next frame.
    EXPECT_EQ(log, (Log{"slow update", "a update", "a done", "a destroyed", "silent update", "silent destroyed",
                        "b update", "b done", "b destroyed"}));
    EXPECT_EQ(processor.runningAnimations(), 1u);

    log.clear();
    processor.update(kFrame);
    EXPECT_EQ(log, (Log{"slow update", "slow done", "slow destroyed"}));
    log.clear();
    processor.update(kFrame);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(processor.runningAnimations(), 0u);
}

TEST_F(VisualComponentTest, AnimationsAddedFromACallbackJoinTheEndOfTheList) {
    processor.addHardcodedAnimation(animation("first", 1), [this] {
        log.push_back("first done");
        // The list grows while the processor is walking it. The new animation goes behind "second"
        // and still gets its first update in this same frame, so with a count of 2 it finishes in
        // the next one.
        processor.addHardcodedAnimation(animation("follow-up", 2), [this] { log.push_back("follow-up done"); });
    });
    processor.addHardcodedAnimation(animation("second", 3), {});
    processor.update(kFrame);
    EXPECT_EQ(log, (Log{"first update", "first done", "first destroyed", "second update", "follow-up update"}));
    log.clear();
    processor.update(kFrame);
    EXPECT_EQ(log, (Log{"second update", "follow-up update", "follow-up done", "follow-up destroyed"}));
}

TEST_F(VisualComponentTest, DestroyingTheProcessorDropsCallbacksUncalled) {
    {
        VisualComponentProcessor local{world};
        local.addHardcodedAnimation(animation("running", 5), [this] { log.push_back("called"); });
        // One update of five leaves the animation running when the scope ends. It must then be
        // destroyed without its callback, which may refer to things that are already going away.
        local.update(0.1f);
    }
    EXPECT_EQ(log, (Log{"running update", "running destroyed"}));
}

TEST_F(VisualComponentTest, RecordsExistOnlyForIdsTheFactoryKnows) {
    Json::Value component(Json::objectValue);
    component["id"] = "fighter";
    component["skin"] = "red";
    // These entities are made by hand and not spawned in the world, so the processor has to keep
    // its records by the entity value alone.
    const grelt::Entity ship(grelt::Entity::make(1, 1)), rock(grelt::Entity::make(2, 1));
    processor.add(ship, grelt::Id("fighter"), component);
    // The component still says "fighter"; it is the id argument that decides. The factory is asked
    // and returns null, so the call is counted but no record is kept.
    processor.add(rock, grelt::Id("unknown"), component);
    EXPECT_TRUE(processor.has(ship));
    EXPECT_FALSE(processor.has(rock));
    ASSERT_EQ(factoryCalls.size(), 2u);
    EXPECT_EQ(factoryCalls[0].second, ship);
    EXPECT_EQ(factoryWorlds, (std::vector<const grelt::World*>{&world, &world})) << "made for the processor's world";

    processor.update(kFrame);
    processor.setEnginesEnabled(ship, false);
    processor.sendEvent(ship, VisualsEvent::ENGINES_OFF);
    bool done = false;
    processor.sendEvent(ship, VisualsEvent::START_DYING, [&done] { done = true; });
    // Events are logged as their enum numbers, here 3 for ENGINES_OFF and 0 for START_DYING, so
    // reordering VisualsEvent changes these lines.
    EXPECT_EQ(log, (Log{"fighter red update 0.500000", "fighter red engines off", "fighter red event 3",
                        "fighter red event 0"}));
    // The processor leaves the completion to the visuals, so the flag is set only now. The cast
    // holds because the factory makes no other class.
    static_cast<RecordingVisuals*>(processor.find(ship))->pending();
    EXPECT_TRUE(done);

    log.clear();
    processor.remove(ship);
    EXPECT_EQ(log, (Log{"fighter red released"}));
    EXPECT_FALSE(processor.has(ship));
}

// A death sequence goes from step to step through completions, so without visuals each step has to
// complete at once or the sequence would stall. Engine events are no such steps: they are dropped
// together with their completion.
TEST_F(VisualComponentTest, ADeathStepForAnEntityWithoutVisualsIsOverAtOnceAndAnEngineEventIsDropped) {
    Json::Value component(Json::objectValue);
    component["id"] = "fihgter";
    const grelt::Entity wreck(grelt::Entity::make(3, 1));
    processor.add(wreck, grelt::Id("fihgter"), component);
    ASSERT_FALSE(processor.has(wreck)) << "a misspelt id keeps no visuals";
    Log steps;
    processor.sendEvent(wreck, VisualsEvent::START_DYING, [&] {
        steps.push_back("dying over");
        // The second event is sent from within the first one's completion, so sendEvent must allow
        // being entered again.
        processor.sendEvent(wreck, VisualsEvent::EXPLODE, [&] { steps.push_back("exploded"); });
    });
    EXPECT_EQ(steps, (Log{"dying over", "exploded"})) << "both completions run inside the first call";
    int engines = 0;
    processor.sendEvent(wreck, VisualsEvent::ENGINES_ON, [&] { ++engines; });
    processor.sendEvent(wreck, VisualsEvent::ENGINES_OFF, [&] { ++engines; });
    processor.setEnginesEnabled(wreck, true);
    processor.update(kFrame);
    EXPECT_EQ(engines, 0);
}

TEST_F(VisualComponentTest, TheEventLogHasALinePerEventSentAndPerCompletionRun) {
    std::ostringstream text;
    // Hides the fixture's log inside this test; the visuals made by the factory still write to the
    // fixture's one.
    EventLog log(text);
    GameServices table;
    table.eventLog = &log;
    // Declared after the table and the log it points to, so it is destroyed before them.
    ScopedGameServices installed(table);
    Json::Value component(Json::objectValue);
    const grelt::Entity ship(grelt::Entity::make(5, 1));
    const grelt::Entity wreck(grelt::Entity::make(6, 1));
    processor.add(ship, grelt::Id("fighter"), component);
    processor.sendEvent(ship, VisualsEvent::START_DYING, [] {});
    // The completion is moved out at once, because the ENGINES_ON event below would overwrite it
    // with an empty function. Running it later has to write the done line, so the logging travels
    // with the completion the visuals receive.
    const std::function<void()> dyingOver = std::move(static_cast<RecordingVisuals*>(processor.find(ship))->pending);
    processor.sendEvent(ship, VisualsEvent::ENGINES_ON);
    // The wreck was never added and has no visuals, so its death step completes inside the call
    // and its done line is already in the text.
    processor.sendEvent(wreck, VisualsEvent::EXPLODE, [] {});
    const std::string before = text.str();
    dyingOver();
    const std::string shipId = std::to_string(ship.getID());
    const std::string wreckId = std::to_string(wreck.getID());
    auto has = [](const std::string& all, const std::string& line) { return all.find(line) != std::string::npos; };
    // The line break belongs to the search text: without it an id could match the beginning of a
    // longer one.
    EXPECT_TRUE(has(before, "visuals START_DYING " + shipId + "\n")) << before;
    EXPECT_TRUE(has(before, "visuals ENGINES_ON " + shipId + "\n")) << before;
    EXPECT_TRUE(has(before, "visuals-done EXPLODE " + wreckId + "\n")) << before;
    EXPECT_FALSE(has(before, "visuals-done START_DYING")) << "not before its completion runs";
    EXPECT_TRUE(has(text.str(), "visuals-done START_DYING " + shipId + "\n")) << text.str();
}

// Skipping stands in for visuals that are not there: START_DYING and EXPLODE run their completion
// once, the engine events do not run it.
TEST_F(VisualComponentTest, SkippingAnEventRunsOnlyADeathStepsCompletion) {
    struct Case {
        VisualsEvent event;
        int runs;
    };
    for (const Case& c : {Case{VisualsEvent::START_DYING, 1}, Case{VisualsEvent::EXPLODE, 1},
                          Case{VisualsEvent::ENGINES_ON, 0}, Case{VisualsEvent::ENGINES_OFF, 0}}) {
        int runs = 0;
        std::function<void()> done = [&runs] { ++runs; };
        skipVisualsEvent(c.event, done);
        EXPECT_EQ(runs, c.runs) << visualsEventName(c.event);
        // The function is passed by reference and emptied, so the caller cannot run the same
        // completion a second time.
        EXPECT_FALSE(done) << "the completion is taken either way";
    }
    std::function<void()> empty;
    // A death step without a completion must not try to call the empty function, which would
    // throw.
    skipVisualsEvent(VisualsEvent::EXPLODE, empty);
}

TEST_F(VisualComponentTest, RecordsRemovedDuringTheUpdateWalkSkipNoOtherRecord) {
    std::vector<grelt::Entity> ships;
    for (const char* skin : {"a", "b", "c"}) {
        Json::Value component(Json::objectValue);
        component["skin"] = skin;
        ships.push_back(grelt::Entity::make(static_cast<std::uint32_t>(10 + ships.size()), 1));
        processor.add(ships.back(), grelt::Id("fighter"), component);
    }
    auto visualsOf = [this](grelt::Entity ship) { return static_cast<RecordingVisuals*>(processor.find(ship)); };
    // The first removes itself, so the last moves into its place mid-walk.
    visualsOf(ships[0])->onUpdate = [this, &ships] { processor.remove(ships[0]); };
    processor.update(kFrame);
    // Although c takes the freed place of a, b is still updated before it: the walk keeps the
    // order the records had when the frame began.
    EXPECT_EQ(log, (Log{"fighter a update 0.500000", "fighter a released", "fighter b update 0.500000",
                        "fighter c update 0.500000"}));

    // c now comes first. A record removed before its turn is not updated;
    // one added during the walk waits for the next frame.
    log.clear();
    const grelt::Entity late(grelt::Entity::make(20, 1));
    visualsOf(ships[2])->onUpdate = [this, &ships, late] {
        processor.remove(ships[1]);
        Json::Value component(Json::objectValue);
        component["skin"] = "late";
        processor.add(late, grelt::Id("fighter"), component);
    };
    processor.update(kFrame);
    EXPECT_EQ(log, (Log{"fighter c update 0.500000", "fighter b released"}));
    // Without this the hook would run again in the next frame and add the late record a second
    // time.
    visualsOf(ships[2])->onUpdate = nullptr;
    log.clear();
    processor.update(kFrame);
    EXPECT_EQ(log, (Log{"fighter c update 0.500000", "fighter late update 0.500000"}));
}

TEST_F(VisualComponentTest, AnimationHandedOverOutlivesTheEntitysRecord) {
    Json::Value component(Json::objectValue);
    const grelt::Entity ship(grelt::Entity::make(3, 1));
    processor.add(ship, grelt::Id("fighter"), component);
    processor.addHardcodedAnimation(animation("dying", 2), [this] { log.push_back("dying done"); });
    processor.remove(ship);
    // Drops the line about the released visuals, so that only the animation's own lines are
    // compared.
    log.clear();
    processor.update(kFrame);
    processor.update(kFrame);
    EXPECT_EQ(log, (Log{"dying update", "dying update", "dying done", "dying destroyed"}));
}

// Notes the positions of one kind of call and inherits the rest from the null manager, so a test
// sees just whether the call arrived.
class FlagDebris final : public NullDebrisManager {
public:
    void spawnMicroAsteroids(const glm::vec3& position, const glm::vec3&) override { spawned.push_back(position); }
    std::vector<glm::vec3> spawned;
};
class FlagExplosions final : public NullExplosionManager {
public:
    void makeGlow(const glm::vec3&) override { ++glows; }
    grelt::Entity makeExplosion(const ExplosionBuilder&) override { return grelt::Entity(); }
    int glows = 0;
};
class FlagEnvironment final : public ILevelVisualEnvironment {
public:
    IDebrisManager& debrisManager() override { return debris; }
    ExplosionManager& explosionManager() override { return explosions; }
    FlagDebris debris;
    FlagExplosions explosions;
};

TEST(VisualComponentEffects, EffectAccessorsReachTheLevelEnvironmentOfTheWorldsProcessor) {
    // The processor gets only a pointer to the environment, which is declared before the world so
    // that it outlives the processor in it.
    FlagEnvironment environment;
    grelt::World level(grelt::WorldBuiltins{});
    auto& visuals = level.addProcessor(std::make_unique<VisualComponentProcessor>(level));
    // Without an environment the calls go nowhere.
    DebrisMgr(level).spawnMicroAsteroids({1, 2, 3}, {1, 1, 1});
    ExplMgr(level).makeGlow({0, 0, 0});
    visuals.setLevelEnvironment(&environment);
    DebrisMgr(level).spawnMicroAsteroids({1, 2, 3}, {1, 1, 1});
    ExplMgr(level).makeGlow({0, 0, 0});
    // One entry and one glow after two calls each: those made before the environment was set were
    // dropped, not kept for later.
    EXPECT_EQ(environment.debris.spawned, (std::vector<glm::vec3>{{1, 2, 3}}));
    EXPECT_EQ(environment.explosions.glows, 1);

    // Another world, with or without its own visual processor, never
    // reaches this level's environment.
    grelt::World menu(grelt::WorldBuiltins{});
    ExplMgr(menu).makeGlow({0, 0, 0});
    grelt::World other(grelt::WorldBuiltins{});
    other.addProcessor(std::make_unique<VisualComponentProcessor>(other));
    ExplMgr(other).makeGlow({0, 0, 0});
    EXPECT_EQ(environment.explosions.glows, 1);
}

TEST_F(VisualComponentTest, LevelWorldsLoadTheComponentUnderItsName) {
    test::GameplayHarness::Options options;
    // The harness has its own world, but the factory captures this fixture, so its visuals write
    // to the same log.
    options.presentation = presentation();
    test::GameplayHarness harness(options);
    auto& visuals = harness.processor<VisualComponentProcessor>();
    struct Case {
        const char* data;
        bool loaded;
    };
    const Case cases[] = {
        {R"({"id": "fighter", "skin": "blue"})", true},
        {R"({"id": "unknown"})", false},
        {R"({"id": 5})", false},
        {R"({})", false},
        {R"([1])", false},
    };
    for (const Case& c : cases) {
        harness.loaderReports().clear();
        const grelt::Entity entity =
            harness.spawn(std::string(R"({"components": [{"type": "visuals", "data": )") + c.data + "}]}");
        ASSERT_TRUE(entity.isValid()) << c.data;
        EXPECT_EQ(visuals.has(entity), c.loaded) << c.data;
        // Only an "id" that holds a text counts as well formed. An unknown id such as {"id":
        // "unknown"} is therefore refused without a report, while {"id": 5}, {} and [1] bring one
        // report each.
        const bool malformed = std::string(c.data).find("\"id\": \"") == std::string::npos;
        EXPECT_EQ(harness.loaderReports().size(), malformed ? 1u : 0u) << c.data;
    }
    log.clear();
    harness.step(1);
    // Of the five entities only the blue fighter kept visuals, so one frame gives exactly one
    // line.
    EXPECT_EQ(log, (Log{"fighter blue update " + std::to_string(harness.frameSeconds())}));

}

} // namespace
} // namespace visual_component_test
} // namespace zorva
