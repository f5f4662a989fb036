#include "game/ui/galaxy_map/GalaxyMapUi.h"

#include <string>
#include <vector>

#include "game/ui/galaxy_map/GalaxyMapHost.h"
#include "tests/game/ui/hangar/MenuFixture.h"

namespace zorva::test {
namespace {

class StillHost : public GalaxyMapHost {
public:
    bool isTransitionRunning() const override { return false; }
    bool isGalaxyMapShown() const override { return true; }
    bool isSolarSystemShown() const override { return false; }
    void showSolarSystem(grelt::Id) override {}
    void showGalaxyMap() override {}
    void collectFocusWidgets(std::vector<tb::TBWidget*>&) const override {}
};

using GalaxyMapUiTest = MenuTest;

// A layout without ids the HUD looks up names them in one line, with its
// file; the shipped layout has them all.
TEST_F(GalaxyMapUiTest, IdsTheLayoutLacksAreNamedInOneLineWithTheLayoutFile) {
    StillHost host;
    {
        GalaxyMapUi shipped(&host);
        EXPECT_TRUE(reports.empty()) << reports.front();
    }
    frames(1);
    renameLayoutIds(GalaxyMapUi::kLayout, {"btn_close_fullscreen_wnd", "txt_system_id"});
    GalaxyMapUi edited(&host);
    EXPECT_EQ(reports, std::vector<std::string>{"galaxy_map: data/gui/hangar/hud_galaxymap.tb.txt has no "
                                                "txt_system_id, btn_close_fullscreen_wnd; the HUD goes without"});
}

} // namespace
} // namespace zorva::test
