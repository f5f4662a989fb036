#pragma once

#include <vector>

#include "engine/core/InputManager.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "game/scenes/GalaxyMap.h"
#include "game/scenes/SolarSystemEntrance.h"
#include "tests/game/scenes/GalaxyMapFixture.h"

namespace zorva::test {

// The galaxy-map scene switched to its map view (the change and the map's
// centring on the current system over), with "ss_big_planet" unlocked
// besides the current "ss_flamy" unless a test unlocks otherwise first.
class GalaxyMapViewTest : public GalaxyMapTest {
protected:
    void showMap() {
        start();
        scene->showGalaxyMap();
        frames(31);
        ASSERT_NE(scene->getGalaxyMap(), nullptr);
        frames(22);
    }
    GalaxyMap& map() { return *scene->getGalaxyMap(); }

    SolarSystemEntrance* marker(grelt::Id system) {
        for (const auto& entrance : map().getEntrances()) {
            if (entrance->m_systemId == system) return entrance.get();
        }
        return nullptr;
    }
    glm::vec2 screenPointOf(const SolarSystemEntrance& entrance) {
        return world().sprite2d<grelt::Sprite2DComponentProcessor>().getScreenPosition(entrance.m_ring);
    }
    // The map centred on the system's marker, as the pad's focus brings it.
    void bring(grelt::Id system) {
        marker(system)->getFocusWidget()->SetFocus(tb::WIDGET_FOCUS_REASON_NAVIGATION);
        frames(22);
    }
    glm::vec3 layerPosition(std::size_t layer) {
        return world().sceneGraph<grelt::SceneGraphComponentProcessor>().getLocalPosition(map().getLayers()[layer].root);
    }

    // A finger: down, moved along the points one frame each, up at the last.
    // A press at the first point, a move to each next one a frame apart,
    // then the release after `framesBeforeRelease` more frames; with -1 the
    // press and its release both come before one frame (a quick click).
    void gesture(const std::vector<glm::vec2>& points, int framesBeforeRelease = 0) {
        input().onTouch(7, static_cast<int>(points.front().x), static_cast<int>(points.front().y),
                        grelt::InputManager::kTouchBegan);
        if (framesBeforeRelease < 0) {
            input().onTouch(7, static_cast<int>(points.front().x), static_cast<int>(points.front().y),
                            grelt::InputManager::kTouchEnded);
            frame();
            return;
        }
        frame();
        for (std::size_t i = 1; i < points.size(); ++i) {
            input().onTouch(7, static_cast<int>(points[i].x), static_cast<int>(points[i].y),
                            grelt::InputManager::kTouchMoved);
            frame();
        }
        frames(framesBeforeRelease);
        input().onTouch(7, static_cast<int>(points.back().x), static_cast<int>(points.back().y),
                        grelt::InputManager::kTouchEnded);
        frame();
    }
};

} // namespace zorva::test
