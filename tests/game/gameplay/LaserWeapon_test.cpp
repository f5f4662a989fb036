/*
 * Fires laser weapons at still physics bodies inside a GameplayHarness and checks beam length,
 * damage, hit effect and the two looping sounds. A test spawns a ship with a laser in slot 0 at
 * the origin, places targets along the ray and calls fireAndStep, which asks for fire again before
 * each frame, because a laser not asked in a frame drops its beam. Results are then read from the
 * laser's getters, recorded damage events, the harness's sound and effect counts, and the material
 * of the beam's first quad. The constants repeat numbers from the Squirrel script that defines the
 * test lasers, so the two must change together.
 */
#include "game/gameplay/LaserWeapon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>

#include "engine/physics/PhysicsComponentMotionState.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/render/Material.h"
#include "engine/render/RenderPass.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "fmod/EventInstance.h"
#include "game/app/Events.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/LaserBeam.h"
#include "game/gameplay/WeaponComponentProcessor.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "game/visuals/LaserBeamQuads.h"
#include "game/visuals/LevelPresentation.h"
#include "game/visuals/QuadBuilders.h"
#include "tests/game/gameplay/CombatFixture.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace laser_weapon_test {

using grelt::Entity;

constexpr const char* kBeamSound = "event:/Gameplay/weapons/weapon_tbm_laser";
constexpr const char* kHitSound = "event:/Gameplay/mining_process";
constexpr const char* kMuzzleEffect = "data/vfx/sparks.vfx";
constexpr const char* kHitEffect = "data/vfx/fountain.vfx";
// Equals rayLen of both script lasers, and so the beam length expected when nothing is hit.
constexpr float kRayLength = 90.0f;
// Equals damage_per_sec of test_laser; test_strong_laser deals ten times as much.
constexpr float kDamagePerSecond = 30.0f;
// Equals ray_effect_param_scale. It is the texture scale of a beam that hits nothing; a beam that
// hits gets 0.08 of its length instead.
constexpr float kOpenBeamTextureScale = 1.5f;
// Equals ray_effect_param_speed, which the beam's material carries as u_force.
constexpr float kBeamForce = 2.5f;

// "test_laser": 90 long, 30 damage a second, its ray drawn with the beam
// material; "test_strong_laser" the same at 300 a second.
constexpr const char* kLaserScript = R"(
::g_laserBootRenderData <- GetProjectileRenderData;
function GetProjectileRenderData(name) {
    if (name == "test_ray") {
        return { ray_mtl_lib = "data/materials/weapon_beams.mtl", ray_mtl_id = "laser_red_ray",
                 ray_muzzle = "data/vfx/sparks.vfx", ray_hit_effect = "data/vfx/fountain.vfx",
                 ray_effect_param_scale = 1.5, ray_effect_param_speed = 2.5, yScale = 0.5 };
    }
    return ::g_laserBootRenderData(name);
}
g_weaponData.test_laser <- { kind = WeaponKind.Laser, data = {
    level_required = 1, rayLen = 90.0, lock_on_distance = 160.0, damage_per_sec = 30.0, render_laser = "test_ray" } };
g_weaponData.test_strong_laser <- { kind = WeaponKind.Laser, data = {
    level_required = 1, rayLen = 90.0, lock_on_distance = 160.0, damage_per_sec = 300.0, render_laser = "test_ray" } };
)";

// frameSeconds is the simulated time of one harness step, so it also sets the damage per frame: at
// the default 1/30, 30 a second comes to 1 point a frame.
test::GameplayHarness::Options laserOptions(float frameSeconds = 1.0f / 30.0f) {
    test::GameplayHarness::Options options;
    options.frameSeconds = frameSeconds;
    options.resources = {"data/meshes/ship.mesh", kQuadMesh, "data/materials/weapon_beams.mtl", kMuzzleEffect,
                         kHitEffect};
    // The laser script runs last: it keeps the GetProjectileRenderData that exists by then and
    // puts in its place one that answers "test_ray" itself and passes other names on.
    options.script = std::string(combat_fixture::kWeaponsScript) + kLaserScript;
    return options;
}

