/*
 * Checks how agents are loaded, refreshed, targeted and told about damage, using a behaviour that
 * records what it is given. On each step the processor first refreshes an agent's state from the
 * world, then initialises its behaviour if that has not happened yet, and updates it if the agent
 * is active. Damage and events arrive between steps and change the state or reach the behaviour at
 * once. Tests therefore look both at the state directly and at the copies the behaviour took
 * during its updates.
 */
#include "game/gameplay/AIComponentProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "engine/core/JsonUtils.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GlobalIds.h"
#include "game/app/RObject.h"
#include "game/gameplay/AIAgentState.h"
#include "game/gameplay/BombController.h"
#include "game/app/Events.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/IAIAgentBehaviour.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace ai_component_test {

using grelt::Entity;

// What one behaviour saw of its agent, frame by frame.
struct Seen {
    Entity target;
    glm::vec3 targetPosition{0.0f};
    glm::vec3 toTarget{0.0f};
    float distanceToTarget = 0.0f;
    float health = 0.0f;
};

// A behaviour that records every call, and runs the test's script in its
// update when one is given.
class ScriptedBehaviour final : public IAIAgentBehaviour {
public:
    // The name in the type info is the one the component data gives under "behaviour"; the fixture
    // must register it before an agent is loaded.
    static inline const RObject::TypeInfoOf<ScriptedBehaviour> MyTypeInfo{"ScriptedTestBehaviour"};

    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
    void onEvent(grelt::Id event) override { events.push_back(event); }
    void init(AIAgentState* agentState, const Json::Value& data) override {
        ++inits;
        // Kept without owning it: the processor holds the state, and a test below checks that this
        // is the very object getAgentState returns.
        state = agentState;
        initData = data;
    }
    void update(float dt) override {
        updates.push_back(dt);
        // Copied before the script runs, so the record shows what the refresh delivered and not
        // what the script changed.
        seen.push_back({state->target, state->targetPosition, state->toTarget, state->distanceToTarget,
                        state->health});
        // Comes last because a script may destroy its own agent; nothing of this object is used
        // after the call.
        if (script) {
            script(*state);
        }
    }
    void setActive(bool active) override { activations.push_back(active); }
    ~ScriptedBehaviour() override {
        // The flag is shared with the test, which can still read it once the behaviour is gone.
        if (destroyed) {
            *destroyed = true;
        }
    }

    int inits = 0;
    AIAgentState* state = nullptr;
    Json::Value initData;
    std::vector<float> updates;
    std::vector<Seen> seen;
    std::vector<grelt::Id> events;
    std::vector<bool> activations;
    std::function<void(AIAgentState&)> script;
    // Set when the behaviour is destroyed, for a test that watches it.
    std::shared_ptr<bool> destroyed;
};

// Key in the agent's float map for the threshold at which damage by the player makes the agent
// turn on the player.
constexpr grelt::Id kFocus{"focus_on_player_damage_perc"};
// Sent to the behaviour for each hit its agent takes while active, whoever fired it.
constexpr grelt::Id kTakingFire{"AI_AGENT_TAKING_FIRE"};

// A bodiless entity with hit points, tags and, when given, the "ai" and
// "data" components.
std::string shipWith(int hitPoints, const std::string& tags = "", const std::string& ai = "",
                     const std::string& data = "") {
    // The arguments are pasted in as raw JSON, so tags need their own quotes and commas, such as
    // "\"PLAYER_TAG\"". An empty argument leaves its component out altogether, while health is
    // always there.
    std::string components = R"({"type": "health", "data": {"hp": )" + std::to_string(hitPoints) + "}}";
    if (!tags.empty()) {
        components += R"(, {"type": "tags", "data": {"tags": [)" + tags + "]}}";
    }
    if (!data.empty()) {
        components += R"(, {"type": "data", "data": )" + data + "}";
    }
    if (!ai.empty()) {
        components += R"(, {"type": "ai", "data": )" + ai + "}";
    }
    return R"({"components": [)" + components + "]}";
}

