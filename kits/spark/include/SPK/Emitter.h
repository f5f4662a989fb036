#pragma once
// Emitters give birth to particles in a group.
//
// Flow and tank:
//   - flow > 0: particles per second. Each step adds flow * dt to a running
//     fraction; the whole part is emitted and the fraction carried, so 3
//     particles per second over steps of 0.25 s emit 0, 1, 1, 1, 0, 1, 1, 1, ...
//   - flow == 0: nothing is emitted.
//   - flow < 0: the whole remaining tank is emitted at the next step (an
//     infinite tank then emits nothing).
//   - The tank counts the particles the emitter may still emit; -1 means no
//     limit. setTank(min, max) draws the starting tank in [min, max] when the
//     emitter first emits (or at once when min == max). Every particle the
//     emitter asks for is taken from the tank, even when the group is full and
//     the particle is dropped.
//   - An inactive emitter emits nothing and does not accumulate flow.
// Force: the initial speed, drawn uniformly in [min, max] per particle, along
// the emitter's direction (which each emitter kind defines).
// Zone: where particles are born; no zone means the system origin. With
// "full" they are born anywhere in the zone, else on its border.
//
// Positions and directions are placed in the world with the system
// transform: positions by the full matrix, directions by its upper 3x3
// (renormalised).

#include "SPK/Random.h"
#include "SPK/SPKObject.h"
#include "SPK/Zone.h"

#include <glm/mat4x4.hpp>

#include <cstddef>

namespace SPK {

class Emitter : public SPKObject {
public:
    void setZone(const Ref<Zone>& zone, bool full = true) {
        zone_ = zone;
        full_ = full;
    }
    const Ref<Zone>& getZone() const { return zone_; }
    bool isFullZone() const { return full_; }

    void setFlow(float flow) { flow_ = flow; }
    float getFlow() const { return flow_; }

    // Swapped bounds are put in order (with a message).
    void setForce(float minForce, float maxForce);
    float getForceMin() const { return forceMin_; }
    float getForceMax() const { return forceMax_; }

    // A negative bound means no limit; swapped bounds are put in order (with a message).
    void setTank(int minTank, int maxTank);
    void setTank(int tank) { setTank(tank, tank); }
    int getMinTank() const { return minTank_; }
    int getMaxTank() const { return maxTank_; }
    // Particles still to emit; -1 for no limit (also while a random tank is not drawn yet: see getMaxTank).
    int getCurrentTank() const { return tankDrawn_ ? tank_ : (maxTank_ < 0 ? -1 : maxTank_); }
    // Refills the tank from its bounds and clears the flow fraction.
    void resetTank();

    void setActive(bool active) { active_ = active; }
    bool isActive() const { return active_; }

    // Whether the emitter may still emit: active, a tank not used up, a flow that emits.
    bool canEmit() const;

    // Group side: how many particles this step asks for (consumes flow and tank).
    std::size_t computeBornCount(float deltaTime, Random& random);
    // Group side: birth position and velocity of one particle, in world space.
    void generate(Vector3D& position, Vector3D& velocity, const glm::mat4& transform, Random& random) const;

    SPKObject* findByName(const std::string& name) override;

protected:
    Emitter(const Ref<Zone>& zone, bool full, int tank, float flow, float forceMin, float forceMax);
    Emitter(const Emitter&) = default;

    // Unit emission direction in local space for a particle born at `position`.
    virtual Vector3D generateDirection(const Vector3D& position, Random& random) const = 0;

    // Normalised direction; (0, 0, -1) with a message naming `where` when it is null.
    static Vector3D checkedDirection(const Vector3D& direction, const char* where);

    // For subclasses' cloneObject: copies the shared references through the context.
    void copyReferences(CopyContext& context) { zone_ = context.copyOf(zone_); }

private:
    Ref<Zone> zone_;
    bool full_ = true;
    float flow_ = 0.0f;
    float forceMin_ = 0.0f;
    float forceMax_ = 0.0f;
    int minTank_ = -1;
    int maxTank_ = -1;
    int tank_ = -1;
    bool tankDrawn_ = true;
    bool active_ = true;
    double fraction_ = 0.0;
};

} // namespace SPK
