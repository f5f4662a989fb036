/*
 * Checks, over whole game frames, a turret that a controller builds for its carrier entity. A test
 * spawns the carrier from the sample file or from inline JSON and steps the harness once, because
 * turret and mount do not exist before the first processed frame. It then reads both through the
 * controller. From there the cases cover data that yields no turret or a bare one, hinge limits,
 * following a moving carrier, parts and carrier destroyed in different orders, and finally aiming
 * and firing.
 */
#include "game/gameplay/TurretController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "game/app/EntityControllerComponentProcessor.h"
#include "game/gameplay/BombController.h"
#include "game/gameplay/ColonialTurret.h"
#include "game/app/Events.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace {

using grelt::Entity;

constexpr const char* kSampleTurret = "data/entities/colonial_turret.entity";

class TurretControllerTest : public ::testing::Test {
protected:
    static test::GameplayHarness::Options turretOptions() {
        test::GameplayHarness::Options options;
        options.resources = {kSampleTurret, "data/meshes/turret_rack.mesh", "data/meshes/turret_gun.mesh"};
        return options;
    }

    TurretControllerTest() : harness(turretOptions()) {}

    // An entity whose "native_code" names the controller with this data.
    Entity spawnWithData(const std::string& data, const glm::vec3& position = glm::vec3(0.0f)) {
        // The data is pasted into the JSON text as it is, so it must be one complete JSON value:
        // an object, an array, a number, or a string that brings its own quotes.
        return harness.spawn(R"({"components": [{"type": "native_code", "data": {"class": "TurretController", "data": )" +
                                 data + "}}]}",
                             position);
    }

    // Gives null both when the entity has no controller record and when its controller is of
    // another class. The result shares ownership, so a test that keeps it also keeps the
    // controller alive after the carrier is destroyed.
    std::shared_ptr<TurretController> controllerOf(Entity entity) {
        const auto* record = harness.processor<EntityControllerComponentProcessor>().find(entity);
        return record != nullptr ? std::dynamic_pointer_cast<TurretController>(record->controller) : nullptr;
    }

    grelt::SceneGraphComponentProcessor& sceneGraph() {
        return harness.world().sceneGraph<grelt::SceneGraphComponentProcessor>();
    }

    test::GameplayHarness harness;
};

TEST_F(TurretControllerTest, SampleEntityMountsItsTurretOnTheFirstFrame) {
    const Entity carrier = harness.spawnFile(kSampleTurret, {5, 0, -20});
    const std::shared_ptr<TurretController> controller = controllerOf(carrier);
    ASSERT_NE(controller, nullptr) << "the type registry knows \"TurretController\"";
    EXPECT_EQ(controller->getTurret(), nullptr) << "init waits for the first processed frame";

    harness.step();
    ColonialTurret* turret = controller->getTurret();
    ASSERT_NE(turret, nullptr);
    EXPECT_EQ(controller->getEntity(), carrier);
    ASSERT_NE(turret->getRackBody(), nullptr);
    ASSERT_NE(turret->getGunBody(), nullptr);
    ASSERT_NE(turret->getHinge(), nullptr);
    ASSERT_NE(controller->getMount(), nullptr);
    ASSERT_NE(controller->getMount()->hinge, nullptr);
    EXPECT_EQ(turret->getSlots().size(), 1u);
    EXPECT_TRUE(turret->isAlive());
    // The rack is a simulated body held by a hinge, so its place is compared with a tolerance and
    // not for equality.
    EXPECT_LT(glm::distance(turret->getPosition(), glm::vec3(5, 0, -20)), 0.05f);
    EXPECT_EQ(turret->getBrainTag(), ColonialTurret::kIdleTag) << "no target: it scans";
}

// A lookup has to match twice, by the registered name and by the C++ class. Asking for a bomb
// controller under the turret's name passes the first test and fails the second, and an entity
// without a controller gives null as well.
TEST_F(TurretControllerTest, IsFoundByItsTypeNameAndNotAsAnotherClass) {
    const Entity carrier = harness.spawnFile(kSampleTurret);
    const Entity bomb = harness.spawnFile("data/entities/bomb.entity", {0, 0, -50});
    const auto& controllers = harness.processor<EntityControllerComponentProcessor>();
    EXPECT_EQ(controllers.getTurretController(carrier, "TurretController"), controllerOf(carrier).get());
    EXPECT_EQ(controllers.getBombController(carrier, "BombController"), nullptr);
    EXPECT_EQ(controllers.getBombController(carrier, "TurretController"), nullptr) << "the name fits, the class not";
    EXPECT_EQ(controllers.getTurretController(bomb, "TurretController"), nullptr);
    EXPECT_NE(controllers.getBombController(bomb, "BombController"), nullptr);
    EXPECT_EQ(controllers.getTurretController(harness.world().spawn(), "TurretController"), nullptr);
}

