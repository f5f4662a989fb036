#pragma once

namespace grelt::utils {

// Case-sensitive; false when either is null; true for an empty suffix.
bool endsWith(const char* text, const char* suffix);

} // namespace grelt::utils
