/*
 * Turns the player ship's orientation into sparse log lines. Each frame onFrame asks playerNose
 * for the direction, compares it with the one last logged, and writes only on a new level, a new
 * ship or enough turning. Both go through shownLevel, so they agree on which level counts.
 */
#include "shell/linux/testing/HeadingLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/EventLog.h"
#include "game/app/GlobalIds.h"
#include "game/flow/GameController.h"
#include "game/level/LevelScene.h"

namespace zorva {

namespace {

// The level scene that shows now, once its world and interface are built.
LevelScene* shownLevel(const GameController* controller) {
    auto* level = controller != nullptr ? dynamic_cast<LevelScene*>(controller->getScene()) : nullptr;
    return level != nullptr && level->getUi() != nullptr ? level : nullptr;
}

} // namespace

std::optional<glm::vec3> HeadingLog::playerNose(const GameController* controller) {
    LevelScene* level = shownLevel(controller);
    if (level == nullptr) return std::nullopt;
    grelt::World& world = level->getWorld();
    const auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    const grelt::Entity player = graph.getByName(ENTITY_NAME_PLAYER);
    if (!world.alive(player)) return std::nullopt;
    // The ship's own forward is -z, turned here into world space.
    const glm::vec3 nose = graph.getWorldOrientation(player) * glm::vec3(0.0f, 0.0f, -1.0f);
    const float length = glm::length(nose);
    // Written negated so that a NaN length is refused as well as zero.
    if (!(length > 0.0f)) return std::nullopt;
    return nose / length;
}

void HeadingLog::onFrame(EventLog& log, const GameController* controller) {
    const std::optional<glm::vec3> nose = playerNose(controller);
    if (!nose) {
        // Forgetting the level makes the next nose seen log at once, even in the same level.
        m_level = nullptr;
        return;
    }
    LevelScene* level = shownLevel(controller);
    const std::uint32_t ship =
        level->getWorld().sceneGraph<grelt::SceneGraphComponentProcessor>().getByName(ENTITY_NAME_PLAYER).getID();
    constexpr double kDegrees = 180.0 / 3.14159265358979;
    // Rounding can bring the dot product just past 1, where acos gives NaN.
    const double turned = std::acos(std::clamp(glm::dot(*nose, m_logged), -1.0f, 1.0f)) * kDegrees;
    // A new level, or a new ship in it, is told at once.
    if (level == m_level && ship == m_ship && !(turned >= kStepDegrees)) return;
    m_level = level;
    m_ship = ship;
    // Moves only with a written line, so slow turns add up: at 0.4 degrees a frame one way, the
    // third frame (1.2) logs.
    m_logged = *nose;
    char line[64];
    // A nose along -z gives yaw 0, one along +x gives 90.
    std::snprintf(line, sizeof line, "yaw=%.1f pitch=%.1f", std::atan2(nose->x, -nose->z) * kDegrees,
                  std::asin(std::clamp(nose->y, -1.0f, 1.0f)) * kDegrees);
    log.write("heading", line);
}

} // namespace zorva
