#include "game/state/SavedGame.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <system_error>
#include <vector>

#include "engine/platform/Platform.h"
#include "game/app/EventLog.h"
#include "game/app/GameServices.h"
#include "game/database/SavedRepairs.h"
#include "game/state/CloudSaveWrapper.h"
#include "game/state/GameState.h"
#include "game/state/SaveGameCodec.h"

namespace zorva {
namespace {

// Enough places for a player whose records keep failing; once all hold a
// record, a new unusable one is left where it is instead.
constexpr int kAsideSlots = 16;

std::string asideKey(std::string_view key, int slot) {
    return slot == 0 ? unreadableKeyFor(key) : unreadableKeyFor(key) + "." + std::to_string(slot);
}

// Whether the record of `key` holds exactly these bytes.
bool holds(const std::string& key, const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::error_code ec;
    if (std::filesystem::file_size(file, ec) != bytes.size() || ec) return false;
    std::vector<std::uint8_t> held;
    return grelt::platform::loadBytes(key, held).state == grelt::platform::RecordState::Stored && held == bytes;
}

// A record the load repaired (a value left out, read as new, held to its
// range or put right) is written, as it was, to a place beside the save
// before the repaired game can be saved over it: what an older data set or
// an edit held stays at hand. A copy of the same bytes already there is
// kept once, not again: a game that keeps ending before its first save
// would otherwise fill every place with the same record. With every place
// taken, the oldest copy makes room, so that saving never stops for want
// of a place. False, with why, when the copy could not be written.
bool keepBeforeRepair(std::string_view key, const std::vector<std::uint8_t>& bytes, std::string& why) {
    const std::string base = beforeRepairKeyFor(key);
    std::optional<int> free;
    int oldest = 0;
    std::optional<std::filesystem::file_time_type> oldestTime;
    for (int slot = 0; slot < kAsideSlots; ++slot) {
        const std::string aside = slot == 0 ? base : base + "." + std::to_string(slot);
        const std::filesystem::path file = grelt::platform::recordFile(aside);
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
            if (!free) free = slot;
            continue;
        }
        if (holds(aside, file, bytes)) {
            std::fprintf(stderr, "zorva: saved game: the record as it was before these repairs is kept as %s\n",
                         file.string().c_str());
            return true;
        }
        const std::filesystem::file_time_type written = std::filesystem::last_write_time(file, ec);
        if (!ec && (!oldestTime || written < *oldestTime)) {
            oldest = slot;
            oldestTime = written;
        }
    }
    const int slot = free.value_or(oldest);
    const std::string aside = slot == 0 ? base : base + "." + std::to_string(slot);
    const std::filesystem::path file = grelt::platform::recordFile(aside);
    std::string reason;
    if (!grelt::platform::writeRecord(aside, bytes, &reason)) {
        why = "the record as it was before its repairs is not kept yet (" + file.string() +
              " could not be written): " + reason;
        return false;
    }
    std::fprintf(stderr, "zorva: saved game: the record as it was before these repairs is kept as %s%s\n",
                 file.string().c_str(), free ? "" : ", in place of the oldest copy");
    return true;
}

// The record is not replaced before its copy is kept: until a save finds
// the copy kept (the disk has room again, a place beside it was freed),
// every save of the key fails and says why.
void holdUntilKeptBeforeRepair(std::string_view key, const std::vector<std::uint8_t>& bytes) {
    std::string why;
    if (keepBeforeRepair(key, bytes, why)) return;
    std::fprintf(stderr, "zorva: saved game: %s; the game is not saved over it until it is\n", why.c_str());
    grelt::platform::holdRecordUntilKept(key, [key = std::string(key), bytes](std::string& reason) {
        return keepBeforeRepair(key, bytes, reason);
    });
}

// Moves the key's record to the first free place aside; the file it now
// lies in, or none with why in `reason`.
std::optional<std::filesystem::path> moveAside(std::string_view key, std::string& reason) {
    for (int slot = 0; slot < kAsideSlots; ++slot) {
        const std::string aside = asideKey(key, slot);
        const std::filesystem::path file = grelt::platform::recordFile(aside);
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
            continue;
        }
        if (!grelt::platform::moveRecord(key, aside, &reason)) {
            return std::nullopt;
        }
        return file;
    }
    reason = "every place to keep it aside is taken";
    return std::nullopt;
}

bool storeGameState(GameState& state, std::string_view key);
bool storeGame(GameState& state, std::vector<std::uint8_t>& bytes, bool& stored);
bool savedOutOfMemory(std::string_view key);

// A step after a save's write: memory running out in it costs the step
// alone, told in `line` (through the game flow, which may hold it a while).
template <class Step>
void afterTheWrite(const char* line, Step&& step) {
    try {
        step();
    } catch (const std::bad_alloc&) {
        tellOutOfMemory(line);
    }
}

} // namespace

std::string unreadableKeyFor(std::string_view key) {
    return std::string(key) + ".unreadable";
}

std::string beforeRepairKeyFor(std::string_view key) {
    return std::string(key) + ".before-repair";
}

