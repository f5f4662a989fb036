#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/world/EntityComponentProcessor.h"
#include "engine/world/InsertionOrderedSet.h"

namespace grelt {

class World;

// Labels entities with any number of tags and answers both ways: which
// entities carry a tag, which tags an entity carries. Both directions
// iterate in the order the tags were added.
class TagComponentProcessor : public EntityComponentProcessor {
public:
    using EntitySet = InsertionOrderedSet<Entity>;
    using TagSet = InsertionOrderedSet<Id>;

    // With a world, tags are only given to entities alive in it, so a stale
    // handle cannot be tagged and linger in the tag sets.
    explicit TagComponentProcessor(const World* world = nullptr);
    ~TagComponentProcessor() override;

    void update(float) override {}
    void draw(RenderQueue&) override {}
    bool has(Entity entity) const override;
    void remove(Entity entity) override;

    // Ignored for the null entity and for entities not alive in the world.
    void add(Entity entity, Id tag);
    // Creates an empty entry for a tag never seen, so the reference stays
    // valid for the processor's lifetime. Do not add or remove this tag
    // while iterating the set.
    const EntitySet& getEntitiesWithTag(Id tag);
    // Leaves out the entities the world counts as doomed.
    std::int32_t getCountByTag(Id tag);
    bool hasTag(Entity entity, Id tag) const;
    // Null when the entity carries no tag.
    const TagSet* getTags(Entity entity) const;

private:
    const World* world_;
    std::unordered_map<Id, EntitySet> byTag_;
    std::unordered_map<Entity, TagSet> byEntity_;
};

}  // namespace grelt
