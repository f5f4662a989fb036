/*
 * Keeps the HUD's missile and probe counts in step with the game. The widgets, the launcher
 * processor and the player's entity are looked up once by init, and each update then reads the
 * launcher and the inventory afresh and sets texts and visibility from them. Missiles and probes
 * are handled apart, but both panels sit under one check that hides their common widget when
 * neither is visible. A widget that was not found leaves an empty pointer, which is tested before
 * it is used.
 */
#include "game/database/LanguageText.h"
#include "game/ui/controls/AmmoCounters.h"

#include <string>

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/MissileLauncherComponentProcessor.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/ui/common/UiServices.h"

namespace zorva::controls {

namespace {

const grelt::Id kScanningProbe("scanning_probe");

bool isShown(const tb::TBWidget* widget) {
    return widget != nullptr && widget->GetVisibility() == tb::WIDGET_VISIBILITY_VISIBLE;
}

void setVisibility(tb::TBWidget* widget, tb::WIDGET_VISIBILITY visibility) {
    if (widget != nullptr) widget->SetVisibility(visibility);
}

// The panel's parent fits it anew, and the grandparent the parent, as a
// freshly inflated child: its text may have changed its size.
void refit(tb::TBWidget* panel) {
    tb::TBWidget* parent = panel->GetParent();
    if (parent == nullptr) return;
    parent->OnInflateChild(panel);
    if (tb::TBWidget* grandparent = parent->GetParent()) grandparent->OnInflateChild(parent);
}

} // namespace

void AmmoCounters::init(tb::TBWidget* hudRoot, bool explorationMission, grelt::World* world) {
    m_explorationMission = explorationMission;
    if (hudRoot != nullptr) {
        m_missilesButton.Set(hudRoot->GetWidgetByID(tb::TBID("btn_missiles")));
        m_radarButton.Set(hudRoot->GetWidgetByID(tb::TBID("btn_radar")));
    }
    if (tb::TBWidget* root = ui::guiRoot()) {
        m_missilesLayout.Set(root->GetWidgetByID(tb::TBID("missiles_layout")));
        m_probesLayout.Set(root->GetWidgetByID(tb::TBID("probes_layout")));
    }
    // The count is searched for inside its own panel, so a missing panel leaves the count pointer
    // empty as well.
    if (m_missilesLayout.Get() != nullptr) {
        m_missileCount.Set(m_missilesLayout->GetWidgetByID(tb::TBID("txt_missile_round_count")));
    }
    if (m_probesLayout.Get() != nullptr) {
        m_probesCount.Set(m_probesLayout->GetWidgetByID(tb::TBID("txt_probes_count")));
    }
    // Without a world the processor pointer stays null, and updateMissilesWidget treats that as a
    // ship without a launcher.
    if (world != nullptr) {
        m_launchers = world->findProcessor<MissileLauncherComponentProcessor>();
        m_player = world->sceneGraph().getByName(ENTITY_NAME_PLAYER);
    }
}

void AmmoCounters::update() {
    updateMissilesWidget();
    updateProbesWidget();
}

std::int32_t AmmoCounters::countScanningProbes() {
    // No game state or no inventory counts as zero probes, which hides the probes panel and its
    // button just as an empty stock does.
    const GameState* state = ui::gameState();
    if (state == nullptr || state->m_playerInventory == nullptr) return 0;
    return state->m_playerInventory->m_otherItems.getItemCount(kScanningProbe);
}

void AmmoCounters::updateMissilesWidget() {
    // Asked on every update, so a launcher gained or lost shows at the next one.
    const bool hasLauncher = m_launchers != nullptr && m_player && m_launchers->has(m_player);
    tb::TBWidget* panel = m_missilesLayout.Get();
    if (panel == nullptr) {
        if (!hasLauncher) setVisibility(m_missilesButton, tb::WIDGET_VISIBILITY_INVISIBLE);
        return;
    }
    if (hasLauncher) {
        const std::int32_t left = m_launchers->getMissilesLeft(m_player);
        panel->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
        if (m_missileCount.Get() != nullptr) m_missileCount->SetText(formatThousands(left).c_str());
        // At zero the button goes but the panel stays and reads 0; the panel itself goes only with
        // the launcher.
        if (left < 1) setVisibility(m_missilesButton, tb::WIDGET_VISIBILITY_INVISIBLE);
    } else {
        // GONE takes the panel out of its parent's layout, while INVISIBLE keeps the button's
        // place in its own.
        panel->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
        setVisibility(m_missilesButton, tb::WIDGET_VISIBILITY_INVISIBLE);
    }
    refit(panel);
    hideWholePanelWhenEmpty();
}

void AmmoCounters::updateProbesWidget() {
    tb::TBWidget* panel = m_probesLayout.Get();
    if (!m_explorationMission) {
        setVisibility(panel, tb::WIDGET_VISIBILITY_GONE);
        setVisibility(m_radarButton, tb::WIDGET_VISIBILITY_INVISIBLE);
        return;
    }
    const std::int32_t probes = countScanningProbes();
    if (panel != nullptr) {
        if (probes < 1) {
            panel->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
        } else {
            panel->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
            if (m_probesCount.Get() != nullptr) m_probesCount->SetText(formatThousands(probes).c_str());
        }
        refit(panel);
        hideWholePanelWhenEmpty();
    }
    // Set even when the layout has no probes panel, because the button belongs to the HUD and must
    // follow the stock by itself.
    setVisibility(m_radarButton, probes >= 1 ? tb::WIDGET_VISIBILITY_VISIBLE : tb::WIDGET_VISIBILITY_INVISIBLE);
}

// Must run after a panel's visibility is set, since it reads what the panels show now. A missing
// panel counts as hidden.
void AmmoCounters::hideWholePanelWhenEmpty() {
    if (isShown(m_missilesLayout) || isShown(m_probesLayout)) return;
    if (tb::TBWidget* root = ui::guiRoot()) {
        setVisibility(root->GetWidgetByID(tb::TBID("widget_missiles")), tb::WIDGET_VISIBILITY_INVISIBLE);
    }
}

} // namespace zorva::controls
