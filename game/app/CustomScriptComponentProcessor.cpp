/*
 * Builds script instances for entities and calls their "onUpdate" at each world update. The loader
 * checks the description and hands the class name to add(), which calls the root table's value of
 * that name and records the instance with its update function. update() then walks those records
 * and runs the functions through one shared ScriptCallback. Scripts can re-enter the processor
 * from a constructor or an update, so state read before a script call is looked up or held again
 * after it.
 */
#include "game/app/CustomScriptComponentProcessor.h"

#include <stdexcept>

#include <json/value.h>

#include "engine/script/ScriptApi.h"
#include "engine/world/DescriptionValues.h"
#include "engine/world/World.h"

namespace zorva {

namespace {

bool isCallable(const Sqrat::Object& object) {
    const SQObjectType type = object.GetType();
    return type == OT_CLOSURE || type == OT_NATIVECLOSURE;
}

// Restores the machine's stack top on every way out.
struct StackTop {
    HSQUIRRELVM vm;
    SQInteger top;
    explicit StackTop(HSQUIRRELVM machine) : vm(machine), top(sq_gettop(machine)) {}
    ~StackTop() { sq_settop(vm, top); }
};

} // namespace

CustomScriptComponentProcessor::CustomScriptComponentProcessor(HSQUIRRELVM vm, const grelt::World* world)
    : m_vm(vm), m_walk(world) {}

CustomScriptComponentProcessor::~CustomScriptComponentProcessor() = default;

Sqrat::Object CustomScriptComponentProcessor::add(grelt::Entity entity, const std::string& className) {
    // Checked before the script runs, so a second add does not construct another instance.
    if (const Data* existing = m_store.find(entity)) {
        return existing->instance;
    }
    if (m_vm == nullptr) {
        return {};
    }
    Sqrat::Object instance;
    {
        StackTop restore(m_vm);
        sq_pushroottable(m_vm);
        sq_pushstring(m_vm, className.c_str(), static_cast<SQInteger>(className.size()));
        if (SQ_FAILED(sq_get(m_vm, -2))) {
            return {};
        }
        // The call's two parameters are the root table as "this" and the entity. The value fetched
        // above lies beneath them as the callee.
        sq_pushroottable(m_vm);
        Sqrat::Var<grelt::Entity>::push(m_vm, entity);
        if (SQ_FAILED(sq_call(m_vm, 2, SQTrue, SQTrue))) {
            return {};
        }
        // Taken inside the scope, because the restore pops the result.
        instance = Sqrat::Object::FromStack(m_vm, -1);
    }
    if (instance.IsNull()) {
        return {};
    }
    Sqrat::Object updateFunction = instance.GetSlot("onUpdate");
    if (!isCallable(updateFunction)) {
        // An "onUpdate" that is no function, such as a number, becomes null here, so update()
        // needs only the null test.
        updateFunction.Release();
    }
    // The constructor may have destroyed or re-added this entity's component.
    if (const Data* existing = m_store.find(entity)) {
        return existing->instance;
    }
    auto updateName = std::make_shared<const std::string>("onUpdate of " + className);
    m_store.add(entity, Data{entity, instance, std::move(updateFunction), className, std::move(updateName),
                             m_walk.nextSerial()});
    return instance;
}

Sqrat::Object CustomScriptComponentProcessor::getInstance(grelt::Entity entity) const {
    const Data* data = m_store.find(entity);
    return data ? data->instance : Sqrat::Object();
}

void CustomScriptComponentProcessor::update(float frameTime) {
    if (m_store.empty()) {
        return;
    }
    const float dt = frameTime;
    m_walk.run(m_store, [this, dt](grelt::Entity, const Data& data) {
        if (data.updateFunction.IsNull()) {
            return;
        }
        StackTop restore(m_vm);
        // The function holds its own references, so a script that destroys
        // its entity inside onUpdate does not free the running function.
        const Sqrat::Function update(data.instance, data.updateFunction);
        // The record may move while the script runs; the name stays.
        const std::shared_ptr<const std::string> name = data.updateName;
        m_updates.callAs(*name, update, dt);
    });
}

// The class name is checked before the processor is looked up, so a bad description throws even in
// a world without one. A class that fails to construct does not throw: the entity just lacks the
// component.
void CustomScriptComponentLoader::loadComponent(const Json::Value& data, grelt::Entity entity, grelt::World& world) {
    grelt::description::requireObject(data, "script component");
    const Json::Value& className = data["classname"];
    if (!className.isString()) {
        throw std::invalid_argument("\"classname\" must be the text of a script class name");
    }
    if (auto* processor = world.findProcessor<CustomScriptComponentProcessor>()) {
        processor->add(entity, className.asString());
    }
}

} // namespace zorva
