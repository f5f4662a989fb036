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

class BombController;
class DroneDefender;
class TurretController;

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

    // With the world (which must outlive it), entities the world counts as
    // doomed get no further update, and the controllers are handed it.
    explicit EntityControllerComponentProcessor(grelt::World* world = nullptr);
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
    // Every entity with a record.
    const std::vector<grelt::Entity>& entities() const { return m_store.entities(); }

    // The entity's controller as the class T when its type-info name is
    // typeName and it is a T; null without a record, for another name or
    // for another class. Not owning: the record holds the controller.
    template <class T>
    T* getControllerAs(grelt::Entity entity, grelt::Id typeName) const {
        const Component* record = find(entity);
        if (record == nullptr || !record->controller || record->controller->getTypeInfo().getName() != typeName) {
            return nullptr;
        }
        return dynamic_cast<T*>(record->controller.get());
    }
    // The look-ups of the controller classes that other entities' code
    // reaches, by the name their data gives ("TurretController" and so on).
    // The classes live above this layer: each call instantiates where the
    // class is complete.
    template <class T = TurretController>
    T* getTurretController(grelt::Entity entity, grelt::Id typeName) const {
        return getControllerAs<T>(entity, typeName);
    }
    template <class T = BombController>
    T* getBombController(grelt::Entity entity, grelt::Id typeName) const {
        return getControllerAs<T>(entity, typeName);
    }
    template <class T = DroneDefender>
    T* getDroneDefender(grelt::Entity entity, grelt::Id typeName) const {
        return getControllerAs<T>(entity, typeName);
    }

private:
    grelt::World* m_world;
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
