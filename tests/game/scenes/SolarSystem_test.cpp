#include "game/scenes/SolarSystem.h"

#include <algorithm>

#include <cstring>

#include <squirrel.h>

#include "sqrat.h"

#include "engine/core/BoundingSphere.h"
#include "engine/scene/Camera.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "game/database/LanguageText.h"
#include "game/database/MissionDescription.h"
#include "game/scenes/JumpgateEntrance.h"
#include "game/scenes/LocationEntrance.h"
#include "game/scenes/ReplayMissionEntrance.h"
#include "game/state/PlayerEquipment.h"
#include "game/state/PlayerInventory.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/common/WindowsStack.h"
#include "game/ui/galaxy_map/FreeHuntChooseDurationWindow.h"
#include "game/ui/galaxy_map/GalaxyMapUi.h"
#include "game/ui/galaxy_map/LocationDetailsWindow.h"
#include "game/ui/narrative/NarrativeFullScreenWindow.h"
#include "tb/TBEditField.h"
#include "tb/TBFont.h"
#include "tests/game/scenes/GalaxyMapFixture.h"

namespace zorva::test {
namespace {

const grelt::Id kOutpost("flamy_outpost");
const grelt::Id kHuntingGrounds("flamy_hunting_grounds");
const grelt::Id kOreBelt("flamy_ore_belt");

// A location's label as it reads: the place's name in white on a line over
// what it offers.
std::string named(const char* place, const char* offer) {
    return std::string(EntranceWithTextCommon::kNameMarkup) + place + "</color>\n" + offer;
}

class SolarSystemTest : public GalaxyMapTest {
protected:
    // The missions' scripts ask the game which missions are done; this
    // answers from the list, as the game's script API answers from the
    // player's state.
    void answerDone(const std::vector<const char*>& done) {
        std::string text = "::done <- [";
        for (const char* id : done) text += std::string("\"") + id + "\",";
        text += "]; zorva.IsMissionComplete <- function(id) { return ::done.find(id) != null; }";
        runScript(text);
    }
    void runScript(const std::string& text) {
        HSQUIRRELVM vm = data.vm();
        const SQInteger top = sq_gettop(vm);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(vm, text.c_str(), static_cast<SQInteger>(text.size()), "test", SQTrue)));
        sq_pushroottable(vm);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_call(vm, 1, SQFalse, SQTrue)));
        sq_settop(vm, top);
    }
    // Taps the entrance's label and puts its story away, when it has one,
    // as read: the details it opened, laid out, or null.
    LocationDetailsWindow* openDetails(LocationEntrance& entrance) {
        tapOn(entrance.getLabel());
        frames(2);
        for (NarrativeFullScreenWindow* story : all<NarrativeFullScreenWindow>()) story->Die();
        frames(2);
        if (all<LocationDetailsWindow>().size() != 1u) return nullptr;
        frames(12);  // opened
        return all<LocationDetailsWindow>()[0];
    }
};

