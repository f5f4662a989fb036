#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/core/Id.h"
#include "sqrat.h"

namespace zorva {

// A script table that does not hold what a catalog needs: a required key is
// missing or a slot holds the wrong kind of value. The catalog entry being
// read is skipped and reported with this text.
class ScriptDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One script value as the catalogs read it. Every conversion follows one set
// of rules so that ships, weapons, goods and missions agree:
//  - integers: an integer unchanged (its low 32 bits for a 32-bit field), a
//    float truncated toward zero, a bool 0 or 1, anything else 0;
//  - floats: a float unchanged, an integer converted, a bool 0.0 or 1.0,
//    anything else 0.0;
//  - bools: the script's truth value (null, false, 0 and 0.0 are false);
//  - texts: the script's text conversion (a number as its decimal text);
//    Ids are the Id of that text;
//  - vectors, prices and trail settings: an instance of their bound script
//    class, copied.
// Slots are looked up raw: a table's delegate (len, keys, ...) never stands
// in for a missing key.
class ScriptValue {
public:
    ScriptValue() = default;
    explicit ScriptValue(Sqrat::Object object) : m_object(std::move(object)) {}

    const Sqrat::Object& object() const { return m_object; }
    HSQUIRRELVM vm() const { return m_object.GetVM(); }
    SQObjectType type() const { return m_object.GetType(); }
    bool isNull() const { return m_object.IsNull(); }
    // A table, array or class instance: something with slots to walk.
    bool hasSlots() const;

    std::int64_t toInteger() const;
    std::int32_t toInt32() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(toInteger())); }
    std::uint32_t toUInt32() const { return static_cast<std::uint32_t>(toInteger()); }
    float toFloat() const;
    bool toBool() const;
    std::string toText() const;
    grelt::Id toId() const { return grelt::Id(toText()); }

    // The native object of an instance of T's bound script class; null for
    // any other value.
    template <class T>
    const T* instanceOf() const {
        if (vm() == nullptr) return nullptr;
        const SQInteger top = sq_gettop(vm());
        m_object.PushOnStack(vm());
        const T* found = Sqrat::GetInstance<T>(vm(), -1);
        sq_settop(vm(), top);
        return found;
    }
    // A copy of that object; ScriptDataError naming the key otherwise.
    template <class T>
    T instanceCopy(const char* key, const char* className) const {
        if (const T* found = instanceOf<T>()) return *found;
        throw ScriptDataError(std::string("\"") + key + "\" is not a " + className + " instance");
    }

    // The slot under key when the value has it (null values included).
    bool find(const char* key, ScriptValue& out) const;
    bool has(const char* key) const;
    // The slot under key; ScriptDataError when absent.
    ScriptValue require(const char* key) const;
    // The slot under key, or a null value when absent.
    ScriptValue get(const char* key) const;
    // The array element or integer-keyed slot; a null value when absent.
    ScriptValue at(SQInteger index) const;

    // Calls fn(key, value) for every slot in the machine's order (an array
    // yields its elements in index order with keys from 0).
    template <class Fn>
    void forEach(Fn&& fn) const {
        Sqrat::Object::iterator it;
        while (m_object.Next(it)) {
            fn(ScriptValue(it.getKey()), ScriptValue(it.getValue()));
        }
    }

private:
    Sqrat::Object m_object;
};

} // namespace zorva
