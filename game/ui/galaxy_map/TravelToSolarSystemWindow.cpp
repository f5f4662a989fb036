/*
 * Asks for confirmation of a trip and carries it out from the click handler. The constructor fills
 * in the title and picture from the system's id and record before showing the window. The id is
 * kept in the window, so a confirming click changes the game state, saves it and switches the view
 * for the same system, in that order, before the window closes.
 */
#include "game/ui/galaxy_map/TravelToSolarSystemWindow.h"

#include "game/app/GameFlow.h"
#include "game/database/GameDatabase.h"
#include "game/database/LanguageText.h"
#include "game/database/SolarSystemSettings.h"
#include "game/state/GameState.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/galaxy_map/GalaxyMapHost.h"
#include "tb/TBImageWidget.h"

namespace zorva {

TravelToSolarSystemWindow::TravelToSolarSystemWindow(GalaxyMapHost* scene, grelt::Id system)
    : m_scene(scene), m_systemId(system) {
    loadLayout("data/gui/galaxy_map/travel_to_system.tb.txt");
    // Titled with where it goes (a system's name is its own language key).
    SetText(translate(tb::TBID(system.getId())).c_str());
    const GameDatabase* database = ui::database();
    const SolarSystemSettings* settings = database != nullptr ? database->getSolarSystem(system) : nullptr;
    // Without a record the layout's picture stays.
    if (settings != nullptr && !settings->m_lockedPreview.empty()) {
        if (auto* preview = GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("img_preview"))) {
            preview->SetImage(settings->m_lockedPreview.c_str());
        }
    }
    show();
}

bool TravelToSolarSystemWindow::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr) {
        if (ev.target->GetID() == tb::TBID("btn_travel")) {
            if (GameState* state = ui::gameState()) state->travelToSolarSystem(m_systemId);
            // Saved before the view changes: the travel is never lost.
            if (GameFlow* flow = services().flow) flow->saveGame();
            // The scene is a plain pointer used only at the click, so it must outlive this window.
            // With a null scene the state and the save are still handled and just the view change
            // is left out.
            if (m_scene != nullptr) m_scene->showSolarSystem(m_systemId);
            Close();
            return true;
        }
        if (ev.target->GetID() == tb::TBID("btn_cancel")) {
            Close();
            return true;
        }
    }
    return DefaultWindow::OnEvent(ev);
}

} // namespace zorva
