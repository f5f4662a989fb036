#pragma once

#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/database/ScriptValue.h"

namespace zorva {

// A level script's table as the scene visuals read it (the mission's
// scene-visual table and the settings tables inside it): a key is there when
// an ordinary get finds it, so a delegate of the table may supply it, and
// values convert as ScriptValue says (numbers from floats, integers and
// bools; vectors from the script classes vec2 and vec3). A value that is not
// a table reads as one without keys.
class SceneVisualTable {
public:
    SceneVisualTable() = default;
    explicit SceneVisualTable(ScriptValue table) : m_table(std::move(table)) {}

    const ScriptValue& value() const { return m_table; }

    bool find(const char* key, ScriptValue& out) const;
    // A null value when absent.
    ScriptValue get(const char* key) const;

    // 0 when absent or not a number.
    float number(const char* key) const { return get(key).toFloat(); }
    // The script's text conversion of the value; empty when absent.
    std::string text(const char* key) const;
    // Zero when absent or not an instance of vec2 / vec3.
    glm::vec2 vec2(const char* key) const;
    glm::vec3 vec3(const char* key) const;

private:
    ScriptValue m_table;
};

} // namespace zorva
