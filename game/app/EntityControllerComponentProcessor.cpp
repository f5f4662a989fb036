#include "game/app/EntityControllerComponentProcessor.h"

#include <stdexcept>
#include <utility>

#include "engine/world/DescriptionValues.h"
#include "engine/world/World.h"

namespace zorva {

EntityControllerComponentProcessor::EntityControllerComponentProcessor(grelt::WorldBuiltins::FrameTime frameTime)
    : m_frameTime(std::move(frameTime)) {}

// Controllers go without onDestroying: the world is being torn down.
EntityControllerComponentProcessor::~EntityControllerComponentProcessor() = default;

void EntityControllerComponentProcessor::add(grelt::Entity entity, const std::string& className,
                                             const Json::Value& data) {
    if (m_store.has(entity)) {
        return;
    }
    Component component;
    component.entity = entity;
    component.controller = IEntityController::create(grelt::Id(className));
    component.data = data;
    component.serial = m_nextSerial++;
    m_store.add(entity, std::move(component));
}

void EntityControllerComponentProcessor::remove(grelt::Entity entity) {
    Component* component = m_store.find(entity);
    if (component == nullptr || component->destroying) {
        return;
    }
    component->destroying = true;
    // Our own reference keeps the controller alive through its onDestroying,
    // which may destroy further entities and so move or drop this record.
    if (std::shared_ptr<IEntityController> controller = component->controller) {
        controller->onDestroying();
    }
    m_store.remove(entity);
}

void EntityControllerComponentProcessor::update() {
    if (m_store.empty()) {
        return;
    }
    const float dt = m_frameTime ? m_frameTime() : 0.0f;
    // Controllers may add and remove records (moving them in the store) while
    // this runs: walk the entities of the start, look each one up again and
    // leave out records made since.
    m_walk.assign(m_store.entities().begin(), m_store.entities().end());
    const std::uint64_t firstNew = m_nextSerial;
    for (grelt::Entity entity : m_walk) {
        Component* component = m_store.find(entity);
        if (component == nullptr || component->serial >= firstNew || component->destroying) {
            continue;
        }
        // Held here so that a controller destroying its own entity finishes
        // its call on a live object.
        const std::shared_ptr<IEntityController> controller = component->controller;
        if (!component->initialised) {
            component->initialised = true;
            const Json::Value data = std::exchange(component->data, Json::Value());
            if (controller) {
                controller->init(entity, data);
            }
            // init may have destroyed the entity: no onUpdate after onDestroying.
            component = m_store.find(entity);
            if (component == nullptr || component->destroying) {
                continue;
            }
        }
        if (controller) {
            controller->onUpdate(dt);
        }
    }
}

void EntityControllerComponentLoader::loadComponent(const Json::Value& data, grelt::Entity entity,
                                                    grelt::World& world) {
    grelt::description::requireObject(data, "native_code component");
    const Json::Value& className = data["class"];
    if (!className.isString()) {
        throw std::invalid_argument("\"class\" must be the text of a registered class name");
    }
    if (auto* processor = world.findProcessor<EntityControllerComponentProcessor>()) {
        processor->add(entity, className.asString(), data["data"]);
    }
}

} // namespace zorva
