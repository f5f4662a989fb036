#include "game/state/SavedGame.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <gtest/gtest.h>
#include <json/value.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

#include "engine/core/TimeManager.h"
#include "engine/platform/Platform.h"
#include "game/app/EventLog.h"
#include "game/state/CloudSaveWrapper.h"
#include "game/state/SaveGameCodec.h"
#include "game/state/Xxtea.h"
#include "os/CloudStore.h"
#include "os/Profile.h"
#include "os/UserDefaults.h"
#include "tests/game/state/StateFixture.h"
#include "tests/support/SmallDisk.h"

namespace zorva {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The profile data loaded, and the user defaults in a fresh folder.
class SavedGameTest : public testing::StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        loadData();
        std::string pattern = (fs::temp_directory_path() / "zorva-saved-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        previousProfile_ = os::profileFolder();
        os::setProfileFolder(root_);
    }
    void TearDown() override {
        os::setProfileFolder(previousProfile_);
        fs::remove_all(root_);
        StateFixture::TearDown();
    }

    std::int64_t money(const GameState& state) const { return state.getCurrency(CurrencyKind::SOFT).amount; }

    // Runs `body` in a child process and returns its wait status.
    template <class F>
    int inChild(F body) {
        const pid_t child = ::fork();
        if (child == 0) {
            body();
            ::_exit(0);
        }
        int status = -1;
        ::waitpid(child, &status, 0);
        return status;
    }

    fs::path root_;
    fs::path previousProfile_;
};

TEST_F(SavedGameTest, SavedInOneProcessLoadedInAnother) {
    const int status = inChild([this] {
        GameState& state = newGame();
        state.addCurrency(MakeCurrency(4321, CurrencyKind::SOFT));
        saveGame(state);
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto loaded = loadGameState(kSaveGameKey);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(money(*loaded), money(newGame()) + 4321);
}

TEST_F(SavedGameTest, NothingStoredGivesANewGame) {
    EXPECT_EQ(loadGameState(kSaveGameKey), nullptr);
    const auto state = loadGame();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(money(*state), money(newGame()));
    SavedGame saved;
    EXPECT_EQ(saved.load(), nullptr);
    EXPECT_FALSE(saved.setAside()) << "nothing to keep aside";
    EXPECT_EQ(saved.notice(), "");
}

// The writer dies (its file size limit raises SIGXFSZ) after writing
// `offset` bytes of the new record, for offsets across the header, the
// payload and its end: the previous save always loads.
// A state the reader would refuse (here an energy that is no finite number)
// is never written: the save fails with a line and the previous one stays,
// read at the next start as it was.
TEST_F(SavedGameTest, AStateTheReaderWouldRefuseIsNotWrittenOverThePreviousSave) {
    GameState& previous = newGame();
    previous.addCurrency(MakeCurrency(1000, CurrencyKind::SOFT));
    ASSERT_TRUE(saveGame(previous));
    Bytes before;
    grelt::platform::loadBytes(kSaveGameKey, before);

    GameState& next = newGame();
    next.addCurrency(MakeCurrency(5, CurrencyKind::SOFT));
    next.m_currentEnergy = std::numeric_limits<float>::quiet_NaN();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(saveGame(next));
    EXPECT_FALSE(saveGameState(next, kSaveGameKey));
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("m_currentEnergy is not a finite number"), std::string::npos) << printed;
    Bytes after;
    grelt::platform::loadBytes(kSaveGameKey, after);
    EXPECT_EQ(after, before);
    const auto loaded = loadGameState(kSaveGameKey);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(money(*loaded), money(newGame()) + 1000);
}

// A refused save is a failed save to all who ask: the event log says
// "save failed", and the platform's last save failed, naming the record and
// what was refused, so that the run's status and the player hear of it. The
// next save that works clears it.
TEST_F(SavedGameTest, ARefusedSaveIsTheLastSaveFailedAndTheLogSaysSo) {
    std::ostringstream text;
    EventLog log(text);
    services_.eventLog = &log;
    GameState& state = newGame();
    state.m_currentEnergy = std::numeric_limits<float>::infinity();
    const std::uint64_t tried = grelt::platform::savesTried();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(saveGame(state));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(grelt::platform::savesTried(), tried + 1);
    const std::optional<std::string> failure = grelt::platform::lastSaveFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, grelt::platform::recordFile(kSaveGameKey).string() + ": m_currentEnergy is not a finite number");

    state.m_currentEnergy = 10.0f;
    EXPECT_TRUE(saveGame(state));
    EXPECT_FALSE(grelt::platform::lastSaveFailure());
    services_.eventLog = nullptr;
    std::vector<std::string> saves;
    std::istringstream in(text.str());
    for (std::string line; std::getline(in, line);) saves.push_back(line.substr(line.find(" save ") + 1));
    EXPECT_EQ(saves, (std::vector<std::string>{"save failed", std::string("save ") + kSaveGameKey}));
}

