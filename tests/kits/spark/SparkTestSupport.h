#pragma once
// Shared fixtures of the particle-kit tests.

#include "SPK/SPK.h"

#include <string>
#include <vector>

namespace spktest {

// Collects kit messages for the lifetime of the object.
class LogCapture {
public:
    LogCapture() {
        SPK::setLogHandler([this](SPK::LogLevel, const std::string& m) { messages.push_back(m); });
    }
    ~LogCapture() { SPK::setLogHandler(nullptr); }
    bool contains(const std::string& text) const {
        for (const auto& m : messages)
            if (m == text) return true;
        return false;
    }
    std::vector<std::string> messages;
};

// Restores the kit-wide stepping to plain real steps without clamping, and back to the kit default after.
class StepSettingsGuard {
public:
    StepSettingsGuard() {
        SPK::System::useRealStep();
        SPK::System::setClampStep(false);
    }
    ~StepSettingsGuard() {
        SPK::System::useRealStep();
        SPK::System::setClampStep(true, 0.1f);
    }
};

// Counts the steps a group takes and the time they cover.
class StepCounter : public SPK::Modifier {
public:
    void modify(SPK::Group&, SPK::DataSet*, float dt) const override {
        ++steps;
        total += dt;
        lastStep = dt;
    }
    mutable int steps = 0;
    mutable float total = 0.0f;
    mutable float lastStep = 0.0f;

protected:
    SPK::Ref<SPK::SPKObject> cloneObject(SPK::CopyContext&) const override { return std::make_shared<StepCounter>(*this); }
};

struct TestBuffer : SPK::RenderBuffer {
    explicit TestBuffer(std::size_t capacity) : capacity(capacity) {}
    std::size_t capacity;
};

// Records the kit's calls; `cloneable` decides whether deep copies clone it or share it.
class TestRenderer : public SPK::Renderer {
public:
    explicit TestRenderer(bool cloneable = true) : cloneable(cloneable) {}
    SPK::Ref<SPK::Renderer> clone() const override {
        if (!cloneable) return nullptr;
        auto copy = std::make_shared<TestRenderer>(*this);
        copy->clonedFrom = this;
        return copy;
    }
    std::unique_ptr<SPK::RenderBuffer> attachRenderBuffer(const SPK::Group& group) const override {
        ++attaches;
        return std::make_unique<TestBuffer>(group.getCapacity());
    }
    void render(const SPK::Group& group, const SPK::DataSet*, SPK::RenderBuffer* buffer) override {
        ++renders;
        lastCount = group.getNbParticles();
        lastBuffer = buffer;
    }
    void computeAABB(SPK::Vector3D& aabbMin, SPK::Vector3D& aabbMax, const SPK::Group& group,
                     const SPK::DataSet*) const override {
        aabbMin = SPK::Vector3D(-1.0f);
        aabbMax = SPK::Vector3D(1.0f) * static_cast<float>(group.getNbParticles());
    }

    bool cloneable;
    const TestRenderer* clonedFrom = nullptr;
    mutable int attaches = 0;
    int renders = 0;
    std::size_t lastCount = 0;
    SPK::RenderBuffer* lastBuffer = nullptr;
};

// A system of one group fed by one emitter, seeded.
struct OneGroup {
    explicit OneGroup(const SPK::Ref<SPK::Emitter>& emitter, std::size_t capacity = 1000, float life = 100.0f) {
        system = SPK::System::create();
        system->setSeed(1234);
        group = SPK::Group::create(capacity);
        group->setLifeTime(life, life);
        group->addEmitter(emitter);
        system->addGroup(group);
    }
    SPK::Ref<SPK::System> system;
    SPK::Ref<SPK::Group> group;
};

} // namespace spktest
