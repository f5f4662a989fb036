#include "game/gameplay/LaserBeam.h"

#include "engine/world/World.h"
#include "game/gameplay/VisualComponentProcessor.h"

namespace zorva {

std::unique_ptr<LaserBeam> LaserBeam::create(grelt::World& world, int segmentCount, const grelt::Id& materialLib,
                                             const grelt::Id& material, float length, float width) {
    const auto* visuals = world.findProcessor<VisualComponentProcessor>();
    if (visuals == nullptr || !visuals->presentation().laserBeams) {
        return nullptr;
    }
    return visuals->presentation().laserBeams(world, segmentCount, materialLib, material, length, width);
}

} // namespace zorva
