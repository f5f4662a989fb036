/*
 * Runs the ammunition counters on the inflated battle HUD and checks which panels and buttons stay
 * visible. Each test prepares its inventory or widgets first, then calls init() with the
 * exploration flag and update() for each frame to be played.
 */
#include "game/ui/controls/AmmoCounters.h"

#include "game/state/PlayerInventory.h"
#include "tests/game/ui/controls/ControlsFixture.h"

namespace zorva::test {
namespace {

using AmmoCountersTest = ControlsTest;

TEST_F(AmmoCountersTest, TheRadarShowsOnlyInExplorationAndOnlyWithProbes) {
    struct Case {
        MissionKind kind;
        std::int32_t probes;
        bool radar;
        const char* count;
    };
    // The first two cases each meet one condition only, so neither probes nor exploration alone
    // may show the radar; the third meets both.
    for (const Case& c : {Case{MissionKind::MAIN, 3, false, nullptr}, Case{MissionKind::EXPLORATION, 0, false, nullptr},
                          Case{MissionKind::EXPLORATION, 2, true, "2"}}) {
        SCOPED_TRACE(static_cast<int>(c.kind) * 10 + c.probes);
        // The state is shared by all rounds: without the clearing, the 3 probes of the first case
        // would still be there in the second, which needs none.
        state->m_playerInventory->m_otherItems.clear();
        if (c.probes > 0) state->m_playerInventory->m_otherItems.addItem(grelt::Id("scanning_probe"), c.probes);
        controls::AmmoCounters counters;
        counters.init(hud, c.kind == MissionKind::EXPLORATION, &world());
        counters.update();
        EXPECT_EQ(shown(byId("btn_radar")), c.radar);
        EXPECT_EQ(shown(inRoot("probes_layout")), c.radar);
        if (c.count != nullptr) {
            EXPECT_EQ(textOf(inRoot("txt_probes_count")), c.count);
        }
    }
}

TEST_F(AmmoCountersTest, WithoutALauncherTheMissilesPanelGoesAndWithNothingToShowTheWholeRow) {
    controls::AmmoCounters counters;
    counters.init(hud, false, &world());
    counters.update();
    // The probes panel goes after the missiles panel was looked at; the row
    // follows at the next frame's look.
    counters.update();
    // Compared with GONE itself, as shown() would also be false for a merely invisible panel,
    // which still takes up room in the layout.
    EXPECT_EQ(inRoot("missiles_layout")->GetVisibility(), tb::WIDGET_VISIBILITY_GONE);
    EXPECT_FALSE(shown(byId("btn_missiles")));
    EXPECT_FALSE(shown(inRoot("widget_missiles")));
}

TEST_F(AmmoCountersTest, MissingPanelsAreTolerated) {
    delete inRoot("missiles_layout");
    delete inRoot("probes_layout");
    controls::AmmoCounters counters;
    counters.init(hud, true, &world());
    counters.update();
    // shown() is false for a null widget too, so this holds whether the button is hidden or no
    // longer exists.
    EXPECT_FALSE(shown(byId("btn_missiles")));
    EXPECT_FALSE(shown(byId("btn_radar")));
}

} // namespace
} // namespace zorva::test
