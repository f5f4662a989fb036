#pragma once

// The player's saved game in the user defaults, for the game controller:
//
//   auto state = zorva::loadGame();   // at start-up: the saved game, or a new one
//   zorva::saveGame(*state);          // on save, resign-active and termination
//
// loadGame reads the record under "orwe_a"; when none is stored, or it
// cannot be read, it starts a new game (the game database must be loaded).
// A record that cannot be read is first copied aside under
// "orwe_a.unreadable" (or ".unreadable.N" when that already holds another
// one), so the next save of the new game never destroys it.
//
// saveGame writes the record durably (a write cut short leaves the previous
// record) and, when a cloud-save queue is installed in the game services,
// queues the automatic cloud save once a main mission has been completed.

#include <memory>
#include <string>
#include <string_view>

namespace zorva {

class GameState;

inline constexpr const char* kSaveGameKey = "orwe_a";

// The state stored under the key, or none (nothing stored, or refused).
// A refused record is kept aside as described above; keptAsideKey, when
// given, then receives the key it was kept under (empty otherwise).
std::unique_ptr<GameState> loadGameState(std::string_view key, std::string* keptAsideKey = nullptr);
// Encodes the state and stores it under the key, replacing only that key.
void saveGameState(GameState& state, std::string_view key);
// The key a refused record of `key` was (or would be) kept under first.
std::string unreadableKeyFor(std::string_view key);

std::unique_ptr<GameState> loadGame();
void saveGame(GameState& state);

} // namespace zorva
