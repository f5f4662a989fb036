/*
 * Writes scores and achievements into the record file, opens the popup on one of its two pages and
 * reads back what the rows show. The popup takes its entries from that record and its words from
 * the loaded language, so both must be set before it is built. The tests cover the wording in four
 * languages, an empty page, and a page too long for the screen.
 */
#include "game/ui/common/GameServicesPopup.h"

#include <string>
#include <utility>
#include <vector>

#include "game/online/SocialGamingHelpers.h"
#include "os/GameCenter.h"
#include "tb/TBEditField.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

class GameServicesPopupTest : public UiTest {
protected:
    // Into the test's own record, as the platform keeps it.
    static void score(grelt::Id board, std::int64_t value) {
        // The record is opened anew for each write, so entries reach the popup through the file
        // and not through an object shared with the test.
        os::GameCenter record(os::GameCenter::defaultRecordFile());
        std::string error;
        // A failed ASSERT leaves only this helper, not the test that called it; the test is marked
        // as failed but runs on.
        ASSERT_TRUE(record.reportScore(SocialGamingHelpers::leaderboardIdentifier(board), value, error)) << error;
    }
    static void achieve(grelt::Id achievement, double percent) {
        os::GameCenter record(os::GameCenter::defaultRecordFile());
        std::string error;
        ASSERT_TRUE(record.reportAchievement(SocialGamingHelpers::achievementIdentifier(achievement), percent, error))
            << error;
    }
    static void speak(const char* file) {
        ASSERT_TRUE(grelt::svc().guiManager().loadLanguage(std::string("data/gui/language/") + file));
    }

    // Each row's name and figure, top to bottom.
    static std::vector<std::pair<std::string, std::string>> rowsOf(tb::TBWidget* popup) {
        std::vector<std::pair<std::string, std::string>> rows;
        tb::TBWidget* list = popup->GetWidgetByID(tb::TBID("layout_entries"));
        // Without a list the loop does not run, and the result is empty just as for a list with no
        // rows.
        for (tb::TBWidget* row = list != nullptr ? list->GetFirstChild() : nullptr; row != nullptr; row = row->GetNext()) {
            rows.emplace_back(textOf(row->GetWidgetByID(tb::TBID("txt_name"))),
                              textOf(row->GetWidgetByID(tb::TBID("txt_value"))));
        }
        return rows;
    }
};

