/*
 * Drives one full-screen sprite's opacity from a tween. The constructor makes the sprite, each
 * update steps the tween and copies its value to the sprite, and the update that ends the tween
 * removes it.
 */
#include "game/app/ScreenFade.h"

#include <glm/vec4.hpp>

#include "engine/scene/Sprite2DComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/SpriteUtils.h"

namespace zorva::utils {

ScreenFade::ScreenFade(grelt::World* world, float fromOpacity, float toOpacity, float seconds)
    : ScreenFade(world, EaseOut<float>, fromOpacity, toOpacity, seconds) {}

// The tween takes a change rather than an end value: from 1 to 0 gives -1. m_sprite is made from
// m_world, so m_world must stay declared before it.
ScreenFade::ScreenFade(grelt::World* world, EasingFunction<float> easing, float fromOpacity, float toOpacity,
                       float seconds)
    : m_opacity(easing, fromOpacity, toOpacity - fromOpacity, seconds), m_world(world),
      m_sprite(m_world != nullptr ? createBlackback(*m_world) : grelt::Entity()) {
    setSpriteOpacity(fromOpacity);
}

ScreenFade::~ScreenFade() {
    destroySprite();
}

void ScreenFade::update(float dt) {
    if (m_finished) {
        return;
    }
    m_opacity.update(dt);
    setSpriteOpacity(m_opacity.current);
    if (m_opacity.done) {
        m_finished = true;
        destroySprite();
    }
}

void ScreenFade::setSpriteOpacity(float opacity) {
    if (grelt::World* world = m_world) {
        world->sprite2d<grelt::Sprite2DComponentProcessor>().setDiffuseColor(m_sprite,
                                                                              glm::vec4(1.0f, 1.0f, 1.0f, opacity));
    }
}

// Clearing the handle keeps getSprite, and the destructor's second call after a finished fade,
// from using the destroyed entity.
void ScreenFade::destroySprite() {
    if (grelt::World* world = m_world) {
        world->destroyWithChildren(m_sprite);
    }
    m_sprite = grelt::Entity();
}

} // namespace zorva::utils
