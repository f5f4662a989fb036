#pragma once
// A group: a pool of particles sharing a life-time range, emitters,
// interpolators, modifiers and one renderer.
//
// One step of dt (System::updateParticles), in this order:
//   1. age: every live particle's age += dt; a particle whose age reaches its
//      life time (age >= life) dies, unless the group is immortal;
//   2. modifiers, in the order they were added;
//   3. interpolators: colour and enabled parameters at the life ratio
//      (initializers leave values alone);
//   4. motion: position += velocity * dt, unless the group is still;
//   5. emission: emitters in order, each asking for particles (Emitter.h);
//      newborns get age 0, a life time drawn in [min, max], their zone
//      position and force velocity, and their initial colour and parameters.
//      They are neither aged, moved nor modified in the step of their birth.
//      Dying before emitting lets a full group reuse the slots freed in the
//      same step (a group of capacity 1 with flow 1 and life 1 shows one
//      particle at all times);
//   6. the renderer's per-group update, then distances to the camera and
//      back-to-front sorting when enabled.
// Particles that do not fit (the group is at capacity) are dropped.
//
// Storage grows with the live particles up to the capacity, so a large
// capacity costs nothing until particles exist. Dead particles are replaced
// by the last one, so particle order is not stable unless sorting is on.
//
// Parameters: a parameter is enabled when it has an interpolator. Setting an
// interpolator on a disabled parameter initialises the live particles as if
// born now; replacing one keeps their current values and only prepares the
// new interpolator's data; removing one resets the value to its default.
// Without a colour interpolator particles are white (255, 255, 255, 255).
//
// A new group: capacity as given, life time 1 s, mortal, moving, graphical
// radius 1, physical radius 0, no sorting, no emitters, no renderer.

#include "SPK/Color.h"
#include "SPK/DataSet.h"
#include "SPK/Emitter.h"
#include "SPK/Interpolator.h"
#include "SPK/Modifier.h"
#include "SPK/Particle.h"
#include "SPK/Random.h"
#include "SPK/RenderBuffer.h"
#include "SPK/Renderer.h"
#include "SPK/SPKObject.h"

