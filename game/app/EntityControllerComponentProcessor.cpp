#include "game/app/EntityControllerComponentProcessor.h"

#include <stdexcept>
#include <utility>

#include "engine/world/DescriptionValues.h"
#include "engine/world/World.h"

namespace zorva {

EntityControllerComponentProcessor::EntityControllerComponentProcessor(grelt::World* world)
    : m_world(world), m_walk(world) {}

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
    component.serial = m_walk.nextSerial();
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

void EntityControllerComponentProcessor::update(float frameTime) {
    if (m_store.empty()) {
        return;
    }
    const float dt = frameTime;
    m_walk.run(m_store, [this, dt](grelt::Entity entity, Component& component) {
        if (component.destroying) {
            return;
        }
        // Held here so that a controller destroying its own entity finishes
        // its call on a live object.
        const std::shared_ptr<IEntityController> controller = component.controller;
        if (!component.initialised) {
            component.initialised = true;
            const Json::Value data = std::exchange(component.data, Json::Value());
            if (controller) {
                controller->init(m_world, entity, data);
            }
            // init may have destroyed the entity: no onUpdate after onDestroying.
            const Component* after = m_store.find(entity);
            if (after == nullptr || after->destroying) {
                return;
            }
        }
        if (controller) {
            controller->onUpdate(dt);
        }
    });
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
