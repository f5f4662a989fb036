#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "game/state/SaveMeta.h"

// The saved-game record: the game-state document, written compactly,
// deflated with zlib and enciphered with XXTEA, behind an 88-byte header
// (all integers little-endian):
//
//   0   16  "_ZORVA_SAVEGAME_"
//   16  64  zero bytes
//   80   4  format version, 1 (written, never read)
//   84   4  payload length n
//   88   n  payload
//
// Records written before the header existed are the enciphered JSON text
// alone and are still read. The same bytes go to the user defaults and to
// the cloud store.
namespace zorva {

class GameState;

namespace savegame {
inline constexpr char kMagic[] = "_ZORVA_SAVEGAME_";
inline constexpr std::size_t kMagicBytes = 16;
inline constexpr std::size_t kHeaderBytes = 88;
inline constexpr std::uint32_t kFormatVersion = 1;
// No saved document comes near this; a record that inflates further is
// refused rather than allowed to take the memory. The writer holds the
// document and its record to the same limit, so that whatever the game
// saves it reads back (the user defaults take records up to this size too).
inline constexpr std::size_t kMaxDocumentBytes = 16 * 1024 * 1024;
} // namespace savegame

// The key of the saved-game cipher: a build setting (ZORVA_SAVE_KEY). It is
// obfuscation for the record, no secret worth guarding, but it is never
// written to a log all the same.
const std::string& saveGameKey();

// The record of the state (its save time is stamped first); empty when the
// document could not be compressed or enciphered, or would not be read back:
// a number in it that is infinite or none, or a document or record past
// kMaxDocumentBytes (one line on standard error says which, and so does
// `refusal` when given; the caller then keeps the save it had).
std::vector<std::uint8_t> encodeGameState(GameState& state, std::string* refusal = nullptr);
// Whether the state can be saved now with `room` bytes to spare in its
// document: no number in it that is infinite or none, and its document at
// least that much below kMaxDocumentBytes. A transaction asks before it
// changes anything (one line on standard error says why not).
bool canSaveGameState(GameState& state, std::size_t room);
// The record of a document as it stands (tools and tests that edit a save),
// refused alike.
std::vector<std::uint8_t> encodeSaveDocument(const Json::Value& document, std::string* refusal = nullptr);
// The document a record holds, or null for empty, damaged or foreign bytes
// and for text that is not JSON. A value the JSON reader refuses (a number
// out of range, "NaN", a string it cannot decode, nesting past its depth)
// reads as null, a member whose name it cannot decode is left out, and of a
// name written twice in one object the last value is read: each told as a
// saved loss (game/database/SavedRepairs.h), so that the rest of the record
// is read and the record as it was is kept.
Json::Value decodeSaveDocument(const std::vector<std::uint8_t>& bytes);
// A state read from the record, or none when the record is refused.
std::unique_ptr<GameState> decodeGameState(const std::vector<std::uint8_t>& bytes);
// The document's text as the record holds it (compact JSON).
std::string compactText(const Json::Value& document);
// The record's save meta, read without building a game state.
std::unique_ptr<SaveMeta> readSaveMeta(const std::vector<std::uint8_t>& bytes);

} // namespace zorva
