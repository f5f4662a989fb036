#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/resources/ResourceManager.h"
#include "game/app/EventLog.h"
#include "game/app/Events.h"
#include "game/app/GlobalIds.h"
#include "game/scenes/HangarScene.h"
#include "tests/game/ui/hangar/MenuFixture.h"

namespace zorva::test {

// The hangar scene as the game controller starts it (made, its loads waited
// for, built) over the shipped data, a new game and the hangar's script in
// the engine's machine; the run's event log is kept in `logText` and every
// SimpleEvent id heard in `simpleEvents`.
class HangarTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        log = std::make_unique<EventLog>(logText);
        installed.eventLog = log.get();
        sounds->loadSceneBanks(HANGAR);
        heard = bus.subscribe<events::SimpleEvent>([this](const events::SimpleEvent& e) { simpleEvents.push_back(e.id); });
        runMenuScript("data/script/Hangar.nut");
    }
    void TearDown() override {
        if (scene != nullptr) {
            scene->onDestroy();
            scene.reset();
        }
        MenuTest::TearDown();
    }

    void start() {
        scene = std::make_unique<HangarScene>();
        scene->loadResources();
        ASSERT_TRUE(grelt::svc().resourceManager().flushLoading());
        scene->onResourcesLoaded();
    }
    void publish(int id) { bus.publish(events::SimpleEvent{id}); }
    static bool guiInputOn() { return !root()->GetDisabled(); }

    int logged(const std::string& line) const {
        const std::string text = logText.str();
        int count = 0;
        for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
        return count;
    }

    std::ostringstream logText;
    std::unique_ptr<EventLog> log;
    std::vector<int> simpleEvents;
    EventBus::Subscription heard;
    std::unique_ptr<HangarScene> scene;
};

} // namespace zorva::test
