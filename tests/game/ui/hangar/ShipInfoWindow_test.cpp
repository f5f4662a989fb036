/*
 * Checks the table of figures a ship's information window shows, by building the window for a ship
 * id and reading the rows back as pairs of caption and value. The tests cover the full table in
 * one language, the way others write decimals and units, and an id the database does not know.
 */
#include "game/ui/hangar/ShipInfoWindow.h"

#include "engine/controller/EngineController.h"
#include "engine/gui/GuiManager.h"
#include "tests/game/ui/hangar/ShipScreensFixture.h"

namespace zorva::test {
namespace {

using ShipInfoWindowTest = ShipScreensTest;

// The texts are copied into strings, so the result stays valid after the window dies. The order is
// that of the widgets, which makes a comparison check the order of the rows too.
std::vector<std::pair<std::string, std::string>> rowsOf(ShipInfoWindow* window) {
    std::vector<std::pair<std::string, std::string>> rows;
    tb::TBWidget* list = window->GetWidgetByID(tb::TBID("layout_params"));
    for (tb::TBWidget* row = list->GetFirstChild(); row != nullptr; row = row->GetNext()) {
        rows.emplace_back(row->GetWidgetByID(tb::TBID("txt_kind"))->GetText().CStr(),
                          row->GetWidgetByID(tb::TBID("txt_value"))->GetText().CStr());
    }
    return rows;
}

TEST_F(ShipInfoWindowTest, SevenRowsFromTheFirstToTheLastLevel) {
    auto* window = new ShipInfoWindow(kTornado);
    // A figure that upgrades do not change is still written as a range, \"2 - 2\", while the
    // launcher and the weapon slots have a single value.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Shields", "100 - 250"},       {"Boost thrust", "36 - 40"}, {"Boost time", "2.5 s - 3.0 s"},
        {"Mining power", "2 - 2"},      {"Cargo", "40 - 60"},        {"Missile launcher", "Yes"},
        {"Weapon slots", "2"},
    };
    EXPECT_EQ(rowsOf(window), expected);
    EXPECT_EQ(textOf(window->GetWidgetByID(tb::TBID("txt_title"))), "<color #44a59f>Tornado X</color>");
}

// Tenths of a second with the language's decimal sign and its word for
// seconds, joined as the language joins a figure and its unit (Japanese
// and Korean with no space).
TEST_F(ShipInfoWindowTest, DecimalsAreWrittenAsTheLanguageWritesThem) {
    const struct {
        const char* file;
        const char* boostTime;
    } cases[] = {
        {"data/gui/language/lng_ru.txt", "2,5 с - 3,0 с"},
        {"data/gui/language/lng_ja.txt", "2.5秒 - 3.0秒"},
        {"data/gui/language/lng_kr.txt", "2.5초 - 3.0초"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(grelt::svc().guiManager().loadLanguage(c.file));
        auto* window = new ShipInfoWindow(kTornado);
        const auto rows = rowsOf(window);
        // Stops the test before rows[2], the boost time, is read from a shorter list.
        ASSERT_EQ(rows.size(), 7u);
        EXPECT_EQ(rows[2].second, c.boostTime);
        window->Die();
        frames(2);
    }
}

TEST_F(ShipInfoWindowTest, AShipWithoutARecordHasNoRows) {
    auto* window = new ShipInfoWindow(grelt::Id("no_such_ship"));
    // The rows are read before a frame has passed, so the constructor alone decides them.
    EXPECT_TRUE(rowsOf(window).empty());
    frames(12);
    tapOn(window->GetWidgetByID(tb::TBID("btn_ok")));
    frames(12);
    EXPECT_TRUE(all<ShipInfoWindow>().empty());
}

} // namespace
} // namespace zorva::test
