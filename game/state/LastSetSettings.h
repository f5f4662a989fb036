#pragma once

#include <cstdint>
#include <optional>

#include <glm/vec3.hpp>

#include "engine/core/Id.h"

namespace zorva {

// The settings the player chose last in this run, kept outside every game
// state so that they survive a reset of the game: each settings setter of
// GameState (and reading a saved game) stores its value here, and a new game
// prefers these over the defaults. Absent until first set. The game's root
// keeps the one of the run (services().lastSetSettings); without it nothing
// is remembered.
struct LastSetSettings {
    std::optional<grelt::Id> language;
    std::optional<std::int32_t> musicVolume;
    std::optional<std::int32_t> soundVolume;
    std::optional<bool> sendNotifications;
    std::optional<float> sensitivity;
    std::optional<float> hudOpacity;
    std::optional<bool> invertVertical;
    std::optional<bool> tiltControls;
    std::optional<glm::vec3> tiltCalibration;
};

} // namespace zorva
