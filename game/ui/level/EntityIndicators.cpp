/*
 * Marks entities with a pool of sprites, each drawn either over its entity or as a pointer on an
 * ellipse around the screen's centre. refresh() projects every entity it is given, places the
 * sprite in that slot and lets switchMode() change texture, anchor and size when the mode changes.
 * m_sprites, m_modes and m_faint run in parallel, one entry per slot. A slot belongs to a position
 * in the list passed in, not to a particular entity.
 */
#include "game/ui/level/EntityIndicators.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/controller/EngineController.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/SpriteUtils.h"
#include "game/ui/common/UiServices.h"

namespace zorva {

EntityIndicators::EntityIndicators(grelt::World& world, const glm::vec2& areaSize, const Params& params)
    : m_world(world), m_area(areaSize), m_ellipse(areaSize), m_params(params) {}

// A fraction of 0.05 in an area 1000 wide gives 50. The lower limits, kLeastPixels among them,
// apply only when minPoints is above 0.
float EntityIndicators::markWidth(float fraction, float areaWidth, int minPoints) {
    float width = fraction * areaWidth;
    if (minPoints > 0) width = std::max({width, static_cast<float>(ui::dp(minPoints)), kLeastPixels});
    return width;
}

EntityIndicators::~EntityIndicators() {
    for (grelt::Entity sprite : m_sprites) {
        if (m_world.alive(sprite)) m_world.destroyWithChildren(sprite);
    }
}

// The screen's edges alone do not decide: the point must also lie in the ellipse. On a screen of
// 1000 by 600 with an area of 800 by 400, the point (850, 450) gives 0.875 and 0.75, whose squares
// add up to 1.33, so it gets a pointer. The position is returned with y turned to count from the
// top, as the sprites need it, even when onScreen is false.
EntityIndicators::Projection EntityIndicators::project(const grelt::Camera& camera, const glm::vec2& screen,
                                                       const glm::vec2& areaSize, const glm::vec3& point) {
    const glm::vec3 p = camera.worldToScreenPoint(point);
    const bool ahead = glm::dot(point - camera.getPosition(), camera.getDir()) > 0.0f;
    bool onScreen = ahead && p.z > 0.0f && p.x > 0.0f && p.x < screen.x && p.y > 0.0f && p.y < screen.y;
    if (onScreen) {
        const float ex = (p.x - screen.x * 0.5f) / (areaSize.x * 0.5f);
        const float ey = (p.y - screen.y * 0.5f) / (areaSize.y * 0.5f);
        onScreen = ex * ex + ey * ey <= 1.0f;
    }
    return Projection{glm::vec2(p.x, screen.y - p.y), onScreen};
}

glm::vec3 EntityIndicators::pointerPosition(const grelt::Camera& camera, const glm::vec2& screen,
                                            const glm::vec2& areaSize, const glm::vec3& point, float* degrees) {
    const glm::vec3 p = camera.worldToScreenPoint(point);
    const bool behind = glm::dot(point - camera.getPosition(), camera.getDir()) < 0.0f;
    // Behind the camera the projection comes out mirrored through the
    // centre; negating it points the way to turn.
    const glm::vec2 v = (behind ? glm::vec2(-p.x, -p.y) : glm::vec2(p.x, p.y)) - screen * 0.5f;
    // The angle is taken with y pointing up, and y is turned over only in the result. On a screen
    // of 1000 by 600 with an area of 800 by 400, a point ahead at (1500, 300) has angle 0 and
    // lands at (900, 300), the ellipse's right end.
    const float theta = std::atan2(v.y, v.x);
    if (degrees != nullptr) *degrees = theta * 57.29578f;
    return glm::vec3(screen.x * 0.5f + areaSize.x * 0.5f * std::cos(theta),
                     screen.y - (screen.y * 0.5f + areaSize.y * 0.5f * std::sin(theta)), 0.0f);
}

void EntityIndicators::refresh(const grelt::Entity* entities, std::size_t count) {
    const std::shared_ptr<grelt::Camera> camera = m_world.getCamera();
    // Without a camera nothing can be projected, and the sprites stay as the last refresh left
    // them.
    if (camera == nullptr) return;
    const glm::vec2 screen = grelt::svc().getScreenSize();
    auto& sprites = m_world.sprite2d<grelt::Sprite2DComponentProcessor>();
    auto& graph = m_world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    for (std::size_t i = 0; i < count; ++i) {
        const grelt::Entity sprite = spriteAt(i);
        const glm::vec3 at = graph.getWorldPosition(entities[i]);
        const Projection projection = project(*camera, screen, m_ellipse, at);
        if (!projection.onScreen) {
            float degrees = 0.0f;
            graph.setPosition(sprite, pointerPosition(*camera, screen, m_ellipse, at, &degrees));
            if (m_params.rotatePointer) sprites.setRotation(sprite, degrees);
        }
        // Must come before switchMode(), which hides the sprite again when its mode has no
        // texture.
        sprites.setVisible(sprite, true);
        if (projection.onScreen) graph.setPosition(sprite, glm::vec3(projection.position, 0.0f));
        switchMode(i, projection.onScreen ? ON_SCREEN : POINTER, false);
    }
    // Slots left over from a longer list are hidden and kept for reuse; a count of 0 hides them
    // all.
    for (std::size_t i = count; i < m_sprites.size(); ++i) sprites.setVisible(m_sprites[i], false);
}

// A slot without a sprite yet is ignored, and only a real change reaches the sprite.
void EntityIndicators::setFaint(std::size_t i, bool faint) {
    if (i >= m_sprites.size() || isFaint(i) == faint) return;
    m_faint[i] = faint ? 1 : 0;
    m_world.sprite2d<grelt::Sprite2DComponentProcessor>().setDiffuseColor(
        m_sprites[i], glm::vec4(1.0f, 1.0f, 1.0f, faint ? kFaintAlpha : 1.0f));
}

// Holds until the next refresh(), which decides the visibility of each slot anew.
void EntityIndicators::setAllVisible(bool visible) {
    auto& sprites = m_world.sprite2d<grelt::Sprite2DComponentProcessor>();
    for (grelt::Entity sprite : m_sprites) sprites.setVisible(sprite, visible);
}

// Grows the pool by one sprite at a time, so i may be at most the current size; refresh() keeps to
// this by counting up from 0.
grelt::Entity EntityIndicators::spriteAt(std::size_t i) {
    if (i < m_sprites.size()) return m_sprites[i];
    const grelt::Entity sprite = m_world.spawn();
    auto& sprites = m_world.sprite2d<grelt::Sprite2DComponentProcessor>();
    int mode = ON_SCREEN;
    if (!m_params.onScreenTexture.empty()) {
        sprites.add(sprite, m_params.onScreenTexture);
    } else {
        mode = POINTER;
        sprites.add(sprite, m_params.offScreenTexture);
    }
    m_sprites.push_back(sprite);
    m_modes.push_back(mode);
    m_faint.push_back(0);
    // Forced because the mode was just stored as current; otherwise switchMode() would return
    // before setting the anchor and width.
    switchMode(i, mode, true);
    return sprite;
}

void EntityIndicators::switchMode(std::size_t i, int mode, bool force) {
    auto& sprites = m_world.sprite2d<grelt::Sprite2DComponentProcessor>();
    const grelt::Entity sprite = m_sprites[i];
    const bool onScreen = mode == ON_SCREEN;
    const grelt::Id& texture = onScreen ? m_params.onScreenTexture : m_params.offScreenTexture;
    // Stands before the early return because refresh() shows the sprite every frame, even when the
    // mode has not changed.
    if (texture.empty()) sprites.setVisible(sprite, false);
    if (m_modes[i] == mode && !force) return;
    if (!texture.empty()) {
        sprites.setVisible(sprite, true);
        sprites.setTexture(sprite, texture);
        sprites.setAnchorPoint(sprite, onScreen ? m_params.onScreenAnchor : m_params.offScreenAnchor);
        const float width = onScreen ? markWidth(m_params.onScreenSize, m_area.x, m_params.onScreenMinPoints)
                                     : markWidth(m_params.offScreenSize, m_area.x, m_params.offScreenMinPoints);
        utils::setSpriteWidthKeepAspect(m_world, sprite, width);
    }
    // Recorded even when the texture is empty, so that going back to the other mode counts as a
    // change and shows its texture again.
    m_modes[i] = mode;
}

} // namespace zorva
