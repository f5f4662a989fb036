/*
 * Hands the making of a beam to the factory in the world's presentation; callers must cope with a
 * null result.
 */
#include "game/gameplay/LaserBeam.h"

#include "engine/world/World.h"
#include "game/gameplay/VisualComponentProcessor.h"

namespace zorva {

std::unique_ptr<LaserBeam> LaserBeam::create(grelt::World& world, int segmentCount, const grelt::Id& materialLib,
                                             const grelt::Id& material, float length, float width) {
    const GameplayPresentation& presentation = presentationOf(world);
    // Calling an empty std::function would throw, so a world without the factory stops here.
    if (!presentation.laserBeams) {
        return nullptr;
    }
    return presentation.laserBeams(world, segmentCount, materialLib, material, length, width);
}

} // namespace zorva
