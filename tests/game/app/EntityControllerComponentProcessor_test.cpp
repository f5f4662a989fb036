/*
 * Checks how "native_code" components turn a class name into a controller object and drive it
 * through its life. Spawning looks the class up in the registered native types and creates the
 * controller; the first world update calls init and then onUpdate, later ones only onUpdate, and
 * destroying the entity calls onDestroying. The test controllers write each call to one shared
 * journal, so most tests compare that list with the exact order expected. The journal is global
 * and has to be cleared for each test.
 */
#include "game/app/EntityControllerComponentProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/JsonUtils.h"
#include "engine/world/World.h"
#include "game/app/GameServices.h"
#include "game/app/GameWorlds.h"
#include "game/app/NativeTypes.h"

namespace zorva {
namespace {

using grelt::Entity;

// What the test controllers did, in order, with the entity's handle.
std::vector<std::string> journal;

// Builds lines such as "init 3"; the ID lets a test tell apart controllers of the same class.
std::string entry(const char* what, Entity entity) {
    return std::string(what) + " " + std::to_string(entity.getID());
}

// Logs each call and keeps what init gave it, so the later calls show whether init came first.
class RecordingController : public IEntityController {
public:
    // The name given here is the one that the JSON "class" field and the lookups by name use.
    static inline const RObject::TypeInfoOf<RecordingController> MyTypeInfo{"RecordingController"};
    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }

    void init(grelt::World* world, Entity entity, const Json::Value& data) override {
        m_world = world;
        m_entity = entity;
        m_data = data;
        // Missing component data arrives as a null value and is logged as "null"; otherwise the
        // test's speed text is logged to prove that the data came through.
        journal.push_back(entry("init", entity) + (data.isNull() ? " null" : " " + data["speed"].asString()));
    }
    void onUpdate(float dt) override {
        m_updates += 1;
        journal.push_back(entry("update", m_entity) + " " + std::to_string(m_updates) + " " + std::to_string(dt));
    }
    // m_entity is still the null entity if init never ran, and the journal line shows it.
    void onDestroying() override { journal.push_back(entry("destroying", m_entity)); }

protected:
    grelt::World* m_world = nullptr;
    Entity m_entity;
    Json::Value m_data;
    int m_updates = 0;
};

// Destroys its own entity, in the world init handed it, from its first
// update, then keeps using itself.
class SelfDestroyingController final : public RecordingController {
public:
    static inline const RObject::TypeInfoOf<SelfDestroyingController> MyTypeInfo{"SelfDestroyingController"};
    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }

    void onUpdate(float dt) override {
        // Destroying comes first on purpose: the base update then still writes m_updates and reads
        // m_entity, which needs the controller to outlive its entity's record until this call
        // returns.
        m_world->destroy(m_entity);
        RecordingController::onUpdate(dt);
    }
};

// Not an entity controller: a registered class of another kind.
class SomeBehaviour final : public RObject {
public:
    static inline const RObject::TypeInfoOf<SomeBehaviour> MyTypeInfo{"SomeBehaviour"};
    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
};

class ControllerComponentTest : public ::testing::Test {
protected:
    // The types and the table must be filled before the first spawn, since that is when
    // controllers are created. The processor is fetched only after addGenericProcessors has added
    // it.
    ControllerComponentTest() : world(makeBuiltins()) {
        types.registerType(RecordingController::MyTypeInfo);
        types.registerType(SelfDestroyingController::MyTypeInfo);
        types.registerType(SomeBehaviour::MyTypeInfo);
        table.nativeTypes = &types;
        addGenericProcessors(world, nullptr);
        processor = &world.getProcessor<EntityControllerComponentProcessor>();
        journal.clear();
    }

    static grelt::WorldBuiltins makeBuiltins() {
        grelt::WorldBuiltins builtins;
        // A fixed frame time makes each update's dt print as "0.250000" in the journal.
        builtins.setFrameTime([] { return 0.25f; });
        registerGameComponentLoaders(builtins);
        return builtins;
    }

