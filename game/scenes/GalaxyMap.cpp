/*
 * Draws a scrolling map out of sprite layers and turns pointer and widget events into movements of
 * those layers or into actions on its markers. The constructor spawns the layers, listed in
 * m_layers, and a grid and a vignette that stay fixed to the screen. update is the frame's entry:
 * it updates the entrances, separates their labels, reads the pointer and then steps the tweens.
 * Drags move the layer roots directly, while bounces, flings and centring queue tweens in
 * m_tweens. Taps on markers and clicks on labels meet in actOn, which calls the scene or its UI.
 */
#include "game/scenes/GalaxyMap.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/controller/EngineController.h"
#include "engine/core/InputManager.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GameSounds.h"
#include "game/database/GalaxyMapSettings.h"
#include "game/database/GameDatabase.h"
#include "game/scenes/GalaxyMapScene.h"
#include "game/scenes/SolarSystemEntrance.h"
#include "game/state/GameState.h"
#include "game/ui/common/HudNotification.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/galaxy_map/GalaxyMapUi.h"
#include "tb/TBWidget.h"

namespace zorva {

namespace {

constexpr const char* kTexturePath = "data/textures/ui/galaxy_map/";
constexpr float kTile = 1024.0f;
constexpr float kGridTile = 512.0f;
constexpr float kRingWidthAt1280 = 64.0f;
constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kCentreSeconds = 1.0f;
constexpr float kBounceSeconds = 0.5f;
constexpr float kFlingSeconds = 0.5f;
// A mouse click is slower than a finger's tap: a press and release over a
// marker acts for this long.
constexpr float kTapSeconds = 0.5f;
constexpr float kTapPixels = 5.0f;
// Slower releases (in screen diagonals a second) end without a fling.
constexpr float kFlingSpeed = 2.0f / 3.0f;

grelt::Id texture(const char* name) { return grelt::Id(std::string(kTexturePath) + name + ".texture"); }

using SceneGraph = grelt::SceneGraphComponentProcessor;
using Sprites = grelt::Sprite2DComponentProcessor;

SceneGraph& graphOf(grelt::World& world) { return world.sceneGraph<SceneGraph>(); }
Sprites& spritesOf(grelt::World& world) { return world.sprite2d<Sprites>(); }

// The anchor decides what the sprite's position means: 0 makes it a corner, as the tiles use it,
// and 0.5 the centre.
grelt::Entity spawnSprite(grelt::World& world, grelt::Id textureId, const glm::vec2& anchor,
                          grelt::BlendingMode blending) {
    const grelt::Entity sprite = world.spawn();
    spritesOf(world).add(sprite, textureId);
    spritesOf(world).setAnchorPoint(sprite, anchor);
    spritesOf(world).setBlendMode(sprite, blending);
    return sprite;
}

// A cubic that starts fast and slows to a stop. From 0 over 100 in 1 second, t = 0.5 gives u =
// -0.5 and 100 * (1 - 0.125) = 87.5. The duration must not be zero; stepTweens calls this only
// while the elapsed time is below it.
float easeOut(float t, float start, float delta, float duration) {
    const float u = t / duration - 1.0f;
    return start + delta * (u * u * u + 1.0f);
}

// The global listener hears of widgets from the whole GUI, so this gives null for one without a
// data object or with an object of another type.
const SolarSystemEntrance::SS_EntranceIdData* entranceData(const tb::TBWidget* widget) {
    return widget != nullptr ? tb::TBSafeCast<SolarSystemEntrance::SS_EntranceIdData>(widget->data.GetObject())
                             : nullptr;
}

} // namespace

GalaxyMap::GalaxyMap(grelt::World& world, GalaxyMapScene* scene) : m_world(world), m_scene(scene) {
    m_screen = glm::vec2(static_cast<float>(ui::screenWidth()), static_cast<float>(ui::screenHeight()));
    // A screen of 1280 by 720 gives a margin of 320 by 256, the second from the floor of 256 since
    // 720 / 4 is only 180. The map becomes 2 * 1280 + 320 = 2880 by 2 * 1280 + 256 = 2816; both
    // sides start from the screen's width, so the map without its margin is square.
    const glm::vec2 margin(std::max(m_screen.x / 4.0f, 256.0f), std::max(m_screen.y / 4.0f, 256.0f));
    m_halfMargin = margin / 2.0f;
    m_mapSize = glm::vec2(2.0f * m_screen.x + margin.x, 2.0f * m_screen.x + margin.y);

    addTiledLayer("Stars_level1", -2.0f, 0.5f);
    addTiledLayer("fog-1_level2", 1.0f, 1.5f);
    addTiledLayer("stars2", 2.0f, 1.2f);
    addDecorationLayer();
    addMarkers();
    addGrid();
    // Not entered in m_layers, so drags and tweens leave it in place, and the destructor has to
    // remove it separately.
    m_vignette = spawnSprite(world, texture("dark_angle"), glm::vec2(0.5f), grelt::BlendingMode::ALPHA);
    spritesOf(world).setSize(m_vignette, m_screen);
    graphOf(world).setPosition(m_vignette, glm::vec3(m_screen / 2.0f, 1000.0f));
    // Centring comes after all the layers are added, since it queues one tween for each entry of
    // m_layers; a layer added later would stay behind.
    for (const auto& entrance : m_entrances) {
        if (entrance->m_state == SolarSystemEntrance::State::CURRENT) {
            centreOn(entrance->m_image, kCentreSeconds);
            break;
        }
    }
    tb::TBWidgetListener::AddGlobalListener(this);
}

GalaxyMap::~GalaxyMap() {
    tb::TBWidgetListener::RemoveGlobalListener(this);
    // Destroying a root takes the tiles, link pictures and scan line attached under it along. The
    // alive checks cover entities the world has already removed.
    for (const Layer& layer : m_layers) {
        if (m_world.alive(layer.root)) m_world.destroyWithChildren(layer.root);
    }
    if (m_world.alive(m_vignette)) m_world.destroyWithChildren(m_vignette);
    if (m_world.alive(m_gridRoot)) m_world.destroyWithChildren(m_gridRoot);
    m_tweens.clear();
    m_entrances.clear();
}

void GalaxyMap::addTiledLayer(const char* name, float z, float factor) {
    grelt::World& world = m_world;
    const grelt::Entity root = world.spawn();
    // Rounded up so the tiles cover the whole map: 2880 / 1024 is 2.81 and 2816 / 1024 is 2.75,
    // which makes 3 columns and 3 rows. The last ones reach past the map's edge.
    const int columns = static_cast<int>(std::ceil(m_mapSize.x / kTile));
    const int rows = static_cast<int>(std::ceil(m_mapSize.y / kTile));
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            const grelt::Entity tile = spawnSprite(world, texture(name), glm::vec2(0.0f), grelt::BlendingMode::ADD);
            spritesOf(world).setSize(tile, glm::vec2(kTile));
            graphOf(world).setPosition(tile, glm::vec3(kTile * static_cast<float>(i), kTile * static_cast<float>(j), z));
            graphOf(world).attachChild(root, tile);
        }
    }
    // The layer starts half a margin in, so there is spare picture on every side: a drag can pull
    // the root as far as 0, and bounce brings it back to minus half the margin.
    graphOf(world).translate(root, glm::vec3(-m_halfMargin, 0.0f));
    m_layers.push_back({root, factor});
}

