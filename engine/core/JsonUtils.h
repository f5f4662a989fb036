#pragma once

#include <json/value.h>
#include <string>
#include <string_view>

// Reading and writing JSON. Readers never throw: every failure is the null
// value. Reading through the resource file system lives with the resource
// layer (engine/resources/JsonFileReader.h), which adds fromFile and
// fromSource to this namespace.
namespace grelt::JsonUtils {

// Null for empty text or text that does not parse. Comments are allowed.
Json::Value fromString(std::string_view text);

// The value written with two blanks of indentation.
std::string toString(const Json::Value& value);

} // namespace grelt::JsonUtils
