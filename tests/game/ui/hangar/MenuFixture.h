#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/controller/EngineController.h"
#include "engine/core/InputManager.h"
#include "engine/script/ScriptManager.h"
#include "game/gameplay/LoaderReports.h"
#include "game/online/Accelerometer.h"
#include "tests/game/ui/common/UiFixture.h"
#include "tests/support/RecordingGameFlow.h"

namespace zorva::test {

// The GUI fixture with what the menus and the launch screens reach besides:
// a recording game flow (resets and loads replace the test's game state), the
// accelerometer, and the loader reports collected in `reports`. The engine's
// own script machine runs the menu's script when a test asks for it.
class MenuTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        flow.table = &installed;
        installed.flow = &flow;
        installed.accelerometer = &accelerometer;
        reportSink.sink = [this](const std::string& line) { reports.push_back(line); };
        installed.loaderReports = &reportSink;
    }

    // The menu's script in the engine's machine, as the boot script runs it.
    static void runMenuScript(const char* path = "data/script/MainMenu.nut") {
        ASSERT_TRUE(grelt::svc().scriptManager().doFile(path)) << grelt::svc().scriptManager().getLastError();
    }
    static void runScriptText(const std::string& text) {
        ASSERT_TRUE(grelt::svc().scriptManager().doString(text)) << grelt::svc().scriptManager().getLastError();
    }

    // A finger down in one frame and up in the next: the GUI's click, and
    // the primary pointer released in the second frame.
    void touch(int x, int y) {
        input().onTouch(7, x, y, grelt::InputManager::kTouchBegan);
        frame();
        input().onTouch(7, x, y, grelt::InputManager::kTouchEnded);
        frame();
    }
    static tb::TBWidget* byId(tb::TBWidget* window, const char* id) { return window->GetWidgetByID(tb::TBID(id)); }
    void touchOn(tb::TBWidget* widget) {
        ASSERT_NE(widget, nullptr);
        int x = widget->GetRect().w / 2;
        int y = widget->GetRect().h / 2;
        widget->ConvertToRoot(x, y);
        touch(x, y);
    }
    // Frames until the condition holds; how many it took, or -1.
    template <class Condition>
    int framesUntil(Condition condition, int limit = 400) {
        for (int i = 0; i <= limit; ++i) {
            if (condition()) return i;
            frame();
        }
        return -1;
    }

    RecordingGameFlow flow;
    Accelerometer accelerometer;
    LoaderReports reportSink;
    std::vector<std::string> reports;
};

} // namespace zorva::test
