#pragma once

#include <memory>

#include "engine/core/Id.h"
#include "game/scenes/GameScene.h"

namespace zorva {

// True for the ids createScene can make.
bool isKnownSceneId(grelt::Id id);

// The scene of an id. Any other id throws std::runtime_error("Failed to
// create a scene. Unknown scene id."); ask isKnownSceneId first.
std::unique_ptr<GameScene> createScene(grelt::Id id);

} // namespace zorva
