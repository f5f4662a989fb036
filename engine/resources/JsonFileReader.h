#pragma once

#include "engine/core/JsonUtils.h"
#include "engine/resources/ResourceDataSource.h"
#include "engine/resources/ResourceFileSystem.h"

#include <cstddef>
#include <json/value.h>
#include <string>
#include <string_view>

// JSON read through a resource file system. Like the text readers in
// engine/core/JsonUtils.h, every failure of the file is the null value;
// memory running out, which says nothing of the file, throws std::bad_alloc.
namespace grelt::JsonUtils {

// The largest JSON file read (configurations, packages, descriptions): far
// above any the game ships, and small enough that a damaged or hostile file
// cannot take seconds and gigabytes to parse. Larger files are refused
// unread.
inline constexpr std::size_t kMaxFileBytes = std::size_t{32} << 20;

// Opens the path with the file system, parses it and closes it again. When
// the file exists but is refused and `why` is given, *why says what was
// wrong, naming the file ("data/configs/x.json is not JSON: line 2, ...",
// "... is 40000000 bytes, above the 33554432 a JSON file may have"). A file
// that cannot be opened leaves *why empty: whether that matters is the
// caller's to say.
Json::Value fromFile(ResourceFileSystem& fileSystem, std::string_view path, std::string* why = nullptr);

// The whole text of the file, refused unread above kMaxFileBytes: false
// then, with *why as fromFile's; false with *why empty when the file cannot
// be opened.
bool readFileText(ResourceFileSystem& fileSystem, std::string_view path, std::string& text, std::string* why);

// Reads through the file system of the installed resource manager
// (ResourceManager::install); null when none is installed.
Json::Value fromFile(std::string_view path);

// Parses the source's bytes from its current position; *why as fromFile's,
// without the file's name.
Json::Value fromSource(ResourceDataSource& source, std::string* why = nullptr);

} // namespace grelt::JsonUtils
