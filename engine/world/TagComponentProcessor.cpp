/*
 * Keeps each entity-tag pair in two maps, entity to tags and tag to entities, so that it can be
 * looked up from either side. add() and remove() must change both together. The optional world
 * tells which entities are alive or doomed.
 */
#include "engine/world/TagComponentProcessor.h"

#include <algorithm>

#include "engine/world/World.h"

namespace grelt {

TagComponentProcessor::TagComponentProcessor(const World* world) : world_(world) {
    byTag_.max_load_factor(1.0f);
    byEntity_.max_load_factor(1.0f);
}

TagComponentProcessor::~TagComponentProcessor() = default;

bool TagComponentProcessor::has(Entity entity) const { return byEntity_.count(entity) != 0; }

void TagComponentProcessor::remove(Entity entity) {
    auto it = byEntity_.find(entity);
    if (it == byEntity_.end()) {
        return;
    }
    // The tag entries stay, possibly empty: references handed out by
    // getEntitiesWithTag must outlive the entities that were in them.
    for (const Id& tag : it->second) {
        auto tagged = byTag_.find(tag);
        if (tagged != byTag_.end()) {
            tagged->second.erase(entity);
        }
    }
    // Erased last, because the loop above walks the set that this entry owns.
    byEntity_.erase(it);
}

void TagComponentProcessor::add(Entity entity, Id tag) {
    // Without a world only the handle's validity is checked. A refused entity is ignored silently.
    if (!entity.isValid() || (world_ != nullptr && !world_->alive(entity))) {
        return;
    }
    byEntity_[entity].insert(tag);
    byTag_[tag].insert(entity);
}

// An unknown tag gets an empty set stored, so there is a reference to return. The set is live:
// later add() and remove() calls show in it.
const TagComponentProcessor::EntitySet& TagComponentProcessor::getEntitiesWithTag(Id tag) { return byTag_[tag]; }

std::int32_t TagComponentProcessor::getCountByTag(Id tag) {
    const EntitySet& tagged = byTag_[tag];
    if (world_ == nullptr || !world_->anyDoomed()) {
        return static_cast<std::int32_t>(tagged.size());
    }
    // Doomed entities stay in the set until remove(), so they are left out of the count here: five
    // tagged with two doomed gives 3, while getEntitiesWithTag() still lists five.
    return static_cast<std::int32_t>(
        std::count_if(tagged.begin(), tagged.end(), [this](Entity entity) { return !world_->doomed(entity); }));
}

bool TagComponentProcessor::hasTag(Entity entity, Id tag) const {
    auto it = byEntity_.find(entity);
    return it != byEntity_.end() && it->second.contains(tag);
}

const TagComponentProcessor::TagSet* TagComponentProcessor::getTags(Entity entity) const {
    auto it = byEntity_.find(entity);
    // The pointer is good only until remove() erases this entity's entry.
    return it == byEntity_.end() ? nullptr : &it->second;
}

}  // namespace grelt
