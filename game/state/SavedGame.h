#pragma once

// The player's saved game in the user defaults, for the game controller:
//
//   zorva::SavedGame saved;
//   auto state = saved.load();        // at start-up: the saved game, or none
//   if (saved.setAside()) log(saved.notice());
//   zorva::saveGame(*state);          // on save, resign-active and termination
//
// load reads the record under "orwe_a". A record that is there but cannot be
// used, because it cannot be read at all (no permission, too large, a folder
// in its place) or does not decode, is first moved aside under
// "orwe_a.unreadable" (or ".unreadable.N" when that already holds another
// one), so the next save of the new game never destroys it. A record that
// loads only once a value in it is changed (left out, read as new, held to
// its range or put right; see GameState::fromJson) is copied as it was under
// "orwe_a.before-repair" (".before-repair.N") first: once, however often the
// same record is loaded, and in place of the oldest copy when all sixteen
// places hold one. While that copy cannot be written (a full disk), the
// record is not replaced: every save of the key tries the copy again and
// fails, saying why, until one can keep it. When an unusable record cannot
// even be moved, this process never writes over it: its saves fail and say
// why.
//
// saveGame writes the record durably (a write cut short leaves the previous
// record) and, when a cloud-save queue is installed in the game services,
// queues the automatic cloud save once a main mission has been completed.
// It answers what became of the record: written is written, whatever fails
// after the write (the event log's line, the cloud copy; each told on its
// own line).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zorva {

class GameState;

inline constexpr const char* kSaveGameKey = "orwe_a";

// A record found at load that could not be used, and what became of it.
struct SetAsideSave {
    std::filesystem::path file;                   // where it was found
    std::string reason;                           // why it could not be used
    std::optional<std::filesystem::path> keptAt;  // where it lies now; none: left untouched where it was
};

// The saved game of one key as this process found it.
class SavedGame {
public:
    explicit SavedGame(std::string key = kSaveGameKey) : m_key(std::move(key)) {}

    // The state stored under the key, or none (nothing stored, or a record
    // that cannot be used, which is then set aside as described above).
    std::unique_ptr<GameState> load();

    // Set when the last load found a record it could not use: the game
    // tells the player where it was kept.
    const std::optional<SetAsideSave>& setAside() const { return m_setAside; }
    // One line about it for people; empty when nothing was set aside.
    std::string notice() const;

private:
    std::string m_key;
    std::optional<SetAsideSave> m_setAside;
};

// The state stored under the key, or none; see SavedGame::load.
std::unique_ptr<GameState> loadGameState(std::string_view key);
// Encodes the state and stores it under the key, replacing only that key.
// False when it could not be stored (the platform has said why).
bool saveGameState(GameState& state, std::string_view key);
// The key a refused record of `key` was (or would be) kept under first.
std::string unreadableKeyFor(std::string_view key);
// The key a record of `key` is kept under first, as it was, when loading
// it repaired it (".before-repair.N" when that already holds another).
std::string beforeRepairKeyFor(std::string_view key);

std::unique_ptr<GameState> loadGame();
// Whether the automatic cloud copy goes out when the local record could not
// be written: a save of progress sends it all the same (it may be the only
// copy of that progress then); a transaction's, taken back when its record
// is not written, sends it only with the record.
enum class CloudCopy { EvenWhenNotStored, OnlyWhenStored };
// True when the record was written.
bool saveGame(GameState& state, CloudCopy cloud = CloudCopy::EvenWhenNotStored);

} // namespace zorva
