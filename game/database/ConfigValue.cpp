/*
 * Reads settings out of a JSON document and refuses bad ones with the path of the key at fault.
 * Indexing yields a child that carries its parent's path plus its own name, so an error deep down
 * can say where it is. Null, which a missing key also reads as, passes as zero, empty text or
 * nothing to visit; a wrong type or an out-of-range number throws ConfigError.
 */
#include "game/database/ConfigValue.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace zorva {

namespace {

std::string typeName(const Json::Value& value) {
    switch (value.type()) {
    case Json::nullValue: return "null";
    case Json::intValue:
    case Json::uintValue: return "an integer";
    case Json::realValue: return "a number";
    case Json::stringValue: return "a string";
    case Json::booleanValue: return "a bool";
    case Json::arrayValue: return "an array";
    case Json::objectValue: return "an object";
    }
    return "a value";
}

// A number as the refusal quotes it: short, whatever its size.
std::string numberText(const Json::Value& value) {
    if (!value.isDouble()) return value.asString();
    // %g keeps six significant digits, so 1e300 reads 1e+300 and fits the buffer easily.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value.asDouble());
    return text;
}

} // namespace

// Always throws, which the number readers rely on: their default branches return nothing after it.
// An empty key marks the top value.
void ConfigValue::refuse(const std::string& what) const {
    throw ConfigError((m_key.empty() ? std::string("the top value") : m_key) + " " + what);
}

// A null parent is let through and gives a null child, so root["a"]["b"] reads as a default when
// "a" is missing. The child's key is then "a.b".
ConfigValue ConfigValue::operator[](const char* name) const {
    if (!m_value->isObject() && !m_value->isNull()) {
        refuse("is " + typeName(*m_value) + ", not an object with \"" + name + "\"");
    }
    return ConfigValue((*m_value)[name], m_key.empty() ? std::string(name) : m_key + "." + name);
}

// An index past the end gives null as well. Element 2 of "ships" gets the key "ships[2]".
ConfigValue ConfigValue::operator[](Json::ArrayIndex index) const {
    if (!m_value->isArray() && !m_value->isNull()) refuse("is " + typeName(*m_value) + ", not an array");
    return ConfigValue((*m_value)[index], m_key + "[" + std::to_string(index) + "]");
}

float ConfigValue::asFloat() const {
    switch (m_value->type()) {
    case Json::nullValue: return 0.0f;
    case Json::booleanValue: return m_value->asBool() ? 1.0f : 0.0f;
    // Whole numbers beyond 2^24 may round: 16777217 becomes 16777216.
    case Json::intValue: return static_cast<float>(m_value->asLargestInt());
    case Json::uintValue: return static_cast<float>(m_value->asLargestUInt());
    case Json::realValue: {
        const double real = m_value->asDouble();
        // Tested before the cast, since a double outside the float range has no defined
        // conversion.
        if (!std::isfinite(real) || std::fabs(real) > std::numeric_limits<float>::max()) {
            refuse("is " + numberText(*m_value) + ", out of the range of a float");
        }
        return static_cast<float>(real);
    }
    default: refuse("is " + typeName(*m_value) + ", not a number");
    }
}

std::int32_t ConfigValue::asInt32() const {
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    switch (m_value->type()) {
    case Json::nullValue: return 0;
    case Json::booleanValue: return m_value->asBool() ? 1 : 0;
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue: {
        // Reals are truncated, as the library does.
        const double number = m_value->asDouble();
        // Written as a negated range so that NaN is refused too. 2147483647 passes and 2147483648
        // does not; 2.9 becomes 2 and -2.9 becomes -2.
        if (!(number >= kLowest && number <= kHighest)) {
            refuse("is " + numberText(*m_value) + ", out of the range of a 32-bit integer");
        }
        return m_value->isDouble() ? static_cast<std::int32_t>(number)
                                   : static_cast<std::int32_t>(m_value->asLargestInt());
    }
    default: refuse("is " + typeName(*m_value) + ", not a number");
    }
}

std::string ConfigValue::asString() const {
    if (m_value->isArray() || m_value->isObject()) refuse("is " + typeName(*m_value) + ", not a string");
    // Numbers and bools come back as text, true as "true", and null as the empty string.
    return m_value->asString();
}

void ConfigValue::forEachMember(
    const std::function<void(const std::string& name, const ConfigValue& value)>& visit) const {
    if (m_value->isNull()) return;
    if (!m_value->isObject()) refuse("is " + typeName(*m_value) + ", not an object");
    // JsonCpp keeps members sorted by name, so visits follow that order and not the file's.
    for (auto it = m_value->begin(); it != m_value->end(); ++it) {
        const std::string name = it.name();
        visit(name, ConfigValue(*it, m_key.empty() ? name : m_key + "." + name));
    }
}

void ConfigValue::forEachElement(const std::function<void(const ConfigValue& value)>& visit) const {
    if (m_value->isNull()) return;
    if (!m_value->isArray()) refuse("is " + typeName(*m_value) + ", not an array");
    // Goes through operator[], so each element carries its index in its key.
    for (Json::ArrayIndex i = 0; i < m_value->size(); ++i) visit((*this)[i]);
}

} // namespace zorva