// Each board and achievement by its name in the player's language, never by
// its identifier, with its figure written as that language writes it.
TEST_F(GameServicesPopupTest, RowsNameEachEntryAndWriteItsFigureInThePlayersLanguage) {
    // Cold is stored before Flamy but expected after it, so the rows do not simply follow the
    // order of writing.
    score(LEADERBOARD_COLD, 40);
    score(LEADERBOARD_FLAMY, 1234567);
    achieve(ACHIEVEMENT_CRAFT_TORNADOX, 44.0);
    achieve(ACHIEVEMENT_FINISH_GAME, 100.0);
    // Russian groups digits and sets off the percent sign with a no-break space. It looks like a
    // plain space but compares as different, so it is spelled out here: 1234567 becomes 1, 234 and
    // 567 with one between each.
    const std::string nbsp = "\u00A0";
    struct Case {
        const char* file;
        std::vector<std::pair<std::string, std::string>> boards;
        std::vector<std::pair<std::string, std::string>> achievements;
        std::string boardsTitle;
    };
    const std::vector<Case> cases = {
        {"lng_en.txt",
         {{"Free hunt: Flamy", "1,234,567"}, {"Free hunt: Cold", "40"}},
         {{"Tornado X built", "44%"}, {"Story complete", "100%"}},
         "Leaderboards"},
        {"lng_ru.txt",
         {{"Свободная охота: Флейми", "1" + nbsp + "234" + nbsp + "567"}, {"Свободная охота: Колд", "40"}},
         {{"Построен корабль «Торнадо X»", "44" + nbsp + "%"}, {"Сюжет пройден", "100" + nbsp + "%"}},
         "Рекорды"},
        {"lng_ja.txt",
         {{"フリーハント：フレイミー", "1,234,567"}, {"フリーハント：コールド", "40"}},
         {{"トルネードX建造", "44%"}, {"ストーリー完結", "100%"}},
         "リーダーボード"},
        {"lng_kr.txt",
         {{"자유 사냥: 플레이미", "1,234,567"}, {"자유 사냥: 콜드", "40"}},
         {{"토네이도 X 건조", "44%"}, {"스토리 완결", "100%"}},
         "리더보드"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The language is loaded before the popups are made, so each pair is built with its own
        // language's texts.
        speak(c.file);
        auto* boards = new GameServicesPopup(GameServicesPopup::kLeaderboards);
        EXPECT_EQ(textOf(boards), c.boardsTitle);
        EXPECT_EQ(rowsOf(boards), c.boards);
        // The combined visibility also takes in the parents, so it tells whether the message can
        // really be seen and not just its own setting.
        EXPECT_FALSE(boards->GetWidgetByID(tb::TBID("txt_empty"))->GetVisibilityCombined());
        auto* achievements = new GameServicesPopup(GameServicesPopup::kAchievements);
        EXPECT_EQ(rowsOf(achievements), c.achievements);
        // Both popups are sent away, and two frames run, before the next round loads another
        // language.
        boards->Die();
        achievements->Die();
        frames(2);
    }
}

// An empty page says that nothing is recorded yet, and OK closes it.
TEST_F(GameServicesPopupTest, AnEmptyRecordSaysSoAndOkCloses) {
    // A score is recorded but no achievement, so the empty page also shows that boards do not
    // appear among the achievements.
    score(LEADERBOARD_COLD, 40);
    auto* popup = new GameServicesPopup(GameServicesPopup::kAchievements);
    EXPECT_EQ(textOf(popup), "Achievements");
    EXPECT_TRUE(rowsOf(popup).empty());
    tb::TBWidget* empty = popup->GetWidgetByID(tb::TBID("txt_empty"));
    EXPECT_TRUE(empty->GetVisibilityCombined());
    EXPECT_EQ(textOf(empty), "Nothing recorded yet.");
    frames(12);
    tapOn(popup->GetWidgetByID(tb::TBID("btn_ok")));
    frames(12);
    EXPECT_TRUE(all<GameServicesPopup>().empty());
}

// Every board in Russian, whose names take two lines, on the smallest
// screen: the window stays on the screen, the rows scroll with a bar that
// says so, and each name wraps within its row.
TEST_F(GameServicesPopupTest, ALongPageScrollsWithinTheScreenAndItsNamesWrap) {
    speak("lng_ru.txt");
    for (const grelt::Id board :
         {LEADERBOARD_FLAMY, LEADERBOARD_BIG_PLANET, LEADERBOARD_FOGGY, LEADERBOARD_COLD, LEADERBOARD_CLOUDY}) {
        score(board, 1234567);
    }
    auto* popup = new GameServicesPopup(GameServicesPopup::kLeaderboards);
    frames(12);
    ASSERT_EQ(rowsOf(popup).size(), 5u);
    const tb::TBRect& at = popup->GetRect();
    EXPECT_TRUE(at.x >= 0 && at.y >= 0 && at.x + at.w <= kWidth && at.y + at.h <= kHeight)
        << at.x << "," << at.y << " " << at.w << "x" << at.h;
    auto* list = tb::TBSafeCast<tb::TBLayout>(popup->GetWidgetByID(tb::TBID("layout_entries")));
    ASSERT_NE(list, nullptr);
    // An overflow above zero means that the rows are taller than the list's visible part, which is
    // what makes scrolling necessary.
    EXPECT_GT(list->GetOverflowSize(), 0);
    EXPECT_FALSE(list->GetScrollThumbRect().IsEmpty());
    for (tb::TBWidget* row = list->GetFirstChild(); row != nullptr; row = row->GetNext()) {
        auto* name = tb::TBSafeCast<tb::TBEditField>(row->GetWidgetByID(tb::TBID("txt_name")));
        ASSERT_NE(name, nullptr);
        // The padding rect is the room left inside the field's padding, so the text is laid out at
        // the width it really has.
        const int width = name->GetPaddingRect().w;
        const std::vector<tb::TBEditField::Line> lines = name->LayoutText(width);
        EXPECT_GE(lines.size(), 2u) << textOf(name);
        // Wrapping alone is not enough: a single word wider than the field would still stick out,
        // so each line is measured as well.
        for (const tb::TBEditField::Line& line : lines) EXPECT_LE(line.width, width) << textOf(name);
    }
}

} // namespace
} // namespace zorva::test
