/*
 * Puts one mission's entrance on the solar system map and switches it between a plain and a
 * selected look. The constructor builds the icon, its label and two hidden selection quads that
 * hang under the icon; select() and deselect() swap the icon's material and show or hide those
 * quads and the label. select() also starts what belongs to the mission's kind, a tutorial stage
 * or a narrative. update() has to run each frame to place the label and animate the quads.
 */
#include "game/scenes/LocationEntrance.h"

#include <cmath>

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GameSounds.h"
#include "game/database/LanguageText.h"
#include "game/database/MissionDescription.h"
#include "game/database/SolarSystemSettings.h"
#include "game/scenes/EntranceMaterials.h"
#include "game/state/GameState.h"
#include "game/state/PlayerProgressState.h"
#include "game/state/Tutorial.h"
#include "game/ui/common/HudNotification.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/narrative/NarrativeFullScreenWindow.h"
#include "tb/TBLanguage.h"

namespace zorva {

namespace {

constexpr std::int32_t kScreenSolarSystem = 2;

struct IconMaterials {
    const char* icon;
    const char* normal;
    const char* selected;
};
constexpr IconMaterials kIconMaterials[] = {
    {"action", "LocationEntrance_Battle", "LocationEntrance_Battle_Selected"},
    {"mining", "LocationEntrance_Mining", "LocationEntrance_Mining_Selected"},
    {"freehunt", "LocationEntrance_FreeHunt", "LocationEntrance_FreeHunt_Selected"},
    {"boss", "LocationEntrance_BattleBoss", "LocationEntrance_BattleBoss_Selected"},
    {"daily", "LocationEntrance_Daily", "LocationEntrance_Daily_Selected"},
};

// Walks the table for the mission's icon: "mining" gives "LocationEntrance_Mining", or
// "LocationEntrance_Mining_Selected" when selected. An icon the table does not list gives a
// default Id, so a new icon kind needs a row here.
grelt::Id materialOf(grelt::Id icon, bool selected) {
    for (const IconMaterials& m : kIconMaterials) {
        if (grelt::Id(m.icon) == icon) return grelt::Id(selected ? m.selected : m.normal);
    }
    return grelt::Id();
}

// The quad becomes a child of the icon, so it follows the icon's transform and goes with it in
// destroyWithChildren(). It starts hidden; select() shows it.
grelt::Entity selectionQuad(grelt::World& world, grelt::Entity icon, const char* material, float scale) {
    const grelt::Entity quad = world.spawn();
    setupGalaxyMapQuad(world, quad, material);
    world.sceneGraph().attachChild(icon, quad);
    world.sceneGraph().scale(quad, scale);
    world.sceneGraph().setName(quad, grelt::Id("selectedState"));
    world.staticMesh().setVisible(quad, false);
    return quad;
}

} // namespace

std::string LocationEntrance::labelText(const MissionDescription& mission, std::int32_t mainMissions) {
    switch (mission.m_kind) {
    case MissionKind::MAIN: {
        const std::int32_t index = mission.getIdx();
        // Only a positive index is counted: index 3 of 8 main missions is formatted with "3" and
        // "8", while 0 or less gets the plain main-mission text.
        if (index <= 0) return translate(tb::TBID("MISSION_KIND_MAIN"));
        return formatText(translate(tb::TBID("MISSION_KIND_MAIN_COUNTABLE")),
                          {std::to_string(index), std::to_string(mainMissions)});
    }
    case MissionKind::EXPLORATION: return translate(tb::TBID("MISSION_KIND_EXPLORATION"));
    case MissionKind::FREE_HUNT: return translate(tb::TBID("MISSION_KIND_FREEHUNT"));
    case MissionKind::MINING: return translate(tb::TBID("MISSION_KIND_MINING"));
    }
    return {};
}

LocationEntrance::LocationEntrance(grelt::World& world, std::shared_ptr<const MissionDescription> mission,
                                   const SolarSystemSettings& settings)
    : m_world(world), m_icon(world.spawn()), m_mission(std::move(mission)) {
    const GameState* state = ui::gameState();
    const std::int32_t mainMissions = state != nullptr ? state->getMainMissionsCount(settings.m_id) : 0;
    const std::string location = m_mission->m_table.get("ss_location").toText();
    // The place is named as the game names a location wherever it shows one
    // (the language text under the location's name); a place the language
    // has no name for goes unnamed rather than show the missing text's mark.
    std::string name = translate(tb::TBID(location.c_str()));
    if (name == tb::TBLanguage::kMissingText) name.clear();
    createLabel(labelText(*m_mission, mainMissions), m_mission->m_ssLocation, location.c_str(), name);
    utils::fadeInWidget(m_label, 2, 300.0);
    setupGalaxyMapQuad(world, m_icon, "");
    setIconMaterial(materialOf(m_mission->m_icon, false));
    const glm::vec2 at = settings.getEntrancePosition(m_mission->m_ssLocation);
    grelt::SceneGraphComponentProcessor& graph = world.sceneGraph();
    graph.rotatePitch(m_icon, -90.0f);
    graph.scale(m_icon, 2.5f);
    graph.translate(m_icon, glm::vec3(at.x, 0.0f, at.y));
    m_selectionRing = selectionQuad(world, m_icon, "LocationEntrance_Selected", 1.3f);
    m_selectionArrows = selectionQuad(world, m_icon, "LocationEntrance_Selected_Arrows", 1.8f);
    // Lifts the icon off the plane once the ring and arrows are its children, so the three move up
    // together.
    graph.translate(m_icon, glm::vec3(0.0f, 4.0f, 0.0f));
}

LocationEntrance::~LocationEntrance() {
    if (m_world.alive(m_icon)) m_world.destroyWithChildren(m_icon);
}

void LocationEntrance::setIconMaterial(grelt::Id material) { copyGalaxyMapMaterial(m_world, m_icon, material); }

void LocationEntrance::select() {
    HudNotification::hide();
    setLabelShown(false);
    setIconMaterial(materialOf(m_mission->m_icon, true));
    m_world.staticMesh().setVisible(m_selectionRing, true);
    m_world.staticMesh().setVisible(m_selectionArrows, true);
    GameSounds::playSound("event:/CommonSounds/click_1");
    // Stays null for a main mission, which plays its narrative instead of asking for a tutorial
    // stage; the block after the switch then does nothing.
    const char* stage = nullptr;
    switch (m_mission->m_kind) {
    case MissionKind::FREE_HUNT: stage = "TUTORIAL_STAGE_MAP_ENTER_FREEHUNT"; break;
    case MissionKind::MINING: stage = "TUTORIAL_STAGE_MAP_ENTER_MINING"; break;
    case MissionKind::EXPLORATION: stage = "TUTORIAL_STAGE_MAP_ENTER_EXPLORATION"; break;
    case MissionKind::MAIN: playBeforeMissionNarrative(); break;
    }
    if (GameState* state = ui::gameState(); stage != nullptr && state != nullptr && state->m_tutorial != nullptr) {
        state->m_tutorial->tryEnqueue(grelt::Id(stage), kScreenSolarSystem);
        state->m_tutorial->tryShow(kScreenSolarSystem);
    }
    m_selected = true;
}

void LocationEntrance::playBeforeMissionNarrative() {
    // Guards against a second selection in the same view, and against callers other than select(),
    // since the method is public.
    if (m_narrativeShown || m_mission->m_kind != MissionKind::MAIN) return;
    ScriptValue narrative;
    ScriptValue dialogue;
    if (m_mission->m_table.find("narrative", narrative) && narrative.hasSlots() &&
        narrative.find("before_mission", dialogue)) {
        // Told once: a player back for another try has heard it.
        GameState* state = ui::gameState();
        PlayerProgressState* progress = state != nullptr ? state->m_playerProgressState.get() : nullptr;
        const grelt::Id id = dialogue.toId();
        // insert() reports true only for an id not yet in the set, so one call both asks whether
        // the dialogue was heard and records it. Without a progress state nothing can be
        // remembered and the dialogue is shown.
        if (progress == nullptr || progress->shownMissionDialogues.insert(id).second) {
            NarrativeFullScreenWindow::create(id);
        }
    }
    // Also without a dialogue: the entrance has had its chance this view.
    m_narrativeShown = true;
}

void LocationEntrance::deselect() {
    setLabelShown(true);
    setIconMaterial(materialOf(m_mission->m_icon, false));
    m_world.staticMesh().setVisible(m_selectionRing, false);
    m_world.staticMesh().setVisible(m_selectionArrows, false);
    m_selected = false;
    m_time = 0.0f;
}

void LocationEntrance::update(float dt) {
    m_time += dt;
    // Comes before the early return because the label is what an unselected entrance shows, so it
    // has to follow the icon in that state too.
    placeLabel(m_world, m_icon);
    if (!m_selected) return;
    // Sets an absolute scale around the 1.8 given at construction, so the pulse cannot drift. The
    // sine plus 0.9 runs from -0.1 to 1.9, which makes the scale run from about 1.79 to 1.97,
    // roughly once a second.
    m_world.sceneGraph().setScale(m_selectionArrows, 1.8f + 0.09f * (std::sin(6.0f * m_time) + 0.9f));
    // Unlike the scale, this adds to the current angle, so it has to be multiplied by dt to turn
    // at the same rate at any frame rate.
    m_world.sceneGraph().rotateRoll(m_selectionRing, 20.5f * dt);
}

} // namespace zorva
