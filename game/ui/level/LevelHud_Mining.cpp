/*
 * Keeps the in-level display of a mining mission current. The constructor finds the gauges in an
 * already loaded layout and builds three sets of pointers; after that, update runs once per call
 * from the level interface and refreshes the gauges, the pointers and the crosshair in turn. The
 * pointers are told their targets anew each time from entity tags, while the cargo reading comes
 * from the player's goods. The player entity is shared by the gauge and the cargo popup, and is
 * looked up again by name when it is not alive.
 */
#include "game/database/LanguageText.h"
#include "game/ui/level/LevelHud_Mining.h"

#include <string>

#include "engine/controller/EngineController.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/GoodsComponentProcessor.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/level/CargoModuleContentsPopup.h"
#include "game/ui/level/CompleteMissionDialog.h"
#include "game/ui/level/EntityIndicators.h"
#include "game/ui/level/HudTopProgressBar2D.h"
#include "game/ui/level/LevelUi.h"

namespace zorva {

namespace {

// A null onScreen leaves the on-screen texture and size at their defaults, so only the off-screen
// pointer is described. offScreen has no such check and must be given.
EntityIndicators::Params pointer(const char* onScreen, float onSize, const char* offScreen, float offSize,
                                 glm::vec2 offAnchor, bool rotate) {
    EntityIndicators::Params params;
    if (onScreen != nullptr) {
        params.onScreenTexture = grelt::Id(onScreen);
        params.onScreenSize = onSize;
        params.onScreenAnchor = glm::vec2(0.5f);
    } else {
        params.onScreenAnchor = glm::vec2(0.0f);
    }
    params.offScreenTexture = grelt::Id(offScreen);
    params.offScreenSize = offSize;
    params.offScreenAnchor = offAnchor;
    params.rotatePointer = rotate;
    return params;
}

} // namespace

LevelHud_Mining::LevelHud_Mining(grelt::World& world, LevelUi* ui) : LevelHud(world, ui) {
    m_players = world.findProcessor<PlayerComponentProcessor>();
    m_goods = world.findProcessor<GoodsComponentProcessor>();
    m_player = world.sceneGraph<grelt::SceneGraphComponentProcessor>().getByName(ENTITY_NAME_PLAYER);
    const glm::vec2 area = getCrosshairAreaSize();
    const glm::vec2 tip(1.0f, 0.5f);
    // The order of these three is what update relies on: index 0 is asteroids with ore, 1 is loose
    // ore and 2 is the portal.
    m_pointers.push_back(std::make_unique<EntityIndicators>(
        world, area, pointer("data/textures/ui/in_game/icon_mine_in_fov.texture", 0.023f,
                      "data/textures/ui/in_game/mine_pointer.texture", 0.07f, tip, true)));
    m_pointers.push_back(std::make_unique<EntityIndicators>(
        world, area, pointer(nullptr, 0.0f, "data/textures/ui/in_game/ore_pointer.texture", 0.08f, tip, true)));
    m_pointers.push_back(std::make_unique<EntityIndicators>(
        world, area, pointer("data/textures/ui/in_game/icon_portal.texture", 0.04f,
                      "data/textures/ui/in_game/icon_portal.texture", 0.04f, glm::vec2(0.5f), false)));
    m_cargoGauge = std::make_unique<HudTopProgressBar2D>(findHudWidget("progress_health"), false);
    m_boostGauge = std::make_unique<HudTopProgressBar2D>(findHudWidget("progress_acceleration"), false);
    m_cargoGauge->onClick = [this] { openCargoPopup(); };
    m_oreBunches = subscribe(this, &LevelHud_Mining::onPlayerGetsOreBunch);
    showCargo();
}

LevelHud_Mining::~LevelHud_Mining() {
    // The subscription refers to this object, so it ends before the members are destroyed.
    m_oreBunches.unsubscribe();
}

void LevelHud_Mining::openCargoPopup() {
    if (m_goods == nullptr || !world().alive(m_player) || !m_goods->has(m_player)) return;
    // The safe pointer reads null again once the popup is deleted, so a second tap opens no second
    // popup while a later one can.
    if (m_cargoPopup.Get() != nullptr) return;
    const Inventory* inventory = m_goods->getInventory(m_player);
    if (inventory == nullptr) return;
    m_cargoPopup.Set(new CargoModuleContentsPopup(ui(), *inventory, m_goods->getCargoAmount(m_player),
                                                  m_goods->getCargoCapacity(m_player)));
}

bool LevelHud_Mining::takesPressOn(const tb::TBWidget* widget) const { return m_cargoGauge->takesTapOn(widget); }

void LevelHud_Mining::setVisible(bool visible) {
    for (const auto& indicators : m_pointers) indicators->setAllVisible(visible);
    m_boostGauge->setVisible(visible);
    m_cargoGauge->setVisible(visible);
    m_visible = visible;
    // The HUD comes back from a cinematic into a game the first-mining hint
    // may pause at once: the gauge is right before the next frame.
    if (visible) showCargo();
}

void LevelHud_Mining::showCargo() {
    grelt::World& world = this->world();
    // The ship may not exist yet when the HUD is built, or may have been replaced, so a dead
    // entity is looked up again here before the gauge is read.
    if (!world.alive(m_player)) {
        m_player = world.sceneGraph<grelt::SceneGraphComponentProcessor>().getByName(ENTITY_NAME_PLAYER);
    }
    if (m_goods == nullptr || !world.alive(m_player) || !m_goods->has(m_player)) return;
    m_cargoGauge->setProgress(m_goods->getCargoFillRatio(m_player));
    const std::int32_t capacity = m_goods->getCargoCapacity(m_player);
    // The fitted capacity starts at -1, so the first real capacity is always fitted; later the
    // columns are only realigned when the capacity changes.
    if (capacity != m_fittedCapacity) fitNumbers(capacity);
    const std::string text = formatThousands(m_goods->getCargoAmount(m_player)) + "/" + formatThousands(capacity);
    m_cargoGauge->setText(text.c_str());
}

void LevelHud_Mining::fitNumbers(std::int32_t capacity) {
    m_fittedCapacity = capacity;
    // The widest text is put in the gauge just to be measured, and showCargo overwrites it right
    // after. With a capacity of 200 the columns fit "200/200", so a load of 5, shown as "5/200",
    // moves nothing.
    const std::string full = formatThousands(capacity) + "/" + formatThousands(capacity);
    m_cargoGauge->setText(full.c_str());
    utils::alignColumns(findHudWidget("progress_bar_health_layout"), {"text_main"});
}

void LevelHud_Mining::update(PlayerShipControlsState& state) {
    if (!m_visible) return;
    if (m_players != nullptr && m_players->getAccelerationController() != nullptr) {
        m_boostGauge->setProgressWithPercent(m_players->getAccelerationController()->getAmountFraction());
    }
    showCargo();
    // The flag comes from outside and is not worked out from the load shown above. The first two
    // sets are hidden on each update, which also undoes setVisible(true) showing them again.
    if (cargoFull) {
        m_pointers[0]->setAllVisible(false);
        m_pointers[1]->setAllVisible(false);
    } else {
        updatePointerTargets(0, ASTEROID_WITH_ORE_TAG);
        updatePointerTargets(1, ORE_BUNCH_TAG);
    }
    updatePointerTargets(2, MINING_PORTAL_TAG);
    const glm::vec2 aim = updateAim(state);
    if (tb::TBWidget* image = aimImage()) {
        const int radius = static_cast<int>(getCrosshairRadius());
        const tb::TBRect& r = image->GetRect();
        // The rectangle is placed by its corner: an aim of (400, 300) with a radius of 32 gives
        // (368, 268). The width and height stay as they were, so the image is centred only if it
        // is twice the radius across.
        image->SetRect(tb::TBRect(static_cast<int>(aim.x) - radius, static_cast<int>(aim.y) - radius, r.w, r.h));
    }
    updateAccelerationIndicators(state);
}

void LevelHud_Mining::updatePointerTargets(int index, grelt::Id tag) {
    // The list is a member so that its storage is reused between calls. It is emptied first, or
    // one tag's targets would be shown by the next set of pointers.
    m_targets.clear();
    for (grelt::Entity target : world().tags<grelt::TagComponentProcessor>().getEntitiesWithTag(tag)) {
        m_targets.push_back(target);
    }
    m_pointers[static_cast<std::size_t>(index)]->refresh(m_targets);
}

void LevelHud_Mining::askLeave(std::function<void(bool leave)> answer) { new CompleteMissionDialog(ui(), std::move(answer)); }

} // namespace zorva