#include <glm/mat4x4.hpp>

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace SPK {

class System;

class Group : public SPKObject {
public:
    explicit Group(std::size_t capacity = 100);
    ~Group() override;
    static Ref<Group> create(std::size_t capacity = 100) { return std::make_shared<Group>(capacity); }

    std::size_t getCapacity() const { return capacity_; }
    std::size_t getNbParticles() const { return positions_.size(); }
    // Kills every particle at once.
    void empty();

    // Life time range in seconds; swapped bounds are put in order and negative ones set to 0, with messages.
    void setLifeTime(float minLife, float maxLife);
    float getMinLifeTime() const { return minLife_; }
    float getMaxLifeTime() const { return maxLife_; }
    void setImmortal(bool immortal) { immortal_ = immortal; }
    bool isImmortal() const { return immortal_; }
    void setStill(bool still) { still_ = still; }
    bool isStill() const { return still_; }

    // The graphical radius sizes what renderers draw; the physical radius is kept for callers.
    // Negative radii are made positive (with a message).
    void setGraphicalRadius(float radius);
    float getGraphicalRadius() const { return graphicalRadius_; }
    void setPhysicalRadius(float radius);
    float getPhysicalRadius() const { return physicalRadius_; }
    void setRadius(float radius) {
        setGraphicalRadius(radius);
        setPhysicalRadius(radius);
    }

    void addEmitter(const Ref<Emitter>& emitter);
    void removeEmitter(const Ref<Emitter>& emitter);
    std::size_t getNbEmitters() const { return emitters_.size(); }
    const Ref<Emitter>& getEmitter(std::size_t index) const { return emitters_.at(index); }

    void addModifier(const Ref<Modifier>& modifier);
    void removeModifier(const Ref<Modifier>& modifier);
    std::size_t getNbModifiers() const { return modifiers_.size(); }
    const Ref<Modifier>& getModifier(std::size_t index) const { return modifiers_.at(index); }

    void setColorInterpolator(const Ref<Interpolator<Color>>& interpolator);
    const Ref<Interpolator<Color>>& getColorInterpolator() const { return colorInterpolator_; }
    // None disables the parameter.
    void setParamInterpolator(Param param, const Ref<Interpolator<float>>& interpolator);
    const Ref<Interpolator<float>>& getParamInterpolator(Param param) const { return paramInterpolators_.at(param); }
    bool isEnabled(Param param) const { return param < NB_PARAMS && paramInterpolators_[param] != nullptr; }
    bool hasParam(Param param) const { return isEnabled(param); }

    // Replacing the renderer drops the render buffer made by the previous one.
    void setRenderer(const Ref<Renderer>& renderer);
    const Ref<Renderer>& getRenderer() const { return renderer_; }
    RenderBuffer* getRenderBuffer() const { return renderBuffer_.get(); }
    DataSet* getRendererDataSet() { return &rendererData_; }

    // Sorting (back to front from the system's camera position) implies distance computation.
    void enableSorting(bool enable) { sorting_ = enable; }
    bool isSortingEnabled() const { return sorting_; }
    void enableDistanceComputation(bool enable) { distances_ = enable; }
    bool isDistanceComputationEnabled() const { return distances_ || sorting_; }

    // Particle data, index 0 .. getNbParticles() - 1.
    Particle getParticle(std::size_t index) const { return Particle(*this, index); }
    const std::vector<Vector3D>& getPositions() const { return positions_; }
    const std::vector<Vector3D>& getVelocities() const { return velocities_; }
    const std::vector<Color>& getColors() const { return colors_; }
    const std::vector<float>& getAges() const { return ages_; }
    const std::vector<float>& getLifeTimes() const { return lives_; }
    // Values of a parameter (defaults when it is not enabled).
    const std::vector<float>& getParamValues(Param param) const { return params_.at(param); }
    const std::vector<float>& getSqrDistances() const { return sqrDistances_; }

    // Writable access for modifiers.
    Vector3D* getPositionsNC() { return positions_.data(); }
    Vector3D* getVelocitiesNC() { return velocities_.data(); }
    float* getParamValuesNC(Param param) { return params_.at(param).data(); }

    // Set by the owning system; valid during its update.
    System* getSystem() const { return system_; }
    const glm::mat4& getTransform() const;
    Random& getRandom();

    // Bounding box of the last update with AABB computation on (the renderer's box when it has one).
    const Vector3D& getAABBMin() const { return aabbMin_; }
    const Vector3D& getAABBMax() const { return aabbMax_; }

    SPKObject* findByName(const std::string& name) override;

protected:
    Ref<SPKObject> cloneObject(CopyContext& context) const override;

private:
    friend class System;

    void update(float deltaTime);
    void render();
    void computeAABB();
    void emit(Emitter& emitter, std::size_t count);
    void kill(std::size_t index);
    void sortBackToFront();
    void rebuildDataSets();
    void resizeDataSets();

    std::size_t capacity_;
    float minLife_ = 1.0f;
    float maxLife_ = 1.0f;
    bool immortal_ = false;
    bool still_ = false;
    float graphicalRadius_ = 1.0f;
    float physicalRadius_ = 0.0f;
    bool sorting_ = false;
    bool distances_ = false;

    std::vector<Ref<Emitter>> emitters_;
    std::vector<Ref<Modifier>> modifiers_;
    Ref<Interpolator<Color>> colorInterpolator_;
    std::array<Ref<Interpolator<float>>, NB_PARAMS> paramInterpolators_;
    Ref<Renderer> renderer_;
    std::unique_ptr<RenderBuffer> renderBuffer_;
    bool bufferAttached_ = false;

    std::vector<Vector3D> positions_;
    std::vector<Vector3D> velocities_;
    std::vector<float> ages_;
    std::vector<float> lives_;
    std::vector<Color> colors_;
    std::array<std::vector<float>, NB_PARAMS> params_;
    std::vector<float> sqrDistances_;

    DataSet colorData_;
    std::array<DataSet, NB_PARAMS> paramData_;
    std::vector<DataSet> modifierData_;
    DataSet rendererData_;

    Vector3D aabbMin_{0.0f};
    Vector3D aabbMax_{0.0f};

    System* system_ = nullptr;
    Random ownRandom_; // used only while the group belongs to no system
};

} // namespace SPK
