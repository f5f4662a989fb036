/*
 * Checks how a GameState is filled, changed and saved. StateFixture supplies the surroundings:
 * newGame() hands out the installed state, bus_ carries the events that the state publishes, and
 * lastSet_ holds the settings that outlive a reset. Most tests start a new game, call a few state
 * methods, then read the result back through getters, public fields or events caught on the bus.
 * The missions and ships come from the data loaded before each test, so their ids and counts must
 * match that data.
 */
#include "game/state/GameState.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "StateFixture.h"
#include "engine/resources/MemoryFileSystem.h"
#include "engine/resources/ResourceManager.h"
#include "fmod/Studio.h"
#include "game/app/GameSounds.h"
#include "game/app/Events.h"
#include "game/app/GlobalIds.h"
#include "game/database/GameDatabase.h"
#include "game/database/MissionDescription.h"
#include "game/state/PlayerInventory.h"
#include "game/state/SaveGameCodec.h"
#include "game/state/ShipUpgradeState.h"
#include "game/state/Tutorial.h"

namespace zorva::testing {
namespace {

// A new game holds five of each of these as stacked goods in m_otherItems, so neither shows up
// among the unique items.
const grelt::Id kOreSoil("goods_ore_asteroid_soil");
const grelt::Id kOreIron("goods_ore_iron");

class GameStateTest : public StateFixture {
protected:
    // The data goes in after the base setup and before a test calls newGame(), so the tests can
    // look up missions, ships and goods from the start.
    void SetUp() override {
        StateFixture::SetUp();
        loadData();
    }

