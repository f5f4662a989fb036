#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace grelt {

// Reads a whole file of the resource file system; nullopt when it cannot be
// opened.
using ShaderFileReader = std::function<std::optional<std::string>(const std::string& path)>;

// The precision preamble every GLSL shader gets (120 characters).
extern const std::string_view kShaderPreamble;

// GLSL text for a GL back end: the preamble, then the source with its
// `#include "name"` lines replaced by the named files, names taken relative
// to the directory of path (empty path: no include is expanded). Expansion
// stops, leaving that line and every later one in the text, at a line whose
// quotes are missing or empty, a file that cannot be read, a path that would
// leave the data tree, an include cycle, or text growing beyond 16 MiB; the
// last two also set error, since the text would otherwise grow without end.
std::string preprocessShaderSource(std::string_view source, std::string_view path, const ShaderFileReader& readFile,
                                   std::string* error = nullptr);

}  // namespace grelt
