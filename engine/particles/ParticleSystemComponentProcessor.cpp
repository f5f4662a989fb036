/*
 * Runs the particle systems attached to a world's entities. Adding a component stores a record
 * with the system, its life time and its transform mode; update() then refreshes the matrices and
 * steps the systems, and render() draws them with the matrices update() left behind. A world
 * transformed system receives the entity's matrix itself and is drawn with an identity model
 * matrix, while other systems simulate in local space and get the matrix at draw time. Pausing a
 * record stops both stepping and drawing.
 */
#include "engine/particles/ParticleSystemComponentProcessor.h"

#include <glm/matrix.hpp>

#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/render/RenderManager.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"

namespace grelt {

namespace {

glm::mat4 worldTransformOf(const World& world, Entity entity) {
    auto* graph = dynamic_cast<SceneGraphComponentProcessor*>(world.builtin(BuiltinProcessor::SceneGraph));
    // Without a scene graph processor entities count as sitting at the origin, unrotated and
    // unscaled.
    return graph != nullptr ? graph->getWorldTransform(entity) : glm::mat4(1.0f);
}

} // namespace

ParticleSystemComponentProcessor::ParticleSystemComponentProcessor(World& world, RenderManager& render,
                                                                   ResourceManager& resources, FrameTime frameTime)
    : world_(world), render_(render), resources_(resources), frameTime_(std::move(frameTime)), indices_(render) {
    indices_.reserve(ParticleQuadIndexBuffer::kMinQuads);
    SPK::System::setClampStep(true, 0.1f);
    SPK::System::useRealStep();
}

// Members are destroyed in reverse order of declaration, so without this body indices_ would go
// before the systems in store_.
ParticleSystemComponentProcessor::~ParticleSystemComponentProcessor() {
    // Systems first: their render buffers free vertex buffers through the
    // back end the index buffer also needs.
    store_.clear();
    indices_.release();
}

void ParticleSystemComponentProcessor::useRealStep() { SPK::System::useRealStep(); }

void ParticleSystemComponentProcessor::useConstantStep(float step) { SPK::System::useConstantStep(step); }

void ParticleSystemComponentProcessor::addWithResource(Entity entity, Id effect) {
    const auto* loaded = static_cast<const SPK::Ref<SPK::System>*>(resources_.getResource(effect));
    // Two things can be missing: the resource itself, or the system inside the reference it points
    // to.
    if (loaded == nullptr || !*loaded) {
        return;
    }
    // The copy keeps this entity's particles and settings apart from the loaded effect and from
    // other entities using it.
    add(entity, SPK::copy(*loaded));
}

void ParticleSystemComponentProcessor::add(Entity entity, const SPK::Ref<SPK::System>& system) {
    if (!system) {
        return;
    }
    Data data;
    // Taken now so that the record has a usable matrix even if it is drawn before the first
    // update().
    data.worldMatrix = worldTransformOf(world_, entity);
    data.system = system;
    data.entity = entity;
    // Life time and transform mode are copied into the record, which is what update() and render()
    // consult; later changes made directly on the system are not picked up.
    data.lifeTime = system->getLifeTime();
    data.worldTransformed = system->isWorldTransformed();
    store_.add(entity, std::move(data));
}

void ParticleSystemComponentProcessor::update(float /*frameTime*/) {
    // The step comes from the frame time function given at construction, not from the parameter.
    const float dt = frameTime_ ? frameTime_() : 0.0f;
    auto& records = store_.records();
    // Paused records are refreshed too, so their matrices keep following the entity.
    for (Data& data : records) {
        data.worldMatrix = worldTransformOf(world_, data.entity);
    }
    const std::shared_ptr<Camera> camera = world_.getCamera();
    for (Data& data : records) {
        if (data.paused) {
            continue;
        }
        SPK::System& system = *data.system;
        if (data.worldTransformed) {
            system.setTransform(data.worldMatrix);
        }
        if (camera) {
            for (std::size_t g = 0; g < system.getNbGroups(); ++g) {
                // The position is set on the whole system, so one group that needs distances is
                // enough and the search stops there.
                if (system.getGroup(g)->isDistanceComputationEnabled()) {
                    glm::vec3 position = camera->getPosition();
                    if (!data.worldTransformed) {
                        // A local system needs the camera in its own space: with an unrotated,
                        // unscaled entity at (10, 0, 0), a camera at (12, 0, 0) becomes (2, 0, 0).
                        position = glm::vec3(glm::inverse(data.worldMatrix) * glm::vec4(position, 1.0f));
                    }
                    system.setCameraPosition(position);
                    break;
                }
            }
        }
        system.updateParticles(dt);
        if (data.lifeTime > 0.0f) {
            data.elapsed += dt;
            // The comparison is strict: with a life time of 1.0 and steps of 0.5 the record pauses
            // on the third step, at 1.5. Since elapsed is not reset, a record unpaused after that
            // runs one more step and pauses again unless its life time was changed.
            if (data.elapsed > data.lifeTime) {
                data.paused = true;
            }
        }
    }
}

void ParticleSystemComponentProcessor::render() {
    const std::shared_ptr<Camera> camera = world_.getCamera();
    const glm::mat4 view = camera ? camera->getViewMatrix() : glm::mat4(1.0f);
    for (Data& data : store_.records()) {
        if (data.paused || !data.visible) {
            continue;
        }
        // World transformed particles already hold world positions, so applying the entity matrix
        // here would move them twice.
        const glm::mat4 model = data.worldTransformed ? glm::mat4(1.0f) : data.worldMatrix;
        SPK::System& system = *data.system;
        for (std::size_t g = 0; g < system.getNbGroups(); ++g) {
            // Groups without a renderer, or with one of another kind, give null and are passed
            // over.
            if (auto* renderer = dynamic_cast<ParticleSystemRenderer*>(system.getGroup(g)->getRenderer().get())) {
                renderer->setRenderContext(&view, &model, &indices_);
            }
        }
        system.renderParticles();
        for (std::size_t g = 0; g < system.getNbGroups(); ++g) {
            if (auto* renderer = dynamic_cast<ParticleSystemRenderer*>(system.getGroup(g)->getRenderer().get())) {
                // The context points at this function's local matrices, so it is cleared before
                // they go out of scope.
                renderer->setRenderContext(nullptr, nullptr, nullptr);
            }
        }
    }
}

void ParticleSystemComponentProcessor::stop(Entity) {}

void ParticleSystemComponentProcessor::pause(Entity entity, bool paused) {
    if (Data* data = store_.find(entity)) {
        data->paused = paused;
    }
}

void ParticleSystemComponentProcessor::setVisible(Entity entity, bool visible) {
    if (Data* data = store_.find(entity)) {
        data->visible = visible;
    }
}

void ParticleSystemComponentProcessor::setSystemLifeTime(Entity entity, float lifeTime) {
    if (Data* data = store_.find(entity)) {
        // Time already run still counts: setting 2.0 on a record that has run 3 seconds pauses it
        // at the next step.
        data->lifeTime = lifeTime;
    }
}

float ParticleSystemComponentProcessor::getSystemLifeTime(Entity entity) const {
    const Data* data = store_.find(entity);
    // -1 is also the record's default life time, so the result alone does not tell a missing
    // component from an unlimited system.
    return data != nullptr ? data->lifeTime : -1.0f;
}

void ParticleSystemComponentProcessor::setWorldTransformed(Entity entity, bool worldTransformed) {
    if (Data* data = store_.find(entity)) {
        data->worldTransformed = worldTransformed;
    }
}

bool ParticleSystemComponentProcessor::isWorldTransformed(Entity entity) const {
    const Data* data = store_.find(entity);
    return data != nullptr && data->worldTransformed;
}

SPK::Ref<SPK::System> ParticleSystemComponentProcessor::getSystem(Entity entity) const {
    const Data* data = store_.find(entity);
    // The caller shares the live system with the record; this is not a copy.
    return data != nullptr ? data->system : nullptr;
}

bool ParticleSystemComponentProcessor::isPlaying(Entity entity) const {
    const Data* data = store_.find(entity);
    return data != nullptr && !data->paused;
}

} // namespace grelt