TEST_F(SavedGameTest, WriterKilledAtAnyOffsetLeavesThePreviousSave) {
    GameState& previous = newGame();
    previous.addCurrency(MakeCurrency(1000, CurrencyKind::SOFT));
    saveGame(previous);
    const std::int64_t previousMoney = money(previous);

    GameState& next = newGame();
    next.addCurrency(MakeCurrency(999999, CurrencyKind::SOFT));
    // The record carries its save time as text, so the writer's record can
    // be a few bytes shorter than this one (compressed, then padded to whole
    // words); the last offsets stay clear of that.
    const std::size_t size = encodeGameState(next).size();
    for (std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{16}, std::size_t{80}, std::size_t{87},
                               std::size_t{88}, std::size_t{89}, size / 3, size / 2, size - 20, size - 16}) {
        const int status = inChild([&] {
            rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            rlimit limit{offset, offset};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_DFL);
            saveGame(next);
            ::_exit(3);
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << "offset " << offset << ": the writer was expected to die";
        const auto loaded = loadGameState(kSaveGameKey);
        ASSERT_NE(loaded, nullptr) << "offset " << offset;
        EXPECT_EQ(money(*loaded), previousMoney) << "offset " << offset;
    }
}

// A record that loads only once something in it is left out is kept, as it
// was, beside the save before the repaired game is saved over it; the next
// start, which repairs nothing, keeps nothing more. A value only held to its
// range loses nothing and keeps no copy.
// Any value the load changes, a volume held to its range as much as a list
// left out, leaves the record as it was beside the save before the repaired
// game is saved over it; the copy stays when the repaired game is saved and
// read again without a line.
TEST_F(SavedGameTest, TheRecordAsItWasBeforeAnyRepairIsKeptBesideTheSave) {
    const auto stored = [](const std::string& key) {
        Bytes bytes;
        return grelt::platform::loadBytes(key, bytes).state == grelt::platform::RecordState::Stored ? bytes : Bytes{};
    };
    GameState& played = newGame();
    played.addCurrency(MakeCurrency(777, CurrencyKind::SOFT));
    Json::Value document = played.toJson();
    document["m_soundVolume"] = 250;
    const Bytes clampedOnly = encodeSaveDocument(document);
    ASSERT_TRUE(grelt::platform::saveBytes(kSaveGameKey, clampedOnly));
    ::testing::internal::CaptureStderr();
    const auto clamped = loadGameState(kSaveGameKey);
    const std::string clampSaid = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(clamped, nullptr);
    EXPECT_EQ(clamped->getSoundVolume(), 100);
    EXPECT_NE(clampSaid.find("m_soundVolume 250 is above 100; 100 is kept"), std::string::npos) << clampSaid;
    EXPECT_EQ(stored(beforeRepairKeyFor(kSaveGameKey)), clampedOnly) << "a clamp leaves the copy";

    document["m_playerInventory"]["m_newUniqueItems"] = 5;
    const Bytes damaged = encodeSaveDocument(document);
    ASSERT_TRUE(grelt::platform::saveBytes(kSaveGameKey, damaged));
    ::testing::internal::CaptureStderr();
    const auto loaded = loadGameState(kSaveGameKey);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(money(*loaded), money(newGame()) + 777) << "the rest of the save is read";
    const fs::path kept = grelt::platform::recordFile(beforeRepairKeyFor(kSaveGameKey) + ".1");
    EXPECT_NE(printed.find("is kept as " + kept.string()), std::string::npos) << printed;
    EXPECT_EQ(stored(beforeRepairKeyFor(kSaveGameKey) + ".1"), damaged);

    ASSERT_TRUE(saveGame(*loaded));
    ::testing::internal::CaptureStderr();
    EXPECT_NE(loadGameState(kSaveGameKey), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(stored(beforeRepairKeyFor(kSaveGameKey)), clampedOnly) << "the copies stay";
    EXPECT_EQ(stored(beforeRepairKeyFor(kSaveGameKey) + ".1"), damaged);
    EXPECT_TRUE(stored(beforeRepairKeyFor(kSaveGameKey) + ".2").empty());
}

TEST_F(SavedGameTest, UnreadableRecordIsKeptAsideNotOverwritten) {
    const Bytes garbage{'n', 'o', 't', ' ', 'a', ' ', 's', 'a', 'v', 'e', 1, 2, 3};
    grelt::platform::saveBytes(kSaveGameKey, garbage);
    SavedGame saved;
    EXPECT_EQ(saved.load(), nullptr);
    ASSERT_TRUE(saved.setAside());
    EXPECT_EQ(saved.setAside()->file, grelt::platform::recordFile(kSaveGameKey));
    EXPECT_EQ(saved.setAside()->keptAt, grelt::platform::recordFile(unreadableKeyFor(kSaveGameKey)));
    ASSERT_TRUE(saveGame(newGame()));

    Bytes aside;
    grelt::platform::loadBytes(unreadableKeyFor(kSaveGameKey), aside);
    EXPECT_EQ(aside, garbage);
    EXPECT_NE(loadGameState(kSaveGameKey), nullptr) << "the new game was saved";

    // A second, different unreadable record takes the next place.
    const Bytes other{'a', 'n', 'o', 't', 'h', 'e', 'r'};
    grelt::platform::saveBytes(kSaveGameKey, other);
    EXPECT_EQ(loadGameState(kSaveGameKey), nullptr);
    Bytes second;
    grelt::platform::loadBytes(unreadableKeyFor(kSaveGameKey) + ".1", second);
    EXPECT_EQ(second, other);
    grelt::platform::loadBytes(unreadableKeyFor(kSaveGameKey), aside);
    EXPECT_EQ(aside, garbage);
}

// Not readable at all (here a folder where the record should be): kept
// aside whole, and the game can tell the player where.
TEST_F(SavedGameTest, ARecordThatCannotBeReadIsMovedAsideAndSaysWhere) {
    const fs::path record = grelt::platform::recordFile(kSaveGameKey);
    fs::create_directories(record);
    std::ofstream(record / "keep.txt") << "the player's";
    SavedGame saved;
    EXPECT_EQ(saved.load(), nullptr);
    ASSERT_TRUE(saved.setAside());
    const fs::path aside = grelt::platform::recordFile(unreadableKeyFor(kSaveGameKey));
    EXPECT_EQ(saved.setAside()->keptAt, aside);
    EXPECT_TRUE(fs::exists(aside / "keep.txt"));
    const std::string notice = saved.notice();
    EXPECT_NE(notice.find(record.string()), std::string::npos) << notice;
    EXPECT_NE(notice.find(aside.string()), std::string::npos) << notice;
    EXPECT_EQ(notice.find('\n'), std::string::npos);
    EXPECT_TRUE(saveGame(newGame()));
}

// The record of a played game (777 more than a new one) with a part the
// load leaves out (a count that is no number), and `padding` bytes of
// digits under a key the game does not read, which the repaired record no
// longer holds: the record as it was is larger than the repaired one.
Bytes damagedRecord(GameState& played, std::size_t padding) {
    played.addCurrency(MakeCurrency(777, CurrencyKind::SOFT));
    Json::Value document = played.toJson();
    document["m_playerInventory"]["m_newUniqueItems"] = 5;
    std::mt19937 random(7);
    std::string digits;
    for (std::size_t i = 0; i < padding; ++i) digits += static_cast<char>('0' + random() % 10);
    document["m_notesOfAnOlderVersion"] = digits;
    return encodeSaveDocument(document);
}

// The before-repair places that hold exactly these bytes.
int placesHolding(const Bytes& bytes) {
    int count = 0;
    for (int slot = 0; slot < 16; ++slot) {
        Bytes held;
        const std::string key = beforeRepairKeyFor(kSaveGameKey) + (slot == 0 ? "" : "." + std::to_string(slot));
        if (grelt::platform::loadBytes(key, held).state == grelt::platform::RecordState::Stored && held == bytes) ++count;
    }
    return count;
}

// A damaged record is stored: it loads repaired, but while the copy of it as
// it was cannot be written, no save replaces it, and each one fails saying
// `why`; once `makeRoom` has made room, the next save keeps the copy first
// and then saves. What went wrong, or nothing; the plain form lets a child
// process run it too.
std::string heldUntilTheCopyIsKept(const Bytes& damaged, const std::string& why, const std::function<void()>& makeRoom) {
    std::string problems;
    const auto expect = [&problems](bool holds, const std::string& what) {
        if (!holds) problems += what + "\n";
    };
    SavedGame saved;
    const std::unique_ptr<GameState> state = saved.load();
    if (state == nullptr) return "the damaged record did not load";
    const std::int64_t money = state->getCurrency(CurrencyKind::SOFT).amount;
    expect(!saved.setAside(), "the record was set aside");
    for (int save = 0; save < 2; ++save) {
        expect(!saveGame(*state), "a save replaced the record before its copy was kept");
        const std::optional<std::string> failure = grelt::platform::lastSaveFailure();
        expect(failure && failure->find(why) != std::string::npos,
               "the failed save says \"" + failure.value_or("nothing") + "\", not why: " + why);
        Bytes stored;
        grelt::platform::loadBytes(kSaveGameKey, stored);
        expect(stored == damaged, "the record is not the one stored");
    }
    expect(placesHolding(damaged) == 0, "a copy was kept where none could be");
    makeRoom();
    expect(saveGame(*state), "the save after room was made failed: " +
                                 grelt::platform::lastSaveFailure().value_or("(no failure told)"));
    expect(!grelt::platform::lastSaveFailure(), "the last save is still told as failed");
    expect(placesHolding(damaged) == 1, "the record as it was is not kept once, beside the save");
    Bytes stored;
    grelt::platform::loadBytes(kSaveGameKey, stored);
    expect(stored != damaged, "the repaired game was not saved");
    const std::unique_ptr<GameState> again = loadGameState(kSaveGameKey);
    expect(again != nullptr && again->getCurrency(CurrencyKind::SOFT).amount == money, "the saved game lost its money");
    return problems;
}

// A game that keeps ending before its first save (killed, or crashing, at
// every start) on a record that needs a repair keeps one copy of it, not
// one per start: seventeen starts, each its own process ended before it
// saved, leave one copy and fifteen places free, and the next start saves.
TEST_F(SavedGameTest, StartsThatNeverSaveKeepOneCopyAndTheNextStartSaves) {
    const Bytes damaged = damagedRecord(newGame(), 0);
    ASSERT_TRUE(grelt::platform::saveBytes(kSaveGameKey, damaged));
    ::testing::internal::CaptureStderr();
    for (int start = 0; start < 17; ++start) {
        const int status = inChild([] {
            SavedGame saved;
            const bool loaded = saved.load() != nullptr;
            // Ended before anything is saved, as a killed process is.
            ::_exit(loaded ? 0 : 1);
        });
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "start " << start;
    }
    SavedGame saved;
    const std::unique_ptr<GameState> state = saved.load();
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(placesHolding(damaged), 1);
    for (int slot = 1; slot < 16; ++slot) {
        EXPECT_FALSE(fs::exists(grelt::platform::recordFile(beforeRepairKeyFor(kSaveGameKey) + "." + std::to_string(slot))))
            << slot;
    }
    EXPECT_TRUE(saveGame(*state)) << grelt::platform::lastSaveFailure().value_or("");
    Bytes stored;
    grelt::platform::loadBytes(kSaveGameKey, stored);
    EXPECT_NE(stored, damaged) << "the repaired game is saved";
}

// A write that fails (here the file-size limit, between the repaired
// record's size and the damaged one's): the copy cannot be written, so the
// record is not replaced, and the failure is told as every failed save is,
// the event log included.
TEST_F(SavedGameTest, TheRecordIsNotReplacedWhileItsCopyCannotBeWritten) {
    std::ostringstream text;
    EventLog log(text);
    services_.eventLog = &log;
    const Bytes damaged = damagedRecord(newGame(), 200'000);
    ASSERT_GT(damaged.size(), 60'000u);
    ASSERT_TRUE(grelt::platform::saveBytes(kSaveGameKey, damaged));
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    const auto restore = [&] {
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previousHandler);
    };
    rlimit limited = before;
    limited.rlim_cur = 30'000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    ::testing::internal::CaptureStderr();
    const std::string problems = heldUntilTheCopyIsKept(damaged, "File too large", restore);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    restore();
    EXPECT_EQ(problems, "") << printed;
    EXPECT_NE(printed.find("the game is not saved over it until it is"), std::string::npos) << printed;
    services_.eventLog = nullptr;
    std::vector<std::string> saves;
    std::istringstream in(text.str());
    for (std::string line; std::getline(in, line);) {
        if (line.find(" save ") != std::string::npos) saves.push_back(line.substr(line.find(" save ") + 1));
    }
    EXPECT_EQ(saves, (std::vector<std::string>{"save failed", "save failed", std::string("save ") + kSaveGameKey}));
}

// Every place beside the save taken: the oldest copy makes room, so that
// saving never stops for want of a place; the other copies stay.
TEST_F(SavedGameTest, WithEveryPlaceForItsCopyTakenTheOldestCopyMakesRoom) {
    const Bytes damaged = damagedRecord(newGame(), 0);
    ASSERT_TRUE(grelt::platform::saveBytes(kSaveGameKey, damaged));
    const auto place = [](int slot) {
        return beforeRepairKeyFor(kSaveGameKey) + (slot == 0 ? "" : "." + std::to_string(slot));
    };
    const auto copy = [](int slot) { return Bytes{'o', 'l', 'd', static_cast<std::uint8_t>('a' + slot)}; };
    const fs::file_time_type now = fs::file_time_type::clock::now();
    for (int slot = 0; slot < 16; ++slot) {
        ASSERT_TRUE(grelt::platform::saveBytes(place(slot), copy(slot)));
        // Kept an hour apart, the ninth first.
        const int age = slot == 9 ? 100 : slot;
        fs::last_write_time(grelt::platform::recordFile(place(slot)), now - std::chrono::hours(age));
    }
    ::testing::internal::CaptureStderr();
    SavedGame saved;
    const std::unique_ptr<GameState> state = saved.load();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(state, nullptr);
    EXPECT_NE(printed.find("in place of the oldest copy"), std::string::npos) << printed;
    EXPECT_TRUE(saveGame(*state)) << grelt::platform::lastSaveFailure().value_or("");
    for (int slot = 0; slot < 16; ++slot) {
        Bytes held;
        grelt::platform::loadBytes(place(slot), held);
        EXPECT_EQ(held, slot == 9 ? damaged : copy(slot)) << slot;
    }
}

// A disk that is full for real: a 64 KiB memory file system, mounted in a
// child process's own mount namespace (as root; skipped where that cannot
// be done), filled until the damaged record's copy no longer fits but the
// repaired record does; room is made by removing the filler.
TEST_F(SavedGameTest, TheRecordIsNotReplacedWhileTheDiskIsFull) {
    const Bytes damaged = damagedRecord(newGame(), 40'000);
    ASSERT_GT(damaged.size(), 13'000u);
    ASSERT_LT(damaged.size(), 24'000u);
    const fs::path mountPoint = root_ / "small";
    fs::create_directories(mountPoint);
    int status = -1;
    const std::string said = test::inChildSaying(
        [&]() -> std::string {
            if (std::string why = test::mountSmallDisk(mountPoint, "64k"); !why.empty()) return why;
            os::setProfileFolder(mountPoint);
            if (!grelt::platform::saveBytes(kSaveGameKey, damaged)) return "the damaged record does not fit";
            const fs::path filler = test::leaveRoom(mountPoint, 12'288);
            if (filler.empty()) return "too little room left to begin with";
            return heldUntilTheCopyIsKept(damaged, "No space left on device", [&] { fs::remove(filler); });
        },
        status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    if (said.rfind("skip: ", 0) == 0) GTEST_SKIP() << "no memory file system to fill: " << said;
    EXPECT_EQ(said, "");
}

// What the record holds in place of a value, as its text, for the cases the
// document of a state cannot hold (a number the reader refuses, a name
// written twice): a record of the older form, the enciphered text alone.
Bytes recordOfText(const std::string& text) {
    return *xxteaEncrypt(Bytes(text.begin(), text.end()), saveGameKey());
}

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// Each value the record cannot keep as written costs only itself: the rest
// of the game loads exactly as it was saved, one line names the field, and
// the record as it was is kept beside the save. The reader refusing a value
// whole (a number out of range, no number, nesting past its depth, a lone
// surrogate, even in a key the game never reads) no longer sets the whole
// record aside; nor does a name written twice load its last value unsaid,
// nor an Id that is no Id, nor a quest that is none.
TEST_F(SavedGameTest, EachValueTheRecordCannotKeepCostsOnlyItselfWithItsLineAndTheCopy) {
    struct Case {
        const char* name;
        const char* key;          // the field, at the top of the document
        std::string written;      // its value as the record's text holds it
        std::string line;         // what the line says
        std::function<void(const GameState& loaded, const GameState& fresh)> check;
    };
    const auto money = [](const GameState& state) { return state.getCurrency(CurrencyKind::SOFT).amount; };
    const Case cases[] = {
        {"a number past the double's range", "m_softCurrency", "1e400", "m_softCurrency 1e400 cannot be read",
         [&](const GameState& loaded, const GameState& fresh) { EXPECT_EQ(money(loaded), money(fresh)); }},
        {"no number at all", "m_musicVolume", "NaN", "m_musicVolume NaN cannot be read",
         [](const GameState& loaded, const GameState& fresh) { EXPECT_EQ(loaded.m_musicVolume, fresh.m_musicVolume); }},
        {"a lone surrogate", "m_languageId", R"("\ud800")", R"(m_languageId "\ud800" cannot be read)",
         [](const GameState& loaded, const GameState& fresh) { EXPECT_EQ(loaded.m_languageId, fresh.m_languageId); }},
        {"a lone low surrogate", "m_languageId", R"("\udfff")", R"(m_languageId "\udfff" cannot be read)",
         [](const GameState& loaded, const GameState& fresh) { EXPECT_EQ(loaded.m_languageId, fresh.m_languageId); }},
        {"nesting 1,001 deep in a key the game never reads", "m_notesOfAnOlderVersion",
         repeated("[", 1001) + repeated("]", 1001), "m_notesOfAnOlderVersion" + repeated("[0]", 998) + " [[[]]] cannot be read (nested more than 1000 deep)",
         nullptr},
        {"a name written twice", "m_softCurrency", R"(50000,"m_softCurrency":7)",
         "m_softCurrency is written 2 times (50000, then 7); the last is read",
         [&](const GameState& loaded, const GameState&) { EXPECT_EQ(money(loaded), 7); }},
        {"an Id that is no number", "m_languageId", R"("x")", R"(m_languageId "x" is not an Id)",
         [](const GameState& loaded, const GameState& fresh) { EXPECT_EQ(loaded.m_languageId, fresh.m_languageId); }},
        {"an Id below zero", "m_lastVisitedSolarSystem", "-1", "m_lastVisitedSolarSystem -1 is not an Id",
         [](const GameState& loaded, const GameState& fresh) {
             EXPECT_EQ(loaded.getLastVisitedSolarSystem(), fresh.getLastVisitedSolarSystem());
         }},
        {"an Id past 32 bits", "m_lastUnlockedLocation", R"("9223372036854775808")",
         R"(m_lastUnlockedLocation "9223372036854775808" is not an Id)",
         [](const GameState& loaded, const GameState& fresh) {
             EXPECT_EQ(loaded.m_lastUnlockedLocation, fresh.m_lastUnlockedLocation);
         }},
    };
    GameState& played = newGame();
    played.addCurrency(MakeCurrency(777, CurrencyKind::SOFT));
    played.setSoundVolume(37);
    const Json::Value document = played.toJson();
    const auto comparable = [](Json::Value doc, const char* without) {
        doc["__meta"].removeMember("saveTimeStr");
        doc.removeMember(without);
        return doc;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value marked = document;
        marked[c.key] = "@written@";
        std::string text = compactText(marked);
        text.replace(text.find("\"@written@\""), 11, c.written);
        const Bytes record = recordOfText(text);
        ASSERT_TRUE(grelt::platform::saveBytes(kSaveGameKey, record));
        ::testing::internal::CaptureStderr();
        SavedGame saved;
        const std::unique_ptr<GameState> loaded = saved.load();
        const std::string printed = ::testing::internal::GetCapturedStderr();
        ASSERT_NE(loaded, nullptr) << printed;
        EXPECT_FALSE(saved.setAside());
        EXPECT_NE(printed.find("zorva: saved game: " + c.line), std::string::npos) << printed;
        EXPECT_EQ(comparable(loaded->toJson(), c.key), comparable(document, c.key)) << "only the field is lost";
        const GameState fresh;
        if (c.check) c.check(*loaded, fresh);
        EXPECT_EQ(placesHolding(record), 1) << "the record as it was is kept";
        for (const auto& entry : fs::directory_iterator(root_ / "defaults")) fs::remove(entry.path());
    }
}

// A "ver" that is no version (no whole number from 1 up) is one bad value:
// the record is read as this version's, with a line naming it and the record
// as it was kept beside the save; the player's won mission and credits are
// all there. A version some game wrote other than this one's (an older one,
// or a newer game's record) is kept aside whole, as ever.
TEST_F(SavedGameTest, AVersionThatIsNoneCostsOnlyItselfWithItsLineAndTheCopy) {
    struct Case {
        const char* name;
        std::string written;  // "ver"'s value as the record's text holds it
        bool read;            // read as this version's (else kept aside whole)
    };
    const Case cases[] = {
        {"a number past the double's range", "1e400", true},
        {"no number at all", "NaN", true},
        {"a lone high surrogate", R"("\ud800")", true},
        {"a lone low surrogate", R"("\udfff")", true},
        {"past 64 bits", "18446744073709551617", true},
        {"below 1", "-5", true},
        {"nested 1,001 deep", repeated("[", 1001) + repeated("]", 1001), true},
        {"written twice", R"(10,"ver":11)", true},
        {"a fraction", "10.5", true},
        {"this version", "10", true},
        {"an older version", "9", false},
        {"a newer game's", "11", false},
    };
    GameState& played = newGame();
    played.addCurrency(MakeCurrency(777, CurrencyKind::SOFT));
    played.m_completeMissions.insert(grelt::Id("flamy_1"));
    const std::int64_t credits = money(played);
    Json::Value marked = played.toJson();
    marked["ver"] = "@written@";
    const std::string text = compactText(marked);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string edited = text;
        edited.replace(edited.find("\"@written@\""), 11, c.written);
        const Bytes record = recordOfText(edited);
        ASSERT_TRUE(grelt::platform::saveBytes(kSaveGameKey, record));
        ::testing::internal::CaptureStderr();
        SavedGame saved;
        const std::unique_ptr<GameState> loaded = saved.load();
        const std::string printed = ::testing::internal::GetCapturedStderr();
        if (!c.read) {
            EXPECT_EQ(loaded, nullptr);
            ASSERT_TRUE(saved.setAside());
            EXPECT_TRUE(saved.setAside()->keptAt) << "kept aside whole";
        } else {
            ASSERT_NE(loaded, nullptr) << printed;
            EXPECT_FALSE(saved.setAside());
            EXPECT_TRUE(loaded->isMissionComplete(grelt::Id("flamy_1")));
            EXPECT_EQ(money(*loaded), credits);
            if (c.written == "10") {
                EXPECT_EQ(printed, "");
                EXPECT_EQ(placesHolding(record), 0);
            } else {
                EXPECT_NE(printed.find("zorva: saved game: ver "), std::string::npos) << printed;
                EXPECT_NE(printed.find("it is read as version 10"), std::string::npos) << printed;
                EXPECT_EQ(placesHolding(record), 1) << "the record as it was is kept";
            }
        }
        for (const auto& entry : fs::directory_iterator(root_ / "defaults")) fs::remove(entry.path());
    }
}

// A quest element that is no quest, or one the game data does not know, is
// left out with its line, and the record as it was is kept.
TEST_F(SavedGameTest, AQuestTheRecordCannotKeepIsToldAndTheRecordKept) {
    GameState& played = newGame();
    Json::Value document = played.toJson();
    Json::Value unknown(Json::objectValue);
    unknown["__id"] = "a_quest_of_an_older_version";
    unknown["__tag"] = 1;
    unknown["__data"] = Json::Value(Json::objectValue);
    document["m_questManager"]["m_activeQuests"].append(3);
    document["m_questManager"]["m_pendingQuests"].append(unknown);
    const Bytes record = encodeSaveDocument(document);
    ASSERT_TRUE(grelt::platform::saveBytes(kSaveGameKey, record));
    ::testing::internal::CaptureStderr();
    const std::unique_ptr<GameState> loaded = loadGameState(kSaveGameKey);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(printed.find("m_questManager.m_activeQuests: 1 entries that are no quests"), std::string::npos) << printed;
    EXPECT_NE(printed.find("m_questManager.m_pendingQuests: 1 entries of quests the game data does not know"),
              std::string::npos)
        << printed;
    EXPECT_EQ(placesHolding(record), 1);
}

// Every place aside is taken: the record stays where it is and no save of
// this process writes over it.
TEST_F(SavedGameTest, ARecordThatCannotBeKeptAsideIsNeverWrittenOver) {
    grelt::platform::saveBytes(unreadableKeyFor(kSaveGameKey), {'0'});
    for (int slot = 1; slot < 16; ++slot) {
        grelt::platform::saveBytes(unreadableKeyFor(kSaveGameKey) + "." + std::to_string(slot), {'s'});
    }
    const Bytes garbage{'g', 'a', 'r', 'b', 'a', 'g', 'e'};
    grelt::platform::saveBytes(kSaveGameKey, garbage);
    SavedGame saved;
    EXPECT_EQ(saved.load(), nullptr);
    ASSERT_TRUE(saved.setAside());
    EXPECT_FALSE(saved.setAside()->keptAt);
    EXPECT_NE(saved.notice().find("left as it is"), std::string::npos) << saved.notice();
    EXPECT_FALSE(saveGame(newGame()));
    ASSERT_TRUE(grelt::platform::lastSaveFailure());
    Bytes stored;
    grelt::platform::loadBytes(kSaveGameKey, stored);
    EXPECT_EQ(stored, garbage);
}

// A process saving over and over, killed at moments a seeded generator
// picks: the next start finds a save it can read and clears away what the
// killed saves left half-written.
TEST_F(SavedGameTest, KilledWhileSavingOverAndOverTheNextStartFindsAReadableSave) {
    GameState& state = newGame();
    state.addCurrency(MakeCurrency(777, CurrencyKind::SOFT));
    ASSERT_TRUE(saveGame(state));
    std::mt19937 random(40);
    std::uniform_int_distribution<int> spin(0, 4'000'000);
    const fs::path folder = root_ / "defaults";
    const auto temporaryFiles = [&] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(folder)) count += entry.path().filename().string()[0] == '.';
        return count;
    };
    int leftBehind = 0;
    for (int kill = 0; kill < 20; ++kill) {
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(started[0]);
            for (bool first = true;; first = false) {
                saveGame(state);
                if (first) {
                    const char c = 's';
                    (void)!::write(started[1], &c, 1);
                }
            }
        }
        ::close(started[1]);
        char c = 0;
        ASSERT_EQ(::read(started[0], &c, 1), 1);
        ::close(started[0]);
        for (volatile int i = spin(random); i > 0;) {
            i = i - 1;
        }
        ::kill(child, SIGKILL);
        ASSERT_EQ(::waitpid(child, nullptr, 0), child);
        leftBehind = temporaryFiles();
    }
    const std::unique_ptr<GameState> loaded = loadGameState(kSaveGameKey);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(money(*loaded), money(state));
    EXPECT_LE(temporaryFiles(), 1) << leftBehind << " left before the start";
}

// The automatic cloud save follows a local save once a main mission has
// been completed, and only then.
TEST_F(SavedGameTest, SaveQueuesTheAutomaticCloudSaveAfterTheFirstMission) {
    grelt::TimeManager results;
    CloudSave cloud(root_ / "cloud", results);
    CloudSaveWrapper queue(cloud);
    services_.cloudSaves = &queue;
    GameState& state = newGame();
    saveGame(state);
    queue.update();
    const auto cloudRecord = [&] {
        return os::CloudStore(root_ / "cloud").dataForKey(CloudSaveWrapper::autoSaveKey()).value_or(Bytes{});
    };
    EXPECT_TRUE(cloudRecord().empty()) << "no mission completed yet";

    Json::Value document = state.toJson();
    document["__meta"]["lastMissionId"] = grelt::Id("flamy_1").getId();
    ASSERT_TRUE(state.fromJson(document));
    saveGame(state);
    queue.update();
    Bytes local;
    grelt::platform::loadBytes(kSaveGameKey, local);
    EXPECT_EQ(cloudRecord(), local);
    services_.cloudSaves = nullptr;
}

} // namespace
} // namespace zorva
