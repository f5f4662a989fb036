#pragma once
// A particle system: groups stepped and drawn together, with one transform,
// one camera position and one random generator.
//
// Stepping (kit-wide settings, shared by every system; not thread-safe, set
// them from the thread that updates):
//   - clamp: when enabled, a requested dt above the clamp step is cut to it
//     (the remainder is lost, not carried);
//   - real mode: one step of the (clamped) dt;
//   - constant mode: the clamped dt is added to the system's carried
//     remainder, then as many steps of the constant step as fit run and the
//     rest is carried to the next update (at most MAX_STEPS_PER_UPDATE steps
//     per call; what does not fit then is dropped, so a huge dt cannot stall
//     the caller);
//   - adaptive mode: a dt above the maximum step is split into equal steps
//     no larger than it; a dt below the minimum step is carried until the
//     total reaches it, then run as one step.
// Negative or non-finite dt counts as 0.
//
// Transform: zones, emitter directions and modifier positions are given in
// the system's local space and placed with the transform when used, so
// particles are born and live in world space; moving the system later does
// not move particles already born.
//
// The engine also keeps two settings on the system that the kit does not
// act on: world-transformed (true by default) and life time (-1 by default).

#include "SPK/Defs.h"
#include "SPK/Group.h"
#include "SPK/Random.h"
#include "SPK/SPKObject.h"

#include <glm/mat4x4.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace SPK {

enum StepMode {
    STEP_MODE_REAL = 0,
    STEP_MODE_CONSTANT = 1,
    STEP_MODE_ADAPTIVE = 2,
};

class System : public SPKObject {
public:
    static constexpr int MAX_STEPS_PER_UPDATE = 1000;

    explicit System(bool initialize = true);
    ~System() override;
    static Ref<System> create(bool initialize = true) { return std::make_shared<System>(initialize); }

    // A group belongs to one system at a time; adding it to a second one is refused (with a message).
    void addGroup(const Ref<Group>& group);
    void removeGroup(const Ref<Group>& group);
    std::size_t getNbGroups() const { return groups_.size(); }
    const Ref<Group>& getGroup(std::size_t index) const { return groups_.at(index); }

    // Marks the system ready. Updating an uninitialised system initialises it first.
    void initialize() { initialized_ = true; }
    bool isInitialized() const { return initialized_; }

    // Steps the system as the stepping settings say. Returns isAlive().
    bool updateParticles(float deltaTime);
    // Asks each group's active renderer to draw it (attaching its buffer on first use).
    void renderParticles();

    // Live particles, or an emitter that can still emit.
    bool isAlive() const;
    std::size_t getNbParticles() const;

    // An inactive system ignores updates (its particles freeze).
    void setActive(bool active) { active_ = active; }
    bool isActive() const { return active_; }

    void setTransform(const glm::mat4& transform) { transform_ = transform; }
    const glm::mat4& getTransform() const { return transform_; }
    void setCameraPosition(const Vector3D& position) { cameraPosition_ = position; }
    const Vector3D& getCameraPosition() const { return cameraPosition_; }

    void setWorldTransformed(bool worldTransformed) { worldTransformed_ = worldTransformed; }
    bool isWorldTransformed() const { return worldTransformed_; }
    void setLifeTime(float lifeTime) { lifeTime_ = lifeTime; }
    float getLifeTime() const { return lifeTime_; }

    void setSeed(std::uint64_t seed) { random_.setSeed(seed); }
    Random& getRandom() { return random_; }

    void enableAABBComputation(bool enable) { aabbComputation_ = enable; }
    bool isAABBComputationEnabled() const { return aabbComputation_; }
    const Vector3D& getAABBMin() const { return aabbMin_; }
    const Vector3D& getAABBMax() const { return aabbMax_; }

    // Seconds of dt waiting in constant or adaptive mode.
    float getCarriedTime() const { return carried_; }

    SPKObject* findByName(const std::string& name) override;

    // Kit-wide stepping settings.
    static void setClampStep(bool enable, float clamp = 0.1f);
    static bool isClampStepEnabled();
    static float getClampStep();
    static void useRealStep();
    // Non-positive or non-finite steps are refused (with a message).
    static void useConstantStep(float constantStep);
    static void useAdaptiveStep(float minStep, float maxStep);
    static StepMode getStepMode();
    static float getConstantStep();
    static float getAdaptiveMinStep();
    static float getAdaptiveMaxStep();

protected:
    // A deep copy: independent groups, particles, emitters (with their tank and
    // flow state) and a fresh seed from the kit-wide sequence.
    Ref<SPKObject> cloneObject(CopyContext& context) const override;

private:
    void step(float deltaTime);

    std::vector<Ref<Group>> groups_;
    bool initialized_ = false;
    bool active_ = true;
    glm::mat4 transform_{1.0f};
    Vector3D cameraPosition_{0.0f};
    bool worldTransformed_ = true;
    float lifeTime_ = -1.0f;
    Random random_;
    bool aabbComputation_ = false;
    Vector3D aabbMin_{0.0f};
    Vector3D aabbMax_{0.0f};
    float carried_ = 0.0f;
};

} // namespace SPK
