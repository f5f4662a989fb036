/*
 * Checks the menu window by itself: its fade-in, its focus for a controller, its links and its
 * promotion banner. The window is put into the GUI root by hand over a scene that is never built,
 * so a click can be followed to the scene's pending action and no further. Addresses it wants to
 * open are collected in a list. The promotion tests add a client logged in to a loopback server,
 * whose configuration decides what the banner shows and whose arrivals show which clicks were
 * counted.
 */
#include "game/scenes/MainMenuUI.h"

#include <json/value.h>
#include <gtest/gtest.h>

#include "engine/core/JsonUtils.h"
#include "game/online/ServerAccessor.h"
#include "game/scenes/MainMenuScene.h"
#include "game/scenes/SceneCreationParams.h"
#include "tools/gameserver/LoopbackGameServer.h"
#include "tests/game/online/OnlineTestSupport.h"
#include "tests/game/ui/hangar/MenuFixture.h"

namespace zorva::test {
namespace {

// The menu window alone over a menu scene that was never built: the scene
// only receives the leave calls.
class MainMenuUITest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        runMenuScript();
        // Made without creation parameters and never started, so it has no menu of its own; the
        // tests open theirs.
        scene = std::make_unique<MainMenuScene>(nullptr);
        // Keeps the address and answers true, as if it had been opened, so no browser starts
        // during the tests.
        platformHooks.setUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    // The menus hold a plain pointer to the scene, so the root that has them goes first. The
    // server pointer is cleared because its client belongs to the test object and is not owned by
    // the installed services.
    void TearDown() override {
        grelt::svc().guiManager().replaceRoot();
        scene.reset();
        installed.server = nullptr;
        MenuTest::TearDown();
    }

    // The root owns the menu once it is added, so callers must not delete the pointer they get.
    // OnInflateChild is called by hand, as there is no layout loader here to do it.
    MainMenuUI* open(const char* layout = MainMenuUI::kLayout) {
        auto* menu = new MainMenuUI(scene.get(), layout);
        root()->AddChild(menu);
        root()->OnInflateChild(menu);
        return menu;
    }

