#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/core/Id.h"
#include "game/database/ISerializable.h"

// The JSON forms every saved record shares. An Id is the decimal text of its
// 32-bit hash; a set is an array whose order means nothing, written sorted
// (by hash for Ids) so that the same state always writes the same document;
// a list is an array in list order. The readers empty the collection first,
// so a missing key leaves it empty; a key whose value is not an array, or an
// element that cannot be read as asked, throws (see ISerializable).
namespace zorva::utils {

// Text that holds no decimal number gives the Id of raw value 0 (not the
// empty Id); a number is read through its text form.
grelt::Id readId(const Json::Value& value);

void readIdSet(const Json::Value& object, const char* key, std::unordered_set<grelt::Id>& out);
void readIntSet(const Json::Value& object, const char* key, std::unordered_set<std::int32_t>& out);
void readIntList(const Json::Value& object, const char* key, std::vector<std::int32_t>& out);

void writeIdSet(Json::Value& object, const char* key, const std::unordered_set<grelt::Id>& ids);
void writeIntSet(Json::Value& object, const char* key, const std::unordered_set<std::int32_t>& values);
void writeInt64Set(Json::Value& object, const char* key, const std::unordered_set<std::int64_t>& values);
void writeIntList(Json::Value& object, const char* key, const std::vector<std::int32_t>& values);
void writeId(Json::Value& object, const char* key, grelt::Id id);

// Plain fields, read only when their key is present.
void readField(const Json::Value& object, const char* key, bool& out);
void readField(const Json::Value& object, const char* key, std::int32_t& out);
void readField(const Json::Value& object, const char* key, std::int64_t& out);
void readField(const Json::Value& object, const char* key, float& out);
void readField(const Json::Value& object, const char* key, grelt::Id& out);

} // namespace zorva::utils
