/*
 * Builds the flare's sprites once from a constant table, and from then on only moves, recolours,
 * resizes and hides them. The constructor hangs every sprite under one root entity, so the
 * destructor needs to destroy only that root. Each update() first makes sure of a camera and a
 * root, then catches up with the screen size, then hides the sprites if the sun can't be seen, and
 * only then places them. The size and centre stored by fitScreen() feed the later steps, so a
 * resize must be handled before the sun's point is tested.
 */
#include "game/visuals/LensFlare.h"

#include <algorithm>
#include <memory>

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include "engine/render/RenderPass.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "engine/world/World.h"

namespace zorva {

namespace {

// How far from the camera the sun's point is taken toward it.
constexpr float kSunDistance = 30.0f;

// The constant half of an Element: the texture is plain text here and becomes an Id in the
// constructor, where the sprite entity is added.
struct ElementSpec {
    const char* texture;
    float t;
    float sizeFactor;
    float alpha;
    glm::vec3 tint;
};

// Grey rings near the middle of the screen read as a second crosshair: each
// element has a hue of its own, warm near the sun, cooler further along.
const ElementSpec kElements[] = {
    {"data/textures/vfx_atlas/lens_flare/lens5.texture", 0.25f, 0.4f, 0.5f, {1.0f, 0.8f, 0.45f}},
    {"data/textures/vfx_atlas/lens_flare/lens5.texture", 0.35f, 0.8f, 0.5f, {1.0f, 0.6f, 0.3f}},
    {"data/textures/vfx_atlas/lens_flare/lensflare3.texture", 0.55f, 3.0f, 0.6f, {1.0f, 0.55f, 0.25f}},
    {"data/textures/vfx_atlas/lens_flare/lens5.texture", 0.58f, 0.7f, 0.7f, {0.55f, 1.0f, 0.6f}},
    {"data/textures/vfx_atlas/lens_flare/lensflare3.texture", 0.8f, 2.0f, 0.3f, {0.5f, 0.7f, 1.0f}},
    {"data/textures/vfx_atlas/lens_flare/lens2.texture", 0.85f, 3.0f, 0.1f, {0.7f, 0.6f, 1.0f}},
    {"data/textures/vfx_atlas/lens_flare/lensflare3.texture", 0.89f, 1.0f, 1.0f, {1.0f, 0.75f, 0.35f}},
    {"data/textures/vfx_atlas/lens_flare/lens5.texture", 1.0f, 0.8f, 0.2f, {0.45f, 0.8f, 1.0f}},
};

// Brightness goes into the colour as well as the fourth component, so at k 0 an additive sprite
// adds nothing. With k 0.5, alpha 0.5 and tint (1, 0.8, 0.45) the result is (0.25, 0.2, 0.1125,
// 0.25).
glm::vec4 colourOf(const LensFlare::Element& element, float k) {
    return glm::vec4(k * element.alpha * element.tint, k * element.alpha);
}

} // namespace

LensFlare::LensFlare(grelt::World& world) : m_world(world) {
    m_root = m_world.spawn();
    auto& sprites = m_world.sprite2d();
    auto& graph = m_world.sceneGraph();
    for (const ElementSpec& spec : kElements) {
        // The values follow the declaration order of Element; three neighbouring floats could be
        // swapped without the compiler noticing.
        Element element{grelt::Id(spec.texture), spec.t, spec.sizeFactor, spec.alpha, m_world.spawn(), spec.tint};
        sprites.add(element.sprite, element.texture);
        sprites.setBlendMode(element.sprite, grelt::BlendingMode::ADD);
        graph.attachChild(m_root, element.sprite);
        m_elements.push_back(element);
    }
    // Gives the sprites a size before the first update(), which fits them again only when the
    // screen differs from the size stored here.
    fitScreen(grelt::Camera::getScreenSize());
    setVisible(false);
    for (const Element& element : m_elements) {
        sprites.setDiffuseColor(element.sprite, colourOf(element, 1.0f));
    }
}

LensFlare::~LensFlare() {
    if (m_world.alive(m_root)) {
        m_world.destroyWithChildren(m_root);
    }
}

void LensFlare::fitScreen(const glm::vec2& size) {
    m_screenSize = glm::vec3(size, 0.0f);
    m_screenCentre = glm::vec3(size * 0.5f, 0.0f);
    // A tenth of the screen's width, capped at 64: a width of 500 gives 50, and from 640 up it
    // stays 64, so an element of size factor 3 is at most 192 across.
    const float base = std::min(0.1f * size.x, 64.0f);
    auto& sprites = m_world.sprite2d();
    auto& graph = m_world.sceneGraph();
    for (const Element& element : m_elements) {
        sprites.setSize(element.sprite, glm::vec2(base * element.sizeFactor));
        graph.setPosition(element.sprite, m_screenCentre);
    }
}

void LensFlare::setVisible(bool visible) {
    auto& sprites = m_world.sprite2d();
    for (const Element& element : m_elements) {
        sprites.setVisible(element.sprite, visible);
    }
}

void LensFlare::update(const glm::vec3& sunDirection) {
    const std::shared_ptr<grelt::Camera> camera = m_world.getCamera();
    if (!camera || !m_world.alive(m_root)) {
        setVisible(false);
        return;
    }
    // The desktop's window can change size; the sprites follow the screen.
    if (const glm::vec2 screen = grelt::Camera::getScreenSize(); screen != glm::vec2(m_screenSize)) {
        fitScreen(screen);
    }
    // Must come before the projection: a point behind a perspective camera can still project to
    // coordinates inside the screen.
    if (glm::dot(camera->getDir(), sunDirection) < 0.0f) {
        setVisible(false);
        return;
    }
    const glm::vec3 sun = camera->worldToScreenPoint(camera->getPosition() + kSunDistance * sunDirection);
    const float w = m_screenSize.x;
    const float h = m_screenSize.y;
    if (sun.x < 0.0f || sun.y < 0.0f || sun.x > w || sun.y > h) {
        setVisible(false);
        return;
    }
    setVisible(true);
    // From the centre to the sun. Taking 2t of it away from the sun walks the flare line: on a
    // screen 1280 wide with the sun at x 900, v.x is 260, so t 0.25 lands at 770 and t 1 at 380.
    const glm::vec3 v = sun - m_screenCentre;
    // Full strength at the centre and zero at half the diagonal, which is a corner. At 1280 by 720
    // the diagonal is about 1469, so a sun 367 from the centre gives about 0.5.
    const float k = std::clamp(1.0f - 2.0f * glm::length(v) / glm::length(m_screenSize), 0.0f, 1.0f);
    auto& sprites = m_world.sprite2d();
    auto& graph = m_world.sceneGraph();
    for (const Element& element : m_elements) {
        // Sprites count their rows from the top, the camera from the bottom.
        const glm::vec3 along = sun - 2.0f * element.t * v;
        graph.setPosition(element.sprite, glm::vec3(along.x, h - along.y, along.z));
        sprites.setDiffuseColor(element.sprite, colourOf(element, k));
    }
}

} // namespace zorva