// None of these values holds a text under "turret_data": the key is absent, it holds a number, or
// the data is no object at all. The last one is a bare path, which shows that the path counts only
// under its key.
TEST_F(TurretControllerTest, DataWithoutADescriptionPathGivesNoTurret) {
    for (const char* data : {R"({})", R"({"turret_data": 7})", R"([1, 2])", R"("data/configs/turrets/colonial_turret.json")"}) {
        const Entity carrier = spawnWithData(data);
        harness.step();
        const std::shared_ptr<TurretController> controller = controllerOf(carrier);
        ASSERT_NE(controller, nullptr) << data;
        EXPECT_EQ(controller->getTurret(), nullptr) << data;
        EXPECT_EQ(controller->getMount(), nullptr) << data;
        // There is no mount and so no hinge here; the call has to pass without effect and must not
        // build anything for the next frame.
        controller->setRotationLimits(-10.0f, 10.0f);
        harness.step();
        EXPECT_EQ(controller->getTurret(), nullptr) << data << ": later frames build nothing either";
        EXPECT_EQ(controller->getMount(), nullptr) << data;
    }
}

// Unlike data without a path, a path that cannot be loaded still yields a turret object, only one
// without slots or bodies. Code that gets a turret from the controller must therefore still check
// its bodies for null.
TEST_F(TurretControllerTest, UnreadableDescriptionBuildsADefaultTurret) {
    for (const char* path : {"data/configs/turrets/missing.json", "../outside.json", "/etc/hostname"}) {
        const Entity carrier = spawnWithData(std::string(R"({"turret_data": ")") + path + "\"}");
        harness.step();
        ColonialTurret* turret = controllerOf(carrier)->getTurret();
        ASSERT_NE(turret, nullptr) << path;
        EXPECT_TRUE(turret->getSlots().empty()) << path;
        EXPECT_EQ(turret->getRackBody(), nullptr) << path << ": no mesh, no body";
        EXPECT_FLOAT_EQ(turret->getTipDistance(), 1.0f) << path;
        // The extra frames run a turret that has no rack body, so the per-frame code must cope
        // with the null body.
        harness.step(3);
    }
}

TEST_F(TurretControllerTest, RotationLimitsGoOnTheMountHinge) {
    const Entity carrier = harness.spawnFile(kSampleTurret);
    harness.step();
    const std::shared_ptr<TurretController> controller = controllerOf(carrier);
    ASSERT_NE(controller->getMount(), nullptr);
    btHingeConstraint* hinge = controller->getMount()->hinge.get();
    ASSERT_NE(hinge, nullptr);
    // Bullet treats a hinge whose lower limit lies above its upper limit as unlimited.
    EXPECT_GT(hinge->getLowerLimit(), hinge->getUpperLimit()) << "free until limits are set";

    controller->setRotationLimits(-45.0f, 45.0f);
    // Limits are given in degrees and stored in radians: 45 * pi / 180 = 0.785398. The hinge
    // pointer was taken before the call, so this also shows that the existing hinge is changed and
    // not replaced.
    EXPECT_NEAR(hinge->getLowerLimit(), -0.785398f, 1e-5f);
    EXPECT_NEAR(hinge->getUpperLimit(), 0.785398f, 1e-5f);
    EXPECT_FLOAT_EQ(hinge->getLimitSoftness(), 0.9f);
    EXPECT_FLOAT_EQ(hinge->getLimitBiasFactor(), 0.3f);
    EXPECT_FLOAT_EQ(hinge->getLimitRelaxationFactor(), 1.0f);
}