void GalaxyMap::addDecorationLayer() {
    grelt::World& world = m_world;
    const grelt::Entity root = world.spawn();
    const struct {
        const char* name;
        glm::vec2 at;
    } decorations[] = {{"6", glm::vec2(0.35f * m_mapSize.x, 0.1f * m_mapSize.y)}, {"7", glm::vec2(0.0f, 0.4f * m_mapSize.y)}};
    for (const auto& decoration : decorations) {
        const grelt::Entity sprite = spawnSprite(world, texture(decoration.name), glm::vec2(0.0f), grelt::BlendingMode::ADD);
        spritesOf(world).setSize(sprite, glm::vec2(m_screen.x));
        // The half margin added here is taken off again when the root is shifted below, so a
        // decoration first appears at exactly the position listed for it.
        graphOf(world).setPosition(sprite, glm::vec3(decoration.at + m_halfMargin, -1.0f));
        graphOf(world).attachChild(root, sprite);
    }
    graphOf(world).translate(root, glm::vec3(-m_halfMargin, 0.0f));
    m_layers.push_back({root, 0.9f});
}

void GalaxyMap::addMarkers() {
    grelt::World& world = m_world;
    const grelt::Entity root = world.spawn();
    const GameDatabase* database = ui::database();
    const GalaxyMapSettings* settings = database != nullptr ? database->getGalaxyMapSettings() : nullptr;
    const GameState* state = ui::gameState();
    if (settings != nullptr) {
        for (const GalaxyMapSettings::Entry& entry : settings->entries()) {
            // The last visited system is current even if it also counts as locked, because that
            // test comes first. Without a game state there is nothing to tell what is open, and
            // all markers are locked.
            SolarSystemEntrance::State markerState = SolarSystemEntrance::State::UNLOCKED;
            if (state != nullptr && entry.name == state->getLastVisitedSolarSystem()) {
                markerState = SolarSystemEntrance::State::CURRENT;
            } else if (state == nullptr || state->isSolarSystemLocked(entry.name)) {
                markerState = SolarSystemEntrance::State::LOCKED;
            }
            m_entrances.push_back(std::make_unique<SolarSystemEntrance>(world, markerState, entry, root, m_mapSize));
        }
        // A second pass, because a link needs both of its markers and an entry may open a system
        // listed after it.
        for (const GalaxyMapSettings::Entry& entry : settings->entries()) {
            const SolarSystemEntrance* from = findEntrance(entry.name);
            for (grelt::Id opened : entry.unlocks) {
                // A name without a marker was reported when the settings were read.
                const SolarSystemEntrance* to = findEntrance(opened);
                if (from == nullptr || to == nullptr) continue;
                if (from->m_state == SolarSystemEntrance::State::LOCKED || to->m_state == SolarSystemEntrance::State::LOCKED) {
                    continue;
                }
                addLink(*from, *to, root);
            }
        }
    }
    // Shifted only after the links are made: addLink reads world positions and uses them for
    // children of this root, and the two agree only while the root is at the origin.
    graphOf(world).translate(root, glm::vec3(-m_halfMargin, 0.0f));
    m_layers.push_back({root, 1.0f});
}

