/*
 * Spawns a player ship from JSON, registers it with the movement, player and visuals processors,
 * and checks what the visuals do with its child effects and engine sound. Tests drive it through
 * the acceleration controller, published AccelerationEnabled events or calls on the visuals
 * processor, then read emitters, quads and sound values back. Engine swaps are checked straight
 * after the event, while flow, hum and flare sizes are checked after harness.step(), at 30 frames
 * a second.
 */
#include "game/visuals/PlayerShipVisuals.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <json/value.h>

#include "SPK/Group.h"
#include "SPK/QuadRenderBehavior.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "fmod/EventInstance.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/state/GameState.h"
#include "tests/game/visuals/ShipVisualsFixture.h"

namespace zorva {
namespace {

// The sample ships' engine set: an idle and a boost engine, two flares and
// the two marker lights of the "endurance".
std::string playerShip() {
    // Left open inside the path string: child() appends the file name, then the closing quote and
    // braces.
    const std::string vfx = R"({"type": "vfx", "data": {"path": "data/vfx/engines/)";
    // A null effect or data leaves that whole component out. The marker lights therefore spawn
    // with a scenegraph component alone, and an effect found on them later was added afterwards.
    const auto child = [&vfx](const char* name, const char* effect, const char* data) {
        return std::string(R"({"components": [{"type": "scenegraph", "data": {"name": ")") + name + R"("}})" +
               (effect != nullptr ? ", " + vfx + effect + R"("}})" : std::string()) +
               (data != nullptr ? std::string(R"(, {"type": "data", "data": {)") + data + "}}" : std::string()) + "]}";
    };
    // Quad width and height at rest and under boost, which flareSize() must equal once the easing
    // has ended.
    const char* flare = R"("idle": [1.2, 0.8], "accelerated": [2.6, 1.6])";
    // Two children share the name engine_flare and both must be found. odd_engine has a loadable
    // effect but the tag "warp", so it must end up in neither engine list.
    return R"({"components": [{"type": "scenegraph", "data": {"name": "player"}}], "children": [)" +
           child("engine_idle", "engine_idle.vfx", R"("player_ship_engines": "idle")") + "," +
           child("engine_boost", "engine_boost.vfx", R"("player_ship_engines": "accelerated")") + "," +
           child("engine_flare", "engine_flare.vfx", flare) + "," + child("engine_flare", "engine_flare.vfx", flare) +
           "," + child("odd_engine", "engine_idle.vfx", R"("player_ship_engines": "warp")") + "," +
           child("marker_light_left", nullptr, nullptr) + "," + child("marker_light_right", nullptr, nullptr) + "]}";
}

class PlayerVisualsTest : public ::testing::Test, public test::ShipVisualsFixture {
protected:
    PlayerVisualsTest()
        : test::ShipVisualsFixture(options({"data/vfx/engines/engine_idle.vfx", "data/vfx/engines/engine_boost.vfx",
                                            "data/vfx/engines/engine_flare.vfx", "data/vfx/flame_heavy.vfx",
                                            "data/textures/vfx_atlas/ship_effects/Glow.texture"})) {
        // The state and the table are filled in before they are installed, and the ship is spawned
        // after that, so service lookups made while spawning or adding it find this state.
        state.setPlayerShip(grelt::Id("endurance"));
        table = services();
        table.gameState = &state;
        installed = std::make_unique<ScopedGameServices>(table);
        ship = harness.spawn(playerShip(), {0.0f, 0.0f, -5.0f});
        harness.processor<ShipMovementComponentProcessor>().add(ship);
        auto& players = harness.processor<PlayerComponentProcessor>();
        players.setPlayer(ship);
        players.initAcceleration(3.0f, 5.0f, 40.0f, 10.0f);
        visuals().add(ship, grelt::Id("player"), Json::Value());
        // The cast is unchecked and relies on the ship having been added as "player" just above. A
        // null from find() stays null, which the first test asserts against.
        player = static_cast<PlayerShipVisuals*>(visuals().find(ship));
    }
    // The ship goes first, while the service table is still installed for whatever its removal
    // looks up.
    ~PlayerVisualsTest() override {
        harness.world().destroyWithChildren(ship);
        installed.reset();
    }

