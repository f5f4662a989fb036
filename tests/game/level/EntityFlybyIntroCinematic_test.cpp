/*
 * Runs table-driven intros and outros, and the fixed fly-through, to see how long they last and
 * when they hand back what they took. While one plays, the player's acceleration is disabled and
 * the world's camera is not the player's. The tests update the cinematics directly instead of
 * installing them in the scene, so each test decides when one ends or is destroyed. Giving back is
 * checked on two paths: at completion and in the destructor.
 */
#include "game/level/EntityFlybyIntroCinematic.h"

#include <memory>

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/level/EntityLookAtOutro.h"
#include "game/level/FlyThruIntroCinematic.h"
#include "game/visuals/PlayerShipCamera.h"
#include "sqrat.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

// Intros and outros configured from script tables, in a level without a
// mode, at 1/30 s a frame.
class TableCinematicTest : public LevelTest {
protected:
    // The level must be playing before a cinematic is built, since the constructors take its scene
    // and the helpers below look up its world.
    void SetUp() override {
        LevelTest::SetUp();
        startLevelGame();
        scene = play("ss_flamy_battle_1");
        ASSERT_NE(scene, nullptr);
    }
    grelt::World& world() const { return *grelt::svc().world(); }
    bool held() const { return world().getProcessor<PlayerComponentProcessor>().getAccelerationController()->isDisabled(); }
    Sqrat::Table table() const { return Sqrat::Table(Sqrat::DefaultVM::Get()); }
    // A rolled entity named "watched": its up is -X.
    grelt::Entity watched() {
        const grelt::Entity entity = world().spawn();
        auto& graph = world().sceneGraph<grelt::SceneGraphComponentProcessor>();
        graph.setName(entity, grelt::Id("watched"));
        graph.setPosition(entity, glm::vec3(0.0f, 0.0f, -200.0f));
        // The 90 degree roll about Z turns the up vector (0, 1, 0) into (-1, 0, 0), far enough
        // from the world's up for a camera to show which of the two it follows.
        graph.setOrientation2(entity, glm::vec3(0.0f, 0.0f, 90.0f));
        return entity;
    }
    template <class C>
    int runToCompletion(C& cinematic) {
        // Updates before it asks, so the result is at least 1. The cap of 1000 frames, about 33 s,
        // stops a cinematic that never completes from hanging the run; the caller's range check
        // then fails.
        int frames = 0;
        do {
            cinematic.update(1.0f / 30.0f);
            ++frames;
        } while (!cinematic.isCompleted() && frames < 1000);
        return frames;
    }

    LevelScene* scene = nullptr;
};

TEST_F(TableCinematicTest, AnEntityFlybyNamingNoEntityStillFadesAndCompletesGivingAllBack) {
    Sqrat::Table intro = table();
    intro.SetValue("len", 1.0f);
    EntityFlybyIntroCinematic flyby(scene->getWorld(), intro, scene);
    EXPECT_FALSE(flyby.getTarget().isValid());
    EXPECT_TRUE(held());
    const int frames = runToCompletion(flyby);
    // 1 s of flight, then 0.4 s of fade.
    EXPECT_GE(frames, 41);
    // 1.4 s at 30 frames a second is 42 frames; the range leaves room for rounding in the summed
    // steps.
    EXPECT_LE(frames, 44);
    // The flyby object is still alive here, so completion itself must have released the ship and
    // the camera.
    EXPECT_FALSE(held());
    EXPECT_EQ(world().getCamera(), scene->getPlayerCamera());
}

TEST_F(TableCinematicTest, AnEntityFlybyCutShortGivesTheShipAndCameraBack) {
    watched();
    Sqrat::Table intro = table();
    intro.SetValue("entity_name", "watched");
    intro.SetValue("len", 5.0f);
    auto flyby = std::make_unique<EntityFlybyIntroCinematic>(scene->getWorld(), intro, scene);
    EXPECT_TRUE(flyby->getTarget().isValid());
    // Thirty frames are 1 s of the 5 s flight, so the reset below destroys the flyby while it
    // still owns the camera.
    for (int i = 0; i < 30; ++i) flyby->update(1.0f / 30.0f);
    EXPECT_NE(world().getCamera(), scene->getPlayerCamera());
    flyby.reset();
    EXPECT_FALSE(held());
    EXPECT_EQ(world().getCamera(), scene->getPlayerCamera());
}

TEST_F(TableCinematicTest, TheLookAtOutroTakesTheTargetsUpUnlessToldNot) {
    watched();
    struct Case {
        const char* name;
        int useTargetUp; // -1: absent
        bool leansOnX;
    };
    for (const Case c : {Case{"absent", -1, true}, Case{"false", 0, false}, Case{"true", 1, true}}) {
        SCOPED_TRACE(c.name);
        Sqrat::Table outro = table();
        outro.SetValue("entity_name", "watched");
        outro.SetValue("len", 2.0f);
        // The key is left out altogether for -1, which tests the default rather than an explicit
        // value.
        if (c.useTargetUp >= 0) outro.SetValue("use_target_up", c.useTargetUp == 1);
        EntityLookAtOutro look(scene->getWorld(), scene, outro);
        EXPECT_EQ(look.usesTargetUp(), c.leansOnX);
        // The world's camera is read only after one update.
        look.update(1.0f / 30.0f);
        const glm::vec3 up = world().getCamera()->getUp();
        if (c.leansOnX) {
            EXPECT_LT(up.x, -0.9f);
        } else {
            EXPECT_GT(up.y, 0.9f);
        }
    }
}

TEST_F(TableCinematicTest, TheFlyThruCompletesAfterTenSecondsAndGivesBackOnDestruction) {
    auto flyThru = std::make_unique<FlyThruIntroCinematic>(world(), scene);
    EXPECT_TRUE(held());
    const int frames = runToCompletion(*flyThru);
    // 10 s at 30 frames a second is 300 frames, give or take one for rounding.
    EXPECT_NEAR(frames, 300, 1);
    // Unlike the entity flyby, the fly-through keeps its camera after completing; only its
    // destruction below returns it.
    EXPECT_NE(world().getCamera(), scene->getPlayerCamera());
    flyThru.reset();
    EXPECT_FALSE(held());
    EXPECT_EQ(world().getCamera(), scene->getPlayerCamera());
}

} // namespace
} // namespace zorva::test
