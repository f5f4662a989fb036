#pragma once

#include <string>

namespace zorva {

class GameState;

// The player's saved game under a storage key: the game state's JSON
// document in a file of the profile folder ("<key>.json"). Reading and
// writing go through these two alone, so the stored form changes in one
// place.

// True when a stored game was read and accepted into `state`; a missing,
// unreadable or refused document leaves `state` as it was.
bool loadSavedGame(const std::string& key, GameState& state);
// Written whole to a temporary file and then renamed over the old one, so an
// interrupted save never leaves a half-written game. False when it could not
// be written; the previous save then stays.
bool storeSavedGame(const std::string& key, GameState& state);

} // namespace zorva