void GalaxyMap::addLink(const SolarSystemEntrance& from, const SolarSystemEntrance& to, grelt::Entity parent) {
    grelt::World& world = m_world;
    const glm::vec3 a = graphOf(world).getWorldPosition(from.m_ring);
    const glm::vec3 b = graphOf(world).getWorldPosition(to.m_ring);
    const glm::vec2 d(b.x - a.x, b.y - a.y);
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Rings on the same spot have no direction, and the division below would be by zero.
    if (length <= kEpsilon) return;
    const float ringWidth = spritesOf(world).getWidth(from.m_ring);
    const glm::vec2 unit = d / length;
    // The link's pictures and gaps are sized for the ring of a screen 1280
    // wide; the ring scales with the screen, and so do they.
    const float scale = ringWidth / kRingWidthAt1280;

    const grelt::Entity line = spawnSprite(world, texture("G_M_line"), glm::vec2(0.5f), grelt::BlendingMode::ADD);
    graphOf(world).setPosition(line, glm::vec3(a.x + d.x / 2.0f, a.y + d.y / 2.0f, 0.0f));
    // The factor turns radians into degrees, and the sign turns the angle the way the sprite
    // counts it: d = (100, 100) gives -45.
    spritesOf(world).setRotation(line, -std::atan2(d.y, d.x) * 57.29578f);
    // For a length of 300 and a ring 128 wide the scale is 2, and the line gets 300 - 64 - 20 =
    // 216. The circles sit 32 + 14 = 46 from the ring centres, 208 apart, so the line runs 4 past
    // the centre of either one. Rings too close together would give a negative length, which
    // becomes 0.
    spritesOf(world).setSize(line, glm::vec2(std::max(0.0f, length - ringWidth / 2.0f - 10.0f * scale),
                                             spritesOf(world).getHeight(line) * scale));
    const float inset = ringWidth / 4.0f + 7.0f * scale;
    const grelt::Entity startCircle =
        spawnSprite(world, texture("line_end_circle"), glm::vec2(0.5f), grelt::BlendingMode::ADD);
    spritesOf(world).setSize(startCircle, spritesOf(world).getSize(startCircle) * scale);
    graphOf(world).setPosition(startCircle, glm::vec3(glm::vec2(a.x, a.y) + unit * inset, 0.0f));
    const grelt::Entity endCircle =
        spawnSprite(world, texture("line_end_circle"), glm::vec2(0.5f), grelt::BlendingMode::ADD);
    spritesOf(world).setSize(endCircle, spritesOf(world).getSize(endCircle) * scale);
    graphOf(world).setPosition(endCircle, glm::vec3(glm::vec2(b.x, b.y) - unit * inset, 0.0f));
    graphOf(world).attachChild(parent, startCircle);
    graphOf(world).attachChild(parent, endCircle);
    graphOf(world).attachChild(parent, line);
    m_links.push_back(line);
}

