#pragma once

namespace zorva {

// Whether a level shows its high-quality extras (debris, obstacle scrapes):
// the installed game state's setting, or without one the device class's
// (none on the low-end models). Main thread only.
bool isHighQualityGraphics();

} // namespace zorva