// The factory needs only "behaviour"; the extra key shows that the whole object is handed on to
// init.
constexpr const char* kScriptedAi = R"({"behaviour": "ScriptedTestBehaviour", "patrol": 3})";

class AIComponentTest : public ::testing::Test {
protected:
    AIComponentTest() {
        // Registration has to come before the first agent is spawned, or the loader would find no
        // behaviour for it. The player is spawned before the processor because the processor is
        // given the player's entity.
        harness.nativeTypes().registerType(ScriptedBehaviour::MyTypeInfo);
        player = harness.spawn(shipWith(100, "\"PLAYER_TAG\""), {0, 0, -40});
        ai = &harness.addAiProcessor(player);
    }

    // The damage figures in the tests below are chosen against these 200 hit points: 150 leaves a
    // quarter.
    Entity agent(const glm::vec3& position, int hitPoints = 200, const std::string& tags = "") {
        return harness.spawn(shipWith(hitPoints, tags, kScriptedAi), position);
    }

    ScriptedBehaviour& behaviourOf(Entity entity) {
        auto* behaviour = dynamic_cast<ScriptedBehaviour*>(ai->getBehaviour(entity));
        // Throws because the framework's fatal assertions work only in functions that return void.
        // The reference is valid only as long as the agent keeps its behaviour.
        if (behaviour == nullptr) {
            throw std::logic_error("no scripted behaviour");
        }
        return *behaviour;
    }

    HealthComponentProcessor& health() { return harness.processor<HealthComponentProcessor>(); }

    test::GameplayHarness harness;
    Entity player;
    AIComponentProcessor* ai = nullptr;
};

TEST(AIAgentStateTest, TypedMapsGiveTheStoredValueOrTheDefault) {
    AIAgentState state;
    // Nothing is stored yet, so each getter has to hand back its argument.
    EXPECT_EQ(state.getFloat("speed", 2.5f), 2.5f);
    EXPECT_EQ(state.getInt("count", -3), -3);
    EXPECT_TRUE(state.getBool("flag", true));
    EXPECT_EQ(state.getVec3("spot", {1, 2, 3}), glm::vec3(1, 2, 3));
    EXPECT_EQ(state.getId("name", "fallback"), grelt::Id("fallback"));

    state.setFloat("speed", 4.0f);
    // A second set under the same key replaces the first, so 5 is read below and not 4.
    state.setFloat("speed", 5.0f);
    state.setInt("count", 7);
    state.setBool("flag", false);
    state.setVec3("spot", {4, 5, 6});
    state.setId("name", "stored");
    // The defaults passed here differ from the stored values, so a lookup that missed its key
    // would show.
    EXPECT_EQ(state.getFloat("speed", 0.0f), 5.0f);
    EXPECT_EQ(state.getInt("count", 0), 7);
    EXPECT_FALSE(state.getBool("flag", true));
    EXPECT_EQ(state.getVec3("spot", {}), glm::vec3(4, 5, 6));
    EXPECT_EQ(state.getId("name", {}), grelt::Id("stored"));

    // Booleans share the int map: 1 and 0 as ints, any non-zero int as true.
    state.setBool("count", true);
    EXPECT_EQ(state.getInt("count", 0), 1);
    state.setInt("flag", -2);
    EXPECT_TRUE(state.getBool("flag", false));
}

TEST_F(AIComponentTest, TheFactoryMakesOnlyRegisteredBehaviours) {
    // An entity controller, registered as the game registers it.
    ASSERT_NE(harness.nativeTypes().find(grelt::Id("BombController")), nullptr);
    struct Case {
        const char* data;
        bool made;
    };
    const Case cases[] = {
        {R"({"behaviour": "ScriptedTestBehaviour"})", true},
        {R"({"behaviour": "NoSuchBehaviour"})", false},
        // Registered, but an entity controller.
        {R"({"behaviour": "BombController"})", false},
        {R"({"behaviour": 12})", false},
        {R"({})", false},
        {R"([1, 2])", false},
    };
    // Bad data gives null and not an exception: an unknown name, a name of the wrong kind, a
    // number, a missing key, and an array where an object is expected.
    for (const Case& c : cases) {
        EXPECT_EQ(IAIAgentBehaviour::create(grelt::JsonUtils::fromString(c.data)) != nullptr, c.made) << c.data;
    }
}

