#include "game/app/GameServices.h"

namespace zorva {

namespace {
GameServices emptyServices;
GameServices* current = &emptyServices;
} // namespace

GameServices& services() {
    return *current;
}

void installGameServices(GameServices* installed) {
    current = installed ? installed : &emptyServices;
}

ScopedGameServices::ScopedGameServices(GameServices& installed) : previous_(current) {
    current = &installed;
}

ScopedGameServices::~ScopedGameServices() {
    current = previous_;
}

} // namespace zorva
