/*
 * Checks how weapon data written in script becomes the parameter structs of three weapon kinds.
 * Each test passes a script expression to build(), which runs it beside the shared render data and
 * wraps the resulting global in a WeaponDescription. Validation and reading are separate steps:
 * validate() throws on data its kind cannot use, while the getters can still return values for a
 * table it refuses. Upgrade getters lay the list entries of one level over the plain values.
 */
#include "game/database/WeaponDescription.h"

#include <gtest/gtest.h>

#include "GameDataFixture.h"

namespace zorva::testing {
namespace {

// gun() is a complete projectile weapon that passes validation, so a test states only what
// differs. Its loop uses the slot-creating "<-", so changes can both replace a key, such as
// shapeType, and add one the base lacks, such as upgrade.
constexpr const char* kRenders = R"(
renders <- {
    bolt = { kind = "projectile_render" },
    cloud = { kind = "particle_system_render" },
    odd = { kind = "mesh_render" },
    plain = {},
    ray = { ray_mtl_lib = "lib.mtl", ray_mtl_id = "ray", ray_muzzle = "muzzle.vfx", ray_hit_effect = "hit.vfx",
            ray_effect_param_scale = 2, ray_effect_param_speed = 3.5, yScale = 0.5 }
};
function GetProjectileRenderData(name) { return renders[name]; }
function gun(changes) {
    local t = { level_required = 1, shapeType = "capsule", shapeRadius = 0.2, bulletLifeTime = 2.0,
                impulseMagnitude = 100.0, render_projectile = "bolt" };
    foreach (k, v in changes) t[k] <- v;
    return t;
}
)";

class WeaponDescriptionTest : public GameDataFixture {
protected:
    // The expression lands on the right of "subject <- ...;", so it must be a single script
    // expression. Every call runs the render data again and rebinds subject to a new value.
    WeaponDescription build(WeaponKind kind, const std::string& expression) {
        run(std::string(kRenders) + "subject <- " + expression + ";");
        return WeaponDescription(kind, global("subject"));
    }
};

TEST_F(WeaponDescriptionTest, ProjectileGunDefaultsForOptionalKeys) {
    const WeaponDescription w = build(WeaponKind::Projectile, "gun({})");
    EXPECT_NO_THROW(w.validate());
    const ProjectileWeaponDescription p = w.getProjectileGunParams();
    // gun({}) sets none of the keys checked from here to renderImpact: the counts, intervals and
    // distances fall back to 1, the damage and height to 0.
    EXPECT_EQ(p.shotProjectiles, 1);
    EXPECT_FLOAT_EQ(p.shotInterval, 1.0f);
    EXPECT_FLOAT_EQ(p.lockOnDistance, 1.0f);
    EXPECT_FLOAT_EQ(p.bulletDamage, 0.0f);
    EXPECT_FLOAT_EQ(p.shapeHeight, 0.0f);
    EXPECT_TRUE(p.renderImpact.empty());
    EXPECT_EQ(p.renderProjectileName, "bolt");
    EXPECT_EQ(p.renderProjectile, grelt::Id("bolt"));
    EXPECT_EQ(w.getLevelRequired(), 1);
}

TEST_F(WeaponDescriptionTest, ShapeNamesAreComparedWholeAndCaseSensitively) {
    struct Case {
        const char* shape;
        bool valid;
        std::int32_t type;
    };
    for (const Case& c : {Case{"capsule", true, 0}, Case{"sphere", true, 1}, Case{"Sphere", false, 0},
                          Case{"sphere ", false, 0}}) {
        const WeaponDescription w = build(WeaponKind::Projectile, std::string("gun({ shapeType = \"") + c.shape + "\" })");
        if (c.valid) {
            EXPECT_NO_THROW(w.validate()) << c.shape;
        } else {
            EXPECT_THROW(w.validate(), ScriptDataError) << c.shape;
        }
        // A refused name still reads as 0, the same value as "capsule", so shapeType alone cannot
        // reveal a bad name; only validate() does.
        EXPECT_EQ(w.getProjectileGunParams().shapeType, c.type) << c.shape;
    }
}

TEST_F(WeaponDescriptionTest, RenderKindComesFromTheRenderData) {
    struct Case {
        const char* render;
        std::int32_t kind;
    };
    // "odd" names a kind that is neither projectile nor particle system, and "plain" names none;
    // both end as 2.
    for (const Case& c : {Case{"bolt", 0}, Case{"cloud", 1}, Case{"odd", 2}, Case{"plain", 2}}) {
        const WeaponDescription w =
            build(WeaponKind::Projectile, std::string("gun({ render_projectile = \"") + c.render + "\" })");
        EXPECT_EQ(w.getProjectileGunParams().renderKind, c.kind) << c.render;
    }
}

TEST_F(WeaponDescriptionTest, UpgradeListsAreIndexedByLevelFromZero) {
    // The upgrade key "damage" feeds bulletDamage. Three entries per list cover levels 0 to 2, so
    // level 2 gives 15 and 0.2.
    const WeaponDescription w = build(WeaponKind::Projectile, R"(gun({ dispersion = 0.5, bulletDamage = 4,
        upgrade = { damage = [10, 12, 15], shotInterval = [0.3, 0.25, 0.2] } }))");
    EXPECT_NO_THROW(w.validate());
    const ProjectileWeaponDescription first = w.getProjectileGunUpgrade(0);
    EXPECT_FLOAT_EQ(first.bulletDamage, 10.0f);
    const ProjectileWeaponDescription third = w.getProjectileGunUpgrade(2);
    EXPECT_FLOAT_EQ(third.bulletDamage, 15.0f);
    EXPECT_FLOAT_EQ(third.shotInterval, 0.2f);
    // Without a "dispersion" list every level keeps the plain dispersion.
    EXPECT_FLOAT_EQ(third.dispersion, 0.5f);
    // A level past the lists keeps the plain values.
    const ProjectileWeaponDescription beyond = w.getProjectileGunUpgrade(3);
    EXPECT_FLOAT_EQ(beyond.bulletDamage, 4.0f);
    // gun() sets no shotInterval, so the plain value here is the default 1.
    EXPECT_FLOAT_EQ(beyond.shotInterval, 1.0f);
    // A negative level is treated like one past the end: the plain 4 is returned.
    EXPECT_FLOAT_EQ(w.getProjectileGunUpgrade(-1).bulletDamage, 4.0f);
}

