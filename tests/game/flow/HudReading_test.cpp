#include "game/flow/HudReading.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/ui/level/LevelHud_Battle.h"
#include "game/ui/level/LevelUi.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

class HudReadingTest : public LevelTest {};

// What a battle shows a player: outside a level nothing; in the first
// battle the crosshair in the middle and its two raiders, each where the
// view shows it or at the HUD's pointer toward it; nothing while the game is
// paused or the HUD hidden.
TEST_F(HudReadingTest, ABattleShowsItsCrosshairAndEveryEnemyAndAPauseHidesThem) {
    startLevelGame();
    EXPECT_FALSE(readBattleHud(game.get()).shown) << "not in a level";
    EXPECT_FALSE(readBattleHud(nullptr).shown);
    LevelScene* scene = play("ss_flamy_battle_1");
    ASSERT_NE(scene, nullptr);
    frames(5);
    HudReading reading = readBattleHud(game.get());
    ASSERT_TRUE(reading.shown);
    auto* hud = dynamic_cast<LevelHud_Battle*>(scene->getUi()->getHud());
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(reading.crosshair, hud->getCrosshairPosition());
    EXPECT_EQ(reading.locked, hud->getAimState() == 0);
    ASSERT_EQ(reading.enemies.size(), 2u) << "the two raiders";
    for (const HudReading::Enemy& enemy : reading.enemies) {
        EXPECT_GE(enemy.at.x, 0.0f);
        EXPECT_LE(enemy.at.x, static_cast<float>(screenWidth));
        EXPECT_GE(enemy.at.y, 0.0f);
        EXPECT_LE(enemy.at.y, static_cast<float>(screenHeight));
        if (!enemy.pointer) continue;
        // A pointer lies on the crosshair area's ellipse.
        const glm::vec2 half = 0.5f * hud->getCrosshairAreaSize();
        const glm::vec2 off = enemy.at - 0.5f * glm::vec2(static_cast<float>(screenWidth), static_cast<float>(screenHeight));
        EXPECT_NEAR((off.x / half.x) * (off.x / half.x) + (off.y / half.y) * (off.y / half.y), 1.0f, 0.05f);
    }
    // A raider put dead ahead of the camera is seen in the middle.
    grelt::World& world = *grelt::svc().world();
    auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    const grelt::Entity raider = graph.getByName("raider_1");
    ASSERT_TRUE(world.alive(raider));
    const grelt::Camera& camera = *world.getCamera();
    graph.setPosition(raider, camera.getPosition() + 60.0f * camera.getDir());
    reading = readBattleHud(game.get());
    const auto middle = std::find_if(reading.enemies.begin(), reading.enemies.end(), [&](const HudReading::Enemy& e) {
        return !e.pointer && std::abs(e.at.x - 0.5f * static_cast<float>(screenWidth)) < 2.0f &&
               std::abs(e.at.y - 0.5f * static_cast<float>(screenHeight)) < 2.0f;
    });
    EXPECT_NE(middle, reading.enemies.end());

    game->setPaused(true);
    EXPECT_FALSE(readBattleHud(game.get()).shown) << "paused";
    game->setPaused(false);
    scene->getUi()->setUiVisible(false);
    EXPECT_FALSE(readBattleHud(game.get()).shown) << "the HUD hidden";
}

} // namespace
} // namespace zorva::test