void GalaxyMap::addGrid() {
    grelt::World& world = m_world;
    m_gridRoot = world.spawn();
    // Counted from the screen and not from the map, since the grid does not scroll: 1280 by 720
    // needs 3 columns and 2 rows of 512.
    const int columns = static_cast<int>(std::ceil(m_screen.x / kGridTile));
    const int rows = static_cast<int>(std::ceil(m_screen.y / kGridTile));
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            const grelt::Entity tile = spawnSprite(world, texture("grid_512"), glm::vec2(0.0f), grelt::BlendingMode::ALPHA);
            spritesOf(world).setSize(tile, glm::vec2(kGridTile));
            graphOf(world).setPosition(tile, glm::vec3(kGridTile * static_cast<float>(i),
                                                       kGridTile * static_cast<float>(j), 999.0f));
            graphOf(world).attachChild(m_gridRoot, tile);
        }
    }
    m_scanLine = spawnSprite(world, texture("grid_line2"), glm::vec2(0.0f), grelt::BlendingMode::ADD);
    spritesOf(world).setSize(m_scanLine, glm::vec2(m_screen.x, m_screen.y / 15.0f));
    graphOf(world).setPosition(m_scanLine, glm::vec3(0.0f, 0.0f, 999.0f));
    graphOf(world).attachChild(m_gridRoot, m_scanLine);
}

// A layer quicker than the pointer still gets no more than the full travel, or its end would be
// pulled into view. With a travel of 1600, a factor of 0.5 allows 800, while 1.5 is held at 1600.
float GalaxyMap::rangeFactor(const Layer& layer) const { return std::min(layer.factor, 1.0f); }

void GalaxyMap::centreOn(grelt::Entity entity, float duration) {
    grelt::World& world = m_world;
    if (!world.alive(entity)) return;
    const glm::vec3 at = graphOf(world).getWorldPosition(entity);
    // On a screen of 1280 by 720 an entity at (1000, 500) gives (-360, -140). All layers get this
    // same offset, but each is limited to its own travel, so an entity near the map's edge may
    // stop short of the middle.
    const glm::vec2 offset = m_screen / 2.0f - glm::vec2(at.x, at.y);
    m_tweens.clear();
    for (const Layer& layer : m_layers) fling(layer, offset, duration);
}

