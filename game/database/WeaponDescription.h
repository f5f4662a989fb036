#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Id.h"
#include "game/database/ScriptValue.h"
#include "game/database/TrailsCreationParams.h"

namespace zorva {

// Script enumeration "WeaponKind".
enum class WeaponKind : std::int32_t {
    Projectile = 0,
    Laser = 1,
    MissileLauncher = 2,
};

struct ProjectileWeaponDescription {
    std::int32_t shotProjectiles = 1;
    // 0 capsule, 1 sphere.
    std::int32_t shapeType = 0;
    float shapeRadius = 0.0f;
    float shapeHeight = 0.0f;
    float bulletLifeTime = 0.0f;
    float bulletLifeTimeWigglePercent = 0.0f;
    float impulseMagnitude = 0.0f;
    float impulseMagnitudeWigglePercent = 0.0f;
    float dispersion = 0.0f;
    float bulletDamage = 0.0f;
    float shotInterval = 1.0f;
    float lockOnDistance = 1.0f;
    grelt::Id renderImpact;
    grelt::Id renderProjectile;
    // 0 projectile render, 1 particle-system render, 2 anything else.
    std::int32_t renderKind = 2;
    std::string renderProjectileName;
};

struct MissileLauncherWeaponDescription {
    TrailsCreationParams trails;
    std::int32_t maxMissiles = 0;
    std::int32_t count = 0;
    float damage = 0.0f;
    float missileRadius = 0.0f;
    float missileMass = 0.0f;
    float randForceMin = 0.0f;
    grelt::Id warheadVfx;
};

struct LaserWeaponDescription {
    float rayLen = 0.0f;
    float lockOnDistance = 0.0f;
    float damagePerSec = 0.0f;
    float yScale = 0.0f;
    grelt::Id rayMtlLib;
    grelt::Id rayMtlId;
    grelt::Id rayMuzzle;
    grelt::Id rayHitEffect;
    float rayEffectParamScale = 0.0f;
    float rayEffectParamSpeed = 0.0f;
};

// One weapon type from the script table "g_weaponData": its kind and its
// data table. Nothing is converted up front: every request reads the kept
// table anew (and calls the script's "GetProjectileRenderData" for guns and
// lasers), so a script that changes the table changes later answers.
//
// Upgrade levels index the upgrade table's lists from 0: the first element
// serves level 0. A level outside a list keeps the plain value of that
// field instead of reading past the list.
//
// The database checks every weapon once when it loads (validate) and skips
// those its kind cannot be built from, so requests find their keys. A
// request never throws: should the script break a table later, the fields
// that can no longer be read keep their defaults.
class WeaponDescription {
public:
    WeaponDescription(WeaponKind kind, ScriptValue data) : m_kind(kind), m_data(std::move(data)) {}

    // Throws ScriptDataError when "level_required" or a key the kind needs is
    // missing, "shapeType" names no shape, the render data cannot be had,
    // "trails" is not a trail-settings instance or the kind is unknown.
    void validate() const;

    std::int32_t getLevelRequired() const;
    ProjectileWeaponDescription getProjectileGunParams() const;
    ProjectileWeaponDescription getProjectileGunUpgrade(std::int32_t level) const;
    MissileLauncherWeaponDescription getMissileLauncherParams() const;
    MissileLauncherWeaponDescription getMissileLauncherUpgrade(std::int32_t level) const;
    LaserWeaponDescription getLaserParams() const;
    LaserWeaponDescription getLaserUpgrade(std::int32_t level) const;

    WeaponKind m_kind;
    ScriptValue m_data;

private:
    // Fill the record in the documented key order; throw ScriptDataError on
    // the first fault. Strict reading also refuses an unknown shape name.
    void readProjectile(ProjectileWeaponDescription& p, bool strict) const;
    void readMissileLauncher(MissileLauncherWeaponDescription& p) const;
    void readLaser(LaserWeaponDescription& p) const;
};

} // namespace zorva
