#include "game/state/ShipFacts.h"

#include "engine/controller/EngineController.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/GlobalIds.h"

namespace zorva {

namespace {

grelt::World* currentWorld() {
    return grelt::svc().world();
}

} // namespace

const char* breedOfShip(grelt::Entity entity) {
    grelt::World* world = currentWorld();
    DataComponentProcessor* data = world ? world->findProcessor<DataComponentProcessor>() : nullptr;
    return data ? data->getString(entity, grelt::Id("breed_id")) : nullptr;
}

bool isTaggedEnemy(grelt::Entity entity) {
    grelt::World* world = currentWorld();
    if (world == nullptr || world->builtin(grelt::BuiltinProcessor::Tags) == nullptr) return false;
    return world->tags().hasTag(entity, NPC_ENEMY_TAG);
}

} // namespace zorva
