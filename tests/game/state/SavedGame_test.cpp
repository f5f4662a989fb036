#include "game/state/SavedGame.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <gtest/gtest.h>
#include <json/value.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/TimeManager.h"
#include "engine/platform/Platform.h"
#include "game/app/EventLog.h"
#include "game/state/CloudSaveWrapper.h"
#include "game/state/SaveGameCodec.h"
#include "os/CloudStore.h"
#include "os/Profile.h"
#include "os/UserDefaults.h"
#include "tests/game/state/StateFixture.h"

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
TEST_F(SavedGameTest, TheRecordAsItWasBeforeARepairThatDropsSomethingIsKeptBesideTheSave) {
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
    EXPECT_NE(loadGameState(kSaveGameKey), nullptr);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(stored(beforeRepairKeyFor(kSaveGameKey)).empty()) << "nothing was dropped";

    document["m_playerInventory"]["m_newUniqueItems"] = 5;
    const Bytes damaged = encodeSaveDocument(document);
    ASSERT_TRUE(grelt::platform::saveBytes(kSaveGameKey, damaged));
    ::testing::internal::CaptureStderr();
    const auto loaded = loadGameState(kSaveGameKey);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(money(*loaded), money(newGame()) + 777) << "the rest of the save is read";
    const fs::path kept = grelt::platform::recordFile(beforeRepairKeyFor(kSaveGameKey));
    EXPECT_NE(printed.find("is kept as " + kept.string()), std::string::npos) << printed;
    EXPECT_EQ(stored(beforeRepairKeyFor(kSaveGameKey)), damaged);

    ASSERT_TRUE(saveGame(*loaded));
    ::testing::internal::CaptureStderr();
    EXPECT_NE(loadGameState(kSaveGameKey), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(stored(beforeRepairKeyFor(kSaveGameKey)), damaged) << "the first copy stays";
    EXPECT_TRUE(stored(beforeRepairKeyFor(kSaveGameKey) + ".1").empty());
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
