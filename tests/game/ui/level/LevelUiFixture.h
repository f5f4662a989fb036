#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "engine/platform/Platform.h"
#include "game/app/EventLog.h"
#include "game/app/Events.h"
#include "game/app/GameSounds.h"
#include "game/app/GlobalIds.h"
#include "game/database/MissionDescription.h"
#include "game/online/Accelerometer.h"
#include "game/ui/level/LevelUi.h"
#include "tests/game/ui/common/UiFixture.h"
#include "tests/support/RecordingGameFlow.h"

namespace zorva::test {

// The shared UI fixture with the game's flow recorded, an accelerometer, an
// event log in memory and the sample game's missions; no pad and no touch
// screen, so a level interface starts with the desktop controls.
class LevelUiTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        grelt::platform::setTouchScreenUsed(false);
        installed.flow = &flow;
        installed.accelerometer = &accelerometer;
        log = std::make_unique<EventLog>(logText);
        installed.eventLog = log.get();
        // The level's sounds, as the game has them in a level.
        sounds->loadSceneBanks(LEVEL);
    }

    void TearDown() override {
        grelt::platform::setPointerHook({});
        ui.reset();
        input().removeController(kPad);
        grelt::platform::setTouchScreenUsed(false);
        installed.eventLog = nullptr;
        UiTest::TearDown();
    }

    std::shared_ptr<const MissionDescription> mission(const char* id) {
        return data.database().findMission(grelt::Id(id));
    }

    LevelUi& start(const char* id = "ss_flamy_battle_1", const Json::Value& extra = Json::Value()) {
        ui = std::make_unique<LevelUi>(world(), mission(id), extra);
        return *ui;
    }

    void event(std::int32_t id) { bus.publish(events::SimpleEvent{id}); }

    // Frames of the level as the scene runs them: an engine step, then the
    // controls state read.
    PlayerShipControlsState play(int count) {
        PlayerShipControlsState state;
        for (int i = 0; i < count; ++i) {
            frame();
            state = ui->getControlsState();
        }
        return state;
    }

    tb::TBWidget* pauseMenu() const { return root()->GetWidgetByID(tb::TBID(LevelUi::kPauseMenuId)); }
    tb::TBWidget* inMenu(const char* id) const {
        tb::TBWidget* menu = pauseMenu();
        return menu != nullptr ? menu->GetWidgetByID(tb::TBID(id)) : nullptr;
    }

    bool logged(const std::string& text) const { return logText.str().find(text) != std::string::npos; }

    static constexpr std::uint64_t kPad = 7;

    RecordingGameFlow flow;
    Accelerometer accelerometer;
    std::ostringstream logText;
    std::unique_ptr<EventLog> log;
    std::unique_ptr<LevelUi> ui;
};

} // namespace zorva::test
