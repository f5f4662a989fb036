#pragma once

// The type names of the game's generic components in entity files.
namespace zorva::component_types {

inline constexpr const char* kScript = "script";
inline constexpr const char* kData = "data";
inline constexpr const char* kNativeCode = "native_code";

} // namespace zorva::component_types
