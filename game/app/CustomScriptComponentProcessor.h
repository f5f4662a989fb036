#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/script/ScriptCallback.h"
#include "engine/world/ComponentDataStore.h"
#include "engine/world/EntityComponentLoader.h"
#include "engine/world/EntityComponentProcessor.h"
#include "engine/world/WorldBuiltins.h"
#include "game/app/RecordWalk.h"
#include "sqrat.h"

namespace zorva {

// Lets a Squirrel class drive an entity: one instance of the class per
// entity, built with the entity as its one constructor argument, and its
// "onUpdate" called with the game frame time at every world update. Classes
// are values of the script root table.
//
// Script errors (in the constructor or in onUpdate) go to the machine's
// error handler and stop nothing else. An onUpdate that fails (an error, or
// a run past the time budget) is told once and not called again, for any
// entity of any class that has it: failures are remembered by function, so
// a class whose entities share a looping onUpdate costs one budget, not one
// per entity and frame, and so do per-instance functions and a subclass's
// inherited one. A script may spawn and destroy
// entities with this component from its onUpdate: a record removed during an
// update is not called again, and one added is first called in the next
// update.
class CustomScriptComponentProcessor final : public grelt::EntityComponentProcessor {
public:
    struct Data {
        grelt::Entity entity;
        Sqrat::Object instance;
        // The instance's "onUpdate"; null when it has none.
        Sqrat::Object updateFunction;
        std::string className;
        // "onUpdate of <class>", as the failure's line names it; shared, so
        // that a call holds it while the record may move.
        std::shared_ptr<const std::string> updateName;
        // From the update walk: tells records made during an update apart.
        std::uint64_t serial = 0;
    };

    // The machine and the world must outlive the processor; with the world,
    // entities it counts as doomed get no further update.
    explicit CustomScriptComponentProcessor(HSQUIRRELVM vm, const grelt::World* world = nullptr);
    ~CustomScriptComponentProcessor() override;

    void update(float frameTime) override;
    void draw(grelt::RenderQueue&) override {}
    bool has(grelt::Entity entity) const override { return m_store.has(entity); }
    // Releases the instance without calling into it.
    void remove(grelt::Entity entity) override { m_store.remove(entity); }

    // Builds the instance and returns it; a null object, and no record, when
    // the root table has no such value or its call fails. An entity that has
    // the component already keeps its instance.
    Sqrat::Object add(grelt::Entity entity, const std::string& className);
    // The entity's instance; a null object when it has none.
    Sqrat::Object getInstance(grelt::Entity entity) const;

    std::size_t size() const { return m_store.size(); }

private:
    HSQUIRRELVM m_vm;
    grelt::ComponentDataStore<Data> m_store;
    RecordWalk m_walk;
    // Every entity's onUpdate, with the functions that failed.
    grelt::ScriptCallback m_updates;
};

// The component "script": {"classname": "<class in the root table>"}. In a
// world without the processor the component is skipped.
class CustomScriptComponentLoader final : public grelt::EntityComponentLoader {
public:
    void loadComponent(const Json::Value& data, grelt::Entity entity, grelt::World& world) override;
};

} // namespace zorva