TEST_F(SolarSystemTest, EachLocationOffersItsFirstOpenAvailableMissionInTableOrder) {
    struct Case {
        const char* name;
        std::vector<const char*> complete;
        std::vector<std::pair<grelt::Id, const char*>> offered;  // location, mission
        std::vector<std::string> labels;
        bool replay;
    };
    const Case cases[] = {
        {"new game",
         {},
         {{kOutpost, "ss_flamy_battle_1"}, {kHuntingGrounds, "ss_flamy_freehunt"}, {kOreBelt, "ss_flamy_mining"}},
         {named("Flamy outpost", "Mission 1 of 4"), named("Flamy hunting grounds", "Free hunt"),
          named("Flamy ore belt", "Mining")},
         false},
        // The first mission answers isAvailable false once done: the
        // location offers the next one.
        {"first mission done",
         {"ss_flamy_battle_1"},
         {{kOutpost, "ss_flamy_battle_2"}, {kHuntingGrounds, "ss_flamy_freehunt"}, {kOreBelt, "ss_flamy_mining"}},
         {named("Flamy outpost", "Mission 2 of 4"), named("Flamy hunting grounds", "Free hunt"),
          named("Flamy ore belt", "Mining")},
         false},
        // A completed endless mission keeps its entrance; the complete
        // system gets the replay entrance.
        {"all done",
         {"ss_flamy_battle_1", "ss_flamy_battle_2", "ss_flamy_battle_3", "ss_flamy_boss", "ss_flamy_mining",
          "ss_flamy_freehunt"},
         {{kHuntingGrounds, "ss_flamy_freehunt"}},
         {named("Flamy hunting grounds", "Free hunt")},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerDone(c.complete);
        for (const char* id : c.complete) state->markMissionComplete(*data.database().findMission(grelt::Id(id)));
        start();
        std::vector<grelt::Id> order;
        std::vector<std::string> labels;
        for (const auto& [location, mission] : c.offered) {
            order.push_back(location);
            ASSERT_NE(view().findEntrance(location), nullptr);
            EXPECT_EQ(view().findEntrance(location)->getMission()->m_idText, mission);
            labels.push_back(textOf(view().findEntrance(location)->getLabel()->GetFirstChild()));
        }
        EXPECT_EQ(view().entranceOrder(), order);
        EXPECT_EQ(labels, c.labels);
        EXPECT_NE(view().getJumpgate(), nullptr);
        EXPECT_EQ(view().getReplay() != nullptr, c.replay);
        std::vector<tb::TBWidget*> focus;
        view().collectFocusWidgets(focus);
        EXPECT_EQ(focus.size(), order.size() + 1 + (c.replay ? 1 : 0));
        scene->onDestroy();
        scene.reset();
        state->initNewGame();
    }
}

// The story's dialogue before a mission is told once per saved game: a
// player back at the location for another try (after losing the mission)
// goes straight to its details, also after the game was saved and read
// back. Another saved game hears it.
TEST_F(SolarSystemTest, TheBeforeMissionDialoguePlaysOnceAndNotAgainForAnotherTry) {
    struct Visit {
        const char* name;
        bool heard;
    };
    const Visit visits[] = {{"a new game", false}, {"another try", true}, {"read back", true}, {"a new game", false}};
    for (std::size_t visit = 0; visit < std::size(visits); ++visit) {
        SCOPED_TRACE(visits[visit].name);
        if (visit == 2) {
            const Json::Value saved = state->toJson();
            state->initNewGame();
            state->fromJson(saved);
        } else if (!visits[visit].heard) {
            state->initNewGame();
            answerDone({"ss_flamy_battle_1"});
            state->markMissionComplete(*data.database().findMission(grelt::Id("ss_flamy_battle_1")));
        }
        start();
        frames(12);
        ASSERT_EQ(view().findEntrance(kOutpost)->getMission()->m_idText, "ss_flamy_battle_2");
        for (int selection = 0; selection < 2; ++selection) {
            tapOn(view().findEntrance(kOutpost)->getLabel());
            ASSERT_EQ(all<LocationDetailsWindow>().size(), 1u);
            const auto narratives = all<NarrativeFullScreenWindow>();
            ASSERT_EQ(narratives.size(), selection == 0 && !visits[visit].heard ? 1u : 0u);
            if (!narratives.empty()) {
                EXPECT_EQ(narratives[0]->getDialogue(), grelt::Id("dlg_flamy_outpost"));
                narratives[0]->Die();
            }
            all<LocationDetailsWindow>()[0]->Die();
            frames(3);
        }
        scene->onDestroy();
        scene.reset();
        // The scene switch builds the GUI anew.
        grelt::svc().guiManager().replaceRoot();
    }
}

TEST_F(SolarSystemTest, MainMissionLabelsCountOnlyNumberedMissions) {
    auto mission = data.database().findMission(grelt::Id("ss_flamy_battle_1"));
    ASSERT_NE(mission, nullptr);
    EXPECT_EQ(LocationEntrance::labelText(*mission, 7), "Mission 1 of 7");
    EXPECT_EQ(LocationEntrance::labelText(*data.database().findMission(grelt::Id("ss_flamy_mining")), 7), "Mining");
}

TEST_F(SolarSystemTest, APressOnAnIconIsIgnoredWhileTheCameraFliesInThenOpensTheDetails) {
    start();
    LocationEntrance& outpost = *view().findEntrance(kOutpost);
    auto pressIcon = [&] {
        const glm::vec2 at = view().screenPointOf(outpost.getIcon());
        input().onTouch(7, static_cast<int>(at.x), kHeight - static_cast<int>(at.y), grelt::InputManager::kTouchBegan);
        frame();
        input().onTouch(7, static_cast<int>(at.x), kHeight - static_cast<int>(at.y), grelt::InputManager::kTouchEnded);
        frame();
    };
    frame();
    pressIcon();
    EXPECT_TRUE(all<LocationDetailsWindow>().empty()) << "the fly-in takes 0.5 s";
    frames(8);
    ASSERT_FALSE(view().isCameraFrozen());
    pressIcon();
    ASSERT_EQ(all<LocationDetailsWindow>().size(), 1u);
    EXPECT_TRUE(outpost.isSelected());
    EXPECT_EQ(scene->getUi()->getWindows().count(), 1u);
    EXPECT_TRUE(view().isCameraFrozen());
}

// A desktop click quicker than a frame: the press and its release both come
// before the frame that reads them, and the icon opens its details all the
// same.
TEST_F(SolarSystemTest, AClickPressedAndReleasedWithinOneFrameOpensTheDetails) {
    start();
    frames(12);
    ASSERT_FALSE(view().isCameraFrozen());
    const glm::vec2 at = view().screenPointOf(view().findEntrance(kOutpost)->getIcon());
    input().onTouch(1, static_cast<int>(at.x), kHeight - static_cast<int>(at.y), grelt::InputManager::kTouchBegan);
    input().onTouch(1, static_cast<int>(at.x), kHeight - static_cast<int>(at.y), grelt::InputManager::kTouchEnded);
    frame();
    EXPECT_EQ(all<LocationDetailsWindow>().size(), 1u);
}

TEST_F(SolarSystemTest, StartingAMissionPlaysTheSoundAndLaunchesItAtTheNextUpdate) {
    start();
    frames(12);
    tapOn(view().findEntrance(kOutpost)->getLabel());
    ASSERT_EQ(all<LocationDetailsWindow>().size(), 1u);
    frames(5);  // it opens over 200 ms
    tapOn(all<LocationDetailsWindow>()[0]->GetWidgetByID(tb::TBID("btn_start_mission")));
    EXPECT_EQ(logged("sound event:/CommonSounds/mission_start"), 1);
    EXPECT_TRUE(flow.launches.empty()) << "not from inside the click";
    frames(2);  // a task posted between updates runs in the second
    ASSERT_EQ(flow.launches.size(), 1u);
    EXPECT_EQ(flow.launches[0].mission->m_idText, "ss_flamy_battle_1");
    EXPECT_TRUE(flow.launches[0].extraParameters.isNull());
    frames(2);
    EXPECT_EQ(flow.launches.size(), 1u);
}

TEST_F(SolarSystemTest, AFreeHuntAsksForItsDurationFirst) {
    start();
    frames(12);
    tapOn(view().findEntrance(kHuntingGrounds)->getLabel());
    ASSERT_EQ(all<LocationDetailsWindow>().size(), 1u);
    frames(5);
    tapOn(all<LocationDetailsWindow>()[0]->GetWidgetByID(tb::TBID("btn_start_mission")));
    EXPECT_EQ(logged("sound event:/CommonSounds/mission_start"), 0) << "the duration window starts it";
    // Its type test is DefaultWindow's.
    FreeHuntChooseDurationWindow* window = nullptr;
    for (DefaultWindow* open : all<DefaultWindow>()) {
        if (auto* duration = dynamic_cast<FreeHuntChooseDurationWindow*>(open)) window = duration;
    }
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(all<LocationDetailsWindow>().empty());
    EXPECT_EQ(textOf(window->GetWidgetByID(tb::TBID("btn_2_min"))), "2 min");
    frames(6);
    tapOn(window->GetWidgetByID(tb::TBID("btn_5_min")));
    EXPECT_EQ(logged("sound event:/CommonSounds/mission_start"), 1) << logText.str();
    frames(2);
    ASSERT_EQ(flow.launches.size(), 1u);
    EXPECT_EQ(flow.launches[0].mission->m_idText, "ss_flamy_freehunt");
    ASSERT_TRUE(flow.launches[0].extraParameters.isObject());
    EXPECT_TRUE(flow.launches[0].extraParameters["freehunt_duration"].isDouble());
    EXPECT_EQ(flow.launches[0].extraParameters["freehunt_duration"].asDouble(), 300.0);
}

TEST_F(SolarSystemTest, ABattleWithoutAPrimaryWeaponShowsTheNoticeInstead) {
    state->m_playerInventory->getEquipment().getItems().clear();
    start();
    frames(12);
    tapOn(view().findEntrance(kOutpost)->getLabel());
    EXPECT_TRUE(all<LocationDetailsWindow>().empty());
    ASSERT_EQ(all<InformationPopup>().size(), 1u);
    EXPECT_FALSE(view().findEntrance(kOutpost)->isSelected());
    // Mining needs no weapon.
    for (InformationPopup* popup : all<InformationPopup>()) popup->Close();
    frames(2);
    tapOn(view().findEntrance(kOreBelt)->getLabel());
    EXPECT_EQ(all<LocationDetailsWindow>().size(), 1u);
}

TEST_F(SolarSystemTest, ATouchOnTheDimmerClosesTheDetailsAndDeselectsEveryEntrance) {
    int died = 0;
    auto subscription = bus.subscribe<events::UiDefaultWindowDied>([&](const events::UiDefaultWindowDied& e) {
        EXPECT_EQ(e.window, nullptr);
        ++died;
    });
    start();
    frames(12);
    tapOn(view().findEntrance(kOutpost)->getLabel());
    ASSERT_TRUE(view().findEntrance(kOutpost)->isSelected());
    tap(2, kHeight - 2);
    frame();
    EXPECT_TRUE(all<LocationDetailsWindow>().empty());
    EXPECT_EQ(died, 1);
    for (grelt::Id location : view().entranceOrder()) EXPECT_FALSE(view().findEntrance(location)->isSelected());
    EXPECT_TRUE(flow.launches.empty());
}

TEST_F(SolarSystemTest, TheJumpgateLabelLeavesForTheGalaxyMapOnce) {
    start();
    frames(12);
    tapOn(view().getJumpgate()->getLabel());
    EXPECT_TRUE(view().isLeaving());
    EXPECT_TRUE(scene->isTransitionRunning());
    EXPECT_EQ(std::count(simpleEvents.begin(), simpleEvents.end(), 3), 1);
}

// A location's details leave the screen's other labels whole (a panel
// over "Free hunt" read "hunt") and their arrow on the entrance: the panel
// moves aside for them, the selected location's own label gives way, and
// where the screen leaves no place clear of all (this small one), the
// labels it would cut are put away until it closes.
TEST_F(SolarSystemTest, TheDetailsLeaveTheOtherLabelsWholeAndPointAtTheirEntrance) {
    start();
    frames(60);
    const auto rootRect = [](tb::TBWidget* widget) {
        int x = 0, y = 0;
        widget->ConvertToRoot(x, y);
        return tb::TBRect(x, y, widget->GetRect().w, widget->GetRect().h);
    };
    std::vector<tb::TBWidget*> labels = {view().getJumpgate()->getLabel()};
    for (const grelt::Id location : {kOutpost, kHuntingGrounds, kOreBelt}) labels.push_back(view().findEntrance(location)->getLabel());
    int putAway = 0;
    for (const grelt::Id location : {kOutpost, kHuntingGrounds, kOreBelt}) {
        LocationEntrance* entrance = view().findEntrance(location);
        ASSERT_NE(entrance, nullptr);
        SCOPED_TRACE(textOf(entrance->getLabel()->GetFirstChild()));
        LocationDetailsWindow* details = openDetails(*entrance);
        ASSERT_NE(details, nullptr);
        const tb::TBRect panel = rootRect(details);
        EXPECT_EQ(panel, details->getPlace());
        EXPECT_FALSE(entrance->getLabel()->GetVisibilityCombined());
        for (tb::TBWidget* label : labels) {
            if (label == entrance->getLabel()) continue;
            if (!label->GetVisibilityCombined()) {
                ++putAway;
                continue;
            }
            EXPECT_FALSE(panel.Intersects(rootRect(label->GetFirstChild()))) << textOf(label->GetFirstChild());
        }
        tb::TBWidget* arrow = details->GetWidgetByID(tb::TBID("arrow"));
        ASSERT_NE(arrow, nullptr);
        const tb::TBRect pointer = rootRect(arrow);
        const glm::vec2 at = view().screenPointOf(entrance->getIcon());
        EXPECT_NEAR(pointer.x + pointer.w / 2.0f, at.x, 1.0f);
        EXPECT_GE(pointer.x, panel.x);
        EXPECT_LE(pointer.x + pointer.w, panel.x + panel.w);
        tap(2, kHeight - 2);
        frames(2);
        EXPECT_TRUE(all<LocationDetailsWindow>().empty());
        for (tb::TBWidget* label : labels) EXPECT_TRUE(label->GetVisibilityCombined()) << "every label is back";
    }
    EXPECT_LT(putAway, 3) << "most places leave the labels be";
}

// The later missions' descriptions run to several lines: the details grow
// to hold each whole above its start button, never under it, and stay on
// the screen.
TEST_F(SolarSystemTest, ALongDescriptionShowsWholeAboveTheStartButton) {
    // The missions' texts in the loaded language, as the game's script API
    // gives them.
    Sqrat::RootTable(data.vm()).Func("translateForTest", [](const char* key) { return translate(tb::TBID(key)); });
    runScript("zorva.TranslateString <- ::translateForTest;");
    const std::vector<const char*> done = {"ss_flamy_battle_1", "ss_flamy_battle_2"};
    answerDone(done);
    for (const char* id : done) state->markMissionComplete(*data.database().findMission(grelt::Id(id)));
    start();
    frames(60);
    LocationEntrance* entrance = view().findEntrance(kOutpost);
    ASSERT_NE(entrance, nullptr);
    ASSERT_EQ(entrance->getMission()->m_idText, "ss_flamy_battle_3");
    LocationDetailsWindow* details = openDetails(*entrance);
    ASSERT_NE(details, nullptr);
    auto* text = tb::TBSafeCast<tb::TBEditField>(details->GetWidgetByID(tb::TBID("txt_mission_descr")));
    tb::TBWidget* button = details->GetWidgetByID(tb::TBID("btn_start_mission"));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(button, nullptr);
    const tb::TBRect field = text->GetRect();
    const int lines = text->GetPreferredSize(tb::SizeConstraints(field.w, tb::SizeConstraints::NO_RESTRICTION)).pref_h;
    EXPECT_GE(lines, 3 * text->GetFont()->GetHeight()) << "a description of several lines: " << text->GetText().CStr();
    EXPECT_LE(lines, field.h) << "the whole text has its room";
    EXPECT_LE(field.y + field.h, button->GetRect().y) << "the text ends above the button";
    const tb::TBRect panel = details->GetRect();
    EXPECT_GE(panel.y, 0);
    EXPECT_LE(panel.y + panel.h, kHeight) << "the panel, and its button, on the screen";
}

// Labels whose place would lie under the HUD's top bar (the replay label
// of a system whose missions are all done sits high) stay below it.
TEST_F(SolarSystemTest, NoLabelGoesUnderTheTopBar) {
    for (const char* mission : {"ss_flamy_battle_1", "ss_flamy_battle_2", "ss_flamy_battle_3", "ss_flamy_boss"}) {
        state->m_completeMissions.insert(grelt::Id(mission));
    }
    answerDone({"ss_flamy_battle_1", "ss_flamy_battle_2", "ss_flamy_battle_3", "ss_flamy_boss"});
    start();
    frames(60);
    tb::TBWidget* bar = root()->GetWidgetByID(tb::TBID("hud_top_bgr"));
    ASSERT_NE(bar, nullptr) << "the galaxy map's HUD has its top bar";
    int x = 0, barBottom = bar->GetRect().h;
    bar->ConvertToRoot(x, barBottom);
    ASSERT_NE(view().getReplay(), nullptr);
    std::vector<tb::TBWidget*> labels = {view().getReplay()->getLabel(), view().getJumpgate()->getLabel()};
    for (const grelt::Id location : {kOutpost, kHuntingGrounds, kOreBelt}) {
        if (auto* entrance = view().findEntrance(location)) labels.push_back(entrance->getLabel());
    }
    for (tb::TBWidget* label : labels) {
        ASSERT_NE(label, nullptr);
        int lx = 0, ly = 0;
        label->ConvertToRoot(lx, ly);
        EXPECT_GE(ly, barBottom) << textOf(label->GetFirstChild());
    }
}

// Each label stands beside what it names, as a reader pairs them: level
// with its icon (the icon's centre within the label's height) and just to
// one side of it, clear of the icon's round and no more than a few dp off;
// outward, away from the screen's middle, where the screen has the room.
TEST_F(SolarSystemTest, EachLabelStandsBesideItsIcon) {
    start();
    frames(60);
    struct Named {
        const char* name;
        tb::TBWidget* label;
        grelt::Entity icon;
    };
    std::vector<Named> entrances = {{"jumpgate", view().getJumpgate()->getLabel(), view().getJumpgate()->getIcon()}};
    for (const grelt::Id location : {kOutpost, kHuntingGrounds, kOreBelt}) {
        LocationEntrance* entrance = view().findEntrance(location);
        ASSERT_NE(entrance, nullptr);
        entrances.push_back({"a location", entrance->getLabel(), entrance->getIcon()});
    }
    const grelt::Camera& camera = *world().getCamera();
    for (const Named& entrance : entrances) {
        SCOPED_TRACE(textOf(entrance.label->GetFirstChild()));
        const glm::vec2 at = view().screenPointOf(entrance.icon);
        const float centreY = static_cast<float>(kHeight) - at.y;
        // How far the icon's round reaches across the screen.
        const grelt::BoundingSphere sphere = world().staticMesh().getWorldBoundingSphere(entrance.icon);
        const glm::vec3 rim = camera.worldToScreenPoint(sphere.getPosition() + camera.getRight() * sphere.getRadius());
        const float reach = std::abs(rim.x - at.x);
        int x = 0;
        int y = 0;
        entrance.label->ConvertToRoot(x, y);
        const tb::TBRect rect(x, y, entrance.label->GetRect().w, entrance.label->GetRect().h);
        EXPECT_LE(static_cast<float>(rect.y), centreY + 1.0f) << "level with the icon";
        EXPECT_GE(static_cast<float>(rect.y + rect.h), centreY - 1.0f) << "level with the icon";
        const bool right = static_cast<float>(rect.x) >= at.x;
        const bool outwardIsRight = at.x >= 0.5f * static_cast<float>(kWidth);
        const float outwardRoom = outwardIsRight ? static_cast<float>(kWidth) - (at.x + reach) : at.x - reach;
        if (outwardRoom > static_cast<float>(rect.w + ui::dp(12)) + 1.0f) {
            EXPECT_EQ(right, outwardIsRight) << "outward, away from the middle";
        }
        const float gap = right ? static_cast<float>(rect.x) - (at.x + reach)
                                : (at.x - reach) - static_cast<float>(rect.x + rect.w);
        EXPECT_GE(gap, -1.0f) << "clear of the icon";
        EXPECT_LE(gap, static_cast<float>(ui::dp(6)) + 1.0f) << "right beside it (a pixel for rounding)";
    }
}

// Each location's icon is marked where it shows, for a hint to leave it in
// sight: the mark is around the icon and no larger than the icons' spacing.
TEST_F(SolarSystemTest, EachIconIsMarkedWhereItShowsForTheHints) {
    start();
    frames(60);
    std::vector<tb::TBWidget*> marks;
    const std::function<void(tb::TBWidget*)> collect = [&](tb::TBWidget* widget) {
        if (widget->GetID() == tb::TBID("hint_keep_clear")) marks.push_back(widget);
        for (tb::TBWidget* child = widget->GetFirstChild(); child != nullptr; child = child->GetNext()) collect(child);
    };
    collect(root());
    for (const grelt::Id location : {kOutpost, kHuntingGrounds, kOreBelt}) {
        LocationEntrance* entrance = view().findEntrance(location);
        ASSERT_NE(entrance, nullptr);
        const glm::vec2 at = view().screenPointOf(entrance->getIcon());
        const tb::TBPoint point(static_cast<int>(at.x), kHeight - static_cast<int>(at.y));
        const bool marked = std::any_of(marks.begin(), marks.end(), [&point](tb::TBWidget* mark) {
            int x = 0;
            int y = 0;
            mark->ConvertToRoot(x, y);
            const tb::TBRect area(x, y, mark->GetRect().w, mark->GetRect().h);
            return area.Contains(point) && area.w > 0 && area.w < kWidth / 4;
        });
        EXPECT_TRUE(marked) << location.toString();
    }
}

} // namespace
} // namespace zorva::test