TEST_F(AIComponentTest, TheLoaderMakesAnAgentWhoseBehaviourIsInitialisedOnceWithTheData) {
    const Entity ship = harness.spawn(shipWith(50, "", kScriptedAi, R"({"default_thrust": 2.5})"), {0, 0, 0});
    const Entity plain = harness.spawn(shipWith(50, "", kScriptedAi), {5, 0, 0});
    ASSERT_TRUE(ai->has(ship));
    EXPECT_EQ(ai->getAgentState(ship)->defaultThrust, 2.5f);
    EXPECT_EQ(ai->getAgentState(plain)->defaultThrust, 1.0f);
    ScriptedBehaviour& behaviour = behaviourOf(ship);
    // Loading only creates the behaviour; init waits for the first step.
    EXPECT_EQ(behaviour.inits, 0);

    harness.step(3);
    EXPECT_EQ(behaviour.inits, 1);
    EXPECT_EQ(behaviour.state, ai->getAgentState(ship));
    EXPECT_EQ(behaviour.initData["patrol"].asInt(), 3);
    EXPECT_EQ(behaviour.initData["behaviour"].asString(), "ScriptedTestBehaviour");
    // Three steps give three updates, so the step that initialises the behaviour also updates it.
    ASSERT_EQ(behaviour.updates.size(), 3u);
    EXPECT_FLOAT_EQ(behaviour.updates[0], harness.frameSeconds());
    EXPECT_EQ(ai->getAgentState(ship)->self, ship);
}

TEST_F(AIComponentTest, AnAiComponentThatIsNotAnObjectIsLeftOut) {
    // Clears what the fixture's own spawns may have reported, so that the count below belongs to
    // this entity.
    harness.loaderReports().clear();
    const Entity ship = harness.spawn(shipWith(50, "", R"("ScriptedTestBehaviour")"), {0, 0, 0});
    EXPECT_TRUE(harness.world().alive(ship));
    // Only the faulty component is dropped; the entity and its other components stay.
    EXPECT_FALSE(ai->has(ship));
    EXPECT_EQ(harness.loaderReports().size(), 1u);
}

TEST_F(AIComponentTest, AnUnregisteredBehaviourLeavesAnAgentWhoseStateIsStillRefreshed) {
    const Entity ship = harness.spawn(shipWith(50, "", R"({"behaviour": "NoSuchBehaviour"})"), {0, 0, 0});
    ASSERT_TRUE(ai->has(ship));
    EXPECT_EQ(ai->getBehaviour(ship), nullptr);
    // This call and the two after it would each reach the behaviour, so each must cope with an
    // agent that has none.
    ai->sendEvent("ANY");
    ai->setActive(ship, false);
    harness.processor<HealthComponentProcessor>().applyDamage(ship, player, 10.0f);
    harness.world().sceneGraph().setPosition(ship, {0, 3, 0});
    // The agent is inactive as well as without a behaviour, and its position is refreshed all the
    // same.
    harness.step();
    EXPECT_EQ(ai->getAgentState(ship)->position, glm::vec3(0, 3, 0));
}

