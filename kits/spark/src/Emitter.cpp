/*
 * Decides how many particles are born in a step and gives each its starting position and velocity.
 * Group::update first calls computeBornCount, which turns flow and time into whole births and
 * spends the tank, and then has generate run for each particle that fits. generate combines the
 * zone's point with the derived class's direction. The tank size is drawn late, in
 * computeBornCount, because the setters have no random generator.
 */
#include "SPK/Emitter.h"

#include "SPK/Log.h"

#include "MathUtil.h"

#include <glm/mat3x3.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace SPK {

Vector3D Emitter::checkedDirection(const Vector3D& direction, const char* where) {
    Vector3D n;
    if (detail::isFinite(direction) && detail::tryNormalize(direction, n)) return n;
    logMessage(LogLevel::Warning, std::string(where) + " - the direction is null - it is set to (0,0,-1)");
    return {0.0f, 0.0f, -1.0f};
}

Emitter::Emitter(const Ref<Zone>& zone, bool full, int tank, float flow, float forceMin, float forceMax)
    : zone_(zone), full_(full), flow_(flow) {
    setTank(tank, tank);
    setForce(forceMin, forceMax);
}

void Emitter::setForce(float minForce, float maxForce) {
    // NaN has to be replaced first: it makes every comparison false, so the order check below
    // would let it through.
    if (std::isnan(minForce) || std::isnan(maxForce)) {
        logMessage(LogLevel::Warning, "Emitter::setForce(float,float) - a force is not a number - it is set to 0");
        if (std::isnan(minForce)) minForce = 0.0f;
        if (std::isnan(maxForce)) maxForce = 0.0f;
    }
    if (minForce > maxForce) {
        logMessage(LogLevel::Warning,
                   "Emitter::setForce(float,float) - minForce is greater than maxForce - Values are swapped");
        std::swap(minForce, maxForce);
    }
    forceMin_ = minForce;
    forceMax_ = maxForce;
}

void Emitter::setTank(int minTank, int maxTank) {
    if (minTank < 0 || maxTank < 0) {
        if (minTank >= 0 || maxTank >= 0)
            logMessage(LogLevel::Warning,
                       "Emitter::setTank(int,int) - only one bound is negative - the tank is set to infinite");
        // -1 marks an infinite tank. It counts as drawn, so computeBornCount does not pick a size
        // from the range.
        minTank_ = maxTank_ = tank_ = -1;
        tankDrawn_ = true;
        return;
    }
    if (minTank > maxTank) {
        logMessage(LogLevel::Warning,
                   "Emitter::setTank(int,int) - minTank is greater than maxTank - Values are swapped");
        std::swap(minTank, maxTank);
    }
    minTank_ = minTank;
    maxTank_ = maxTank;
    // The minimum stands in until computeBornCount draws a size; equal bounds need no draw.
    tank_ = minTank;
    tankDrawn_ = minTank == maxTank;
}

void Emitter::resetTank() {
    tank_ = minTank_;
    tankDrawn_ = minTank_ == maxTank_;
    fraction_ = 0.0;
}

bool Emitter::canEmit() const { return active_ && getCurrentTank() != 0 && flow_ != 0.0f && !std::isnan(flow_); }

std::size_t Emitter::computeBornCount(float deltaTime, Random& random) {
    if (!active_) return 0;
    if (!tankDrawn_) {
        tank_ = random.rangeInt(minTank_, maxTank_);
        tankDrawn_ = true;
    }
    if (tank_ == 0) return 0;
    std::size_t count = 0;
    if (flow_ < 0.0f) {
        // Negative flow releases the whole tank in one step. An infinite tank has no such amount,
        // so nothing is born.
        if (tank_ < 0) return 0;
        count = static_cast<std::size_t>(tank_);
    } else if (flow_ > 0.0f && deltaTime > 0.0f && std::isfinite(flow_)) {
        // The remainder carries over so that low flows still emit: a flow of 10 with steps of 0.04
        // adds 0.4 each time, giving 0, 0, then 1 birth with 0.2 left.
        fraction_ += static_cast<double>(flow_) * static_cast<double>(deltaTime);
        const double whole = std::floor(fraction_);
        fraction_ -= whole;
        // Far beyond any group's capacity; keeps the conversion defined.
        count = static_cast<std::size_t>(std::min(whole, 1e9));
    } else {
        return 0;
    }
    if (tank_ > 0) {
        count = std::min(count, static_cast<std::size_t>(tank_));
        tank_ -= static_cast<int>(count);
    }
    return count;
}

void Emitter::generate(Vector3D& position, Vector3D& velocity, const glm::mat4& transform, Random& random) const {
    const Vector3D local = zone_ ? zone_->generatePosition(full_, random) : Vector3D(0.0f);
    const Vector3D direction = generateDirection(local, random);
    const float speed = random.range(forceMin_, forceMax_);
    // A position takes the translation through its w of 1. A direction must not, so just the 3x3
    // part is applied to it below.
    position = Vector3D(transform * glm::vec4(local, 1.0f));
    Vector3D worldDirection = glm::mat3(transform) * direction;
    // Normalising again keeps a scaling transform from changing the speed. A null direction, as
    // StaticEmitter returns, fails here and yields zero velocity.
    if (!detail::tryNormalize(worldDirection, worldDirection)) worldDirection = Vector3D(0.0f);
    velocity = worldDirection * speed;
}

SPKObject* Emitter::findByName(const std::string& name) {
    if (SPKObject* self = SPKObject::findByName(name)) return self;
    return zone_ ? zone_->findByName(name) : nullptr;
}

} // namespace SPK
