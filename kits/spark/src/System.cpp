/*
 * Holds a set of particle groups and advances, renders, searches and clones them together.
 * updateParticles bounds the frame time, cuts it into steps according to the current mode, hands
 * each step to the groups and then refreshes the bounding box if asked to. The step settings are
 * shared by all systems, while the time carried between frames belongs to each one. A group's
 * system_ pointer has to agree with its presence in groups_, so both change together.
 */
#include "SPK/System.h"

#include "SPK/Log.h"

#include <algorithm>
#include <cmath>

namespace SPK {

namespace {

struct StepSettings {
    bool clampEnabled = true;
    float clampStep = 0.1f;
    StepMode mode = STEP_MODE_REAL;
    float constantStep = 1.0f / 60.0f;
    float adaptiveMin = 1.0f / 120.0f;
    float adaptiveMax = 1.0f / 30.0f;
};

// Built on the first call, so the settings are ready even when another static initialiser asks for
// them.
StepSettings& settings() {
    static StepSettings s;
    return s;
}

// Zero must be refused because the constant mode subtracts the step until too little time is left,
// and the other modes divide by a step.
bool validStep(float step) { return std::isfinite(step) && step > 0.0f; }

} // namespace

System::System(bool initialize) : initialized_(initialize), random_(nextSystemSeed()) {}

// Groups are shared and may outlive the system, so they must not keep a pointer to it.
System::~System() {
    for (const Ref<Group>& g : groups_)
        if (g->system_ == this) g->system_ = nullptr;
}

void System::addGroup(const Ref<Group>& group) {
    // A group that is already here is ignored, so repeating the call does not list and update it
    // twice.
    if (!group || group->system_ == this) return;
    if (group->system_) {
        logMessage(LogLevel::Warning,
                   "System::addGroup(const Ref<Group>&) - the group belongs to another system - it is not added");
        return;
    }
    group->system_ = this;
    groups_.push_back(group);
}

void System::removeGroup(const Ref<Group>& group) {
    auto it = std::find(groups_.begin(), groups_.end(), group);
    if (it == groups_.end()) return;
    (*it)->system_ = nullptr;
    // The back pointer is cleared before this, since the erase may drop the last reference to the
    // group.
    groups_.erase(it);
}

bool System::updateParticles(float deltaTime) {
    if (!initialized_) initialize();
    // An inactive system adds nothing to carried_, so the pause is not caught up later.
    if (!active_) return isAlive();
    if (!std::isfinite(deltaTime) || deltaTime < 0.0f) deltaTime = 0.0f;
    const StepSettings& s = settings();
    if (s.clampEnabled && deltaTime > s.clampStep) deltaTime = s.clampStep;

    switch (s.mode) {
    case STEP_MODE_REAL:
        step(deltaTime);
        break;
    case STEP_MODE_CONSTANT: {
        carried_ += deltaTime;
        int steps = 0;
        // With a step of 1/60, a frame of 0.04 s runs two steps, if the cap allows, and carries
        // about 0.0067 s over.
        while (carried_ >= s.constantStep && steps < MAX_STEPS_PER_UPDATE) {
            step(s.constantStep);
            carried_ -= s.constantStep;
            ++steps;
        }
        // Reached when the cap ended the loop. Whole steps still due are dropped and only the
        // fraction is kept, so a backlog cannot grow from frame to frame.
        if (carried_ >= s.constantStep) carried_ = std::fmod(carried_, s.constantStep);
        break;
    }
    case STEP_MODE_ADAPTIVE: {
        const float total = carried_ + deltaTime;
        // Too little time to simulate yet. With the default limits, 0.005 s is carried, and
        // another 0.005 s makes 0.01 s, which runs as one step.
        if (total < s.adaptiveMin) {
            carried_ = total;
        } else if (total > s.adaptiveMax) {
            // Equal parts cover the whole total: 0.08 s with a maximum of 1/30 gives 2.4, rounded
            // up to 3 parts of about 0.027 s. At the cap the parts grow longer than adaptiveMax
            // instead of losing time.
            const float parts = std::min(std::ceil(total / s.adaptiveMax), static_cast<float>(MAX_STEPS_PER_UPDATE));
            const int n = static_cast<int>(parts);
            for (int i = 0; i < n; ++i) step(total / parts);
            carried_ = 0.0f;
        } else {
            step(total);
            carried_ = 0.0f;
        }
        break;
    }
    }

    if (aabbComputation_) {
        bool any = false;
        for (const Ref<Group>& g : groups_) {
            g->computeAABB();
            if (g->getNbParticles() == 0) continue;
            // The first group with particles seeds the box; merging with the previous value would
            // keep stale bounds.
            aabbMin_ = any ? glm::min(aabbMin_, g->getAABBMin()) : g->getAABBMin();
            aabbMax_ = any ? glm::max(aabbMax_, g->getAABBMax()) : g->getAABBMax();
            any = true;
        }
        if (!any) aabbMin_ = aabbMax_ = Vector3D(0.0f);
    }
    return isAlive();
}

void System::step(float deltaTime) {
    for (const Ref<Group>& g : groups_) g->update(deltaTime);
}

void System::renderParticles() {
    for (const Ref<Group>& g : groups_) g->render();
}

// A system without particles still counts as alive while one of its emitters can emit.
bool System::isAlive() const {
    for (const Ref<Group>& g : groups_) {
        if (g->getNbParticles() > 0) return true;
        for (std::size_t i = 0; i < g->getNbEmitters(); ++i)
            if (g->getEmitter(i)->canEmit()) return true;
    }
    return false;
}

std::size_t System::getNbParticles() const {
    std::size_t n = 0;
    for (const Ref<Group>& g : groups_) n += g->getNbParticles();
    return n;
}

// The system's own name wins, then the groups are searched in the order they were added and the
// first match is returned.
SPKObject* System::findByName(const std::string& name) {
    if (SPKObject* self = SPKObject::findByName(name)) return self;
    for (const Ref<Group>& g : groups_)
        if (SPKObject* found = g->findByName(name)) return found;
    return nullptr;
}

Ref<SPKObject> System::cloneObject(CopyContext& context) const {
    // The constructor seeds random_ through its own call to nextSystemSeed; the state of the
    // source's generator is not copied.
    auto s = std::make_shared<System>(initialized_);
    s->setName(getName());
    s->active_ = active_;
    s->transform_ = transform_;
    s->cameraPosition_ = cameraPosition_;
    s->worldTransformed_ = worldTransformed_;
    s->lifeTime_ = lifeTime_;
    s->aabbComputation_ = aabbComputation_;
    s->aabbMin_ = aabbMin_;
    s->aabbMax_ = aabbMax_;
    s->carried_ = carried_;
    for (const Ref<Group>& g : groups_) {
        // Groups are copied through the shared context, and each copy must point to the clone and
        // not to this system.
        Ref<Group> copy = context.copyOf(g);
        copy->system_ = s.get();
        s->groups_.push_back(copy);
    }
    return s;
}

void System::setClampStep(bool enable, float clamp) {
    if (enable && !validStep(clamp)) {
        logMessage(LogLevel::Warning,
                   "System::setClampStep(bool,float) - the clamp step must be positive - the setting is unchanged");
        return;
    }
    settings().clampEnabled = enable;
    // Disabling ignores the argument and keeps the last clamp step.
    if (enable) settings().clampStep = clamp;
}

bool System::isClampStepEnabled() { return settings().clampEnabled; }
float System::getClampStep() { return settings().clampStep; }

// Real mode neither reads nor clears carried_, so a remainder waits until constant or adaptive
// stepping is used again.
void System::useRealStep() { settings().mode = STEP_MODE_REAL; }

void System::useConstantStep(float constantStep) {
    if (!validStep(constantStep)) {
        logMessage(LogLevel::Warning,
                   "System::useConstantStep(float) - the step must be positive - the step mode is unchanged");
        return;
    }
    settings().mode = STEP_MODE_CONSTANT;
    settings().constantStep = constantStep;
}

void System::useAdaptiveStep(float minStep, float maxStep) {
    if (!validStep(minStep) || !validStep(maxStep) || minStep > maxStep) {
        logMessage(LogLevel::Warning, "System::useAdaptiveStep(float,float) - steps must be positive and "
                                      "minStep not above maxStep - the step mode is unchanged");
        return;
    }
    settings().mode = STEP_MODE_ADAPTIVE;
    settings().adaptiveMin = minStep;
    settings().adaptiveMax = maxStep;
}

StepMode System::getStepMode() { return settings().mode; }
float System::getConstantStep() { return settings().constantStep; }
float System::getAdaptiveMinStep() { return settings().adaptiveMin; }
float System::getAdaptiveMaxStep() { return settings().adaptiveMax; }

} // namespace SPK