TEST_F(AIComponentTest, AnAgentWithoutTargetsTagNeverKeepsATarget) {
    const Entity ship = agent({1, 2, 3});
    // A low threshold, so that the hit of 100 below is certain to pass it and only the missing
    // targets tag can keep the player from staying the target.
    ai->getAgentState(ship)->setFloat(kFocus, 0.1f);
    ScriptedBehaviour& behaviour = behaviourOf(ship);
    harness.step();
    // Refused at once, without waiting for a step, even though the player is alive.
    ai->setTarget(ship, player);
    EXPECT_FALSE(ai->getAgentState(ship)->target.isValid());
    harness.step();
    health().applyDamage(ship, player, 100.0f);
    // The damage alone points it at the player; the next refresh drops it.
    EXPECT_EQ(ai->getAgentState(ship)->target, player);
    harness.step();

    ASSERT_EQ(behaviour.seen.size(), 3u);
    // The third update comes after the hit, yet it sees no target: the refresh runs before the
    // behaviour and has already dropped the player.
    for (const Seen& seen : behaviour.seen) {
        EXPECT_FALSE(seen.target.isValid());
        // Without a target the state describes a point 10 units from the agent along +Z: (1, 2, 3)
        // becomes (1, 2, 13). Direction and distance match that point, so a behaviour can steer by
        // them without a special case.
        EXPECT_EQ(seen.targetPosition, glm::vec3(1, 2, 13));
        EXPECT_EQ(seen.toTarget, glm::vec3(0, 0, 1));
        EXPECT_FLOAT_EQ(seen.distanceToTarget, 10.0f);
    }
    const AIAgentState& state = *ai->getAgentState(ship);
    EXPECT_EQ(state.targetDirection, glm::vec3(0, 0, 1));
    EXPECT_EQ(state.targetUp, glm::vec3(0, 1, 0));
    EXPECT_EQ(state.targetVelocity, glm::vec3(0.0f));
}

