#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/world/ComponentDataStore.h"

namespace grelt {
class World;
}

namespace zorva {

// Walks a processor's records while the calls it makes may add and remove
// records (and so move them in the dense store): it visits the entities the
// store had when the walk began, looks each one up again, and leaves out
// records that are gone or were made after the walk began. Records carry the
// serial this walk handed them when they were made. With a world it also
// leaves out the entities the world counts as doomed: destroyed during this
// update (by a script, or by an owner letting go of its parts), they go at
// its safe point.
class RecordWalk {
public:
    explicit RecordWalk(const grelt::World* world = nullptr) : m_world(world) {}

    std::uint64_t nextSerial() { return m_nextSerial++; }

    // visit(entity, record); the record reference is good until the visit
    // calls out.
    template <class Data, class Visit>
    void run(grelt::ComponentDataStore<Data>& store, Visit&& visit) {
        m_walk.assign(store.entities().begin(), store.entities().end());
        const std::uint64_t firstNew = m_nextSerial;
        for (grelt::Entity entity : m_walk) {
            Data* record = store.find(entity);
            if (record != nullptr && record->serial < firstNew && !doomed(entity)) {
                visit(entity, *record);
            }
        }
    }

private:
    bool doomed(grelt::Entity entity) const;

    const grelt::World* m_world;
    std::uint64_t m_nextSerial = 0;
    // Reused by every walk.
    std::vector<grelt::Entity> m_walk;
};

} // namespace zorva
