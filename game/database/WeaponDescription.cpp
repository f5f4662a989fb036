/*
 * Turns a weapon's script table into typed records for projectile guns, missile launchers and
 * lasers. Each kind has one reader that fills a record key by key and throws at the first required
 * key it lacks. validate runs that reader and lets the error out, while the plain parameter
 * getters run it through readLeniently and return what was filled up to the error. The upgrade
 * getters start from that record and replace single fields with the upgrade lists' elements for
 * the level. Guns and lasers also call a script function for their render data, so a request for
 * them runs script code.
 */
#include "game/database/WeaponDescription.h"

#include <vector>

namespace zorva {

namespace {

// The render data the boot script gives for a render name; the root-table
// function is looked up at each request like the data table itself.
template <class Name>
ScriptValue renderData(HSQUIRRELVM vm, const Name& name, const std::string& nameText) {
    // Guns pass the script's own object as the name and lasers a text, hence the template;
    // nameText serves only the error messages.
    Sqrat::RootTable root(vm);
    Sqrat::Function fn(root, "GetProjectileRenderData");
    if (fn.IsNull()) throw ScriptDataError("the script has no \"GetProjectileRenderData\"");
    Sqrat::SharedPtr<Sqrat::Object> result = fn.Evaluate<Sqrat::Object>(name);
    if (!result) throw ScriptDataError("\"GetProjectileRenderData\" gave nothing for \"" + nameText + "\"");
    ScriptValue table(*result);
    if (!table.hasSlots()) throw ScriptDataError("\"GetProjectileRenderData\" gave no table for \"" + nameText + "\"");
    return table;
}

std::int32_t renderKind(const ScriptValue& render) {
    ScriptValue kind;
    // An absent kind is no error; it reads like an unknown one.
    if (!render.find("kind", kind)) return 2;
    const std::string text = kind.toText();
    if (text == "projectile_render") return 0;
    if (text == "particle_system_render") return 1;
    return 2;
}

// The upgrade list's element for a level, when the list has one.
bool upgradeValue(const ScriptValue& upgrade, const char* list, std::int32_t level, ScriptValue& out) {
    ScriptValue values;
    if (!upgrade.find(list, values) || values.type() != OT_ARRAY) return false;
    // Checked here because at would give a null value past the end, which converts to 0 and would
    // wipe out the plain value. With three elements, levels 0 to 2 are served and level 3 returns
    // false.
    if (level < 0 || level >= values.object().GetSize()) return false;
    out = values.at(level);
    return true;
}

void readOptionalFloat(const ScriptValue& table, const char* key, float& field) {
    ScriptValue value;
    if (table.find(key, value)) field = value.toFloat();
}

// Runs a reader and keeps what it filled when the data broke after load.
template <class Record, class Read>
Record readLeniently(Read read) {
    // Declared outside the try so that fields set before the throw survive it. If a gun lacks
    // "impulseMagnitude", its shapeRadius and bulletLifeTime are kept, while bulletDamage, read
    // later, stays 0.
    Record record;
    try {
        read(record);
    } catch (const ScriptDataError&) {
    }
    return record;
}

} // namespace

void WeaponDescription::validate() const {
    if (!m_data.hasSlots()) throw ScriptDataError("\"data\" is not a table");
    // Only its presence is checked; getLevelRequired later turns anything that is not a number or
    // a bool into 0.
    m_data.require("level_required");
    std::vector<const char*> upgradeLists;
    switch (m_kind) {
        case WeaponKind::Projectile: {
            ProjectileWeaponDescription p;
            // The record is thrown away; the reading itself is the test, and strict also refuses
            // an unknown shape.
            readProjectile(p, true);
            upgradeLists = {"damage", "shotInterval"};
            break;
        }
        case WeaponKind::Laser: {
            LaserWeaponDescription p;
            readLaser(p);
            upgradeLists = {"damage_per_sec"};
            break;
        }
        case WeaponKind::MissileLauncher: {
            MissileLauncherWeaponDescription p;
            readMissileLauncher(p);
            upgradeLists = {"damage", "max_missiles"};
            break;
        }
        default:
            throw ScriptDataError("unknown weapon kind " + std::to_string(static_cast<std::int32_t>(m_kind)));
    }
    ScriptValue upgrade;
    // A weapon without upgrades is valid. A slot holding null is still found, though, and then
    // fails at the first require.
    if (!m_data.find("upgrade", upgrade)) return;
    for (const char* list : upgradeLists) {
        if (upgrade.require(list).type() != OT_ARRAY) {
            throw ScriptDataError(std::string("upgrade list \"") + list + "\" is not an array");
        }
    }
}

std::int32_t WeaponDescription::getLevelRequired() const { return m_data.get("level_required").toInt32(); }

void WeaponDescription::readProjectile(ProjectileWeaponDescription& p, bool strict) const {
    ScriptValue value;
    if (m_data.find("shot_projectiles", value)) p.shotProjectiles = value.toInt32();

    // Compared whole and case-sensitively.
    const std::string shape = m_data.require("shapeType").toText();
    // Without strict an unknown shape leaves shapeType at its default 0, a capsule, and the
    // reading goes on.
    if (shape == "capsule") {
        p.shapeType = 0;
    } else if (shape == "sphere") {
        p.shapeType = 1;
    } else if (strict) {
        throw ScriptDataError("\"shapeType\" must be \"capsule\" or \"sphere\", not \"" + shape + "\"");
    }
    p.shapeRadius = m_data.require("shapeRadius").toFloat();
    readOptionalFloat(m_data, "shapeHeight", p.shapeHeight);
    p.bulletLifeTime = m_data.require("bulletLifeTime").toFloat();
    p.impulseMagnitude = m_data.require("impulseMagnitude").toFloat();
    readOptionalFloat(m_data, "dispersion", p.dispersion);
    if (m_data.find("render_impact", value)) p.renderImpact = value.toId();
    // Kept as a script value because the render function is given the original object, not its
    // text.
    const ScriptValue renderName = m_data.require("render_projectile");
    p.renderProjectileName = renderName.toText();
    p.renderProjectile = grelt::Id(p.renderProjectileName);
    readOptionalFloat(m_data, "bulletDamage", p.bulletDamage);
    readOptionalFloat(m_data, "shotInterval", p.shotInterval);
    readOptionalFloat(m_data, "lock_on_distance", p.lockOnDistance);
    // This can throw, in which case a lenient reading leaves the two wiggle percentages below at
    // 0.
    p.renderKind = renderKind(renderData(m_data.vm(), renderName.object(), p.renderProjectileName));
    readOptionalFloat(m_data, "bulletLifeTimeWigglePercent", p.bulletLifeTimeWigglePercent);
    readOptionalFloat(m_data, "impulseMagnitudeWigglePercent", p.impulseMagnitudeWigglePercent);
}

// Does not set maxMissiles: it stays 0 unless getMissileLauncherUpgrade finds a "max_missiles"
// element for the level.
void WeaponDescription::readMissileLauncher(MissileLauncherWeaponDescription& p) const {
    p.trails = m_data.require("trails").instanceCopy<TrailsCreationParams>("trails", "TrailsCreationParams");
    p.count = m_data.require("count").toInt32();
    p.randForceMin = m_data.require("rand_force_min").toFloat();
    p.missileRadius = m_data.require("missile_radius").toFloat();
    p.missileMass = m_data.require("missile_mass").toFloat();
    p.warheadVfx = m_data.require("warhead_vfx").toId();
    readOptionalFloat(m_data, "damage", p.damage);
}

void WeaponDescription::readLaser(LaserWeaponDescription& p) const {
    p.rayLen = m_data.require("rayLen").toFloat();
    p.lockOnDistance = m_data.require("lock_on_distance").toFloat();
    const std::string renderName = m_data.require("render_laser").toText();
    const ScriptValue render = renderData(m_data.vm(), renderName, renderName);
    p.rayMtlLib = render.require("ray_mtl_lib").toId();
    p.rayMtlId = render.require("ray_mtl_id").toId();
    p.rayMuzzle = render.require("ray_muzzle").toId();
    p.rayHitEffect = render.require("ray_hit_effect").toId();
    p.rayEffectParamScale = render.require("ray_effect_param_scale").toFloat();
    p.rayEffectParamSpeed = render.require("ray_effect_param_speed").toFloat();
    p.yScale = render.require("yScale").toFloat();
    // Read last, so a fault in the render data leaves a leniently read laser with a damage of 0.
    readOptionalFloat(m_data, "damage_per_sec", p.damagePerSec);
}

ProjectileWeaponDescription WeaponDescription::getProjectileGunParams() const {
    return readLeniently<ProjectileWeaponDescription>([this](auto& p) { readProjectile(p, false); });
}

ProjectileWeaponDescription WeaponDescription::getProjectileGunUpgrade(std::int32_t level) const {
    ProjectileWeaponDescription p = getProjectileGunParams();
    ScriptValue upgrade;
    if (!m_data.find("upgrade", upgrade)) return p;
    ScriptValue value;
    // List elements replace the plain value and are not added to it: with a bulletDamage of 5 and
    // a damage list of [6, 8], level 1 gives 8 and level 2 keeps 5.
    if (upgradeValue(upgrade, "damage", level, value)) p.bulletDamage = value.toFloat();
    if (upgradeValue(upgrade, "shotInterval", level, value)) p.shotInterval = value.toFloat();
    // validate does not ask for this list, so a gun may leave it out and keep its plain
    // dispersion.
    if (upgradeValue(upgrade, "dispersion", level, value)) p.dispersion = value.toFloat();
    return p;
}

MissileLauncherWeaponDescription WeaponDescription::getMissileLauncherParams() const {
    return readLeniently<MissileLauncherWeaponDescription>([this](auto& p) { readMissileLauncher(p); });
}

MissileLauncherWeaponDescription WeaponDescription::getMissileLauncherUpgrade(std::int32_t level) const {
    MissileLauncherWeaponDescription p = getMissileLauncherParams();
    ScriptValue upgrade;
    if (!m_data.find("upgrade", upgrade)) return p;
    ScriptValue value;
    if (upgradeValue(upgrade, "damage", level, value)) p.damage = value.toFloat();
    if (upgradeValue(upgrade, "max_missiles", level, value)) p.maxMissiles = value.toInt32();
    return p;
}

LaserWeaponDescription WeaponDescription::getLaserParams() const {
    return readLeniently<LaserWeaponDescription>([this](auto& p) { readLaser(p); });
}

LaserWeaponDescription WeaponDescription::getLaserUpgrade(std::int32_t level) const {
    LaserWeaponDescription p = getLaserParams();
    ScriptValue upgrade;
    if (!m_data.find("upgrade", upgrade)) return p;
    ScriptValue value;
    if (upgradeValue(upgrade, "damage_per_sec", level, value)) p.damagePerSec = value.toFloat();
    return p;
}

} // namespace zorva