    // Dereferences the controller directly, so the constructor has to set the player and its
    // acceleration first.
    PlayerAccelerationController& boost() {
        return *harness.processor<PlayerComponentProcessor>().getAccelerationController();
    }
    float pitch() const {
        float value = 0.0f;
        player->engineSound().instance()->getPitch(&value);
        return value;
    }
    float volume() const {
        float value = 0.0f;
        player->engineSound().instance()->getVolume(&value);
        return value;
    }
    bool playing(grelt::Entity entity) const { return harness.world().vfx().isPlaying(entity); }
    // Looks at the first emitter of the first group. This differs from playing(): a boost is
    // checked by which engine emits, switching the engines off by which effects play.
    bool emitting(grelt::Entity engine) const {
        return harness.world().vfx().getSystem(engine)->getGroup(0)->getEmitter(0)->isActive();
    }
    float flow(grelt::Entity engine) const {
        return harness.world().vfx().getSystem(engine)->getGroup(0)->getEmitter(0)->getFlow();
    }
    // Works only for effects whose first group is drawn by a quad renderer, as the flares are.
    glm::vec2 flareSize(grelt::Entity flare) const {
        const auto* quad = dynamic_cast<const SPK::QuadRenderBehavior*>(
            harness.world().vfx().getSystem(flare)->getGroup(0)->getRenderer().get());
        return glm::vec2(quad->getScaleX(), quad->getScaleY());
    }

    GameState state;
    GameServices table;
    std::unique_ptr<ScopedGameServices> installed;
    grelt::Entity ship;
    // Borrowed from the visuals processor and not freed here.
    PlayerShipVisuals* player = nullptr;
};

TEST_F(PlayerVisualsTest, TheShipsChildrenSortIntoIdleAndBoostEnginesFlaresAndMarkerLights) {
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->idleEngines().size(), 1u);
    ASSERT_EQ(player->boostEngines().size(), 1u);
    ASSERT_EQ(player->flares().size(), 2u);
    EXPECT_FALSE(emitting(player->boostEngines()[0]));
    EXPECT_TRUE(emitting(player->idleEngines()[0]));
    auto& graph = harness.world().sceneGraph();
    for (const char* light : {"marker_light_left", "marker_light_right"}) {
        EXPECT_TRUE(harness.world().vfx().has(graph.getByName(ship, grelt::Id(light)))) << light;
    }
    // The pitch follows the 1 + 0.5 x multiplier rule of the next test, at a multiplier of 1.
    EXPECT_FLOAT_EQ(pitch(), 1.5f);
    EXPECT_FLOAT_EQ(volume(), 1.0f);
}

TEST_F(PlayerVisualsTest, TheThrustMultiplierDrivesTheIdleFlowTheHumAndTheFlares) {
    const float baseFlow = flow(player->idleEngines()[0]);
    struct Case {
        float k;
        float pitch;
        float volume;
        bool flares;
    };
    // Pitch is 1 + 0.5 x k, so 0.5 gives 1.25 and 0.01 gives 1.005. At 0.01 the hum is already
    // silent but the flares still play; they stop at 0. The cases run in order on one ship: 0.01
    // after 0 also shows that the flares come back and that the flow is taken from its base, since
    // scaling the previous value would leave it at 0.
    for (const Case& c : {Case{0.5f, 1.25f, 1.0f, true}, Case{0.0f, 1.0f, 0.0f, false}, Case{0.01f, 1.005f, 0.0f, true},
                          Case{1.0f, 1.5f, 1.0f, true}}) {
        boost().setThrustMultiplier(c.k);
        harness.step();
        EXPECT_FLOAT_EQ(flow(player->idleEngines()[0]), c.k * baseFlow) << c.k;
        EXPECT_FLOAT_EQ(pitch(), c.pitch) << c.k;
        EXPECT_FLOAT_EQ(volume(), c.volume) << c.k;
        for (const grelt::Entity flare : player->flares()) EXPECT_EQ(playing(flare), c.flares) << c.k;
    }
}

