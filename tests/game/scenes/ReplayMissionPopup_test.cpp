#include "game/scenes/ReplayMissionPopup.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/app/GlobalIds.h"
#include "game/database/LanguageText.h"
#include "game/database/MissionDescription.h"
#include "tb/TBCore.h"
#include "tb/TBEditField.h"
#include "tb/TBFont.h"
#include "tb/TBImageManager.h"
#include "tb/TBSkin.h"
#include "tb/TBImageWidget.h"
#include "tests/game/ui/hangar/MenuFixture.h"

namespace zorva::test {
namespace {

class ReplayMissionPopupTest : public MenuTest {
protected:
    static std::vector<tb::TBWidget*> buttons(ReplayMissionPopup* popup) {
        std::vector<tb::TBWidget*> found;
        tb::TBWidget* list = popup->GetWidgetByID(tb::TBID("mission_layout"));
        for (tb::TBWidget* child = list->GetFirstChild(); child != nullptr; child = child->GetNext()) found.push_back(child);
        return found;
    }
    // The title and the description of a mission's button.
    static std::vector<std::string> textsOf(tb::TBWidget* button) {
        // The column lies in the button's content, after its own text.
        tb::TBWidget* column = button->GetContentRoot()->GetLastChild();
        return {textOf(column->GetFirstChild()), textOf(column->GetLastChild())};
    }
    static std::string replayText(const char* mission) { return translate(grelt::Id(mission).getId()); }
    // Lengths in the layouts scaled as on a screen this wide, for the rest
    // of the test (the fixture's screen is 320 wide).
    static void scaleAsOn(int screenWidth) { tb::g_tb_skin->GetDimensionConverter()->SetScale(screenWidth, 800); }
    void TearDown() override {
        scaleAsOn(kWidth);
        MenuTest::TearDown();
    }
};

TEST_F(ReplayMissionPopupTest, OnlyMainMissionsAreListedNumberedInStoryOrder) {
    // A screen with room for each row's text under its number.
    scaleAsOn(1280);
    struct Case {
        grelt::Id system;
        std::vector<std::vector<std::string>> rows;
    };
    // Free hunt, mining and exploration are left out and take no number.
    const Case cases[] = {
        {SS_FLAMY,
         {{"Mission 1", replayText("ss_flamy_battle_1_replay")},
          {"Mission 2", replayText("ss_flamy_battle_2_replay")},
          {"Mission 3", replayText("ss_flamy_battle_3_replay")},
          {"Mission 4", replayText("ss_flamy_boss_replay")}}},
        {SS_BIG_PLANET,
         {{"Mission 1", replayText("ss_big_planet_battle_1_replay")},
          {"Mission 2", replayText("ss_big_planet_revada_replay")},
          {"Mission 3", replayText("ss_big_planet_catseye_replay")},
          {"Mission 4", replayText("ss_big_planet_elites_replay")}}},
    };
    for (const Case& c : cases) {
        ReplayMissionPopup* popup = ReplayMissionPopup::open(c.system);
        std::vector<std::vector<std::string>> rows;
        for (tb::TBWidget* button : buttons(popup)) rows.push_back(textsOf(button));
        EXPECT_EQ(rows, c.rows) << c.system.toString();
        popup->Die();
        frames(2);
    }
}

// Every mission's button is as tall as the tallest, whatever its text's
// lines: the first system's last replay text takes a line where the others
// take two.
TEST_F(ReplayMissionPopupTest, EveryMissionsButtonIsOneSize) {
    scaleAsOn(1280);
    ReplayMissionPopup* popup = ReplayMissionPopup::open(SS_FLAMY);
    frames(2);
    const std::vector<tb::TBWidget*> rows = buttons(popup);
    ASSERT_EQ(rows.size(), 4u);
    std::vector<int> lines;
    for (tb::TBWidget* row : rows) {
        auto* text = tb::TBSafeCast<tb::TBEditField>(row->GetContentRoot()->GetLastChild()->GetLastChild());
        ASSERT_NE(text, nullptr);
        lines.push_back(static_cast<int>(text->LayoutText(text->GetPaddingRect().w).size()));
        EXPECT_EQ(row->GetRect().h, rows.front()->GetRect().h) << textsOf(row)[1];
        EXPECT_EQ(row->GetRect().w, rows.front()->GetRect().w) << textsOf(row)[1];
    }
    EXPECT_NE(*std::min_element(lines.begin(), lines.end()), *std::max_element(lines.begin(), lines.end()))
        << "texts of different lengths";
    popup->Die();
    frames(2);
}

// On a small screen a row's text would be a few pixels high: the row keeps
// its number, in the body text's size, and the selected mission's text shows
// beside the list.
TEST_F(ReplayMissionPopupTest, OnASmallScreenARowShowsItsNumberInTheBodyTextsSize) {
    ReplayMissionPopup* popup = ReplayMissionPopup::open(SS_FLAMY);
    frames(6);
    const auto list = buttons(popup);
    ASSERT_EQ(list.size(), 4u);
    const std::uint32_t body = tb::g_font_manager->GetDefaultFontDescription().GetSize();
    for (std::size_t i = 0; i < list.size(); ++i) {
        tb::TBWidget* column = list[i]->GetContentRoot()->GetLastChild();
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->GetFirstChild(), column->GetLastChild()) << "the number alone, row " << i;
        EXPECT_EQ(textOf(column->GetFirstChild()), "Mission " + std::to_string(i + 1));
        EXPECT_GE(column->GetFirstChild()->GetCalculatedFontDescription().GetSize(), body) << i;
    }
    EXPECT_EQ(textOf(popup->GetWidgetByID(tb::TBID("txt_descr"))), replayText("ss_flamy_battle_1_replay"));
}

// The map's top bar (the player's level, credits, the way back) stays in
// view above the popup where the screen has the room for both; where it has
// not, the popup is centred on the screen, whole.
TEST_F(ReplayMissionPopupTest, ThePopupOpensBelowTheMapsTopBarWhereItFits) {
    // Centred on the whole screen it would cover a bar a little taller
    // than the room above it.
    ReplayMissionPopup* alone = ReplayMissionPopup::open(SS_FLAMY);
    frames(40);
    const int height = alone->GetRect().h;
    alone->Die();
    frames(2);
    ASSERT_GE(kHeight - height, 12) << "room for a bar above the popup";
    const int low = (kHeight - height) / 2 + 4;
    for (const int barHeight : {low, kHeight - height + 20}) {
        auto* bar = new tb::TBWidget();
        bar->SetID(tb::TBID("hud_top_bgr"));
        bar->SetRect(tb::TBRect(0, 0, kWidth, barHeight));
        ASSERT_LT(barHeight, kHeight);
        root()->AddChild(bar);
        ReplayMissionPopup* popup = ReplayMissionPopup::open(SS_FLAMY);
        frames(40);
        const tb::TBRect at = popup->GetRect();
        EXPECT_GE(at.y, 0) << barHeight;
        EXPECT_LE(at.y + at.h, kHeight) << barHeight;
        if (at.h <= kHeight - barHeight) {
            EXPECT_GE(at.y, barHeight) << "below the bar";
        } else {
            EXPECT_NEAR(at.y, kHeight - (at.y + at.h), 1) << "centred on the screen";
        }
        EXPECT_EQ(barHeight == low, at.h <= kHeight - barHeight) << "both cases met: " << at.h;
        popup->Die();
        bar->Die();
        frames(2);
    }
}

// The panel beside the list keeps the room of the longest mission's text:
// whichever mission is chosen, its text shows whole and the start button
// stays where it was, inside the window (not cut by its frame).
TEST_F(ReplayMissionPopupTest, ChoosingAnyMissionKeepsItsTextWholeAndTheStartButtonInTheWindow) {
    for (const grelt::Id system : {SS_FLAMY, SS_BIG_PLANET}) {
        ReplayMissionPopup* popup = ReplayMissionPopup::open(system);
        frames(6);
        tb::TBWidget* start = popup->GetWidgetByID(tb::TBID("btn_start"));
        tb::TBWidget* description = popup->GetWidgetByID(tb::TBID("txt_descr"));
        ASSERT_NE(start, nullptr);
        ASSERT_NE(description, nullptr);
        const auto inRoot = [](tb::TBWidget* widget) {
            int x = 0;
            int y = 0;
            widget->ConvertToRoot(x, y);
            return tb::TBRect(x, y, widget->GetRect().w, widget->GetRect().h);
        };
        const tb::TBRect where = inRoot(start);
        const tb::TBRect pad = popup->GetPaddingRect();
        const tb::TBRect inside(popup->GetRect().x + pad.x, popup->GetRect().y + pad.y, pad.w, pad.h);
        const auto list = buttons(popup);
        ASSERT_EQ(list.size(), 4u);
        for (std::size_t i = 0; i < list.size(); ++i) {
            tapOn(list[i]);
            frames(2);
            const std::string what = system.toString() + " mission " + std::to_string(i + 1);
            EXPECT_GE(description->GetRect().h,
                      description->GetPreferredSize(tb::SizeConstraints(description->GetRect().w,
                                                                        tb::SizeConstraints::NO_RESTRICTION))
                          .pref_h)
                << what << ": its text cut";
            EXPECT_EQ(inRoot(start), where) << what;
            EXPECT_TRUE(inside.Clip(where) == where) << what << ": the start button cut by the window's frame";
        }
        popup->Die();
        frames(2);
    }
}

TEST_F(ReplayMissionPopupTest, ClickingAMissionSelectsItAndStartReplaysTheSelectedOne) {
    // Listed whatever their state: none of these is complete.
    ReplayMissionPopup* popup = ReplayMissionPopup::open(SS_BIG_PLANET);
    frames(6);
    const auto list = buttons(popup);
    ASSERT_EQ(list.size(), 4u);
    auto* preview = popup->GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("img_preview"));
    tb::TBWidget* description = popup->GetWidgetByID(tb::TBID("txt_descr"));
    const auto shows = [&](const char* mission, std::size_t selected) {
        const auto entry = data.database().findMission(grelt::Id(mission));
        EXPECT_EQ(popup->getSelectedMission(), grelt::Id(mission));
        EXPECT_EQ(preview->GetImage().GetBitmap(),
                  tb::g_image_manager->GetImage(entry->getPreviewPath()->c_str()).GetBitmap());
        EXPECT_EQ(textOf(description), *entry->getReplayDescription());
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i]->GetState(tb::WIDGET_STATE_SELECTED), i == selected) << mission << " " << i;
        }
    };
    shows("ss_big_planet_battle_1", 0);
    tapOn(list[2]);
    shows("ss_big_planet_catseye", 2);
    tapOn(list[2]);
    shows("ss_big_planet_catseye", 2);

    tapOn(popup->GetWidgetByID(tb::TBID("btn_start")));
    EXPECT_TRUE(flow.launches.empty()) << "not from inside the click";
    frames(2);
    ASSERT_EQ(flow.launches.size(), 1u);
    EXPECT_EQ(flow.launches[0].mission->m_idText, "ss_big_planet_catseye");
    EXPECT_TRUE(flow.launches[0].extraParameters["replaying"].isBool());
    EXPECT_TRUE(flow.launches[0].extraParameters["replaying"].asBool());
    EXPECT_EQ(flow.launches[0].extraParameters.size(), 1u);
}

TEST_F(ReplayMissionPopupTest, ASystemWithoutMainMissionsListsNothingAndStartsNothing) {
    ReplayMissionPopup* popup = ReplayMissionPopup::open(grelt::Id("ss_foggy"));
    frames(6);
    EXPECT_TRUE(buttons(popup).empty());
    EXPECT_TRUE(popup->getSelectedMission().empty());
    tapOn(popup->GetWidgetByID(tb::TBID("btn_start")));
    frames(3);
    EXPECT_TRUE(flow.launches.empty());
    EXPECT_FALSE(popup->GetIsDying()) << "the start button keeps the popup";
}

} // namespace
} // namespace zorva::test
