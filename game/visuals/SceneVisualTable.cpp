/*
 * Looks up keys of a Squirrel table on the VM stack and turns the values into C++ types. The typed
 * readers end in find, directly or through get, and give an empty or zero value when it fails.
 */
#include "game/visuals/SceneVisualTable.h"

namespace zorva {

bool SceneVisualTable::find(const char* key, ScriptValue& out) const {
    HSQUIRRELVM vm = m_table.vm();
    if (vm == nullptr || !m_table.hasSlots()) {
        return false;
    }
    // sq_get takes the key off and pushes a value only on success, so the depth differs by
    // outcome; restoring top clears either case and keeps the VM's stack balanced.
    const SQInteger top = sq_gettop(vm);
    m_table.object().PushOnStack(vm);
    sq_pushstring(vm, key, -1);
    const bool found = SQ_SUCCEEDED(sq_get(vm, -2));
    if (found) {
        out = ScriptValue(Sqrat::Object::FromStack(vm, -1));
    } else {
        // A missing key is an answer here, not an error of the script.
        sq_reseterror(vm);
    }
    sq_settop(vm, top);
    return found;
}

ScriptValue SceneVisualTable::get(const char* key) const {
    ScriptValue value;
    find(key, value);
    return value;
}

std::string SceneVisualTable::text(const char* key) const {
    ScriptValue value;
    return find(key, value) ? value.toText() : std::string();
}

glm::vec2 SceneVisualTable::vec2(const char* key) const {
    const ScriptValue value = get(key);
    const glm::vec2* found = value.instanceOf<glm::vec2>();
    return found != nullptr ? *found : glm::vec2(0.0f);
}

glm::vec3 SceneVisualTable::vec3(const char* key) const {
    const ScriptValue value = get(key);
    const glm::vec3* found = value.instanceOf<glm::vec3>();
    return found != nullptr ? *found : glm::vec3(0.0f);
}

} // namespace zorva
