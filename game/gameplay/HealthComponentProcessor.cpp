/*
 * Turns hits, healing and direct settings into changes of an entity's hit point record and
 * announces the outcome as a fraction of the maximum. Bullet and rocket events and critical damage
 * all go through applyDamage, so god mode and the unkillable floor hold for each of them. Every
 * operation that publishes finishes with the record first, because listeners may remove it. The
 * loader at the end checks a component's data, adds the record and then sets its flag.
 */
#include "game/gameplay/HealthComponentProcessor.h"

#include <algorithm>
#include <cstdio>

#include <json/value.h>

#include "engine/world/EntityLoader.h"
#include "engine/world/World.h"
#include "game/app/GameServices.h"
#include "game/app/Events.h"
#include "game/gameplay/LoaderReports.h"

namespace zorva {

namespace {

float fractionOf(const HealthComponentProcessor::Data& data) {
    // Negated so that a NaN maximum is caught here too and never reaches the division.
    if (!(data.maxHitPoints > 0.0f)) {
        // No maximum to measure against: a record of 0 hit points is dead,
        // anything above it whole.
        return data.hitPoints > 0.0f ? 1.0f : 0.0f;
    }
    // The clamp matters after setHealthPercent: 150 hit points of 100 still count as 1.
    return std::clamp(data.hitPoints / data.maxHitPoints, 0.0f, 1.0f);
}

} // namespace

HealthComponentProcessor::HealthComponentProcessor() {
    m_bulletCollision = subscribe(this, &HealthComponentProcessor::onBulletCollision);
    m_rocketExplosion = subscribe(this, &HealthComponentProcessor::onRocketExplosion);
}

HealthComponentProcessor::~HealthComponentProcessor() = default;

void HealthComponentProcessor::add(grelt::Entity entity, float amount) {
    Data data;
    data.entity = entity;
    data.maxHitPoints = amount;
    data.hitPoints = amount;
    m_store.add(entity, data);
}

// Without god mode, damage of 0 or less leaves the hit points alone but still publishes both
// events.
void HealthComponentProcessor::applyDamage(grelt::Entity entity, grelt::Entity source, float damage) {
    Data* data = m_store.find(entity);
    if (data == nullptr) {
        return;
    }
    // Leaves before anything is published, so listeners learn nothing of a hit that was turned
    // away; only the counter shows it.
    if (data->godMode) {
        if (damage > 0.0f) ++data->hitsTurnedAway;
        return;
    }
    if (damage > 0.0f) {
        // 30 hit points less 45 damage end at 0, not at -15.
        data->hitPoints = std::max(data->hitPoints - damage, 0.0f);
        // Lifting the record off 0 keeps the published fraction above 0, so listeners waiting for
        // 0 do not start a death.
        if (data->hitPoints <= 0.0f && data->unkillable) {
            data->hitPoints = kUnkillableFloor;
        }
    }
    // Taken once, so both events describe the state right after this hit even if a listener of the
    // first changes the hit points again.
    const float fraction = fractionOf(*data);
    // Listeners may remove the record or destroy the entity: nothing of it
    // is read from here on.
    data = nullptr;
    publish(events::EntityDamageApplied{entity, source, fraction, damage});
    publishHealthChanged(entity, fraction);
}

void HealthComponentProcessor::applyCriticalDamage(grelt::Entity entity) {
    if (const Data* data = m_store.find(entity)) {
        // At 100 of 100 the damage is 101 and the hit points end at 0. The extra 1 also keeps the
        // damage positive for a maximum of 0, which applyDamage would otherwise not treat as a
        // hit.
        applyDamage(entity, grelt::Entity(), data->maxHitPoints + 1.0f);
    }
}

void HealthComponentProcessor::heal(grelt::Entity entity, float amount) {
    Data* data = m_store.find(entity);
    if (data == nullptr || !(amount > 0.0f)) {
        return;
    }
    // 90 of 100 healed by 25 gives 100. A record at 0 is healed like any other, as no death is
    // remembered here.
    data->hitPoints = std::min(data->maxHitPoints, data->hitPoints + amount);
    publishHealthChanged(entity, fractionOf(*data));
}

void HealthComponentProcessor::restoreHealth(grelt::Entity entity) {
    Data* data = m_store.find(entity);
    if (data == nullptr) {
        return;
    }
    data->hitPoints = data->maxHitPoints;
    publishHealthChanged(entity, 1.0f);
}

// A wounded entity comes out whole: 20 of 100 set to 300 becomes 300 of 300.
void HealthComponentProcessor::setMaxHealth(grelt::Entity entity, float amount) {
    Data* data = m_store.find(entity);
    if (data == nullptr) {
        return;
    }
    data->maxHitPoints = amount;
    data->hitPoints = amount;
    publishHealthChanged(entity, 1.0f);
}

void HealthComponentProcessor::setHealthPercent(grelt::Entity entity, float fraction) {
    Data* data = m_store.find(entity);
    if (data == nullptr) {
        return;
    }
    // A maximum of 200 and a fraction of 0.25 store 50. Setting 0 this way is not damage, so
    // listeners of EntityDamageApplied hear nothing of it.
    data->hitPoints = data->maxHitPoints * fraction;
    publishHealthChanged(entity, fractionOf(*data));
}

float HealthComponentProcessor::getHealthPercent(grelt::Entity entity) const {
    const Data* data = m_store.find(entity);
    return data != nullptr ? fractionOf(*data) : 0.0f;
}

float HealthComponentProcessor::getMaxHealth(grelt::Entity entity) const {
    const Data* data = m_store.find(entity);
    return data != nullptr ? data->maxHitPoints : 0.0f;
}

void HealthComponentProcessor::setGodMode(grelt::Entity entity, bool godMode) {
    if (Data* data = m_store.find(entity)) {
        // The count of hits turned away is not reset, so a reader comparing it with an earlier
        // value stays in step.
        data->godMode = godMode;
    }
}

bool HealthComponentProcessor::isGodMode(grelt::Entity entity) const {
    const Data* data = m_store.find(entity);
    return data != nullptr && data->godMode;
}

std::uint32_t HealthComponentProcessor::getHitsTurnedAway(grelt::Entity entity) const {
    const Data* data = m_store.find(entity);
    return data != nullptr ? data->hitsTurnedAway : 0;
}

void HealthComponentProcessor::setDestroyWhenNoHealth(grelt::Entity entity, bool destroy) {
    if (Data* data = m_store.find(entity)) {
        data->destroyWhenNoHealth = destroy;
    }
}

// False without a record, although a new record starts out with true.
bool HealthComponentProcessor::getDestroyWhenNoHealth(grelt::Entity entity) const {
    const Data* data = m_store.find(entity);
    return data != nullptr && data->destroyWhenNoHealth;
}

void HealthComponentProcessor::setUnkillable(grelt::Entity entity, bool unkillable) {
    if (Data* data = m_store.find(entity)) {
        data->unkillable = unkillable;
    }
}

void HealthComponentProcessor::onBulletCollision(const events::BulletCollision& event) {
    applyDamage(event.target, event.shooter, event.damage);
}

void HealthComponentProcessor::onRocketExplosion(const events::RocketExplosion& event) {
    applyDamage(event.hitEntity, event.shooter, event.damage);
}

void HealthComponentProcessor::publishHealthChanged(grelt::Entity entity, float fraction) const {
    publish(events::EntityHealthChanged{entity, fraction});
}

void HealthComponentLoader::loadComponent(const Json::Value& data, grelt::Entity entity, grelt::World& world) {
    auto* processor = world.findProcessor<HealthComponentProcessor>();
    if (processor == nullptr) {
        return;
    }
    if (!data.isObject()) {
        reportLoaderProblem("health", "the component is not an object; left out");
        return;
    }
    const Json::Value& hp = data["hp"];
    // A missing "hp" reads as null and passes this check, to become 0 below.
    if (!hp.isNull() && !hp.isNumeric()) {
        reportLoaderProblem("health", "\"hp\" is not a number; component left out");
        return;
    }
    float hitPoints = hp.isNull() ? 0.0f : hp.asFloat();
    if (!(hitPoints >= 0.0f) || hitPoints > kMaxHitPoints) {
        // 250000 is kept as 100000 and -5 as 0. NaN fails both comparisons, so it is reported and
        // kept as 0 too.
        const float kept = hitPoints > kMaxHitPoints ? kMaxHitPoints : 0.0f;
        char line[128];
        std::snprintf(line, sizeof line, ": \"hp\" %g is not between 0 and %g; %g kept", hitPoints, kMaxHitPoints,
                      kept);
        reportLoaderProblem("health", world.entityLoader().describe(entity) + line);
        hitPoints = kept;
    }
    // Has to come before the flag is set, since setDestroyWhenNoHealth does nothing without a
    // record.
    processor->add(entity, hitPoints);
    const Json::Value& destroy = data["destroyWhenNoHealth"];
    if (destroy.isBool()) {
        processor->setDestroyWhenNoHealth(entity, destroy.asBool());
    } else if (!destroy.isNull()) {
        reportLoaderProblem("health", "\"destroyWhenNoHealth\" is not a boolean; ignored");
    }
}

} // namespace zorva
