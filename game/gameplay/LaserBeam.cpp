#include "game/gameplay/LaserBeam.h"

#include <utility>

namespace zorva {

namespace {

LaserBeam::Factory& installedFactory() {
    static LaserBeam::Factory factory;
    return factory;
}

} // namespace

std::unique_ptr<LaserBeam> LaserBeam::create(grelt::World& world, int segmentCount, const grelt::Id& materialLib,
                                             const grelt::Id& material, float length, float width) {
    const Factory& factory = installedFactory();
    if (!factory) {
        return nullptr;
    }
    return factory(world, segmentCount, materialLib, material, length, width);
}

void LaserBeam::installFactory(Factory factory) { installedFactory() = std::move(factory); }

} // namespace zorva