void GalaxyMap::update(float dt) {
    m_clock += dt;
    for (const auto& entrance : m_entrances) entrance->update(dt);
    separateLabels();
    // Input comes before the tweens, so a fling started by this frame's release takes its first
    // step at once, and a drag clears old tweens before they can overwrite it.
    handleInput();
    stepTweens(dt);
    grelt::World& world = m_world;
    if (!world.alive(m_scanLine)) return;
    // The line crosses an eighth of the screen's height a second. From just below zero to 1.8
    // heights, a pass takes about 15 seconds, part of it out of sight.
    graphOf(world).translate(m_scanLine, glm::vec3(0.0f, m_screen.y * 0.125f * dt, 0.0f));
    if (graphOf(world).getWorldPosition(m_scanLine).y > 1.8f * m_screen.y) {
        graphOf(world).setPosition(m_scanLine, glm::vec3(0.0f, -spritesOf(world).getHeight(m_scanLine), 0.0f));
    }
}

void GalaxyMap::handleInput() {
    // While a window, a stacked screen or a view change is up the map reads
    // nothing at all, not even a press.
    if (m_scene == nullptr || m_scene->isTransitionRunning()) return;
    if (m_scene->getUi() != nullptr && m_scene->getUi()->isBusy()) return;
    grelt::InputManager& input = grelt::svc().inputManager();
    const glm::vec2 point(static_cast<float>(input.getMousePositionX()), static_cast<float>(input.getMousePositionY()));
    // Both edges in one frame: a quick tap (pressed, then released), or
    // the end of one press and the start of the next while held again.
    const bool wentDown = input.mouseButtonWasPressed(0);
    const bool wentUp = input.mouseButtonWasReleased(0);
    const bool held = input.isMouseButtonPressed(0);
    // A release while the button is held belongs to the earlier press, so it is handled before the
    // new press overwrites the point and time that onRelease measures from.
    if (wentUp && held) onRelease(point);
    if (wentDown) {
        m_pressed = true;
        m_pressPoint = point;
        m_pressTime = m_clock;
    }
    if (wentUp && !held) onRelease(point);
    // A frame with an edge drags nothing, as its mouse movement may lie partly outside the press.
    if (wentDown || wentUp) return;
    if (m_pressed && input.isMouseButtonPressed(0)) {
        std::int32_t dx = 0;
        std::int32_t dy = 0;
        input.getMouseDelta(dx, dy);
        // Holding the button stops a running fling or centring even without movement; otherwise
        // stepTweens would write over the dragged position later in the same frame.
        m_tweens.clear();
        for (const Layer& layer : m_layers) drag(layer, glm::vec2(static_cast<float>(dx), static_cast<float>(dy)));
    }
}

void GalaxyMap::onRelease(const glm::vec2& point) {
    // A release whose press this map never saw is no gesture.
    if (!m_pressed) return;
    m_pressed = false;
    const float duration = m_clock - m_pressTime;
    const glm::vec2 moved = point - m_pressPoint;
    const float distance = std::sqrt(moved.x * moved.x + moved.y * moved.y);
    // Both limits must hold, so a slow press or a small drag over a marker does not open it. A tap
    // that meets no marker goes on to the bounce below.
    if (duration < kTapSeconds && distance <= kTapPixels) {
        if (SolarSystemEntrance* entrance = hitTest(point)) {
            actOn(*entrance);
            return;
        }
    }
    bool bounced = false;
    // bounce stands on the left of the or, so it runs for each layer; the other way round, the
    // first layer to bounce would keep the rest from being checked.
    for (const Layer& layer : m_layers) bounced = bounce(layer) || bounced;
    if (bounced || duration <= 0.0f) return;
    // Speed is in screen diagonals a second, so it does not depend on resolution. On 1280 by 720
    // the diagonal is about 1469: 400 pixels in 0.2 seconds make 1.36 and fling, while the same
    // 400 in 0.5 seconds make 0.54 and do not.
    const float speed = distance / std::sqrt(m_screen.x * m_screen.x + m_screen.y * m_screen.y) / duration;
    if (speed < kEpsilon || speed <= kFlingSpeed) return;
    // The fling repeats the distance of the whole gesture once more; the speed only decides
    // whether it happens.
    for (const Layer& layer : m_layers) fling(layer, moved, kFlingSeconds);
}

