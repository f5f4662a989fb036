/*
 * Looks the answer up on each call and stores nothing, so callers who need a steady answer must
 * keep it.
 */
#include "game/visuals/GraphicsQuality.h"

#include "engine/platform/Platform.h"
#include "game/app/GameServices.h"
#include "game/state/GameState.h"

namespace zorva {

bool isHighQualityGraphics() {
    if (const GameState* state = services().gameState) {
        return state->isHighQualityGraphics();
    }
    return !grelt::platform::isLowEndDevice();
}

} // namespace zorva
