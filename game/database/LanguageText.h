#pragma once

#include <cstdint>
#include <string>

namespace zorva {

// The GUI language table's text for a key, given as the hash of its text
// (an Id made from the key text is the same hash). "<TRANSLATE!>" when the
// table lacks the key or the GUI is not up.
std::string translate(std::uint32_t keyHash);

} // namespace zorva
