#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/controller/EngineController.h"
#include "engine/gui/GuiManager.h"
#include "engine/resources/DefaultFileSystem.h"
#include "engine/resources/JsonFileReader.h"
#include "engine/resources/ResourceManager.h"
#include "fmod/Studio.h"
#include "fmod/System.h"
#include "game/app/EventBus.h"
#include "game/app/GameServices.h"
#include "game/app/GameSounds.h"
#include "game/database/StandaloneGameData.h"
#include "game/online/PlatformHooks.h"
#include "game/state/GameState.h"
#include "game/ui/common/GooglePlaySignInButton.h"
#include "game/ui/common/UiServices.h"
#include "os/Profile.h"
#include "tb/TBCore.h"
#include "tb/TBWidget.h"
#include "tb/TBWidgetsReader.h"
#include "tests/game/app/EngineFixture.h"
#include "tests/support/OverlayFileSystem.h"

namespace zorva::test {

// The real engine, headless, at 320 x 180 with the game's skin and English
// texts, the shipped game data, a new game, an event bus, platform hooks of
// its own and the game's sounds on the null output, installed as the game's
// services. Every frame
// lasts 50 ms of real and game time.
class UiTest : public EngineTest {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 180;

    void SetUp() override {
        // The process id keeps runs from several checkouts at once apart: a
        // run starting the same test would otherwise empty this one's profile
        // (its saved game, its achievements) under it.
        profile = std::filesystem::path(::testing::TempDir()) /
                  ("ui_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                   std::to_string(::getpid()));
        std::filesystem::remove_all(profile);
        os::setProfileFolder(profile);
        FMOD::System::setDefaultOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        startEngine(kWidth, kHeight);
        grelt::GuiManager& gui = grelt::svc().guiManager();
        ASSERT_TRUE(gui.loadSkin("data/gui/skins/default/skin.tb.txt")) << gui.getLastError();
        ASSERT_TRUE(gui.loadLanguage("data/gui/language/lng_en.txt")) << gui.getLastError();
        GooglePlaySignInButton::registerFactory(*tb::g_widgets_reader);
        std::string error;
        ASSERT_TRUE(data.runBootScript(error)) << error;
        data.loadDatabase();
        installed.eventBus = &bus;
        installed.database = &data.database();
        installed.platform = &platformHooks;
        scope = std::make_unique<ScopedGameServices>(installed);
        state = std::make_unique<GameState>();
        state->initNewGame();
        installed.gameState = state.get();
        sounds = std::make_unique<GameSounds>();
        installed.sounds = sounds.get();
    }

    void TearDown() override {
        grelt::svc().guiManager().replaceRoot();
        sounds.reset();
        scope.reset();
        EngineTest::TearDown();
        std::filesystem::remove_all(profile);
    }

    static tb::TBWidget* root() { return grelt::svc().guiManager().getRoot(); }

    // For the rest of the test (the engine and its files go with it), the
    // layout file reads as a careless edit left it: each id of `renamed`
    // given "_renamed" at its end.
    static void renameLayoutIds(const char* layout, std::initializer_list<const char*> renamed) {
        grelt::ResourceManager& resources = grelt::svc().resourceManager();
        std::string text;
        std::string why;
        ASSERT_TRUE(grelt::JsonUtils::readFileText(resources.getFileSystem(), layout, text, &why)) << layout << why;
        for (const char* id : renamed) {
            const std::regex named(std::string("id: ") + id + "\\b");
            ASSERT_TRUE(std::regex_search(text, named)) << id;
            text = std::regex_replace(text, named, std::string("id: ") + id + "_renamed");
        }
        auto files = std::make_unique<OverlayFileSystem>();
        files->extra.write(layout, text);
        ASSERT_TRUE(resources.setFileSystem(std::move(files)));
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }

    // A finger down and up at a screen point: what the toolkit makes of it
    // (a click on whatever lies there).
    static void tap(int x, int y) {
        root()->InvokePointerDown(x, y, 1, tb::TB_MODIFIER_NONE, true);
        root()->InvokePointerUp(x, y, tb::TB_MODIFIER_NONE, true);
    }
    // At the widget's centre.
    static void tapOn(tb::TBWidget* widget) {
        int x = widget->GetRect().w / 2;
        int y = widget->GetRect().h / 2;
        widget->ConvertToRoot(x, y);
        tap(x, y);
    }
    static void keyUp(tb::SPECIAL_KEY key) { root()->InvokeKey(0, key, tb::TB_MODIFIER_NONE, false); }
    static void keyPress(tb::SPECIAL_KEY key) {
        root()->InvokeKey(0, key, tb::TB_MODIFIER_NONE, true);
        root()->InvokeKey(0, key, tb::TB_MODIFIER_NONE, false);
    }

    template <class T>
    static std::vector<T*> all() {
        std::vector<T*> found;
        collect(root(), found);
        return found;
    }

    static std::string textOf(tb::TBWidget* widget) { return widget != nullptr ? widget->GetText().CStr() : "(none)"; }

    // Instances of a sound event not yet released by the audio system.
    static int soundInstances(const std::string& path) {
        FMOD::Studio::EventDescription* description = GameSounds::getEventDescription(path);
        int count = -1;
        if (description != nullptr) description->getInstanceCount(&count);
        return count;
    }

    std::filesystem::path profile;
    grelt::DefaultFileSystem files;
    StandaloneGameData data{files};
    EventBus bus;
    // Fresh for each test: links, the Game Center screen and the review link.
    platform::PlatformHooks platformHooks;
    GameServices installed;
    std::unique_ptr<ScopedGameServices> scope;
    std::unique_ptr<GameState> state;
    std::unique_ptr<GameSounds> sounds;

private:
    template <class T>
    static void collect(tb::TBWidget* widget, std::vector<T*>& found) {
        for (tb::TBWidget* child = widget->GetFirstChild(); child != nullptr; child = child->GetNext()) {
            if (T* typed = tb::TBSafeCast<T>(child); typed != nullptr && !child->GetIsDying()) found.push_back(typed);
            collect(child, found);
        }
    }
};

} // namespace zorva::test
