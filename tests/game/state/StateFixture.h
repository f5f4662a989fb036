#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/resources/DefaultFileSystem.h"
#include "game/app/EventBus.h"
#include "game/app/GameServices.h"
#include "game/state/GameState.h"
#include "game/state/LastSetSettings.h"
#include "game/state/PlayerStats.h"
#include "game/state/SaveGameCodec.h"
#include "game/state/Transaction.h"
#include "tests/game/database/GameDataFixture.h"
#include "tests/support/RecordingGameFlow.h"

namespace zorva::testing {

// Small game data for profile tests: goods of every type with round prices,
// three ships (1 slot; 2 slots; 3 slots with missiles), two main missions
// and a free hunt in "ss_flamy", the experience table {(0,1),(100,2),(250,3)}
// and the two price functions. A test may run more script before loadData.
inline constexpr const char* kProfileData = R"(
function mission(id, kind, idx) {
    return { type = 0, kind = kind, id = id, idx = idx, additional_data = null,
             initial_player_orientation = grelt.vec3(0, 0, 0), initial_player_position = grelt.vec3(0, 0, 0),
             ss_location = id + "_place", icon = "i", endless = false, experience = 1,
             function list_resources() { return null; }, function isAvailable() { return true; },
             function ui_descr() { return ""; } };
}
g_missions <- {
    ss_flamy = [ mission("flamy_1", MissionKind.MAIN, 0), mission("flamy_2", MissionKind.MAIN, 1),
                 mission("flamy_hunt", MissionKind.FREE_HUNT, -1) ],
    ss_quiet = [ mission("quiet_hunt", MissionKind.FREE_HUNT, -1) ],
    ss_empty = [],
};
function goods(id, type, price) {
    return { id = id, icon_path = "", type = type, flags = 0, price = zorva.MakeCurrency(price, CurrencyKind.SOFT) };
}
g_goods <- [
    goods("pixel_gun", ItemType.PRIMARY_WEAPON, 500), goods("gun", ItemType.PRIMARY_WEAPON, 1000),
    goods("missile", ItemType.SECONDARY_WEAPON, 4000), goods("goods_ore_asteroid_soil", ItemType.ORE, 5),
    goods("goods_ore_iron", ItemType.ORE, 12), goods("ore", ItemType.ORE, 40),
    goods("loot_box_1", ItemType.NPC_LOOT, 100), goods("trinket", ItemType.NPC_LOOT, 1),
    goods("probe", ItemType.EQUIPMENT, 0),
];
function ship(slots, missiles) {
    return { sorting_id = 1, level_required = 1, model = "m", hangar_model = "h", preview_icon = "p", scale = 1,
             max_speed = 1, default_thrust = 1, mining_thrust = 1, weapon_slots = slots, tier = 1,
             price = zorva.MakeCurrency(0, 0), missiles = missiles, cam_position_offset = grelt.vec3(0, 0, 0),
             mining_tool_position = grelt.vec3(0, 0, 0), shields = { [1] = 10 },
             acceleration_restore_time = { [1] = 1, [2] = 1 }, acceleration_thrust = {}, acceleration_time = {},
             mining_damage = { [1] = 1, [2] = 2, [3] = 3 }, mining_prob_modifier = {}, mining_add_resources = {},
             cargo = { [1] = 1, [2] = 2, [3] = 3, [4] = 4, [5] = 5 } };
}
g_playerShips <- { endurance = ship(1, false), two_slots = ship(2, false), three_slots = ship(3, true) };
g_weaponData <- {};
g_expTable <- { [2] = 100, [1] = 0, [3] = 250 };
// Weapon steps: "gun" costs 300 to reach level 2 and 501 to reach level 3, two boxes a step.
function GetWeaponUpgradeResources(weapon, level) {
    if (weapon.id != grelt.Id("gun").id || level < 2 || level > 5) return null;
    return { price = zorva.MakeCurrency([300, 501, 700, 900][level - 2], CurrencyKind.SOFT), loot_box_1 = 2 };
}
// Every step costs 100 per level reached, per kind value + 1.
function GetShipUpgradePrice(ship, kind, level) {
    return zorva.MakeCurrency(100 * level * (kind + 1), CurrencyKind.SOFT);
}
)";

// Records every event of type T published on the fixture's bus.
template <class T>
class EventLog {
public:
    explicit EventLog(EventBus& bus) : m_subscription(bus.subscribe<T>([this](const T& e) { events.push_back(e); })) {}
    std::vector<T> events;

private:
    EventBus::Subscription m_subscription;
};

// The profile data loaded into a database, installed with an event bus, a
// game state and the run's last-set settings in the game's services. Every
// test starts without last-set settings.
class StateFixture : public GameDataFixture {
protected:
    void SetUp() override {
        GameDataFixture::SetUp();
        services_.eventBus = &bus_;
        services_.lastSetSettings = &lastSet_;
        scope_ = std::make_unique<ScopedGameServices>(services_);
    }

    void TearDown() override {
        state_.reset();
        scope_.reset();
        GameDataFixture::TearDown();
    }

    // Runs the profile data (and any extra script after it) and loads the
    // database from it.
    void loadData(const std::string& extra = "") {
        run(std::string(kProfileData) + extra);
        database().load(data_->vm(), files_);
        services_.database = &database();
    }

    // A fresh installed game state; the previous one is dropped.
    GameState& freshState() {
        state_.reset();
        state_ = std::make_unique<GameState>();
        services_.gameState = state_.get();
        return *state_;
    }

    GameState& newGame() {
        GameState& state = freshState();
        state.initNewGame();
        return state;
    }

    // Runs a transaction while the game's flow cannot write the record (a
    // disk full or read-only) and expects it taken back whole: NotSaved,
    // the document unchanged, and the failure left for the transaction's
    // caller to tell.
    static void expectRefusedWhole(GameState& state, test::RecordingGameFlow& flow,
                                   const std::function<TransactionOutcome()>& transaction) {
        const Json::Value before = savedDocument(state);
        const int told = flow.toldSaves;
        flow.writes = false;
        EXPECT_EQ(transaction(), TransactionOutcome::NotSaved);
        flow.writes = true;
        EXPECT_EQ(savedDocument(state), before);
        EXPECT_EQ(flow.toldSaves, told);
    }

    // The document without its save time, which differs between writes.
    static Json::Value savedDocument(GameState& state) {
        Json::Value document = state.toJson();
        document["__meta"].removeMember("saveTimeStr");
        return document;
    }

    EventBus bus_;
    LastSetSettings lastSet_;
    GameServices services_;
    std::unique_ptr<ScopedGameServices> scope_;
    std::unique_ptr<GameState> state_;
};

// The game's own data tree (tests run from the repository root), installed
// like StateFixture's.
class ShippedDataFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(data_.runBootScript(error)) << error;
        data_.loadDatabase();
        services_.eventBus = &bus_;
        services_.database = &data_.database();
        services_.gameState = &state_;
        scope_ = std::make_unique<ScopedGameServices>(services_);
    }

    grelt::DefaultFileSystem files_;
    StandaloneGameData data_{files_};
    EventBus bus_;
    GameServices services_;
    std::unique_ptr<ScopedGameServices> scope_;
    GameState state_;
};

} // namespace zorva::testing