TEST_F(WeaponDescriptionTest, MissileLauncherCopiesTrailsAndTakesMaxMissilesOnlyFromUpgrades) {
    // The trails are a native object filled field by field, which takes statements; a function
    // called on the spot keeps it all one expression for build().
    const WeaponDescription w = build(WeaponKind::MissileLauncher, R"((function() {
        local trails = zorva.TrailsCreationParams();
        trails.texturePath = "trail.texture";
        trails.pointsCount = 12;
        return { level_required = 5, trails = trails, count = 2, missile_radius = 0.3, missile_mass = 1.5,
                 rand_force_min = 4, warhead_vfx = "boom.vfx",
                 upgrade = { damage = [40, 48, 58], max_missiles = [4, 6, 8] } };
    })())");
    EXPECT_NO_THROW(w.validate());
    const MissileLauncherWeaponDescription plain = w.getMissileLauncherParams();
    // max_missiles stands only in the upgrade lists, so the plain parameters hold 0 and level 2
    // takes the third entry, 8.
    EXPECT_EQ(plain.maxMissiles, 0);
    EXPECT_EQ(plain.count, 2);
    EXPECT_FLOAT_EQ(plain.damage, 0.0f);
    EXPECT_EQ(plain.trails.texturePath, "trail.texture");
    EXPECT_EQ(plain.trails.pointsCount, 12);
    // The script leaves startWidth alone, so this 1 is the native object's own default.
    EXPECT_FLOAT_EQ(plain.trails.startWidth, 1.0f);
    EXPECT_EQ(plain.warheadVfx, grelt::Id("boom.vfx"));
    const MissileLauncherWeaponDescription level2 = w.getMissileLauncherUpgrade(2);
    EXPECT_EQ(level2.maxMissiles, 8);
    EXPECT_FLOAT_EQ(level2.damage, 58.0f);
}

TEST_F(WeaponDescriptionTest, LaserReadsItsRayFromTheRenderData) {
    // render_laser is only a name: the material, effects and yScale come from the "ray" entry of
    // the render data, while rayLen comes from the weapon's table.
    const WeaponDescription w = build(WeaponKind::Laser, R"({ level_required = 2, rayLen = 90, lock_on_distance = 150,
        render_laser = "ray", upgrade = { damage_per_sec = [30, 36] } })");
    EXPECT_NO_THROW(w.validate());
    const LaserWeaponDescription p = w.getLaserParams();
    EXPECT_FLOAT_EQ(p.rayLen, 90.0f);
    EXPECT_FLOAT_EQ(p.damagePerSec, 0.0f);
    EXPECT_EQ(p.rayMtlLib, grelt::Id("lib.mtl"));
    EXPECT_EQ(p.rayHitEffect, grelt::Id("hit.vfx"));
    EXPECT_FLOAT_EQ(p.rayEffectParamSpeed, 3.5f);
    EXPECT_FLOAT_EQ(p.yScale, 0.5f);
    EXPECT_FLOAT_EQ(w.getLaserUpgrade(1).damagePerSec, 36.0f);
}

TEST_F(WeaponDescriptionTest, ParametersAreReadAnewOnEveryRequest) {
    const WeaponDescription w = build(WeaponKind::Projectile, "gun({ bulletDamage = 5 })");
    EXPECT_FLOAT_EQ(w.getProjectileGunParams().bulletDamage, 5.0f);
    // This changes the table the description already refers to. Values copied at construction
    // would still give 5 below.
    run("subject.bulletDamage = 9;");
    EXPECT_FLOAT_EQ(w.getProjectileGunParams().bulletDamage, 9.0f);
}

TEST_F(WeaponDescriptionTest, ValidationRefusesDataItsKindCannotBeBuiltFrom) {
    struct Case {
        WeaponKind kind;
        const char* expression;
    };
    // In order: a render name with no entry, an upgrade without the shotInterval list, trails
    // given as a plain table, a laser whose render data has no ray keys, a kind outside the enum,
    // and an array instead of a table. The gun({}) under kind 9 is valid as a projectile weapon,
    // so the kind alone causes that refusal.
    const Case cases[] = {
        {WeaponKind::Projectile, R"(gun({ render_projectile = "unknown" }))"},
        {WeaponKind::Projectile, "gun({ upgrade = { damage = [1] } })"},
        {WeaponKind::MissileLauncher, R"({ level_required = 1, trails = {}, count = 1, missile_radius = 1,
                                           missile_mass = 1, rand_force_min = 1, warhead_vfx = "w" })"},
        {WeaponKind::Laser, R"({ level_required = 1, rayLen = 1, lock_on_distance = 1, render_laser = "bolt" })"},
        {static_cast<WeaponKind>(9), "gun({})"},
        {WeaponKind::Projectile, "[1, 2]"},
    };
    for (const Case& c : cases) {
        // Construction stands outside the EXPECT_THROW, so it must accept bad data quietly; the
        // refusal has to come from validate().
        const WeaponDescription w = build(c.kind, c.expression);
        EXPECT_THROW(w.validate(), ScriptDataError) << c.expression;
    }
}

} // namespace
} // namespace zorva::testing