TEST_F(TurretControllerTest, TurretRidesAlongWithItsCarrier) {
    const Entity carrier = harness.spawnFile(kSampleTurret);
    harness.step();
    const std::shared_ptr<TurretController> controller = controllerOf(carrier);
    ASSERT_NE(controller->getTurret(), nullptr);

    // Moved a little every frame, as a capital ship would carry it.
    for (int i = 1; i <= 60; ++i) {
        // Frame i puts the carrier at x = 0.1 * i, so after 60 frames it stands at x = 6.
        sceneGraph().setPosition(carrier, {0.1f * static_cast<float>(i), 0, 0});
        harness.step();
    }
    // The anchor follows the carrier through the scene graph and must match almost exactly. The
    // rack is only pulled by the hinge, so it may trail by up to half a unit.
    const Entity anchor = controller->getMount()->anchor;
    EXPECT_LT(glm::distance(sceneGraph().getWorldPosition(anchor), glm::vec3(6.0f, 0, 0)), 1e-4f);
    EXPECT_LT(glm::distance(controller->getTurret()->getPosition(), glm::vec3(6.0f, 0, 0)), 0.5f)
        << "the mount hinge pulls the rack along";
}

TEST_F(TurretControllerTest, DestroyingTheCarrierTakesTheTurretWithIt) {
    const Entity carrier = harness.spawnFile(kSampleTurret);
    harness.step();
    // A weak pointer is needed here: a shared one would keep the controller alive through the
    // destroy call and expired() could not become true.
    std::weak_ptr<TurretController> controller = controllerOf(carrier);
    ColonialTurret* turret = controller.lock()->getTurret();
    ASSERT_NE(turret, nullptr);
    // The ids are copied while the turret still exists, since the turret pointer must not be used
    // once the carrier is gone.
    const Entity parts[] = {turret->getRack(), turret->getGun(), turret->getHealthProxy(),
                            controller.lock()->getMount()->anchor};
    auto& physics = harness.world().physics<grelt::PhysicsComponentProcessor>();
    EXPECT_EQ(physics.getPhysicsWorld()->getNumConstraints(), 3);

    harness.world().destroy(carrier);
    EXPECT_TRUE(controller.expired());
    for (const Entity part : parts) {
        EXPECT_FALSE(harness.world().alive(part));
    }
    EXPECT_EQ(physics.getPhysicsWorld()->getNumConstraints(), 0);
    // Further frames would trip over a body or constraint that the physics world still referred
    // to.
    harness.step(3);
}

TEST_F(TurretControllerTest, PartsDestroyedFromOutsideLeaveNothingDangling) {
    const Entity carrier = harness.spawnFile(kSampleTurret);
    harness.step();
    ColonialTurret* turret = controllerOf(carrier)->getTurret();
    ASSERT_NE(turret, nullptr);
    auto& physics = harness.world().physics<grelt::PhysicsComponentProcessor>();

    // The rack's body takes the turret's hinge and the mount's hinge along.
    harness.world().destroy(turret->getRack());
    // Of the three constraints of a complete turret, two were attached to the rack, so one is
    // left.
    EXPECT_EQ(physics.getPhysicsWorld()->getNumConstraints(), 1);
    harness.step(5);
    // Letting go of the turret must not touch the freed rack body.
    harness.world().destroy(carrier);
    EXPECT_EQ(physics.getPhysicsWorld()->getNumConstraints(), 0);
    harness.step();
}

TEST_F(TurretControllerTest, SampleTurretSwivelsOntoItsTargetAndFires) {
    // Recording starts before the first frame, and the reference stays bound to the list that
    // later shots are added to.
    const std::vector<events::WeaponShot>& shots = harness.record<events::WeaponShot>();
    const Entity carrier = harness.spawnFile(kSampleTurret, {0, 0, 0});
    harness.step();
    ColonialTurret* turret = controllerOf(carrier)->getTurret();
    ASSERT_NE(turret, nullptr);
    const Entity target = harness.world().spawn();
    const glm::vec3 where(-20, 8, 15);  // behind, to the left and above
    sceneGraph().setPosition(target, where);
    turret->setTarget(target);

    harness.step(60);
    // The wanted direction runs from the gun's present world position, because the gun and not the
    // carrier's origin has to point at the target.
    const glm::vec3 wanted = glm::normalize(where - sceneGraph().getWorldPosition(turret->getGun()));
    // For unit vectors a dot product of 0.99 is an angle of about 8 degrees.
    EXPECT_GT(glm::dot(sceneGraph().getWorldDirection(turret->getGun()), wanted), 0.99f);
    EXPECT_LT(glm::length(turret->getPosition()), 0.05f) << "the mount holds the rack in place";
    int fired = 0;
    for (const events::WeaponShot& shot : shots) {
        // Shots carry the gun's entity as their shooter, not the carrier's, so a filter on the
        // carrier would count none of them.
        fired += shot.shooter == turret->getGun() ? 1 : 0;
    }
    EXPECT_GT(fired, 0);
}

} // namespace
} // namespace zorva
