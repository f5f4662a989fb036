/*
 * Builds the replay entrance's label and icon in the constructor and destroys the icon in the
 * destructor. The label is positioned from outside, by SolarSystem::update.
 */
#include "game/scenes/ReplayMissionEntrance.h"

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/database/LanguageText.h"
#include "game/database/SolarSystemSettings.h"
#include "game/scenes/EntranceMaterials.h"
#include "game/ui/common/UiHelpers.h"

namespace zorva {

ReplayMissionEntrance::ReplayMissionEntrance(grelt::World& world, const SolarSystemSettings& settings)
    : m_world(world), m_icon(world.spawn()), m_systemId(settings.m_id) {
    createLabel(translate(tb::TBID("MISSION_REPLAY")), grelt::Id("__replay"), "replay");
    utils::fadeInWidget(m_label, 2, 300.0);
    setupGalaxyMapQuad(world, m_icon, "LocationEntrance_Replay");
    grelt::SceneGraphComponentProcessor& graph = world.sceneGraph();
    graph.rotatePitch(m_icon, -90.0f);
    // The replay position is two-dimensional: its y becomes the world's z. The lift of 4 further
    // down matches the one SolarSystem::createEnvironment gives its planes.
    graph.translate(m_icon, glm::vec3(settings.m_replayPos.x, 0.0f, settings.m_replayPos.y));
    graph.scale(m_icon, 2.5f);
    graph.translate(m_icon, glm::vec3(0.0f, 4.0f, 0.0f));
}

ReplayMissionEntrance::~ReplayMissionEntrance() {
    if (m_world.alive(m_icon)) m_world.destroyWithChildren(m_icon);
}

} // namespace zorva