TEST_F(PlayerVisualsTest, ABoostSwapsTheEnginesStartsItsSoundAndEasesTheFlaresOverASecond) {
    const grelt::Entity flare = player->flares()[0];
    const glm::vec2 idle = flareSize(flare);
    boost().startAcceleration();
    EXPECT_FALSE(emitting(player->idleEngines()[0]));
    EXPECT_TRUE(emitting(player->boostEngines()[0]));
    EXPECT_TRUE(player->boostSound());
    EXPECT_EQ(harness.soundCount(PlayerShipVisuals::kBoostSound), 1);
    // Half of the one second ease. Meanwhile the hum is held at a lower pitch and volume under the
    // boost sound.
    harness.step(15);
    EXPECT_FLOAT_EQ(pitch(), 1.0f);
    EXPECT_FLOAT_EQ(volume(), 0.3f);
    const glm::vec2 halfway = flareSize(flare);
    const glm::vec2 target(2.6f, 1.6f);
    // The cubic ease-out is seven eighths of the way at half time.
    EXPECT_NEAR(halfway.x, idle.x + (target.x - idle.x) * 0.875f, 1e-4f);

    // A second boost event restarts from where the first had got to.
    publish(events::AccelerationEnabled{true, 1.0f});
    harness.step();
    const glm::vec2 restarted = flareSize(flare);
    EXPECT_LT(restarted.x, target.x);
    EXPECT_GT(restarted.x, halfway.x);
    // Now 30 frames after the first boost but only 15 after the restart, so an ease that ignored
    // the second event would already have reached the target.
    harness.step(14);
    EXPECT_LT(flareSize(flare).x, target.x) << "a second from the restart, not from the first boost";
    harness.step(15);
    EXPECT_EQ(flareSize(flare), target);

    // Engines and boost sound switch back at once, before any step; only the flare size takes
    // another 30 frames to return.
    publish(events::AccelerationEnabled{false, 0.0f});
    EXPECT_TRUE(emitting(player->idleEngines()[0]));
    EXPECT_FALSE(emitting(player->boostEngines()[0]));
    EXPECT_FALSE(player->boostSound());
    harness.step(30);
    EXPECT_EQ(flareSize(flare), glm::vec2(1.2f, 0.8f));
}

TEST_F(PlayerVisualsTest, EnginesOffPausesEveryEffectChildAndTheNextUpdateLightsTheFlaresAgain) {
    visuals().setEnginesEnabled(ship, false);
    // Checked before any step, because the next update starts the flares again. Children without
    // an effect are skipped.
    for (const grelt::Entity child : harness.world().sceneGraph().getChildren(ship)) {
        if (harness.world().vfx().has(child)) {
            EXPECT_FALSE(playing(child));
        }
    }
    // The update plays the flares according to thrust, whatever was paused, but leaves the idle
    // engine paused until the engines are enabled again.
    harness.step();
    for (const grelt::Entity flare : player->flares()) EXPECT_TRUE(playing(flare));
    EXPECT_FALSE(playing(player->idleEngines()[0]));
    visuals().setEnginesEnabled(ship, true);
    EXPECT_TRUE(playing(player->idleEngines()[0]));
}

TEST_F(PlayerVisualsTest, DyingBurnsForOneSecondThenExplodesAtScaleTwo) {
    const std::size_t childrenBefore = harness.world().sceneGraph().getChildren(ship).size();
    bool dying = false;
    visuals().sendEvent(ship, VisualsEvent::START_DYING, [&dying] { dying = true; });
    const auto& children = harness.world().sceneGraph().getChildren(ship);
    ASSERT_EQ(children.size(), childrenBefore + 1);
    // The flame is appended as the last child. Its id is copied here because the entity is gone by
    // the time it is checked again.
    const grelt::Entity flame = children.back();
    EXPECT_TRUE(playing(flame));
    const int frames = stepUntil(dying, 60);
    EXPECT_NEAR(frames, 30, 1) << "one second at 30 frames a second";
    EXPECT_FALSE(harness.world().alive(flame)) << "the flame goes with the animation";
    bool exploded = false;
    // Unlike dying, exploding calls back at once, with no step in between.
    visuals().sendEvent(ship, VisualsEvent::EXPLODE, [&exploded] { exploded = true; });
    EXPECT_TRUE(exploded);
    ASSERT_EQ(environment.explosions.size(), 1u);
    EXPECT_EQ(environment.explosions[0].request.scale, 2.0f);
    EXPECT_EQ(environment.explosions[0].request.position, harness.position(ship));
    EXPECT_FALSE(environment.explosions[0].request.withGlow);
}

} // namespace
} // namespace zorva
