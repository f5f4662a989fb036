/*
 * Registers the scene descriptions and the fallback for a lost render context. The fallback runs
 * only when afterRenderLoss calls it, so it reads the progress at that moment and not at
 * registration.
 */
#include "game/scenes/SceneFactory.h"

#include "game/app/GameServices.h"
#include "game/app/GlobalIds.h"
#include "game/scenes/AssetLoadingScene.h"
#include "game/scenes/GalaxyMapScene.h"
#include "game/scenes/HangarScene.h"
#include "game/scenes/MainMenuScene.h"
#include "game/scenes/SceneRegistry.h"
#include "game/state/GameState.h"

namespace zorva {

namespace {
const grelt::Id kFirstStoryMission("ss_flamy_battle_1");
} // namespace

void registerMetaGameScenes(SceneRegistry& registry) {
    registry.add(HangarScene::description());
    registry.add(GalaxyMapScene::description());
    registry.add(AssetLoadingScene::description());
    registry.add(MainMenuScene::description());
    registry.setRenderLossFallback([] {
        const GameState* state = services().gameState;
        // Without a game state the story counts as not begun, which leads to the main menu.
        const bool played = state != nullptr && state->isMissionComplete(kFirstStoryMission);
        return SceneRequest{played ? HANGAR : MAIN_MENU, nullptr};
    });
}

} // namespace zorva
