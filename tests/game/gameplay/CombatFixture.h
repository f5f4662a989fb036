#pragma once

#include <string>

#include "tests/support/GameplayHarness.h"

// Guns made for the combat tests, next to the boot script's own: each is
// "test_gun" (a sphere of 0.2 at 100 units per second, 10 damage, half a
// second between shots, no randomness) with a few values changed. Their
// shots sound "event:/Gameplay/weapon_missile", or two events in turn for
// "test_two_sounds".
namespace zorva::combat_fixture {

inline constexpr const char* kSingleSound = "event:/Gameplay/weapon_missile";
inline constexpr const char* kFirstOfTwoSounds = "event:/Gameplay/explosions/1";
inline constexpr const char* kSecondOfTwoSounds = "event:/Gameplay/explosions/2";
inline constexpr const char* kImpact = "data/vfx/sparks.vfx";

inline constexpr const char* kWeaponsScript = R"(
::g_bootRenderData <- GetProjectileRenderData;
function GetProjectileRenderData(name) {
    if (name == "test_bolt") {
        return { kind = "projectile_render", shoot_sound = ["event:/Gameplay/weapon_missile"] };
    }
    if (name == "test_bolt_two_sounds") {
        return { kind = "projectile_render",
                 shoot_sound = ["event:/Gameplay/explosions/1", "event:/Gameplay/explosions/2"] };
    }
    return ::g_bootRenderData(name);
}
function TestGun(changes) {
    local data = { level_required = 1, shapeType = "sphere", shapeRadius = 0.2, bulletLifeTime = 2.0,
                   impulseMagnitude = 100.0, bulletDamage = 10.0, shotInterval = 0.5, lock_on_distance = 150.0,
                   render_projectile = "test_bolt", render_impact = "data/vfx/sparks.vfx" };
    foreach (key, value in changes) data[key] <- value;
    return { kind = WeaponKind.Projectile, data = data };
}
g_weaponData.test_gun <- TestGun({});
g_weaponData.test_triple <- TestGun({ shot_projectiles = 3 });
g_weaponData.test_empty_shot <- TestGun({ shot_projectiles = 0 });
g_weaponData.test_no_lifetime <- TestGun({ bulletLifeTime = 0.0 });
g_weaponData.test_wiggle <- TestGun({ impulseMagnitudeWigglePercent = 0.1, bulletLifeTimeWigglePercent = 0.1 });
g_weaponData.test_scatter <- TestGun({ dispersion = 0.2 });
g_weaponData.test_still <- TestGun({ impulseMagnitude = 0.0 });
g_weaponData.test_two_sounds <- TestGun({ render_projectile = "test_bolt_two_sounds" });
g_weaponData.test_capsule <- TestGun({ shapeType = "capsule", shapeHeight = 1.0 });
g_weaponData.test_fast <- TestGun({ impulseMagnitude = 600.0 });
g_weaponData.test_quick <- TestGun({ shotInterval = 0.22 });
)";

inline test::GameplayHarness::Options options(float frameSeconds = 1.0f / 30.0f) {
    test::GameplayHarness::Options options;
    options.frameSeconds = frameSeconds;
    options.resources = {"data/meshes/ship.mesh"};
    options.script = kWeaponsScript;
    return options;
}

// A bodiless gunner with one slot at its origin.
inline std::string gunner(const std::string& gun, const std::string& filter = "player_bullet") {
    return R"({"components": [{"type": "weapon", "data": {"slots": [{"gun": ")" + gun +
           R"(", "collision_filter": ")" + filter + R"("}]}}]})";
}

// A ship of the "enemy" group, 3 long and 2.8 wide, with that much health.
inline std::string targetShip(int hitPoints = 100) {
    return R"({"components": [
        {"type": "mesh", "data": {"path": "data/meshes/ship.mesh"}},
        {"type": "physics", "data": {"mesh": "data/meshes/ship.mesh", "shape": "convex_hull", "mass": 1,
                                     "collisionGroup": "enemy", "disableDeactivation": true}},
        {"type": "health", "data": {"hp": )" +
           std::to_string(hitPoints) + "}}]}";
}

} // namespace zorva::combat_fixture
