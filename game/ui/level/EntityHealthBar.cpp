/*
 * Builds the bar from two sprites and shows health by resizing the inner one. The background is
 * the parent, so placing or destroying it carries the content along.
 */
#include "game/ui/level/EntityHealthBar.h"

#include <algorithm>

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/SpriteUtils.h"

namespace zorva {

EntityHealthBar::EntityHealthBar(grelt::World& world, float width) : m_world(world) {
    auto& sprites = world.sprite2d<grelt::Sprite2DComponentProcessor>();
    auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    m_background = world.spawn();
    sprites.add(m_background, grelt::Id(kBackground));
    sprites.setAnchorPoint(m_background, glm::vec2(0.0f));
    utils::setSpriteWidthKeepAspect(world, m_background, width);
    m_content = world.spawn();
    sprites.add(m_content, grelt::Id(kContent));
    // Anchored at its left edge, the content shrinks from the right when its width changes.
    sprites.setAnchorPoint(m_content, glm::vec2(0.0f));
    sprites.setDiffuseColor(m_content, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    // Once attached, this inset counts in the background's space, like the content's width.
    graph.translate(m_content, glm::vec3(8.0f, 8.0f, 0.0f));
    graph.attachChild(m_background, m_content);
}

EntityHealthBar::~EntityHealthBar() {
    // The world may have destroyed the bar's entities already.
    if (m_world.alive(m_background)) m_world.destroyWithChildren(m_background);
}

// Half health gives a width of 56. Fractions outside the range are clamped, so 1.3 still shows 112
// and a negative one shows nothing.
void EntityHealthBar::setHealth(float fraction) {
    // The content lives in the background's space, so its width counts in
    // the background texture's pixels whatever the bar's size on screen.
    m_world.sprite2d<grelt::Sprite2DComponentProcessor>().setWidth(m_content,
                                                                  kFullWidth * std::clamp(fraction, 0.0f, 1.0f));
}

void EntityHealthBar::setVisible(bool visible) {
    auto& sprites = m_world.sprite2d<grelt::Sprite2DComponentProcessor>();
    sprites.setVisible(m_background, visible);
    sprites.setVisible(m_content, visible);
}

} // namespace zorva