// The instance must not be null. A failed query is reported by the EXPECT, and the caller then
// gets STOPPED rather than an uninitialised value.
FMOD_STUDIO_PLAYBACK_STATE laserSoundState(const FMOD::Studio::EventInstance* instance) {
    FMOD_STUDIO_PLAYBACK_STATE state = FMOD_STUDIO_PLAYBACK_STOPPED;
    EXPECT_EQ(instance->getPlaybackState(&state), FMOD_OK);
    return state;
}

// Base for the laser tests: one harness per test, with shorthand access to its weapon and health
// processors.
class LaserWeaponTest : public ::testing::Test {
protected:
    explicit LaserWeaponTest(float frameSeconds = 1.0f / 30.0f)
        : harness(laserOptions(frameSeconds)), weapons(harness.processor<WeaponComponentProcessor>()),
          health(harness.processor<HealthComponentProcessor>()) {
        // The beam and both sounds depend on an installed presentation; with an empty one the
        // laser still deals damage, but its beam and sound getters return null.
        harness.processor<VisualComponentProcessor>().setPresentation(levelPresentation());
    }

    // A still sphere body of that radius in the collision group, with that
    // much health (none when negative).
    Entity sphereAt(const glm::vec3& position, float radius, const char* group = "enemy", int hitPoints = 100) {
        // Zero hit points still gives a health component. A negative count leaves the component
        // out, which makes a body that can stop the ray but has nothing to damage.
        const Entity entity =
            hitPoints >= 0
                ? harness.spawn(R"({"components": [{"type": "health", "data": {"hp": )" + std::to_string(hitPoints) +
                                    "}}]}",
                                position)
                : harness.spawn(R"({"components": []})", position);
        auto& physics = harness.world().physics<grelt::PhysicsComponentProcessor>();
        // Mass 0 makes the body static in Bullet, so it stays where it was put and hit distances
        // remain exact from frame to frame.
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, physics.createMotionState(entity),
                                                      physics.createSphereShape(radius));
        btRigidBody* body = physics.createRigidBody(info);
        // The group has to exist in the physics settings, because its group and mask bits are read
        // straight away. They decide which rays meet this body.
        const grelt::CollisionGroup* filter = physics.findCollisionGroup(grelt::Id(group));
        EXPECT_NE(filter, nullptr);
        physics.addBodyWithMask(entity, body, filter->group, filter->mask);
        return entity;
    }

    // The ship stands at the origin, so a sphere of radius r at z = -d is hit at distance d - r.
    Entity laserShip(const char* laser = "test_laser", const char* filter = "player_bullet") {
        return harness.spawn(combat_fixture::gunner(laser, filter), {0, 0, 0});
    }
    // Needs a laser in slot 0. Tests that replace the weapon or destroy the ship copy what they
    // want from this reference beforehand.
    LaserWeapon& laserOf(Entity shooter) {
        auto* laser = dynamic_cast<LaserWeapon*>(weapons.getWeapon(shooter, 0));
        EXPECT_NE(laser, nullptr);
        return *laser;
    }
    // Fires along -Z and runs the frame that shows it.
    void fireAndStep(Entity shooter, int frames = 1, const glm::vec3& direction = {0, 0, -1}) {
        for (int i = 0; i < frames; ++i) {
            // The request must come before the step and be repeated, since it holds for one frame;
            // a step without it ends the beam and fades the sounds.
            weapons.fireSlot(shooter, direction, 0);
            harness.step(1);
        }
    }
    // The entity must still have a health component, because the lookup result is dereferenced
    // unchecked.
    float hitPoints(Entity entity) const { return health.find(entity)->hitPoints; }
    // A shader parameter of the beam as its first quad's pass holds it
    // (every quad gets the same); NaN when the beam has no drawable quad.
    float beamParam(const LaserBeam& beam, const char* name) const {
        // The value is reached through the quad's static mesh: material 0, its current technique,
        // the first pass, then the first float of the named parameter.
        const auto* quads = dynamic_cast<const LaserBeamQuads*>(&beam);
        EXPECT_NE(quads, nullptr);
        if (quads == nullptr || quads->getQuads().empty()) {
            // NaN fails both EXPECT_NEAR and EXPECT_FLOAT_EQ, so a beam without quads cannot pass
            // for one with the right value.
            return std::nanf("");
        }
        auto& meshes = harness.world().staticMesh<grelt::StaticMeshComponentProcessor>();
        grelt::Material* material = meshes.getMaterial(quads->getQuads().front(), 0);
        grelt::Technique* technique = material != nullptr ? material->getCurrentTechnique() : nullptr;
        EXPECT_NE(technique, nullptr);
        if (technique == nullptr || technique->passes.empty()) {
            return std::nanf("");
        }
        return technique->passes.front().getOrCreateParam(grelt::Id(name)).value.floats[0];
    }

    // Declared first because the two references below are taken from it while the fixture is being
    // constructed.
    test::GameplayHarness harness;
    WeaponComponentProcessor& weapons;
    HealthComponentProcessor& health;
};

