#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <json/value.h>

#include "engine/world/ComponentDataStore.h"
#include "engine/world/EntityComponentLoader.h"
#include "engine/world/EntityComponentProcessor.h"
#include "engine/world/WorldBuiltins.h"
#include "game/app/IEntityController.h"
#include "game/app/RecordWalk.h"

namespace zorva {

// Runs the native controllers of entities (see IEntityController). A record
// is initialised in the first update after it was added, so init sees every
// component its entity file made; every update then calls onUpdate with the
// game frame time. A class name that is not registered, or names no entity
// controller, leaves the record without a controller: it only gets its data
// dropped.
//
// Controllers may destroy entities, their own included, from init and
// onUpdate: a record removed during an update is not called again, and one
// added is first initialised in the next update.
class EntityControllerComponentProcessor final : public grelt::EntityComponentProcessor {
public:
    struct Component {
        grelt::Entity entity;
        std::shared_ptr<IEntityController> controller;
        // The component's "data" until init, then null.
        Json::Value data;
        bool initialised = false;
        // Set while onDestroying runs, so a second removal of the same
        // entity from inside it does not run it again.
        bool destroying = false;
        // From the update walk: tells records made during an update apart.
        std::uint64_t serial = 0;
    };

    EntityControllerComponentProcessor();
    ~EntityControllerComponentProcessor() override;

    void update(float frameTime) override;
    void draw(grelt::RenderQueue&) override {}
    bool has(grelt::Entity entity) const override { return m_store.has(entity); }
    // onDestroying, then the record goes.
    void remove(grelt::Entity entity) override;

    // An entity that has the component already keeps its controller.
    void add(grelt::Entity entity, const std::string& className, const Json::Value& data);
    // Null when the entity has no record.
    const Component* find(grelt::Entity entity) const { return m_store.find(entity); }

private:
    grelt::ComponentDataStore<Component> m_store;
    RecordWalk m_walk;
};

// The component "native_code": {"class": "<registered name>", "data": any}.
// In a world without the processor the component is skipped.
class EntityControllerComponentLoader final : public grelt::EntityComponentLoader {
public:
    void loadComponent(const Json::Value& data, grelt::Entity entity, grelt::World& world) override;
};

} // namespace zorva
