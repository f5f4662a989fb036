#include "game/state/SerializationUtils.h"

#include <algorithm>
#include <cstdio>

namespace zorva::utils {

grelt::Id readId(const Json::Value& value) {
    return grelt::Id::fromString(value.asString());
}

void readIdSet(const Json::Value& object, const char* key, std::unordered_set<grelt::Id>& out) {
    out.clear();
    if (!object.isMember(key)) return;
    for (const Json::Value& element : expectArray(object[key], key)) out.insert(readId(element));
}

void readIntSet(const Json::Value& object, const char* key, std::unordered_set<std::int32_t>& out) {
    out.clear();
    if (!object.isMember(key)) return;
    for (const Json::Value& element : expectArray(object[key], key)) out.insert(element.asInt());
}

void readIntList(const Json::Value& object, const char* key, std::vector<std::int32_t>& out) {
    out.clear();
    if (!object.isMember(key)) return;
    for (const Json::Value& element : expectArray(object[key], key)) out.push_back(element.asInt());
}

namespace {

template <class T>
std::vector<T> sorted(const std::unordered_set<T>& values) {
    std::vector<T> result(values.begin(), values.end());
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace

void writeIdSet(Json::Value& object, const char* key, const std::unordered_set<grelt::Id>& ids) {
    Json::Value array(Json::arrayValue);
    for (grelt::Id id : sorted(ids)) array.append(id.toString());
    object[key] = std::move(array);
}

void writeIntSet(Json::Value& object, const char* key, const std::unordered_set<std::int32_t>& values) {
    Json::Value array(Json::arrayValue);
    for (std::int32_t v : sorted(values)) array.append(v);
    object[key] = std::move(array);
}

void writeInt64Set(Json::Value& object, const char* key, const std::unordered_set<std::int64_t>& values) {
    Json::Value array(Json::arrayValue);
    for (std::int64_t v : sorted(values)) array.append(static_cast<Json::Int64>(v));
    object[key] = std::move(array);
}

void writeIntList(Json::Value& object, const char* key, const std::vector<std::int32_t>& values) {
    Json::Value array(Json::arrayValue);
    for (std::int32_t v : values) array.append(v);
    object[key] = std::move(array);
}

void writeId(Json::Value& object, const char* key, grelt::Id id) {
    object[key] = id.toString();
}

void readField(const Json::Value& object, const char* key, bool& out) {
    if (object.isMember(key)) out = object[key].asBool();
}

void readField(const Json::Value& object, const char* key, std::int32_t& out) {
    if (object.isMember(key)) out = object[key].asInt();
}

void readField(const Json::Value& object, const char* key, std::int64_t& out) {
    if (object.isMember(key)) out = object[key].asInt64();
}

void readField(const Json::Value& object, const char* key, float& out) {
    if (object.isMember(key)) out = object[key].asFloat();
}

void readField(const Json::Value& object, const char* key, grelt::Id& out) {
    if (object.isMember(key)) out = readId(object[key]);
}

std::int64_t readTimePoint(const Json::Value& value) {
    if (value.isInt64()) return std::clamp<std::int64_t>(value.asInt64(), -kTimePointLimit, kTimePointLimit);
    if (value.isUInt64()) return kTimePointLimit;
    if (value.isDouble()) {
        const double limit = static_cast<double>(kTimePointLimit);
        return static_cast<std::int64_t>(std::clamp(value.asDouble(), -limit, limit));
    }
    return value.asInt64(); // throws for what is no number
}

std::string savedNumberText(std::int64_t value) { return std::to_string(value); }

std::string savedNumberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void reportSavedValue(const std::string& line) {
    std::fprintf(stderr, "zorva: saved game: %s\n", line.c_str());
}

} // namespace zorva::utils
