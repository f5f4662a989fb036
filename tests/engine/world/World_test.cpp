/*
 * Pins down what a World promises, as seen through recording processors: how entities are made,
 * marked and removed, in which order an update, a draw, a destruction and a teardown visit the
 * processors, and how a world behaves when slots of its table are empty. The ordering tests build
 * a World from the prepared table, clear the log to drop the lines of the setup, act once and
 * compare the whole sequence. Destruction takes two routes: destroy acts at once, while marked
 * entities wait for a safe point inside update or for destroyQueued.
 */
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include <json/value.h>

#include "engine/core/ITimeListener.h"
#include "engine/core/TimeManager.h"
#include "engine/world/TagComponentProcessor.h"
#include "WorldTestSupport.h"

namespace grelt {
namespace {

using test::Log;
using test::RecordingProcessor;

// Shows in the shared log where the world's time manager ticks in relation to the processors.
class LoggingListener : public ITimeListener {
public:
    explicit LoggingListener(Log& log) : log_(log) {}
    void onUpdate() override { log_.push_back("listener.onUpdate"); }

private:
    Log& log_;
};

// This type and the next behave alike but are distinct, because game processors are looked up by
// type; the names tell them apart in the log.
struct GameProcessorA : RecordingProcessor {
    explicit GameProcessorA(Log& log) : RecordingProcessor("gameA", log) {}
};
struct GameProcessorB : RecordingProcessor {
    explicit GameProcessorB(Log& log) : RecordingProcessor("gameB", log) {}
};

class WorldTest : public ::testing::Test {
protected:
    // Must be declared before the table, whose factories refer to it. Worlds are locals of the
    // test bodies, so they are destroyed before this member and can still log their deletions.
    Log log;
    WorldBuiltins builtins = test::recordingBuiltins(log);
};

TEST(WorldFresh, StartsEmptyWithDefaultLightingAndUnpaused) {
    World world;  // the global table: only the tag processor
    EXPECT_EQ(world.getEntitiesCount(), 0);
    EXPECT_EQ(world.getRenderingParams().getAmbientLight(), glm::vec3(1.0f));
    EXPECT_EQ(world.getRenderingParams().getFogDensity(), 0.0f);
    EXPECT_TRUE(world.getRenderingParams().getLights().empty());
    EXPECT_FALSE(world.isPaused());
    EXPECT_NE(world.builtin(BuiltinProcessor::Tags), nullptr);
    EXPECT_NO_THROW(world.tags());
    // An empty slot gives null here, whereas the typed accessors sceneGraph() and tags() throw for
    // one.
    EXPECT_EQ(world.builtin(BuiltinProcessor::SceneGraph), nullptr);
}

TEST_F(WorldTest, FirstTwoEntitiesAreTheFirstHandlesAndGetSceneGraphRecords) {
    World world(builtins);
    const Entity first = world.spawn();
    const Entity second = world.spawn();
    // The exact IDs are pinned: counting starts at 0x80000 and the second entity gets the next
    // value, so a change in how handles are built shows up here.
    EXPECT_EQ(first.getID(), 0x80000u);
    EXPECT_EQ(second.getID(), 0x80001u);
    EXPECT_TRUE(world.hierarchy()->has(first));
    EXPECT_TRUE(world.hierarchy()->has(second));
    EXPECT_EQ(world.getEntitiesCount(), 2);
    EXPECT_TRUE(world.alive(first));
}

TEST_F(WorldTest, DestroyingTwiceOrDestroyingNullChangesNothing) {
    World world(builtins);
    const Entity entity = world.spawn();
    // A second entity keeps the count at 1 after the first destroy, so a repeated destroy that
    // counted again would show as 0.
    world.spawn();
    world.destroy(entity);
    EXPECT_FALSE(world.alive(entity));
    EXPECT_EQ(world.getEntitiesCount(), 1);
    world.destroy(entity);
    world.destroy(Entity());
    // The recursive route has to turn away null and stale handles as well, before it asks the
    // hierarchy for children.
    world.destroyWithChildren(Entity());
    world.destroyWithChildren(entity);
    EXPECT_EQ(world.getEntitiesCount(), 1);
    EXPECT_FALSE(world.alive(Entity()));
}

TEST_F(WorldTest, StaleHandleDoesNotReachTheEntityThatReusedItsIndex) {
    World world(builtins);
    const Entity old = world.spawn();
    world.destroy(old);
    const Entity reused = world.spawn();
    // Without real reuse of the index the checks below would prove nothing, so the test stops here
    // if it did not happen. The two handles share an index and still differ, which is how the
    // world can tell the stale one.
    ASSERT_EQ(reused.index(), old.index());
    world.destroy(old);
    EXPECT_TRUE(world.alive(reused));
    EXPECT_TRUE(world.hierarchy()->has(reused));
}

TEST_F(WorldTest, UpdateRunsPhysicsTimeGameThenEngineProcessorsInOrder) {
    World world(builtins);
    LoggingListener listener(log);
    world.timeManager().registerTimeListener(&listener);
    world.addProcessor(std::make_unique<GameProcessorA>(log));
    world.addProcessor(std::make_unique<GameProcessorB>(log));
    log.clear();

    world.update();

    // Physics is the one built-in that runs ahead of the time listeners and the game processors;
    // the other built-ins follow them. The order in which the table was filled plays no part: it
    // starts with the static mesh slot, yet physics comes first.
    const Log expected = {"physics.update",    "listener.onUpdate", "gameA.update",  "gameB.update",
                          "scenegraph.update", "particles.update",  "staticmesh.update", "sprite.update",
                          "tags.update"};
    EXPECT_EQ(log, expected);
}

TEST_F(WorldTest, PausedWorldDrawsButUpdatesNothingAndStillCleansUp) {
    World world(builtins);
    LoggingListener listener(log);
    // Registered and dropped again so that the entry count after the paused update can tell
    // whether cleanup ran: 1 means that just the other listener is left.
    LoggingListener dropped(log);
    world.timeManager().registerTimeListener(&listener);
    world.timeManager().registerTimeListener(&dropped);
    world.timeManager().unregisterTimeListener(&dropped);
    bool timerFired = false;
    // With a delay of 0 the timer is due at the first update that lets time run, so its silence
    // shows that the paused update did not.
    world.timeManager().addTimer([&] { timerFired = true; }, 0.0f);
    world.addProcessor(std::make_unique<GameProcessorA>(log));
    world.pauseSimulation(true);
    log.clear();

    world.update();
    world.collectRenderOperations(test::fakeQueue());

    // The paused update adds no line at all; these come from the draw. Its order is not that of
    // update: built-ins draw first, with static meshes leading, and game processors draw last.
    const Log expected = {"staticmesh.draw", "particles.draw", "physics.draw", "scenegraph.draw",
                          "sprite.draw",     "tags.draw",      "gameA.draw"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(timerFired);
    EXPECT_EQ(world.timeManager().getListenerEntryCount(), 1u);

    world.pauseSimulation(false);
    log.clear();
    world.update();
    EXPECT_TRUE(timerFired);
    // One line and not two: the listener dropped before the pause does not come back after it.
    EXPECT_EQ(std::count(log.begin(), log.end(), "listener.onUpdate"), 1);
}

TEST_F(WorldTest, WorldTimeManagerRunsOnTheGameFrameTime) {
    builtins.setFrameTime([] { return 0.1f; });
    World world(builtins);
    int fired = 0;
    // Each update adds 0.1 s. After two the sum is 0.2, still below 0.25; the third brings it to
    // 0.3 and the timer fires, once.
    world.timeManager().addTimer([&] { ++fired; }, 0.25f);
    world.update();
    world.update();
    EXPECT_EQ(fired, 0);
    world.update();
    EXPECT_EQ(fired, 1);
}

TEST_F(WorldTest, DrawWritesUpToTwoLightsIntoTheQueueSlots) {
    std::vector<std::pair<int, std::uint32_t>> written;
    // Takes the place of the write into a real queue, so slots and lights can be collected while
    // the fake queue stays untouched.
    builtins.setLightWriter([&](RenderQueue&, int slot, const Light& light) {
        written.emplace_back(slot, light.name.getId());
    });
    World world(builtins);
    world.collectRenderOperations(test::fakeQueue());
    // With no lights the writer is not called at all; free slots are not filled with a default
    // light.
    EXPECT_TRUE(written.empty());

    world.getRenderingParams().addLight(Light(Id("sun")));
    world.getRenderingParams().addLight(Light(Id("rim")));
    world.collectRenderOperations(test::fakeQueue());
    // The slot is the position in the list of lights, in the order they were added. The first draw
    // wrote nothing, so these two entries come from the second draw alone.
    const std::vector<std::pair<int, std::uint32_t>> expected = {{0, Id("sun").getId()}, {1, Id("rim").getId()}};
    EXPECT_EQ(written, expected);
}

TEST_F(WorldTest, DestroyRemovesBuiltInsInBuiltInOrderThenGameProcessors) {
    World world(builtins);
    auto& game = world.addProcessor(std::make_unique<GameProcessorA>(log));
    const Entity entity = world.spawn();
    // Just the processors that hold a record are told to remove the entity. Three get one by hand
    // and the scene graph got its own from spawn; physics, particles and sprites have none and
    // must not appear in the log.
    game.add(entity);
    // The cast holds because recordingBuiltins puts a RecordingProcessor in this slot and in the
    // tag slot. It would be wrong for the scene-graph slot, which holds a StubHierarchy.
    static_cast<RecordingProcessor&>(*world.builtin(BuiltinProcessor::StaticMesh)).add(entity);
    static_cast<RecordingProcessor&>(*world.builtin(BuiltinProcessor::Tags)).add(entity);
    log.clear();

    world.destroy(entity);

    const std::string id = std::to_string(entity.getID());
    const Log expected = {"staticmesh.remove:" + id, "scenegraph.remove:" + id, "tags.remove:" + id,
                          "gameA.remove:" + id};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(world.getEntitiesCount(), 0);
}

// A processor that calls out before it drops its record, as a controller's
// onDestroying does; the handler destroys the same entity again and makes a
// new one.
struct CallsOutOnRemove : RecordingProcessor {
    CallsOutOnRemove(Log& log, World& world) : RecordingProcessor("callsOut", log), world(world) {}
    void remove(Entity entity) override {
        // The outer destroy of this entity is still running and has() is still true here. The
        // nested call must therefore return at once; if it began the walk again, it would come
        // back to this remove without end.
        world.destroy(entity);
        // Spawning now tests when the handle is released. Had the nested destroy released it, this
        // spawn could take over the index, and the outer destroy would then release it a second
        // time under the new owner.
        madeInHandler = world.spawn();
        // The record goes last, so the nested calls above meet a processor that still claims the
        // entity.
        RecordingProcessor::remove(entity);
    }
    World& world;
    Entity madeInHandler;
};

TEST_F(WorldTest, DestroyingAnEntityAgainFromItsOwnDestructionRemovesAndReleasesItOnce) {
    World world(builtins);
    auto& callsOut = world.addProcessor(std::make_unique<CallsOutOnRemove>(log, world));
    auto& after = world.addProcessor(std::make_unique<GameProcessorB>(log));
    const Entity entity = world.spawn();
    callsOut.add(entity);
    after.add(entity);
    log.clear();

    world.destroy(entity);

    const std::string id = std::to_string(entity.getID());
    // One line per processor in spite of the nested destroy, and the processor behind the calling
    // one still gets its turn.
    const Log expected = {"scenegraph.remove:" + id, "callsOut.remove:" + id, "gameB.remove:" + id};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(world.alive(entity));
    ASSERT_TRUE(world.alive(callsOut.madeInHandler));
    // The destroyed entity is gone and the one made in the handler counts, which leaves 1.
    EXPECT_EQ(world.getEntitiesCount(), 1);
    // An index released twice would be handed out twice, and this spawn would then return the
    // handle that the handler's entity already has.
    const Entity next = world.spawn();
    EXPECT_NE(next.getID(), callsOut.madeInHandler.getID()) << "the handle was retired once, not twice";
    EXPECT_EQ(world.getEntitiesCount(), 2);
}

TEST_F(WorldTest, DestroyWithChildrenGoesDepthFirst) {
    World world(builtins);
    const Entity root = world.spawn();
    const Entity childA = world.spawn();
    const Entity childB = world.spawn();
    const Entity grandchild = world.spawn();
    const Entity bystander = world.spawn();
    world.hierarchy()->attachChild(root, childA);
    world.hierarchy()->attachChild(root, childB);
    world.hierarchy()->attachChild(childA, grandchild);
    log.clear();

    world.destroyWithChildren(root);

    auto removed = [](Entity e) { return "scenegraph.remove:" + std::to_string(e.getID()); };
    // Children go before their parent and siblings in the order they were attached. The branch of
    // childA is finished, grandchild first, before childB is touched, and root comes last, when no
    // children are left under it.
    const Log expected = {removed(grandchild), removed(childA), removed(childB), removed(root)};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(world.getEntitiesCount(), 1);
    EXPECT_TRUE(world.alive(bystander));
}

// A processor that marks entities for destruction from its update, as game
// code meeting them in the middle of a walk does.
struct MarkingProcessor : RecordingProcessor {
    explicit MarkingProcessor(Log& log) : RecordingProcessor("marking", log) {}
    void update(float frameTime) override {
        RecordingProcessor::update(frameTime);
        for (Entity entity : marks) {
            // Marking leaves the entity in place, so processors that still have to update in this
            // pass can meet it without finding it half removed.
            world->destroySoon(entity);
        }
        marks.clear();
    }
    // Set by the test after the processor has been added; it must be set before an update that
    // finds marks.
    World* world = nullptr;
    std::vector<Entity> marks;
};

TEST_F(WorldTest, EntitiesMarkedForDestructionGoAfterTheGameProcessorsOnce) {
    World world(builtins);
    auto& marking = world.addProcessor(std::make_unique<MarkingProcessor>(log));
    world.addProcessor(std::make_unique<GameProcessorB>(log));
    marking.world = &world;
    const Entity parent = world.spawn();
    const Entity child = world.spawn();
    const Entity kept = world.spawn();
    world.hierarchy()->attachChild(parent, child);
    // The parent is marked twice and a null handle is mixed in; the log must show one removal for
    // the parent and none for null. The child is not marked at all, but goes along with its
    // parent.
    marking.marks = {parent, parent, Entity()};
    log.clear();

    world.update();
    auto removed = [](Entity e) { return "scenegraph.remove:" + std::to_string(e.getID()); };
    // The safe point lies between the last game processor and the scene graph's update. So gameB
    // still runs with both entities present, while the engine processors after it no longer see
    // them.
    const Log expected = {"physics.update",   "marking.update",   "gameB.update",      removed(child),
                          removed(parent),    "scenegraph.update", "particles.update", "staticmesh.update",
                          "sprite.update",    "tags.update"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(world.alive(parent));
    EXPECT_FALSE(world.alive(child));
    EXPECT_TRUE(world.alive(kept));

    // Outside an update a mark waits for the next safe point; a paused
    // world still takes it.
    world.destroySoon(kept);
    // Unlike destroyWhenSafe, destroySoon does not act at once outside an update either.
    EXPECT_TRUE(world.alive(kept));
    world.pauseSimulation(true);
    world.update();
    EXPECT_FALSE(world.alive(kept));

    const Entity late = world.spawn();
    world.destroySoon(late);
    // Empties the queue on request, without an update.
    world.destroyQueued();
    EXPECT_FALSE(world.alive(late));
}

// Destroys through destroyWhenSafe from its update, as a script does when a
// processor calls it, and records what the world reports meanwhile.
struct SafeDestroyingProcessor : RecordingProcessor {
    explicit SafeDestroyingProcessor(Log& log) : RecordingProcessor("safe", log) {}
    void update(float frameTime) override {
        RecordingProcessor::update(frameTime);
        for (auto [entity, withChildren] : destroys) {
            // Called while the world is updating, so the removal is put off, but the world must
            // report the entity as gone from this moment.
            world->destroyWhenSafe(entity, withChildren);
        }
        destroys.clear();
        // Read in the same update straight after the destroys, so each pair of alive and doomed
        // shows the state before the safe point.
        for (Entity entity : watched) {
            seen.push_back({world->alive(entity), world->doomed(entity)});
        }
    }
    World* world = nullptr;
    std::vector<std::pair<Entity, bool>> destroys;
    std::vector<Entity> watched;
    std::vector<std::pair<bool, bool>> seen;
};

TEST_F(WorldTest, DestroyWhenSafeWaitsForTheSafePointOnlyWhileTheWorldUpdates) {
    World world(builtins);
    auto& safe = world.addProcessor(std::make_unique<SafeDestroyingProcessor>(log));
    safe.world = &world;
    const Entity parent = world.spawn();
    const Entity child = world.spawn();
    const Entity grandchild = world.spawn();
    const Entity alone = world.spawn();
    const Entity orphaned = world.spawn();
    const Entity kept = world.spawn();
    world.hierarchy()->attachChild(parent, child);
    world.hierarchy()->attachChild(child, grandchild);
    log.clear();
    world.hierarchy()->attachChild(alone, orphaned);
    // The parent is destroyed twice to show that a repeat does no harm. The entity named alone
    // goes without its children, so orphaned has to survive it.
    safe.destroys = {{parent, true}, {alone, false}, {parent, true}};
    safe.watched = {parent, child, grandchild, alone, orphaned, kept};
    EXPECT_FALSE(world.updating());
    world.update();
    // Gone (not alive, doomed) for the rest of the update, with its children;
    // the entity destroyed alone leaves its child out. The scene graph still
    // holds them all until the safe point.
    const std::vector<std::pair<bool, bool>> during = {{false, true}, {false, true}, {false, true},
                                                       {false, true}, {true, false}, {true, false}};
    // The pairs follow the order of the watched list. The child and grandchild are doomed through
    // the parent although neither was named in a call.
    EXPECT_EQ(safe.seen, during);
    const auto removed = [](Entity e) { return "scenegraph.remove:" + std::to_string(e.getID()); };
    // Gives the place of a line in the log; a line that is not there counts as log.size(), behind
    // all real ones.
    const auto at = [this](const std::string& entry) { return std::find(log.begin(), log.end(), entry) - log.begin(); };
    EXPECT_LT(at("safe.update"), at(removed(grandchild)));
    EXPECT_LT(at(removed(grandchild)), at(removed(child)));
    EXPECT_LT(at(removed(child)), at(removed(parent)));
    // The entity destroyed without its children is also removed before the engine processors that
    // follow game code get to update.
    EXPECT_LT(at(removed(alone)), at("scenegraph.update"));
    EXPECT_FALSE(world.alive(parent));
    EXPECT_FALSE(world.alive(child));
    EXPECT_FALSE(world.alive(grandchild));
    EXPECT_FALSE(world.alive(alone));
    EXPECT_TRUE(world.alive(orphaned));
    EXPECT_FALSE(world.doomed(orphaned));
    EXPECT_FALSE(world.updating());

    // Outside an update it is immediate.
    world.destroyWhenSafe(kept, false);
    EXPECT_FALSE(world.alive(kept));
    world.destroyWhenSafe(Entity(), true);
    // The null handle passed just above left no trace: it is not doomed either.
    EXPECT_FALSE(world.doomed(Entity()));
}

TEST_F(WorldTest, DestroyWithChildrenHandlesLongChains) {
    World world(builtins);
    const Entity root = world.spawn();
    Entity parent = root;
    // Builds one chain of 50,001 entities, root included. A walk that called itself once per level
    // could run out of stack at this depth, so destroyWithChildren has to cope without that.
    for (int i = 0; i < 50000; ++i) {
        const Entity child = world.spawn();
        world.hierarchy()->attachChild(parent, child);
        parent = child;
    }
    world.destroyWithChildren(root);
    EXPECT_EQ(world.getEntitiesCount(), 0);
}

TEST_F(WorldTest, GameProcessorsAreFoundByTypeAndTheFirstOfATypeWins) {
    World world(builtins);
    EXPECT_EQ(world.findProcessor<GameProcessorA>(), nullptr);
    // The two lookups differ in how they report an absent type: find returns null, get throws.
    EXPECT_THROW(world.getProcessor<GameProcessorA>(), std::logic_error);

    auto& first = world.addProcessor(std::make_unique<GameProcessorA>(log));
    // A second processor of the same type is accepted. Lookups keep returning the first one, but
    // both are updated, hence the count of 2 below.
    world.addProcessor(std::make_unique<GameProcessorA>(log));
    auto& other = world.addProcessor(std::make_unique<GameProcessorB>(log));
    EXPECT_EQ(&world.getProcessor<GameProcessorA>(), &first);
    EXPECT_EQ(&world.getProcessor<GameProcessorB>(), &other);

    log.clear();
    world.update();
    EXPECT_EQ(std::count(log.begin(), log.end(), "gameA.update"), 2);
}

TEST(WorldMissingBuiltins, AccessorsOfUnregisteredSlotsThrowAndTheRestWorks) {
    WorldBuiltins empty;
    // Every slot of this table is empty, the tag slot included, unlike the global table that a
    // default World uses.
    World world(empty);
    EXPECT_THROW(world.sceneGraph<EntityHierarchy>(), std::logic_error);
    EXPECT_THROW(world.tags(), std::logic_error);
    const Entity entity = world.spawn();
    EXPECT_TRUE(world.alive(entity));
    // Update and draw have to skip the empty slots instead of calling through them.
    world.update();
    world.collectRenderOperations(test::fakeQueue());
    // With no hierarchy there are no children to ask for; the entity itself must still be
    // destroyed.
    world.destroyWithChildren(entity);
    EXPECT_EQ(world.getEntitiesCount(), 0);
    EXPECT_EQ(world.getCamera(), nullptr);
}

TEST_F(WorldTest, TeardownDeletesGameProcessorsThenBuiltInsInTeardownOrder) {
    World world(builtins);
    world.addProcessor(std::make_unique<GameProcessorA>(log));
    world.addProcessor(std::make_unique<GameProcessorB>(log));
    const Entity entity = world.spawn();
    bool taskRan = false;
    // Still queued when the world is torn down. It must be thrown away and not run, since it could
    // reach into a world that is already gone.
    world.timeManager().enqueueForNextUpdate([&] { taskRan = true; });
    log.clear();

    world.destroyWorld();

    // Game processors go first, in the order they were added, and the scene graph goes last, so it
    // still exists while each of the others is deleted.
    const Log expected = {"gameA.deleted",     "gameB.deleted",  "tags.deleted",    "staticmesh.deleted",
                          "sprite.deleted",    "particles.deleted", "physics.deleted", "scenegraph.deleted"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(world.alive(entity));
    EXPECT_EQ(world.timeManager().getQueuedTaskCount(), 0u);
    EXPECT_FALSE(taskRan);
    EXPECT_EQ(world.findProcessor<GameProcessorA>(), nullptr);

    log.clear();
    // A second teardown and an update after it must do nothing: no processor is left to call or to
    // delete.
    world.destroyWorld();
    world.update();
    EXPECT_TRUE(log.empty());
}

TEST_F(WorldTest, SpawnFromFileUsesTheDescriptionLookup) {
    Json::Value description(Json::objectValue);
    // The list of components is empty, so the entity can be made without any component loader.
    description["components"] = Json::Value(Json::arrayValue);
    // The lookup lends a pointer to a description that stays with the test. Null means that there
    // is no such file, and spawnFromFile then returns an invalid handle.
    builtins.setDescriptionLookup([&](const std::string& path) -> const Json::Value* {
        return path == "data/ship.entity" ? &description : nullptr;
    });
    World world(builtins);
    EXPECT_FALSE(world.spawnFromFile("data/missing.entity").isValid());
    const Entity entity = world.spawnFromFile("data/ship.entity");
    EXPECT_TRUE(world.alive(entity));

    WorldBuiltins noLookup;
    World bare(noLookup);
    // Without a lookup even the path that worked above gives an invalid handle, not an error.
    EXPECT_FALSE(bare.spawnFromFile("data/ship.entity").isValid());
}

TEST_F(WorldTest, LoadersOfTheTableAreRegisteredWithEveryWorld) {
    struct NullLoader : EntityComponentLoader {
        void loadComponent(const Json::Value&, Entity, World&) override {}
    };
    // The table holds a factory and not a loader, so each world can own a fresh instance. This
    // loader does nothing, as the test just asks whether it is registered under its name.
    builtins.addLoader(Id("tags"), [] { return std::make_unique<NullLoader>(); });
    World world(builtins);
    EXPECT_NE(world.entityLoader().findLoader(Id("tags")), nullptr);
    EXPECT_EQ(world.entityLoader().findLoader(Id("mesh")), nullptr);
}

TEST(WorldTags, DestroyedEntityLeavesTheTagMaps) {
    World world;
    // The default World brings the real tag processor, so this runs the actual removal from the
    // tag maps and not a recorded one.
    const Entity entity = world.spawn();
    world.tags().add(entity, Id("enemy"));
    world.destroy(entity);
    EXPECT_EQ(world.tags().getCountByTag(Id("enemy")), 0);
    EXPECT_FALSE(world.tags().has(entity));
}

// What counts the entities is told of a doomed one at once, as it would be
// of one destroyed.
TEST(WorldTags, DoomedEntitiesAreNotCounted) {
    World world;
    struct Counting : EntityComponentProcessor {
        void update(float) override {
            // The entity is doomed from inside the update and both counts are read straight
            // afterwards, before the safe point has removed anything.
            world->destroyWhenSafe(doomed, false);
            counts = {world->getEntitiesCount(), world->tags().getCountByTag(Id("enemy"))};
        }
        void draw(RenderQueue&) override {}
        // Claims no entity, so the world has no reason to call its remove.
        bool has(Entity) const override { return false; }
        void remove(Entity) override {}
        World* world = nullptr;
        Entity doomed;
        std::vector<std::int32_t> counts;
    };
    auto& counting = world.addProcessor(std::make_unique<Counting>());
    counting.world = &world;
    counting.doomed = world.spawn();
    world.tags().add(counting.doomed, Id("enemy"));
    world.tags().add(world.spawn(), Id("enemy"));
    world.update();
    // Two entities were tagged and one is doomed, so each count is already 1 in the middle of the
    // update.
    EXPECT_EQ(counting.counts, (std::vector<std::int32_t>{1, 1}));
    // The real removal at the safe point must not subtract the entity again: the counts stay at 1
    // and do not fall to 0.
    EXPECT_EQ(world.getEntitiesCount(), 1);
    EXPECT_EQ(world.tags().getCountByTag(Id("enemy")), 1);
}

}  // namespace
}  // namespace grelt
