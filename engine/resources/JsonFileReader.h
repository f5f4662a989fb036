#pragma once

#include "engine/core/JsonUtils.h"
#include "engine/resources/ResourceDataSource.h"
#include "engine/resources/ResourceFileSystem.h"

#include <json/value.h>
#include <string_view>

// JSON read through a resource file system. Like the text readers in
// engine/core/JsonUtils.h, every failure is the null value; nothing throws.
namespace grelt::JsonUtils {

// Opens the path with the file system, parses it and closes it again.
Json::Value fromFile(ResourceFileSystem& fileSystem, std::string_view path);

// Reads through the file system of the installed resource manager
// (ResourceManager::install); null when none is installed.
Json::Value fromFile(std::string_view path);

// Parses the source's bytes from its current position.
Json::Value fromSource(ResourceDataSource& source);

} // namespace grelt::JsonUtils