// Steps the same fixture at a frame time of 1/N seconds, N being the test parameter, so that N
// frames make one simulated second.
class LaserFrameRateTest : public LaserWeaponTest, public ::testing::WithParamInterface<int> {
protected:
    // GetParam is static in GoogleTest, so it can be called here before the WithParamInterface
    // base is constructed. The cast keeps 1/N from becoming an integer division that yields 0.
    LaserFrameRateTest() : LaserWeaponTest(1.0f / static_cast<float>(GetParam())) {}
};

TEST_P(LaserFrameRateTest, HeldOnATargetForOneSecondItDealsDamagePerSecondAndStopsAtTheHit) {
    const int framesPerSecond = GetParam();
    const Entity ship = laserShip();
    // Its near surface is 25 from the muzzle.
    const Entity target = sphereAt({0, 0, -26}, 1.0f);
    const auto& damage = harness.record<events::EntityDamageApplied>();

    fireAndStep(ship, framesPerSecond);

    EXPECT_EQ(damage.size(), static_cast<std::size_t>(framesPerSecond)) << "once per frame";
    // The share is 1.25 points at 24 frames a second, 1.0 at 30 and 0.5 at 60. The total may be
    // off by one share, but the number of events must match exactly.
    const float frameShare = kDamagePerSecond / static_cast<float>(framesPerSecond);
    EXPECT_NEAR(100.0f - hitPoints(target), kDamagePerSecond, frameShare);
    for (const events::EntityDamageApplied& event : damage) {
        EXPECT_EQ(event.entity, target);
        EXPECT_EQ(event.source, ship);
        EXPECT_NEAR(event.damage, frameShare, 1e-4f);
    }
    const LaserBeam* beam = laserOf(ship).getBeam();
    ASSERT_NE(beam, nullptr);
    // The sphere's centre is 26 away and its radius is 1, so the beam ends at 25.
    EXPECT_NEAR(beam->getLength(), 25.0f, 1e-3f);
    // 25 * 0.08 = 2.0, whereas the force in the next check stays at the script's value whatever
    // the length.
    EXPECT_NEAR(beamParam(*beam, "u_xTextureScale"), 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(beamParam(*beam, "u_force"), kBeamForce);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, LaserFrameRateTest, ::testing::Values(24, 30, 60));

TEST_F(LaserWeaponTest, TheBeamLengthIsTheHitDistanceAndItsTextureScaleEightHundredthsOfIt) {
    const Entity ship = laserShip();
    const Entity target = harness.spawn(combat_fixture::targetShip(100), {3, 0, -40});
    LaserWeapon& laser = laserOf(ship);
    // An off-axis direction shows that the length is measured along the ray: the target's centre
    // is about 40.1 away, not 40.
    const glm::vec3 direction = glm::normalize(glm::vec3(3, 0, -40));
    // The second argument is the whole ray, direction times reach. The expected distance is taken
    // from the weapon's own ray cast, so the test needs no knowledge of the target ship's
    // collision shape.
    const LaserWeapon::RayHit hit = laser.rayCast({0, 0, 0}, direction * kRayLength);
    ASSERT_EQ(hit.entity, target);
    // The ray starts at the origin, so the length of the hit point is the distance itself.
    EXPECT_NEAR(hit.distance, glm::length(hit.point), 1e-4f);

    fireAndStep(ship, 1, direction);

    ASSERT_NE(laser.getBeam(), nullptr);
    EXPECT_NEAR(laser.getBeam()->getLength(), hit.distance, 1e-4f);
    EXPECT_NEAR(beamParam(*laser.getBeam(), "u_xTextureScale"), hit.distance * 0.08f, 1e-4f);
    EXPECT_LT(hitPoints(target), 100.0f);
}

TEST_F(LaserWeaponTest, ABeamThatHitsNothingHasFullLengthAndNoHitEffectOrSound) {
    const Entity ship = laserShip();
    // Behind the muzzle and beyond the ray's reach: both missed.
    sphereAt({0, 0, 5}, 1.0f);
    // The near surface is at 94, four units past the end of the 90 long ray.
    sphereAt({0, 0, -95}, 1.0f);
    fireAndStep(ship, 3);

    LaserWeapon& laser = laserOf(ship);
    ASSERT_NE(laser.getBeam(), nullptr);
    EXPECT_FLOAT_EQ(laser.getBeam()->getLength(), kRayLength);
    // An open beam takes its scale from the render data, 1.5. The rule for hits would have given
    // 90 * 0.08 = 7.2.
    EXPECT_FLOAT_EQ(beamParam(*laser.getBeam(), "u_xTextureScale"), kOpenBeamTextureScale);
    EXPECT_FALSE(laser.getHitEffect().isValid());
    EXPECT_EQ(laser.getHitSound(), nullptr);
    EXPECT_EQ(harness.soundCount(kHitSound), 0);
    EXPECT_EQ(harness.soundCount(kBeamSound), 1) << "one loop for the whole burst";
}

TEST_F(LaserWeaponTest, FiredInOneFrameAndNotTheNextTheBeamGoesAndBothSoundsFadeOut) {
    const Entity ship = laserShip();
    sphereAt({0, 0, -30}, 1.0f);
    fireAndStep(ship);

    LaserWeapon& laser = laserOf(ship);
    ASSERT_NE(laser.getBeam(), nullptr);
    // Entities and sound instances are copied while the laser fires, because the laser's getters
    // give nothing back once the beam has ended.
    const Entity root = laser.getBeam()->getRoot();
    const Entity muzzle = laser.getBeam()->getMuzzle();
    const Entity hitEffect = laser.getHitEffect();
    FMOD::Studio::EventInstance* beamSound = laser.getBeamSound();
    FMOD::Studio::EventInstance* hitSound = laser.getHitSound();
    ASSERT_TRUE(harness.world().alive(root));
    ASSERT_TRUE(harness.world().alive(muzzle));
    ASSERT_TRUE(harness.world().alive(hitEffect));
    ASSERT_NE(beamSound, nullptr);
    ASSERT_NE(hitSound, nullptr);
    EXPECT_EQ(laserSoundState(beamSound), FMOD_STUDIO_PLAYBACK_PLAYING);

    // A step with no fireSlot before it: this is what releasing the trigger looks like to the
    // laser.
    harness.step(1);

    EXPECT_EQ(laser.getBeam(), nullptr);
    EXPECT_FALSE(laser.getHitEffect().isValid());
    EXPECT_EQ(laser.getBeamSound(), nullptr);
    EXPECT_EQ(laser.getHitSound(), nullptr);
    for (Entity gone : {root, muzzle, hitEffect}) {
        EXPECT_FALSE(harness.world().alive(gone));
    }
    // Both loops have a fade-out time, so a fade is still running.
    EXPECT_EQ(laserSoundState(beamSound), FMOD_STUDIO_PLAYBACK_STOPPING);
    EXPECT_EQ(laserSoundState(hitSound), FMOD_STUDIO_PLAYBACK_STOPPING);
}

TEST_F(LaserWeaponTest, TheHitEffectAndSoundFollowTheHitPointAndComeBackAfterLeavingTheTarget) {
    const Entity ship = laserShip();
    sphereAt({0, 0, -30}, 1.0f);
    fireAndStep(ship, 2);
    LaserWeapon& laser = laserOf(ship);
    const Entity firstEffect = laser.getHitEffect();
    // The effect sits on the sphere's near surface, at z = -30 + 1 = -29, not at its centre.
    EXPECT_LT(glm::distance(harness.position(firstEffect), glm::vec3(0, 0, -29)), 1e-3f);

    // Off the target: the effect goes and the hit sound fades.
    fireAndStep(ship, 1, {0, 1, 0});
    EXPECT_FALSE(harness.world().alive(firstEffect));
    EXPECT_EQ(laser.getHitSound(), nullptr);
    EXPECT_FLOAT_EQ(laser.getBeam()->getLength(), kRayLength);

    fireAndStep(ship);
    EXPECT_TRUE(harness.world().alive(laser.getHitEffect()));
    // Coming back to the target makes a new effect entity; the old one is not revived.
    EXPECT_NE(laser.getHitEffect(), firstEffect);
    // The hit loop started twice, once per contact. The beam loop started once, because there was
    // no frame without fire in between.
    EXPECT_EQ(harness.soundCount(kHitSound), 2);
    EXPECT_EQ(harness.soundCount(kBeamSound), 1);
    // The hit effect is the render data's, the muzzle effect too.
    std::vector<std::string> effects;
    for (const auto& seen : harness.particleEffects()) {
        effects.push_back(seen.effect);
    }
    EXPECT_EQ(std::count(effects.begin(), effects.end(), kHitEffect), 2);
    EXPECT_EQ(std::count(effects.begin(), effects.end(), kMuzzleEffect), 1);
}

TEST_F(LaserWeaponTest, AnEntityWithoutHealthStopsTheBeamWithoutTakingDamage) {
    const Entity ship = laserShip();
    // -1 hit points means no health component; the near surface is 11 - 1 = 10 from the muzzle.
    sphereAt({0, 0, -11}, 1.0f, "obstacle", -1);
    const auto& damage = harness.record<events::EntityDamageApplied>();
    fireAndStep(ship, 5);

    LaserWeapon& laser = laserOf(ship);
    EXPECT_TRUE(damage.empty());
    EXPECT_NEAR(laser.getBeam()->getLength(), 10.0f, 1e-3f);
    // Effect and sound depend on the contact, not on damage, so they appear although no damage
    // event was sent.
    EXPECT_TRUE(harness.world().alive(laser.getHitEffect()));
    EXPECT_NE(laser.getHitSound(), nullptr);
}

TEST_F(LaserWeaponTest, TheCollisionFilterDecidesWhatTheRayMeets) {
    const Entity ship = laserShip();
    // The player's own group is not in a player bullet's mask: the ray
    // passes it and meets the enemy behind.
    const Entity wingman = sphereAt({0, 0, -10}, 1.0f, "player");
    // Standing behind the wingman on the same line, the enemy loses health only if the ray passes
    // through the wingman.
    const Entity enemy = sphereAt({0, 0, -20}, 1.0f, "enemy");
    fireAndStep(ship, 3);
    EXPECT_FLOAT_EQ(hitPoints(wingman), 100.0f);
    EXPECT_LT(hitPoints(enemy), 100.0f);

    // A filter the physics settings lack: group and mask 0, nothing is met.
    const Entity blind = laserShip("test_laser", "no_such_group");
    LaserWeapon& blindLaser = laserOf(blind);
    EXPECT_EQ(blindLaser.getCollisionGroup(), 0);
    EXPECT_EQ(blindLaser.getCollisionMask(), 0);
    // The first ship does not fire during the next three frames, so a change in the enemy's health
    // could come only from the blind laser.
    const float before = hitPoints(enemy);
    fireAndStep(blind, 3);
    EXPECT_FLOAT_EQ(blindLaser.getBeam()->getLength(), kRayLength);
    EXPECT_FLOAT_EQ(hitPoints(enemy), before) << "a ray that meets nothing deals no damage";
    EXPECT_FALSE(blindLaser.getHitEffect().isValid());
}

TEST_F(LaserWeaponTest, ReplacingALaserCutsItsSoundsAndTakesItsBeamAndHitEffect) {
    const Entity ship = laserShip();
    sphereAt({0, 0, -30}, 1.0f);
    fireAndStep(ship);
    LaserWeapon& laser = laserOf(ship);
    // Everything checked below is copied now; after setWeapon the laser behind this reference is
    // replaced.
    const Entity root = laser.getBeam()->getRoot();
    const Entity hitEffect = laser.getHitEffect();
    FMOD::Studio::EventInstance* beamSound = laser.getBeamSound();
    FMOD::Studio::EventInstance* hitSound = laser.getHitSound();

    // Putting a gun into slot 0 removes the laser from it in the middle of its beam, with no frame
    // in between that could end the beam normally.
    ASSERT_TRUE(weapons.setWeapon(ship, grelt::Id("test_gun"), 0, grelt::Id("player_bullet"), 0));

    EXPECT_FALSE(harness.world().alive(root));
    EXPECT_FALSE(harness.world().alive(hitEffect));
    // Cut, not faded; released to the audio system, which frees stopped
    // instances on its next update.
    for (const FMOD::Studio::EventInstance* sound : {beamSound, hitSound}) {
        ASSERT_NE(sound, nullptr);
        ASSERT_TRUE(sound->isValid());
        EXPECT_EQ(laserSoundState(sound), FMOD_STUDIO_PLAYBACK_STOPPED);
    }
    // Lets the world run on after the swap, with the beam and hit effect already destroyed.
    harness.step(2);
}

TEST_F(LaserWeaponTest, DestroyingAFiringShipTakesItsBeamAndCutsItsSounds) {
    const Entity ship = laserShip();
    const Entity other = laserShip();
    sphereAt({0, 0, -30}, 1.0f);
    // The request for the other ship goes in before the shared step, so both lasers have a beam
    // when the first ship is destroyed.
    weapons.fireSlot(other, {0, 0, -1}, 0);
    fireAndStep(ship);
    const LaserBeam* beam = laserOf(ship).getBeam();
    ASSERT_NE(beam, nullptr);
    const Entity root = beam->getRoot();
    const Entity muzzle = beam->getMuzzle();
    FMOD::Studio::EventInstance* beamSound = laserOf(ship).getBeamSound();

    // The checks follow without a step in between: beam entities and sounds have to go with the
    // ship itself, not on a later update.
    harness.world().destroyWithChildren(ship);

    EXPECT_FALSE(harness.world().alive(root));
    EXPECT_FALSE(harness.world().alive(muzzle));
    ASSERT_NE(beamSound, nullptr);
    ASSERT_TRUE(beamSound->isValid());
    EXPECT_EQ(laserSoundState(beamSound), FMOD_STUDIO_PLAYBACK_STOPPED);
    // The other ship's laser keeps its own beam.
    ASSERT_NE(laserOf(other).getBeam(), nullptr);
    EXPECT_TRUE(harness.world().alive(laserOf(other).getBeam()->getRoot()));
    harness.step(1);
}

TEST_F(LaserWeaponTest, WithoutInstalledPresentationTheLaserStillHitsUnseenAndUnheard) {
    // Takes away the presentation that the fixture's constructor installed, before the laser is
    // made.
    harness.processor<VisualComponentProcessor>().setPresentation({});
    const Entity ship = laserShip();
    const Entity target = sphereAt({0, 0, -30}, 1.0f);
    fireAndStep(ship, 3);
    EXPECT_EQ(laserOf(ship).getBeam(), nullptr);
    // Three frames of 30/30 = 1 point each leave 97 of 100.
    EXPECT_NEAR(hitPoints(target), 100.0f - 3.0f * kDamagePerSecond / 30.0f, 1e-3f);
    EXPECT_EQ(laserOf(ship).getBeamSound(), nullptr);
    EXPECT_EQ(laserOf(ship).getHitSound(), nullptr);
}

TEST_F(LaserWeaponTest, AListenerThatDestroysTheShooterOnDamageLeavesTheUpdateSound) {
    const Entity ship = laserShip("test_strong_laser");
    const Entity target = sphereAt({0, 0, -30}, 1.0f);
    // The listener runs while the damage is being dealt, so the ship and its laser are destroyed
    // in the middle of the weapon's own update.
    EventBus::Subscription destroyer = harness.bus().subscribe<events::EntityDamageApplied>(
        [this, ship](const events::EntityDamageApplied&) { harness.world().destroyWithChildren(ship); });
    fireAndStep(ship);

    EXPECT_FALSE(harness.world().alive(ship));
    EXPECT_FALSE(weapons.has(ship));
    // The one hit of 300/30 = 10 points still counts, although its source is gone.
    EXPECT_NEAR(hitPoints(target), 90.0f, 1e-3f);
    harness.step(2);
    // Further steps do not start the beam loop again for the destroyed ship.
    EXPECT_EQ(harness.soundCount(kBeamSound), 1);
}

TEST_F(LaserWeaponTest, ItAimsStraightAtTheTargetAndCountsAsAFastProjectileForLeading) {
    // Two slots, so that the ship-wide lock-on distance has to combine a laser with an ordinary
    // gun.
    const Entity ship = harness.spawn(R"({"components": [{"type": "weapon", "data": {"slots": [
        {"gun": "test_laser", "collision_filter": "player_bullet"},
        {"gun": "test_gun", "collision_filter": "player_bullet"}]}}]})");
    const Entity target = harness.spawn(combat_fixture::targetShip(100), {0, 0, -50});
    LaserWeapon& laser = laserOf(ship);
    EXPECT_FLOAT_EQ(laser.getProjectileSpeed(), 10000.0f);
    EXPECT_FLOAT_EQ(laser.getLockOnDistance(), 160.0f);
    // From 3 above the origin to a target at z = -50 the line is (0, -3, -50), normalized, with no
    // lead added.
    const glm::vec3 aim = laser.getAimDirection({0, 3, 0}, target);
    EXPECT_LT(glm::distance(aim, glm::normalize(glm::vec3(0, -3, -50))), 1e-5f);
    // The mean over the laser and the gun's 100 sets the flight time.
    EXPECT_FLOAT_EQ(weapons.getLockOnDistance(ship), (160.0f + 150.0f) / 2.0f);
    // A target without velocity needs no lead, so the aim point is its own position whatever the
    // flight time.
    EXPECT_EQ(weapons.getAimPoint(ship, target), glm::vec3(0, 0, -50)) << "a target at rest";
}

} // namespace laser_weapon_test
} // namespace zorva
