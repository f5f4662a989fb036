#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/Id.h"
#include "game/database/ISerializable.h"

namespace zorva {

// Which hidden containers of each exploration have been collected: per
// exploration Id, the container indices in the order they were recorded.
class ExplorationState : public ISerializable {
public:
    // A mission places a handful of containers, numbered from 0: a saved
    // index past this one was never collected in a game.
    static constexpr std::int32_t kMaxContainerIndex = 1023;

    // False for the empty Id and for an exploration without a record.
    bool isCollected(grelt::Id exploration, std::int32_t index) const;
    // Records an index once; the empty Id is ignored.
    void add(grelt::Id exploration, std::int32_t index);
    std::int32_t getCount(grelt::Id exploration) const;

    // {"<Id hash>": [index, ...], ...}; an empty state is {}.
    Json::Value toJson() const override;
    // Null changes nothing; every named exploration's indices are replaced
    // by the array read (elements that are no container index, and repeats,
    // left out with one line), the others stay.
    void fromJson(const Json::Value& value) override;

private:
    std::unordered_map<grelt::Id, std::vector<std::int32_t>> m_collected;
};

} // namespace zorva
