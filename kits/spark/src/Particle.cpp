/*
 * Implements a particle as a group pointer plus an index: each getter reads the group's arrays on
 * demand, so a particle keeps no values of its own and depends on the group and index staying
 * valid.
 */
#include "SPK/Particle.h"

#include "SPK/Group.h"

#include "MathUtil.h"

namespace SPK {

const Vector3D& Particle::position() const { return group_->getPositions()[index_]; }

const Vector3D& Particle::velocity() const { return group_->getVelocities()[index_]; }

const Color& Particle::getColor() const { return group_->getColors()[index_]; }

float Particle::getParam(Param param) const { return group_->getParamValues(param)[index_]; }

float Particle::getAge() const { return group_->getAges()[index_]; }

float Particle::getLifeTime() const { return group_->getLifeTimes()[index_]; }

// Age 1.5 of life time 2 gives 0.75; an age beyond the life time is clamped to 1.
float Particle::getLifeRatio() const { return detail::lifeRatio(getAge(), getLifeTime()); }

float Particle::getSqrDistanceFromCamera() const { return group_->getSqrDistances()[index_]; }

} // namespace SPK