    // Both ids must exist in the loaded data. ASSERT_NE needs a function that returns void, so a
    // wrong id is reported here with EXPECT_NE and does not end the test. The reference is good
    // only as long as the database keeps the description.
    const MissionDescription& mission(const char* location, const char* id) {
        const auto found = database().getMission(grelt::Id(location), grelt::Id(id));
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }
};

// Pins the starting values that the other tests build on: a balance of 0, one open system, one
// ship with one gun, and volumes of 100.
TEST_F(GameStateTest, ANewGameStartsWithTheShipTheFirstSystemTheGunAndTheGoods) {
    GameState& state = newGame();

    EXPECT_EQ(state.getPlayerShip(), grelt::Id("endurance"));
    EXPECT_TRUE(state.hasShip(grelt::Id("endurance")));
    EXPECT_NE(state.getShipUpgradeState(grelt::Id("endurance")), nullptr);
    EXPECT_FALSE(state.isSolarSystemLocked(SS_FLAMY));
    EXPECT_EQ(state.m_unlockedSolarSystems.size(), 1u);
    EXPECT_EQ(state.getLastVisitedSolarSystem(), SS_FLAMY);
    EXPECT_EQ(state.m_lastUnlockedLocation, SS_FLAMY);
    // The extra parentheses keep the comma inside the braces from being read by the preprocessor
    // as another macro argument.
    EXPECT_EQ(state.getCurrency(CurrencyKind::SOFT), (GameCurrency{0, CurrencyKind::SOFT}));
    EXPECT_EQ(state.m_currentEnergy, 100.0f);
    EXPECT_EQ(state.m_maxEnergy, 100.0f);

    const PlayerInventory& inventory = *state.m_playerInventory;
    // ASSERT stops the test here if the list is empty, since the next check reads its first
    // element.
    ASSERT_EQ(inventory.getEquipment().getItems().size(), 1u);
    EXPECT_EQ(inventory.getEquipment().getItems()[0], (UniquePlayerItem{1, grelt::Id("pixel_gun"), 1}));
    EXPECT_TRUE(inventory.m_uniqueItems.empty());
    EXPECT_TRUE(inventory.m_newUniqueItems.empty());
    EXPECT_EQ(inventory.m_otherItems.getItemCount(kOreSoil), 5);
    EXPECT_EQ(inventory.m_otherItems.getItemCount(kOreIron), 5);
    // One unique item exists and the counter stands at 1; the stacked ore did not move it. Adding
    // a second unique item takes it to 2, as the next test shows.
    EXPECT_EQ(state.m_itemIdsCounter, 1);

    EXPECT_EQ(state.getSoundVolume(), 100);
    EXPECT_EQ(state.getMusicVolume(), 100);
    // 0.5 has an exact float form, so plain equality is enough here.
    EXPECT_EQ(state.getSensitivity(), 0.5f);
    EXPECT_EQ(state.m_hudOpacity, 0.5f);
    EXPECT_TRUE(state.m_sendNotifications);
    EXPECT_FALSE(state.m_autofire);
    EXPECT_EQ(state.m_languageId, LANG_EN);
    EXPECT_TRUE(state.hasIncompleteStoryLocation());
    EXPECT_FALSE(state.isMainStoryCompleted());
    EXPECT_TRUE(state.m_completeMissions.empty());
}

TEST_F(GameStateTest, ANewGameBuiltBesideTheInstalledOneFillsOnlyItself) {
    // A reset builds the new state while the old one is still installed.
    GameState& installed = newGame();
    // A plain local that is not installed, so whatever initNewGame() wrote through the installed
    // state would show up as a doubled gun or a counter of 2 there.
    GameState replacement;
    replacement.initNewGame();
    EXPECT_EQ(replacement.m_itemIdsCounter, 1);
    EXPECT_EQ(replacement.m_playerInventory->getEquipment().getItems().size(), 1u);
    EXPECT_EQ(installed.m_itemIdsCounter, 1);
    EXPECT_EQ(installed.m_playerInventory->getEquipment().getItems().size(), 1u);
    // From here on the two states fly different ships. An inventory that asked the installed state
    // for its ship, and not its own owner, would judge the free slots by the wrong one.
    installed.setPlayerShip(grelt::Id("three_slots"));
    replacement.m_playerInventory->addItem(grelt::Id("gun"), 1, false);
    replacement.m_playerInventory->equipItem(grelt::Id("gun"));
    // Each state numbers its own items: the added gun moves this counter from 1 to 2 and leaves
    // the installed one at 1.
    EXPECT_EQ(replacement.m_itemIdsCounter, 2);
    EXPECT_EQ(installed.m_itemIdsCounter, 1);
    // Its own ship, Endurance, has one slot, taken by the starting gun.
    EXPECT_EQ(replacement.m_playerInventory->m_uniqueItems.size(), 1u);
}

// The language source is asked while a new game is built, so it has to be set before newGame().
// Japanese falls back to English even though LANG_JA exists. The second game is not held to the
// Russian of the first, because a language picked from the device does not count as one the player
// set.
TEST_F(GameStateTest, TheDeviceLanguageChoosesRussianOrEnglish) {
    database().setPreferredLanguageSource([] { return std::string("ru-RU"); });
    EXPECT_EQ(newGame().m_languageId, LANG_RU);
    database().setPreferredLanguageSource([] { return std::string("ja-JP"); });
    EXPECT_EQ(newGame().m_languageId, LANG_EN);
}

TEST_F(GameStateTest, AffordabilityNeedsAPositivePriceOfARealKind) {
    GameState& state = newGame();
    state.addCurrency(MakeCurrency(300, CurrencyKind::SOFT));
    struct Case {
        GameCurrency price;
        bool affordable;
    };
    // The balance is 300 for every row. The price of 1 in kind 1 is far below that, so only its
    // kind can be the reason for the refusal.
    const Case cases[] = {
        {GameCurrency{0, CurrencyKind::SOFT}, false},  // a missing price is never affordable
        {GameCurrency{300, CurrencyKind::SOFT}, true}, // exactly what is held
        {GameCurrency{301, CurrencyKind::SOFT}, false},
        {GameCurrency{1, static_cast<CurrencyKind>(1)}, false}, // no such currency
        {GameCurrency(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(state.canAfford(c.price), c.affordable) << c.price.amount << " of kind "
                                                         << static_cast<int>(c.price.kind);
    }
    // MakeCurrency raises a negative amount to 0, while brace initialisation keeps it as given.
    // Tests that need a negative amount therefore use braces.
    EXPECT_EQ(MakeCurrency(-5, CurrencyKind::SOFT), (GameCurrency{0, CurrencyKind::SOFT}));
}

TEST_F(GameStateTest, CurrencyChangesPublishTheChangeThenTheAmountAndASpendBeyondTheBalanceIsRefused) {
    GameState& state = newGame();
    // All three handlers write to one list, so the order between different event types can be
    // checked and not just their number.
    std::vector<std::string> heard;
    auto a = bus_.subscribe<events::SimpleEvent>([&](const auto& e) { heard.push_back("simple " + std::to_string(e.id)); });
    auto b = bus_.subscribe<events::EarnedCurrency>([&](const auto& e) { heard.push_back("earned " + std::to_string(e.amount)); });
    auto c = bus_.subscribe<events::SpentCurrency>([&](const auto& e) { heard.push_back("spent " + std::to_string(e.amount)); });

    state.addCurrency(MakeCurrency(0, CurrencyKind::SOFT));
    state.spendCurrency(MakeCurrency(0, CurrencyKind::SOFT));
    // Built with braces because MakeCurrency would turn -20 into 0 and repeat the case above.
    state.addCurrency(GameCurrency{-20, CurrencyKind::SOFT});
    EXPECT_TRUE(heard.empty());

    state.addCurrency(MakeCurrency(300, CurrencyKind::SOFT));
    // More than is held is refused whole: nothing spent, nothing told.
    EXPECT_FALSE(state.spendCurrency(MakeCurrency(500, CurrencyKind::SOFT)));
    EXPECT_EQ(state.getCurrency(CurrencyKind::SOFT).getAmount(), 300);
    // Spending exactly the balance is allowed and leaves 0.
    EXPECT_TRUE(state.spendCurrency(MakeCurrency(300, CurrencyKind::SOFT)));
    EXPECT_EQ(state.getCurrency(CurrencyKind::SOFT).getAmount(), 0);
    // Each accepted change gives two entries, the simple event with id 0 first and the amount
    // second. The refused 500 left no trace between them.
    EXPECT_EQ(heard, (std::vector<std::string>{"simple 0", "earned 300", "simple 0", "spent 300"}));
}

TEST_F(GameStateTest, UnlockingPublishesOnlyForANewLocation) {
    GameState& state = newGame();
    // Listening starts after newGame(), so the log holds just what the unlocks below publish.
    EventLog<events::LocationUnlocked> unlocked(bus_);

    state.unlockSolarSystem(SS_COLD);
    EXPECT_FALSE(state.isSolarSystemLocked(SS_COLD));
    EXPECT_EQ(state.m_lastUnlockedLocation, SS_COLD);
    EXPECT_TRUE(state.m_newLocationUnlocked);
    ASSERT_EQ(unlocked.events.size(), 1u);
    EXPECT_EQ(unlocked.events[0].location, SS_COLD);

    // Cleared by hand, so that a second unlock which wrongly set the mark again would be seen.
    state.m_newLocationUnlocked = false;
    // This system has been open since the new game began. Unlocking it again must not replace
    // SS_COLD as the last unlocked location.
    state.unlockSolarSystem(SS_FLAMY);
    EXPECT_EQ(state.m_lastUnlockedLocation, SS_COLD);
    EXPECT_FALSE(state.m_newLocationUnlocked);
    EXPECT_EQ(unlocked.events.size(), 1u);
}

// Unlocking this one system also reaches into the tutorial: the galaxy map stage counts as
// completed, and a single hint about the first unlocked location is left waiting for screen 1.
TEST_F(GameStateTest, UnlockingTheBigPlanetSettlesTheGalaxyMapHints) {
    GameState& state = newGame();
    state.unlockSolarSystem(SS_BIG_PLANET);
    EXPECT_TRUE(state.m_tutorial->isStageCompleted(grelt::Id("TUTORIAL_STAGE_GALAXY_MAP")));
    ASSERT_EQ(state.m_tutorial->getQueue().size(), 1u);
    EXPECT_EQ(state.m_tutorial->getQueue()[0].stageId, grelt::Id("TUTORIAL_STAGE_FIRST_LOCATION_UNLOCKED"));
    EXPECT_EQ(state.m_tutorial->getQueue()[0].screen, 1);
}

TEST_F(GameStateTest, TravellingAlwaysPublishesAndClearsTheNewLocationMark) {
    GameState& state = newGame();
    EventLog<events::TraveledToLocation> travelled(bus_);
    state.m_newLocationUnlocked = true;
    // The new game already stands in this system, yet the trip is published like any other, which
    // is why two events are expected below.
    state.travelToSolarSystem(SS_FLAMY);
    state.travelToSolarSystem(SS_DAAR); // locked, still accepted
    EXPECT_EQ(state.getLastVisitedSolarSystem(), SS_DAAR);
    EXPECT_FALSE(state.m_newLocationUnlocked);
    ASSERT_EQ(travelled.events.size(), 2u);
    EXPECT_EQ(travelled.events[0].location, SS_FLAMY);
}

TEST_F(GameStateTest, OnlyAMainMissionMovesTheSaveMetaAndOnlyOnce) {
    GameState& state = newGame();
    // A side mission is recorded as complete but leaves the save meta untouched.
    state.markMissionComplete(mission("ss_flamy", "flamy_hunt"));
    EXPECT_TRUE(state.isMissionComplete(grelt::Id("flamy_hunt")));
    EXPECT_TRUE(state.m_saveMeta.lastMissionId.empty());

    state.markMissionComplete(mission("ss_flamy", "flamy_2"));
    EXPECT_EQ(state.m_saveMeta.lastMissionId, grelt::Id("flamy_2"));
    EXPECT_EQ(state.m_saveMeta.lastMainMissionLocationId, grelt::Id("flamy_2_place"));
    EXPECT_EQ(state.m_saveMeta.lastMainMissionIdx, 1);

    // Completes the mission for the first time, then blanks the meta. If the repeat were not
    // ignored, it would fill lastMissionId again and the last check would fail.
    state.markMissionComplete(mission("ss_flamy", "flamy_1"));
    state.m_saveMeta = SaveMeta();
    state.markMissionComplete(mission("ss_flamy", "flamy_1"));
    EXPECT_TRUE(state.m_saveMeta.lastMissionId.empty());
}

TEST_F(GameStateTest, ALocationIsCompleteWhenAllItsMainMissionsAre) {
    GameState& state = newGame();
    struct Case {
        const char* location;
        std::int32_t main;
    };
    // A location with no main missions, one with none at all and an unknown one give the same
    // count of 0.
    const Case cases[] = {{"ss_flamy", 2}, {"ss_quiet", 0}, {"ss_empty", 0}, {"ss_unknown", 0}};
    for (const Case& c : cases) EXPECT_EQ(state.getMainMissionsCount(grelt::Id(c.location)), c.main) << c.location;

    // With 0 main missions nothing is left to do, so the location counts as complete. The same
    // holds for an id that the data does not know.
    EXPECT_TRUE(state.isLocationComplete(grelt::Id("ss_quiet")));
    EXPECT_TRUE(state.isLocationComplete(grelt::Id("ss_unknown")));
    EXPECT_FALSE(state.isLocationComplete(SS_FLAMY));
    state.markMissionComplete(mission("ss_flamy", "flamy_1"));
    state.markMissionComplete(mission("ss_flamy", "flamy_hunt"));
    // Two missions are done, but the hunt is not a main one, so the count is 1 of 2 and the
    // location stays open until flamy_2 is won.
    EXPECT_EQ(state.getCompletedMainMissionsCount(SS_FLAMY), 1);
    EXPECT_FALSE(state.isLocationComplete(SS_FLAMY));
    state.markMissionComplete(mission("ss_flamy", "flamy_2"));
    EXPECT_TRUE(state.isLocationComplete(SS_FLAMY));
    // The other story systems have no missions in this data.
    EXPECT_FALSE(state.hasIncompleteStoryLocation());
    EXPECT_TRUE(state.isMainStoryCompleted());
}

TEST_F(GameStateTest, ShipsAreAddedWithARecordAndTheCurrentShipIsNeverRemoved) {
    GameState& state = newGame();
    const grelt::Id other("two_slots");
    state.addShip(other);
    // Raises mining to level 2 so that the record differs from a fresh one. Were addShip() to
    // create a new record for an owned ship, the level check would catch it.
    state.getShipUpgradeState(other)->upgrade(ShipUpgrade::MINING);
    state.addShip(other); // owned already: the record stays
    EXPECT_EQ(state.getShipUpgradeState(other)->getUpgradeLevel(ShipUpgrade::MINING), 2);

    // Both calls are quietly ignored, the first because the ship is in use, the second because it
    // is not owned. The count stays at 2.
    state.removeShip(state.getPlayerShip());
    state.removeShip(grelt::Id("never_owned"));
    EXPECT_TRUE(state.hasShip(grelt::Id("endurance")));
    EXPECT_EQ(state.m_playerShips.size(), 2u);

    // Removing a ship drops its upgrade record as well, so the lookup gives null afterwards.
    state.removeShip(other);
    EXPECT_FALSE(state.hasShip(other));
    EXPECT_EQ(state.getShipUpgradeState(other), nullptr);
}

TEST_F(GameStateTest, SkinsNeedAShipRecord) {
    GameState& state = newGame();
    state.setShipSkin(grelt::Id("endurance"), 1);
    state.setShipSkin(grelt::Id("three_slots"), 1); // not owned: nothing
    EXPECT_EQ(state.getCurrentShipSkin(), 1);
    EXPECT_EQ(state.getShipSkin(grelt::Id("three_slots")), 0);
    // Skin 0 is not accepted as a choice: the ship keeps skin 1. A ship without a record reads as
    // 0.
    state.setShipSkin(grelt::Id("endurance"), 0);
    EXPECT_EQ(state.getCurrentShipSkin(), 1);
}

// The calibration reaches the saved state from the device: each axis is
// checked as it enters, as the load checks it, so that no reading (1e300 is
// infinite as a float) makes every later save refused.
TEST_F(GameStateTest, ACalibrationIsCheckedWhereItEntersAsTheLoadChecksIt) {
    GameState& state = newGame();
    // Sets ordinary values first, so that an axis which keeps its old value can be told from one
    // that is limited.
    state.setTiltCalibration(glm::vec3(0.25f, -0.5f, 1.0f));
    constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinite = std::numeric_limits<float>::infinity();
    ::testing::internal::CaptureStderr();
    state.setTiltCalibration(glm::vec3(kInfinite, kNone, -1e30f));
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // Infinity is limited to the maximum and -1e30 to the negative maximum. NaN cannot be placed
    // in any range, so that axis keeps its earlier -0.5.
    EXPECT_EQ(state.m_tiltCalibration, glm::vec3(GameState::kMaxTiltCalibration, -0.5f, -GameState::kMaxTiltCalibration));
    // One line is printed for each corrected axis, here all three.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 3) << printed;
    // The remembered settings get the corrected values, not the raw reading, or the next new game
    // would take the bad ones over.
    EXPECT_EQ(lastSet_.tiltCalibration, state.m_tiltCalibration);
    // NaN leaves both settings at the 0.5 of the new game.
    state.setSensitivity(kNone);
    state.setHudOpacity(kNone);
    EXPECT_EQ(state.getSensitivity(), 0.5f);
    EXPECT_EQ(state.m_hudOpacity, 0.5f);

    // The state saves, and reads back as it was set.
    const std::vector<std::uint8_t> record = encodeGameState(state);
    ASSERT_FALSE(record.empty());
    const std::unique_ptr<GameState> back = decodeGameState(record);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_tiltCalibration, state.m_tiltCalibration);
}

TEST_F(GameStateTest, SettingSettersClampTheirValues) {
    GameState& state = newGame();
    struct Case {
        std::int32_t volume;
        std::int32_t storedVolume;
        float sensitivity;
        float storedSensitivity;
        float opacity;
        float storedOpacity;
    };
    // Volumes are held to 0..100, sensitivity to 0..1 and opacity to 0.1..1, so the HUD cannot
    // vanish entirely. In the first row -5 becomes 0, -1.0 becomes 0.0 and an opacity of 0.0
    // becomes 0.1; the three middle rows pass through unchanged.
    const Case cases[] = {
        {-5, 0, -1.0f, 0.0f, 0.0f, 0.1f},
        {0, 0, 0.0f, 0.0f, 0.1f, 0.1f},
        {55, 55, 0.3f, 0.3f, 0.7f, 0.7f},
        {100, 100, 1.0f, 1.0f, 1.0f, 1.0f},
        {150, 100, 2.0f, 1.0f, 3.0f, 1.0f},
    };
    for (const Case& c : cases) {
        state.setSoundVolume(c.volume);
        state.setMusicVolume(c.volume);
        state.setSensitivity(c.sensitivity);
        state.setHudOpacity(c.opacity);
        EXPECT_EQ(state.getSoundVolume(), c.storedVolume) << c.volume;
        EXPECT_EQ(state.getMusicVolume(), c.storedVolume) << c.volume;
        EXPECT_EQ(state.getSensitivity(), c.storedSensitivity) << c.sensitivity;
        EXPECT_EQ(state.m_hudOpacity, c.storedOpacity) << c.opacity;
    }
}

// A new game and a loaded one hand their volumes to the sound buses; the
// setters leave that to the options window.
TEST_F(GameStateTest, NewAndLoadedGamesSetTheSoundBusVolumes) {
    // The default output is a static setting shared by the whole process. It is remembered here
    // and put back at the end so that later tests are not affected.
    const FMOD_OUTPUTTYPE savedOutput = FMOD::System::getDefaultOutput();
    FMOD::System::setDefaultOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
    grelt::ResourceManager resources;
    auto bankFiles = std::make_unique<grelt::MemoryFileSystem>();
    // The bank names just the two buses whose volumes are checked. It must be in place before
    // GameSounds is built below.
    bankFiles->write("data/audio/Mobile/Master Bank.bank",
                     R"({"buses": [{"path": "bus:/Music"}, {"path": "bus:/SFX"}]})");
    resources.setFileSystem(std::move(bankFiles));
    grelt::ResourceManager::install(&resources);
    {
        // The inner block destroys the sounds before the resource manager is uninstalled and the
        // output restored.
        GameSounds sounds;
        ASSERT_NE(sounds.getStudioSystem(), nullptr);
        services_.sounds = &sounds;
        const auto busVolume = [&](const char* path) {
            FMOD::Studio::Bus* bus = nullptr;
            // Starts at -1 so that a bus that was not found differs from one whose volume is 0.
            float volume = -1.0f;
            if (sounds.getStudioSystem()->getBus(path, &bus) == FMOD_OK) bus->getVolume(&volume);
            return volume;
        };

        // Clears the remembered settings, so the new game takes its default volumes of 100, which
        // the buses show as 1.0.
        lastSet_ = LastSetSettings();
        GameState& state = newGame();
        EXPECT_EQ(busVolume("bus:/Music"), 1.0f);
        EXPECT_EQ(busVolume("bus:/SFX"), 1.0f);

        // The setters change the state alone. The music bus still reads 1.0 afterwards, although
        // the state now holds 20.
        state.setMusicVolume(20);
        state.setSoundVolume(60);
        EXPECT_EQ(busVolume("bus:/Music"), 1.0f);
        const Json::Value saved = state.toJson();
        // Puts both buses at a known value first, so what is read after the load can only come
        // from the load: 20 of 100 gives 0.2 and 60 gives 0.6.
        sounds.setMusicVolume(1.0f);
        sounds.setSfxVolume(1.0f);
        ASSERT_TRUE(freshState().fromJson(saved));
        EXPECT_FLOAT_EQ(busVolume("bus:/Music"), 0.2f);
        EXPECT_FLOAT_EQ(busVolume("bus:/SFX"), 0.6f);
        // The services hold a plain pointer to a local, so it is cleared before that object goes
        // away.
        services_.sounds = nullptr;
    }
    grelt::ResourceManager::install(nullptr);
    FMOD::System::setDefaultOutput(savedOutput);
}

TEST_F(GameStateTest, TheLastSetSettingsSurviveAResetButAutofireDoesNot) {
    {
        GameState& state = newGame();
        state.setSoundVolume(30);
        state.setMusicVolume(40);
        state.setSensitivity(0.8f);
        state.setHudOpacity(0.25f);
        state.setInvertVertical(true);
        state.setSendNotifications(false);
        state.setTiltControls(true);
        state.setTiltCalibration(glm::vec3(0.1f, 0.2f, 0.3f));
        // A language the player set wins over the one the device asks for when the next game is
        // built.
        state.setLanguageId(LANG_JA);
        // Written straight to the field and not kept among the remembered settings, so the next
        // new game starts with it off.
        state.m_autofire = true;
    }
    const GameState& reset = newGame();
    EXPECT_EQ(reset.getSoundVolume(), 30);
    EXPECT_EQ(reset.getMusicVolume(), 40);
    EXPECT_EQ(reset.getSensitivity(), 0.8f);
    EXPECT_EQ(reset.m_hudOpacity, 0.25f);
    EXPECT_TRUE(reset.getInvertVertical());
    EXPECT_FALSE(reset.m_sendNotifications);
    EXPECT_TRUE(reset.m_tiltControls);
    EXPECT_EQ(reset.m_tiltCalibration, glm::vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(reset.m_languageId, LANG_JA);
    EXPECT_FALSE(reset.m_autofire);
}

} // namespace
} // namespace zorva::testing
