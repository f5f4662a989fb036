/*
 * Checks what becomes of a saved game's JSON document when it is read: the game's own document
 * comes back unchanged, an edited or damaged one is brought into shape value by value with lines
 * on stderr saying what was corrected, and a document of another version is refused whole. A test
 * typically takes the document a new game writes, changes it and loads it with read into a fresh
 * state. It then looks at state_, at what was printed and at the document that state writes next.
 * The state and services belong to the fixture, so each read changes what the following lines see
 * through state_.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include <json/writer.h>

#include "ProgressFixture.h"
#include "StateFixture.h"
#include "engine/core/JsonUtils.h"
#include "game/app/GlobalIds.h"
#include "game/state/DailyBonus.h"
#include "game/state/ExplorationState.h"
#include "game/state/GameState.h"
#include "game/app/Events.h"
#include "game/state/PlayerInventory.h"
#include "game/state/PlayerLevel.h"
#include "game/state/PlayerProgressState.h"
#include "game/state/PlayerStats.h"
#include "game/state/RateGameState.h"
#include "game/state/SaveGameCodec.h"
#include "game/state/ShipUpgradeState.h"
#include "game/state/Tutorial.h"
#include "game/state/UniquePlayerItem.h"

namespace zorva::testing {
namespace {

// The document without its save time, which differs between writes.
Json::Value timeless(Json::Value document) {
    // The document comes in by value, so the caller's copy keeps its save time. "__meta" has to be
    // an object or absent here, because a member cannot be removed from a number; the test that
    // sets it to 5 passes only the written documents through this function.
    document["__meta"].removeMember("saveTimeStr");
    return document;
}

// What the game prints for these lines ('\n' between them), each behind
// the saved game's prefix; nothing for no line.
std::string savedGameLines(const std::string& lines) {
    // An empty text skips the loop and gives an empty result, which is how a case says that
    // nothing may be printed. With "a\nb" the first round takes "a" and moves from to 2, the
    // second takes "b" and moves it to 4, past the size of 3, which ends the loop.
    std::string printed;
    std::size_t from = 0;
    while (from < lines.size()) {
        // After the last line find returns npos, the largest size_t, so the minimum turns it into
        // the end of the text; the last line therefore needs no '\n' behind it.
        const std::size_t end = std::min(lines.find('\n', from), lines.size());
        printed += "zorva: saved game: " + lines.substr(from, end - from) + "\n";
        from = end + 1;
    }
    return printed;
}

// Turns a test's JSON text into a value and makes a null result fail with the text that caused it.
// The failure is only recorded and the null is still returned. Texts that are meant to be null or
// refused go straight to fromString instead.
Json::Value parse(const std::string& text) {
    Json::Value value = grelt::JsonUtils::fromString(text);
    // EXPECT rather than ASSERT, because gtest's fatal checks return without a value and cannot be
    // used in a function that returns one.
    EXPECT_FALSE(value.isNull()) << text;
    return value;
}

// Adds the two ways of loading used below: read takes a JSON value directly, while
// expectReadsBackAsWritten goes through the encoded bytes. Only the first leaves its result in
// state_ for the test to look at.
class GameStateJsonTest : public StateFixture {
protected:
    // The reader checks the ids of ships, goods, missions and solar systems against the game data,
    // so the data has to be loaded before a test makes or reads a state. Without it, known ids
    // could not be told from unknown ones.
    void SetUp() override {
        StateFixture::SetUp();
        loadData();
    }

    // A fresh state that reads the document; the state is installed.
    bool read(const Json::Value& document) { return freshState().fromJson(document); }

    // The game's own document goes through the record it saves and comes
    // back the same game: the same document written again, within the size
    // the reader takes. The installed state is left as it was.
    void expectReadsBackAsWritten(const Json::Value& written) {
        // The bytes, not the JSON value, are what is decoded below, so a number or text that
        // changes in the encoding shows up here although a direct read of the same value would
        // pass.
        const std::vector<std::uint8_t> record = encodeSaveDocument(written);
        // A fatal check in this helper returns from the helper only; the calling test records the
        // failure and goes on with its next line.
        ASSERT_FALSE(record.empty());
        EXPECT_LE(record.size(), savegame::kMaxDocumentBytes);
        ::testing::internal::CaptureStderr();
        // Decoding runs under a stderr capture because the game's own document must need no
        // correction: one printed line means that it wrote a value its reader does not accept. The
        // capture is closed before the null check can return, since gtest allows only one stderr
        // capture at a time.
        const std::unique_ptr<GameState> back = decodeGameState(record);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        ASSERT_NE(back, nullptr);
        // Whatever state the decoding left installed, the fixture's own is put back before the
        // comparison. The decoded state is destroyed when this method returns, so a pointer to it
        // must not stay in the services.
        services_.gameState = state_.get();
        EXPECT_EQ(timeless(back->toJson()), timeless(written));
    }
};

// The document takes both ways back, the direct read and the encoded record. The version is
// checked as a number as well, because two equal documents with the same wrong version would still
// compare equal.
TEST_F(GameStateJsonTest, ANewGameReadBackWritesTheSameDocument) {
    const Json::Value written = newGame().toJson();
    EXPECT_EQ(written["ver"], 10);
    ASSERT_TRUE(read(written));
    EXPECT_EQ(timeless(state_->toJson()), timeless(written));
    expectReadsBackAsWritten(written);
}

// A new game has to write its steering as already migrated. Otherwise the first load would run the
// reset that an older save gets, which puts the calibration to zero and the sensitivity to 0.5.
// The values here differ from both, so such a reset cannot go unnoticed.
TEST_F(GameStateJsonTest, ANewPlayersCalibrationSurvivesTheFirstReload) {
    GameState& state = newGame();
    state.setTiltCalibration(glm::vec3(0.5f, 0.25f, 0.0f));
    state.setSensitivity(0.8f);
    // The document is complete before read installs the fresh state, so it does not depend on the
    // state it was taken from. Later lines look at state_ and no longer at the earlier reference.
    ASSERT_TRUE(read(state.toJson()));
    EXPECT_EQ(state_->m_tiltCalibration, glm::vec3(0.5f, 0.25f, 0.0f));
    EXPECT_EQ(state_->getSensitivity(), 0.8f);
}

TEST_F(GameStateJsonTest, TheSaveTimeIsOneLineOfLocalTime) {
    // The C library's ctime text ends in a newline. The checks below would catch such an ending,
    // or any other line break inside the saved text.
    const std::string time = newGame().toJson()["__meta"]["saveTimeStr"].asString();
    EXPECT_GE(time.size(), 20u) << time;
    EXPECT_NE(time.back(), '\n');
    EXPECT_EQ(time.find('\n'), std::string::npos);
}

// Sets fields to values that differ from what the fresh state would have, so a field left out of
// the writer or the reader shows. Comparing the two documents cannot reveal a field that neither
// side handles, which is why single values are checked on the loaded state too.
TEST_F(GameStateJsonTest, EverySavedFieldComesBackAndTransientFieldsDoNot) {
    GameState& state = newGame();
    state.addShip(grelt::Id("three_slots"));
    // The upgrade record comes with the ship, so addShip has to run first. One upgrade takes CARGO
    // from level 1 to the 2 expected after loading.
    state.getShipUpgradeState(grelt::Id("three_slots"))->upgrade(ShipUpgrade::CARGO);
    state.setShipSkin(grelt::Id("three_slots"), 2);
    state.setPlayerShip(grelt::Id("three_slots"));
    // 12345678901 does not fit 32 bits, so an amount cut to an int on its way would come back as
    // another number. The new game starts with no soft currency, so the balance equals what is
    // added here.
    state.addCurrency(MakeCurrency(12345678901, CurrencyKind::SOFT));
    state.unlockSolarSystem(SS_COLD);
    state.travelToSolarSystem(SS_COLD);
    state.m_completeMissions.insert(grelt::Id("flamy_1"));
    state.m_currentEnergy = 42.5f;
    state.m_maxEnergy = 120.0f;
    state.m_graphicsQuality = 1;
    state.setSoundVolume(12);
    state.setMusicVolume(34);
    state.setSensitivity(0.75f);
    state.setHudOpacity(0.6f);
    state.m_freeHuntCounter = 7;
    state.setSendNotifications(false);
    state.setTiltControls(true);
    state.m_hasEverBeenCalibrated = true;
    state.setTiltCalibration(glm::vec3(0.25f, -0.5f, 1.0f));
    state.m_freehuntUnlocked = true;
    state.setInvertVertical(true);
    state.m_autofire = true;
    state.setLanguageId(LANG_KR);
    // The new game's fitted gun has identity 1, so these two get 2 and 3 and the identity counter
    // stands at 3. They are held, not fitted, and both are marked new, which gives the two items
    // and two marks checked after loading.
    state.m_playerInventory->addItem(grelt::Id("gun"), 2, true);
    state.m_playerInventory->m_newOtherItems.insert(grelt::Id("ore"));
    state.m_tutorial->tryEnqueue(grelt::Id("TUTORIAL_STAGE_SHOP"), 0);
    state.m_level->addExperience(260);
    state.m_explorationState->add(grelt::Id("flamy_1"), 3);
    state.m_rateGameState->lastTimeShown = 1700000000;
    state.m_rateGameState->shownCount = 2;
    state.m_playerProgressState->bonusQueue = {7, 1};
    state.m_playerProgressState->bonusesGiven = {3};
    state.m_playerProgressState->miningCount = 4;
    state.m_saveMeta.lastMissionId = grelt::Id("flamy_1");
    state.m_saveMeta.lastMainMissionIdx = 2;
    // This counter and the two flags below are moved away from their initial values on purpose:
    // left at 0 and false they would pass the later checks even if they were saved.
    state.m_equipReminderCount = 2;
    state.m_newShipObtained = true;
    state.m_freeHuntJustWon = true;
    const Json::Value written = state.toJson();

    ASSERT_TRUE(read(written));
    // The loaded state is reached through a reference of its own; the reference made at the top
    // belongs to the state before the load and is not used past this point.
    const GameState& back = *state_;
    EXPECT_EQ(timeless(state_->toJson()), timeless(written));
    expectReadsBackAsWritten(written);
    EXPECT_EQ(back.getPlayerShip(), grelt::Id("three_slots"));
    EXPECT_EQ(back.getCurrentShipSkin(), 2);
    EXPECT_EQ(back.getShipUpgradeState(grelt::Id("three_slots"))->getUpgradeLevel(ShipUpgrade::CARGO), 2);
    EXPECT_EQ(back.getCurrency(CurrencyKind::SOFT).getAmount(), 12345678901);
    EXPECT_EQ(back.getLastVisitedSolarSystem(), SS_COLD);
    EXPECT_EQ(back.m_currentEnergy, 42.5f);
    EXPECT_EQ(back.m_tiltCalibration, glm::vec3(0.25f, -0.5f, 1.0f));
    EXPECT_EQ(back.m_languageId, LANG_KR);
    EXPECT_EQ(back.m_playerInventory->m_uniqueItems.size(), 2u);
    EXPECT_EQ(back.m_playerInventory->m_newUniqueItems.size(), 2u);
    EXPECT_EQ(back.m_level->getLevel(), 3);
    EXPECT_TRUE(back.m_explorationState->isCollected(grelt::Id("flamy_1"), 3));
    EXPECT_EQ(back.m_rateGameState->lastTimeShown, 1700000000);
    EXPECT_EQ(back.m_playerProgressState->bonusQueue, (std::vector<std::int32_t>{7, 1}));
    EXPECT_EQ(back.m_itemIdsCounter, 3);
    EXPECT_EQ(back.m_equipReminderCount, 0);
    EXPECT_FALSE(back.m_newShipObtained);
    EXPECT_FALSE(back.m_freeHuntJustWon);
    EXPECT_FALSE(back.m_newLocationUnlocked);
}

// Of the versions some game wrote (whole numbers from 1 up), only 10 is
// read: an older one, or a newer game's, is refused whole. A "ver" that is
// no version at all is one bad value: the record is read as version 10.
TEST_F(GameStateJsonTest, OnlyVersionTenIsReadAndAVersionThatIsNoneIsReadAsTen) {
    // One valid document serves all the cases, so "ver" is the only difference between a case that
    // is read and one that is refused.
    const Json::Value valid = newGame().toJson();
    struct Case {
        const char* name;
        std::function<void(Json::Value&)> change;
        bool accepted;
    };
    // The order of the checks matters to a maintainer: a missing "ver" is refused, while a "ver"
    // that is present but null is read as 10. The 32-bit limit divides the large numbers in the
    // same way: 2147483647 could be a newer game's version and is refused, but 2147483648 could
    // not and counts as a bad value.
    const Case cases[] = {
        {"version 10", [](Json::Value&) {}, true},
        {"version 10 as a real", [](Json::Value& d) { d["ver"] = 10.0; }, true},
        {"no version", [](Json::Value& d) { d.removeMember("ver"); }, false},
        {"version 1", [](Json::Value& d) { d["ver"] = 1; }, false},
        {"version 9", [](Json::Value& d) { d["ver"] = 9; }, false},
        {"version 11", [](Json::Value& d) { d["ver"] = 11; }, false},
        {"the newest a game can write", [](Json::Value& d) { d["ver"] = 2147483647; }, false},
        {"version as text", [](Json::Value& d) { d["ver"] = "10"; }, true},
        {"version null", [](Json::Value& d) { d["ver"] = Json::Value(); }, true},
        {"version 0", [](Json::Value& d) { d["ver"] = 0; }, true},
        {"version -5", [](Json::Value& d) { d["ver"] = -5; }, true},
        {"version 10.5", [](Json::Value& d) { d["ver"] = 10.5; }, true},
        {"past 32 bits", [](Json::Value& d) { d["ver"] = Json::Int64{2147483648}; }, true},
        {"a list", [](Json::Value& d) { d["ver"] = Json::Value(Json::arrayValue); }, true},
    };
    for (const Case& c : cases) {
        // Each case edits a copy of its own, so the change made by one case does not reach the
        // next.
        Json::Value document = valid;
        c.change(document);
        EXPECT_EQ(read(document), c.accepted) << c.name;
    }
    // These texts are valid JSON whose root is not an object, so there is no place where a version
    // could stand. They are refused, unlike an object with an unusable "ver".
    for (const char* notADocument : {"null", "[]", "\"ver\"", "10"}) {
        EXPECT_FALSE(read(Json::Value(grelt::JsonUtils::fromString(notADocument)))) << notADocument;
    }
}

// The document lacks every section, yet the sections exist afterwards because the constructor made
// them. A new game's ship and goods do not appear: those come from starting a game, not from
// constructing or reading a state.
TEST_F(GameStateJsonTest, ADocumentWithOnlyTheVersionKeepsTheConstructorValues) {
    ASSERT_TRUE(read(parse(R"({"ver": 10})")));
    const GameState& state = *state_;
    EXPECT_EQ(state.getSoundVolume(), 0);
    EXPECT_EQ(state.getMusicVolume(), 0);
    EXPECT_TRUE(state.m_playerShips.empty());
    EXPECT_TRUE(state.getPlayerShip().empty());
    EXPECT_TRUE(state.m_saveMeta.lastMissionId.empty());
    EXPECT_EQ(state.m_level->getExperience(), 0);
    EXPECT_TRUE(state.m_playerInventory->m_otherItems.empty());
    // The steering migration ran.
    EXPECT_EQ(state.getSensitivity(), 0.5f);
    // With the flag set, the document this state writes next will not have its steering reset
    // again.
    EXPECT_TRUE(state.m_playerProgressState->controlsV2introduced);
}

// Each case puts one edit into a valid document and states what is kept, as text, and exactly what
// is printed. The lambdas before the table turn the parts of a state into short texts, so one
// table can compare numbers, lists and flags alike. An edit that upsets a second value gives two
// lines or more, in the order in which the reader meets them.
TEST_F(GameStateJsonTest, AnEditedSaveIsBroughtIntoRangeFieldByFieldWithOneLineEach) {
    // The cases build on what a new game holds: the ship endurance with its upgrades at level 1,
    // one fitted gun with identity 1, an iron stack of 5 and no marks of new weapons.
    const Json::Value valid = newGame().toJson();
    const std::string iron = grelt::Id("goods_ore_iron").toString();
    const std::string endurance = grelt::Id("endurance").toString();
    const std::string unknownShip = grelt::Id("no_such_ship").toString();
    const auto weapon = [](std::int64_t id, const char* name, int level) {
        Json::Value item(Json::objectValue);
        item["m_id"] = static_cast<Json::Int64>(id);
        item["m_name"] = grelt::Id(name).toString();
        item["m_upgradeLevel"] = level;
        return item;
    };
    // getItemCount gives 0 for goods that are not there, so the stack is looked up first. "none"
    // then means that it was left out, while "0" means that an empty stack was kept; the cases
    // with counts of -2 and 0 differ in just this.
    const auto stack = [](const GameState& s, const char* goods) {
        const Inventory& items = s.m_playerInventory->m_otherItems;
        return items.getItems().count(grelt::Id(goods)) == 0 ? std::string("none")
                                                              : std::to_string(items.getItemCount(grelt::Id(goods)));
    };
    // Reads through the record without a null check. That holds in these cases because the loader
    // makes a new record for an owned ship that has none, and endurance stays owned in all cases
    // that use this.
    const auto shipLevel = [](const GameState& s, ShipUpgrade kind) {
        return std::to_string(s.getShipUpgradeState(grelt::Id("endurance"))->getUpgradeLevel(kind));
    };
    // Lists the fitted weapons first, then the held ones, then the counter. "1 4 counter 4" thus
    // reads as the fitted gun 1, a held gun 4 and a counter that has moved along with it.
    const auto weaponIds = [](const GameState& s) {
        std::string ids;
        for (const UniquePlayerItem& i : s.m_playerInventory->getEquipment().getItems()) ids += std::to_string(i.m_id) + " ";
        for (const UniquePlayerItem& i : s.m_playerInventory->m_uniqueItems) ids += std::to_string(i.m_id) + " ";
        return ids + "counter " + std::to_string(s.m_itemIdsCounter);
    };
    const std::string flamy = grelt::Id("flamy_1").toString();
    // The cast drops the fraction, which loses nothing here: the values expected in the energy
    // cases are whole numbers.
    const auto energy = [](const GameState& s) {
        return std::to_string(static_cast<int>(s.m_currentEnergy)) + " " + std::to_string(static_cast<int>(s.m_maxEnergy));
    };
    const auto credits = [](const GameState& s) { return std::to_string(s.getCurrency(CurrencyKind::SOFT).getAmount()); };
    // The ending gives away ships outside the three names. If the unknown ship were still in the
    // list beside endurance, the size would be 2 and the text "endurance and more".
    const auto owned = [](const GameState& s) {
        std::string ships;
        for (const char* ship : {"endurance", "two_slots", "three_slots"}) {
            if (s.hasShip(grelt::Id(ship))) ships += ships.empty() ? ship : std::string(" ") + ship;
        }
        return ships + (s.m_playerShips.size() == 1 ? "" : " and more");
    };
    const std::string three = grelt::Id("three_slots").toString();
    // Puts three parts of the inventory in one text, so a case that damages one of them also shows
    // that the other two stayed. Fitted and held weapons are counted together.
    const auto inventory = [&](const GameState& s) {
        const PlayerInventory& owned = *s.m_playerInventory;
        return "weapons " + std::to_string(owned.getEquipment().getItems().size() + owned.m_uniqueItems.size()) +
               " iron " + stack(s, "goods_ore_iron") + " marks " + std::to_string(owned.m_newUniqueItems.size());
    };
    // Writes each ship's ARMOR and MINING levels as two digits side by side. "endurance 13
    // three_slots 11" means MINING raised to 3 on the first ship and both levels at 1 on the
    // second.
    const auto ships = [&](const GameState& s) {
        std::string levels;
        for (const char* ship : {"endurance", "three_slots"}) {
            const ShipUpgradeState* record = s.getShipUpgradeState(grelt::Id(ship));
            levels += std::string(ship) + " " +
                      (record == nullptr ? std::string("none")
                                         : std::to_string(record->getUpgradeLevel(ShipUpgrade::ARMOR)) +
                                               std::to_string(record->getUpgradeLevel(ShipUpgrade::MINING))) +
                      " ";
        }
        return levels;
    };
    // A category missing from the map gives "none" and one that was reset gives "0". The first
    // shows that the whole map was dropped, the second that only a single count was.
    const auto stats = [](const GameState& s) {
        const auto kills = [&s](const char* category) {
            const auto found = s.m_stats->m_killsByBreedId.find(category);
            return found == s.m_stats->m_killsByBreedId.end() ? std::string("none") : std::to_string(found->second);
        };
        return "drones " + kills("drones") + " fighters " + kills("fighters") + " ore " +
               std::to_string(s.m_stats->m_oreMined) + " earned " + std::to_string(s.m_stats->m_softCurrencyEarned);
    };
    // Returns an edit that can stand in the table. The value is captured by copy because the edit
    // runs later, after this call's parameter is gone. The drones and the mined ore are sound
    // values placed beside the tested one to show that they survive.
    const auto killCounts = [](Json::Value fighters) {
        return [fighters](Json::Value& d) {
            d["m_stats"]["m_killsByBreedId"]["drones"] = 4;
            d["m_stats"]["m_killsByBreedId"]["fighters"] = fighters;
            d["m_stats"]["m_oreMined"] = 12;
        };
    };
    // The record under test belongs to the second ship, while the first ship's MINING level, index
    // 2, is set to 3 as the part that must survive. The parameter is captured by copy since it
    // ends with the call; the rest are locals of the test, which outlive the table.
    const auto withSecondShip = [&](Json::Value three) {
        return [&, three](Json::Value& d) {
            d["m_playerShips"].append(grelt::Id("three_slots").toString());
            d["m_shipUpgrades"]["m_states"][endurance]["m_upgradeLevels"][2] = 3;
            d["m_shipUpgrades"]["m_states"][grelt::Id("three_slots").toString()] = three;
        };
    };
    // The daily gift seen at noon of a server day, then on the next one.
    TestProgressServices clock(services_);
    // Moves the clock to noon, 43200 seconds after midnight, then one day of 86400 seconds on.
    // Noon keeps both moments well inside their days. It puts the clock back at the end, so the
    // second reading of the same case takes place on the first day again.
    const auto gift = [&clock](const GameState& s) {
        const std::int64_t noon = kSomeUtcMidnight + 12 * 3600;
        clock.now = noon;
        const std::string today = s.m_dailyBonus->isAvailable() ? "open" : "closed";
        clock.now = noon + 86400;
        const std::string tomorrow = s.m_dailyBonus->isAvailable() ? "open" : "closed";
        clock.now = noon;
        return today + " today, " + tomorrow + " tomorrow";
    };
    const auto completed = [](const GameState& s) {
        return std::to_string(s.m_completeMissions.size()) + " " + std::to_string(s.isMissionComplete(grelt::Id("flamy_1")));
    };
    const auto unlocked = [](const GameState& s) {
        return std::to_string(s.m_unlockedSolarSystems.size()) + " " + std::to_string(!s.isSolarSystemLocked(SS_FLAMY));
    };
    const auto tutorialQueue = [](const GameState& s) {
        return std::to_string(s.m_tutorial->getQueue().size()) + " queued, " +
               std::to_string(s.m_tutorial->isStageCompleted(grelt::Id("TUTORIAL_STAGE_SHOP"))) + " done";
    };
    // Screen 0 is the same in the entries made here, so they differ only by their stage.
    const auto queueEntry = [](const char* stage) {
        Json::Value entry(Json::objectValue);
        entry["screen"] = 0;
        entry["stageId"] = grelt::Id(stage).toString();
        return entry;
    };
    constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max();
    // 2^63 is one more than the largest signed 64-bit integer. It has to be held and saved as
    // unsigned, otherwise it would already have changed before the reader sees it.
    const Json::UInt64 k2To63 = Json::UInt64(1) << 63;
    const std::string noSuchMission = grelt::Id("no_such_mission").toString();
    struct Case {
        // Names the case in the failure message. It is only a label and several cases share one,
        // so the expected text is what tells them apart.
        const char* field;
        // Writes the edited value into a valid document.
        std::function<void(Json::Value&)> save;
        // What the game keeps, as text.
        std::function<std::string(const GameState&)> kept;
        // The expected text is compared twice, after the edited document and again after the
        // corrected one has been written and read.
        std::string keeps;
        // The one line it prints; empty: it prints nothing.
        std::string line;
    };
    // Three kinds of outcome recur. A number with a range goes to the nearer end: a volume of
    // 100000 becomes 100, one of -3 becomes 0. A choice without a nearest value falls back, as
    // graphics quality 99 does to this device's 0. An element that means nothing is left out and
    // its neighbours stay. Cases with an empty line hold the other side: a valid value, such as a
    // volume of 35, must be kept without a word.
    const Case cases[] = {
        {"m_softCurrency", [](Json::Value& d) { d["m_softCurrency"] = -40; },
         [](const GameState& s) { return std::to_string(s.getCurrency(CurrencyKind::SOFT).getAmount()); }, "0",
         "m_softCurrency -40 is below 0; 0 is kept"},
        {"m_softCurrency", [](Json::Value& d) { d["m_softCurrency"] = Json::Int64(12345678901); },
         [](const GameState& s) { return std::to_string(s.getCurrency(CurrencyKind::SOFT).getAmount()); },
         "12345678901", ""},
        {"m_soundVolume", [](Json::Value& d) { d["m_soundVolume"] = 100000; },
         [](const GameState& s) { return std::to_string(s.getSoundVolume()); }, "100",
         "m_soundVolume 100000 is above 100; 100 is kept"},
        {"m_musicVolume", [](Json::Value& d) { d["m_musicVolume"] = -3; },
         [](const GameState& s) { return std::to_string(s.getMusicVolume()); }, "0", "m_musicVolume -3 is below 0; 0 is kept"},
        {"m_musicVolume", [](Json::Value& d) { d["m_musicVolume"] = 35; },
         [](const GameState& s) { return std::to_string(s.getMusicVolume()); }, "35", ""},
        {"m_hudOpacity", [](Json::Value& d) { d["m_hudOpacity"] = -5.0; },
         [](const GameState& s) { return std::to_string(s.m_hudOpacity); }, std::to_string(0.1f),
         "m_hudOpacity -5 is below 0.1; 0.1 is kept"},
        {"m_hudOpacity", [](Json::Value& d) { d["m_hudOpacity"] = 0.75; },
         [](const GameState& s) { return std::to_string(s.m_hudOpacity); }, std::to_string(0.75f), ""},
        {"m_sensitivity", [](Json::Value& d) { d["m_sensitivity"] = 7.5; },
         [](const GameState& s) { return std::to_string(s.getSensitivity()); }, std::to_string(1.0f),
         "m_sensitivity 7.5 is above 1; 1 is kept"},
        {"m_graphicsQuality", [](Json::Value& d) { d["m_graphicsQuality"] = 99; },
         [](const GameState& s) { return std::to_string(s.m_graphicsQuality); }, "0",
         "m_graphicsQuality 99 is neither 0 nor 1; 0, this device's, is kept"},
        {"m_graphicsQuality", [](Json::Value& d) { d["m_graphicsQuality"] = 1; },
         [](const GameState& s) { return std::to_string(s.m_graphicsQuality); }, "1", ""},
        {"m_freeHuntCounter", [](Json::Value& d) { d["m_freeHuntCounter"] = -1; },
         [](const GameState& s) { return std::to_string(s.m_freeHuntCounter); }, "0",
         "m_freeHuntCounter -1 is below 0; 0 is kept"},
        {"goods count", [&](Json::Value& d) { d["m_playerInventory"]["m_otherItems"]["m_counts"][iron] = -2; },
         [&](const GameState& s) { return stack(s, "goods_ore_iron"); }, "none",
         "m_playerInventory.m_otherItems " + iron + " count -2 is below 0; the stack is left out"},
        {"goods count",
         [&](Json::Value& d) { d["m_playerInventory"]["m_otherItems"]["m_counts"][iron] = 2147483647; },
         [&](const GameState& s) { return stack(s, "goods_ore_iron"); }, "1000000000",
         "m_playerInventory.m_otherItems " + iron + " count 2147483647 is above 1000000000; 1000000000 is kept"},
        {"goods count", [&](Json::Value& d) { d["m_playerInventory"]["m_otherItems"]["m_counts"][iron] = 0; },
         [&](const GameState& s) { return stack(s, "goods_ore_iron"); }, "0", ""},
        // The line names the count the save holds, not its 32-bit reading.
        {"goods count past 32 bits",
         [&](Json::Value& d) { d["m_playerInventory"]["m_otherItems"]["m_counts"][iron] = Json::Int64(5000000000); },
         [&](const GameState& s) { return stack(s, "goods_ore_iron"); }, "1000000000",
         "m_playerInventory.m_otherItems " + iron + " count 5000000000 is above 1000000000; 1000000000 is kept"},
        {"goods count below 32 bits",
         [&](Json::Value& d) { d["m_playerInventory"]["m_otherItems"]["m_counts"][iron] = Json::Int64(-5000000000); },
         [&](const GameState& s) { return stack(s, "goods_ore_iron"); }, "none",
         "m_playerInventory.m_otherItems " + iron + " count -5000000000 is below 0; the stack is left out"},
        {"goods count a fraction", [&](Json::Value& d) { d["m_playerInventory"]["m_otherItems"]["m_counts"][iron] = 7.5; },
         [&](const GameState& s) { return stack(s, "goods_ore_iron"); }, "7",
         "m_counts " + iron + " 7.5 is not a whole number; 7 is kept"},
        {"m_freeHuntCounter a fraction", [](Json::Value& d) { d["m_freeHuntCounter"] = 2.5; },
         [](const GameState& s) { return std::to_string(s.m_freeHuntCounter); }, "2",
         "m_freeHuntCounter 2.5 is not a whole number; 2 is kept"},
        {"weapon level",
         [&](Json::Value& d) {
             // The weapon's level 9 is held to 5. The counter is raised to 7 with it, because a
             // counter below the highest identity would print a second line of its own.
             d["m_playerInventory"]["m_uniqueItems"].append(weapon(7, "gun", 9));
             d["m_itemIdsCounter"] = 7;
         },
         [](const GameState& s) { return std::to_string(s.m_playerInventory->m_uniqueItems.back().m_upgradeLevel); }, "5",
         "m_playerInventory weapon 7 m_upgradeLevel 9 is above 5; 5 is kept"},
        {"weapon identity",
         [&](Json::Value& d) {
             // Identity 1 already belongs to the fitted gun. The later weapon takes the number
             // after the counter, 3 + 1 = 4, and the counter moves to 4 as well.
             d["m_playerInventory"]["m_uniqueItems"].append(weapon(1, "gun", 2));
             d["m_itemIdsCounter"] = 3;
         },
         weaponIds, "1 4 counter 4", "m_playerInventory weapon identity 1 is held twice; the later one becomes 4"},
        {"m_itemIdsCounter",
         [&](Json::Value& d) {
             // No identity is repeated here, but the counter of 2 lies below the held 6. Left
             // alone it would come to hand out 6 a second time, so it is raised to 6.
             d["m_playerInventory"]["m_uniqueItems"].append(weapon(6, "gun", 1));
             d["m_itemIdsCounter"] = 2;
         },
         weaponIds, "1 6 counter 6", "m_itemIdsCounter 2 is below the weapon identity 6; 6 is kept"},
        {"ship upgrade level",
         [&](Json::Value& d) { d["m_shipUpgrades"]["m_states"][endurance]["m_upgradeLevels"][3] = 2147483647; },
         [&](const GameState& s) { return shipLevel(s, ShipUpgrade::CARGO); }, "5",
         "m_shipUpgrades: ship endurance CARGO level 2147483647 is above 5; 5 is kept"},
        {"ship upgrade level",
         [&](Json::Value& d) { d["m_shipUpgrades"]["m_states"][endurance]["m_upgradeLevels"][0] = -4; },
         [&](const GameState& s) { return shipLevel(s, ShipUpgrade::ARMOR); }, "1",
         "m_shipUpgrades: ship endurance ARMOR level -4 is below 1; 1 is kept"},
        {"ship upgrade level",
         [&](Json::Value& d) { d["m_shipUpgrades"]["m_states"][endurance]["m_upgradeLevels"][2] = 3; },
         [&](const GameState& s) { return shipLevel(s, ShipUpgrade::MINING); }, "3", ""},
        {"m_playerShip", [&](Json::Value& d) { d["m_playerShip"] = unknownShip; },
         [](const GameState& s) { return std::to_string(s.getPlayerShip() == grelt::Id("endurance")); }, "1",
         "m_playerShip " + unknownShip + " is a ship the game data does not know; endurance is flown instead"},
        {"m_playerShip",
         [&](Json::Value& d) {
             // One edit leads to three corrections in order. Endurance is no longer owned, so its
             // upgrade record goes; three_slots is owned without a record and gets one; the
             // unknown ship flown gives way to the ship that is owned.
             d["m_playerShip"] = unknownShip;
             d["m_playerShips"] = parse("[\"" + grelt::Id("three_slots").toString() + "\"]");
         },
         [](const GameState& s) { return std::to_string(s.getPlayerShip() == grelt::Id("three_slots")); }, "1",
         "m_shipUpgrades: 1 records of ships the player does not own are left out\n"
         "m_shipUpgrades: the owned ship three_slots has no upgrade record; a new one is made\n"
         "m_playerShip " + unknownShip + " is a ship the game data does not know; three_slots is flown instead"},
        {"m_playerShip",
         [&](Json::Value& d) {
             // Once the unknown ship is dropped no ship is left, so endurance is given back and
             // flown. Its old upgrade record has been left out by then, and the second reading
             // prints nothing, which shows that the ship came with a new one.
             d["m_playerShip"] = unknownShip;
             d["m_playerShips"] = parse("[\"" + unknownShip + "\"]");
         },
         [](const GameState& s) {
             // Both are checked because flying a ship that is not in the owned list would itself
             // be corrected at the next start.
             return std::to_string(s.getPlayerShip() == grelt::Id("endurance") && s.hasShip(grelt::Id("endurance")));
         },
         "1",
         "m_playerShips: 1 ships the game data does not know are left out\n"
         "m_shipUpgrades: 1 records of ships the player does not own are left out\n"
         "m_playerShip " + unknownShip + " is a ship the game data does not know; endurance is flown instead"},
        // Experience is only ever earned: below 0 the save was edited.
        {"m_experience", [](Json::Value& d) { d["m_level"]["m_experience"] = -100000; },
         [](const GameState& s) { return std::to_string(s.m_level->getExperience()); }, "0",
         "m_level.m_experience -100000 is below 0; 0 is kept"},
        {"m_experience", [](Json::Value& d) { d["m_level"]["m_experience"] = std::numeric_limits<std::int32_t>::min(); },
         [](const GameState& s) { return std::to_string(s.m_level->getExperience()); }, "0",
         "m_level.m_experience -2147483648 is below 0; 0 is kept"},
        {"m_experience", [](Json::Value& d) { d["m_level"]["m_experience"] = 260; },
         [](const GameState& s) { return std::to_string(s.m_level->getExperience()); }, "260", ""},
        {"m_currentEnergy", [](Json::Value& d) { d["m_currentEnergy"] = 1e39; }, energy, "1000000 100",
         "m_currentEnergy 1e+39 is above 1e+06; 1e+06 is kept"},
        {"m_currentEnergy", [](Json::Value& d) { d["m_currentEnergy"] = -1; }, energy, "0 100",
         "m_currentEnergy -1 is below 0; 0 is kept"},
        {"m_currentEnergy", [](Json::Value& d) { d["m_currentEnergy"] = std::nan(""); }, energy, "0 100",
         "m_currentEnergy nan is not a number; 0 is kept"},
        {"m_maxEnergy", [](Json::Value& d) { d["m_maxEnergy"] = std::numeric_limits<double>::infinity(); }, energy,
         "100 1000000", "m_maxEnergy inf is above 1e+06; 1e+06 is kept"},
        {"m_maxEnergy", [](Json::Value& d) { d["m_maxEnergy"] = -std::numeric_limits<double>::infinity(); }, energy,
         "100 0", "m_maxEnergy -inf is below 0; 0 is kept"},
        {"m_tiltCalibration", [](Json::Value& d) { d["m_tiltCalibration"][1] = 1e39; },
         [](const GameState& s) { return std::to_string(s.m_tiltCalibration.y); }, std::to_string(2.0f),
         "m_tiltCalibration[1] 1e+39 is above 2; 2 is kept"},
        {"m_tiltCalibration", [](Json::Value& d) { d["m_tiltCalibration"][0] = -std::numeric_limits<double>::infinity(); },
         [](const GameState& s) { return std::to_string(s.m_tiltCalibration.x); }, std::to_string(-2.0f),
         "m_tiltCalibration[0] -inf is below -2; -2 is kept"},
        {"m_freeHuntCounter", [](Json::Value& d) { d["m_freeHuntCounter"] = std::numeric_limits<std::int32_t>::max(); },
         [](const GameState& s) { return std::to_string(s.m_freeHuntCounter); }, "1000000000",
         "m_freeHuntCounter 2147483647 is above 1000000000; 1000000000 is kept"},
        {"m_explorationState", [&](Json::Value& d) { d["m_explorationState"][flamy] = parse("[-1, 999999, 2, 2]"); },
         [](const GameState& s) { return std::to_string(s.m_explorationState->getCount(grelt::Id("flamy_1"))); }, "1",
         "m_explorationState " + flamy + ": 3 entries that are no container index from 0 to 1023, or repeat one, are left out"},
        {"m_softCurrency", [](Json::Value& d) { d["m_softCurrency"] = true; }, credits, "0",
         "m_softCurrency true is not a number; 0 is kept"},
        {"m_softCurrency", [](Json::Value& d) { d["m_softCurrency"] = Json::Value(); }, credits, "0",
         "m_softCurrency null is not a number; 0 is kept"},
        {"m_softCurrency", [](Json::Value& d) { d["m_softCurrency"] = 1.5e19; }, credits, "9223372036854775807",
         "m_softCurrency 1.5e+19 is above 9223372036854775807; 9223372036854775807 is kept"},
        {"m_autofire", [](Json::Value& d) { d["m_autofire"] = "yes"; },
         [](const GameState& s) { return std::to_string(s.m_autofire); }, "0",
         "m_autofire \"yes\" is neither true nor false; false is kept"},
        {"m_playerShips", [&](Json::Value& d) { d["m_playerShips"].append(unknownShip); }, owned, "endurance",
         "m_playerShips: 1 ships the game data does not know are left out"},
        {"m_playerShip", [&](Json::Value& d) { d["m_playerShip"] = grelt::Id("three_slots").toString(); },
         [](const GameState& s) { return std::to_string(s.getPlayerShip() == grelt::Id("endurance")); }, "1",
         "m_playerShip three_slots is a ship the player does not own; endurance is flown instead"},
        {"weapon identity",
         [&](Json::Value& d) {
             // With the counter at 2^63 - 1 there is no next number, and adding one would
             // overflow. The second weapon gets the lowest identity not held instead: 1 is the
             // fitted gun, so it becomes 2, and the counter stays where it is.
             constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();
             d["m_playerInventory"]["m_uniqueItems"].append(weapon(top, "gun", 1));
             d["m_playerInventory"]["m_uniqueItems"].append(weapon(top, "gun", 1));
             d["m_itemIdsCounter"] = Json::Int64(top);
         },
         weaponIds, "1 9223372036854775807 2 counter 9223372036854775807",
         "m_playerInventory weapon identity 9223372036854775807 is held twice; the later one becomes 2"},
        {"m_newUniqueItems", [](Json::Value& d) { d["m_playerInventory"]["m_newUniqueItems"] = parse("[1, 77, 78]"); },
         [](const GameState& s) { return std::to_string(s.m_playerInventory->m_newUniqueItems.size()); }, "1",
         "m_playerInventory.m_newUniqueItems: 2 marks of weapons not held are left out"},
        {"m_stageQueue",
         [&](Json::Value& d) {
             // Of the three entries the unknown stage goes first, then the second mention of the
             // shop, which leaves one. The two reasons are counted apart, so two lines are
             // printed.
             Json::Value& queue = d["m_tutorial"]["m_stageQueue"];
             for (const char* stage : {"TUTORIAL_STAGE_SHOP", "no_such_stage", "TUTORIAL_STAGE_SHOP"}) {
                 Json::Value entry(Json::objectValue);
                 entry["screen"] = 0;
                 entry["stageId"] = grelt::Id(stage).toString();
                 queue.append(entry);
             }
         },
         [](const GameState& s) { return std::to_string(s.m_tutorial->getQueue().size()); }, "1",
         "m_tutorial.m_stageQueue: 1 entries of stages the game does not know are left out\n"
         "m_tutorial.m_stageQueue: 1 repeated entries are left out"},
        {"ship upgrade level, no inner ship",
         [&](Json::Value& d) {
             // The key under which the record is stored already names the ship, so a missing inner
             // id costs nothing and prints nothing. The level is spoiled as well, to show that the
             // record is still read and its fourth level, CARGO, held to 5.
             Json::Value& record = d["m_shipUpgrades"]["m_states"][endurance];
             record.removeMember("m_shipId");
             record["m_upgradeLevels"][3] = 2147483647;
         },
         [&](const GameState& s) { return shipLevel(s, ShipUpgrade::CARGO); }, "5",
         "m_shipUpgrades: ship endurance CARGO level 2147483647 is above 5; 5 is kept"},
        {"ship upgrade level, another ship inside",
         [&](Json::Value& d) {
             // The key and the inner id disagree, and the key wins: the levels stay with endurance
             // instead of moving to three_slots.
             Json::Value& record = d["m_shipUpgrades"]["m_states"][endurance];
             record["m_shipId"] = grelt::Id("three_slots").toString();
             record["m_upgradeLevels"][3] = 2147483647;
         },
         [&](const GameState& s) {
             // The second number shows that the inner id was put right too. A record that kept the
             // other ship's name would print its line again at the next start.
             return shipLevel(s, ShipUpgrade::CARGO) + " " +
                    std::to_string(s.getShipUpgradeState(grelt::Id("endurance"))->getShipId() == grelt::Id("endurance"));
         },
         "5 1",
         "m_shipUpgrades: the record of ship endurance names ship three_slots; it is kept as endurance's\n"
         "m_shipUpgrades: ship endurance CARGO level 2147483647 is above 5; 5 is kept"},
        {"ship upgrade record missing", [&](Json::Value& d) { d["m_shipUpgrades"]["m_states"].removeMember(endurance); },
         [&](const GameState& s) { return shipLevel(s, ShipUpgrade::CARGO); }, "1",
         "m_shipUpgrades: the owned ship endurance has no upgrade record; a new one is made"},

        // One bad element or field resets only itself: the rest of its
        // section stays as saved.
        {"m_newUniqueItems", [](Json::Value& d) { d["m_playerInventory"]["m_newUniqueItems"] = 5; }, inventory,
         "weapons 1 iron 5 marks 0", "m_playerInventory.m_newUniqueItems 5 is not a list; it is read as empty"},
        {"m_newUniqueItems element",
         [](Json::Value& d) { d["m_playerInventory"]["m_newUniqueItems"] = parse("[1, \"one\"]"); }, inventory,
         "weapons 1 iron 5 marks 1", "m_playerInventory.m_newUniqueItems: 1 entries that are no weapon identities are left out"},
        {"m_uniqueItems element",
         [&](Json::Value& d) {
             // The bad element comes before a valid weapon on purpose: a reader that stopped at
             // the 5 would lose weapon 9. Together with the fitted gun two weapons remain.
             d["m_playerInventory"]["m_uniqueItems"].append(5);
             d["m_playerInventory"]["m_uniqueItems"].append(weapon(9, "gun", 2));
             d["m_itemIdsCounter"] = 9;
         },
         inventory, "weapons 2 iron 5 marks 0", "m_playerInventory.m_uniqueItems: 1 entries that are no weapons are left out"},
        {"m_equipment element", [](Json::Value& d) { d["m_playerInventory"]["m_equipment"]["m_equipment"].append("gun"); },
         inventory, "weapons 1 iron 5 marks 0", "m_playerInventory.m_equipment: 1 entries that are no weapons are left out"},
        {"m_counts", [](Json::Value& d) { d["m_playerInventory"]["m_otherItems"]["m_counts"] = 5; }, inventory,
         "weapons 1 iron none marks 0", "m_counts is not a record of counts; the goods are read as none"},
        {"one ship's upgrade record", withSecondShip(5), ships, "endurance 13 three_slots 11 ",
         "m_shipUpgrades: the record of ship three_slots 5 is not a record; a new one is made"},
        {"one ship's upgrade record", withSecondShip(parse("[1, 2]")), ships, "endurance 13 three_slots 11 ",
         "m_shipUpgrades: the record of ship three_slots [1,2] is not a record; a new one is made"},
        {"kill count", killCounts("77"), stats, "drones 4 fighters 0 ore 12 earned 0",
         "m_stats.m_killsByBreedId fighters \"77\" is not a number; 0 is kept"},
        {"kill count", killCounts(1e10), stats, "drones 4 fighters 2147483647 ore 12 earned 0",
         "m_stats.m_killsByBreedId fighters 10000000000 is above 2147483647; 2147483647 is kept"},
        {"m_softCurrencyEarned",
         [&](Json::Value& d) {
             // killCounts returns an edit, which is run at once on this document; the negative
             // earnings are then added to its sound counts.
             killCounts(1)(d);
             d["m_stats"]["m_softCurrencyEarned"] = -1;
         },
         stats, "drones 4 fighters 1 ore 12 earned 0", "m_stats.m_softCurrencyEarned -1 is below 0; 0 is kept"},
        {"m_killsByBreedId", [](Json::Value& d) { d["m_stats"]["m_killsByBreedId"] = "many"; d["m_stats"]["m_oreMined"] = 12; },
         stats, "drones none fighters none ore 12 earned 0",
         "m_stats.m_killsByBreedId \"many\" is not a record; it is read as empty"},
        {"m_stageQueue element",
         [&](Json::Value& d) {
             // The bad entry must cost neither the stage already completed nor the entry queued
             // before it, so both are put in place first.
             d["m_tutorial"]["m_stages"].append(grelt::Id("TUTORIAL_STAGE_SHOP").toString());
             d["m_tutorial"]["m_stageQueue"].append(queueEntry("TUTORIAL_STAGE_GALAXY_MAP"));
             d["m_tutorial"]["m_stageQueue"].append(5);
         },
         tutorialQueue, "1 queued, 1 done", "m_tutorial.m_stageQueue: 1 entries that are no records are left out"},
        {"m_explorationState entry",
         [&](Json::Value& d) {
             // One mission has a valid list and the other a number. The valid one keeps its single
             // index while the other counts as nothing collected.
             d["m_explorationState"][flamy] = parse("[1]");
             d["m_explorationState"][grelt::Id("flamy_2").toString()] = 5;
         },
         [](const GameState& s) {
             return std::to_string(s.m_explorationState->getCount(grelt::Id("flamy_1"))) + " " +
                    std::to_string(s.m_explorationState->getCount(grelt::Id("flamy_2")));
         },
         "1 0", "m_explorationState " + grelt::Id("flamy_2").toString() + " 5 is not a list; it is left out"},
        {"lastTimeShown",
         [](Json::Value& d) {
             // The count of 3 stands beside the unreadable time and must survive it.
             d["m_rateGameState"]["shownCount"] = 3;
             d["m_rateGameState"]["lastTimeShown"] = "yesterday";
         },
         [](const GameState& s) {
             // lastTimeShown can be without a value, so it is tested before it is read. "never" is
             // a different result from a time of 0.
             return std::to_string(s.m_rateGameState->shownCount) + " " +
                    (s.m_rateGameState->lastTimeShown ? std::to_string(*s.m_rateGameState->lastTimeShown) : "never");
         },
         "3 never", "m_rateGameState.lastTimeShown \"yesterday\" is not a time; it is left out"},

        // Numbers are held to the largest value of their type, never wrapped.
        {"m_softCurrency", [&](Json::Value& d) { d["m_softCurrency"] = k2To63; }, credits, "9223372036854775807",
         "m_softCurrency 9223372036854775808 is above 9223372036854775807; 9223372036854775807 is kept"},
        {"m_softCurrency", [](Json::Value& d) { d["m_softCurrency"] = 9223372036854775808.0; }, credits,
         "9223372036854775807",
         "m_softCurrency 9.2233720368547758e+18 is above 9223372036854775807; 9223372036854775807 is kept"},
        {"m_itemIdsCounter", [&](Json::Value& d) { d["m_itemIdsCounter"] = k2To63; }, weaponIds,
         "1 counter 9223372036854775807",
         "m_itemIdsCounter 9223372036854775808 is above 9223372036854775807; 9223372036854775807 is kept"},
        {"weapon identity",
         [&](Json::Value& d) {
             // The helper takes a signed identity and cannot be given 2^63, so the weapon is made
             // with 0 and the field is overwritten. The identity is then held to 2^63 - 1, and
             // only after that is the counter of 1 found to be below it, hence two lines.
             Json::Value item = weapon(0, "gun", 1);
             item["m_id"] = k2To63;
             d["m_playerInventory"]["m_uniqueItems"].append(item);
         },
         weaponIds, "1 9223372036854775807 counter 9223372036854775807",
         "m_playerInventory weapon m_id 9223372036854775808 is above 9223372036854775807; 9223372036854775807 is kept\n"
         "m_itemIdsCounter 1 is below the weapon identity 9223372036854775807; 9223372036854775807 is kept"},
        {"weapon identity below 1, from an older game whose counter wrapped",
         [&](Json::Value& d) {
             // The smallest 64-bit number is no valid identity, and the counter at its top cannot
             // supply the next one. The weapon gets 2, the lowest free identity beside the fitted
             // gun's 1.
             d["m_playerInventory"]["m_uniqueItems"].append(weapon(std::numeric_limits<std::int64_t>::min(), "gun", 1));
             d["m_itemIdsCounter"] = Json::Int64(kTop);
         },
         weaponIds, "1 2 counter 9223372036854775807",
         "m_playerInventory weapon identity -9223372036854775808 is below 1; it becomes 2"},

        // The daily gift: a claim time that cannot be read closes the gift
        // for the day, and a claim dated in the future (a server that once
        // answered 2099-12-31) holds it no longer than today.
        {"m_dailyBonus.m_timepoint", [](Json::Value& d) { d["m_dailyBonus"]["m_timepoint"] = "1773100801"; }, gift,
         "closed today, open tomorrow", "m_dailyBonus.m_timepoint \"1773100801\" is not a time; today counts as claimed"},
        {"m_dailyBonus", [](Json::Value& d) { d["m_dailyBonus"] = 5; }, gift, "closed today, open tomorrow",
         "m_dailyBonus 5 is not a record; today counts as claimed"},
        {"m_dailyBonus.m_timepoint", [](Json::Value& d) { d["m_dailyBonus"]["m_timepoint"] = Json::Int64(4102358401); },
         gift, "closed today, open tomorrow", ""},

        // Ids the game data does not know are left out, counted in one line.
        {"m_completeMissions",
         [&](Json::Value& d) {
             // Of the three entries only the first is a mission of the game data. The other two
             // are well-formed text but unknown as ids, so they are counted together as 2.
             d["m_completeMissions"] = parse("[\"" + grelt::Id("flamy_1").toString() + "\", \"" + noSuchMission + "\", \"12\"]");
         },
         completed, "1 1", "m_completeMissions: 2 entries of missions the game data does not know are left out"},
        {"m_unlockedSolarSystems", [&](Json::Value& d) { d["m_unlockedSolarSystems"].append(grelt::Id("ss_nowhere").toString()); },
         unlocked, "1 1", "m_unlockedSolarSystems: 1 entries of solar systems the game data does not know are left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Json::Value document = valid;
        c.save(document);
        ::testing::internal::CaptureStderr();
        // The result is held in a variable so the capture is closed before a refusal can end the
        // test.
        const bool accepted = read(document);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(accepted);
        EXPECT_EQ(c.kept(*state_), c.keeps);
        // The whole output is compared, so an extra line fails the case just as a missing one
        // does. A case that should be silent expects an empty text.
        EXPECT_EQ(printed, savedGameLines(c.line));
        // What the game keeps is what it saves next: a second reading
        // prints nothing, keeps the same and writes the same.
        const Json::Value written = state_->toJson();
        // Sends the corrected document through the encoded record. This matters for cases such as
        // NaN and infinity, whose replacements have to be finite numbers that JSON can hold. The
        // helper puts state_ back, so the reading below starts from the same fixture.
        expectReadsBackAsWritten(written);
        ::testing::internal::CaptureStderr();
        // Reading the corrected document once more shows that a correction settles in one step. A
        // value that was changed again, or reported at every start, would fail here.
        ASSERT_TRUE(read(written));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(c.kept(*state_), c.keeps);
        EXPECT_EQ(timeless(state_->toJson()), timeless(written));
    }
}

// A counter at its end (an edited save, or 2^63 - 1 weapons later) hands
// out the lowest identities nobody holds: no weapon is ever numbered below 1,
// and the next start finds no two weapons sharing one.
TEST_F(GameStateJsonTest, NewWeaponsAfterTheCounterIsAtItsEndNeverWrap) {
    // The edited document holds a weapon with the largest possible identity and a counter equal to
    // it. Both agree with each other, so the trouble starts only when another weapon is added.
    Json::Value document = newGame().toJson();
    Json::Value top(Json::objectValue);
    top["m_id"] = Json::Int64(std::numeric_limits<std::int64_t>::max());
    top["m_name"] = grelt::Id("gun").toString();
    top["m_upgradeLevel"] = 1;
    document["m_playerInventory"]["m_uniqueItems"].append(top);
    document["m_itemIdsCounter"] = Json::Int64(std::numeric_limits<std::int64_t>::max());
    ASSERT_TRUE(read(document));

    // Asks for two weapons, so the search for a free identity has to take the first one it hands
    // out into account. Searching from the bottom, 1 is the fitted gun, 2 is free, and then 3.
    state_->m_playerInventory->addItem(grelt::Id("gun"), 2, true);
    std::vector<std::int64_t> ids;
    for (const UniquePlayerItem& item : state_->m_playerInventory->m_uniqueItems) ids.push_back(item.m_id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{std::numeric_limits<std::int64_t>::max(), 2, 3}));
    // The counter keeps its top value although 2 and 3 were handed out. Moving it down would place
    // it below the weapon with the largest identity, which the next load would have to correct.
    EXPECT_EQ(state_->m_itemIdsCounter, std::numeric_limits<std::int64_t>::max());

    const Json::Value written = state_->toJson();
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(read(written));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no weapon shares an identity at the next start";
    // The marks refer to weapons by identity, so they show that the new ones are still the same
    // weapons after loading. The weapon placed in the document had no mark and gets none.
    EXPECT_EQ(state_->m_playerInventory->m_newUniqueItems, (std::unordered_set<std::int64_t>{2, 3}));
}

// The flag controlsV2introduced decides whether the old steering settings are dropped. Loading
// sets it, so the second half can store the player's own settings again and expect them to last.
TEST_F(GameStateJsonTest, TheSteeringResetHappensOnce) {
    Json::Value document = newGame().toJson();
    // The flag is cleared in the document rather than removed, and all three steering values are
    // set to something the reset has to change.
    document["m_playerProgressState"]["controlsV2introduced"] = false;
    document["m_tiltCalibration"] = parse("[0.5, 0.25, 0.125]");
    document["m_hasEverBeenCalibrated"] = true;
    document["m_sensitivity"] = 0.9;
    ASSERT_TRUE(read(document));
    EXPECT_EQ(state_->m_tiltCalibration, glm::vec3(0.0f));
    EXPECT_FALSE(state_->m_hasEverBeenCalibrated);
    EXPECT_EQ(state_->getSensitivity(), 0.5f);
    EXPECT_TRUE(state_->m_playerProgressState->controlsV2introduced);

    // The player calibrates again after the reset. These values come back unchanged only if the
    // set flag was saved with them.
    state_->setTiltCalibration(glm::vec3(0.5f, 0.25f, 0.125f));
    state_->setSensitivity(0.9f);
    ASSERT_TRUE(read(state_->toJson()));
    EXPECT_EQ(state_->m_tiltCalibration, glm::vec3(0.5f, 0.25f, 0.125f));
    EXPECT_EQ(state_->getSensitivity(), 0.9f);
}

// With both flamy missions complete the late system opens while the document is being read, and an
// event tells of it. The test covers three loads: one that unlocks, one of the state just
// unlocked, and one of a new game with no mission done.
TEST_F(GameStateJsonTest, FinishingTheFirstSystemUnlocksTheLateOneOnLoadingOnce) {
    Json::Value document = newGame().toJson();
    // The raw strings supply the brackets, quotes and comma, giving a list of two ids as text.
    document["m_completeMissions"] = parse(R"([")" + grelt::Id("flamy_1").toString() + R"(", ")" +
                                           grelt::Id("flamy_2").toString() + R"("])");
    // The log has to exist before the read, because the event is published during it and a later
    // listener would miss it.
    EventLog<events::LocationUnlocked> unlocked(bus_);
    ASSERT_TRUE(read(document));
    EXPECT_FALSE(state_->isSolarSystemLocked(SS_DAAR));
    ASSERT_EQ(unlocked.events.size(), 1u);
    EXPECT_EQ(unlocked.events[0].location, SS_DAAR);

    // The written document already has the system unlocked, so loading it has nothing to announce.
    // The log still holds the one event from before.
    ASSERT_TRUE(read(state_->toJson()));
    EXPECT_EQ(unlocked.events.size(), 1u);

    // A log of its own counts from this point on, so it has to be empty and does not depend on the
    // event recorded above.
    EventLog<events::LocationUnlocked> notYet(bus_);
    ASSERT_TRUE(read(newGame().toJson()));
    EXPECT_TRUE(state_->isSolarSystemLocked(SS_DAAR));
    EXPECT_TRUE(notYet.events.empty());
}

// Where the table above looks at the edited value itself, this test looks at everything else: the
// rest of the document must read back exactly as it was saved.
TEST_F(GameStateJsonTest, AValueOfTheWrongTypeCostsOnlyItselfWithOneLine) {
    GameState& state = newGame();
    // The volume and autofire differ from the 0 and false that a bad value is reset to. If damage
    // elsewhere reset them as well, the comparison of the remaining keys would show it.
    state.setSoundVolume(77);
    state.m_autofire = true;
    const Json::Value valid = state.toJson();
    const std::string gun = grelt::Id("gun").toString();
    struct Case {
        const char* name;
        // The top-level key the edit touches: everything else reads back as it was.
        const char* key;
        // Edits a copy of the valid document. An edit may touch just the one top-level key named
        // beside it, since that key alone is left out of the comparison.
        std::function<void(Json::Value&)> change;
        std::string line;
    };
    // An empty list of ships sets off further corrections: endurance's upgrade record is dropped
    // and endurance is then given back. The upgrades still take part in the comparison, so the new
    // record must equal the one lost. In the nesting case the outermost of the 500 lists is the
    // queue itself, holding one element that is no record, hence the count of 1.
    const Case cases[] = {
        {"text for a number", "m_soundVolume", [](Json::Value& d) { d["m_soundVolume"] = "loud"; },
         "m_soundVolume \"loud\" is not a number; 0 is kept"},
        {"text for a boolean", "m_autofire", [](Json::Value& d) { d["m_autofire"] = "yes"; },
         "m_autofire \"yes\" is neither true nor false; false is kept"},
        {"object for an array", "m_playerShips",
         [](Json::Value& d) { d["m_playerShips"] = Json::Value(Json::objectValue); },
         "m_playerShips {} is not a list; it is read as empty\n"
         "m_shipUpgrades: 1 records of ships the player does not own are left out\n"
         "m_playerShip endurance is a ship the player does not own; endurance is flown instead"},
        {"number for the tilt", "m_tiltCalibration", [](Json::Value& d) { d["m_tiltCalibration"] = 5; },
         "m_tiltCalibration 5 is not a list; 0 0 0 is kept"},
        {"array for a record", "m_playerInventory",
         [](Json::Value& d) { d["m_playerInventory"] = Json::Value(Json::arrayValue); },
         "m_playerInventory: \"m_playerInventory\" is not an object; the record is read as new"},
        {"text count", "m_playerInventory",
         [&](Json::Value& d) { d["m_playerInventory"]["m_otherItems"]["m_counts"][gun] = "5"; },
         "m_counts " + gun + " is not a number; the stack is left out"},
        {"huge volume", "m_soundVolume", [](Json::Value& d) { d["m_soundVolume"] = Json::Int64(1) << 40; },
         "m_soundVolume 1099511627776 is above 100; 100 is kept"},
        {"text experience", "m_level", [](Json::Value& d) { d["m_level"]["m_experience"] = "lots"; },
         "m_level.m_experience \"lots\" is not a number; 0 is kept"},
        {"number meta", "__meta", [](Json::Value& d) { d["__meta"] = 5; },
         "__meta: \"__meta\" is not an object; it is read as empty"},
        {"array of ships", "m_shipUpgrades",
         [](Json::Value& d) { d["m_shipUpgrades"]["m_states"] = Json::Value(Json::arrayValue); },
         "m_shipUpgrades: \"m_states\" is not an object; the record is read as new\n"
         "m_shipUpgrades: the owned ship endurance has no upgrade record; a new one is made"},
        {"deep nesting in a record", "m_tutorial",
         [](Json::Value& d) { d["m_tutorial"]["m_stageQueue"] = parse(std::string(500, '[') + std::string(500, ']')); },
         "m_tutorial.m_stageQueue: 1 entries that are no records are left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value document = valid;
        c.change(document);
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(read(document));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), savedGameLines(c.line));
        // The save time and the edited key are taken out of both documents; whatever is left has
        // to be equal. Working on copies keeps the valid document whole for the next case.
        Json::Value expected = timeless(valid);
        Json::Value kept = timeless(state_->toJson());
        for (Json::Value* d : {&expected, &kept}) d->removeMember(c.key);
        EXPECT_EQ(kept, expected);
        expectReadsBackAsWritten(state_->toJson());
    }
}

// Calls fromJson on the running state itself and not through read, which would make a fresh state
// each time and hide a change to the old one.
TEST_F(GameStateJsonTest, WhatIsNoSaveAtAllIsRefusedAndLeavesTheStateAsItWas) {
    GameState& state = newGame();
    state.setSoundVolume(77);
    // Taken after the volume is set to 77, so a refused document that put the state back to its
    // initial values would show as a difference.
    const Json::Value before = timeless(state.toJson());
    for (const char* text : {"null", "[]", "\"ver\"", "10", R"({"ver": 11})", R"({"ver": 9})"}) {
        EXPECT_FALSE(state.fromJson(grelt::JsonUtils::fromString(text))) << text;
        EXPECT_EQ(timeless(state.toJson()), before) << text;
    }
    // The refused documents did not reach the last-set settings either.
    EXPECT_EQ(newGame().getSoundVolume(), 77);
}

TEST_F(GameStateJsonTest, UnknownGoodsAreLeftOutAndTheRestIsReadAsSaved) {
    Json::Value document = newGame().toJson();
    const std::string unknown = grelt::Id("no_such_goods").toString();
    // A reference into the document, so the lines below change what is read. The unknown goods are
    // added as new, while the iron stack of a new game is changed from 5 to 7.
    Json::Value& counts = document["m_playerInventory"]["m_otherItems"]["m_counts"];
    counts[unknown] = 3;
    counts[grelt::Id("goods_ore_iron").toString()] = 7;
    ASSERT_TRUE(read(document));
    const Inventory& items = state_->m_playerInventory->m_otherItems;
    EXPECT_EQ(items.getItemCount(grelt::Id("no_such_goods")), 0);
    EXPECT_EQ(items.getItemCount(grelt::Id("goods_ore_iron")), 7);
    // The 7 is the iron and the 5 is other ore that a new game holds. The 3 unknown goods must be
    // in neither sum, or the total would be 15. Checking the total beside the single stacks shows
    // that the two agree.
    EXPECT_EQ(items.getTotalCount(), 7 + 5);
    EXPECT_EQ(items.countByType(ItemType::ORE), 7 + 5);
}

TEST_F(GameStateJsonTest, DeeplyNestedTextIsNoDocument) {
    // Builds a hundred thousand nested lists under a key with no meaning, in a document that
    // otherwise has the right version. A reader that calls itself for each level could run out of
    // stack on it. The text goes to fromString directly, as parse would report a null result as a
    // failure.
    const std::string deep = "{\"ver\": 10, \"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_FALSE(read(grelt::JsonUtils::fromString(deep)));
    // Nesting under a key nobody reads is harmless.
    const std::string shallow = "{\"ver\": 10, \"x\": " + std::string(200, '[') + std::string(200, ']') + "}";
    EXPECT_TRUE(read(parse(shallow)));
}

} // namespace
} // namespace zorva::testing
