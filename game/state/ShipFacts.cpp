/*
 * Looks up a ship's breed text and enemy tag through the processors of the world it is in, and
 * answers null or false when the world or the needed processor is absent.
 */
#include "game/state/ShipFacts.h"

#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/GlobalIds.h"

namespace zorva {

const char* breedOfShip(grelt::World* world, grelt::Entity entity) {
    DataComponentProcessor* data = world ? world->findProcessor<DataComponentProcessor>() : nullptr;
    return data ? data->getString(entity, grelt::Id("breed_id")) : nullptr;
}

bool isTaggedEnemy(grelt::World* world, grelt::Entity entity) {
    // The processor is checked first because tags() is used without a test.
    if (world == nullptr || world->builtin(grelt::BuiltinProcessor::Tags) == nullptr) return false;
    return world->tags().hasTag(entity, NPC_ENEMY_TAG);
}

} // namespace zorva
