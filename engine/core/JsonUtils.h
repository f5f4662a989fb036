#pragma once

#include <json/value.h>
#include <string>
#include <string_view>

// Reading and writing JSON. Every failure of the text is the null value;
// memory running out, which says nothing of the text, throws
// std::bad_alloc. Reading through the resource file system lives with the
// resource layer (engine/resources/JsonFileReader.h), which adds fromFile
// and fromSource to this namespace.
namespace grelt::JsonUtils {

// Null for empty text or text that does not parse. Comments are allowed.
Json::Value fromString(std::string_view text);
// The same; when the text does not parse and `why` is given, *why is the
// reader's first complaint on one line ("line 3, column 7: ...").
Json::Value fromString(std::string_view text, std::string* why);
// The same, refusing also an object that names a member more than once (of
// whose values the reader keeps only the last).
Json::Value fromStringWithUniqueNames(std::string_view text, std::string* why = nullptr);

// The value written with two blanks of indentation. Strings are written as
// their bytes (only quotes, backslashes and control characters escaped), so
// text that is not valid UTF-8 reads back exactly as it was: two keys that
// differ only in such bytes stay two keys.
std::string toString(const Json::Value& value);

} // namespace grelt::JsonUtils
