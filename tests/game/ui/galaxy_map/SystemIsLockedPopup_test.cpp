/*
 * Opens the popup for locked systems and checks its texts, its size and focus, and how it closes.
 * The tip names the system whose "unlocks" list holds the locked one, found by findUnlocker() in
 * the installed database. The first test uses the sample map; the second puts a database of its
 * own in place and must take it out again before it ends.
 */
#include "game/ui/galaxy_map/SystemIsLockedPopup.h"

#include <string>

#include "game/database/LanguageText.h"
#include "game/database/StandaloneGameData.h"
#include "tests/game/ui/hangar/MenuFixture.h"
#include "tests/support/OverlayFileSystem.h"

namespace zorva::test {
namespace {

using LockedPopupTest = MenuTest;

TEST_F(LockedPopupTest, SaysWhichSystemOpensItOrThatItComesLater) {
    struct Case {
        const char* system;
        const char* tip;     // null: gone
        const char* locked;  // the title's text
    };
    // Kept as named strings because the cases hold bare c_str() pointers into them, which must
    // stay valid through the loop.
    const std::string byBigPlanet = formatText(translate(tb::TBID("LOCATION_LOCKED_DESCR")), {"Big Planet"});
    const std::string byCold = formatText(translate(tb::TBID("LOCATION_LOCKED_DESCR")), {"Cold"});
    const Case cases[] = {
        {"ss_cold", byBigPlanet.c_str(), "System locked"},
        {"ss_cloudy", byCold.c_str(), "System locked"},
        // The one system of the sample map without missions.
        {"ss_foggy", nullptr, "Coming soon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        auto* popup = new SystemIsLockedPopup(grelt::Id(c.system));
        EXPECT_EQ(popup->GetRect(), tb::TBRect(0, 0, kWidth, kHeight));
        // A new popup takes the focus by itself; the test never asks for it.
        EXPECT_EQ(tb::TBWidget::focused_widget, popup);
        tb::TBWidget* tip = popup->GetWidgetByID(tb::TBID("txt_tip"));
        if (c.tip != nullptr) {
            EXPECT_EQ(tip->GetVisibility(), tb::WIDGET_VISIBILITY_VISIBLE);
            EXPECT_EQ(textOf(tip), c.tip);
        } else {
            EXPECT_EQ(tip->GetVisibility(), tb::WIDGET_VISIBILITY_GONE);
        }
        EXPECT_EQ(textOf(popup->GetWidgetByID(tb::TBID("txt_location_locked"))), c.locked);
        // A point 5 px from the bottom right corner, to show that the click need not land on any
        // text or button.
        touch(kWidth - 5, kHeight - 5);
        // The popup is not deleted by the test; it is gone after this frame, so the pointer must
        // not be used any more.
        frames(1);
        EXPECT_TRUE(all<SystemIsLockedPopup>().empty()) << "any click closes it";
    }
}

// The shipped files with a galaxy map of the test's own.
TEST_F(LockedPopupTest, TheFirstSystemInTheMapsOrderThatOpensItIsNamed) {
    // Both ss_cold and ss_big_planet unlock ss_cloudy here, so only their order in the map can
    // decide between them. The last system has no "unlocks" at all, which the loading has to
    // accept.
    OverlayFileSystem files;
    files.extra.write("data/configs/galaxy_map.json", R"({"solar_systems": [
        {"name": "ss_flamy", "texture": "t", "unlocks": []},
        {"name": "ss_cold", "texture": "t", "unlocks": ["ss_cloudy"]},
        {"name": "ss_big_planet", "texture": "t", "unlocks": ["ss_cloudy"]},
        {"name": "ss_cloudy", "texture": "t"}]})");
    StandaloneGameData own(files);
    std::string error;
    ASSERT_TRUE(own.runBootScript(error)) << error;
    own.loadDatabase();
    // From here on the popup and findUnlocker() read this map instead of the sample one.
    installed.database = &own.database();
    EXPECT_EQ(SystemIsLockedPopup::findUnlocker(grelt::Id("ss_cloudy")), grelt::Id("ss_cold"));
    // No list names ss_flamy, so the id that comes back is empty.
    EXPECT_TRUE(SystemIsLockedPopup::findUnlocker(grelt::Id("ss_flamy")).empty());
    auto* popup = new SystemIsLockedPopup(grelt::Id("ss_cloudy"));
    EXPECT_EQ(textOf(popup->GetWidgetByID(tb::TBID("txt_tip"))),
              formatText(translate(tb::TBID("LOCATION_LOCKED_DESCR")), {"Cold"}));
    // The popup goes, with a frame to remove it, while the database it was made from is still
    // installed.
    popup->Die();
    frames(1);
    // own is destroyed at the end of the test, so the installed pointer has to leave it first.
    installed.database = &data.database();
}

} // namespace
} // namespace zorva::test
