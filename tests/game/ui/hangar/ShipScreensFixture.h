#pragma once

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/EventLog.h"
#include "sqrat.h"
#include "game/app/Events.h"
#include "game/database/EventTexts.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/state/PlayerLevel.h"
#include "game/state/Quest.h"
#include "game/state/QuestManager.h"
#include "game/state/SavedGame.h"
#include "game/state/ShipUpgradeState.h"
#include "game/ui/hangar/ShipsViewHost.h"
#include "tests/game/ui/hangar/MenuFixture.h"

namespace zorva::test {

// The hangar around a ships view, as the view asks it: each request in
// order, in words ("browse -1", "preview", "close", "upgrade", "uniforms",
// "craft avalon").
struct RecordingShipsHost final : ShipsViewHost {
    void browseShips(int step) override { asked.push_back("browse " + std::to_string(step)); }
    void showShipPreview() override { asked.push_back("preview"); }
    void closeShipsView() override { asked.push_back("close"); }
    void openShipUpgrade() override { asked.push_back("upgrade"); }
    void openShipUniforms() override { asked.push_back("uniforms"); }
    void openShipCraft(grelt::Id ship) override { asked.push_back("craft " + ship.toString()); }
    int askedFor(const std::string& request) const {
        return static_cast<int>(std::count(asked.begin(), asked.end(), request));
    }
    std::vector<std::string> asked;
};

// The menus' fixture with what the ship screens add: the event log (events
// and analytics lines, in order), the SimpleEvents heard, and short ways to
// set the player's balance, level, goods and ships. The sample data's ships
// are "endurance" (the starting ship), "avalon" (crafted) and "tornado_x"
// (30,000, level 6, with a pirate uniform).
class ShipScreensTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // The prices and the level table come from the sample data's boot
        // script, answered by the process's script machine.
        previousVm = Sqrat::DefaultVM::Get();
        Sqrat::DefaultVM::Set(data.vm());
        state = std::make_unique<GameState>();
        state->initNewGame();
        installed.gameState = state.get();
        log = std::make_unique<EventLog>(logText);
        addEventTexts(*log);
        installed.eventLog = log.get();
        simpleSubscription = subscribe(this, &ShipScreensTest::onSimple);
    }
    void TearDown() override {
        simpleSubscription = {};
        installed.eventLog = nullptr;
        MenuTest::TearDown();
        Sqrat::DefaultVM::Set(previousVm);
    }

    void setSoft(std::int64_t amount) {
        state->m_currency[0] = MakeCurrency(amount, CurrencyKind::SOFT);
    }
    std::int64_t soft() const { return state->getCurrency(CurrencyKind::SOFT).getAmount(); }
    void setLevel(int level) {
        state->m_level->m_experience = state->m_level->getExperienceForLevel(level);
    }
    // The player holds exactly count of the item.
    void give(const char* item, int count) {
        Inventory& items = state->m_playerInventory->m_otherItems;
        items.removeAllItems(grelt::Id(item));
        items.addItem(grelt::Id(item), count);
    }
    void runDataScript(const std::string& text) {
        ASSERT_TRUE(data.scripts().doString(text)) << data.scripts().getLastError();
    }
    int held(const char* item) const { return state->m_playerInventory->m_otherItems.getItemCount(grelt::Id(item)); }
    void own(const char* ship) { state->addShip(grelt::Id(ship)); }

    // One more quest for "GetQuestData" to describe: its kind (a QuestType
    // value) and its data table as script text.
    void defineQuest(const std::string& id, QuestType kind, const std::string& dataTable) {
        runDataScript("local described = GetQuestData;"
                      "function GetQuestData(id) {"
                      "  if (id == \"" + id + "\") return { id = id, type = " +
                      std::to_string(static_cast<int>(kind)) + ", data = " + dataTable + " };"
                      "  return described(id); }");
    }
    // The quest "GetQuestData" describes for the id, made active.
    void startQuest(const std::string& id) {
        std::unique_ptr<Quest> quest = state->m_questManager->makeQuest(id, Quest::kStoryTag);
        ASSERT_NE(quest, nullptr) << id;
        state->m_questManager->m_activeQuests[id] = std::move(quest);
    }
    // From now on each save writes the record, as the game controller's
    // do, so that a test reads what a save left on disk.
    void saveRecords() {
        flow.onSave = [this] { ASSERT_TRUE(saveGame(*installed.gameState)); };
    }
    // The game the record on disk holds; none when there is none.
    static std::unique_ptr<GameState> savedGame() { return loadGameState(kSaveGameKey); }

    // The lines of the log whose kind is given ("event", "analytics"),
    // without the frame and time columns.
    std::vector<std::string> logged(const std::string& kind) const {
        std::vector<std::string> lines;
        std::istringstream in(logText.str());
        for (std::string line; std::getline(in, line);) {
            const std::size_t at = line.find(" " + kind + " ");
            if (at != std::string::npos) lines.push_back(line.substr(at + kind.size() + 2));
        }
        return lines;
    }
    int simpleCount(std::int32_t id) const {
        int count = 0;
        for (std::int32_t heard : simples) count += heard == id ? 1 : 0;
        return count;
    }

    static inline const grelt::Id kEndurance{"endurance"};
    static inline const grelt::Id kAvalon{"avalon"};
    static inline const grelt::Id kTornado{"tornado_x"};

    std::ostringstream logText;
    std::unique_ptr<EventLog> log;
    std::vector<std::int32_t> simples;
    RecordingShipsHost shipsHost;

private:
    HSQUIRRELVM previousVm = nullptr;
    void onSimple(const events::SimpleEvent& event) { simples.push_back(event.id); }
    EventBus::Subscription simpleSubscription;
};

} // namespace zorva::test
