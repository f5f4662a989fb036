/*
 * Spawns the corner sprites and then treats them as one: visibility and tint go to all four.
 * Derived classes drive it through setVisible() and setColor().
 */
#include "game/ui/level/DamageOverlayCommon.h"

#include <algorithm>

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "engine/world/World.h"
#include "engine/controller/EngineController.h"

namespace zorva {

DamageOverlayCommon::DamageOverlayCommon(grelt::World& world, grelt::Id texture, float zIndex)
    : m_world(world), m_zIndex(zIndex) {
    auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    auto& sprites = world.sprite2d<grelt::Sprite2DComponentProcessor>();
    const glm::vec2 screen = grelt::svc().getScreenSize();
    // The squares are sized by the screen's width alone: on a screen 1000 wide they are 300
    // across, with centres 150 from the edges.
    const float s = 0.3f * screen.x;
    m_root = world.spawn();
    // Top left, bottom left, top right, bottom right.
    const glm::vec2 at[4] = {{s / 2, s / 2}, {s / 2, screen.y - s / 2}, {screen.x - s / 2, s / 2},
                             {screen.x - s / 2, screen.y - s / 2}};
    for (int i = 0; i < 4; ++i) {
        const grelt::Entity sprite = world.spawn();
        sprites.add(sprite, texture);
        sprites.setSize(sprite, glm::vec2(s, s));
        sprites.setBlendMode(sprite, grelt::BlendingMode::ADD);
        sprites.setZIdx(sprite, m_zIndex);
        graph.attachChild(m_root, sprite);
        graph.setPosition(sprite, glm::vec3(at[i], 0.0f));
        // The bottom left sprite keeps the picture as it is. Top left is flipped vertically,
        // bottom right horizontally, and the half turn at top right equals both flips.
        if (i == 0) graph.scale(sprite, glm::vec3(1.0f, -1.0f, 1.0f));
        if (i == 2) sprites.setRotation(sprite, 180.0f);
        if (i == 3) graph.scale(sprite, glm::vec3(-1.0f, 1.0f, 1.0f));
        m_sprites[static_cast<std::size_t>(i)] = sprite;
    }
    // m_visible starts out true, so this call gets past the early return and really hides the new
    // sprites.
    setVisible(false);
}

DamageOverlayCommon::~DamageOverlayCommon() {
    // The root may already have been destroyed in the world; destroying it takes the four sprites
    // along.
    if (m_world.alive(m_root)) m_world.destroyWithChildren(m_root);
}

void DamageOverlayCommon::setVisible(bool visible) {
    if (visible == m_visible) return;
    m_visible = visible;
    auto& sprites = m_world.sprite2d<grelt::Sprite2DComponentProcessor>();
    for (grelt::Entity sprite : m_sprites) sprites.setVisible(sprite, visible);
}

void DamageOverlayCommon::setColor(float value) {
    // The pulse swings above 1; a colour channel cannot.
    const float c = std::clamp(value, 0.0f, 1.0f);
    auto& sprites = m_world.sprite2d<grelt::Sprite2DComponentProcessor>();
    // Alpha gets the same value as the colour channels.
    for (grelt::Entity sprite : m_sprites) sprites.setDiffuseColor(sprite, glm::vec4(c));
}

} // namespace zorva
