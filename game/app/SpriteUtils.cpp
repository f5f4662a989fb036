/*
 * Creates and sizes 2D sprites through the world's sprite processor.
 */
#include "game/app/SpriteUtils.h"

#include <limits>

#include "engine/controller/EngineController.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "engine/world/World.h"

namespace zorva::utils {

grelt::Entity createBlackback(grelt::World& world) {
    const grelt::Entity entity = world.spawn();
    auto& sprites = world.sprite2d<grelt::Sprite2DComponentProcessor>();
    sprites.add(entity, grelt::Id(kBlackbackTexture));
    sprites.setAnchorPoint(entity, glm::vec2(0.0f));
    sprites.setZIdx(entity, std::numeric_limits<float>::max());
    // Taken once, at creation: nothing here follows a later change of the screen size.
    sprites.setSize(entity, grelt::svc().getScreenSize());
    return entity;
}

void setSpriteWidthKeepAspect(grelt::World& world, grelt::Entity sprite, float width) {
    auto& sprites = world.sprite2d<grelt::Sprite2DComponentProcessor>();
    const glm::vec2 size = sprites.getSize(sprite);
    if (size.x == 0.0f) {
        return;
    }
    // A 200 by 100 sprite set to width 50 gets the height 100 * 50 / 200 = 25.
    sprites.setSize(sprite, glm::vec2(width, size.y * width / size.x));
}

} // namespace zorva::utils
