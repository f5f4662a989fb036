/*
 * Keeps named values per entity and fills them from entity descriptions. Each record pairs a list
 * of names with a list of values, matched by index. Setters go through findOrCreateValue(),
 * getters through read(), which yields null unless the stored kind is the one asked for, so each
 * getter has a single fallback path. The loader picks the setter by the JSON type of each member.
 */
#include "game/app/DataComponentProcessor.h"

#include <cmath>
#include <limits>

#include <json/value.h>

#include "engine/world/DescriptionValues.h"
#include "engine/world/World.h"

namespace zorva {

DataComponentProcessor::DataComponentProcessor() {
    m_records.max_load_factor(1.0f);
}

DataComponentProcessor::~DataComponentProcessor() = default;

bool DataComponentProcessor::has(grelt::Entity entity) const {
    return m_records.count(entity) != 0;
}

// Destroys the record's values, stored objects included, so pointers from findValue() or
// getString() end here. An entity without a record is left as it is.
void DataComponentProcessor::remove(grelt::Entity entity) {
    m_records.erase(entity);
}

DataComponentProcessor::Value* DataComponentProcessor::findValue(grelt::Entity entity, grelt::Id name) {
    auto found = m_records.find(entity);
    if (found == m_records.end()) {
        return nullptr;
    }
    Data& data = found->second;
    // A linear scan; the index found in keys is the value's index in values, so the two must keep
    // the same order and length.
    for (std::size_t i = 0; i < data.keys.size(); ++i) {
        if (data.keys[i] == name) {
            return &data.values[i];
        }
    }
    return nullptr;
}

DataComponentProcessor::Value& DataComponentProcessor::findOrCreateValue(grelt::Entity entity, grelt::Id name) {
    if (Value* existing = findValue(entity, name)) {
        return *existing;
    }
    // Makes the record on the entity's first name. The new value may move the entity's earlier
    // ones, so references to those must not be kept across this call.
    Data& data = m_records[entity];
    data.keys.push_back(name);
    return data.values.emplace_back();
}

bool DataComponentProcessor::getBool(grelt::Entity entity, grelt::Id name, bool fallback) {
    const bool* value = read<bool>(entity, name);
    return value ? *value : fallback;
}

std::int32_t DataComponentProcessor::getInt(grelt::Entity entity, grelt::Id name, std::int32_t fallback) {
    const float* value = read<float>(entity, name);
    if (!value) return fallback;
    // A number past the int range (a script may store 1e10) saturates at the
    // range's end, and NaN reads as 0: converting either directly is undefined.
    if (std::isnan(*value)) return 0;
    // The largest int, 2147483647, has no exact float, so the upper test is >= against 2^31; the
    // next float below, 2147483520, still converts. The lower test is strict because -2^31 is
    // itself a valid int.
    constexpr float kLimit = 2147483648.0f; // 2^31, exact in a float
    if (*value >= kLimit) return std::numeric_limits<std::int32_t>::max();
    if (*value < -kLimit) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(*value);
}

float DataComponentProcessor::getFloat(grelt::Entity entity, grelt::Id name, float fallback) {
    const float* value = read<float>(entity, name);
    return value ? *value : fallback;
}

glm::vec2 DataComponentProcessor::getVec2(grelt::Entity entity, grelt::Id name, float fallbackX, float fallbackY) {
    const glm::vec2* value = read<glm::vec2>(entity, name);
    return value ? *value : glm::vec2(fallbackX, fallbackY);
}

// The pointer leads into the stored string: it ends when the text is set again, the entity gains a
// new name or the record goes.
const char* DataComponentProcessor::getString(grelt::Entity entity, grelt::Id name) {
    const std::string* value = read<std::string>(entity, name);
    return value ? value->c_str() : nullptr;
}

// Like the other setters, replaces whatever the name held, its kind included: after setBool over a
// text, getString gives null.
void DataComponentProcessor::setBool(grelt::Entity entity, grelt::Id name, bool value) {
    findOrCreateValue(entity, name).m_payload = value;
}

void DataComponentProcessor::setInt(grelt::Entity entity, grelt::Id name, std::int32_t value) {
    // Stored as a float, so 16777217 reads back as 16777216.
    findOrCreateValue(entity, name).m_payload = static_cast<float>(value);
}

void DataComponentProcessor::setFloat(grelt::Entity entity, grelt::Id name, float value) {
    findOrCreateValue(entity, name).m_payload = value;
}

void DataComponentProcessor::setString(grelt::Entity entity, grelt::Id name, std::string value) {
    findOrCreateValue(entity, name).m_payload = std::move(value);
}

void DataComponentProcessor::setVec2(grelt::Entity entity, grelt::Id name, const glm::vec2& value) {
    findOrCreateValue(entity, name).m_payload = value;
}

void DataComponentLoader::loadComponent(const Json::Value& data, grelt::Entity entity, grelt::World& world) {
    grelt::description::requireObject(data, "data component");
    auto* processor = world.findProcessor<DataComponentProcessor>();
    if (processor == nullptr) {
        return;
    }
    // A bad member (an array of two non-numbers) throws: the entity load
    // then drops the whole entity, values already written included.
    for (const std::string& member : data.getMemberNames()) {
        const grelt::Id name(member);
        const Json::Value& value = data[member];
        if (value.isBool()) {
            processor->setBool(entity, name, value.asBool());
        } else if (value.isNumeric()) {
            // Integers and reals both end as the one number kind, so getInt and getFloat can each
            // read them.
            processor->setFloat(entity, name, value.asFloat());
        } else if (value.isString()) {
            processor->setString(entity, name, value.asString());
        } else if (value.isArray() && value.size() == 2) {
            processor->setVec2(entity, name, glm::vec2(value[0].asFloat(), value[1].asFloat()));
        }
    }
}

} // namespace zorva
