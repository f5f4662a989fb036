/*
 * Shows the way out of a solar system as one turning icon with a label beside it. The constructor
 * spawns the icon, poses it at the jumpgate's place from the settings and fades the label in. From
 * then on update() has to run each frame: it turns the icon, pulses its brightness while the game
 * state flags a new location, and moves the label along. The destructor takes the icon out of the
 * world.
 */
#include "game/scenes/JumpgateEntrance.h"

#include "tb/TBID.h"

#include <cmath>

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/database/LanguageText.h"
#include "game/database/SolarSystemSettings.h"
#include "game/scenes/EntranceMaterials.h"
#include "game/state/GameState.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/visuals/QuadBuilders.h"
#include "engine/render/RenderPass.h"

namespace zorva {

namespace {

bool newLocationUnlocked() {
    const GameState* state = ui::gameState();
    return state != nullptr && state->m_newLocationUnlocked;
}

} // namespace

JumpgateEntrance::JumpgateEntrance(grelt::World& world, const SolarSystemSettings& settings)
    : m_world(world), m_icon(world.spawn()) {
    createLabel(translate(tb::TBID("GALAXY_MAP_SHORT")), grelt::Id("__portal"), "jumpgate");
    utils::fadeInWidget(m_label, 2, 300.0);
    setupGalaxyMapQuad(world, m_icon, newLocationUnlocked() ? "JumpgateEntrance_Selected" : "JumpgateEntrance");
    grelt::SceneGraphComponentProcessor& graph = world.sceneGraph();
    graph.rotatePitch(m_icon, -90.0f);
    graph.translate(m_icon, glm::vec3(settings.m_jumpgatePos.x, 0.0f, settings.m_jumpgatePos.y));
    graph.scale(m_icon, 2.5f);
    graph.translate(m_icon, glm::vec3(0.0f, 4.0f, 0.0f));
}

JumpgateEntrance::~JumpgateEntrance() {
    if (m_world.alive(m_icon)) m_world.destroyWithChildren(m_icon);
}

void JumpgateEntrance::update(float dt) {
    m_time += dt;
    m_world.sceneGraph().rotateAxis(m_icon, glm::vec3(0.0f, 1.0f, 0.0f), -25.0f * dt);
    if (newLocationUnlocked()) {
        if (grelt::RenderPass* pass = firstPassOf(m_world, m_icon)) {
            // The factor swings between 1.0 and 1.3 about every 1.6 s (2 pi / 4), so the pulse
            // brightens the icon and never dims it below 1.0.
            const float b = 1.15f + 0.15f * std::cos(4.0f * m_time);
            pass->setParam(grelt::Id("material_diffuse"), glm::vec4(b));
        }
    }
    placeLabel(m_world, m_icon);
}

} // namespace zorva