std::unique_ptr<GameState> SavedGame::load() {
    m_setAside.reset();
    std::vector<std::uint8_t> bytes;
    const grelt::platform::RecordLoad found = grelt::platform::loadBytes(m_key, bytes);
    SetAsideSave aside;
    aside.file = found.file;
    switch (found.state) {
    case grelt::platform::RecordState::Absent:
        return nullptr;
    case grelt::platform::RecordState::Unreadable:
        aside.reason = found.reason;
        break;
    case grelt::platform::RecordState::Stored:
        // An empty record is no saved game, exactly like none.
        if (bytes.empty()) {
            return nullptr;
        }
        {
            const SavedRepairs repairs;
            if (std::unique_ptr<GameState> state = decodeGameState(bytes)) {
                if (repairs.lines() != 0) holdUntilKeptBeforeRepair(m_key, bytes);
                return state;
            }
        }
        aside.reason = "not a saved game this version reads";
        break;
    }
    std::string why;
    aside.keptAt = moveAside(m_key, why);
    if (!aside.keptAt) {
        grelt::platform::keepRecordUntouched(
            m_key, "the saved game there could not be read at start-up nor kept aside (" + why + "); it is left as it is");
    }
    m_setAside = std::move(aside);
    return nullptr;
}

std::string SavedGame::notice() const {
    if (!m_setAside) {
        return {};
    }
    std::string line = "The saved game " + m_setAside->file.string() + " could not be read (" + m_setAside->reason + ")";
    if (m_setAside->keptAt) {
        return line + "; it was kept aside as " + m_setAside->keptAt->string() + " and a new game begins";
    }
    return line + " and could not be kept aside; it is left as it is, and this run's progress is not saved";
}

std::unique_ptr<GameState> loadGameState(std::string_view key) { return SavedGame(std::string(key)).load(); }

namespace {

// A save that runs out of memory (making the record or writing it) fails
// as a refused one does: the record on disk stays as it was.
bool savedOutOfMemory(std::string_view key) {
    tellOutOfMemory("the game is not saved: out of memory; the save before it is kept");
    try {
        grelt::platform::noteRefusedSave(key, "out of memory");
        if (EventLog* log = services().eventLog) log->write("save", "failed");
    } catch (const std::bad_alloc&) {
    }
    return false;
}

} // namespace

bool saveGameState(GameState& state, std::string_view key) {
    try {
        return storeGameState(state, key);
    } catch (const std::bad_alloc&) {
        return savedOutOfMemory(key);
    }
}

namespace {

bool storeGameState(GameState& state, std::string_view key) {
    std::string refusal;
    const std::vector<std::uint8_t> bytes = encodeGameState(state, &refusal);
    // An empty record would read as "no saved game".
    if (bytes.empty()) {
        grelt::platform::noteRefusedSave(key, refusal);
        return false;
    }
    return grelt::platform::saveBytes(key, bytes);
}

} // namespace

std::unique_ptr<GameState> loadGame() {
    std::unique_ptr<GameState> state = loadGameState(kSaveGameKey);
    if (!state) {
        state = std::make_unique<GameState>();
        state->initNewGame();
    }
    return state;
}

bool saveGame(GameState& state, CloudCopy cloud) {
    bool stored = false;
    std::vector<std::uint8_t> bytes;
    try {
        if (!storeGame(state, bytes, stored)) return false;
    } catch (const std::bad_alloc&) {
        return savedOutOfMemory(kSaveGameKey);
    }
    // The record is what the write made it: what follows (the log's line,
    // the cloud copy) is told on its own when it fails, and changes nothing
    // of it.
    afterTheWrite("the event log misses this save's line: out of memory", [&] {
        if (EventLog* log = services().eventLog) log->write("save", stored ? kSaveGameKey : "failed");
    });
    // The cloud copy goes out even when the local one failed: it may be the
    // only copy of this progress then. Nothing goes to the cloud before the
    // first main mission is completed; the record just written holds the
    // state's own save meta, so the state answers that without decoding it.
    afterTheWrite("this save's automatic cloud copy is not queued: out of memory", [&] {
        CloudSaveWrapper* copies = services().cloudSaves;
        if (copies == nullptr || !(stored || cloud == CloudCopy::EvenWhenNotStored)) return;
        if (!state.m_saveMeta.lastMissionId.empty()) copies->save(CloudSaveWrapper::autoSaveKey(), bytes);
    });
    return stored;
}

namespace {

// The record made and handed to the user defaults: false when the game
// refused to write it (the refusal is noted and logged), else `stored` says
// whether it was stored.
bool storeGame(GameState& state, std::vector<std::uint8_t>& bytes, bool& stored) {
    std::string refusal;
    bytes = encodeGameState(state, &refusal);
    if (bytes.empty()) {
        // A save refused is a save that failed, for the run's status and
        // whoever reads the log.
        grelt::platform::noteRefusedSave(kSaveGameKey, refusal);
        if (EventLog* log = services().eventLog) log->write("save", "failed");
        return false;
    }
    stored = grelt::platform::saveBytes(kSaveGameKey, bytes);
    return true;
}

} // namespace

} // namespace zorva
