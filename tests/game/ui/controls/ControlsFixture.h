#pragma once

#include <memory>

#include "game/ui/common/UiHelpers.h"
#include "game/ui/controls/ControlsHost.h"
#include "game/ui/controls/IPlayerShipControls.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {

// The shared UI fixture (engine, skins, game state, bus; 320 x 180) with the
// battle HUD inflated into a full-screen HUD root, the way the level
// interface makes it, and a host for the schemes that plays a mission of a
// chosen kind.
class ControlsTest : public UiTest, public ControlsHost {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(grelt::svc().guiManager().loadSkin("data/gui/skins/default/skin.tb.txt",
                                                       "data/gui/skins/gameplay/skin.tb.txt"))
            << grelt::svc().guiManager().getLastError();
        hud = new tb::TBWidget;
        hud->SetGravity(tb::WIDGET_GRAVITY_ALL);
        hud->SetRect(tb::TBRect(0, 0, kWidth, kHeight));
        ASSERT_TRUE(grelt::svc().guiManager().loadLayout("data/gui/gameplay/hud_battle.tb.txt", hud));
        root()->AddChild(hud);
        utils::layOutChildren(hud);
    }

    tb::TBWidget* getHudRoot() const override { return hud; }
    MissionKind getMissionKind() const override { return kind; }
    grelt::World& getWorld() const override { return world(); }
    bool hudTakesPressOn(const tb::TBWidget* widget) const override {
        return widget != nullptr && widget == hudTapTarget;
    }

    tb::TBWidget* byId(const char* id) const { return hud->GetWidgetByID(tb::TBID(id)); }
    static tb::TBWidget* inRoot(const char* id) { return root()->GetWidgetByID(tb::TBID(id)); }

    // A widget's centre in GUI-root pixels.
    static tb::TBPoint centreOf(const tb::TBWidget* widget) {
        int x = widget->GetRect().w / 2;
        int y = widget->GetRect().h / 2;
        widget->ConvertToRoot(x, y);
        return {x, y};
    }

    // Pointer slot 0 comes as pointer events, the others as touch events.
    static void down(int slot, int x, int y) { root()->InvokePointerDown(x, y, 1, tb::TB_MODIFIER_NONE, true, slot); }
    static void move(int slot, int x, int y) { root()->InvokePointerMove(x, y, tb::TB_MODIFIER_NONE, true, slot); }
    static void up(int slot, int x, int y) { root()->InvokePointerUp(x, y, tb::TB_MODIFIER_NONE, true, slot); }

    static bool shown(const tb::TBWidget* widget) {
        return widget != nullptr && widget->GetVisibility() == tb::WIDGET_VISIBILITY_VISIBLE;
    }

    tb::TBWidget* hud = nullptr;
    MissionKind kind = MissionKind::MAIN;
    // The one widget the host's HUD answers presses on besides its buttons
    // (as the mining HUD's cargo gauge); none unless a test sets it.
    const tb::TBWidget* hudTapTarget = nullptr;
};

} // namespace zorva::test