    Entity spawn(const std::string& nativeCode) {
        return world.spawnFromJson(
            grelt::JsonUtils::fromString(R"({"components": [{"type": "native_code", "data": )" + nativeCode + "}]}"));
    }

    // Members are destroyed in reverse order, so the world and its controllers go while the
    // services are still installed and the type registry still exists.
    NativeTypes types;
    GameServices table;
    ScopedGameServices installed{table};
    grelt::World world;
    EntityControllerComponentProcessor* processor = nullptr;
};

TEST_F(ControllerComponentTest, InitRunsOnceBeforeTheFirstUpdateWithTheComponentData) {
    const Entity withData = spawn(R"({"class": "RecordingController", "data": {"speed": "fast"}})");
    const Entity without = spawn(R"({"class": "RecordingController"})");
    ASSERT_TRUE(withData.isValid());
    // Spawning creates the controller but does not call init; until then the record holds the
    // data.
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(processor->find(withData)->data["speed"].asString(), "fast");

    world.update();
    world.update();
    // Each controller gets its init directly followed by its first update, before the next
    // entity's turn. There is no separate pass of inits, so an init cannot count on later entities
    // being initialised.
    EXPECT_EQ(journal, (std::vector<std::string>{
                           entry("init", withData) + " fast",
                           entry("update", withData) + " 1 0.250000",
                           entry("init", without) + " null",
                           entry("update", without) + " 1 0.250000",
                           entry("update", withData) + " 2 0.250000",
                           entry("update", without) + " 2 0.250000",
                       }));
    // The copy of the data is dropped once init has had it.
    EXPECT_TRUE(processor->find(withData)->data.isNull());
}

// A lookup succeeds only if the name is that of the object's own class and the object can be cast
// to the requested type. No update has run, so controllers can be found before their init.
TEST_F(ControllerComponentTest, LookUpByTypeNameNeedsTheNameAndTheClass) {
    const Entity recording = spawn(R"({"class": "RecordingController"})");
    const Entity selfDestroying = spawn(R"({"class": "SelfDestroyingController"})");
    const Entity unusable = spawn(R"({"class": "SomeBehaviour"})");
    const Entity bare = world.spawn();
    const grelt::Id recordingName("RecordingController");
    const grelt::Id selfDestroyingName("SelfDestroyingController");
    struct Case {
        const char* what;
        Entity entity;
        grelt::Id name;
        // Chooses the requested type: the derived class if true, otherwise RecordingController.
        bool asDerived;
        bool found;
    };
    const Case cases[] = {
        {"its own name and class", recording, recordingName, false, true},
        {"a derived class through its base", selfDestroying, selfDestroyingName, false, true},
        {"another class's name", recording, selfDestroyingName, false, false},
        {"the right name but a class it is not", recording, recordingName, true, false},
        {"a record without a controller", unusable, grelt::Id("SomeBehaviour"), false, false},
        {"no record", bare, recordingName, false, false},
        {"the null entity", Entity(), recordingName, false, false},
    };
    for (const Case& c : cases) {
        const IEntityController* found =
            c.asDerived ? static_cast<IEntityController*>(processor->getControllerAs<SelfDestroyingController>(c.entity, c.name))
                        : processor->getControllerAs<RecordingController>(c.entity, c.name);
        EXPECT_EQ(found != nullptr, c.found) << c.what;
        if (c.found && found != nullptr) {
            EXPECT_EQ(found, processor->find(c.entity)->controller.get()) << c.what;
        }
    }
}

TEST_F(ControllerComponentTest, DestroyingTheEntityRunsOnDestroyingOnce) {
    const Entity e = spawn(R"({"class": "RecordingController"})");
    world.update();
    world.destroy(e);
    // The handle is stale by now, so the second call must do nothing.
    world.destroy(e);
    EXPECT_EQ(journal.back(), entry("destroying", e));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), entry("destroying", e)), 1);
    EXPECT_FALSE(processor->has(e));
}

