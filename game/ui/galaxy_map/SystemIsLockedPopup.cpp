/*
 * Builds the whole popup in its constructor: it loads the layout, swaps in the system's preview
 * picture, attaches itself to the GUI root and then fills in the text. The wording depends on a
 * reverse lookup through the galaxy map's settings, where an empty Id selects the text for a
 * system that nothing unlocks. The constructor ends by taking the focus, and from then on a click
 * that reaches OnEvent ends the window.
 */
#include "game/ui/galaxy_map/SystemIsLockedPopup.h"

#include <algorithm>

#include "game/database/GalaxyMapSettings.h"
#include "game/database/GameDatabase.h"
#include "game/database/LanguageText.h"
#include "game/database/SolarSystemSettings.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBEditField.h"
#include "tb/TBImageWidget.h"

namespace zorva {

// The settings hold the relation the other way round, from a system to those it unlocks, so each
// entry's list is searched in turn. If A unlocks {B} and C unlocks {B, D}, then B gives A and D
// gives C. Without a database or settings the result is also the empty Id.
grelt::Id SystemIsLockedPopup::findUnlocker(grelt::Id system) {
    const GameDatabase* database = ui::database();
    const GalaxyMapSettings* settings = database != nullptr ? database->getGalaxyMapSettings() : nullptr;
    if (settings == nullptr) return grelt::Id();
    for (const GalaxyMapSettings::Entry& entry : settings->entries()) {
        const std::vector<grelt::Id> unlocks = settings->getUnlocks(entry.name);
        if (std::find(unlocks.begin(), unlocks.end(), system) != unlocks.end()) return entry.name;
    }
    return grelt::Id();
}

SystemIsLockedPopup::SystemIsLockedPopup(grelt::Id system) {
    ui::loadLayout(this, "data/gui/galaxy_map/system_locked_popup.tb.txt");
    const GameDatabase* database = ui::database();
    const SolarSystemSettings* settings = database != nullptr ? database->getSolarSystem(system) : nullptr;
    if (settings != nullptr && !settings->m_lockedPreview.empty()) {
        if (auto* preview = GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("img_preview"))) {
            preview->SetImage(settings->m_lockedPreview.c_str());
        }
    }
    if (tb::TBWidget* root = ui::guiRoot()) {
        root->AddChild(this);
        root->OnInflateChild(this);
    }
    SetRect(tb::TBRect(0, 0, ui::screenWidth(), ui::screenHeight()));
    utils::layOutChildren(this);
    SetSkinBg(tb::TBID("LocationLockedPopupBG"));

    const grelt::Id unlocker = findUnlocker(system);
    const std::string text =
        unlocker.empty() ? translate(tb::TBID("COMING_SOON"))
                         : formatText(translate(tb::TBID("LOCATION_LOCKED_DESCR")), {translate(unlocker.getId())});
    tb::TBWidget* tip = GetWidgetByID(tb::TBID("txt_tip"));
    if (auto* field = tb::TBSafeCast<tb::TBEditField>(tip)) field->SetTextAlign(tb::TB_TEXT_ALIGN_CENTER);
    if (tip != nullptr) tip->SetText(text.c_str());
    // With no unlocker the tip gives up its place and its text moves to "txt_location_locked", so
    // the message is shown once.
    if (unlocker.empty()) {
        if (tip != nullptr) tip->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
        if (tb::TBWidget* locked = GetWidgetByID(tb::TBID("txt_location_locked"))) locked->SetText(text.c_str());
    }
    // The window must be focusable before SetFocus can take effect. Click by key lets a key press
    // arrive as a click, which OnEvent treats as closing.
    SetIsFocusable(true);
    SetClickByKey(true);
    SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN);
}

bool SystemIsLockedPopup::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK) {
        Die();
        return true;
    }
    return tb::TBWindow::OnEvent(ev);
}

} // namespace zorva