    std::unique_ptr<MainMenuScene> scene;
    std::vector<std::string> opened;
};

TEST_F(MainMenuUITest, TheFiveWidgetsFadeInOneAfterAnother) {
    MainMenuUI* menu = open();
    const char* ids[] = {"main_logo", "btn_resume", "btn_new_game", "btn_load_game", "btn_options"};
    for (const char* id : ids) EXPECT_NEAR(byId(menu, id)->GetOpacity(), 0.001f, 1e-6f) << id;
    // The chain starts in a later engine update; 300 ms (6 frames) a widget,
    // each one's clock starting at the update after the one before ends.
    const int logoIn = framesUntil([&] { return byId(menu, "main_logo")->GetOpacity() > 0.99f; }, 20);
    EXPECT_GE(logoIn, 6);
    EXPECT_LE(logoIn, 9);
    // The logo has just finished, so the next button may have begun to fade but cannot be far
    // along, and the one after it has not started.
    EXPECT_LT(byId(menu, "btn_resume")->GetOpacity(), 0.5f);
    EXPECT_NEAR(byId(menu, "btn_new_game")->GetOpacity(), 0.001f, 1e-6f);
    const int restIn = framesUntil([&] { return !menu->isFading(); }, 60);
    ASSERT_GE(restIn, 0);
    // Five widgets of 6 frames each need at least 30 frames; the other 10 leave room for the gaps
    // before each one starts.
    EXPECT_GE(logoIn + restIn, 30);
    EXPECT_LE(logoIn + restIn, 40);
    for (const char* id : ids) EXPECT_NEAR(byId(menu, id)->GetOpacity(), 1.0f, 0.01f) << id;
}

TEST_F(MainMenuUITest, WithAControllerTheFocusGoesToTheFirstUsableButton) {
    input().controllerConnected(1, 1);
    // The order matters: the completed mission stays in the state, so the unplayed case has to
    // come first.
    for (bool played : {false, true}) {
        if (played) installed.gameState->m_completeMissions.insert(grelt::Id("ss_flamy_battle_1"));
        MainMenuUI* menu = open();
        menu->onInputDelayOver();
        EXPECT_FALSE(menu->GetIgnoreInput());
        EXPECT_EQ(tb::TBWidget::focused_widget, byId(menu, played ? "btn_resume" : "btn_new_game"));
        EXPECT_TRUE(tb::TBWidget::GetAutoFocusState());
        menu->Die();
        frame();
    }
}

TEST_F(MainMenuUITest, TheMakersSiteOpensItsConfiguredAddress) {
    MainMenuUI* menu = open();
    menu->onInputDelayOver();
    // Two seconds, the longest the whole chain may take, so the button is fully shown before it is
    // touched.
    frames(40);
    touchOn(byId(menu, "btn_hv"));
    ASSERT_EQ(opened.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the address begins with https.
    EXPECT_EQ(opened[0].rfind("https://", 0), 0u) << opened[0];
}

TEST_F(MainMenuUITest, ALayoutWithoutTheOptionsButtonIsReportedOnceAndTheRestWorks) {
    MainMenuUI* menu = open("tests/game/scenes/fixtures/main_menu_without_options.tb.txt");
    // The report comes at opening and names only the missing button, not those that were found.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("btn_options"), std::string::npos) << reports[0];
    EXPECT_EQ(reports[0].find("btn_new_game"), std::string::npos) << reports[0];
    menu->onInputDelayOver();
    frames(40);
    touchOn(byId(menu, "btn_new_game"));
    EXPECT_EQ(scene->getPendingAction(), MainMenuScene::PendingAction::NEW_GAME);
    EXPECT_EQ(reports.size(), 1u);
}

class MainMenuPromotionTest : public MainMenuUITest {
protected:
    // The client logged in (again) to the loopback server, which answers
    // with the configuration given, installed as the game's server.
    void loginWith(const Json::Value& config) {
        // Set before the login, because the login's answer carries it.
        server.setRemoteConfig(grelt::JsonUtils::toString(config));
        // Made once and kept: a later call logs the same client in again, which is how a test
        // changes the configuration midway.
        if (client == nullptr) client = std::make_unique<ServerAccessor>(onlineSettings(server.url()));
        client->login();
        // Waits only for the attempt to end, whether it worked or not; the next line checks that
        // it did.
        ASSERT_TRUE(pumpUntil(*client, [this] { return !client->isLoggingIn(); }));
        ASSERT_TRUE(client->isLoggedIn());
        installed.server = client.get();
    }
    static Json::Value promotion(bool show, bool now, const std::string& url) {
        Json::Value config(Json::objectValue);
        config["LogoShouldShow"] = show;
        config["LogoAvailableNow"] = now;
        config["LogoClickUrlIOS"] = url;
        return config;
    }
    // The analytics events the server received.
    std::vector<std::string> events() const {
        std::vector<std::string> names;
        for (const LoopbackGameServer::Arrival& arrival : server.arrivals()) {
            if (arrival.path == "player-event") names.push_back(arrival.body);
        }
        return names;
    }

    // Members are destroyed in reverse order, so the client goes before the server it talks to,
    // and the profile folder goes last.
    ScopedProfileFolder profileFolder;
    LoopbackGameServer server{kOnlineTestKey, "quorlith2"};
    std::unique_ptr<ServerAccessor> client;
};

TEST_F(MainMenuPromotionTest, TheBannerFollowsTheServersConfiguration) {
    struct Case {
        bool show;
        bool now;
        const char* text;
    };
    // show decides whether the banner is there and now decides which text it has. In the last case
    // now is true but show is not, so the banner stays hidden.
    for (const Case& c : {Case{true, true, "The new chapter is out!"},
                          Case{true, false, "The new chapter is coming. Stay tuned!"}, Case{false, true, nullptr}}) {
        loginWith(promotion(c.show, c.now, "https://promo.example.com/zorva"));
        MainMenuUI* menu = open();
        tb::TBWidget* banner = byId(menu, "layout_qv2_promo");
        if (c.text == nullptr) {
            EXPECT_EQ(banner->GetVisibility(), tb::WIDGET_VISIBILITY_GONE);
            EXPECT_EQ(menu->getPromoUrl(), "");
        } else {
            EXPECT_EQ(banner->GetVisibility(), tb::WIDGET_VISIBILITY_VISIBLE);
            EXPECT_STREQ(textOf(byId(menu, "txt_qv2_prompt")).c_str(), c.text);
            EXPECT_FALSE(menu->getPromoUrl().empty());
        }
        menu->Die();
        frame();
    }
}

// The answer names the stores of a phone and a TV, which a desktop cannot
// install from: the banner opens the maker's site, the page of the menu's
// own button, and never one of them, whatever they are; the click is
// counted every time.
TEST_F(MainMenuPromotionTest, TheBannerOpensTheMakersSiteNotAPhonesStoreAndTheClickIsAlwaysCounted) {
    std::string makersSite;
    for (const char* url : {"http://promo.example.com/zorva", "https://apps.example.com/app/id123"}) {
        Json::Value config = promotion(true, true, url);
        config["LogoClickUrlTVOS"] = url;
        config["LogoClickUrlAndroid"] = url;
        loginWith(config);
        MainMenuUI* menu = open();
        menu->onInputDelayOver();
        frames(40);
        // The first round learns the address from the menu's own button, so the test does not have
        // to spell it out. The list is then cleared to leave only the banner's clicks for the
        // final comparison.
        if (makersSite.empty()) {
            touchOn(byId(menu, "btn_hv"));
            ASSERT_EQ(opened.size(), 1u);
            makersSite = opened.back();
            opened.clear();
        }
        // Other events may have arrived already, so the click is recognised by the count going up.
        const std::size_t before = events().size();
        touchOn(byId(menu, "btn_qv2"));
        // The event travels over the connection, so the client has to be pumped until the server
        // has it.
        ASSERT_TRUE(pumpUntil(*client, [this, before] { return events().size() > before; }));
        EXPECT_NE(events().back().find("qv2_click"), std::string::npos) << events().back();
        menu->Die();
        frame();
    }
    // One opening for each round, both of the same page, whichever address the server gave.
    EXPECT_EQ(opened, (std::vector<std::string>{makersSite, makersSite}));
}

} // namespace
} // namespace zorva::test