void GalaxyMap::drag(const Layer& layer, const glm::vec2& movement) {
    grelt::World& world = m_world;
    if (!world.alive(layer.root)) return;
    const float k = rangeFactor(layer);
    // The layer's factor gives the parallax: a pointer movement of 100 moves a layer of factor 0.5
    // by 50.
    glm::vec3 at = graphOf(world).getLocalPosition(layer.root) + glm::vec3(layer.factor * movement, 0.0f);
    at.x = std::clamp(at.x, -(m_mapSize.x - m_screen.x) * k, 0.0f);
    at.y = std::clamp(at.y, -(m_mapSize.y - m_screen.y) * k, 0.0f);
    graphOf(world).setPosition(layer.root, at);
}

bool GalaxyMap::bounce(const Layer& layer) {
    grelt::World& world = m_world;
    if (!world.alive(layer.root)) return false;
    const float k = rangeFactor(layer);
    const glm::vec3 at = graphOf(world).getLocalPosition(layer.root);
    glm::vec3 target = at;
    // The limits are half a margin tighter than in drag. With a map of 2880, a screen of 1280 and
    // a factor of 1, x must lie between -1440 and -160, so a root left at -40 goes back to -160.
    // The lower limit must not pass the upper one: a layer of factor 0.1 would get -144 and -160,
    // which std::clamp does not allow.
    target.x = std::clamp(at.x, -(m_mapSize.x - m_screen.x - m_halfMargin.x) * k, -m_halfMargin.x);
    target.y = std::clamp(at.y, -(m_mapSize.y - m_screen.y - m_halfMargin.y) * k, -m_halfMargin.y);
    if (std::abs(target.x - at.x) <= kEpsilon && std::abs(target.y - at.y) <= kEpsilon) return false;
    startTween(layer.root, at, target, kBounceSeconds);
    return true;
}

void GalaxyMap::fling(const Layer& layer, const glm::vec2& offset, float duration) {
    grelt::World& world = m_world;
    if (!world.alive(layer.root)) return;
    const float k = rangeFactor(layer);
    const glm::vec3 at = graphOf(world).getLocalPosition(layer.root);
    // Unlike in drag, the offset is not scaled by the layer's factor. The limits are those of
    // drag, so a fling may come to rest in the margin; only a later release lets bounce correct
    // that.
    glm::vec3 target = at + glm::vec3(offset, 0.0f);
    target.x = std::clamp(target.x, -(m_mapSize.x - m_screen.x) * k, 0.0f);
    target.y = std::clamp(target.y, -(m_mapSize.y - m_screen.y) * k, 0.0f);
    startTween(layer.root, at, target, duration);
}

void GalaxyMap::startTween(grelt::Entity root, const glm::vec3& from, const glm::vec3& to, float duration) {
    Tween tween;
    tween.root = root;
    tween.start = from;
    tween.delta = to - from;
    tween.duration = duration;
    // Tweens already queued for the same root are kept. stepTweens writes in list order, so the
    // last one queued decides the position; callers clear the list where the old movement must
    // end.
    m_tweens.push_back(tween);
}