TEST_F(AIComponentTest, TheGeometryTowardsATargetFollowsBothEntities) {
    const Entity ship = agent({0, 0, 0});
    ai->setTargetsTag(ship, PLAYER_TAG);
    // Turned by 90 degrees about Y, the player's forward axis goes from -Z to -X, which is the
    // target direction expected below.
    harness.world().sceneGraph().setOrientation2(player, {0, 90, 0});
    // Fills in the geometry straight away; none of the checks up to the next step need a refresh.
    ai->setTarget(ship, player);
    const AIAgentState& state = *ai->getAgentState(ship);
    EXPECT_EQ(state.target, player);
    EXPECT_EQ(state.targetPosition, glm::vec3(0, 0, -40));
    EXPECT_EQ(state.toTarget, glm::vec3(0, 0, -1));
    EXPECT_FLOAT_EQ(state.distanceToTarget, 40.0f);
    // Ships look along -Z: the agent faces the player.
    EXPECT_FLOAT_EQ(state.facingTarget, 1.0f);
    EXPECT_NEAR(state.targetDirection.x, -1.0f, 1e-5f);
    EXPECT_NEAR(state.targetUp.y, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(state.health, 1.0f);

    // A target at the agent's own position.
    harness.world().sceneGraph().setPosition(player, {0, 0, 0});
    harness.step();
    // At distance zero there is no direction to normalise, so a fixed unit vector along X stands
    // in for it. Its dot product with the agent's forward axis (0, 0, -1) is 0, hence the facing
    // below.
    EXPECT_EQ(state.toTarget, glm::vec3(1, 0, 0));
    EXPECT_EQ(state.distanceToTarget, 0.0f);
    EXPECT_FLOAT_EQ(state.facingTarget, 0.0f);
}

TEST_F(AIComponentTest, AnInvalidTargetIsReplacedByAValidCarrierOfTheTag) {
    const Entity ship = agent({0, 0, 0});
    // One valid candidate and three that must be passed over: one with no hit points left, one
    // whose agent is inactive, and one without a health component.
    const Entity first = harness.spawn(shipWith(10, "\"NPC_TEAM_PLAYER\""), {0, 0, 10});
    const Entity dead = harness.spawn(shipWith(10, "\"NPC_TEAM_PLAYER\""), {0, 0, 20});
    const Entity sleeper = agent({0, 0, 30}, 10, "\"NPC_TEAM_PLAYER\"");
    const Entity noHealth = harness.spawn(R"({"components": [{"type": "tags", "data": {"tags": ["NPC_TEAM_PLAYER"]}}]})");
    health().applyDamage(dead, player, 50.0f);
    ai->setActive(sleeper, false);
    ai->setTargetsTag(ship, NPC_TEAM_PLAYER);

    // Whatever the draws, only `first` qualifies.
    for (int draw = 0; draw < 5; ++draw) {
        // Asking for an invalid target does not leave the agent empty-handed; a replacement is
        // looked for within the same call.
        ai->setTarget(ship, dead);
        EXPECT_EQ(ai->getAgentState(ship)->target, first);
    }
    ai->setTarget(ship, noHealth);
    EXPECT_EQ(ai->getAgentState(ship)->target, first);

    // Now no carrier of the tag qualifies, so the target is cleared and does not stay on the dead
    // entity.
    health().applyDamage(first, player, 50.0f);
    harness.step();
    EXPECT_FALSE(ai->getAgentState(ship)->target.isValid());

    // Waking the sleeper is enough: an agent without a target searches again on the next refresh,
    // with no new call to setTarget.
    ai->setActive(sleeper, true);
    harness.step();
    EXPECT_EQ(ai->getAgentState(ship)->target, sleeper);
    harness.world().destroy(sleeper);
    harness.step();
    EXPECT_FALSE(ai->getAgentState(ship)->target.isValid());
    // After the last candidate is destroyed, the state is back at the point 10 units along +Z from
    // the agent at the origin.
    EXPECT_EQ(behaviourOf(ship).seen.back().targetPosition, glm::vec3(0, 0, 10));
}

TEST_F(AIComponentTest, InitRunsOnceEvenForAnAgentInactiveFromTheStart) {
    const Entity awake = agent({0, 0, 0});
    const Entity asleep = agent({5, 0, 0});
    ai->setActive(asleep, false);
    ScriptedBehaviour& sleeping = behaviourOf(asleep);
    // The behaviour hears of the change before its init has run, so it cannot rely on having its
    // state in setActive.
    EXPECT_EQ(sleeping.activations, std::vector<bool>{false});

    harness.step(2);
    EXPECT_EQ(behaviourOf(awake).inits, 1);
    // Init does not wait for activation; only the updates are withheld.
    EXPECT_EQ(sleeping.inits, 1);
    EXPECT_TRUE(sleeping.updates.empty());
    EXPECT_EQ(behaviourOf(awake).updates.size(), 2u);

    // The state of an inactive agent is still refreshed, and it still hears
    // events sent to all.
    harness.world().sceneGraph().setPosition(asleep, {5, 1, 0});
    harness.step();
    EXPECT_EQ(ai->getAgentState(asleep)->position, glm::vec3(5, 1, 0));
    ai->sendEvent("WAKE_UP");
    EXPECT_EQ(sleeping.events, std::vector<grelt::Id>{grelt::Id("WAKE_UP")});
    EXPECT_EQ(behaviourOf(awake).events, std::vector<grelt::Id>{grelt::Id("WAKE_UP")});
    // Sent to one agent alone, so the sleeper's count stays at one.
    ai->sendEvent2(awake, "ONLY_YOU");
    EXPECT_EQ(behaviourOf(awake).events.back(), grelt::Id("ONLY_YOU"));
    EXPECT_EQ(sleeping.events.size(), 1u);

    // Setting the flag it already has tells nobody.
    ai->setActive(asleep, false);
    ai->setActive(awake, true);
    EXPECT_EQ(sleeping.activations.size(), 1u);
    EXPECT_TRUE(behaviourOf(awake).activations.empty());
    ai->setActive(asleep, true);
    harness.step();
    EXPECT_EQ(sleeping.activations, (std::vector<bool>{false, true}));
    // Waking up does not initialise the behaviour again; updates simply start with the next step.
    EXPECT_EQ(sleeping.inits, 1);
    EXPECT_EQ(sleeping.updates.size(), 1u);
}

TEST_F(AIComponentTest, ThePlayersShareOfDamageTurnsTheAgentOnThePlayer) {
    const Entity ship = agent({0, 0, 0});
    const Entity other = harness.spawn(shipWith(10), {0, 0, 50});
    const Entity npc = harness.spawn(shipWith(10, "\"NPC_TEAM_ENEMY\""), {0, 0, 60});
    ai->setTargetsTag(ship, NPC_TEAM_ENEMY);
    // The agent may turn on the player although its targets tag names another team.
    ai->getAgentState(ship)->setFloat(kFocus, 0.5f);
    harness.step();
    ASSERT_EQ(ai->getAgentState(ship)->target, npc);

    struct Hit {
        Entity source;
        float damage;
        bool onPlayer;
    };
    // Against 200 hit points the player's total goes 0, 60 (0.3), 60, 110 (0.55), so only the last
    // hit passes 0.5. The hits by others do not add to it, and one without a source is accepted.
    const Hit hits[] = {{other, 90.0f, false}, {player, 60.0f, false}, {grelt::Entity(), 30.0f, false},
                        {player, 50.0f, true}};
    for (const Hit& hit : hits) {
        health().applyDamage(ship, hit.source, hit.damage);
        harness.step();
        EXPECT_EQ(ai->getAgentState(ship)->target == player, hit.onPlayer) << hit.damage;
    }
    // The last 50 count in full, although the earlier hits had left only 20 of the 200 hit points.
    EXPECT_FLOAT_EQ(ai->getAgentState(ship)->playerDamage, 110.0f);
    // Every hit reaches the behaviour, whoever fired.
    EXPECT_EQ(behaviourOf(ship).events, std::vector<grelt::Id>(4, kTakingFire));
    // At zero health the agent is still refreshed and updated; the processor itself does not
    // remove it.
    EXPECT_FLOAT_EQ(behaviourOf(ship).seen.back().health, 0.0f);
}

TEST_F(AIComponentTest, WithoutAThresholdTheFirstHitByThePlayerIsEnough) {
    const Entity ship = agent({0, 0, 0});
    ai->setTargetsTag(ship, PLAYER_TAG);
    // A single point out of 200: a missing threshold acts like zero. The target changes with the
    // hit, before any step.
    health().applyDamage(ship, player, 1.0f);
    EXPECT_EQ(ai->getAgentState(ship)->target, player);
}

TEST_F(AIComponentTest, WhoHitTheAgentLastAndWhetherThePlayerEverDid) {
    const Entity ship = agent({0, 0, 0});
    const Entity other = harness.spawn(shipWith(10), {0, 0, 50});
    EXPECT_FALSE(ai->wasDamagedByPlayer(ship));
    // This entity has no agent at all; the question is answered with false and is not an error.
    EXPECT_FALSE(ai->wasDamagedByPlayer(other));

    struct Hit {
        Entity source;
        bool lastByPlayer;
        bool everByPlayer;
    };
    // The first flag follows the latest hit and goes back to false, while the second stays true
    // once the player has hit.
    const Hit hits[] = {{other, false, false}, {player, true, true}, {other, false, true}, {player, true, true}};
    const AIAgentState& state = *ai->getAgentState(ship);
    for (const Hit& hit : hits) {
        health().applyDamage(ship, hit.source, 1.0f);
        EXPECT_EQ(state.lastHitByPlayer, hit.lastByPlayer);
        EXPECT_EQ(ai->wasDamagedByPlayer(ship), hit.everByPlayer);
    }
}

TEST_F(AIComponentTest, TheHealthAfterAHitComesWithTheHitEvenWhenTheRecordIsGone) {
    const Entity ship = agent({0, 0, 0});
    // An earlier listener of the same hit may already have removed the
    // health record.
    health().remove(ship);
    // Published by hand because applyDamage needs the record that was just removed. The 0.4 can
    // then come only from the event, not from a lookup of the entity's health.
    events::EntityDamageApplied hit;
    hit.entity = ship;
    hit.source = player;
    hit.healthFraction = 0.4f;
    hit.damage = 5.0f;
    harness.bus().publish(hit);
    const AIAgentState& state = *ai->getAgentState(ship);
    EXPECT_FLOAT_EQ(state.health, 0.4f);
    EXPECT_EQ(behaviourOf(ship).events, std::vector<grelt::Id>{kTakingFire});
}

TEST_F(AIComponentTest, AnInactiveAgentIgnoresDamage) {
    const Entity ship = agent({0, 0, 0});
    ai->setTargetsTag(ship, PLAYER_TAG);
    ai->setActive(ship, false);
    health().applyDamage(ship, player, 150.0f);
    const AIAgentState& state = *ai->getAgentState(ship);
    // Neither the totals nor the target nor the behaviour take note of the hit; it leaves a trace
    // only in the health record.
    EXPECT_FALSE(ai->wasDamagedByPlayer(ship));
    EXPECT_EQ(state.playerDamage, 0.0f);
    EXPECT_FALSE(state.target.isValid());
    EXPECT_TRUE(behaviourOf(ship).events.empty());
    // The refresh still reads its health.
    harness.step();
    // 200 - 150 = 50, a quarter of the full value.
    EXPECT_FLOAT_EQ(state.health, 0.25f);
}

TEST_F(AIComponentTest, TheTargetIsABoostingPlayerOnlyWhileThePlayersBoostRuns) {
    auto& players = harness.processor<PlayerComponentProcessor>();
    const Entity ship = agent({0, 0, 0});
    ai->setTargetsTag(ship, PLAYER_TAG);
    ai->setTarget(ship, player);
    EXPECT_FALSE(ai->getAgentState(ship)->targetIsBoostingPlayer) << "no boost controller yet";

    players.setPlayer(player);
    // Creates the controller that the next line uses; until then the processor has to treat the
    // missing controller as no boost.
    players.initAcceleration(3.0f, 5.0f, 20.0f, 10.0f);
    players.getAccelerationController()->startAcceleration();
    // The boost is under way only after a step, which also refreshes the agent's view of it.
    harness.step();
    ASSERT_EQ(players.getAccelerationController()->getState(), PlayerAccelerationController::State::BOOSTING);
    EXPECT_TRUE(ai->getAgentState(ship)->targetIsBoostingPlayer);

    // Another target does not boost, even while the player does.
    const Entity npc = harness.spawn(shipWith(10, "\"PLAYER_TAG\""), {0, 0, 60});
    ai->setTarget(ship, npc);
    EXPECT_FALSE(ai->getAgentState(ship)->targetIsBoostingPlayer);
}

TEST_F(AIComponentTest, ABehaviourMayRemoveAgentsFromItsUpdate) {
    const Entity first = agent({0, 0, 0});
    const Entity second = agent({5, 0, 0});
    const Entity third = agent({9, 0, 0});
    grelt::World& world = harness.world();
    // Destroys an agent whose turn is still to come and then the one being updated, so the
    // processor's loop must not rely on either record after the call.
    behaviourOf(first).script = [&world, first, second](AIAgentState&) {
        world.destroy(second);
        world.destroy(first);
    };
    // Lives outside the behaviour, because the script holding it is destroyed together with its
    // agent.
    auto secondUpdates = std::make_shared<int>(0);
    behaviourOf(second).script = [secondUpdates](AIAgentState&) { ++*secondUpdates; };
    ScriptedBehaviour& survivor = behaviourOf(third);
    harness.step(2);
    EXPECT_FALSE(ai->has(first));
    EXPECT_FALSE(ai->has(second));
    // The first agent is updated before the second, which is gone by the time its turn would come.
    EXPECT_EQ(*secondUpdates, 0);
    // One update per step: the removals neither make the loop skip the third agent nor visit it
    // twice.
    EXPECT_EQ(survivor.updates.size(), 2u);
}

TEST_F(AIComponentTest, RemovingAnAgentReleasesItsRecord) {
    const Entity ship = agent({0, 0, 0});
    const auto destroyed = std::make_shared<bool>(false);
    behaviourOf(ship).destroyed = destroyed;
    ai->remove(ship);
    // Checked without a step in between: the behaviour is destroyed within remove, not at the next
    // refresh.
    EXPECT_TRUE(*destroyed);
    EXPECT_FALSE(ai->has(ship));
    EXPECT_EQ(ai->getAgentState(ship), nullptr);
    EXPECT_EQ(ai->getBehaviour(ship), nullptr);
    EXPECT_FALSE(ai->wasDamagedByPlayer(ship));
    // A step after the removal shows that the processor no longer visits the record.
    harness.step();
}

} // namespace ai_component_test
} // namespace zorva
