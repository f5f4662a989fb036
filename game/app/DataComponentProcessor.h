#pragma once

#include <any>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Id.h"
#include "engine/world/EntityComponentLoader.h"
#include "engine/world/EntityComponentProcessor.h"

namespace zorva {

// An owning, type-erased holder of one object. Reading it as another type
// than the one stored gives null, never a wrong object.
using Any = std::any;

// Small named values per entity, shared between native code and scripts:
// flags, numbers, texts, 2D vectors and, for native code, one object of any
// type per name (an asteroid's mining data, say). Entity files fill them
// through the component "data"; nothing runs per frame.
//
// Numbers are single-precision floats, integers included: above 2^24 an
// integer no longer reads back exactly, so handles and Ids never go here.
// The getters never convert between kinds (a number is not a bool); a
// missing entity, name or kind gives the caller's default.
class DataComponentProcessor final : public grelt::EntityComponentProcessor {
public:
    enum class Kind : std::uint8_t { None = 0, Bool = 1, Number = 2, Text = 3, Vec2 = 4, Object = 5 };

    class Value {
    public:
        Kind getKind() const { return static_cast<Kind>(m_payload.index()); }

    private:
        friend class DataComponentProcessor;
        // Alternatives in the order of Kind.
        std::variant<std::monostate, bool, float, std::string, glm::vec2, Any> m_payload;
    };

    DataComponentProcessor();
    ~DataComponentProcessor() override;

    void update(float) override {}
    void draw(grelt::RenderQueue&) override {}
    bool has(grelt::Entity entity) const override;
    void remove(grelt::Entity entity) override;

    // Null when the entity has no value of that name. The pointer is good
    // until the entity's next new name or its removal.
    Value* findValue(grelt::Entity entity, grelt::Id name);
    // The existing value, or a new one of kind None after the entity's
    // others.
    Value& findOrCreateValue(grelt::Entity entity, grelt::Id name);

    bool getBool(grelt::Entity entity, grelt::Id name, bool fallback);
    // The number truncated toward zero; saturated past the int range, 0 for NaN.
    std::int32_t getInt(grelt::Entity entity, grelt::Id name, std::int32_t fallback);
    float getFloat(grelt::Entity entity, grelt::Id name, float fallback);
    glm::vec2 getVec2(grelt::Entity entity, grelt::Id name, float fallbackX, float fallbackY);
    // Null unless the value is a text.
    const char* getString(grelt::Entity entity, grelt::Id name);

    void setBool(grelt::Entity entity, grelt::Id name, bool value);
    void setInt(grelt::Entity entity, grelt::Id name, std::int32_t value);
    void setFloat(grelt::Entity entity, grelt::Id name, float value);
    void setString(grelt::Entity entity, grelt::Id name, std::string value);
    void setVec2(grelt::Entity entity, grelt::Id name, const glm::vec2& value);

    // For the code that owns T: stores a copy of the object under the name.
    template <class T>
    void setObject(grelt::Entity entity, grelt::Id name, T object) {
        findOrCreateValue(entity, name).m_payload.template emplace<Any>(std::move(object));
    }
    // The stored object; null without one, or when it is not a T.
    template <class T>
    T* getObject(grelt::Entity entity, grelt::Id name) {
        Value* value = findValue(entity, name);
        Any* object = value ? std::get_if<Any>(&value->m_payload) : nullptr;
        return object ? std::any_cast<T>(object) : nullptr;
    }

private:
    struct Data {
        std::vector<grelt::Id> keys;
        std::vector<Value> values;
    };

    template <class T>
    const T* read(grelt::Entity entity, grelt::Id name) {
        const Value* value = findValue(entity, name);
        return value ? std::get_if<T>(&value->m_payload) : nullptr;
    }

    std::unordered_map<grelt::Entity, Data> m_records;
};

// The component "data": every member of the object becomes one value named
// by the member: numbers, texts, booleans, and arrays of exactly two numbers
// (a 2D vector). Other members (null, objects, arrays of another length) are
// skipped. In a world without the processor the component is skipped.
class DataComponentLoader final : public grelt::EntityComponentLoader {
public:
    void loadComponent(const Json::Value& data, grelt::Entity entity, grelt::World& world) override;
};

} // namespace zorva
