/*
 * Builds the window that lists a ship's figures from its first upgrade level to its last. The
 * constructor loads the layout, looks the ship up in the database, fills the title and rows
 * through two helpers, and shows the window last, whether or not a description was found. The
 * window keeps no ship data of its own, so a later change to the ship does not reach rows already
 * made.
 */
#include "game/ui/hangar/ShipInfoWindow.h"

#include <cmath>

#include "game/database/GameDatabase.h"
#include "game/database/LanguageText.h"
#include "game/database/PlayerShipDescription.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/hangar/ShipScreens.h"

namespace zorva {

using ship_screens::lng;

namespace {

// A parameter from its first level to its last, in whole units.
std::string range(double first, double last) {
    // llround takes halves away from zero, so 1249.5 becomes 1250. Two levels less than a unit
    // apart can show the same number on both sides.
    return formatThousands(std::llround(first)) + " - " + formatThousands(std::llround(last));
}

} // namespace

ShipInfoWindow::ShipInfoWindow(grelt::Id ship) {
    loadLayout("data/gui/hangar/ship_info_window.tb.txt");
    const GameDatabase* database = ui::database();
    if (const PlayerShipDescription* description = database != nullptr ? database->getPlayerShip(ship) : nullptr) {
        fillParameters(ship, *description);
    }
    show();
}

void ShipInfoWindow::fillParameters(grelt::Id ship, const PlayerShipDescription& d) {
    if (tb::TBWidget* title = GetWidgetByID(tb::TBID("txt_title"))) {
        title->SetText(formatText("<color #44a59f>%s</color>", {translate(ship.getId())}).c_str());
    }
    tb::TBWidget* list = GetWidgetByID(tb::TBID("layout_params"));
    if (list == nullptr) return;
    // The level count doubles as the number of the last level, since levels start at 1: with a
    // count of 5 the shields row runs from getShields(1, 0) to getShields(5, 0).
    const std::int32_t armor = d.getUpgradeLevelsCount(ShipUpgrade::ARMOR);
    const std::int32_t acceleration = d.getUpgradeLevelsCount(ShipUpgrade::ACCELERATION);
    const std::int32_t mining = d.getUpgradeLevelsCount(ShipUpgrade::MINING);
    const std::int32_t cargo = d.getUpgradeLevelsCount(ShipUpgrade::CARGO);
    addParameterRow(list, lng("SHIP_UPGRADE_PARAM_SHIELDS"),
                    range(d.getShields(1, 0), d.getShields(armor, 0)));
    addParameterRow(list, lng("SHIP_UPGRADE_PARAM_ACCELERATION_THRUST"),
                    range(d.getAccelerationThrust(1, 0), d.getAccelerationThrust(acceleration, 0)));
    // Times keep their tenths and so bypass range(), where 1.4 and 0.6 would both come out as 1.
    addParameterRow(list, lng("SHIP_UPGRADE_PARAM_ACCELERATION_TIME"),
                    ship_screens::seconds(d.getAccelerationTime(1)) + " - " +
                        ship_screens::seconds(d.getAccelerationTime(acceleration)));
    addParameterRow(list, lng("SHIP_UPGRADE_PARAM_MINING_DAMAGE"),
                    range(d.getMiningDamage(1), d.getMiningDamage(mining)));
    addParameterRow(list, lng("SHIP_UPGRADE_PARAM_CARGO"),
                    range(d.getCargo(1, 0), d.getCargo(cargo, 0)));
    addParameterRow(list, lng("HAS_MISSILE_LAUNCHER"), lng(d.m_missiles ? "YES" : "NO"));
    addParameterRow(list, lng("NUM_WEAPON_SLOTS"), std::to_string(d.m_weaponSlots));
}

void ShipInfoWindow::addParameterRow(tb::TBWidget* list, const std::string& label, const std::string& value) {
    utils::addTableRow(list, "data/gui/hangar/ship_info_param_field.tb.txt", {{"txt_kind", label}, {"txt_value", value}});
}

bool ShipInfoWindow::OnEvent(const tb::TBWidgetEvent& ev) {
    return closeOnClick(ev, tb::TBID("btn_ok")) || DefaultWindow::OnEvent(ev);
}

} // namespace zorva
