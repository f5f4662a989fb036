#pragma once

#include "engine/core/Entity.h"

namespace grelt {
class World;
}

namespace zorva::utils {

// The texture of every black full-screen sprite (fades, cinematic bars).
inline constexpr const char* kBlackbackTexture = "data/gui/blackback.texture";

// A new entity of the world with a black sprite that covers the screen and
// sits above every other sprite: anchored at its top left corner, the
// largest z there is.
grelt::Entity createBlackback(grelt::World& world);

// Resizes a sprite of the world to the width, scaling its height by the same factor. A
// sprite of width 0 (no texture yet) has no aspect to keep and is left alone.
void setSpriteWidthKeepAspect(grelt::World& world, grelt::Entity sprite, float width);

} // namespace zorva::utils