void GalaxyMap::stepTweens(float dt) {
    grelt::World& world = m_world;
    // Finished tweens are removed at the start of the next step, so the loop below can mark them
    // without disturbing its own iteration.
    m_tweens.erase(std::remove_if(m_tweens.begin(), m_tweens.end(), [](const Tween& t) { return t.finished; }),
                   m_tweens.end());
    for (Tween& tween : m_tweens) {
        tween.elapsed += dt;
        // The end value is computed without the easing, so the last step lands on the target and a
        // duration of zero does not reach the division in easeOut.
        glm::vec3 value = tween.start + tween.delta;
        if (tween.elapsed >= tween.duration) {
            tween.finished = true;
        } else {
            for (int axis = 0; axis < 3; ++axis) {
                value[axis] = easeOut(tween.elapsed, tween.start[axis], tween.delta[axis], tween.duration);
            }
        }
        if (world.alive(tween.root)) graphOf(world).setPosition(tween.root, value);
    }
}

SolarSystemEntrance* GalaxyMap::hitTest(const glm::vec2& point) const {
    grelt::World& world = m_world;
    for (const auto& entrance : m_entrances) {
        if (!world.alive(entrance->m_ring)) continue;
        const glm::vec2 centre = spritesOf(world).getScreenPosition(entrance->m_ring);
        const glm::vec2 half = entrance->m_imageSize / 2.0f;
        // The box has the image's size but is centred on the ring, and its edges count as inside.
        // Where boxes overlap, the entrance listed first wins.
        if (point.x >= centre.x - half.x && point.x <= centre.x + half.x && point.y >= centre.y - half.y &&
            point.y <= centre.y + half.y) {
            return entrance.get();
        }
    }
    return nullptr;
}

SolarSystemEntrance* GalaxyMap::findEntrance(grelt::Id system) const {
    for (const auto& entrance : m_entrances) {
        if (entrance->m_systemId == system) return entrance.get();
    }
    return nullptr;
}

// The common end of a tap on the map and a click on a label. The notification is hidden and the
// click sounds for a locked system too, and even when there is no scene to act on.
void GalaxyMap::actOn(const SolarSystemEntrance& entrance) {
    HudNotification::hide();
    GameSounds::playSound("event:/CommonSounds/click_1");
    if (m_scene == nullptr) return;
    const grelt::Id system = entrance.m_systemId;
    switch (entrance.m_state) {
    case SolarSystemEntrance::State::CURRENT: m_scene->showSolarSystem(system); break;
    case SolarSystemEntrance::State::UNLOCKED:
        if (m_scene->getUi() != nullptr) m_scene->getUi()->showTravelWindow(system);
        break;
    case SolarSystemEntrance::State::LOCKED:
        if (m_scene->getUi() != nullptr) m_scene->getUi()->showSystemLockedPopup(system);
        break;
    }
}