// The controller exists from the spawn on, so it gets onDestroying even though init was never
// called. Implementations must cope with that order.
TEST_F(ControllerComponentTest, AnEntityDestroyedBeforeAnyUpdateIsNeverInitialised) {
    const Entity e = spawn(R"({"class": "RecordingController", "data": {"speed": "slow"}})");
    world.destroy(e);
    world.update();
    // Without init the controller never learnt its entity.
    EXPECT_EQ(journal, std::vector<std::string>{entry("destroying", Entity())});
}

TEST_F(ControllerComponentTest, AControllerMayDestroyItsOwnEntityDuringItsUpdate) {
    // Spawned first, so that removing its record in the middle of the update could disturb the
    // walk over the two that follow.
    const Entity self = spawn(R"({"class": "SelfDestroyingController"})");
    const Entity b = spawn(R"({"class": "RecordingController"})");
    const Entity c = spawn(R"({"class": "RecordingController"})");
    world.update();
    EXPECT_FALSE(world.alive(self));
    EXPECT_FALSE(processor->has(self));
    // It finished its own update on a live object, after its onDestroying,
    // and the others were not skipped.
    EXPECT_EQ(journal, (std::vector<std::string>{
                           entry("init", self) + " null",
                           entry("destroying", self),
                           entry("update", self) + " 1 0.250000",
                           entry("init", b) + " null",
                           entry("update", b) + " 1 0.250000",
                           entry("init", c) + " null",
                           entry("update", c) + " 1 0.250000",
                       }));
    world.update();
    // Seven entries from the first update, plus one more update each for b and c.
    EXPECT_EQ(journal.size(), 9u);
}

// A class that is unknown or of the wrong kind is not a load error: the entity stays, with a null
// controller. The update still marks its record as initialised and drops the data, and both the
// update and the destruction must step around the null.
TEST_F(ControllerComponentTest, AnUnusableClassKeepsARecordWithoutController) {
    const Entity behaviour = spawn(R"({"class": "SomeBehaviour", "data": {"speed": 1}})");
    const Entity unknown = spawn(R"({"class": "NoSuchClass"})");
    ASSERT_TRUE(processor->has(behaviour));
    ASSERT_TRUE(processor->has(unknown));
    EXPECT_EQ(processor->find(behaviour)->controller, nullptr);
    world.update();
    EXPECT_TRUE(processor->find(behaviour)->initialised);
    EXPECT_TRUE(processor->find(behaviour)->data.isNull());
    world.destroy(behaviour);
    EXPECT_TRUE(journal.empty());
}

TEST_F(ControllerComponentTest, TwoEntitiesOfOneClassGetTwoControllers) {
    const Entity a = spawn(R"({"class": "RecordingController"})");
    const Entity b = spawn(R"({"class": "RecordingController"})");
    EXPECT_NE(processor->find(a)->controller, processor->find(b)->controller);
}

// Unlike an unknown name, a class that is a number or is missing altogether fails the load, and no
// entity is left behind.
TEST_F(ControllerComponentTest, AClassThatIsNotTextFailsTheEntity) {
    EXPECT_FALSE(spawn(R"({"class": 5})").isValid());
    EXPECT_FALSE(spawn(R"({"data": {}})").isValid());
    EXPECT_EQ(world.getEntitiesCount(), 0);
}

TEST_F(ControllerComponentTest, TearingTheWorldDownReleasesControllersWithoutOnDestroying) {
    spawn(R"({"class": "RecordingController"})");
    world.update();
    // Leaves only what the teardown itself would write.
    journal.clear();
    world.destroyWorld();
    EXPECT_TRUE(journal.empty());
}

} // namespace
} // namespace zorva
