#include "game/ui/level/LocationUnlockedOverlay.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/controller/EngineController.h"
#include "game/app/GameServices.h"
#include "game/database/GameDatabase.h"
#include "game/database/SolarSystemSettings.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBCore.h"
#include "tb/TBImageWidget.h"
#include "tb/TBLanguage.h"
#include "tb/TBWidgetEvent.h"
#include "tb/TBWidgetSafePointer.h"

namespace zorva {

namespace {

std::string text(tb::TBID key) { return tb::g_tb_lng != nullptr ? tb::g_tb_lng->GetString(key) : std::string(); }

void setPictureSize(tb::TBWidget* picture, int width, int height) {
    tb::LayoutParams size;
    size.min_w = size.max_w = size.pref_w = width;
    size.min_h = size.max_h = size.pref_h = height;
    picture->SetLayoutParams(size);
}

} // namespace

LocationUnlockedOverlay::LocationUnlockedOverlay(grelt::Id location, std::function<void()>&& onContinue)
    : m_onContinue(std::move(onContinue)) {
    SetGravity(tb::WIDGET_GRAVITY_ALL);
    ui::loadLayout(this, kLayout);
    tb::TBWidget* root = ui::guiRoot();
    if (root != nullptr) {
        root->AddChild(this);
        SetRect(tb::TBRect(0, 0, root->GetRect().w, root->GetRect().h));
    }
    // A location's Id hashes as its language key does.
    if (tb::TBWidget* name = GetWidgetByID(tb::TBID("txt_location_id"))) {
        name->SetText(text(tb::TBID(location.getId())).c_str());
    }
    utils::fadeInWidget(this, 1, 1500.0);

    m_tapToContinue = GetWidgetByID(tb::TBID("tap_to_continue"));
    if (m_tapToContinue != nullptr) m_tapToContinue->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
    if (ui::hasGameControllers()) {
        if (tb::TBWidget* prompt = GetWidgetByID(tb::TBID("tap_to_continue_txt"))) {
            prompt->SetText(text(tb::TBID("PRESS_X_TO_CONTINUE")).c_str());
        }
    }
    if (tb::TBWidget* details = GetWidgetByID(tb::TBID("location_layout"))) utils::fadeInWidget(details, 2, 400.0);
    if (grelt::svc().isInitialized()) {
        grelt::svc().timeManager().addTimer(
            [overlay = tb::TBWidgetSafePointer(this)] {
                if (auto* self = tb::TBSafeCast<LocationUnlockedOverlay>(overlay.Get())) self->showPrompt();
            },
            kPromptDelay);
    }

    // The picture fills the screen's width, 1.8 times as wide as it is
    // tall; a system without settings has none, and the overlay still tells
    // its name.
    const GameDatabase* database = services().database;
    const SolarSystemSettings* system = database != nullptr ? database->getSolarSystem(location) : nullptr;
    auto* picture = GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("img_preview"));
    if (picture != nullptr && system != nullptr && !system->m_lockedPreview.empty()) {
        picture->SetImage(system->m_lockedPreview.c_str());
        const tb::TBRect screen = root != nullptr ? root->GetRect() : GetRect();
        // A screen less than 1.8 times as wide as the picture and the texts
        // around it are tall would push the prompt off its bottom: the
        // picture then keeps its shape at the height the texts leave it,
        // with a twentieth of the screen free above the title and below the
        // prompt.
        setPictureSize(picture, 0, 0);
        tb::TBWidget* content = GetFirstChild();
        const int texts = content != nullptr ? content->GetPreferredSize().pref_h : 0;
        const int room = screen.h - texts - screen.h / 10;
        const int height = std::min(static_cast<int>(static_cast<float>(screen.w) / 1.8f), std::max(0, room));
        setPictureSize(picture, std::min(screen.w, static_cast<int>(static_cast<float>(height) * 1.8f)), height);
    }
    SetIsFocusable(true);
}

void LocationUnlockedOverlay::showPrompt() {
    if (m_tapToContinue == nullptr) return;
    m_tapToContinue->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
    utils::fadeInWidget(m_tapToContinue, 2, 400.0);
}

bool LocationUnlockedOverlay::OnEvent(const tb::TBWidgetEvent& ev) {
    const bool prompting = m_tapToContinue != nullptr && m_tapToContinue->GetVisibility() == tb::WIDGET_VISIBILITY_VISIBLE;
    const bool tap = ev.type == tb::EVENT_TYPE_CLICK;
    const bool enter = ev.type == tb::EVENT_TYPE_KEY_UP && ev.special_key == tb::TB_KEY_ENTER;
    if (!prompting || GetIsDying() || !(tap || enter)) return false;
    if (m_onContinue) m_onContinue();
    Die();
    return true;
}

} // namespace zorva