void GalaxyMap::separateLabels() {
    // Each label is kept on the screen beside its system, so the labels of
    // systems past the same edge meet there: each is moved clear of those
    // above it (or, at the bottom, of those below), in the order of their
    // places, so that every name reads and takes its own taps.
    std::vector<tb::TBWidget*> labels;
    for (const auto& entrance : m_entrances) {
        tb::TBWidget* label = entrance->getLabel();
        if (label != nullptr && label->GetVisibility() == tb::WIDGET_VISIBILITY_VISIBLE) labels.push_back(label);
    }
    // Stable, so labels at the same height keep the order of m_entrances and do not change places
    // from frame to frame.
    std::stable_sort(labels.begin(), labels.end(),
                     [](tb::TBWidget* a, tb::TBWidget* b) { return a->GetRect().y < b->GetRect().y; });
    const int gap = ui::dp(2);
    std::vector<tb::TBRect> placed;
    for (tb::TBWidget* label : labels) {
        tb::TBRect rect = label->GetRect();
        // Repeated until nothing is met, since a move can lead into another label. A label at 110
        // that meets one from 100 to 120 goes to 122 with a gap of 2. The loop ends because y only
        // grows and the placed labels are finite in number.
        for (bool moved = true; moved;) {
            moved = false;
            for (const tb::TBRect& other : placed) {
                if (!rect.Intersects(other)) continue;
                rect.y = other.y + other.h + gap;
                moved = true;
            }
        }
        // On a screen 720 high, a label 20 high at 700 that meets one from 683 to 703 would go to
        // 705 and end at 725. It starts again from 700 and moves up instead, to 683 - 20 - 2 =
        // 661.
        if (rect.y + rect.h > ui::screenHeight()) {
            // No room below: above the ones it met instead.
            rect.y = label->GetRect().y;
            for (bool moved = true; moved;) {
                moved = false;
                for (const tb::TBRect& other : placed) {
                    if (!rect.Intersects(other)) continue;
                    rect.y = other.y - rect.h - gap;
                    moved = true;
                }
            }
        }
        if (!(rect == label->GetRect())) label->SetRect(rect);
        // Kept whether it was moved or not, because the labels that follow must clear this one
        // too.
        placed.push_back(rect);
    }
}

void GalaxyMap::setEntranceLabelsVisible(bool visible) {
    for (const auto& entrance : m_entrances) {
        if (tb::TBWidget* label = entrance->getLabel()) {
            // Changes only the label's own visibility; separateLabels leaves out hidden labels, so
            // they push no others aside.
            label->SetVisibility(visible ? tb::WIDGET_VISIBILITY_VISIBLE : tb::WIDGET_VISIBILITY_INVISIBLE);
        }
    }
}

void GalaxyMap::focusCurrentEntrance() {
    tb::TBWidget* root = ui::guiRoot();
    if (root == nullptr) return;
    // A notification on the screen takes the focus ahead of the markers.
    if (tb::TBWidget* notification = root->GetWidgetByID(tb::TBID("hud_global_notification"))) {
        notification->SetFocusRecursive(tb::WIDGET_FOCUS_REASON_UNKNOWN);
        return;
    }
    for (const auto& entrance : m_entrances) {
        if (entrance->m_state != SolarSystemEntrance::State::CURRENT || entrance->getFocusWidget() == nullptr) continue;
        // The auto focus state makes the focus visible. A widget that carries entrance data also
        // brings the call back to OnWidgetFocusChanged, which centres the map on its system.
        if (entrance->getFocusWidget()->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN)) tb::TBWidget::SetAutoFocusState(true);
        return;
    }
}

void GalaxyMap::collectFocusWidgets(std::vector<tb::TBWidget*>& widgets) const {
    widgets.clear();
    for (const auto& entrance : m_entrances) {
        if (entrance->getFocusWidget() != nullptr) widgets.push_back(entrance->getFocusWidget());
    }
}

void GalaxyMap::OnWidgetFocusChanged(tb::TBWidget* widget, bool focused) {
    if (!focused) return;
    const auto* data = entranceData(widget);
    if (data == nullptr) return;
    // The map follows the focus, so a system reached by keys comes into view; like a drag, this
    // replaces whatever movement was running.
    if (const SolarSystemEntrance* entrance = findEntrance(data->m_systemId)) centreOn(entrance->m_image, kCentreSeconds);
}

bool GalaxyMap::OnWidgetInvokeEvent(tb::TBWidget* /*widget*/, const tb::TBWidgetEvent& ev) {
    if (ev.type != tb::EVENT_TYPE_CLICK) return false;
    const auto* data = entranceData(ev.target);
    if (data == nullptr) return false;
    if (const SolarSystemEntrance* entrance = findEntrance(data->m_systemId)) {
        actOn(*entrance);
        // True marks the click as handled. Clicks on widgets without entrance data, or for a
        // system without a marker, return false and go on to the rest of the GUI.
        return true;
    }
    return false;
}

} // namespace zorva
